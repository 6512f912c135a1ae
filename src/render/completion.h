// Progress tracking: decides when further work stops paying off. Fed after each unit
// of work with the points still active and the points that finished, it checks after
// 1, 2, 4, 8, ... units whether recent progress fell to threshold times what remains;
// two low checks in a row (or no active point) mean done. A check counts as low only
// when the caller says the work is settled (no more progress is to be expected from
// what it knows beyond the counts: for a pass, from the iteration counts of the points
// that escaped), so that a quiet stretch before late progress never ends the work. Before
// any progress only a caller that has other proof of what the rest is (for a pass,
// points proved interior) may see a check judged low.
// Call order: completion_start (or completion_reset, which keeps the check interval),
// then completion_update per unit of work, completion_done to read the verdict.
#pragma once

struct completion {
  bool almost;
  bool done;
  int steps;
  int next_check;
  int active;
  int progress_total;
  int progress_recent;
};

void completion_start(completion *c, int active);
void completion_reset(completion *c, int active);
// Returns true when a check took place or the work ended.
bool completion_update(completion *c, int active, int progress, int steps, double threshold,
                       bool settled, bool proven);
bool completion_done(const completion *c);
// The units of work until the next check (at least 1): work fed in units this large or
// smaller is checked at the same counts as work fed one unit at a time.
int completion_units_to_check(const completion *c);
