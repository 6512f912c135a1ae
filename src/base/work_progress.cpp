/*
 * Times long CPU work and decides when it reports. work_progress_at first asks whether the work
 * was cancelled, then counts calls, and only on every w->every-th call reads the clock and lets
 * progress_due decide on a line.
 */
#include "base/work_progress.h"

#include <ctime>

#include "base/log.h"
#include "base/process.h"
#include "base/work_cancel.h"

bool progress_due(double seconds, double *last_line) {
  if (!(seconds >= PROGRESS_DELAY)) return false;
  // With the last line at 2.0 s, a call at 2.9 s stays silent and one at 3.0 s writes.
  if (*last_line >= 0 && seconds - *last_line < PROGRESS_INTERVAL) return false;
  *last_line = seconds;
  return true;
}

static int64_t now_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

void work_progress_start(work_progress *w, const char *name, double total, const char *unit,
                         unsigned every) {
  w->name = name;
  w->unit = unit;
  w->total = total;
  w->start_ns = work_progress_lines ? now_ns() : 0;
  w->last_line = -1;
  w->every = every;
  w->calls = 0;
}

bool work_progress_at(work_progress *w, double done) {
  if (work_cancelled()) return false;
  // With every = 64 the first 63 calls return here and the 64th reads the clock.
  if (!work_progress_lines || ++w->calls < w->every) return true;
  w->calls = 0;
  double seconds = (double)(now_ns() - w->start_ns) * 1e-9;
  if (!progress_due(seconds, &w->last_line)) return true;
  // A total of 0 shows as 0% instead of dividing by zero.
  double share = w->total > 0 ? 100.0 * done / w->total : 0.0;
  log_message(LOG_NOTICE, "%s: %.0f%% (%.0f of at most %.0f %s), %.1f s\n", w->name, share, done,
              w->total, w->unit, seconds);
  return true;
}
