/*
 * Builds a view from four keyed lines, settling the radius before the centre because the radius
 * decides the centre's precision.
 */
#include "parse/parse_mdz_center.h"

#include "parse/parse.h"

static bool mdz_center_text(char *text, view *v) {
  parse_key keys[] = {{"cx ", nullptr}, {"cy ", nullptr}, {"size ", nullptr}, {"aspect ", nullptr}};
  if (!parse_keys(text, keys, 4)) return false;
  double aspect = parse_double(keys[3].value);
  parse_number(v->radius, 53, keys[2].value);
  // An aspect of 0 makes the radius infinite, which the common ending refuses.
  mpfr_div_d(v->radius, v->radius, 2.0 * aspect, MPFR_RNDN);
  // The sign of size or aspect drops out: size 3 with aspect -1.5 gives -1, then 1.
  mpfr_abs(v->radius, v->radius, MPFR_RNDN);
  return parse_center(v, keys[0].value, keys[1].value);
}

bool parse_mdz_center(const char *buffer, size_t length, view *v) {
  return parse_text(buffer, length, v, mdz_center_text);
}
