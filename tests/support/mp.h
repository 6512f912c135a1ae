// Tests: MPFR numbers at 53 bits and views, for the calls that take them.
#pragma once
#include <mpfr.h>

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
