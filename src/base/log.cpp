/*
 * Writes log lines to log_target: log_write hands its arguments to log_vwrite, which puts out
 * prefix and message under one stream lock, while log_raw writes bare text.
 */
#include "base/log.h"

#include <cstdarg>
#include <cstring>
#include <gmp.h>
#include <mpfr.h>

#include "base/fl_assert.h"

static const char *const level_prefix[] = {"OOPS\t",   "FATAL\t", "ERROR\t", "WARN\t",
                                           "NOTICE\t", "INFO\t",  "DEBUG\t"};

static void log_vwrite(const char *module, int line, unsigned level, const char *format,
                       va_list args) {
  FL_ASSERT(log_target);
  // One line at a time: the reference orbit's threads log too.
  flockfile(log_target);
  // A level above 6 has no entry in the table, so its message goes out without a prefix.
  if (level <= 6) fputs(level_prefix[level], log_target);
  mpfr_vfprintf(log_target, format, args);
  funlockfile(log_target);
}

void log_write(const char *module, int line, unsigned level, const char *format, ...) {
  va_list args;
  va_start(args, format);
  log_vwrite(module, line, level, format, args);
  va_end(args);
}

void log_raw(unsigned level, const char *text) {
  // The threshold is tested here because log_raw is called without the macro; with no stream the
  // text is dropped, where log_vwrite would stop the program.
  if (log_level < level || !log_target) return;
  fputs(text, log_target);
}
