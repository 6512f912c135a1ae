// Logging.
//
// log_message(level, format, ...) writes the level's prefix ("FATAL\t" ... "DEBUG\t")
// and the message to log_target, formatted with MPFR's printf (so "%Re" prints a
// multi-precision number). Messages carry their own newline. A message whose level is
// above log_level costs one comparison: its arguments are not evaluated.
#pragma once
#include <cstdio>
#include "base/process.h"

enum log_levels {
  LOG_OOPS = 0,
  LOG_FATAL = 1,
  LOG_ERROR = 2,
  LOG_WARN = 3,
  LOG_NOTICE = 4,
  LOG_INFO = 5,
  LOG_DEBUG = 6,
};

// Writes prefix and message; the level test has already been made by the macro.
// No compile-time format check: MPFR's conversions ("%Re") are not printf's.
void log_write(const char *module, int line, unsigned level, const char *format, ...);

// The level may be a run-time value (only the window creation uses that).
#define log_message(level, ...)                                       \
  do {                                                                \
    unsigned log_message_level_ = (unsigned)(level);                  \
    if (!(log_level < log_message_level_))                            \
      log_write(__FILE__, __LINE__, log_message_level_, __VA_ARGS__); \
  } while (0)

// Writes text without a prefix when level is enabled (used for shader info logs).
void log_raw(unsigned level, const char *text);
