/*
 * Turns the box edges of a corners value into a view. The shared ppar_entry_parse chooses the
 * entry and passes its value to the converter, which splits it in place and reads the edges at 256
 * bits. The radius comes before the centre because the centre's precision is worked out from it.
 */
#include "parse/parse_ppar_corners.h"

#include "base/log.h"
#include "parse/parse.h"
#include "parse/parse_ppar_entry.h"

static bool corners_view(char *value, view *v) {
  log_message(LOG_DEBUG, "parse_ppar: corners = %s\n", value);
  // Runs of "/" separate like one and empty fields do not count; fields after the fourth
  // (the third corner of a rotated box) play no part.
  const char *fields[4] = {"", "", "", ""};
  int count = 0;
  char *cursor = value;
  // "-2//1/-1.5/1.5" gives -2, 1, -1.5 and 1.5. Fields not found stay empty strings, never null.
  while (cursor && count < 4) {
    char *field = split_at(&cursor, '/');
    if (*field) fields[count++] = field;
  }
  log_message(LOG_DEBUG, "parse_ppar: sxmin = %s ; sxmax = %s ; symin = %s ; symax = %s\n",
              fields[0], fields[1], fields[2], fields[3]);
  mpfr_t xmin, xmax, ymin, ymax, dx, dy;
  mpfr_inits2(256, xmin, xmax, ymin, ymax, dx, dy, (mpfr_ptr) nullptr);
  bool numbers = parse_number(xmin, 256, fields[0], "corners xmin") &&
                 parse_number(xmax, 256, fields[1], "corners xmax") &&
                 parse_number(ymin, 256, fields[2], "corners ymin") &&
                 parse_number(ymax, 256, fields[3], "corners ymax");
  // All six numbers were initialised together, so all are cleared even when reading stopped at the
  // first edge.
  if (!numbers) {
    mpfr_clears(xmin, xmax, ymin, ymax, dx, dy, (mpfr_ptr) nullptr);
    return false;
  }
  log_message(LOG_DEBUG, "parse_ppar: xmin = %Re\n", xmin);
  log_message(LOG_DEBUG, "parse_ppar: xmax = %Re\n", xmax);
  log_message(LOG_DEBUG, "parse_ppar: ymin = %Re\n", ymin);
  log_message(LOG_DEBUG, "parse_ppar: ymax = %Re\n", ymax);
  mpfr_sub(dx, xmax, xmin, MPFR_RNDN);
  mpfr_sub(dy, ymax, ymin, MPFR_RNDN);
  log_message(LOG_DEBUG, "parse_ppar: dx = %Re\n", dx);
  log_message(LOG_DEBUG, "parse_ppar: dy = %Re\n", dy);
  mpfr_div_2ui(dx, dx, 1, MPFR_RNDN);
  mpfr_div_2ui(dy, dy, 1, MPFR_RNDN);
  mpfr_set_prec(v->radius, 53);
  // Only the radius loses its sign: ymin 1.5 and ymax -1.5 give dy -1.5 and radius 1.5, and ymin +
  // dy is still the middle, 0.
  mpfr_abs(v->radius, dy, MPFR_RNDN);
  log_message(LOG_DEBUG, "parse_ppar: radius = cz = %Re\n", v->radius);
  mpfr_prec_t p;
  bool ok = parse_center_precision(v->radius, &p);
  if (ok) {
    // Setting the precision discards the old value, so it must come before the sum.
    mpfr_set_prec(v->im, p);
    mpfr_add(v->im, ymin, dy, MPFR_RNDN);
    log_message(LOG_DEBUG, "parse_ppar: cy = %Re\n", v->im);
    mpfr_set_prec(v->re, p);
    mpfr_add(v->re, xmin, dx, MPFR_RNDN);
    log_message(LOG_DEBUG, "parse_ppar: cx = %Re\n", v->re);
  }
  mpfr_clears(xmin, xmax, ymin, ymax, dx, dy, (mpfr_ptr) nullptr);
  return ok;
}

bool parse_ppar(const char *buffer, size_t length, const char *entry, view *v) {
  static const ppar_reader corners = {PPAR_CORNERS, corners_view, "parse_ppar"};
  return ppar_entry_parse(buffer, length, entry, &corners, v);
}
