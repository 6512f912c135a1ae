#include "parse/parse_kfr.h"

#include "parse/parse.h"

static bool kfr_text(char *text, mpfr_t cx, mpfr_t cy, mpfr_t radius) {
  parse_key keys[] = {{"Re: ", nullptr}, {"Im: ", nullptr}, {"Zoom: ", nullptr}};
  if (!parse_keys(text, keys, 3)) return false;
  parse_number(radius, 53, keys[2].value);
  mpfr_d_div(radius, 2.0, radius, MPFR_RNDN);
  if (!parse_center(cx, cy, radius, keys[0].value, keys[1].value)) return false;
  mpfr_neg(cy, cy, MPFR_RNDN);
  return true;
}

bool parse_kfr(const char *buffer, size_t length, mpfr_t cx, mpfr_t cy, mpfr_t radius) {
  return parse_text(buffer, length, cx, cy, radius, kfr_text);
}
