#include "view/view_text.h"

#include <cmath>
#include <cstring>

#include "view/view.h"

// Significant decimal digits after the first that tell all numbers of this many bits
// apart (the round-trip count, 1 + ceil(bits log10 2), less the leading digit).
static int digits_after_point(mpfr_prec_t bits) {
  return (int)std::ceil((double)bits * std::log10(2.0));
}

static mpfr_prec_t larger(mpfr_prec_t a, mpfr_prec_t b) { return a > b ? a : b; }

char *view_option_text(const mpfr_t center_re, const mpfr_t center_im, const mpfr_t radius) {
  mpfr_prec_t read_bits = center_precision(radius);
  int re_digits = digits_after_point(larger(mpfr_get_prec(center_re), read_bits));
  int im_digits = digits_after_point(larger(mpfr_get_prec(center_im), read_bits));
  int radius_digits = digits_after_point(larger(mpfr_get_prec(radius), 53));
  char *text = nullptr;
  if (mpfr_asprintf(&text, "--view %.*Re %.*Re %.*Re", re_digits, center_re, im_digits,
                    center_im, radius_digits, radius) < 0)
    return nullptr;
  char *copy = strdup(text);  // MPFR's string goes back to MPFR
  mpfr_free_str(text);
  return copy;
}
