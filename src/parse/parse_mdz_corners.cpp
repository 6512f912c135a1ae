#include "parse/parse_mdz_corners.h"

#include "parse/parse.h"
#include "view/view.h"

static bool mdz_corners_text(char *text, view *v) {
  parse_key keys[] = {{"precision ", nullptr},
                      {"aspect ", nullptr},
                      {"xmin ", nullptr},
                      {"xmax ", nullptr},
                      {"ymax ", nullptr}};
  if (!parse_keys(text, keys, 5)) return false;
  // The file names the centre's precision; one outside what MPFR accepts, or beyond what
  // a view can sensibly need, makes the file unusable rather than the program abort.
  long p = parse_long(keys[0].value);
  if (p < MPFR_PREC_MIN || p > PARSE_PRECISION_MAX) return false;
  double aspect = parse_double(keys[1].value);
  mpfr_t xmin, xmax, ymax;
  mpfr_inits2(p, xmin, xmax, ymax, (mpfr_ptr) nullptr);
  mpfr_set_str(xmin, keys[2].value, 10, MPFR_RNDN);
  mpfr_set_str(xmax, keys[3].value, 10, MPFR_RNDN);
  mpfr_set_str(ymax, keys[4].value, 10, MPFR_RNDN);
  mpfr_set_prec(v->re, p);
  mpfr_set_prec(v->im, p);
  mpfr_set_prec(v->radius, 53);
  mpfr_add(v->re, xmin, xmax, MPFR_RNDN);
  mpfr_div_2ui(v->re, v->re, 1, MPFR_RNDN);
  mpfr_sub(xmax, xmax, xmin, MPFR_RNDN);
  mpfr_div_d(v->radius, xmax, 2.0 * aspect, MPFR_RNDN);
  mpfr_sub(v->im, ymax, v->radius, MPFR_RNDN);
  mpfr_clears(xmin, xmax, ymax, (mpfr_ptr) nullptr);
  // Like every other format, a box without a usable height is not a view.
  return radius_is_valid(v->radius);
}

bool parse_mdz_corners(const char *buffer, size_t length, view *v) {
  return parse_text(buffer, length, v, mdz_corners_text);
}
