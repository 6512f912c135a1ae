// Test oracle: the plain Mandelbrot iteration of one point c in MPFR, written as simply
// as possible and independent of the program's perturbation code, for comparing renders
// and the perturbation engine against.
//
//   z_1 = c, dz_1 = 1, z_{k+1} = z_k^2 + c, dz_{k+1} = 2 z_k dz_k + 1
//
// n is the index of the first iterate with |z_n|^2 > er2 = 524288 ln 2. From it:
//   smooth = 1 + n - clamp(log2(ln|z_n|^2 / ln er2), 1e-5, 0.99999)
//   de     = ln|z_n|^2 |z_n| / |dz_n|     (without the pixel-size factor)
#pragma once
#include <gmp.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>

struct mp_iterate_result {
  bool escaped;   // some iterate up to the limit had |z|^2 > er2
  long n;         // index of that iterate (0 when not escaped)
  double smooth;  // continuous iteration count (0 when not escaped)
  double de;      // distance estimate (0 when not escaped)
};

inline double mp_iterate_er2() { return 524288.0 * std::log(2.0); }

// One orbit at a fixed precision; z and dz hold the iterate of index k.
struct mp_orbit {
  mpfr_t c_re, c_im, z_re, z_im, dz_re, dz_im, a, b, t;
  long k;
};

inline void mp_orbit_init(mp_orbit *o, const mpfr_t c_re, const mpfr_t c_im, mpfr_prec_t prec) {
  mpfr_inits2(prec, o->c_re, o->c_im, o->z_re, o->z_im, o->dz_re, o->dz_im, o->a, o->b, o->t,
              (mpfr_ptr)0);
  mpfr_set(o->c_re, c_re, MPFR_RNDN);
  mpfr_set(o->c_im, c_im, MPFR_RNDN);
  mpfr_set(o->z_re, c_re, MPFR_RNDN);
  mpfr_set(o->z_im, c_im, MPFR_RNDN);
  mpfr_set_ui(o->dz_re, 1, MPFR_RNDN);
  mpfr_set_ui(o->dz_im, 0, MPFR_RNDN);
  o->k = 1;
}

inline void mp_orbit_clear(mp_orbit *o) {
  mpfr_clears(o->c_re, o->c_im, o->z_re, o->z_im, o->dz_re, o->dz_im, o->a, o->b, o->t,
              (mpfr_ptr)0);
}

// From iterate k to k + 1.
inline void mp_orbit_step(mp_orbit *o) {
  // dz = 2 z dz + 1: a = Re(z dz), b = Im(z dz)
  mpfr_mul(o->a, o->z_re, o->dz_re, MPFR_RNDN);
  mpfr_mul(o->t, o->z_im, o->dz_im, MPFR_RNDN);
  mpfr_sub(o->a, o->a, o->t, MPFR_RNDN);
  mpfr_mul(o->b, o->z_re, o->dz_im, MPFR_RNDN);
  mpfr_mul(o->t, o->z_im, o->dz_re, MPFR_RNDN);
  mpfr_add(o->b, o->b, o->t, MPFR_RNDN);
  mpfr_mul_ui(o->dz_re, o->a, 2, MPFR_RNDN);
  mpfr_add_ui(o->dz_re, o->dz_re, 1, MPFR_RNDN);
  mpfr_mul_ui(o->dz_im, o->b, 2, MPFR_RNDN);
  // z = z^2 + c
  mpfr_mul(o->a, o->z_re, o->z_re, MPFR_RNDN);
  mpfr_mul(o->b, o->z_im, o->z_im, MPFR_RNDN);
  mpfr_sub(o->a, o->a, o->b, MPFR_RNDN);
  mpfr_mul(o->b, o->z_re, o->z_im, MPFR_RNDN);
  mpfr_mul_ui(o->b, o->b, 2, MPFR_RNDN);
  mpfr_add(o->z_im, o->b, o->c_im, MPFR_RNDN);
  mpfr_add(o->z_re, o->a, o->c_re, MPFR_RNDN);
  o->k += 1;
}

inline double mp_orbit_norm(mp_orbit *o, mpfr_srcptr re, mpfr_srcptr im) {
  mpfr_mul(o->a, re, re, MPFR_RNDN);
  mpfr_mul(o->b, im, im, MPFR_RNDN);
  mpfr_add(o->a, o->a, o->b, MPFR_RNDN);
  return mpfr_get_d(o->a, MPFR_RNDN);
}

// Iterates c up to iterate index limit.
inline mp_iterate_result mp_iterate(const mpfr_t c_re, const mpfr_t c_im, mpfr_prec_t prec,
                                    long limit) {
  mp_iterate_result r = {false, 0, 0.0, 0.0};
  double er2 = mp_iterate_er2();
  mp_orbit o;
  mp_orbit_init(&o, c_re, c_im, prec);
  for (;;) {
    double z2 = mp_orbit_norm(&o, o.z_re, o.z_im);
    if (z2 > er2) {
      double dz2 = mp_orbit_norm(&o, o.dz_re, o.dz_im);
      double v = std::log2(std::log(z2) / std::log(er2));
      r.escaped = true;
      r.n = o.k;
      r.smooth = 1.0 + (double)o.k - std::min(std::max(v, 0.00001), 0.99999);
      r.de = std::log(z2) * std::sqrt(z2 / dz2);
      break;
    }
    if (o.k >= limit) break;
    mp_orbit_step(&o);
  }
  mp_orbit_clear(&o);
  return r;
}

// The same with c given as decimal strings.
inline mp_iterate_result mp_iterate(const char *c_re, const char *c_im, mpfr_prec_t prec,
                                    long limit) {
  mpfr_t re, im;
  mpfr_inits2(prec, re, im, (mpfr_ptr)0);
  mpfr_set_str(re, c_re, 10, MPFR_RNDN);
  mpfr_set_str(im, c_im, 10, MPFR_RNDN);
  mp_iterate_result r = mp_iterate(re, im, prec, limit);
  mpfr_clears(re, im, (mpfr_ptr)0);
  return r;
}
