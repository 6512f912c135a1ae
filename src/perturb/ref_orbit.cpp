#include "perturb/ref_orbit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "perturb/reference.h"

void ref_orbit_compute(ref_orbit *o, const mpfr_t ref_re, const mpfr_t ref_im, double er2,
                       double zero, int max_iters, int period, double period_zero) {
  reference r;
  reference_create(&r);
  complex_mp origin;
  complex_mp_init(&origin, 53);
  complex_mp_set_si(&origin, 0);
  reference_start(&r, ref_re, ref_im, &origin, &origin);
  complex_mp_clear(&origin);
  std::vector<uint32_t> staging(REFERENCE_STAGING_WORDS);
  o->z.clear();
  o->final = false;
  for (int k = 0;;) {
    reference_advance(&r, false, staging.data());
    for (int i = 0; i < REFERENCE_ITERS; ++i, ++k) {
      const uint32_t *t = &staging[4 * i];
      double re = double_join(t[0], t[1]), im = double_join(t[2], t[3]);
      o->z.push_back(re);
      o->z.push_back(im);
      // The return test takes |re| + |im|, which does not underflow where |Z|^2 would.
      double near = k == period ? std::max(zero, period_zero) : zero;
      bool end = !(re * re + im * im <= er2) || (k > 0 && std::fabs(re) + std::fabs(im) < near);
      if (end || k == max_iters) {
        o->length = k;
        o->final = end;
        reference_destroy(&r);
        return;
      }
    }
  }
}

void orbit_cap_init(orbit_cap *c, long gl_limit) {
  c->limit = (int)std::max(1L, std::min((long)REF_ORBIT_LONGEST, gl_limit));
  orbit_cap_reset(c);
}

void orbit_cap_reset(orbit_cap *c) { c->iters = std::min((int)REF_ORBIT_MAX_ITERS, c->limit); }

bool orbit_cap_lengthen(orbit_cap *c) {
  if (c->iters >= c->limit) return false;
  c->iters = (int)std::min(2L * c->iters, (long)c->limit);
  return true;
}
