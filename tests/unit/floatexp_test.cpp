// Extended-range arithmetic against MPFR: products, quotients and sums of numbers far
// past the range of a double, results that cross the double limits both ways, zero and
// infinities.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "perturb/floatexp.h"
#include "support/floatexp_check.h"

namespace {

void to_mpfr(floatexp x, mpfr_t out) {
  mpfr_set_d(out, x.m, MPFR_RNDN);
  if (std::isfinite(x.m) && x.m != 0) mpfr_mul_2si(out, out, x.e, MPFR_RNDN);
}

// |got - want| <= 2^-50 |want| (exactly equal for zero and infinities).
::testing::AssertionResult close(floatexp got, mpfr_srcptr want) {
  mpf g, d;
  to_mpfr(got, g.v);
  if (!mpfr_regular_p(want) || !mpfr_regular_p(g.v)) {
    if (mpfr_equal_p(g.v, want) || (mpfr_nan_p(g.v) && mpfr_nan_p(want)))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got.m << " 2^" << got.e;
  }
  mpfr_sub(d.v, g.v, want, MPFR_RNDN);
  mpfr_abs(d.v, d.v, MPFR_RNDN);
  mpfr_div(d.v, d.v, want, MPFR_RNDN);
  mpfr_abs(d.v, d.v, MPFR_RNDN);
  if (mpfr_cmp_d(d.v, 0x1p-50) <= 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got " << got.m << " 2^" << got.e << ", relative error " << mpfr_get_d(d.v, MPFR_RNDN);
}

bool normal(floatexp x) {
  if (x.m == 0) return x.e == FLOATEXP_ZERO_EXP;
  if (!std::isfinite(x.m)) return x.e == 0;
  return std::fabs(x.m) >= 0.5 && std::fabs(x.m) < 1;
}

struct binary_case {
  const char *a, *b;
};

const binary_case cases[] = {
    {"1.5", "-2.25"},
    {"3.1e-330", "7.7e-320"},  // both below double range, and their product far below
    {"-4.2e-2000", "9.9e-1990"},
    {"1e300", "1e300"},          // a product above double range
    {"1e-300", "1e-300"},        // a product below it
    {"2.5e-4900", "-3.5e4800"},  // a product back inside double range
    {"1e-1086", "1e-1086"},
    {"6.02e-9000", "1.6e-9000"},
    {"1e-20", "-1e-20"},  // a sum that cancels to 0
    {"0", "-7.5e-400"},
    {"0", "0"},
    {"1", "1e-400"},  // a term beyond the other's precision drops out
};

TEST(floatexp, products_quotients_and_sums_agree_with_mpfr) {
  for (const binary_case &c : cases) {
    SCOPED_TRACE(std::string(c.a) + " and " + c.b);
    mpf a(c.a), b(c.b), want;
    floatexp fa = floatexp_from_mpfr(a.v), fb = floatexp_from_mpfr(b.v);
    EXPECT_TRUE(close(fa, a.v));
    mpfr_mul(want.v, a.v, b.v, MPFR_RNDN);
    EXPECT_TRUE(close(floatexp_mul(fa, fb), want.v));
    EXPECT_TRUE(normal(floatexp_mul(fa, fb)));
    if (!mpfr_zero_p(b.v)) {
      mpfr_div(want.v, a.v, b.v, MPFR_RNDN);
      EXPECT_TRUE(close(floatexp_div(fa, fb), want.v));
    }
    // Sums lose at most the rounding of the larger term.
    mpfr_add(want.v, a.v, b.v, MPFR_RNDN);
    floatexp sum = floatexp_add(fa, fb);
    mpf got;
    to_mpfr(sum, got.v);
    mpfr_sub(got.v, got.v, want.v, MPFR_RNDN);
    mpf bound;
    mpfr_abs(bound.v, mpfr_cmpabs(a.v, b.v) > 0 ? a.v : b.v, MPFR_RNDN);
    mpfr_mul_2si(bound.v, bound.v, -52, MPFR_RNDN);
    EXPECT_LE(mpfr_cmpabs(got.v, bound.v), 0);
    EXPECT_TRUE(normal(sum));
    EXPECT_EQ(floatexp_less(fa, fb), mpfr_less_p(a.v, b.v));
    EXPECT_EQ(floatexp_less(fb, fa), mpfr_less_p(b.v, a.v));
  }
}

TEST(floatexp, crosses_the_double_limits_both_ways) {
  // 2^-1074 is the least subnormal; 2^-1100 is no double at all.
  floatexp tiny = floatexp_make(1.0, -1100);
  EXPECT_EQ(tiny.e, -1099);
  EXPECT_EQ(floatexp_to_double(tiny), 0.0);
  floatexp back = floatexp_mul(tiny, floatexp_make(1.0, 1100));
  EXPECT_EQ(floatexp_to_double(back), 1.0);
  EXPECT_EQ(floatexp_to_double(floatexp_make(1.0, -1074)), 0x1p-1074);
  EXPECT_EQ(floatexp_to_double(floatexp_make(-3.0, 1022)), -3 * 0x1p1022);
  EXPECT_TRUE(std::isinf(floatexp_to_double(floatexp_make(1.0, 1024))));
  // A subnormal double comes in with its full value.
  floatexp sub = floatexp_make(0x1p-1070 * 3, 0);
  EXPECT_EQ(sub.m, 0.75);
  EXPECT_EQ(sub.e, -1068);
  // log2 past the range.
  EXPECT_DOUBLE_EQ(floatexp_log2(floatexp_make(1.0, -16000)), -16000.0);
  EXPECT_EQ(floatexp_log2(floatexp_make(0.0, 5)), -INFINITY);
}

TEST(floatexp, zero_and_infinities_and_the_exponent_limits) {
  floatexp zero = floatexp_make(0.0, 12345), inf = floatexp_make(INFINITY, 7);
  floatexp x = floatexp_make(0.75, -5000);
  EXPECT_EQ(zero.e, FLOATEXP_ZERO_EXP);
  EXPECT_EQ(inf.e, 0);
  EXPECT_EQ(floatexp_add(zero, x).m, x.m);
  EXPECT_EQ(floatexp_add(zero, x).e, x.e);
  EXPECT_EQ(floatexp_mul(zero, x).m, 0.0);
  EXPECT_EQ(floatexp_mul(zero, zero).e, FLOATEXP_ZERO_EXP);
  EXPECT_EQ(floatexp_sub(x, x).m, 0.0);
  EXPECT_EQ(floatexp_sub(x, x).e, FLOATEXP_ZERO_EXP);
  EXPECT_TRUE(std::isinf(floatexp_mul(inf, x).m));
  EXPECT_TRUE(std::isinf(floatexp_add(inf, x).m));
  EXPECT_TRUE(std::isnan(floatexp_mul(inf, zero).m));
  EXPECT_TRUE(std::isnan(floatexp_sub(inf, inf).m));
  EXPECT_TRUE(floatexp_less(zero, x));
  EXPECT_TRUE(floatexp_less(x, inf));
  // Beyond the exponent limits a result is 0 or infinite, never a wrapped exponent.
  floatexp huge = floatexp_make(1.0, FLOATEXP_MAX_EXP - 1),
           small = floatexp_make(1.0, -FLOATEXP_MAX_EXP + 1);
  EXPECT_TRUE(std::isinf(floatexp_mul(huge, huge).m));
  EXPECT_EQ(floatexp_mul(small, small).m, 0.0);
  EXPECT_EQ(floatexp_mul(small, small).e, FLOATEXP_ZERO_EXP);
  EXPECT_TRUE(std::isinf(floatexp_div(huge, small).m));
  mpf m("-1e-100000"), z("0");
  EXPECT_TRUE(close(floatexp_from_mpfr(m.v), m.v));
  EXPECT_EQ(floatexp_from_mpfr(z.v).e, FLOATEXP_ZERO_EXP);
}

// Complex products and sums with a shared exponent, against MPFR part by part.
struct complex_case {
  const char *are, *aim, *bre, *bim;
};

const complex_case complex_cases[] = {
    {"-1.75", "0.03125", "0.5", "-2"},
    {"3e-700", "-1e-720", "-2e-650", "5e-651"},  // the parts far apart in size
    {"0", "4e-5000", "1e4000", "1e4000"},
    {"1e-310", "1e-310", "1e-310", "-1e-310"},
};

TEST(floatexp, complex_products_and_sums_agree_with_mpfr) {
  for (const complex_case &c : complex_cases) {
    SCOPED_TRACE(std::string(c.are) + " " + c.aim + "i and " + c.bre + " " + c.bim + "i");
    mpf ar(c.are), ai(c.aim), br(c.bre), bi(c.bim), re, im, t;
    floatexp_complex a = floatexp_complex_from_mpfr(ar.v, ai.v);
    floatexp_complex b = floatexp_complex_from_mpfr(br.v, bi.v);
    expect_complex_close(a, ar.v, ai.v);
    mpf_complex_mul(re, im, ar, ai, br, bi);
    expect_complex_close(floatexp_complex_mul(a, b), re.v, im.v);
    mpfr_add(re.v, ar.v, br.v, MPFR_RNDN);
    mpfr_add(im.v, ai.v, bi.v, MPFR_RNDN);
    expect_complex_close(floatexp_complex_add(a, b), re.v, im.v);
    // |a| and |re| + |im|.
    mpfr_hypot(t.v, ar.v, ai.v, MPFR_RNDN);
    EXPECT_TRUE(close(floatexp_complex_abs(a), t.v));
    mpfr_abs(re.v, ar.v, MPFR_RNDN);
    mpfr_abs(im.v, ai.v, MPFR_RNDN);
    mpfr_add(t.v, re.v, im.v, MPFR_RNDN);
    EXPECT_TRUE(close(floatexp_complex_magnitude(a), t.v));
  }
}

}  // namespace
