/*
 * Runs one high-precision orbit to its end, storing each iterate as two doubles, and keeps the
 * growing cap on such an orbit's length.
 */
#include "perturb/ref_orbit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/work_progress.h"
#include "perturb/fixed_orbit.h"

void ref_orbit_compute(ref_orbit *o, const mpfr_t ref_re, const mpfr_t ref_im, double er2,
                       double zero, int max_iters, int period, double period_zero) {
  fixed_orbit f;
  fixed_orbit_start(&f, ref_re, ref_im, mpfr_get_prec(ref_re));
  o->z.clear();
  o->final = false;
  work_progress progress;
  work_progress_start(&progress, "reference orbit", max_iters, "iterations");
  for (int k = 0;; ++k) {
    // An abandoned orbit ends here as one cut short.
    bool abandoned = !work_progress_at(&progress, k);
    double re, im;
    fixed_orbit_get(&f, &re, &im);
    o->z.push_back(re);
    o->z.push_back(im);
    // The return test takes |re| + |im|, which does not underflow where |Z|^2 would.
    double near = k == period ? std::max(zero, period_zero) : zero;
    // The negated comparison also ends the orbit at a NaN, and k > 0 keeps Z_0 = 0 from counting
    // as a return.
    bool end = !(re * re + im * im <= er2) || (k > 0 && std::fabs(re) + std::fabs(im) < near);
    if (end || k == max_iters || abandoned || !fixed_orbit_step(&f)) {
      o->length = k;
      // A failed step before max_iters counts as final too; an end exactly at max_iters stays
      // final.
      o->final = end || (k < max_iters && !abandoned);
      fixed_orbit_clear(&f);
      return;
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
  // With a limit of 3000000, iters goes 1048576, 2097152, 3000000, and the next call returns
  // false.
  c->iters = (int)std::min(2L * c->iters, (long)c->limit);
  return true;
}
