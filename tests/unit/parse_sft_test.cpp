#include "parse/parse_sft.h"

#include "parse_test_support.h"

using parse_sft_test = parse_test;

TEST_F(parse_sft_test, keys_give_centre_and_radius) {
  check_cases(parse_sft, {
                             {"plain", "r=0\ni=1\ns=1e-10\n", "0", "1", "1e-10", 53},
                             {"last key wins", "r=3\ni=3\ns=3\ns=1e-20\nr=-1\ni=0.5\n", "-1", "0.5",
                              "1e-20", 83},
                             {"other lines ignored", "iterations=100\nr=0.25\nzoom=7\ni=0\ns=0.5\n",
                              "0.25", "0", "0.5", 53},
                             {"zero radius", "r=0\ni=1\ns=0\n", nullptr},
                             {"negative radius", "r=0\ni=1\ns=-1\n", nullptr},
                             {"missing radius", "r=0\ni=1\n", nullptr},
                             {"key with blank before it", "r=0\ni=1\n s=1\n", nullptr},
                         });
}

// The centre precision grows with depth, up to the bound that protects memory; the bound
// is tested on the radius exponent first, so absurd exponents are refused cleanly.
TEST_F(parse_sft_test, depth_is_bounded_by_precision_limit) {
  ASSERT_TRUE(run(parse_sft, "r=-1\ni=0\ns=1e-300000\n"));
  EXPECT_EQ(mpfr_get_prec(v.re), 996595);
  EXPECT_EQ(mpfr_cmp_si(v.re, -1), 0);
  EXPECT_FALSE(run(parse_sft, "r=-1\ni=0\ns=1e-302000\n"));
  EXPECT_FALSE(run(parse_sft, "r=-1\ni=0\ns=1e-99999999999999\n"));
  EXPECT_FALSE(run(parse_sft, "r=-1\ni=0\ns=1e99999999999999999999999\n"));
}

// The bound itself is allowed: a radius of 2^(16 - bound) needs exactly the bound, one
// power of two smaller needs a bit more. Through a file too, with the radius as printed.
TEST_F(parse_sft_test, precision_limit_is_inclusive) {
  const long bound = PARSE_PRECISION_MAX;
  struct {
    long exponent;
    bool below;  // the next number below the power of two
    bool ok;
  } cases[] = {
      {16 - bound, false, true},
      // log2 rounds to the same integer at 53 bits
      {16 - bound, true, true},
      {17 - bound, false, true},
      {15 - bound, false, false},
      {15 - bound, true, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.exponent);
    mpfr_set_prec(v.radius, 53);
    mpfr_set_ui_2exp(v.radius, 1, c.exponent, MPFR_RNDN);
    if (c.below) mpfr_nextbelow(v.radius);
    mpfr_prec_t p = 0;
    EXPECT_EQ(parse_center_precision(v.radius, &p), c.ok);
    if (c.ok) {
      EXPECT_EQ(p, 16 - c.exponent);
    }
  }
  mpfr_set_ui_2exp(v.radius, 1, 16 - bound, MPFR_RNDN);
  char *s = nullptr;
  ASSERT_GT(mpfr_asprintf(&s, "r=0.5\ni=0\ns=%.17Re\n", v.radius), 0);
  std::string file(s);
  mpfr_free_str(s);
  ASSERT_TRUE(run(parse_sft, file));
  EXPECT_EQ(mpfr_get_prec(v.re), bound);
  EXPECT_EQ(mpfr_cmp_d(v.re, 0.5), 0);
}
