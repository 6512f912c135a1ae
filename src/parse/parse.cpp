/*
 * Reads a view from a parameter file and holds the text and number helpers for the format parsers.
 * load_parameter_file reads the bytes, parse_by offers them to the table of parsers in order, and
 * the first that succeeds with a finite centre wins. Refusals go through parse_refuse into one
 * static buffer, which is cleared before the table is walked and may be logged when nothing
 * matched. A view is finished radius first, since the radius decides the precision of the centre.
 */
#include "parse/parse.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fl_assert.h"
#include "base/log.h"
#include "parse/parse_exr.h"
#include "parse/parse_gif.h"
#include "parse/parse_kfr.h"
#include "parse/parse_mdz_center.h"
#include "parse/parse_mdz_corners.h"
#include "parse/parse_png.h"
#include "parse/parse_ppar_center.h"
#include "parse/parse_ppar_corners.h"
#include "parse/parse_ppar_entry.h"
#include "parse/parse_ppm.h"
#include "parse/parse_sft.h"
#include "parse/parse_view_listing.h"
#include "view/view.h"

typedef bool parser_fn(const char *buffer, size_t length, view *v);
// The Fractint parsers also take the name of the entry to load.
typedef bool entry_parser_fn(const char *buffer, size_t length, const char *entry, view *v);

// Exactly one of the two pointers is set in each table entry: parse_by calls whichever it is, and
// load_parameter_file takes a null parse_entry to mean that --entry had no effect.
struct parser {
  parser_fn *parse;
  entry_parser_fn *parse_entry;
};

// The order decides between formats that a file could satisfy at once: a Fractint entry
// with both forms is read from its corners, an mdz file with both from its corners.
static const parser parsers[] = {
    {parse_ppm, nullptr},         {parse_png, nullptr},          {parse_exr, nullptr},
    {parse_gif, nullptr},         {parse_view_listing, nullptr}, {nullptr, parse_ppar},
    {nullptr, parse_ppar1},       {parse_kfr, nullptr},          {parse_sft, nullptr},
    {parse_mdz_corners, nullptr}, {parse_mdz_center, nullptr},
};

char *read_whole_file(const char *filename, size_t *length, const char **reason) {
  const char *why = nullptr;
  // Without blocking: a FIFO or a device must not hold the program in open().
  int fd = open(filename, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0)
    why = strerror(errno);
  else if (!S_ISREG(st.st_mode))
    why = "not a regular file";
  else if (st.st_size == 0)
    why = "empty file";
  else if (st.st_size > (off_t)PARSE_FILE_MAX)
    why = "larger than the 64 MiB a parameter file may have";
  char *buffer = nullptr;
  if (!why) {
    size_t size = (size_t)st.st_size;
    buffer = (char *)malloc(size + 1);
    size_t got = 0;
    // read may return fewer bytes than asked for, so the loop goes on until size is reached; a
    // return of 0 before that means the file got shorter after fstat.
    while (buffer && got < size) {
      ssize_t n = read(fd, buffer + got, size - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        why = n < 0 ? strerror(errno) : "file shrank while it was read";
        break;
      }
      got += (size_t)n;
    }
    if (!buffer) why = strerror(ENOMEM);
    if (why) {
      free(buffer);
      buffer = nullptr;
    } else {
      buffer[size] = 0;
      *length = size;
    }
  }
  if (fd >= 0) close(fd);
  if (reason) *reason = why;
  return buffer;
}

bool parse_center_is_finite(const mpfr_t cx, const mpfr_t cy) {
  return mpfr_number_p(cx) && mpfr_number_p(cy);
}

// The parser that set the view, or null when none did.
static const parser *parse_by(const char *buffer, size_t length, const char *entry, view *v) {
  // A centre that is not a finite number fails its parser as an invalid radius does.
  parse_reason_clear();
  // The centre is checked here after each success, so a NaN or infinite centre passes the file on
  // to the next parser instead of ending the search.
  for (const parser &p : parsers) {
    bool ok = p.parse ? p.parse(buffer, length, v) : p.parse_entry(buffer, length, entry, v);
    if (ok && parse_center_is_finite(v->re, v->im)) return &p;
  }
  return nullptr;
}

bool parse_parameters(const char *buffer, size_t length, const char *entry, view *v) {
  return parse_by(buffer, length, entry, v) != nullptr;
}

bool load_parameter_file(const char *filename, const char *entry, view *v) {
  FL_ASSERT(filename);
  size_t length = 0;
  const char *reason = nullptr;
  char *buffer = read_whole_file(filename, &length, &reason);
  if (!buffer) {
    log_message(LOG_ERROR, "failed to load file: %s: %s\n", filename, reason);
    return false;
  }
  const parser *by = parse_by(buffer, length, entry, v);
  char why[300];
  if (by) {
    log_message(LOG_NOTICE, "loaded parameter file: %s\n", filename);
    if (entry && !by->parse_entry)
      log_message(LOG_WARN, "--entry %s: %s is not a Fractint PAR file: the option has no effect\n",
                  entry, filename);
  } else if (ppar_entry_problem(buffer, length, entry, why, sizeof why)) {
    log_message(LOG_ERROR, "failed to parse file: %s: %s\n", filename, why);
  } else if (parse_reason()[0]) {
    log_message(LOG_ERROR, "failed to parse file: %s: %s\n", filename, parse_reason());
  } else {
    log_message(LOG_ERROR, "failed to parse file: %s: no view in a format this program reads\n",
                filename);
  }
  free(buffer);
  return by != nullptr;
}

char *next_line(char **cursor) {
  char *line = *cursor;
  if (!line) return nullptr;
  // LF, CR LF and CR alone all end a line.
  char *end = strpbrk(line, "\r\n");
  if (end) {
    // CR LF counts as one end: "a", CR, LF, "b" gives "a" and then "b" with no empty line between.
    // A text that finishes with a line end still gives one last, empty line.
    bool pair = end[0] == '\r' && end[1] == '\n';
    *end = 0;
    *cursor = end + (pair ? 2 : 1);
  } else {
    *cursor = nullptr;
  }
  // The tests stop at the first byte that differs, so a line shorter than three bytes is not read
  // past its zero.
  if ((unsigned char)line[0] == 0xEF && (unsigned char)line[1] == 0xBB &&
      (unsigned char)line[2] == 0xBF)
    line += 3;
  return line;
}

char *split_at(char **cursor, char c) {
  char *field = *cursor;
  if (!field) return nullptr;
  char *at = strchr(field, c);
  if (at) {
    *at = 0;
    *cursor = at + 1;
  } else {
    *cursor = nullptr;
  }
  return field;
}

char *parse_copy_text(const char *buffer, size_t length) {
  size_t n = strnlen(buffer, length);
  char *text = (char *)malloc(n + 1);
  if (!text) return nullptr;
  memcpy(text, buffer, n);
  text[n] = 0;
  return text;
}

bool parse_text(const char *buffer, size_t length, view *v, parse_text_fn *parse) {
  char *text = parse_copy_text(buffer, length);
  if (!text) return false;
  // The copy is freed right after this call, so parse must have turned its text into numbers in v
  // and must keep no pointer into it.
  bool ok = parse(text, v);
  free(text);
  return ok;
}

static bool begins_with(const char *line, const char *key) {
  return strncmp(line, key, strlen(key)) == 0;
}

static bool is_blank(char c) { return isspace((unsigned char)c) != 0; }

// The value with the blanks around it cut (in place).
static char *trimmed(char *value) {
  while (is_blank(*value)) ++value;
  size_t n = strlen(value);
  while (n > 0 && is_blank(value[n - 1])) value[--n] = 0;
  return value;
}

bool parse_keys(char *text, parse_key *keys, int count, const char *format) {
  for (int k = 0; k < count; ++k) keys[k].value = nullptr;
  char *cursor = text;
  while (cursor) {
    char *line = next_line(&cursor);
    for (int k = 0; k < count; ++k)
      if (begins_with(line, keys[k].key)) keys[k].value = line + strlen(keys[k].key);
  }
  int found = 0;
  const char *missing = nullptr;
  for (int k = 0; k < count; ++k) {
    if (keys[k].value) {
      keys[k].value = trimmed(keys[k].value);
      found += 1;
    } else if (!missing) {
      missing = keys[k].key;
    }
  }
  if (found == count) return true;
  // A text with none of the keys is taken for another format and records no reason, which leaves
  // the place free for a later parser. The key is printed up to its first blank, so "Re: " shows
  // as "Re:".
  if (format && found > 0)
    parse_refuse("%s: no %.*s line", format, (int)strcspn(missing, " "), missing);
  return false;
}

static char *skip_blanks(char *s) {
  while (is_blank(*s)) ++s;
  return s;
}

// Items end only at white space. With the pattern "%s + %s i @ %s", the text "0.1 + 0.2 i @ 3"
// gives 0.1, 0.2 and 3, but "0.1 + 0.2i @ 3" fails: the second item is "0.2i", and the pattern's i
// then meets the @.
bool parse_match_three(char *text, const char *pattern, char **item1, char **item2, char **item3) {
  char *items[3];
  char *ends[3];
  int found = 0;
  char *s = text;
  for (const char *p = pattern; *p && found < 3; ++p) {
    if (is_blank(*p)) {
      s = skip_blanks(s);
    } else if (p[0] == '%' && p[1] == 's') {
      ++p;
      s = skip_blanks(s);
      if (!*s) return false;
      // Only the bounds are noted for now; a zero written at the item's end would make the rest of
      // the text look finished.
      items[found] = s;
      while (*s && !is_blank(*s)) ++s;
      ends[found++] = s;
    } else if (*s == *p) {
      ++s;
    } else {
      return false;
    }
  }
  if (found < 3) return false;
  // Every item ends at a blank or at the end of the text, so cutting there is safe now
  // that the whole pattern has been read.
  for (int i = 0; i < 3; ++i) *ends[i] = 0;
  *item1 = items[0];
  *item2 = items[1];
  *item3 = items[2];
  return true;
}

// One buffer serves the whole program. parse_reason hands out a pointer into it, so a reason lasts
// only until the next parse_reason_clear.
static char refusal[320];

bool parse_refuse(const char *format, ...) {
  if (refusal[0]) return false;
  va_list args;
  va_start(args, format);
  vsnprintf(refusal, sizeof refusal, format, args);
  va_end(args);
  return false;
}

void parse_reason_clear() { refusal[0] = 0; }
const char *parse_reason() { return refusal; }

static const char *digits_end(const char *s) {
  while (isdigit((unsigned char)*s)) ++s;
  return s;
}

bool parse_is_decimal(const char *text) {
  const char *s = text + (*text == '+' || *text == '-');
  const char *integer = digits_end(s);
  const char *fraction = *integer == '.' ? digits_end(integer + 1) : integer;
  // For "." integer is s and fraction is s + 1, so it is refused; ".5" puts fraction at s + 2 and
  // "5." puts integer at s + 1, so both pass.
  if (integer == s && fraction <= integer + 1) return false;  // no digit at all
  s = fraction;
  if (*s == 'e' || *s == 'E') {
    const char *exponent = s + 1 + (s[1] == '+' || s[1] == '-');
    s = digits_end(exponent);
    if (s == exponent) return false;
  }
  return *s == 0;
}

// Reasons quote at most this much of a value: a centre may have a million digits.
enum { QUOTED_MAX = 40 };

static bool refuse_value(const char *key, const char *text, const char *why) {
  int n = (int)strlen(text);
  return parse_refuse("%s \"%.*s%s\" %s", key, n > QUOTED_MAX ? QUOTED_MAX : n, text,
                      n > QUOTED_MAX ? "..." : "", why);
}

bool parse_number(mpfr_t x, mpfr_prec_t prec, const char *text, const char *key) {
  mpfr_set_prec(x, prec);
  // mpfr_set_prec has made x NaN, and a refused text leaves it so. The syntax is checked first
  // because mpfr_set_str also reads forms such as nan and inf.
  if (!parse_is_decimal(text)) return refuse_value(key, text, "is not a decimal number");
  mpfr_set_str(x, text, 10, MPFR_RNDN);
  if (!mpfr_number_p(x)) return refuse_value(key, text, "is not finite");
  return true;
}

bool parse_real(const char *text, const char *key, double *out) {
  if (!parse_is_decimal(text)) return refuse_value(key, text, "is not a decimal number");
  double d = strtod(text, nullptr);
  // A number too large for a double, such as 1e400, becomes infinite and is refused; one too
  // small, such as 1e-400, becomes 0 and passes.
  if (!std::isfinite(d)) return refuse_value(key, text, "is not finite");
  *out = d;
  return true;
}

bool parse_whole(const char *text, const char *key, long lo, long hi, long *out) {
  const char *digits = text + (*text == '-' || *text == '+');
  if (!isdigit((unsigned char)*digits) || *digits_end(digits))
    return refuse_value(key, text, "is not a whole decimal number");
  // strtol sets errno on overflow but does not clear it on success, so an ERANGE left from before
  // would refuse a good number.
  errno = 0;
  long v = strtol(text, nullptr, 10);
  if (errno == ERANGE || v < lo || v > hi) {
    char range[80];
    snprintf(range, sizeof range, "is outside %ld to %ld", lo, hi);
    return refuse_value(key, text, range);
  }
  *out = v;
  return true;
}

bool parse_center_precision(const mpfr_t radius, mpfr_prec_t *precision) {
  // Validity comes first, as mpfr_get_exp means nothing for zero, NaN or infinity. With the bound
  // at 1000000 the exponent limit below is -999984: an exponent of -999985 would need at least 16
  // + 999985 = 1000001 bits.
  if (!radius_is_valid(radius)) return false;
  // A radius below 2^e needs at least 16 - e bits; test the exponent first so that
  // center_precision never sees a radius too deep for its integer result. The test only
  // refuses radii that need more than the bound: one needing exactly the bound loads.
  if (mpfr_get_exp(radius) < 16 - (mpfr_exp_t)PARSE_PRECISION_MAX) return false;
  int p = center_precision(radius);
  if (p > PARSE_PRECISION_MAX) return false;
  *precision = p;
  return true;
}

bool parse_radius_check(const mpfr_t radius, const char *key, const char *text) {
  mpfr_prec_t p;
  if (parse_center_precision(radius, &p)) return true;
  // Both failures come back as the same false, so validity is asked again to choose the reason.
  if (!radius_is_valid(radius)) return refuse_value(key, text, "gives no valid radius");
  char why[96];
  snprintf(why, sizeof why, "gives a view too deep (a centre of more than %d bits)",
           (int)PARSE_PRECISION_MAX);
  return refuse_value(key, text, why);
}

bool parse_center(view *v, const char *re, const char *im, const parse_names *names) {
  // When the precision test fails, parse_radius_check fails on the same test and records why; it
  // quotes an empty text, because no radius text is passed in here.
  mpfr_prec_t p;
  if (!parse_center_precision(v->radius, &p))
    return parse_radius_check(v->radius, names->radius, "");
  return parse_number(v->re, p, re, names->re) && parse_number(v->im, p, im, names->im);
}

bool parse_view(view *v, const char *re, const char *im, const char *radius_text,
                const parse_names *names) {
  // The order carries the rule: the radius is set, then checked, and only then used for the
  // centre. Checking before parse_center lets a refusal quote the radius as written, and no centre
  // digits are converted for a radius that is refused.
  return parse_number(v->radius, 53, radius_text, names->radius) &&
         parse_radius_check(v->radius, names->radius, radius_text) &&
         parse_center(v, re, im, names);
}
