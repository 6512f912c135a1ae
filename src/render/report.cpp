/*
 * Writes the report line of a finished render to standard output and gives the printable names of
 * its status and method. The status decides how many of the eight fields are filled.
 */
#include "render/report.h"

#include <cstdio>
#include <cstring>

// Indexed by benchmark_status, so the order follows that enum: STATUS_DEEP is 3 and gives "deep".
static const char *const status_names[] = {"ok", "glitch", "parse", "deep", "error", "depth"};
static const char *const method_names[] = {"fp32", "fp64", "fpxx"};

const char *method_name(unsigned method) { return method <= 2 ? method_names[method] : "?"; }
const char *status_name(unsigned status) {
  return status <= STATUS_DEPTH ? status_names[status] : "?";
}

void benchmark_line(const char *filename, unsigned status, unsigned method,
                    report_figures figures) {
  const char *name = "";
  if (filename) {
    // Only the part after the last slash is reported: "a/b.txt" gives "b.txt".
    const char *slash = strrchr(filename, '/');
    name = slash ? slash + 1 : filename;
  }
  if (status == STATUS_PARSE || status == STATUS_DEEP || status == STATUS_ERROR ||
      status == STATUS_DEPTH) {
    // Seven commas keep the line at eight fields, the last six empty.
    printf("%s,%s,,,,,,\n", name, status_names[status]);
  } else if (status <= STATUS_GLITCH && method <= 1) {
    printf("%s,%s,%s,%f,%f,%f,,\n", name, status_names[status], method_names[method],
           figures.largest_iters, figures.escaped, figures.unescaped);
  } else if (status <= STATUS_GLITCH && method == 2) {
    printf("%s,%s,%s,%f,%f,%f,%f,%d\n", name, status_names[status], "fpxx", figures.largest_iters,
           figures.escaped, figures.unescaped, figures.glitched, figures.passes);
  } else {
    // A status above 5, or ok or glitch with a method above 2, prints nothing.
    return;
  }
  fflush(stdout);
}
