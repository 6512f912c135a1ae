// Logging and report lines.
//
// log_message(level, format, ...) writes the level's prefix ("FATAL\t" ... "DEBUG\t")
// and the message to log_target, formatted with MPFR's printf (so "%Re" prints a
// multi-precision number). Messages carry their own newline. A message whose level is
// above log_level costs one comparison: its arguments are not evaluated.
//
// benchmark_line() prints one comma-separated report line of eight fields on standard
// output, whatever the log level.
#pragma once
#include <cstdio>
#include "app/process.h"

enum log_levels {
  LOG_OOPS = 0,
  LOG_FATAL = 1,
  LOG_ERROR = 2,
  LOG_WARN = 3,
  LOG_NOTICE = 4,
  LOG_INFO = 5,
  LOG_DEBUG = 6,
};

// STATUS_ERROR: the render finished but its figures could not be taken (out of memory).
// STATUS_DEPTH: the view is deeper than this build renders right: nothing was rendered.
enum benchmark_status {
  STATUS_OK = 0,
  STATUS_GLITCH = 1,
  STATUS_PARSE = 2,
  STATUS_DEEP = 3,
  STATUS_ERROR = 4,
  STATUS_DEPTH = 5,
};

// Writes prefix and message; the level test has already been made by the macro.
// No compile-time format check: MPFR's conversions ("%Re") are not printf's.
void log_write(const char *module, int line, unsigned level, const char *format, ...);

// The level may be a run-time value (only the window creation uses that).
#define log_message(level, ...)                                        \
  do {                                                                 \
    unsigned log_message_level_ = (unsigned)(level);                   \
    if (!(log_level < log_message_level_))                             \
      log_write(__FILE__, __LINE__, log_message_level_, __VA_ARGS__); \
  } while (0)

// Writes text without a prefix when level is enabled (used for shader info logs).
void log_raw(unsigned level, const char *text);

// Name of a method (0 fp32, 1 fp64, 2 fpxx) and of a report status, or "?".
const char *method_name(unsigned method);
const char *status_name(unsigned status);

// The figures of a finished image in its report line: the largest iteration count, the
// escaped, unescaped and glitched pixels in percent, and the passes of an fpxx render.
struct report_figures {
  double largest_iters;
  double escaped;
  double unescaped;
  double glitched;
  int passes;
};

// The report line. filename may be null; the figures are written only for the statuses
// that have them (ok, glitch), the glitched share and the passes only for fpxx.
void benchmark_line(const char *filename, unsigned status, unsigned method,
                    report_figures figures);
