/*
 * Turns a --palette argument or a parameter file into a colouring. A file is tried as a kfr file
 * first and then as a saved colouring record; only palette_load goes on to plain text, which
 * replaces the stops and leaves most of what c already held. What a file gives is gathered in
 * locals and copied to c last, so a file that is refused leaves c as it was.
 */
#include "parse/palette_file.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "parse/colouring_record.h"
#include "parse/kfr_colour.h"
#include "parse/parse.h"
#include "view/colouring_text.h"

static const char *skip_blanks(const char *s) {
  while (*s == ' ' || *s == '\t') ++s;
  return s;
}

// "#rrggbb" and blanks; false for anything else.
static bool read_hex(const char *s, unsigned char rgb[3]) {
  // The order matters: s + 7, past the # and six digits, is read only once colouring_hex has
  // accepted what stands before it.
  return colouring_hex(s + 1, rgb) && *skip_blanks(s + 7) == 0;
}

// "r g b" decimals 0 to 255 with blanks or commas between, nothing after.
static bool read_decimal(const char *s, unsigned char rgb[3]) {
  for (int i = 0; i < 3; ++i) {
    s = skip_blanks(s);
    if (i > 0 && *s == ',') s = skip_blanks(s + 1);
    // strtol would also take a sign, so a digit is demanded first; "1,,2" fails here at its second
    // comma.
    if (!isdigit((unsigned char)*s)) return false;
    char *end;
    long v = strtol(s, &end, 10);
    // A number too long for strtol comes back as LONG_MAX and fails the first test. The second
    // limits the digits, so 0255 is refused although its value fits.
    if (v > 255 || end - s > 3) return false;
    rgb[i] = (unsigned char)v;
    s = end;
  }
  return *skip_blanks(s) == 0;
}

bool palette_text_parse(const char *text, colouring *c, char *reason, size_t reason_size) {
  char *copy = strdup(text);
  if (!copy) {
    snprintf(reason, reason_size, "out of memory");
    return false;
  }
  unsigned char stops[COLOURING_STOPS_MAX][3];
  int count = 0, number = 0;
  bool ok = true;
  char *cursor = copy;
  while (ok && cursor) {
    const char *line = skip_blanks(next_line(&cursor));
    // Blank and comment lines are counted before they are skipped, so a reason gives the line's
    // number in the file.
    ++number;
    if (!*line || (line[0] == '#' && (line[1] == 0 || line[1] == ' ' || line[1] == '\t'))) continue;
    unsigned char rgb[3];
    if (!(line[0] == '#' ? read_hex(line, rgb) : read_decimal(line, rgb))) {
      snprintf(reason, reason_size, "line %d: expected #rrggbb or r g b (0 to 255), got \"%.40s\"",
               number, line);
      ok = false;
    } else if (count == COLOURING_STOPS_MAX) {
      snprintf(reason, reason_size, "line %d: more than %d colours", number,
               (int)COLOURING_STOPS_MAX);
      ok = false;
    } else {
      memcpy(stops[count++], rgb, 3);
    }
  }
  free(copy);
  if (ok && count == 0) {
    snprintf(reason, reason_size, "no colours (one a line: #rrggbb or r g b)");
    ok = false;
  }
  if (!ok) return false;
  // Reached only with 1 to COLOURING_STOPS_MAX stops. Apart from these, only the name and possibly
  // the shading of c change.
  c->stop_count = count;
  memcpy(c->stops, stops, sizeof stops[0] * count);
  strcpy(c->name, "file");
  if (c->shading == SHADING_DE) c->shading = SHADING_BOTH;
  return true;
}

bool palette_load(const char *argument, colouring *c, bool *whole) {
  *whole = false;
  if (colouring_builtin(c, argument)) return true;
  size_t length;
  const char *reason = nullptr;
  char *buffer = read_whole_file(argument, &length, &reason);
  if (!buffer) {
    log_message(LOG_FATAL, "--palette: %s: %s (not a file, nor one of: %s)\n", argument,
                reason ? reason : "cannot read it", colouring_builtin_names());
    return false;
  }
  char unsupported[256];
  colouring from_kfr;
  bool ok = true;
  if (kfr_colour_parse(buffer, length, &from_kfr, unsupported, sizeof unsupported)) {
    *c = from_kfr;
    *whole = true;
    if (*unsupported)
      log_message(LOG_WARN, "--palette: %s: kfr fields not shown: %s\n", argument, unsupported);
  } else if (colouring_record_parse(buffer, length, &from_kfr)) {
    *c = from_kfr;  // a saved image's colouring
    *whole = true;
  } else if (memchr(buffer, 0, length)) {
    // The text parser stops at the first zero byte and could take the start of a binary file for a
    // palette, hence this test before it.
    log_message(LOG_FATAL, "--palette: %s: not a palette file (it holds binary data)\n", argument);
    ok = false;
  } else {
    char why[128];
    ok = palette_text_parse(buffer, c, why, sizeof why);
    if (!ok) log_message(LOG_FATAL, "--palette: %s: %s\n", argument, why);
  }
  free(buffer);
  return ok;
}

bool palette_of_parameter_file(const char *filename, colouring *c) {
  size_t length;
  char *buffer = read_whole_file(filename, &length, nullptr);
  if (!buffer) return false;
  char unsupported[256];
  colouring found;
  bool ok = false;
  if (kfr_colour_parse(buffer, length, &found, unsupported, sizeof unsupported)) {
    ok = true;
    if (*unsupported)
      log_message(LOG_WARN, "%s: kfr colouring fields not shown: %s\n", filename, unsupported);
  } else {
    ok = colouring_record_parse(buffer, length, &found);
  }
  free(buffer);
  if (ok) *c = found;
  return ok;
}
