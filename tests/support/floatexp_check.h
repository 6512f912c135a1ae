// Tests: MPFR numbers at 256 bits, and extended-range complex results compared with
// MPFR values, for the CPU and GPU extended-range arithmetic alike.
#pragma once
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>

#include "perturb/floatexp.h"

struct mpf {
  mpfr_t v;
  explicit mpf(const char *s = "0") {
    mpfr_init2(v, 256);
    mpfr_set_str(v, s, 10, MPFR_RNDN);
  }
  mpf(const mpf &) = delete;
  mpf &operator=(const mpf &) = delete;
  ~mpf() { mpfr_clear(v); }
};

// (re, im) <- (ar + ai i)(br + bi i).
inline void mpf_complex_mul(mpf &re, mpf &im, const mpf &ar, const mpf &ai, const mpf &br,
                            const mpf &bi) {
  mpf t;
  mpfr_mul(re.v, ar.v, br.v, MPFR_RNDN);
  mpfr_mul(t.v, ai.v, bi.v, MPFR_RNDN);
  mpfr_sub(re.v, re.v, t.v, MPFR_RNDN);
  mpfr_mul(im.v, ar.v, bi.v, MPFR_RNDN);
  mpfr_mul(t.v, ai.v, br.v, MPFR_RNDN);
  mpfr_add(im.v, im.v, t.v, MPFR_RNDN);
}

// Each part of got within 2^-50 of the larger part of (re, im), and got in the normal
// form (the larger part's magnitude in [0.5, 1), or zero with its exponent).
inline void expect_complex_close(floatexp_complex got, mpfr_srcptr re, mpfr_srcptr im) {
  mpf d, big, part;
  mpfr_abs(big.v, mpfr_cmpabs(re, im) > 0 ? re : im, MPFR_RNDN);
  mpfr_mul_2si(big.v, big.v, -50, MPFR_RNDN);
  for (int k = 0; k < 2; ++k) {
    mpfr_set_d(part.v, k ? got.im : got.re, MPFR_RNDN);
    mpfr_mul_2si(part.v, part.v, got.e, MPFR_RNDN);
    mpfr_sub(d.v, part.v, k ? im : re, MPFR_RNDN);
    EXPECT_LE(mpfr_cmpabs(d.v, big.v), 0)
        << (k ? "im " : "re ") << got.re << " " << got.im << " 2^" << got.e;
  }
  double larger = std::fmax(std::fabs(got.re), std::fabs(got.im));
  if (larger == 0)
    EXPECT_EQ(got.e, FLOATEXP_ZERO_EXP);
  else
    EXPECT_TRUE(larger >= 0.5 && larger < 1) << larger;
}
