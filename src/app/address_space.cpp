#include "app/address_space.h"

#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

#include "base/log.h"

// Measured with llvmpipe (VmPeak of a small one-shot): about 370 MiB, and 144 MiB more
// for each render thread; the picture's textures and buffers take about 220 bytes per
// pixel (200 MB at 1280x720). Rounded up, since a crash costs more than a refusal.
enum { BASE_MIB = 400, THREAD_MIB = 150, PICTURE_BYTES_PER_PIXEL = 256, THREADS_MAX = 32 };

size_t address_space_needed_mib(int threads, int width, int height) {
  double picture = (double)PICTURE_BYTES_PER_PIXEL * width * height / (1 << 20);
  return (size_t)BASE_MIB + (size_t)THREAD_MIB * (size_t)threads + (size_t)picture;
}

int address_space_render_threads() {
  const char *set = getenv("LP_NUM_THREADS");
  long n = set && *set ? strtol(set, nullptr, 10) : sysconf(_SC_NPROCESSORS_ONLN);
  return n < 1 ? 1 : n > THREADS_MAX ? THREADS_MAX : (int)n;
}

bool address_space_check(int width, int height) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  int threads = address_space_render_threads();
  size_t needed = address_space_needed_mib(threads, width, height);
  size_t have = (size_t)(limit.rlim_cur >> 20);
  if (have >= needed) return true;
  log_message(LOG_FATAL,
              "address space limit (ulimit -v) of %zu MiB is below the about %zu MiB that the "
              "OpenGL context (%d render threads) and a %dx%d picture need: raise it, or set "
              "LP_NUM_THREADS to fewer threads\n",
              have, needed, threads, width, height);
  return false;
}
