/*
 * Subtracts the reference from the view's centre in MPFR and only then converts to double, since
 * rounding two nearly equal coordinates first would lose their difference.
 */
#include "perturb/fpxx_frame.h"

#include "base/log.h"

void fpxx_offset(const char *prefix, const view *v, const complex_mp *ref, double offset[2]) {
  mpfr_t dx, dy;
  mpfr_init2(dx, mpfr_get_prec(ref->re));
  mpfr_init2(dy, mpfr_get_prec(ref->re));
  mpfr_sub(dx, v->re, ref->re, MPFR_RNDN);
  mpfr_sub(dy, v->im, ref->im, MPFR_RNDN);
  log_message(LOG_DEBUG, "%s dx: %Re\n", prefix, dx);
  log_message(LOG_DEBUG, "%s dy: %Re\n", prefix, dy);
  offset[0] = mpfr_get_d(dx, MPFR_RNDN);
  offset[1] = mpfr_get_d(dy, MPFR_RNDN);
  mpfr_clear(dx);
  mpfr_clear(dy);
}
