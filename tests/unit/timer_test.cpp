// The accumulating stopwatch: what start, stop and reset add to the total.
#include "base/timer.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

void sleep_ms(int ms) {
  // ms must stay below 1000, because the nanosecond field has to be under one second; 20 becomes
  // 20000000.
  timespec ts = {0, ms * 1000000L};
  nanosleep(&ts, nullptr);
}

// Turns raw clock ticks into seconds with the timer's own frequency, to work out the expected
// totals apart from timer_total.
double seconds(const timer *t, int64_t ticks) { return (double)ticks / (double)t->frequency; }

// One start-stop interval of at least ms milliseconds.
void timed_interval(timer *t, int ms) {
  timer_start(t);
  sleep_ms(ms);
  timer_stop(t);
}

}  // namespace

TEST(timer, new_timer_is_zero) {
  timer *t = timer_new();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(timer_total(t), 0.0);
  EXPECT_EQ(t->start, 0);
  EXPECT_EQ(t->stop, 0);
  EXPECT_GT(t->frequency, 0);
  timer_delete(t);
}

TEST(timer, an_interval_is_measured_in_seconds) {
  timer *t = timer_new();
  timed_interval(t, 20);
  EXPECT_GE(timer_total(t), 0.02);  // a sleep lasts at least as long as asked
  EXPECT_DOUBLE_EQ(timer_total(t), seconds(t, t->stop - t->start));
  timer_delete(t);
}

TEST(timer, a_second_stop_measures_from_the_same_start) {
  timer *t = timer_new();
  timed_interval(t, 2);
  int64_t start = t->start;
  double first = timer_total(t);
  ASSERT_GT(first, 0.0);
  sleep_ms(2);
  timer_stop(t);
  EXPECT_EQ(t->start, start) << "stop does not restart";
  // The second span runs from the old start and so contains the first interval again. With stops
  // at 2 ms and 4 ms the total is 2 + 4 = 6 ms, which is why it exceeds twice the first.
  EXPECT_DOUBLE_EQ(timer_total(t), first + seconds(t, t->stop - start));
  EXPECT_GT(timer_total(t), 2 * first);
  timer_delete(t);
}

TEST(timer, intervals_accumulate) {
  timer *t = timer_new();
  double want = 0;
  for (int i = 0; i < 3; ++i) {
    timed_interval(t, 1);
    // Read right after each stop, since the next timer_start overwrites start; time between
    // intervals is not counted.
    want += seconds(t, t->stop - t->start);
  }
  EXPECT_DOUBLE_EQ(timer_total(t), want);
  EXPECT_GE(timer_total(t), 0.003);
  timer_delete(t);
}

TEST(timer, reset_clears_the_total_but_keeps_the_start) {
  timer *t = timer_new();
  timed_interval(t, 2);
  int64_t start = t->start;
  double first = timer_total(t);
  timer_reset(t);
  EXPECT_EQ(timer_total(t), 0.0);
  EXPECT_EQ(t->start, start);
  // No timer_start comes after the reset, so this stop uses the start kept from before it.
  timer_stop(t);
  EXPECT_DOUBLE_EQ(timer_total(t), seconds(t, t->stop - start));
  EXPECT_GT(timer_total(t), first) << "measured from the start before the reset";
  timer_delete(t);
}

TEST(timer, stop_on_a_new_timer_measures_from_zero) {
  timer *t = timer_new();
  timer_stop(t);
  EXPECT_GT(t->stop, 0);
  // start is still 0, so the whole clock reading counts as the interval.
  EXPECT_DOUBLE_EQ(timer_total(t), seconds(t, t->stop));
  timer_delete(t);
}
