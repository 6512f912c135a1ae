// Tests: MPFR numbers at 53 bits and views, for the calls that take them.
#pragma once
#include <mpfr.h>

#include "perturb/complex_mp.h"
#include "view/view.h"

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

// Tests: a view holding copies of three numbers (each at its own precision), for the
// calls that take a view.
struct mp_view {
  view v;
  mp_view(const mpfr_t re, const mpfr_t im, const mpfr_t radius) {
    view_init(&v);
    view_set(&v, re, im, radius);
  }
  mp_view(const mp_view &) = delete;
  mp_view &operator=(const mp_view &) = delete;
  ~mp_view() { view_clear(&v); }
  const view *get() const { return &v; }
};

// Tests: a complex number for the calls that take one; from doubles at 53 bits, or a
// copy of two numbers, each at its own precision.
struct mp_complex : complex_mp {
  explicit mp_complex(double x = 0, double y = 0) {
    complex_mp_init(this, 53);
    mpfr_set_d(re, x, MPFR_RNDN);
    mpfr_set_d(im, y, MPFR_RNDN);
  }
  mp_complex(const mpfr_t x, const mpfr_t y) {
    mpfr_inits2(53, re, im, (mpfr_ptr) nullptr);
    view_number_copy(re, x);
    view_number_copy(im, y);
  }
  mp_complex(const mp_complex &) = delete;
  mp_complex &operator=(const mp_complex &) = delete;
  ~mp_complex() { complex_mp_clear(this); }
};
