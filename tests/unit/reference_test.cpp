/*
 * Checks the reference orbit code against known bit patterns, an oracle orbit from the test
 * support and hand-worked values. A reference is created, started with c, z and dz, then advanced;
 * each advance fills a staging buffer of 32-bit words, from which double_join rebuilds the doubles
 * to compare. Split and join have their own test, since the orbit checks rest on double_join.
 */
#include "perturb/reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "support/mp.h"
#include "support/mp_iterate.h"

struct split_case {
  double value;
  uint32_t lo, hi;
};

TEST(reference, double_split_is_bit_exact) {
  const split_case cases[] = {
      {1.0, 0x00000000u, 0x3FF00000u},
      {-2.0, 0x00000000u, 0xC0000000u},
      {-0.0, 0x00000000u, 0x80000000u},
      {std::nextafter(1.0, 2.0), 0x00000001u, 0x3FF00000u},
      {std::numeric_limits<double>::denorm_min(), 0x00000001u, 0x00000000u},
      {std::numeric_limits<double>::infinity(), 0x00000000u, 0x7FF00000u},
      {0.1, 0x9999999Au, 0x3FB99999u},
  };
  for (const split_case &c : cases) {
    // The fill pattern shows up if double_split leaves a word unwritten.
    uint32_t lo = 0xdeadbeef, hi = 0xdeadbeef;
    double_split(c.value, &lo, &hi);
    EXPECT_EQ(lo, c.lo) << c.value;
    EXPECT_EQ(hi, c.hi) << c.value;
    double back = double_join(lo, hi);
    // Bytes are compared because == would take -0.0 for 0.0 and miss a lost sign.
    EXPECT_EQ(memcmp(&back, &c.value, sizeof back), 0) << c.value;
  }
}

// Advances a reference from iteration 1 (z = c, dz = 1) for the given number of steps and
// compares every staged texel with the oracle's orbit rounded to doubles.
static void check_advance(const char *c_re, const char *c_im, mpfr_prec_t prec, bool de,
                          int steps) {
  mpfr_t cr, ci, one, zero;
  mpfr_inits2(prec, cr, ci, (mpfr_ptr)0);
  mpfr_inits2(53, one, zero, (mpfr_ptr)0);
  mpfr_set_str(cr, c_re, 10, MPFR_RNDN);
  mpfr_set_str(ci, c_im, 10, MPFR_RNDN);
  mpfr_set_ui(one, 1, MPFR_RNDN);
  mpfr_set_ui(zero, 0, MPFR_RNDN);
  reference r;
  reference_create(&r);
  mp_complex z(cr, ci), dz(one, zero);
  reference_start(&r, cr, ci, &z, &dz);
  mp_orbit o;
  mp_orbit_init(&o, cr, ci, prec);
  static uint32_t staging[REFERENCE_STAGING_WORDS];
  for (int step = 0; step < steps; ++step) {
    // Refilled before each advance, so values left by the previous one can't pass for new ones.
    for (uint32_t &w : staging) w = 0xdeadbeefu;
    reference_advance(&r, de, staging);
    for (int i = 0; i < REFERENCE_ITERS; ++i) {
      // A texel is four words: low and high half of the real part, then of the imaginary part. Row
      // 0 holds z; dz starts REFERENCE_ROW_WORDS further on.
      const uint32_t *z = &staging[4 * i];
      const uint32_t *dz = &staging[REFERENCE_ROW_WORDS + 4 * i];
      ASSERT_EQ(double_join(z[0], z[1]), mpfr_get_d(o.z_re, MPFR_RNDN)) << "k " << o.k;
      ASSERT_EQ(double_join(z[2], z[3]), mpfr_get_d(o.z_im, MPFR_RNDN)) << "k " << o.k;
      if (de) {
        ASSERT_EQ(double_join(dz[0], dz[1]), mpfr_get_d(o.dz_re, MPFR_RNDN)) << "k " << o.k;
        ASSERT_EQ(double_join(dz[2], dz[3]), mpfr_get_d(o.dz_im, MPFR_RNDN)) << "k " << o.k;
      } else {
        for (int j = 0; j < 4; ++j) ASSERT_EQ(dz[j], 0xdeadbeefu) << "row 1 untouched";
      }
      // The oracle runs on across advances, so the second advance must continue where the first
      // stopped.
      mp_orbit_step(&o);
    }
  }
  mp_orbit_clear(&o);
  reference_destroy(&r);
  mpfr_clears(cr, ci, one, zero, (mpfr_ptr)0);
}

TEST(reference, advance_follows_orbit_in_period_three_bulb) {
  check_advance("-0.12", "0.74", 200, true, 2);
}

TEST(reference, advance_without_de_leaves_row_one) {
  check_advance("-0.12", "0.74", 200, false, 1);
}

// On the chaotic real interval every lost bit doubles each iteration: a reference that
// worked at 53 bits anywhere would be far off by the second step.
TEST(reference, advance_keeps_full_precision) { check_advance("-1.9", "0", 1000, true, 3); }

// A reference that escapes keeps being advanced without a test, into infinity as doubles.
TEST(reference, advance_without_escape_test) {
  mpfr_t c, one, zero;
  mpfr_inits2(64, c, one, zero, (mpfr_ptr)0);
  mpfr_set_ui(c, 2, MPFR_RNDN);
  mpfr_set_ui(one, 1, MPFR_RNDN);
  mpfr_set_ui(zero, 0, MPFR_RNDN);
  reference r;
  reference_create(&r);
  mp_complex z(c, zero), dz(one, zero);
  reference_start(&r, c, zero, &z, &dz);
  static uint32_t staging[REFERENCE_STAGING_WORDS];
  reference_advance(&r, true, staging);
  // Squaring and adding 2 gives 4 + 2 = 6, 36 + 2 = 38, 1444 + 2 = 1446.
  const double want[4] = {2, 6, 38, 1446};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(double_join(staging[4 * i], staging[4 * i + 1]), want[i]);
  // The derivatives before it are 1, 2 * 2 * 1 + 1 = 5 and 2 * 6 * 5 + 1 = 61; word 12 starts the
  // fourth texel.
  EXPECT_EQ(double_join(staging[REFERENCE_ROW_WORDS + 12], staging[REFERENCE_ROW_WORDS + 13]),
            4637.0);  // dz_4 = 2 * 38 * 61 + 1
  // The value roughly squares each time and leaves the double range by the eleventh iteration; NaN
  // would pass here too.
  EXPECT_FALSE(std::isfinite(double_join(staging[4 * 255], staging[4 * 255 + 1])));
  reference_destroy(&r);
  mpfr_clears(c, one, zero, (mpfr_ptr)0);
}
