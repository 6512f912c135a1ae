// Progress lines of long work on the CPU (the nucleus search, the reference orbit, the
// approximation table), so that a deep render is never silent for minutes before its
// first GPU step: once a piece of work has run PROGRESS_DELAY seconds, and then at most
// once per PROGRESS_INTERVAL seconds, a NOTICE line
//   "reference orbit: 40% (419430 of at most 1048576 iterations), 12.3 s"
// with the time since that work began. Lines are written only while work_progress_lines
// (base/process.h) is on: in the runs that show the progress of their renders.
//
// Call order: work_progress_start, work_progress_at as the work goes on (cheap: the
// clock is read once every few calls), nothing at the end. Each piece of work has its
// own record, so work on several threads reports apart. work_progress_at also tells
// whether the work has been abandoned (base/work_cancel.h): the loop then ends.
#pragma once
#include <cstdint>

#define PROGRESS_DELAY 2.0
#define PROGRESS_INTERVAL 1.0

// Whether a line is due at seconds into the work; last_line holds the time of the
// previous line (negative before the first) and is updated when one is due.
bool progress_due(double seconds, double *last_line);

struct work_progress {
  const char *name;  // "reference orbit"
  const char *unit;  // "iterations"
  double total;      // the most units the work may take
  int64_t start_ns;  // on the monotonic clock
  double last_line;  // seconds into the work, negative before the first line
  unsigned every;    // calls to work_progress_at per reading of the clock
  unsigned calls;    // since the clock was last read
};

// every: how many calls of work_progress_at make one reading of the clock (a call may
// stand for one iteration; 1 where each stands for much work).
void work_progress_start(work_progress *w, const char *name, double total, const char *unit,
                         unsigned every = 64);
// done units of the total are done; false once the work has been abandoned (asked on
// every call: a call may stand for a long MPFR iteration).
bool work_progress_at(work_progress *w, double done);
