/*
 * Halves one radius in place for each frame about a fixed centre; halving changes only the
 * exponent, so no rounding builds up.
 */
#include "view/zoom.h"

#include "base/log.h"

void zoom_start(zoom *z, int frames, const mpfr_t center_re, const mpfr_t center_im) {
  view_init(&z->view);
  view_number_copy(z->view.re, center_re);
  view_number_copy(z->view.im, center_im);
  // Twice the first frame's radius, since zoom_next halves before frame 0.
  mpfr_set_ui(z->view.radius, 256, MPFR_RNDN);
  z->frame = -1;
  z->frames = frames;
}

bool zoom_next(zoom *z) {
  z->frame += 1;
  if (z->frame >= z->frames) return false;
  mpfr_div_2ui(z->view.radius, z->view.radius, 1, MPFR_RNDN);
  log_message(LOG_INFO, "zoom %4d/%d\n", z->frame + 1, z->frames);
  return true;
}

void zoom_end(zoom *z) { view_clear(&z->view); }
