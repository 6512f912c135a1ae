#include "parse/parse_mdz_corners.h"

#include <cstring>
#include <initializer_list>

#include "parse/parse.h"
#include "view/view.h"

static bool mdz_corners_text(char *text, view *v) {
  parse_key keys[] = {{"precision ", nullptr},
                      {"aspect ", nullptr},
                      {"xmin ", nullptr},
                      {"xmax ", nullptr},
                      {"ymax ", nullptr}};
  if (!parse_keys(text, keys, 5)) {
    // "aspect" alone is the centre form's too: only the corner keys make this form's file.
    for (int k : {0, 2, 3, 4})
      if (keys[k].value) {
        for (const parse_key &missing : keys)
          if (!missing.value)
            return parse_refuse("mdz: no %.*s line", (int)strlen(missing.key) - 1, missing.key);
      }
    return false;
  }
  // The file names the centre's precision; one outside what MPFR accepts, or beyond what
  // a view can sensibly need, makes the file unusable rather than the program abort.
  long p;
  if (!parse_whole(keys[0].value, "mdz precision", MPFR_PREC_MIN, PARSE_PRECISION_MAX, &p))
    return false;
  double aspect;
  if (!parse_real(keys[1].value, "mdz aspect", &aspect)) return false;
  mpfr_t xmin, xmax, ymax;
  mpfr_inits2(p, xmin, xmax, ymax, (mpfr_ptr) nullptr);
  bool numbers = parse_number(xmin, p, keys[2].value, "mdz xmin") &&
                 parse_number(xmax, p, keys[3].value, "mdz xmax") &&
                 parse_number(ymax, p, keys[4].value, "mdz ymax");
  if (!numbers) {
    mpfr_clears(xmin, xmax, ymax, (mpfr_ptr) nullptr);
    return false;
  }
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
  return radius_is_valid(v->radius) ||
         parse_refuse("mdz: xmin, xmax and aspect give no valid radius");
}

bool parse_mdz_corners(const char *buffer, size_t length, view *v) {
  return parse_text(buffer, length, v, mdz_corners_text);
}
