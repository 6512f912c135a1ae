/*
 * Writes levelled messages to log_target and the report line of a run to standard output. The
 * log_message macro tests the level and calls log_write, which hands its arguments to log_vwrite,
 * while log_raw makes the level test itself. The name tables are indexed by number, so their order
 * must follow the level, status and method numbers given in log.h.
 */
#include "app/log.h"

#include <cstdarg>
#include <cstring>
#include <gmp.h>
#include <mpfr.h>

#include "app/fl_assert.h"

static const char *const level_prefix[] = {"OOPS\t", "FATAL\t", "ERROR\t", "WARN\t",
                                           "NOTICE\t", "INFO\t", "DEBUG\t"};
static const char *const status_names[] = {"ok", "glitch", "parse", "deep", "error", "depth"};
static const char *const method_names[] = {"fp32", "fp64", "fpxx"};

static void log_vwrite(const char *module, int line, unsigned level, const char *format,
                       va_list args) {
  FL_ASSERT(log_target);
  // One line at a time: the reference orbit's threads log too.
  flockfile(log_target);
  // A level above 6 gets no prefix instead of a read past the table; the message itself is still
  // written.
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
  if (log_level < level || !log_target) return;
  fputs(text, log_target);
}

const char *method_name(unsigned method) { return method <= 2 ? method_names[method] : "?"; }
const char *status_name(unsigned status) { return status <= STATUS_DEPTH ? status_names[status] : "?"; }

void benchmark_line(const char *filename, unsigned status, unsigned method,
                    report_figures figures) {
  // The first field is the last part of the path, so "views/a.txt" gives "a.txt"; a null filename
  // leaves the field empty.
  const char *name = "";
  if (filename) {
    const char *slash = strrchr(filename, '/');
    name = slash ? slash + 1 : filename;
  }
  // These statuses carry no figures: the commas leave the other six fields empty, so a reader
  // still finds eight.
  if (status == STATUS_PARSE || status == STATUS_DEEP || status == STATUS_ERROR ||
      status == STATUS_DEPTH) {
    printf("%s,%s,,,,,,\n", name, status_names[status]);
  } else if (status <= STATUS_GLITCH && method <= 1) {
    printf("%s,%s,%s,%f,%f,%f,,\n", name, status_names[status], method_names[method],
           figures.largest_iters, figures.escaped, figures.unescaped);
  } else if (status <= STATUS_GLITCH && method == 2) {
    printf("%s,%s,%s,%f,%f,%f,%f,%d\n", name, status_names[status], "fpxx",
           figures.largest_iters, figures.escaped, figures.unescaped, figures.glitched,
           figures.passes);
  } else {
    return;
  }
  // Standard output is block-buffered when it goes to a pipe or a file; flushing lets a reader see
  // each report line at once.
  fflush(stdout);
}
