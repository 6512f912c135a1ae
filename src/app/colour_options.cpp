/*
 * Turns colouring arguments, given as text, into a colouring record and a mask of the groups that
 * were set. The handlers that take values check them before storing, so a refused value leaves the
 * options as they were. The mask later decides which groups colour_options_merge copies over a
 * file's colouring, and colour_options_without_de then works on the merged result, since either
 * source may have asked for slopes. The sample count has no mask bit: samples_rule weighs it
 * against the run mode and picture size once the whole command line is parsed.
 */
#include "app/colour_options.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "parse/palette_file.h"
#include "view/colouring_text.h"

// A finite decimal real and nothing else (no nan, inf or hexadecimal).
static bool read_real(const char *option, const char *text, double *x) {
  char *end;
  double v = strtod(text, &end);
  // strtod reads 0x10 in full as 16, so the test on end would let it through; an x anywhere in the
  // text gives it away.
  bool hex = strchr(text, 'x') || strchr(text, 'X');
  // end == text catches an empty value, *end trailing characters as in 1.5abc, and isfinite both
  // nan and an overflow such as 1e999.
  if (end == text || *end || hex || !std::isfinite(v)) {
    log_message(LOG_FATAL, "%s: not a decimal number: %s\n", option, text);
    return false;
  }
  *x = v;
  return true;
}

bool set_palette(options *o, char **values) {
  if (strcmp(values[0], "classic") == 0) {
    // The default look whole, whatever a parameter file brings.
    colouring_init(&o->colour);
    // With all bits marked, main does not read the file's palette and the merge replaces each
    // group. Fields stored by an earlier handler are reset too.
    o->colour_fields = COLOUR_SET_ALL;
    return true;
  }
  // Loading into a copy keeps a failed load from leaving o->colour half changed.
  colouring c = o->colour;
  bool whole;
  if (!palette_load(values[0], &c, &whole)) return false;
  o->colour = c;
  // A palette that is not whole marks two groups, so a parameter file's method, density and the
  // rest survive the merge unless other options mark them.
  o->colour_fields |= whole ? COLOUR_SET_ALL : COLOUR_SET_STOPS | COLOUR_SET_SHADING;
  return true;
}

bool set_shading(options *o, char **values) {
  int s = colouring_shading_of(values[0]);
  if (s < 0) {
    log_message(LOG_FATAL, "--shading: expected de, palette or both, got \"%s\"\n", values[0]);
    return false;
  }
  o->colour.shading = s;
  o->colour_fields |= COLOUR_SET_SHADING;
  return true;
}

bool set_colour_method(options *o, char **values) {
  int m = colouring_method_of(values[0]);
  if (m < 0) {
    log_message(LOG_FATAL,
                "--colour-method: expected standard, sqrt, cbrt, log or distance, got \"%s\"\n",
                values[0]);
    return false;
  }
  o->colour.method = m;
  o->colour_fields |= COLOUR_SET_METHOD;
  return true;
}

bool set_density(options *o, char **values) {
  double d;
  if (!read_real("--density", values[0], &d)) return false;
  if (!(d > 0)) {
    log_message(LOG_FATAL, "--density: must be positive: %s\n", values[0]);
    return false;
  }
  o->colour.density = d;
  o->colour_fields |= COLOUR_SET_DENSITY;
  return true;
}

bool set_offset(options *o, char **values) {
  double x;
  if (!read_real("--offset", values[0], &x)) return false;
  // Keeps the distance above the next lower whole number, so 2.25 and -0.75 both become 0.25.
  o->colour.offset = x - std::floor(x);
  o->colour_fields |= COLOUR_SET_OFFSET;
  return true;
}

bool set_banded(options *o, char **) {
  o->colour.smooth = false;
  o->colour_fields |= COLOUR_SET_SMOOTH;
  return true;
}

bool set_flat(options *o, char **) {
  o->colour.flat = true;
  o->colour_fields |= COLOUR_SET_FLAT;
  return true;
}

bool set_interior(options *o, char **values) {
  // The comparison gives 1 or 0, so #ff8000 and ff8000 both leave six digits. An empty value stays
  // in place and fails the length test.
  const char *v = values[0] + (values[0][0] == '#');
  unsigned char rgb[3];
  if (strlen(v) != 6 || !colouring_hex(v, rgb)) {
    log_message(LOG_FATAL, "--interior: expected a colour rrggbb or #rrggbb, got \"%s\"\n",
                values[0]);
    return false;
  }
  memcpy(o->colour.interior, rgb, 3);
  o->colour.interior_set = true;
  o->colour_fields |= COLOUR_SET_INTERIOR;
  return true;
}

bool set_slopes(options *o, char **values) {
  double angle, power, ratio;
  if (!read_real("--slopes", values[0], &angle) || !read_real("--slopes", values[1], &power) ||
      !read_real("--slopes", values[2], &ratio))
    return false;
  // A ratio of exactly 0 or 100 passes. The angle is taken as given, with no range check or
  // wrapping.
  if (!(power > 0) || ratio < 0 || ratio > 100) {
    log_message(LOG_FATAL,
                "--slopes: the strength must be positive and the ratio 0 to 100: %s %s\n",
                values[1], values[2]);
    return false;
  }
  o->colour.slopes = true;
  o->colour.slope_angle = angle;
  o->colour.slope_power = power;
  o->colour.slope_ratio = ratio;
  o->colour_fields |= COLOUR_SET_SLOPES;
  return true;
}

bool set_no_slopes(options *o, char **) {
  o->colour.slopes = false;
  // Marking the group makes the merge overrule a file that turns slopes on.
  o->colour_fields |= COLOUR_SET_SLOPES;
  return true;
}

bool set_samples(options *o, char **values) {
  const char *v = values[0];
  // The second character must be the terminator, so 10 and 2x are refused; an empty value fails on
  // v[0] before v[1] is read.
  if (!(v[0] >= '1' && v[0] <= '8' && v[1] == 0)) {
    log_message(LOG_FATAL, "--samples: expected a whole number from 1 to 8, got \"%s\"\n", v);
    return false;
  }
  o->samples = v[0] - '0';
  return true;
}

bool samples_rule(options *o) {
  if (o->samples == 1) return true;
  // A video's keyframes are raw results however many samples its frames take.
  if (o->interactive || (o->exr && !o->video)) {
    const char *why =
        o->interactive ? "an interactive run shows" : "an EXR file holds the raw results of";
    log_message(LOG_WARN, "--samples %d: %s one sample a pixel\n", o->samples, why);
    o->samples = 1;
    return true;
  }
  // A run without tiles counts as a single tile.
  long long columns = o->tile ? o->tile_columns : 1, rows = o->tile ? o->tile_rows : 1;
  // A video renders keyframes larger than its frames' samples.
  long long w = (long long)o->width * o->samples, h = (long long)o->height * o->samples;
  if (o->video) {
    w = (long long)std::ceil(w * o->keyframe_scale);
    h = (long long)std::ceil(h * o->keyframe_scale);
  }
  // 1280x720 with 4 samples asks for 5120x2880; with 3 tile columns the whole image is 15360 wide,
  // and that must fit an int as well.
  if (w <= PIXELS_SIDE_MAX && h <= PIXELS_SIDE_MAX && w * columns <= INT_MAX && h * rows <= INT_MAX)
    return true;
  log_message(LOG_FATAL, "--samples %d: %dx%d pictures would be rendered at %lldx%lld, too large\n",
              o->samples, o->width, o->height, w, h);
  return false;
}

void colour_options_without_de(colouring *c) {
  if (c->slopes) {
    log_message(LOG_WARN, "slopes need distance estimation, which --no-de turns off: no slopes\n");
    c->slopes = false;
  }
  // When the shading is de alone, the method stays as it is and no warning is given.
  if (c->method == COLOUR_DISTANCE && c->shading != SHADING_DE) {
    log_message(LOG_WARN,
                "the distance colour method needs distance estimation, which --no-de turns "
                "off: standard\n");
    c->method = COLOUR_STANDARD;
  }
}

void colour_options_merge(colouring *c, const colouring *from, unsigned fields) {
  if (fields & COLOUR_SET_STOPS) {
    c->stop_count = from->stop_count;
    memcpy(c->stops, from->stops, sizeof c->stops);
    memcpy(c->name, from->name, sizeof c->name);
  }
  if (fields & COLOUR_SET_SHADING) c->shading = from->shading;
  if (fields & COLOUR_SET_METHOD) c->method = from->method;
  if (fields & COLOUR_SET_SMOOTH) c->smooth = from->smooth;
  if (fields & COLOUR_SET_FLAT) c->flat = from->flat;
  if (fields & COLOUR_SET_DENSITY) c->density = from->density;
  if (fields & COLOUR_SET_OFFSET) c->offset = from->offset;
  if (fields & COLOUR_SET_INTERIOR) {
    c->interior_set = from->interior_set;
    memcpy(c->interior, from->interior, 3);
  }
  // The three numbers are copied even when slopes is false, so the whole group comes from one
  // source.
  if (fields & COLOUR_SET_SLOPES) {
    c->slopes = from->slopes;
    c->slope_angle = from->slope_angle;
    c->slope_power = from->slope_power;
    c->slope_ratio = from->slope_ratio;
  }
}
