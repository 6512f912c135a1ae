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

view_digits view_text_digits(const view *v) {
  mpfr_prec_t read_bits = center_precision(v->radius);
  view_digits d;
  d.re = digits_after_point(larger(mpfr_get_prec(v->re), read_bits));
  d.im = digits_after_point(larger(mpfr_get_prec(v->im), read_bits));
  d.radius = digits_after_point(larger(mpfr_get_prec(v->radius), 53));
  return d;
}

char *view_option_text(const view *v) {
  view_digits d = view_text_digits(v);
  char *text = nullptr;
  if (mpfr_asprintf(&text, "--view %.*Re %.*Re %.*Re", d.re, v->re, d.im, v->im, d.radius,
                    v->radius) < 0)
    return nullptr;
  char *copy = strdup(text);  // MPFR's string goes back to MPFR
  mpfr_free_str(text);
  return copy;
}
