#include "view/zoom.h"

#include "app/log.h"

void zoom_start(zoom *z, int frames, const mpfr_t center_re, const mpfr_t center_im) {
  mpfr_inits2(53, z->center_re, z->center_im, z->radius, (mpfr_ptr)0);
  mpfr_set_prec(z->center_re, mpfr_get_prec(center_re));
  mpfr_set_prec(z->center_im, mpfr_get_prec(center_im));
  mpfr_set(z->center_re, center_re, MPFR_RNDN);
  mpfr_set(z->center_im, center_im, MPFR_RNDN);
  mpfr_set_ui(z->radius, 256, MPFR_RNDN);
  z->frame = -1;
  z->frames = frames;
}

bool zoom_next(zoom *z) {
  z->frame += 1;
  if (z->frame >= z->frames) return false;
  mpfr_div_2ui(z->radius, z->radius, 1, MPFR_RNDN);
  log_message(LOG_INFO, "zoom %4d/%d\n", z->frame + 1, z->frames);
  return true;
}

void zoom_end(zoom *z) {
  mpfr_clears(z->center_re, z->center_im, z->radius, (mpfr_ptr)0);
}
