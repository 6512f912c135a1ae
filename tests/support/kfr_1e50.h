// Tests: the box of the 1e-50 kfr benchmark's first reference, the centre pixel of a
// 320x180 picture of it at 200 bits and the view's radius, around the period-86614
// minibrot (about 1.8e-60 across).
#pragma once
#include <mpfr.h>

// cx, cy, r must be initialised; they are set at 200 bits.
inline void kfr_1e50_box(mpfr_t cx, mpfr_t cy, mpfr_t r) {
  mpfr_set_prec(cx, 200);
  mpfr_set_prec(cy, 200);
  mpfr_set_prec(r, 200);
  mpfr_set_str(cx, "-4.9470029063104093751692226727353630118745712488224879316e-02", 10, MPFR_RNDN);
  mpfr_set_str(cy, "6.7478757584467536401139205313059765633477070682240348072e-01", 10, MPFR_RNDN);
  mpfr_set_str(r, "2e-50", 10, MPFR_RNDN);
}
