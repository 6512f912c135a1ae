// The orbit of 0 under z <- z^2 + c in fixed point on GMP's limb functions, for the
// orbits the rebasing path takes as doubles: several times faster than MPFR numbers at
// the same precision, whose exponent handling and rounding cost more than the limbs'
// arithmetic at a few limbs.
//
// A number is a sign and a magnitude of `limbs` limbs, the top one the integer part:
// value = magnitude 2^(-64 (limbs - 1)). Products keep their upper limbs, rounded to
// nearest. With `limbs` - 1 fraction limbs of at least the reference's precision plus 64
// bits, the rounding lies below MPFR's at that precision wherever |Z| >= 2^-64, and the
// iterates read out as the doubles nearest to them.
//
// Past FIXED_ORBIT_LIMBS limbs MPFR is the faster again (its products compute only the
// upper half that they keep), and the orbit iterates MPFR numbers at prec bits instead.
//
// Call order: fixed_orbit_start, then fixed_orbit_get and fixed_orbit_step in turn;
// fixed_orbit_clear at the end.
#pragma once
#include <gmp.h>
#include <mpfr.h>

#include <vector>

#include "perturb/floatexp.h"

enum { FIXED_ORBIT_LIMBS = 20 };

struct fixed_orbit {
  bool mp;  // MPFR numbers: x, y the iterate, then c and the products
  mpfr_t x, y, c_re, c_im, xx, yy, xy;
  int limbs;
  // c_re, c_im, z_re, z_im, then scratch, each `limbs` long; twice that for products.
  std::vector<mp_limb_t> store;
  int sign[4];  // of c_re, c_im, z_re, z_im: -1, 0 or 1
};

// Z_0 = 0 for c = (c_re, c_im), with fraction limbs enough for prec bits and 64 more.
void fixed_orbit_start(fixed_orbit *o, const mpfr_t c_re, const mpfr_t c_im, mpfr_prec_t prec);
void fixed_orbit_clear(fixed_orbit *o);
// The current iterate as the nearest doubles.
void fixed_orbit_get(const fixed_orbit *o, double *re, double *im);
// The current iterate in extended range, each part rounded to a double's precision: tiny
// iterates keep only the bits above the fixed point's last.
void fixed_orbit_get_floatexp(const fixed_orbit *o, floatexp_complex *z);
// z <- z^2 + c. False, leaving z as it was, once |re| or |im| of z reaches 2^31: the
// integer limb would not hold the next square.
bool fixed_orbit_step(fixed_orbit *o);
