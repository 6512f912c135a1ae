// The progress tracker: when checks happen, how two low-progress checks in a row end
// the work, and the cases that must never end it.
#include "render/completion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// One completion_update and the state it must leave.
struct update {
  // The active count is the one after the update, while progress and steps are increments. In the
  // first case {49, 1, 7} takes the total from 8 to 15 steps, one short of the check at 16.
  int active, progress, steps;
  double threshold;
  bool checked;  // the return value
  bool almost, done;
  // Counted in total steps since the start, not steps still to go. It stays put on an update that
  // makes no check.
  int next_check;
  // Rows that stop at next_check get the defaults. An unsettled check also clears an earlier
  // almost, so two settled low checks are needed again.
  bool settled = true;  // what the caller knows beyond the counts
  // Stands in for progress: with a total of 0 a check is low only if this is true, while settled
  // must hold either way.
  bool proven = false;
};

// The rows of a case run in order on one tracker, so each expected state depends on all the rows
// before it.
struct tracker_case {
  const char *name;
  int start_active;
  std::vector<update> updates;
};

// Comparisons with NaN are false, so a check against this threshold cannot come out low.
const double nan_threshold = std::nan("");

// A check is low when the progress since the previous check is at most active * threshold, with
// active taken after the update. With 498 active and 0.01 the limit is 4.98, so the 2 points made
// over steps 3 and 4 are low.
const tracker_case cases[] = {
    {"checks after 1, 2, 4, 8 and 16 steps",
     100,
     {
         {90, 10, 1, 0.01, true, false, false, 2},
         {80, 10, 1, 0.01, true, false, false, 4},
         {70, 10, 1, 0.01, false, false, false, 4},
         {60, 10, 1, 0.01, true, false, false, 8},
         {59, 1, 1, 0.01, false, false, false, 8},
         {58, 1, 1, 0.01, false, false, false, 8},
         {57, 1, 1, 0.01, false, false, false, 8},
         {50, 7, 1, 0.01, true, false, false, 16},
         {49, 1, 7, 0.01, false, false, false, 16},
         {40, 9, 1, 0.01, true, false, false, 32},
     }},
    {"no active point ends the work at once, between checks too",
     10,
     {
         {8, 2, 1, 0.01, true, false, false, 2},
         {6, 2, 1, 0.01, true, false, false, 4},
         {0, 6, 1, 0.01, true, false, true, 4},
     }},
    {"without any progress nothing ever ends",
     100,
     {
         {100, 0, 1, 0.01, true, false, false, 2},
         {100, 0, 1, 0.01, true, false, false, 4},
         {100, 0, 2, 0.01, true, false, false, 8},
         {100, 0, 4, 0.01, true, false, false, 16},
         {100, 0, 8, 0.01, true, false, false, 32},
         {100, 0, 16, 1e9, true, false, false, 64},
     }},
    {"two low checks in a row are done",
     1000,
     {
         {999, 1, 1, 0.01, true, true, false, 2},
         {998, 1, 1, 0.01, true, true, true, 4},
     }},
    {"high progress between low checks clears almost",
     1000,
     {
         {999, 1, 1, 0.01, true, true, false, 2},
         {500, 499, 1, 0.01, true, false, false, 4},
         {499, 1, 1, 0.01, false, false, false, 4},
         {498, 1, 1, 0.01, true, true, false, 8},
         {497, 1, 3, 0.01, false, true, false, 8},
         {496, 1, 1, 0.01, true, true, true, 16},
     }},
    {"progress equal to the threshold counts as low",
     100,
     {
         {100, 1, 1, 0.01, true, true, false, 2},  // 100 * 0.01 = 1
         {98, 1, 1, 0.01, true, false, false, 4},  // 98 * 0.01 < 1
     }},
    {"threshold 0: low only when the count did not fall",
     100,
     {
         {100, 0, 1, 0.0, true, false, false, 2},
         {90, 10, 1, 0.0, true, false, false, 4},
         {95, -5, 2, 0.0, true, true, false, 8},
         {95, 0, 4, 0.0, true, true, true, 16},
     }},
    {"an unsettled check is never low, however quiet; settled ones are judged again",
     1000,
     {
         {999, 1, 1, 0.01, true, false, false, 2, false},
         {999, 0, 1, 0.01, true, false, false, 4, false},
         {999, 0, 2, 0.01, true, false, false, 8, false},
         {999, 0, 4, 0.01, true, true, false, 16, true},
         {999, 0, 4, 0.01, false, true, false, 16, false},
         {999, 0, 4, 0.01, true, false, false, 32, false},
         {999, 0, 16, 0.01, true, true, false, 64, true},
         {999, 0, 32, 0.01, true, true, true, 128, true},
     }},
    {"without progress, proof of the rest lets quiet checks end the work",
     100,
     {
         {100, 0, 1, 0.01, true, false, false, 2, true, false},
         {100, 0, 1, 0.01, true, true, false, 4, true, true},
         {100, 0, 2, 0.01, true, false, false, 8, false, true},
         {100, 0, 4, 0.01, true, true, false, 16, true, true},
         {100, 0, 8, 0.01, true, true, true, 32, true, true},
     }},
    {"a NaN threshold never counts as low",
     100,
     {
         {99, 1, 1, nan_threshold, true, false, false, 2},
         {98, 1, 1, nan_threshold, true, false, false, 4},
     }},
};

// Compares the whole state, and the accessor with the done field, so a change to an unrelated
// field shows up too.
void expect_state(const completion &c, bool almost, bool done, int steps, int next_check,
                  int active, int total, int recent) {
  EXPECT_EQ(c.almost, almost);
  EXPECT_EQ(c.done, done);
  EXPECT_EQ(completion_done(&c), done);
  EXPECT_EQ(c.steps, steps);
  EXPECT_EQ(c.next_check, next_check);
  EXPECT_EQ(c.active, active);
  EXPECT_EQ(c.progress_total, total);
  EXPECT_EQ(c.progress_recent, recent);
}

}  // namespace

TEST(completion, update_table) {
  for (const tracker_case &tc : cases) {
    SCOPED_TRACE(tc.name);
    completion c;
    completion_start(&c, tc.start_active);
    expect_state(c, false, false, 0, 1, tc.start_active, 0, 0);
    // Sums kept apart from the tracker, so its own counters are checked against the rows rather
    // than against themselves.
    int steps = 0, total = 0, recent = 0;
    for (size_t i = 0; i < tc.updates.size(); ++i) {
      const update &u = tc.updates[i];
      SCOPED_TRACE(i);
      steps += u.steps;
      total += u.progress;
      recent += u.progress;
      bool checked =
          completion_update(&c, u.active, u.progress, u.steps, u.threshold, u.settled, u.proven);
      EXPECT_EQ(checked, u.checked);
      // A check starts a new window of recent progress, but the end at zero active points leaves
      // the window and next_check alone. In the second case the last row ends with recent 6 and
      // next_check still 4.
      if (checked && u.active != 0) recent = 0;
      expect_state(c, u.almost, u.done, steps, u.next_check, u.active, total, recent);
    }
  }
}

TEST(completion, start_forgets_everything) {
  completion c;
  completion_start(&c, 1000);
  completion_update(&c, 999, 1, 1, 0.01, true, false);
  completion_update(&c, 998, 1, 1, 0.01, true, false);
  ASSERT_TRUE(completion_done(&c));
  // The tracker is done with next_check at 4 here; a start must bring that back to 1, unlike a
  // reset.
  completion_start(&c, 7);
  expect_state(c, false, false, 0, 1, 7, 0, 0);
}

TEST(completion, reset_keeps_the_check_interval) {
  completion c;
  completion_start(&c, 1000);
  completion_update(&c, 999, 1, 1, 0.01, true, false);  // check at 1: almost
  completion_update(&c, 998, 1, 1, 0.01, true, false);  // check at 2: done
  // An update after the end is still counted and checked, which moves next_check from 4 to 8 for
  // the reset below.
  completion_update(&c, 997, 1, 2, 0.01, true, false);  // check at 4
  ASSERT_TRUE(completion_done(&c));
  ASSERT_EQ(c.next_check, 8);

  // Counts and verdicts go back to zero, but next_check stays at 8 and is now measured from the
  // reset.
  completion_reset(&c, 50);
  expect_state(c, false, false, 0, 8, 50, 0, 0);
  // No check before 8 steps since the reset, however low the progress.
  for (int i = 1; i < 8; ++i) {
    // Any check here would be low, since 1 is far below 49 * 0.5, so a false almost shows that
    // none was made.
    EXPECT_FALSE(completion_update(&c, 50 - i, 1, 1, 0.5, true, false)) << i;
    EXPECT_FALSE(c.almost);
  }
  // The eighth step checks 8 points of progress against 42 * 0.5 = 21. That is low, but the first
  // low check since the reset, so only almost is set.
  EXPECT_TRUE(completion_update(&c, 42, 1, 1, 0.5, true, false));
  EXPECT_TRUE(c.almost);
  EXPECT_FALSE(c.done);
  EXPECT_EQ(c.next_check, 16);
  EXPECT_EQ(c.progress_total, 8);
  EXPECT_EQ(c.progress_recent, 0);
}

// Work fed in units of at most completion_units_to_check meets every check at the same
// count of units as work fed one unit at a time, so it gets the same verdicts: a pass
// whose progress dwindles (escapes falling off, then none for a long stretch), fed one
// step at a time and in steps of up to 3, 16 or 128.
TEST(completion, units_to_check_keep_the_verdicts) {
  const int units = 5000, start = 100000;
  std::vector<int> progress(units + 1, 0);
  // Units count from 1. The quotient is 0 from u = 142 on, as 142 * 142 exceeds 20000, which
  // leaves one escape every 7 units up to 693. The total stays below 33000, so active never nears
  // 0.
  for (int u = 1; u <= units; ++u) progress[u] = u < 700 ? 20000 / (u * u) + (u % 7 == 0) : 0;
  struct check {
    int steps;
    bool almost, done;
    bool operator==(const check &o) const {
      return steps == o.steps && almost == o.almost && done == o.done;
    }
  };
  // Feeds the same work in steps of up to most units and records the state at each check, until
  // the tracker is done or the units run out.
  auto run = [&](int most) {
    std::vector<check> checks;
    completion c;
    completion_start(&c, start);
    int done_units = 0, active = start;
    while (done_units < units && !completion_done(&c)) {
      // Stopping at the next check keeps a large step from carrying later units' progress into
      // that check.
      int n = std::min(most, std::min(units - done_units, completion_units_to_check(&c)));
      // A step of 0 units would leave done_units where it is and the loop would not advance.
      EXPECT_GE(n, 1);
      int made = 0;
      for (int k = 1; k <= n; ++k) made += progress[done_units + k];
      done_units += n;
      active -= made;
      // With over 67000 points active the limit is below 1, so a check is low only if its window
      // had no escape. The window 513 to 1024 still holds some, and 1025 to 2048 is the first
      // empty one.
      if (completion_update(&c, active, made, n, 1e-5, true, false))
        checks.push_back({c.steps, c.almost, c.done});
    }
    return checks;
  };
  const std::vector<check> one = run(1);
  // Calling back() on an empty vector is undefined, so the test must stop here if no check was
  // made.
  ASSERT_FALSE(one.empty());
  EXPECT_TRUE(one.back().done);
  EXPECT_EQ(one.back().steps, 4096);  // low at 2048 and 4096, after the last escapes
  for (int most : {3, 16, 128}) {
    SCOPED_TRACE(most);
    // Vector equality needs the same number of checks as well as equal steps and verdicts at each.
    EXPECT_TRUE(run(most) == one);
  }
}

TEST(completion, units_to_check_count_to_the_next_check) {
  completion c;
  completion_start(&c, 100);
  // Each entry is next_check minus the steps so far: after 4 units the next check is at 8, giving
  // 4, 3, 2, 1, and after 8 it is at 16, giving 8.
  const int want[] = {1, 1, 2, 1, 4, 3, 2, 1, 8};  // before each of the first units
  for (int u = 0; u < 9; ++u) {
    EXPECT_EQ(completion_units_to_check(&c), want[u]) << u;
    // Only the first check is low, with 1 against 100 * 0.01; later limits are under 1, so the
    // work does not end during the count.
    completion_update(&c, 100 - u, 1, 1, 0.01, true, false);
  }
}
