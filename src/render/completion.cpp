/*
 * Counts work and finished points, and judges them at check counts that double each time. One low
 * check sets almost, a second in a row sets done, and a check that is not low clears almost.
 */
#include "render/completion.h"

#include "base/log.h"

static void log_state(const char *what, const completion *c) {
  log_message(LOG_DEBUG, "%s: %d %d %d %d %s\n", what, c->active, c->progress_total,
              c->progress_recent, c->steps, c->done ? "DONE" : "");
}

static void restart(completion *c, int active) {
  c->almost = c->done = false;
  c->steps = 0;
  c->active = active;
  c->progress_total = c->progress_recent = 0;
}

// Unlike completion_reset, this puts the next check back to 1. After a reset with next_check at
// 64, the first check waits for 64 new units.
void completion_start(completion *c, int active) {
  restart(c, active);
  c->next_check = 1;
  log_state("completion_start()", c);
}

void completion_reset(completion *c, int active) {
  restart(c, active);
  log_state("completion_reset()", c);
}

bool completion_update(completion *c, int active, int progress, int steps, double threshold,
                       bool settled, bool proven) {
  c->steps += steps;
  c->progress_total += progress;
  c->progress_recent += progress;
  c->active = active;
  log_message(LOG_DEBUG, "completion_update(): %d %d %d %d << %d %d %d\n", c->active,
              c->progress_total, c->progress_recent, c->steps, active, progress, steps);
  if (active == 0) {
    c->done = true;
    return true;
  }
  if (c->steps < c->next_check) return false;
  // With threshold 0.01 and 5000 active points, at most 50 points finished since the last check
  // counts as low.
  if (settled && (c->progress_total > 0 || proven) &&
      (double)active * threshold >= (double)c->progress_recent) {
    if (c->almost) {
      c->done = true;
      log_message(LOG_DEBUG, "done\n");
    } else {
      c->almost = true;
      log_message(LOG_DEBUG, "almost\n");
    }
  } else {
    c->almost = false;
  }
  // Doubles once per check however large the batch was: 5 units fed at the start give one check
  // and leave next_check at 2.
  c->next_check *= 2;
  c->progress_recent = 0;
  return true;
}

bool completion_done(const completion *c) { return c->done; }

int completion_units_to_check(const completion *c) {
  // The 1 covers a batch that overshot, such as 5 steps with next_check at 2.
  return c->next_check > c->steps ? c->next_check - c->steps : 1;
}
