/*
 * Writes a colouring record as one line of key=value fields and parses such a line back. Reading
 * goes field by field: colouring_read skips blanks, read_field handles one field and reports where
 * it ends, and the next search starts there. The fields go into a scratch record set up by
 * colouring_init, so an absent one keeps its default, and the caller's record is replaced only
 * once the whole text has passed.
 */
#include "view/colouring_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool colouring_format(const colouring *c, char *out, size_t size) {
  char interior[16] = "classic";
  if (c->interior_set)
    snprintf(interior, sizeof interior, "%02x%02x%02x", c->interior[0], c->interior[1],
             c->interior[2]);
  int n = snprintf(out, size,
                   "shading=%s method=%s smooth=%d flat=%d density=%.17g offset=%.17g "
                   "interior=%s slopes=%d,%.17g,%.17g,%.17g name=%s stops=",
                   colouring_shading_name(c->shading), colouring_method_name(c->method), c->smooth,
                   c->flat, c->density, c->offset, interior, c->slopes, c->slope_angle,
                   c->slope_power, c->slope_ratio, c->name);
  // snprintf returns the length the full text needs, so n >= size means it was cut short.
  if (n < 0 || (size_t)n >= size) return false;
  size_t used = (size_t)n;
  for (int i = 0; i < c->stop_count; ++i) {
    // A stop after the first takes a comma, six digits and the closing zero, 8 bytes: with used =
    // 292 and size = 300 it just fits.
    if (used + 8 > size) return false;
    used += (size_t)snprintf(out + used, size - used, "%s%02x%02x%02x", i ? "," : "",
                             c->stops[i][0], c->stops[i][1], c->stops[i][2]);
  }
  return true;
}

static int hex_digit(char h) {
  if (h >= '0' && h <= '9') return h - '0';
  if (h >= 'a' && h <= 'f') return h - 'a' + 10;
  if (h >= 'A' && h <= 'F') return h - 'A' + 10;
  return -1;
}

// Goes from left to right and stops at the first character that is no digit, so a short string is
// not read past its zero. "ff8000" gives 16 * 15 + 15 = 255, then 128 and 0. On failure the
// leading bytes of rgb may already be overwritten.
bool colouring_hex(const char *s, unsigned char rgb[3]) {
  for (int i = 0; i < 3; ++i) {
    int hi = hex_digit(s[2 * i]), lo = hi < 0 ? -1 : hex_digit(s[2 * i + 1]);
    if (lo < 0) return false;
    rgb[i] = (unsigned char)(16 * hi + lo);
  }
  return true;
}

static bool read_hex_colour(const char *s, unsigned char rgb[3], const char **end) {
  *end = s + 6;
  return colouring_hex(s, rgb);
}

static bool read_real(const char *s, double *x, const char **end) {
  char *stop;
  *x = strtod(s, &stop);
  *end = stop;
  // strtod leaves stop at s when it finds no number, and it accepts "inf" and "nan", which
  // isfinite turns down.
  return stop != s && std::isfinite(*x);
}

// One "key=value" field at s into c; false when malformed. *end past the value.
static bool read_field(const char *s, colouring *c, bool *has_stops, const char **end) {
  const char *eq = strchr(s, '=');
  if (!eq) return false;
  size_t key = (size_t)(eq - s);
  const char *v = eq + 1;
  const char *after = v + strcspn(v, " ");
  *end = after;
  char value[64];
  size_t length = (size_t)(after - v);
  // Stops are parsed straight from the text: 256 of them take 256 * 6 + 255 = 1791 characters, far
  // more than value holds.
  if (key == 5 && strncmp(s, "stops", 5) == 0) {
    int n = 0;
    const char *p = v;
    while (p < after) {
      if (n == COLOURING_STOPS_MAX || !read_hex_colour(p, c->stops[n], &p)) return false;
      ++n;
      if (*p == ',') ++p;
    }
    c->stop_count = n;
    *has_stops = n > 0;
    return n > 0;
  }
  if (length >= sizeof value) return false;
  memcpy(value, v, length);
  value[length] = 0;
  const char *stop;
  // The key is not zero-terminated, so its length is checked too: strncmp alone would take
  // "shadings" for "shading". An unknown name stores -1, but only in the caller's scratch record.
  if (key == 7 && strncmp(s, "shading", 7) == 0)
    return (c->shading = colouring_shading_of(value)) >= 0;
  if (key == 6 && strncmp(s, "method", 6) == 0)
    return (c->method = colouring_method_of(value)) >= 0;
  if (key == 6 && strncmp(s, "smooth", 6) == 0) return (c->smooth = value[0] == '1'), true;
  if (key == 4 && strncmp(s, "flat", 4) == 0) return (c->flat = value[0] == '1'), true;
  if (key == 7 && strncmp(s, "density", 7) == 0)
    return read_real(value, &c->density, &stop) && c->density > 0;
  if (key == 6 && strncmp(s, "offset", 6) == 0) return read_real(value, &c->offset, &stop);
  if (key == 4 && strncmp(s, "name", 4) == 0) {
    snprintf(c->name, sizeof c->name, "%s", value);
    return true;
  }
  if (key == 8 && strncmp(s, "interior", 8) == 0) {
    c->interior_set = strcmp(value, "classic") != 0;
    return !c->interior_set || read_hex_colour(value, c->interior, &stop);
  }
  if (key == 6 && strncmp(s, "slopes", 6) == 0) {
    c->slopes = value[0] == '1';
    return sscanf(value + 1, ",%lf,%lf,%lf", &c->slope_angle, &c->slope_power, &c->slope_ratio) ==
           3;
  }
  return true;  // a field of a later version
}

bool colouring_read(const char *text, colouring *c) {
  colouring r;
  colouring_init(&r);
  bool has_stops = false;
  const char *s = text;
  while (*s) {
    while (*s == ' ') ++s;
    if (!*s) break;
    const char *end;
    if (!read_field(s, &r, &has_stops, &end)) return false;
    s = end;
  }
  if (!has_stops) return false;
  *c = r;
  return true;
}
