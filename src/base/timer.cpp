#include "base/timer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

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

// The process's start in seconds since boot: field 22 of /proc/self/stat, in clock ticks.
static double process_start_since_boot() {
  FILE *f = fopen("/proc/self/stat", "r");
  if (!f) return -1;
  char text[1024];
  size_t n = fread(text, 1, sizeof text - 1, f);
  fclose(f);
  text[n] = '\0';
  // The command's name, in parentheses, may hold spaces: fields count from its end.
  const char *at = strrchr(text, ')');
  unsigned long long ticks = 0;
  if (!at || sscanf(at + 2,
                    "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d "
                    "%*d %*d %llu",
                    &ticks) != 1)
    return -1;
  return (double)ticks / (double)sysconf(_SC_CLK_TCK);
}

double timer_process_seconds() {
  static double start = -2;
  timespec boot, mono;
  clock_gettime(CLOCK_BOOTTIME, &boot);
  clock_gettime(CLOCK_MONOTONIC, &mono);
  double boot_now = boot.tv_sec + 1e-9 * boot.tv_nsec, mono_now = mono.tv_sec + 1e-9 * mono.tv_nsec;
  // The offset between the clocks is taken once, so later stamps follow the monotonic one.
  if (start == -2) {
    double since_boot = process_start_since_boot();
    start = mono_now - (since_boot < 0 ? 0 : boot_now - since_boot);
  }
  return mono_now - start;
}

double timer_process_cpu_seconds() {
  timespec ts;
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return 0;
  return ts.tv_sec + 1e-9 * ts.tv_nsec;
}
