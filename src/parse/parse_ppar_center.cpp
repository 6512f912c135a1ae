/*
 * Splits a center-mag value into x, y and magnification and makes a view of them. The shared
 * ppar_entry_parse chooses the entry, cuts out the value and calls the converter through the
 * reader record.
 */
#include "parse/parse_ppar_center.h"

#include <cstring>

#include "base/log.h"
#include "parse/parse.h"
#include "parse/parse_ppar_entry.h"

static bool center_mag_view(char *value, view *v) {
  log_message(LOG_DEBUG, "parse_ppar1: center-mag = %s\n", value);
  char *cursor = value;
  char *sx = split_at(&cursor, '/');
  char *sy = split_at(&cursor, '/');
  char *sz = cursor;
  // The cursor is null once no slash is left, so "-0.5/0" has no magnification and is refused.
  if (!sz) return false;
  log_message(LOG_DEBUG, "parse_ppar1: sx = %s\n", sx);
  log_message(LOG_DEBUG, "parse_ppar1: sy = %s\n", sy);
  log_message(LOG_DEBUG, "parse_ppar1: sz = %s\n", sz);
  // Fractint's x-magnification, rotation and skew have no place in a view.
  char *extra = strchr(sz, '/');
  // "-0.5/0/2/1/30" keeps 2 as magnification; the rest is logged before the cut erases its start.
  if (extra) {
    log_message(LOG_DEBUG, "parse_ppar1: warning unsupported extra fields in center-mag: %s\n",
                extra);
    *extra = 0;
  }
  static const parse_names names = {"center-mag x", "center-mag y", "center-mag magnification"};
  if (!parse_number(v->radius, 53, sz, names.radius)) return false;
  // Magnification 4 gives radius 0.25.
  mpfr_ui_div(v->radius, 1, v->radius, MPFR_RNDN);
  if (!parse_center(v, sx, sy, &names)) return false;
  log_message(LOG_DEBUG, "parse_ppar1: cx = %Re\n", v->re);
  log_message(LOG_DEBUG, "parse_ppar1: cy = %Re\n", v->im);
  log_message(LOG_DEBUG, "parse_ppar1: cz = %Re\n", v->radius);
  return true;
}

bool parse_ppar1(const char *buffer, size_t length, const char *entry, view *v) {
  static const ppar_reader center_mag = {PPAR_CENTER_MAG, center_mag_view, "parse_ppar1"};
  return ppar_entry_parse(buffer, length, entry, &center_mag, v);
}
