/*
 * Turns the argument vector into an options struct and then decides whether the options fit
 * together. options_init must come first; parse_command_line then looks each argument up in
 * option_table and hands its values to a handler, which checks them and writes its fields. Rules
 * that involve several options wait until parsing is over: run_mode_rule settles the mode and
 * fills in derived flags, while range_rule, tile_size_rule and video_rule only read the result. A
 * step that returns false has already logged the reason. File names, the stem and the entry are
 * kept as pointers into argv, so argv must outlive the options.
 */
#include "app/startup.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "app/colour_options.h"
#include "base/log.h"
#include "output/output_name.h"
#include "output/video_encode.h"
#include "parse/parse.h"
#include "view/keyframe_plan.h"
#include "view/view.h"

// Sets every default. It overwrites has_view without releasing a view, so an options struct that
// already holds one must go through options_clear first.
void options_init(options *o) {
  // The zeros carry meaning later: a null filename or video, and a zero dive, seconds, zoom_speed
  // or video_from, all read as "not given". Only defaults other than zero need a line below.
  memset(o, 0, sizeof *o);
  o->width = 1280;
  o->height = 720;
  o->max_glitch = 0.02;
  o->sharpness = 0.01;
  o->de = true;
  o->approx = true;
  o->verbose = LOG_NOTICE;
  o->frame = 2.5;
  // video_rule repeats this 60, and the 20 of quality below, to tell whether --fps or --quality
  // was used. Change the defaults in both places.
  o->fps = 60;
  o->quality = 20;
  o->keyframe_scale = KEYFRAME_SCALE;
  colouring_init(&o->colour);
  o->samples = 1;
}

// Releases the numbers of the view if there is one. has_view guards the call and is reset
// afterwards, so a second call does nothing; set_view relies on this when --view is given more
// than once.
void options_clear(options *o) {
  if (!o->has_view) return;
  view_clear(&o->view);
  o->has_view = false;
}

// A side of "WxH": an optional minus sign and decimal digits; *end gets what follows.
// false when there are no digits; a value beyond int reads as INT_MAX or INT_MIN.
static bool read_side(const char *s, int *side, const char **end) {
  // The sign is stepped over only to test the character after it. strtoll would also take leading
  // blanks and a plus sign; this test refuses both, as well as an empty side.
  const char *digits = s + (*s == '-');
  if (!isdigit((unsigned char)*digits)) return false;
  char *after;
  errno = 0;
  long long v = strtoll(s, &after, 10);
  *side = errno == ERANGE || v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
  *end = after;
  return true;
}

// "WxH": two decimal integers joined by a lower-case x and nothing else, each positive
// and at most PIXELS_SIDE_MAX; option names the option in the messages.
static bool read_dimensions(const char *option, const char *value, int *w, int *h) {
  const char *rest;
  // The tests run left to right, each one starting where the last stopped. For "1280x720" the
  // first read leaves "x720", the second starts at "720" and must end at the terminating null.
  // "1280x", "1280X720" and "1280x720x2" all fail here. *w may already be written when this fails,
  // so callers pass locals.
  if (!read_side(value, w, &rest) || *rest != 'x' || !read_side(rest + 1, h, &rest) || *rest) {
    log_message(LOG_FATAL, "%s: invalid dimensions: %s\n", option, value);
    return false;
  }
  // Zero and negative sides parse as numbers and are refused only here, so that "0x720" gets a
  // message about its sign and not about its form.
  if (*w < 1 || *h < 1) {
    log_message(LOG_FATAL, "%s: dimensions must be positive: %s\n", option, value);
    return false;
  }
  if (*w > PIXELS_SIDE_MAX || *h > PIXELS_SIDE_MAX) {
    log_message(LOG_FATAL, "%s: dimensions too large: %s (each at most %d)\n", option, value,
                (int)PIXELS_SIDE_MAX);
    return false;
  }
  return true;
}

// A whole count: decimal digits (an optional minus sign) and nothing else. option and
// what name it in the messages; false after saying why.
static bool read_count(const char *option, const char *what, const char *value, int *count) {
  const char *digits = value + (*value == '-');
  char *end;
  errno = 0;
  // strtoll runs, and sets end, only when there is a digit. The next test checks for the digit
  // first, so end is not read while it is unset.
  long long v = isdigit((unsigned char)*digits) ? strtoll(value, &end, 10) : 0;
  if (!isdigit((unsigned char)*digits) || *end) {
    log_message(LOG_FATAL, "%s: invalid %s: %s (a whole decimal number)\n", option, what, value);
    return false;
  }
  // Tested before the overflow check because strtoll returns its lowest value for a huge negative
  // number: such text is reported as not positive, and only numbers that are too large reach the
  // next test.
  if (v < 1) {
    log_message(LOG_FATAL, "%s: %s must be positive: %s\n", option, what, value);
    return false;
  }
  // Two limits in one: ERANGE means the text did not fit long long, the comparison that it does
  // not fit the int it is stored in. 3000000000 fails only the second.
  if (errno == ERANGE || v > INT_MAX) {
    log_message(LOG_FATAL, "%s: %s too large: %s (at most %d)\n", option, what, value, INT_MAX);
    return false;
  }
  *count = (int)v;
  return true;
}

// A finite decimal real in [lo, hi] and nothing else (nan, inf, hexadecimal, blanks and
// trailing text are refused); option and what name it in the message.
static bool read_real(const char *option, const char *what, const char *value, double lo, double hi,
                      double *out) {
  // Text that is not a decimal becomes NAN, which fails the test below just as a value out of
  // range does, so one message serves both. A decimal too large for a double, such as 1e999, turns
  // infinite and is refused too, even when the bounds are infinite.
  double v = parse_is_decimal(value) ? strtod(value, nullptr) : NAN;
  if (std::isfinite(v) && v >= lo && v <= hi) {
    *out = v;
    return true;
  }
  // The range is printed only if at least one bound is finite. --weight passes two infinite bounds
  // and so gets the shorter message.
  if (std::isfinite(lo) || std::isfinite(hi))
    log_message(LOG_FATAL, "%s: invalid %s: %s (a decimal number from %g to %g)\n", option, what,
                value, lo, hi);
  else
    log_message(LOG_FATAL, "%s: invalid %s: %s\n", option, what, value);
  return false;
}

// Each handler gets the option's values (as many as its table entry says) and reports
// a bad one itself.
typedef bool (*option_handler)(options *o, char **values);

// Handlers without values ignore their second argument, which may point at the null that ends
// argv. --de and --no-de write the same field, so the later one on the command line wins; --glitch
// and --no-glitch behave the same way.
static bool set_de(options *o, char **) {
  o->de = true;
  return true;
}
static bool set_no_de(options *o, char **) {
  o->de = false;
  return true;
}
static bool set_no_approx(options *o, char **) {
  o->approx = false;
  return true;
}
static bool set_series(options *o, char **) {
  o->series = true;
  return true;
}
static bool set_glitch(options *o, char **) {
  o->show_glitches = true;
  return true;
}
static bool set_no_glitch(options *o, char **) {
  o->show_glitches = false;
  return true;
}
// Mode flags are only recorded here. Conflicts between them are judged in run_mode_rule after the
// whole line is read, so the order of the options makes no difference.
static bool set_interactive(options *o, char **) {
  o->interactive = true;
  return true;
}
static bool set_one_shot(options *o, char **) {
  o->one_shot = true;
  return true;
}
static bool set_overhead(options *o, char **) {
  o->overhead = true;
  return true;
}
static bool set_png(options *o, char **) {
  o->png = true;
  return true;
}
static bool set_exr(options *o, char **) {
  o->exr = true;
  return true;
}

// The whole text a decimal real (no nan, inf or hexadecimal), finite and above 0.
static bool read_positive(const char *option, const char *value, double *out) {
  const char *s = value + (*value == '+');
  // Demands a digit, or a point followed by a digit, after at most one plus sign. Thus "5", "+5"
  // and ".5" go on to strtod, while "-5", " 5", "nan" and "inf", which strtod would take, do not.
  bool decimal = isdigit((unsigned char)s[0]) || (s[0] == '.' && isdigit((unsigned char)s[1]));
  char *end = nullptr;
  double v = decimal && !(s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) ? strtod(s, &end) : 0;
  if (!decimal || *end || !std::isfinite(v) || !(v > 0)) {
    log_message(LOG_FATAL, "%s: expected a positive number, got \"%s\"\n", option, value);
    return false;
  }
  *out = v;
  return true;
}

// A non-null video is also the flag of video mode: run_mode_rule counts it as a mode and
// video_rule tests it. The name is kept as a pointer, not copied.
static bool set_video(options *o, char **values) {
  if (!*values[0]) {
    log_message(LOG_FATAL, "--video: empty file name\n");
    return false;
  }
  o->video = values[0];
  return true;
}
// Zero stands for "not given" in this field, as in seconds and zoom_speed. read_positive refuses
// 0, so a value that was accepted cannot be mistaken for a missing one.
static bool set_video_from(options *o, char **values) {
  return read_positive("--video-from", values[0], &o->video_from);
}
static bool set_seconds(options *o, char **values) {
  return read_positive("--seconds", values[0], &o->seconds);
}
static bool set_zoom_speed(options *o, char **values) {
  return read_positive("--zoom-speed", values[0], &o->zoom_speed);
}
static bool set_fps(options *o, char **values) {
  double fps = 0;
  if (!read_positive("--fps", values[0], &fps)) return false;
  // Values are read as reals, so 1e2 is accepted as 100 while 59.94 is refused. The lowest value
  // to pass is 1, since a fraction between 0 and 1 differs from its floor of 0. The limit also
  // keeps the conversion to int in range.
  if (fps != std::floor(fps) || fps > 1000) {
    log_message(LOG_FATAL, "--fps: expected a whole number of frames a second up to 1000: %s\n",
                values[0]);
    return false;
  }
  o->fps = (int)fps;
  return true;
}
static bool set_quality(options *o, char **values) {
  const char *v = values[0];
  char *end = nullptr;
  // read_positive cannot serve here because 0 is a valid quality. Text without a leading digit
  // gives -1 and leaves end null; the next line tests q < 0 first, so that null is not followed. A
  // number too large for long comes back as the largest long and fails the upper limit.
  long q = isdigit((unsigned char)v[0]) ? strtol(v, &end, 10) : -1;
  if (q < 0 || q > 51 || *end) {
    log_message(LOG_FATAL, "--quality: expected 0 (best) to 51: %s\n", v);
    return false;
  }
  o->quality = (int)q;
  return true;
}
static bool set_keyframe_scale(options *o, char **values) {
  double scale = 0;
  if (!read_positive("--keyframe-scale", values[0], &scale)) return false;
  // Checked on a local copy, so a refused scale leaves the value in the options as it was.
  if (scale < 1 || scale > KEYFRAME_SCALE_MAX) {
    log_message(LOG_FATAL, "--keyframe-scale: expected 1 to %d: %s\n", KEYFRAME_SCALE_MAX,
                values[0]);
    return false;
  }
  o->keyframe_scale = scale;
  return true;
}

static bool set_pipeline(options *o, char **values) {
  if (strcmp(values[0], "compute") == 0) {
    o->pipeline = PIPELINE_COMPUTE;
  } else if (strcmp(values[0], "feedback") == 0) {
    o->pipeline = PIPELINE_FEEDBACK;
  } else {
    log_message(LOG_FATAL, "--pipeline: expected compute or feedback, got \"%s\"\n", values[0]);
    return false;
  }
  return true;
}

// Works in a fixed order: radius, then the precision the centre needs at that radius, then the
// centre. Everything is built in a local view, and each failing path clears it and leaves the view
// in the options untouched.
static bool set_view(options *o, char **values) {
  const char *x = values[0], *y = values[1], *r = values[2];
  // The radius is checked before the earlier view, if any, is replaced. Each number is a
  // finite decimal and nothing else.
  view v;
  view_init(&v);
  if (parse_is_decimal(r)) (void)mpfr_set_str(v.radius, r, 10, MPFR_RNDN);
  // The decimal test is repeated because v.radius was not assigned when it failed; testing it
  // first keeps radius_is_valid from judging a number that was not read.
  if (!parse_is_decimal(r) || !radius_is_valid(v.radius)) {
    view_clear(&v);
    log_message(LOG_FATAL, "--view: invalid radius: %s\n", r);
    return false;
  }
  mpfr_prec_t precision;
  // The smaller the radius, the more bits the centre needs to tell neighbouring points apart. The
  // call fails when that would exceed PARSE_PRECISION_MAX.
  if (!parse_center_precision(v.radius, &precision)) {
    view_clear(&v);
    log_message(LOG_FATAL,
                "--view: radius too small: %s (the centre would need more than %d bits)\n", r,
                (int)PARSE_PRECISION_MAX);
    return false;
  }
  // mpfr_set_prec discards the value and leaves NaN, so it must come before the coordinates are
  // read. Reading them first and raising the precision later would lose the centre.
  mpfr_set_prec(v.re, precision);
  mpfr_set_prec(v.im, precision);
  bool decimal = parse_is_decimal(x) && parse_is_decimal(y);
  if (decimal) {
    (void)mpfr_set_str(v.re, x, 10, MPFR_RNDN);
    (void)mpfr_set_str(v.im, y, 10, MPFR_RNDN);
  }
  // When either coordinate is not a decimal, both numbers are still NaN; the first half of the
  // test reports that without looking at them.
  if (!decimal || !parse_center_is_finite(v.re, v.im)) {
    view_clear(&v);
    log_message(LOG_FATAL, "--view: invalid centre: %s %s\n", x, y);
    return false;
  }
  // Frees the view of an earlier --view before view_init sets the same storage up again; without
  // this its numbers would leak. has_view is set last, once the view is initialised and filled,
  // because options_clear trusts it.
  options_clear(o);
  view_init(&o->view);
  view_copy(&o->view, &v);
  view_clear(&v);
  o->has_view = true;
  return true;
}

static bool set_verbose(options *o, char **values) {
  // The position of a word is its distance from LOG_FATAL, so "warn" at index 2 gives LOG_FATAL +
  // 2. The list must follow the order of the log constants without gaps, and the loop limit must
  // match its length.
  static const char *const words[] = {"fatal", "error", "warn", "notice", "info", "debug"};
  for (int i = 0; i < 6; ++i) {
    if (strcmp(values[0], words[i]) == 0) {
      o->verbose = LOG_FATAL + i;
      return true;
    }
  }
  log_message(LOG_FATAL, "--verbose: invalid level: %s\n", values[0]);
  log_message(LOG_NOTICE, "--verbose: valid levels: fatal error warn notice info debug\n");
  return false;
}

static bool set_tile(options *o, char **values) {
  const char *v = values[0];
  int n, m;
  // An x selects the two-sided form: "4x2" is 4 columns and 2 rows, while "3" alone means 3 by 3.
  // The results go through locals, so a refused value leaves the tile options unchanged.
  if (strchr(v, 'x')) {
    if (!read_dimensions("--tile", v, &n, &m)) return false;
  } else {
    if (!read_count("--tile", "dimension", v, &n)) return false;
    m = n;
  }
  o->tile = true;
  o->tile_columns = n;
  o->tile_rows = m;
  return true;
}

static bool set_zoom(options *o, char **values) {
  int frames;
  if (!read_count("--zoom", "frame count", values[0], &frames)) return false;
  o->zoom = true;
  o->zoom_frames = frames;
  return true;
}

// "A-B", or "A" for A-A, in decimal digits only; false for anything else.
static bool read_range(const char *value, int *first, int *last) {
  // strtol would accept blanks and signs, so the digit is tested here and again after the dash.
  // That refuses "-5", "3-" and "3--7".
  if (!isdigit((unsigned char)value[0])) return false;
  char *end;
  errno = 0;
  // b starts equal to a, which makes "5" the range 5-5. For "3-7" strtol stops at the dash and the
  // second call reads the 7. Reversed ranges such as "7-3" pass here and are refused by
  // read_piece_range.
  long a = strtol(value, &end, 10), b = a;
  if (*end == '-') {
    if (!isdigit((unsigned char)end[1])) return false;
    b = strtol(end + 1, &end, 10);
  }
  // errno was cleared once before both conversions, so an overflow in either number shows here.
  // The comparisons with INT_MAX matter where long is wider than int.
  if (*end || errno == ERANGE || a > INT_MAX || b > INT_MAX) return false;
  *first = (int)a;
  *last = (int)b;
  return true;
}

// A range option's value; option names it in the messages.
static bool read_piece_range(const char *option, const char *value, int *first, int *last) {
  if (!read_range(value, first, last)) {
    log_message(LOG_FATAL, "%s: invalid range: %s\n", option, value);
    log_message(LOG_NOTICE, "%s: a range is FIRST-LAST or one number, counted from 0\n", option);
    return false;
  }
  // first and last have already been written at this point. Callers must go by the returned value
  // and not by the numbers.
  if (*last < *first) {
    log_message(LOG_FATAL, "%s: empty range: %s\n", option, value);
    return false;
  }
  return true;
}

// The flag is needed because 0-0 is a real range and looks the same as fields that were not set.
// The upper end is compared with the number of tiles later, in range_rule, since --tile may follow
// --tiles on the command line.
static bool set_tiles(options *o, char **values) {
  o->tile_range = read_piece_range("--tiles", values[0], &o->tile_first, &o->tile_last);
  return o->tile_range;
}

static bool set_frames(options *o, char **values) {
  o->frame_range = read_piece_range("--frames", values[0], &o->frame_first, &o->frame_last);
  return o->frame_range;
}

// This range is not compared with a count in range_rule; video_rule ties it to --video and --name.
static bool set_keyframes(options *o, char **values) {
  o->keyframe_range =
      read_piece_range("--keyframes", values[0], &o->keyframe_first, &o->keyframe_last);
  return o->keyframe_range;
}

static bool set_name(options *o, char **values) {
  if (!output_stem_is_safe(values[0])) {
    log_message(LOG_FATAL, "--name: unsafe file name stem: %s\n", values[0]);
    log_message(LOG_NOTICE,
                "--name: use 1 to %d letters, digits and _.+- not starting with . or -\n",
                (int)OUTPUT_STEM_MAX);
    return false;
  }
  o->name = values[0];
  return true;
}

static bool set_size(options *o, char **values) {
  int w, h;
  if (!read_dimensions("--size", values[0], &w, &h)) return false;
  o->width = w;
  o->height = h;
  return true;
}

static bool set_entry(options *o, char **values) {
  o->entry = values[0];
  return true;
}

static bool set_weight(options *o, char **values) {
  // Infinite bounds allow either sign and any finite size; read_real still refuses nan and inf.
  return read_real("--weight", "weight", values[0], -INFINITY, INFINITY, &o->weight);
}

static bool set_nucleus(options *o, char **) {
  o->nucleus = true;
  return true;
}

static bool set_dive(options *o, char **values) {
  const char *v = values[0];
  char *end;
  errno = 0;
  long n = strtol(v, &end, 10);
  // The digit test refuses the blanks and signs that strtol skips, and with them empty text. The
  // lower limit of 1 keeps 0 free to mean that no dive was asked for.
  if (!isdigit((unsigned char)v[0]) || *end || errno == ERANGE || n < 1 || n > DIVE_LEVELS_MAX) {
    log_message(LOG_FATAL, "--dive: expected a number of levels from 1 to %d, got \"%s\"\n",
                (int)DIVE_LEVELS_MAX, v);
    return false;
  }
  o->dive = (int)n;
  return true;
}

static bool set_frame(options *o, char **values) {
  const char *v = values[0];
  char *end;
  double f = strtod(v, &end);
  // strtod also reads hexadecimal, nan and inf. The search for x and n catches all three ("inf"
  // contains an n) and leaves exponents such as 1e3 alone. end == v means that no number was found
  // at all.
  if (end == v || *end || !std::isfinite(f) || !(f >= 0.01 && f <= 1e6) || strpbrk(v, "xXnN")) {
    log_message(LOG_FATAL, "--frame: expected a decimal from 0.01 to 1e6, got \"%s\"\n", v);
    return false;
  }
  o->frame = f;
  return true;
}

static bool set_max_glitch(options *o, char **values) {
  return read_real("--max-glitch", "percentage", values[0], 0, 100, &o->max_glitch);
}

static bool set_sharpness(options *o, char **values) {
  return read_real("--sharpness", "sharpness", values[0], 0, 1, &o->sharpness);
}

// One accepted spelling of an option. values must equal the number of entries the handler reads
// from its array: parse_command_line uses it both to check that enough arguments are left and to
// step over them.
struct option_entry {
  const char *name;
  const char *replacement;  // non-null for a deprecated alias: the name to use instead
  int values;               // arguments consumed after the option
  option_handler handle;
};

// In the order the arguments are matched; help and version precede these (see below).
static const option_entry option_table[] = {
    {"--view", nullptr, 3, set_view},
    {"--verbose", nullptr, 1, set_verbose},
    {"--de", nullptr, 0, set_de},
    {"-no-de", "--no-de", 0, set_no_de},
    {"--no-de", nullptr, 0, set_no_de},
    {"--no-approx", nullptr, 0, set_no_approx},
    {"--series", nullptr, 0, set_series},
    {"-glitch", "--glitch", 0, set_glitch},
    {"--glitch", nullptr, 0, set_glitch},
    {"--no-glitch", nullptr, 0, set_no_glitch},
    {"--interactive", nullptr, 0, set_interactive},
    {"-bench", "--one-shot", 0, set_one_shot},
    {"--one-shot", nullptr, 0, set_one_shot},
    {"-tile", "--tile", 1, set_tile},
    {"--tile", nullptr, 1, set_tile},
    {"-zoom", "--zoom", 1, set_zoom},
    {"--zoom", nullptr, 1, set_zoom},
    {"--tiles", nullptr, 1, set_tiles},
    {"--frames", nullptr, 1, set_frames},
    {"--name", nullptr, 1, set_name},
    {"--overhead", nullptr, 0, set_overhead},
    {"--png", nullptr, 0, set_png},
    {"--exr", nullptr, 0, set_exr},
    {"--video", nullptr, 1, set_video},
    {"--video-from", nullptr, 1, set_video_from},
    {"--fps", nullptr, 1, set_fps},
    {"--seconds", nullptr, 1, set_seconds},
    {"--zoom-speed", nullptr, 1, set_zoom_speed},
    {"--quality", nullptr, 1, set_quality},
    {"--keyframe-scale", nullptr, 1, set_keyframe_scale},
    {"--keyframes", nullptr, 1, set_keyframes},
    {"--pipeline", nullptr, 1, set_pipeline},
    {"-size", "--size", 1, set_size},
    {"--size", nullptr, 1, set_size},
    {"-weight", "--weight", 1, set_weight},
    {"--weight", nullptr, 1, set_weight},
    {"--max-glitch", nullptr, 1, set_max_glitch},
    {"--sharpness", nullptr, 1, set_sharpness},
    {"--entry", nullptr, 1, set_entry},
    {"--nucleus", nullptr, 0, set_nucleus},
    {"--dive", nullptr, 1, set_dive},
    {"--frame", nullptr, 1, set_frame},
    {"--palette", nullptr, 1, set_palette},
    {"--shading", nullptr, 1, set_shading},
    {"--colour-method", nullptr, 1, set_colour_method},
    {"--density", nullptr, 1, set_density},
    {"--offset", nullptr, 1, set_offset},
    {"--banded", nullptr, 0, set_banded},
    {"--flat", nullptr, 0, set_flat},
    {"--interior", nullptr, 1, set_interior},
    {"--slopes", nullptr, 3, set_slopes},
    {"--no-slopes", nullptr, 0, set_no_slopes},
    {"--samples", nullptr, 1, set_samples},
};

// Reads exactly four names, so both lists passed to it must be full; a shorter one would hand a
// null pointer to strcmp.
static bool is_one_of(const char *arg, const char *const names[4]) {
  for (int i = 0; i < 4; ++i)
    if (strcmp(arg, names[i]) == 0) return true;
  return false;
}

// Compares whole names only, so abbreviations and forms like --size=640x480 are not found. Null
// means that the argument is not an option in the table.
static const option_entry *find_option(const char *arg) {
  for (const option_entry &e : option_table)
    if (strcmp(arg, e.name) == 0) return &e;
  return nullptr;
}

// One pass from left to right, in which a repeated option overrides its earlier value. True may
// also mean that help or version cut the pass short, so the caller has to look at those flags
// before using the rest. An error to the left of --help is still reported first.
bool parse_command_line(options *o, int argc, char **argv) {
  static const char *const help_names[4] = {"-h", "-?", "-help", "--help"};
  static const char *const version_names[4] = {"-v", "-V", "-version", "--version"};
  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    // Help and version end parsing at once: later arguments are not examined.
    if (is_one_of(arg, help_names)) {
      o->help = true;
      return true;
    }
    if (is_one_of(arg, version_names)) {
      o->version = true;
      return true;
    }
    const option_entry *e = find_option(arg);
    if (!e) {
      // "--" never begins a file name that anyone means to type, unless such a file is
      // there: a misspelt option must not read as a file that fails to load.
      if (strncmp(arg, "--", 2) == 0 && access(arg, F_OK) != 0) {
        log_message(LOG_FATAL, "unknown option %s (see --help)\n", arg);
        return false;
      }
      // Anything else unrecognised, even text starting with "-", names the parameter file.
      if (o->filename) {
        log_message(LOG_FATAL, "unexpected argument: %s\n", arg);
        return false;
      }
      o->filename = arg;
      continue;
    }
    // A deprecated spelling only adds this warning. Its table entry has the same handler and value
    // count as the new name, so it works the same.
    if (e->replacement)
      log_message(LOG_WARN, "deprecated: %s  use %s instead\n", arg, e->replacement);
    // argc - 1 - i is the number of arguments after this one. With "--view 0 0" at the end of the
    // line it is 2, below the 3 needed, and the handler is not called.
    if (argc - 1 - i < e->values) {
      log_message(LOG_FATAL, "%s: argument expected\n", arg);
      return false;
    }
    if (!e->handle(o, argv + i + 1)) return false;
    // Skips the values just used, with the loop's own increment stepping past the option itself.
    // Values are therefore not matched as options: in "--view -0.5 0 2" the text -0.5 is a
    // coordinate and not a file name.
    i += e->values;
  }
  return true;
}

// Call after parsing and before the run reads its mode, because it also fills in nucleus_only and
// the default mode.
bool run_mode_rule(options *o) {
  // Tile and zoom combine, so together they count as one mode.
  int modes = o->one_shot + o->interactive + (o->tile ? 1 : o->zoom) + (o->video != nullptr);
  // --tile 2 --zoom 10 counts as 1 and passes; --one-shot --tile 2 counts as 2 and is refused.
  if (modes >= 2) {
    log_message(LOG_FATAL, "incompatible argument combination\n");
    log_message(LOG_FATAL,
                "at most one of --interactive --one-shot (--tile || --zoom) --video can be used\n");
    return false;
  }
  if (o->dive && (o->tile || o->zoom)) {
    log_message(LOG_FATAL, "--dive works with --interactive or --one-shot, not --tile or --zoom\n");
    return false;
  }
  if (o->dive && o->video) {
    log_message(LOG_FATAL, "--dive works with --interactive or --one-shot, not --video\n");
    return false;
  }
  if (o->png && o->exr) {
    log_message(LOG_FATAL, "at most one of --png --exr can be used\n");
    return false;
  }
  // --nucleus alone only prints the minibrot.
  o->nucleus_only = o->nucleus && !o->dive && modes == 0;
  // With no mode given the run becomes interactive, unless it only has to print the nucleus.
  // --nucleus --dive 3 is not such a case: the dive clears nucleus_only, and the levels are shown
  // interactively.
  if (modes == 0 && !o->nucleus_only) o->interactive = true;
  return true;
}

// A range must name pieces the run has: last below count.
static bool range_within(const char *option, const char *needs, const char *pieces, bool has,
                         int first, int last, long long count) {
  // Tested before the count, which means nothing when the mode it belongs to is absent: without
  // --tile the number of tiles is 0.
  if (!has) {
    log_message(LOG_FATAL, "%s needs %s\n", option, needs);
    return false;
  }
  // Pieces count from 0, so 6 tiles allow 0-5 and a range of 0-6 is refused. Only last needs the
  // test, since read_piece_range has already made sure that first is not negative and not above
  // last.
  if (last >= count) {
    log_message(LOG_FATAL, "%s: range %d-%d is outside the run's %s 0-%lld\n", option, first, last,
                pieces, count - 1);
    return false;
  }
  return true;
}

bool range_rule(const options *o) {
  // Widened before multiplying: --tile 50000 means 2500000000 tiles, more than an int holds.
  long long tiles = (long long)o->tile_columns * o->tile_rows;
  if (o->tile_range &&
      !range_within("--tiles", "--tile", "tiles", o->tile, o->tile_first, o->tile_last, tiles))
    return false;
  if (o->frame_range && !range_within("--frames", "--zoom", "frames", o->zoom, o->frame_first,
                                      o->frame_last, o->zoom_frames))
    return false;
  return true;
}

bool tile_size_rule(const options *o) {
  if (!o->tile) return true;
  // width and height are the size of one tile, so 1280x720 with --tile 4x2 makes an image of
  // 5120x1440. The products are taken in long long, where two ints cannot overflow, and then
  // compared with the int limit.
  long long w = (long long)o->width * o->tile_columns, h = (long long)o->height * o->tile_rows;
  if (w <= INT_MAX && h <= INT_MAX && (long long)o->tile_columns * o->tile_rows <= INT_MAX)
    return true;
  log_message(LOG_FATAL,
              "--tile: %dx%d tiles of %dx%d make an image of %lldx%lld, more than %d tiles "
              "or pixels per side\n",
              o->tile_columns, o->tile_rows, o->width, o->height, w, h, INT_MAX);
  return false;
}

// Has two halves: without --video it refuses options that only a video uses, and with it checks
// the video's own options. The encoder is asked about only in the second half.
bool video_rule(const options *o) {
  if (!o->video) {
    // Picks the first video option in use, for the message. Options with a default other than zero
    // count as used when their value differs from it, so --fps 60 without --video passes.
    const char *lone = o->video_from                         ? "--video-from"
                       : o->seconds                          ? "--seconds"
                       : o->zoom_speed                       ? "--zoom-speed"
                       : o->fps != 60                        ? "--fps"
                       : o->quality != 20                    ? "--quality"
                       : o->keyframe_scale != KEYFRAME_SCALE ? "--keyframe-scale"
                       : o->keyframe_range                   ? "--keyframes"
                                                             : nullptr;
    if (lone) log_message(LOG_FATAL, "%s needs --video\n", lone);
    return !lone;
  }
  if (o->png) {
    log_message(LOG_FATAL, "--png does not go with --video (its keyframes are saved as EXR)\n");
    return false;
  }
  if (o->keyframe_range && !o->name) {
    log_message(LOG_FATAL, "--keyframes needs --name: the keyframes' files are named by it\n");
    return false;
  }
  // Both settle how long the video runs, one directly and one through the zoom's rate, so they
  // could contradict each other. Zero means that the option was not given.
  if (o->seconds && o->zoom_speed) {
    log_message(LOG_FATAL, "at most one of --seconds --zoom-speed can be used\n");
    return false;
  }
  // yuv420p stores one colour sample for each block of 2 by 2 pixels, so an odd side would leave
  // half a block over.
  if (o->width % 2 || o->height % 2) {
    log_message(LOG_FATAL, "--video: the size must be even for H.264 (yuv420p): %dx%d\n", o->width,
                o->height);
    return false;
  }
  // Comes last, so mistakes in the options themselves are reported before a lack in the installed
  // FFmpeg.
  if (!video_encode_available()) {
    log_message(LOG_FATAL, "--video: this FFmpeg has no H.264 encoder (libx264)\n");
    return false;
  }
  return true;
}

// The defaults quoted in this text are typed by hand. When a value in options_init or an entry of
// option_table changes, change the matching lines here as well.
static const char usage_body[] =
    "Arguments:\n"
    "\n"
    "    --help              show this usage message and exit\n"
    "    --version           show the version string and exit\n"
    "\n"
    "    --view X Y R        set view coordinates to X + i Y @ R\n"
    "\n"
    "    --verbose level     set the log message verbosity\n"
    "                        valid levels (from quiet to noisy) are:\n"
    "                        fatal error warn notice info debug\n"
    "    --size WxH          set window size\n"
    "    --de                compute distance estimates (default)\n"
    "    --no-de             don't compute distance estimates\n"
    "    --no-approx         plain perturbation: no approximation and no rebasing\n"
    "                        (with glitch passes)\n"
    "    --series            deep views: series approximation and glitch passes\n"
    "                        instead of rebasing with bilinear approximation\n"
    "\n"
    "    --weight W          how dark to make the boundary (default 0.0)\n"
    "    --glitch            highlight glitches in ugly colours\n"
    "    --no-glitch         try to mask glitches (default)\n"
    "    --max-glitch G      percentage of glitches allowed (default 0.02)\n"
    "                        lower value gives better image at higher cost\n"
    "    --sharpness S       how sharp to make visible interior (default 0.01)\n"
    "                        lower value gives better image at higher cost\n"
    "\n"
    "    --interactive       start in interactive mode (default)\n"
    "    --one-shot          render one image and exit\n"
    "    --tile N[xM]        render a large image as NxM tiles\n"
    "                        M defaults to N if it isn't specified\n"
    "                        final image size is (W*N)x(H*M)\n"
    "    --zoom F            render a zoom-in sequence of F frames\n"
    "                        can be combined with --tile\n"
    "    --tiles A-B         render only tiles A to B (row by row from 0)\n"
    "    --frames A-B        render only frames A to B (from 0)\n"
    "    --name STEM         name output files STEM_FFFF_RR_CC.ppm\n"
    "                        instead of fathomlens_DATE_TIME_FFFF_RR_CC.ppm;\n"
    "                        tiles and frames whose file exists are not rendered again\n"
    "    --overhead          quit after startup without rendering anything\n"
    "                        might be useful for benchmarking\n"
    "    --png               save PNG files (.png) instead of PPM (.ppm)\n"
    "    --exr               save OpenEXR files (.exr) with the raw iteration data\n"
    "                        (channels N NF DEX DEY T) beside R G B\n"
    "    --video FILE.mp4    render a zoom video (H.264 in MP4) from radius 2 down to\n"
    "                        the view's radius, reprojected from keyframes\n"
    "    --video-from R      start the video at radius R instead of 2\n"
    "    --fps N             video frames a second (default 60)\n"
    "    --seconds S         the video's length, or\n"
    "    --zoom-speed D      its speed in doublings a second (default 1)\n"
    "    --quality Q         x264 quality, 0 (best) to 51 (default 20)\n"
    "    --keyframe-scale K  keyframes at K times the frame's size, 1 (faster) to\n"
    "                        2 (sharper); default 1.5\n"
    "    --keyframes A-B     render only keyframes A to B of a --video run, saved as\n"
    "                        STEM_KKKK_00_00.exr (needs --name); a --video run with\n"
    "                        --name loads the keyframes it finds saved\n"
    "    --pipeline P        run the steps as compute shaders (compute, the default\n"
    "                        where OpenGL 4.3 has them) or through transform\n"
    "                        feedback (feedback)\n"
    "    --entry NAME        the entry of a Fractint parameter file to load\n"
    "                        (default: its first Mandelbrot entry with a view)\n"
    "\n"
    "    --nucleus           print the period, nucleus and size of the minibrot of\n"
    "                        the lowest period in the view's box; with a mode,\n"
    "                        render the view that frames it\n"
    "    --dive N            go N levels down from the view's minibrot, each the\n"
    "                        minibrot of the next embedded Julia set; --one-shot\n"
    "                        saves every level (frames 0001 .. N)\n"
    "    --frame F           a minibrot's view has radius F times its size\n"
    "                        (default 2.5)\n"
    "\n"
    "    --palette P         colour through palette P: a palette file (one colour a\n"
    "                        line, #rrggbb or r g b), a kfr file's colouring, or one\n"
    "                        of rainbow fire ocean grey keys; classic: the default\n"
    "                        look, also over a parameter file's colouring\n"
    "    --shading S         de (white shaded by distance estimate, the default),\n"
    "                        palette (the palette alone) or both\n"
    "    --colour-method M   what the palette colours: standard, sqrt, cbrt, log\n"
    "                        (of the smooth iteration count) or distance\n"
    "    --density D         units of that value per palette cycle (default 64)\n"
    "    --offset O          shift the palette by O cycles (default 0)\n"
    "    --banded            integer iteration counts: bands instead of gradients\n"
    "    --flat              each palette colour a flat band, not blended\n"
    "    --interior RRGGBB   the interior's colour\n"
    "    --slopes A P R      light from angle A degrees, strength P, ratio R percent\n"
    "    --no-slopes         no slopes (also over a kfr file's)\n"
    "    --samples N         anti-aliasing: N x N samples a pixel (1 to 8), averaged\n"
    "                        in linear light (one-shot, tile, zoom and video runs)\n"
    "\n"
    "Only use at most one of: --interactive --one-shot (--tile --zoom) --video\n"
    "\n"
    "If a filename argument is given, it will be loaded to set the\n"
    "viewing parameters.\n";

// Writes to stdout and not through the log, so the verbosity level has no effect on it. A null
// name falls back to the program's own name. The body goes through fputs, so a percent sign in it
// would be printed as it stands.
void print_usage(const char *name) {
  printf("%s [argument]* [filename]\n", name ? name : "fathomlens");
  fputs(usage_body, stdout);
  fflush(stdout);
}

void print_version() {
  printf("%s\n", fathomlens_version);
  fflush(stdout);
}

// Logged at LOG_INFO, which set_verbose's list places one step noisier than the LOG_NOTICE
// default.
void print_banner() {
  log_message(LOG_INFO, "fathomlens -- GPU-based Mandelbrot Set explorer\n");
  log_message(LOG_INFO,
              "explore with mouse and keyboard, or render with --one-shot, --tile, --zoom\n");
  log_message(LOG_INFO, "run with --help for the list of arguments\n");
  log_message(LOG_INFO, "Version %s\n", fathomlens_version);
}
