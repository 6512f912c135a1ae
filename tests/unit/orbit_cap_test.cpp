// How long a rebasing pass's reference orbit may run: from 2^20, doubled per lengthening,
// never past the smaller of the program's longest orbit and the GL's limit.
#include <gtest/gtest.h>

#include <vector>

#include "perturb/ref_orbit.h"

TEST(orbit_cap, doubles_up_to_its_limit_and_resets) {
  struct {
    long gl_limit;
    std::vector<int> iters;  // after init, then after each lengthening that succeeds
  } cases[] = {
      {1L << 30, {1 << 20, 1 << 21, 1 << 22}},
      {3000000, {1 << 20, 1 << 21, 3000000}},
      {1 << 20, {1 << 20}},
      {1000, {1000}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.gl_limit);
    orbit_cap cap;
    orbit_cap_init(&cap, c.gl_limit);
    EXPECT_EQ(cap.iters, c.iters[0]);
    for (size_t i = 1; i < c.iters.size(); ++i) {
      EXPECT_TRUE(orbit_cap_lengthen(&cap));
      EXPECT_EQ(cap.iters, c.iters[i]);
    }
    EXPECT_FALSE(orbit_cap_lengthen(&cap)) << "at the limit";
    EXPECT_EQ(cap.iters, c.iters.back());
    orbit_cap_reset(&cap);
    EXPECT_EQ(cap.iters, c.iters[0]);
  }
}
