#include "parse/parse.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fl_assert.h"
#include "base/log.h"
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

struct parser {
  parser_fn *parse;
  entry_parser_fn *parse_entry;
};

// The order decides between formats that a file could satisfy at once: a Fractint entry
// with both forms is read from its corners, an mdz file with both from its corners.
static const parser parsers[] = {
    {parse_ppm, nullptr},          {parse_png, nullptr},  {parse_gif, nullptr},
    {parse_view_listing, nullptr}, {nullptr, parse_ppar}, {nullptr, parse_ppar1},
    {parse_kfr, nullptr},          {parse_sft, nullptr},  {parse_mdz_corners, nullptr},
    {parse_mdz_center, nullptr},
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
  } else {
    log_message(LOG_ERROR, "failed to parse file: %s\n", filename);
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
    bool pair = end[0] == '\r' && end[1] == '\n';
    *end = 0;
    *cursor = end + (pair ? 2 : 1);
  } else {
    *cursor = nullptr;
  }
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
  bool ok = parse(text, v);
  free(text);
  return ok;
}

static bool begins_with(const char *line, const char *key) {
  return strncmp(line, key, strlen(key)) == 0;
}

bool parse_keys(char *text, parse_key *keys, int count) {
  for (int k = 0; k < count; ++k) keys[k].value = nullptr;
  char *cursor = text;
  while (cursor) {
    char *line = next_line(&cursor);
    for (int k = 0; k < count; ++k)
      if (begins_with(line, keys[k].key)) keys[k].value = line + strlen(keys[k].key);
  }
  for (int k = 0; k < count; ++k)
    if (!keys[k].value) return false;
  return true;
}

static bool is_blank(char c) { return isspace((unsigned char)c) != 0; }

static char *skip_blanks(char *s) {
  while (is_blank(*s)) ++s;
  return s;
}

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

void parse_number(mpfr_t x, mpfr_prec_t prec, const char *text) {
  mpfr_set_prec(x, prec);
  mpfr_set_str(x, text, 10, MPFR_RNDN);
}

// Decimal only: strtod alone would also read hexadecimal ("0x1.8p1"), "inf" and "nan",
// none of which begins with a decimal number.
double parse_double(const char *text) {
  const char *s = text;
  while (is_blank(*s)) ++s;
  const char *d = s + (*s == '+' || *s == '-');
  bool digits = isdigit((unsigned char)d[0]) || (d[0] == '.' && isdigit((unsigned char)d[1]));
  if (!digits) return 0;
  if (d[0] == '0' && (d[1] == 'x' || d[1] == 'X')) return *s == '-' ? -0.0 : 0.0;
  return strtod(s, nullptr);
}

long parse_long(const char *text) { return strtol(text, nullptr, 10); }

bool parse_center_precision(const mpfr_t radius, mpfr_prec_t *precision) {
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

bool parse_center(view *v, const char *re, const char *im) {
  mpfr_prec_t p;
  if (!parse_center_precision(v->radius, &p)) return false;
  parse_number(v->re, p, re);
  parse_number(v->im, p, im);
  return true;
}

bool parse_view(view *v, const char *re, const char *im, const char *radius_text) {
  parse_number(v->radius, 53, radius_text);
  return parse_center(v, re, im);
}
