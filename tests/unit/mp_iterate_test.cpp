#include "support/mp_iterate.h"

#include <gtest/gtest.h>

struct iterate_case {
  const char *re, *im;
  long limit;
  bool escaped;
  long n;
};

TEST(mp_iterate, escape_counts) {
  const iterate_case cases[] = {
      {"2", "0", 1000, true, 4},         // 2, 6, 38, 1446
      {"2", "0", 3, false, 0},           // the limit stops before iterate 4
      {"1", "0", 1000, true, 5},         // 1, 2, 5, 26, 677
      {"0.5", "0", 1000, true, 8},       // ... 10.44, 109.56, 12004.6
      {"0", "0", 1000, false, 0},        // fixed point
      {"-2", "0", 1000, false, 0},       // -2, 2, 2, ...
      {"0", "1", 1000, false, 0},        // i, -1 + i, -i, -1 + i, ...
      {"-0.75", "0.1", 1000, true, 36},  // checked with a plain double loop
      {"1000", "0", 1000, true, 1},      // z_1 = c is already outside
  };
  for (const iterate_case &c : cases) {
    mp_iterate_result r = mp_iterate(c.re, c.im, 100, c.limit);
    EXPECT_EQ(r.escaped, c.escaped) << c.re << " " << c.im;
    EXPECT_EQ(r.n, c.n) << c.re << " " << c.im;
  }
}

TEST(mp_iterate, smooth_value_and_distance) {
  mp_iterate_result r = mp_iterate("2", "0", 64, 100);
  const double z2 = 1446.0 * 1446.0;
  EXPECT_NEAR(r.smooth, 4.8152, 1e-4);
  EXPECT_NEAR(r.smooth, 5 - std::log2(std::log(z2) / std::log(524288 * std::log(2.0))), 1e-12);
  // dz: 1, 5, 61, 4637
  EXPECT_NEAR(r.de, std::log(z2) * 1446.0 / 4637.0, 1e-12);
  // Far outside, the fractional part is clamped: |z_1|^2 = 1e12 > er2^2.
  r = mp_iterate("1e6", "0", 64, 100);
  EXPECT_EQ(r.n, 1);
  EXPECT_DOUBLE_EQ(r.smooth, 1 + 1 - 0.99999);
}
