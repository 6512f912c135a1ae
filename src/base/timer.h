// An accumulating stopwatch on the monotonic clock.
// timer_new, then any of timer_start / timer_stop / timer_reset / timer_total, then
// timer_delete. timer_stop adds the time since the last start to the total and does
// not restart; a stop without a start measures from counter value 0.
#pragma once
#include <cstdint>

struct timer {
  int64_t start;
  int64_t stop;
  double total;       // seconds
  int64_t frequency;  // ticks per second
};

timer *timer_new();  // aborts when memory runs out
void timer_delete(timer *t);
void timer_reset(timer *t);
void timer_start(timer *t);
void timer_stop(timer *t);
double timer_total(const timer *t);

// Seconds since the process began (its start time in the kernel's table, kept across
// exec, to the clock tick; then the monotonic clock), for the log's phase stamps.
double timer_process_seconds();
// CPU seconds of every thread of the process so far: what a render costs the machine, which
// other work on it stretches far less than the wall time.
double timer_process_cpu_seconds();
