// Large allocations on transparent huge pages. Mesa's software renderer clears every
// buffer and texture it allocates; a 1280x720 render allocates about 200 MB of them, and
// faulting that in 4 KiB pages costs more than rendering a shallow view. Where the
// kernel gives huge pages only to memory that asks for them (mode "madvise"), glibc's
// malloc asks for them when the tunable glibc.malloc.hugetlb=1 is set, which it reads
// only at process start: so the program starts itself once more with it set, and with
// glibc.malloc.mmap_threshold at its largest, so that blocks of a few MiB come from the
// heap in whole huge pages rather than mapped apart, unaligned, in small ones.
//
// Call order: huge_pages_start first thing in main (it may not return); its result says
// whether huge pages are in use, for the log.
#pragma once
#include <cstddef>

enum huge_pages_plan_kind {
  HUGE_PAGES_OFF,      // not available, or turned off by the user's own tunable
  HUGE_PAGES_ON,       // already in use: mode "always", or the tunable is set
  HUGE_PAGES_RESTART,  // start again with the merged tunables
};

// What to do, from the kernel's mode text (/sys/kernel/mm/transparent_hugepage/enabled,
// null if unreadable), GLIBC_TUNABLES and LD_PRELOAD (null if unset). For
// HUGE_PAGES_RESTART, merged receives the tunables to start with (the user's, then
// glibc.malloc.hugetlb=1, then the threshold unless the user's set one); HUGE_PAGES_OFF
// when they do not fit in size bytes. Under
// valgrind (its preload) nothing restarts: the new process would run outside it.
huge_pages_plan_kind huge_pages_plan(const char *mode, const char *tunables, const char *preload,
                                     char *merged, size_t size);

// Plans from this process's environment and, for HUGE_PAGES_RESTART, executes the program
// again with the same arguments and the merged tunables; returns only when it does not
// (then huge pages stay off). True when huge pages are in use.
bool huge_pages_start(char **argv);
