// The report line: one comma-separated line of eight fields on standard output for every
// finished render, whatever the log level:
// file,status,method,largest iters,escaped %,unescaped %,glitched %,passes
#pragma once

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
void benchmark_line(const char *filename, unsigned status, unsigned method, report_figures figures);
