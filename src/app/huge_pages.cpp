#include "app/huge_pages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

static const char HUGETLB[] = "glibc.malloc.hugetlb=";
static const char MMAP_THRESHOLD[] = "glibc.malloc.mmap_threshold=";
// The largest threshold glibc takes. A block malloc maps on its own starts and ends
// where the mapping falls, a few KiB past a 2 MiB boundary: a 4 MiB block holds no
// whole huge page and faults in 4 KiB pages. Blocks below the threshold come from the
// heap, which glibc grows in whole huge pages.
static const char MMAP_THRESHOLD_VALUE[] = "33554432";

// The value the tunables give the tunable name (with its "="), or null when they do not
// set it.
static const char *tunable_value(const char *tunables, const char *name) {
  size_t n = strlen(name);
  for (const char *at = tunables; at && (at = strstr(at, name)); at += n)
    if (at == tunables || at[-1] == ':') return at + n;
  return nullptr;
}

huge_pages_plan_kind huge_pages_plan(const char *mode, const char *tunables, const char *preload,
                                     char *merged, size_t size) {
  if (!mode) return HUGE_PAGES_OFF;
  if (strstr(mode, "[always]")) return HUGE_PAGES_ON;
  if (!strstr(mode, "[madvise]")) return HUGE_PAGES_OFF;
  if (const char *value = tunable_value(tunables, HUGETLB))
    return value[0] == '0' || value[0] == ':' || value[0] == '\0' ? HUGE_PAGES_OFF : HUGE_PAGES_ON;
  if (preload && strstr(preload, "vgpreload")) return HUGE_PAGES_OFF;
  bool has_own = tunables && tunables[0];
  int n = snprintf(merged, size, "%s%s%s1", has_own ? tunables : "", has_own ? ":" : "", HUGETLB);
  if (n > 0 && (size_t)n < size && !tunable_value(tunables, MMAP_THRESHOLD))
    n += snprintf(merged + n, size - n, ":%s%s", MMAP_THRESHOLD, MMAP_THRESHOLD_VALUE);
  return n > 0 && (size_t)n < size ? HUGE_PAGES_RESTART : HUGE_PAGES_OFF;
}

static bool read_mode(char *text, size_t size) {
  FILE *f = fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
  if (!f) return false;
  size_t n = fread(text, 1, size - 1, f);
  fclose(f);
  text[n] = '\0';
  return n > 0;
}

bool huge_pages_start(char **argv) {
  char mode[256], merged[4096];
  huge_pages_plan_kind plan =
      huge_pages_plan(read_mode(mode, sizeof mode) ? mode : nullptr, getenv("GLIBC_TUNABLES"),
                      getenv("LD_PRELOAD"), merged, sizeof merged);
  if (plan != HUGE_PAGES_RESTART) return plan == HUGE_PAGES_ON;
  // The restarted process finds the tunable set and goes on; should exec fail, this one
  // goes on without huge pages (the variable set here changes nothing in it).
  if (setenv("GLIBC_TUNABLES", merged, 1) == 0) execv("/proc/self/exe", argv);
  return false;
}
