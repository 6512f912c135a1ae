// The fixed-point orbit against a plain MPFR iteration at far more bits, read out as
// doubles; the rounding of the read-out at ties; the refusal before the integer limb
// would overflow.
#include "perturb/fixed_orbit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/mp_iterate.h"

namespace {

struct orbit_case {
  const char *re, *im;
  int iters;
};

// Points whose orbits stay near 0, return to it, creep out slowly, sit on the real axis,
// or escape; the doubles of every iterate must be those of MPFR at 2000 bits, in fixed
// point (300 bits) and past FIXED_ORBIT_LIMBS (1400 bits, in MPFR numbers).
TEST(fixed_orbit, iterates_are_the_doubles_nearest_the_orbit) {
  const orbit_case cases[] = {
      {"0", "0", 50},
      {"-0.12256116687665361", "0.74486176661974424", 3000},  // near the period-3 nucleus
      {"0.2500001", "0", 3000},                               // slow to leave
      {"-2", "0", 100},                                       // stays at 2
      {"-0.75", "1e-30", 3000},                               // along the needle's neck
      {"-1.2", "0.3", 200},                                   // escapes
      {"-0.0494700290631040937516922267273536301187457124882248793181049402326421947726",
       "0.67478757584467536401139205313059765633477070682240348069799979479099419834", 3000},
  };
  const mpfr_prec_t precisions[] = {300, 1400};
  for (mpfr_prec_t prec : precisions)
    for (const orbit_case &c : cases) {
      mpfr_t cx, cy;
      mpfr_inits2(300, cx, cy, (mpfr_ptr) nullptr);
      mpfr_set_str(cx, c.re, 10, MPFR_RNDN);
      mpfr_set_str(cy, c.im, 10, MPFR_RNDN);
      fixed_orbit f;
      fixed_orbit_start(&f, cx, cy, prec);
      EXPECT_EQ(f.mp, prec > 1000);
      mp_orbit m;
      mp_orbit_init(&m, cx, cy, 2000);
      double re, im;
      fixed_orbit_get(&f, &re, &im);
      EXPECT_EQ(re, 0.0);
      EXPECT_EQ(im, 0.0);
      int k = 1;
      for (; k <= c.iters; ++k) {
        if (!fixed_orbit_step(&f)) break;
        fixed_orbit_get(&f, &re, &im);
        ASSERT_EQ(re, mpfr_get_d(m.z_re, MPFR_RNDN))
            << c.re << " " << c.im << " at " << k << ", " << prec << " bits";
        ASSERT_EQ(im, mpfr_get_d(m.z_im, MPFR_RNDN))
            << c.re << " " << c.im << " at " << k << ", " << prec << " bits";
        if (!(re * re + im * im < 1e12)) break;
        mp_orbit_step(&m);
      }
      mp_orbit_clear(&m);
      fixed_orbit_clear(&f);
      mpfr_clears(cx, cy, (mpfr_ptr) nullptr);
    }
}

struct rounding_case {
  const char *re;  // in binary
  double nearest;
};

// z_1 = c: the read-out rounds to nearest with ties to even, and bits below the double's
// reach break a tie.
TEST(fixed_orbit, read_out_rounds_to_nearest) {
  const rounding_case cases[] = {
      {"1.00000000000000000000000000000000000000000000000000001", 1.0},  // 1 + 2^-53: tie, even
      {"1.00000000000000000000000000000000000000000000000000011",
       1.0 + 0x1p-51},  // tie, up to even
      {"1.000000000000000000000000000000000000000000000000000010000000000000000000000000001",
       1.0 + 0x1p-52},  // above the tie
      {"-0.0000000000000000000000000000000000000000000000000000000000000000000001", -0x1p-70},
  };
  for (const rounding_case &c : cases) {
    mpfr_t cx, cy;
    mpfr_inits2(200, cx, cy, (mpfr_ptr) nullptr);
    mpfr_set_str(cx, c.re, 2, MPFR_RNDN);
    mpfr_set_ui(cy, 0, MPFR_RNDN);
    fixed_orbit f;
    fixed_orbit_start(&f, cx, cy, 200);
    ASSERT_TRUE(fixed_orbit_step(&f));
    double re, im;
    fixed_orbit_get(&f, &re, &im);
    EXPECT_EQ(re, c.nearest) << c.re;
    EXPECT_EQ(re, mpfr_get_d(cx, MPFR_RNDN)) << c.re;
    EXPECT_EQ(im, 0.0);
    fixed_orbit_clear(&f);
    mpfr_clears(cx, cy, (mpfr_ptr) nullptr);
  }
}

// c = 50000: z_2 = 2.5e9 + 5e4 is past 2^31, so the step after it is refused and the
// iterate stays readable, in fixed point and in MPFR numbers alike.
TEST(fixed_orbit, refuses_the_step_the_integer_limb_cannot_hold) {
  const mpfr_prec_t precisions[] = {100, 1400};
  for (mpfr_prec_t prec : precisions) {
    mpfr_t cx, cy;
    mpfr_inits2(100, cx, cy, (mpfr_ptr) nullptr);
    mpfr_set_ui(cx, 50000, MPFR_RNDN);
    mpfr_set_ui(cy, 0, MPFR_RNDN);
    fixed_orbit f;
    fixed_orbit_start(&f, cx, cy, prec);
    ASSERT_TRUE(fixed_orbit_step(&f)) << prec;
    ASSERT_TRUE(fixed_orbit_step(&f)) << prec;
    EXPECT_FALSE(fixed_orbit_step(&f)) << prec;
    double re, im;
    fixed_orbit_get(&f, &re, &im);
    EXPECT_EQ(re, 50000.0 * 50000.0 + 50000.0) << prec;
    EXPECT_EQ(im, 0.0) << prec;
    fixed_orbit_clear(&f);
    mpfr_clears(cx, cy, (mpfr_ptr) nullptr);
  }
}

}  // namespace
