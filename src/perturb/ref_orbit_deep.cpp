/*
 * Runs one MPFR orbit from 0 and appends each iterate to z before testing it, so the iterate that
 * ends the orbit is stored too and z holds length + 1 entries.
 */
#include "perturb/ref_orbit_deep.h"

#include "base/work_progress.h"
#include "perturb/formula.h"

void ref_orbit_deep_compute(ref_orbit_deep *o, const mpfr_t ref_re, const mpfr_t ref_im, double er2,
                            floatexp zero, int max_iters, int period, floatexp period_zero) {
  mpfr_prec_t prec = mpfr_get_prec(ref_re);
  mpfr_t x, y, xx, yy, xy, mag;
  mpfr_inits2(prec, x, y, xx, yy, xy, mag, (mpfr_ptr) nullptr);
  mpfr_set_ui(x, 0, MPFR_RNDN);
  mpfr_set_ui(y, 0, MPFR_RNDN);
  o->z.clear();
  o->final = false;
  work_progress progress;
  work_progress_start(&progress, "reference orbit", max_iters, "iterations");
  for (int k = 0;; ++k) {
    bool abandoned = !work_progress_at(&progress, k);
    o->z.push_back(floatexp_complex_from_mpfr(x, y));
    formula_mp_squares(xx, yy, x, y);
    mpfr_add(mag, xx, yy, MPFR_RNDN);
    // The negated <= makes a NaN magnitude end the orbit like an escape. Z_0 is 0, hence k > 0. At
    // k == period the larger of zero and period_zero applies, so period_zero can loosen the test
    // but not tighten it.
    bool end = !(mpfr_get_d(mag, MPFR_RNDN) <= er2) ||
               (k > 0 && floatexp_less(
                             floatexp_complex_magnitude(o->z.back()),
                             k == period && floatexp_less(zero, period_zero) ? period_zero : zero));
    if (end || k == max_iters || abandoned) {
      o->length = k;
      o->final = end;
      break;
    }
    formula_mp_finish(x, y, xx, yy, xy, ref_re, ref_im);
  }
  mpfr_clears(x, y, xx, yy, xy, mag, (mpfr_ptr) nullptr);
}
