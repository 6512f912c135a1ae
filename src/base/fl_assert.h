// FL_ASSERT(condition): a check that stays in every build (the default build type defines
// NDEBUG, which empties assert). A false condition means a broken caller: it is reported
// as assert reports it and the program stops.
#pragma once
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void fl_assert_fail(const char *condition, const char *file, int line,
                                        const char *function) {
  fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", file, line, function, condition);
  abort();
}

#define FL_ASSERT(condition) \
  ((condition) ? (void)0 : fl_assert_fail(#condition, __FILE__, __LINE__, __func__))
