// Tests: an MPFR number at 53 bits for the calls that take MPFR values.
#pragma once
#include <mpfr.h>

struct mp {
  mpfr_t v;
  explicit mp(double d = 0) {
    mpfr_init2(v, 53);
    mpfr_set_d(v, d, MPFR_RNDN);
  }
  mp(const mp &) = delete;
  mp &operator=(const mp &) = delete;
  ~mp() { mpfr_clear(v); }
};
