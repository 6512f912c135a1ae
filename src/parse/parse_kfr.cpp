/*
 * Reads the Re, Im and Zoom lines into a view. The radius is set and checked before the centre is
 * read, and the imaginary sign is flipped last.
 */
#include "parse/parse_kfr.h"

#include "parse/parse.h"

static bool kfr_text(char *text, view *v) {
  parse_key keys[] = {{"Re: ", nullptr}, {"Im: ", nullptr}, {"Zoom: ", nullptr}};
  if (!parse_keys(text, keys, 3, "kfr")) return false;
  static const parse_names names = {"kfr Re:", "kfr Im:", "kfr Zoom:"};
  if (!parse_number(v->radius, 53, keys[2].value, names.radius)) return false;
  // Zoom 4 gives radius 0.5; zoom 0 gives infinity.
  mpfr_d_div(v->radius, 2.0, v->radius, MPFR_RNDN);
  if (!parse_radius_check(v->radius, names.radius, keys[2].value)) return false;
  if (!parse_center(v, keys[0].value, keys[1].value, &names)) return false;
  mpfr_neg(v->im, v->im, MPFR_RNDN);
  return true;
}

bool parse_kfr(const char *buffer, size_t length, view *v) {
  return parse_text(buffer, length, v, kfr_text);
}
