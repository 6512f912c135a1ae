#include "base/timer.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

// CLOCK_MONOTONIC in nanoseconds: a monotonic counter with a known tick rate.
static int64_t counter_now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

timer *timer_new() {
  timer *t = (timer *)calloc(1, sizeof(timer));
  if (!t) {
    // Thirty-two bytes not to be had: nothing sensible can go on.
    fputs("fathomlens: out of memory\n", stderr);
    abort();
  }
  t->frequency = 1000000000;
  return t;
}

void timer_delete(timer *t) { free(t); }
void timer_reset(timer *t) { t->total = 0; }
void timer_start(timer *t) { t->start = counter_now(); }

void timer_stop(timer *t) {
  t->stop = counter_now();
  t->total += (double)(t->stop - t->start) / (double)t->frequency;
}

double timer_total(const timer *t) { return t->total; }
