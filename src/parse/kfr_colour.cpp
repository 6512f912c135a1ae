/*
 * Turns the colour settings of a kfr text into a colouring. One table of keys is filled with the
 * values found, the palette comes from the colour list, and apply_fields then overrides the
 * defaults with the settings that read correctly. Settings that cannot be reproduced do not fail
 * the parse: their names are gathered in the caller's unsupported list. The colouring stays
 * untouched unless the text has a location and at least one whole colour.
 */
#include "parse/kfr_colour.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "parse/parse.h"

// These index both field_keys and the key table in kfr_colour_parse, so field_keys must keep the
// same order.
enum kfr_field {
  F_COLORS,
  F_METHOD,
  F_DIFFERENCES,
  F_OFFSET,
  F_ITERDIV,
  F_SMOOTH,
  F_FLAT,
  F_INTERIOR,
  F_SLOPES,
  F_SLOPE_POWER,
  F_SLOPE_RATIO,
  F_SLOPE_ANGLE,
  F_FIELDS
};

static const char *const field_keys[F_FIELDS] = {
    "Colors: ",  "ColorMethod: ", "Differences: ", "ColorOffset: ",
    "IterDiv: ", "Smooth: ",      "Flat: ",        "InteriorColor: ",
    "Slopes: ",  "SlopePower: ",  "SlopeRatio: ",  "SlopeAngle: "};

// Fields this program cannot show, and the value each has when it changes nothing; a
// null value: any non-empty value counts.
struct unshown_field {
  const char *key;
  const char *neutral;
};
static const unshown_field unshown[] = {
    {"ColorPhaseStrength: ", "0"},
    {"MultiColor: ", "0"},
    {"TextureEnabled: ", "0"},
    {"UseSRGB: ", "0"},
    {"Power: ", "2"},
    {"FractalType: ", "0"},
    {"SmoothMethod: ", "0"},
    {"BailoutRadiusPreset: ", "0"},
};
enum { UNSHOWN = sizeof unshown / sizeof unshown[0] };

// A finite decimal number and nothing but blanks after it.
static bool read_number(const char *text, double *x) {
  if (!text) return false;
  char *end;
  double v = strtod(text, &end);
  // strtod also accepts inf and nan, which are refused here.
  if (end == text || !std::isfinite(v)) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end) return false;
  *x = v;
  return true;
}

// "a,b,c," integers 0 to 255; up to max of them, the count in *n; false on anything else.
static bool read_bytes(const char *text, unsigned char *out, int max, int *n) {
  *n = 0;
  const char *s = text;
  while (*s) {
    char *end;
    long v = strtol(s, &end, 10);
    // One number more than max refuses the whole list rather than cutting it.
    if (end == s || v < 0 || v > 255 || *n >= max) return false;
    out[(*n)++] = (unsigned char)v;
    s = end;
    while (*s == ' ' || *s == '\t') ++s;
    // A comma after the last number is accepted: "10,20,30," gives three.
    if (*s == ',') ++s;
    while (*s == ' ' || *s == '\t') ++s;
  }
  return true;
}

static void name_field(char *list, size_t size, const char *key) {
  size_t used = strlen(list);
  size_t length = strlen(key) - 2;  // without ": "
  // The 3 covers the separator and the closing zero. With size 16, "MultiColor" fits (13), but
  // "UseSRGB" after it would need 20 and is left out whole.
  if (used + length + 3 > size) return;
  if (used) strcat(list, ", ");
  strncat(list, key, length);
}

static bool is_neutral(const char *value, const char *neutral) {
  if (!value || !*value) return true;
  if (!neutral) return false;
  // Compared as numbers where both are numbers, so "0.0" matches "0".
  double a, b;
  if (read_number(value, &a) && read_number(neutral, &b)) return a == b;
  return strcmp(value, neutral) == 0;
}

static void set_method(colouring *c, double m, char *unsupported, size_t size) {
  // Compared as a double: a huge or fractional value must not be cast to int first.
  if (m == 0 || m == 1 || m == 2 || m == 3) {
    c->method = (int)m;
  } else if (m >= 5 && m <= 8 && m == std::floor(m)) {
    c->method = COLOUR_DISTANCE;
  } else {
    // Reached by 4, 2.5 or -1, for instance.
    c->method = COLOUR_STANDARD;
    name_field(unsupported, size, "ColorMethod: ");
  }
}

// What the kfr keys hold, read into c.
static void apply_fields(colouring *c, parse_key *keys, char *unsupported, size_t size) {
  double x;
  if (read_number(keys[F_METHOD].value, &x)) set_method(c, x, unsupported, size);
  if (read_number(keys[F_ITERDIV].value, &x) && x > 0) c->density = 1024 * x;
  // Keeps the fraction of x / 1024, for negative values too: 1536 gives 0.5 and -256 gives 0.75.
  if (read_number(keys[F_OFFSET].value, &x)) c->offset = x / 1024 - std::floor(x / 1024);
  if (read_number(keys[F_SMOOTH].value, &x)) c->smooth = x != 0;
  if (read_number(keys[F_FLAT].value, &x)) c->flat = x != 0;
  int n;
  unsigned char rgb[3];
  if (keys[F_INTERIOR].value && read_bytes(keys[F_INTERIOR].value, rgb, 3, &n) && n == 3) {
    memcpy(c->interior, rgb, 3);
    c->interior_set = true;
  }
  if (read_number(keys[F_SLOPES].value, &x)) c->slopes = x != 0;
  if (read_number(keys[F_SLOPE_POWER].value, &x) && x > 0) c->slope_power = x;
  if (read_number(keys[F_SLOPE_RATIO].value, &x) && x >= 0) c->slope_ratio = x > 100 ? 100 : x;
  if (read_number(keys[F_SLOPE_ANGLE].value, &x)) c->slope_angle = x;
  // Worked out only after the method and slopes above are settled, since Differences is reported
  // just for colourings that use either.
  bool uses_de = c->method == COLOUR_DISTANCE || c->slopes;
  if (uses_de && read_number(keys[F_DIFFERENCES].value, &x) && x != 7)
    name_field(unsupported, size, "Differences: ");
}

bool kfr_colour_parse(const char *buffer, size_t length, colouring *c, char *unsupported,
                      size_t unsupported_size) {
  // Cleared first, so the list is a valid string even when the parse fails; its size must be at
  // least 1.
  unsupported[0] = 0;
  char *text = parse_copy_text(buffer, length);
  if (!text) return false;
  bool located = strstr(text, "Re: ") != nullptr;
  // The 12 shown fields come first, then the 8 unshown ones from index 12, then the shader pair at
  // 20 and 21.
  parse_key keys[F_FIELDS + UNSHOWN + 2];
  for (int k = 0; k < F_FIELDS; ++k) keys[k] = {field_keys[k], nullptr};
  for (int k = 0; k < UNSHOWN; ++k) keys[F_FIELDS + k] = {unshown[k].key, nullptr};
  // A custom colouring shader counts only where the file turns it on.
  parse_key *glsl = &keys[F_FIELDS + UNSHOWN], *use_glsl = glsl + 1;
  *glsl = {"GLSL: ", nullptr};
  *use_glsl = {"UseOpenGL: ", nullptr};
  parse_keys(text, keys, F_FIELDS + UNSHOWN + 2);
  unsigned char bytes[3 * COLOURING_STOPS_MAX];
  int n = 0;
  bool ok = located && keys[F_COLORS].value &&
            read_bytes(keys[F_COLORS].value, bytes, 3 * COLOURING_STOPS_MAX, &n) && n >= 3;
  if (ok) {
    colouring_init(c);
    c->shading = SHADING_PALETTE;
    // Eight numbers give two stops; the two left over are copied below but not counted.
    c->stop_count = n / 3;
    memcpy(c->stops, bytes, (size_t)n);
    strcpy(c->name, "kfr");
    // Numbers past the last whole colour are left out, and said so.
    if (n % 3) name_field(unsupported, unsupported_size, field_keys[F_COLORS]);
    apply_fields(c, keys, unsupported, unsupported_size);
    for (int k = 0; k < UNSHOWN; ++k)
      if (!is_neutral(keys[F_FIELDS + k].value, unshown[k].neutral))
        name_field(unsupported, unsupported_size, unshown[k].key);
    if (glsl->value && *glsl->value && !is_neutral(use_glsl->value, "0"))
      name_field(unsupported, unsupported_size, glsl->key);
  }
  free(text);
  return ok;
}
