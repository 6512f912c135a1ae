/*
 * Reads the centre as written and derives the radius from size and aspect. The radius is computed
 * and checked first, so a bad size or aspect stops the work before the centre is read.
 */
#include "parse/parse_mdz_center.h"

#include "parse/parse.h"

static bool mdz_center_text(char *text, view *v) {
  parse_key keys[] = {{"cx ", nullptr}, {"cy ", nullptr}, {"size ", nullptr}, {"aspect ", nullptr}};
  if (!parse_keys(text, keys, 4, "mdz")) return false;
  static const parse_names names = {"mdz cx", "mdz cy", "mdz size"};
  double aspect;
  if (!parse_real(keys[3].value, "mdz aspect", &aspect)) return false;
  if (!parse_number(v->radius, 53, keys[2].value, names.radius)) return false;
  // An aspect of 0 makes the radius infinite, which the check refuses.
  mpfr_div_d(v->radius, v->radius, 2.0 * aspect, MPFR_RNDN);
  // Size 3 with aspect -1.5 gives -1, which becomes radius 1.
  mpfr_abs(v->radius, v->radius, MPFR_RNDN);
  // With aspect 0 the refusal quotes the aspect line, not the size.
  if (!parse_radius_check(v->radius, aspect == 0 ? "mdz aspect" : names.radius,
                          aspect == 0 ? keys[3].value : keys[2].value))
    return false;
  return parse_center(v, keys[0].value, keys[1].value, &names);
}

bool parse_mdz_center(const char *buffer, size_t length, view *v) {
  return parse_text(buffer, length, v, mdz_center_text);
}
