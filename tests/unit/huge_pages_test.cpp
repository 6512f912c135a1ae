// When the program starts itself again with huge pages for its large allocations: only
// where the kernel gives them on request, never against the user's own tunable or under
// valgrind, and keeping the user's other tunables (a threshold of the user's among them).
#include <gtest/gtest.h>

#include <string>

#include "app/huge_pages.h"

namespace {

const char *const madvise_mode = "always [madvise] never\n";
// What the program adds to the user's tunables.
#define ADDED "glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=33554432"

struct plan_case {
  const char *mode, *tunables, *preload;
  huge_pages_plan_kind want;
  const char *merged;  // for HUGE_PAGES_RESTART
};

const plan_case plan_cases[] = {
    {madvise_mode, nullptr, nullptr, HUGE_PAGES_RESTART, ADDED},
    {madvise_mode, "", nullptr, HUGE_PAGES_RESTART, ADDED},
    {madvise_mode, "glibc.malloc.arena_max=2", nullptr, HUGE_PAGES_RESTART,
     "glibc.malloc.arena_max=2:" ADDED},
    // The user's own threshold stays the only one.
    {madvise_mode, "glibc.malloc.mmap_threshold=65536", nullptr, HUGE_PAGES_RESTART,
     "glibc.malloc.mmap_threshold=65536:glibc.malloc.hugetlb=1"},
    {madvise_mode, "glibc.malloc.arena_max=2:glibc.malloc.mmap_threshold=0", nullptr,
     HUGE_PAGES_RESTART,
     "glibc.malloc.arena_max=2:glibc.malloc.mmap_threshold=0:glibc.malloc.hugetlb=1"},
    {madvise_mode, "x.glibc.malloc.mmap_threshold=0", nullptr, HUGE_PAGES_RESTART,
     "x.glibc.malloc.mmap_threshold=0:" ADDED},
    // The restarted process, and users who set it themselves.
    {madvise_mode, "glibc.malloc.hugetlb=1", nullptr, HUGE_PAGES_ON, nullptr},
    {madvise_mode, "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2", nullptr, HUGE_PAGES_ON,
     nullptr},
    {madvise_mode, "glibc.malloc.hugetlb=0", nullptr, HUGE_PAGES_OFF, nullptr},
    {madvise_mode, "glibc.malloc.hugetlb=0:glibc.malloc.arena_max=2", nullptr, HUGE_PAGES_OFF,
     nullptr},
    // A longer name that merely ends like the tunable is not it.
    {madvise_mode, "x.glibc.malloc.hugetlb=0", nullptr, HUGE_PAGES_RESTART,
     "x.glibc.malloc.hugetlb=0:" ADDED},
    {madvise_mode, nullptr, "/usr/libexec/valgrind/vgpreload_core-amd64-linux.so", HUGE_PAGES_OFF,
     nullptr},
    {madvise_mode, nullptr, "/usr/lib/libother.so", HUGE_PAGES_RESTART, ADDED},
    {"[always] madvise never\n", nullptr, nullptr, HUGE_PAGES_ON, nullptr},
    {"always madvise [never]\n", nullptr, nullptr, HUGE_PAGES_OFF, nullptr},
    {nullptr, nullptr, nullptr, HUGE_PAGES_OFF, nullptr},
};

}  // namespace

TEST(huge_pages, plan_follows_the_kernel_mode_and_the_users_tunables) {
  for (const plan_case &c : plan_cases) {
    SCOPED_TRACE(testing::Message() << "mode " << (c.mode ? c.mode : "(none)") << " tunables "
                                    << (c.tunables ? c.tunables : "(unset)") << " preload "
                                    << (c.preload ? c.preload : "(unset)"));
    char merged[256] = "untouched";
    EXPECT_EQ(huge_pages_plan(c.mode, c.tunables, c.preload, merged, sizeof merged), c.want);
    if (c.want == HUGE_PAGES_RESTART) {
      EXPECT_STREQ(merged, c.merged);
    }
  }
}

TEST(huge_pages, tunables_too_long_to_merge_start_nothing) {
  std::string own(300, 'a');
  char merged[256];
  EXPECT_EQ(huge_pages_plan(madvise_mode, own.c_str(), nullptr, merged, sizeof merged),
            HUGE_PAGES_OFF);
  char exact[sizeof ADDED];
  EXPECT_EQ(huge_pages_plan(madvise_mode, nullptr, nullptr, exact, sizeof exact),
            HUGE_PAGES_RESTART);
  EXPECT_EQ(huge_pages_plan(madvise_mode, nullptr, nullptr, exact, sizeof exact - 1),
            HUGE_PAGES_OFF);
}
