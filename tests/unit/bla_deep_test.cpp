// The extended-range reference orbit and approximation table: where doubles suffice they
// agree with the double orbit and table entry by entry; past the double range they keep
// the values that doubles flush to 0.
#include <gtest/gtest.h>

#include <cmath>

#include "perturb/bla.h"
#include "perturb/bla_deep.h"
#include "perturb/ref_orbit.h"
#include "perturb/ref_orbit_deep.h"

namespace {

const double ER2 = 524288.0 * 0.69314718055994530942;

// The deep render tests' 1e-20 view's nucleus (as bla_test takes it).
const char *const REF_RE = "-4.9470029063104093751569497415726201882589396926180602687e-02";
const char *const REF_IM = "6.7478757584467536401135094248390010085550105167631965153e-01";

struct mp2 {
  mpfr_t x, y;
  mp2(const char *re, const char *im, mpfr_prec_t prec) {
    mpfr_inits2(prec, x, y, (mpfr_ptr) nullptr);
    mpfr_set_str(x, re, 10, MPFR_RNDN);
    mpfr_set_str(y, im, 10, MPFR_RNDN);
  }
  ~mp2() { mpfr_clears(x, y, (mpfr_ptr) nullptr); }
};

double part(const floatexp_complex &z, int k) {
  return floatexp_to_double(k ? floatexp_complex_im(z) : floatexp_complex_re(z));
}

// |got - want| within rel of the larger part of want.
void expect_near(const floatexp_complex &got, const double want[2], double rel) {
  double scale = std::fmax(std::fabs(want[0]), std::fabs(want[1]));
  for (int k = 0; k < 2; ++k) EXPECT_NEAR(part(got, k), want[k], rel * scale) << k;
}

TEST(bla_deep, agrees_with_the_double_table_where_doubles_suffice) {
  mp2 ref(REF_RE, REF_IM, 200);
  double radius = 1e-20, c_max = 2 * radius;
  ref_orbit o;
  ref_orbit_compute(&o, ref.x, ref.y, ER2, radius * 1e-6, REF_ORBIT_MAX_ITERS);
  ref_orbit_deep d;
  ref_orbit_deep_compute(&d, ref.x, ref.y, ER2, floatexp_make(radius * 1e-6, 0),
                         REF_ORBIT_MAX_ITERS);
  ASSERT_EQ(d.length, o.length);
  ASSERT_EQ(d.final, o.final);
  ASSERT_GT(o.length, 1000);
  for (int i = 0; i <= o.length; ++i) {
    SCOPED_TRACE(i);
    expect_near(d.z[i], &o.z[2 * i], 0x1p-52);
  }
  bla_table t;
  bla_build(&t, &o, c_max);
  bla_deep_table dt;
  bla_deep_build(&dt, &d, floatexp_make(c_max, 0));
  ASSERT_EQ(dt.levels, t.levels);
  ASSERT_EQ(dt.entries.size(), t.entries.size());
  for (int l = 0; l <= t.levels; ++l) EXPECT_EQ(dt.start[l], t.start[l]);
  int valid = 0;
  for (size_t k = 0; k < t.entries.size(); ++k) {
    SCOPED_TRACE(k);
    const bla_entry &e = t.entries[k];
    const bla_deep_entry &f = dt.entries[k];
    expect_near(f.a, e.a, 1e-12);
    expect_near(f.b, e.b, 1e-12);
    EXPECT_NEAR(floatexp_to_double(f.r), e.r, 1e-9 * e.r);
    valid += e.r > 0;
  }
  EXPECT_GT(valid, 1000);
}

// c_ref = 1e-400 (1 + i): every iterate is c_ref (1 + O(1e-400)), which doubles flush to
// 0; a run of 2^l steps multiplies z by (2 c_ref)^(2^l), far below the double range too.
TEST(bla_deep, keeps_orbit_and_coefficients_past_the_double_range) {
  mp2 ref("1e-400", "1e-400", 1400);
  ref_orbit_deep d;
  ref_orbit_deep_compute(&d, ref.x, ref.y, ER2, floatexp_make(1.0, -1500), 64);
  ASSERT_EQ(d.length, 64);
  EXPECT_FALSE(d.final);
  EXPECT_EQ(d.z[0].e, FLOATEXP_ZERO_EXP);
  double log2_c = std::log2(1e-100) * 4;  // log2 1e-400
  for (int i = 1; i <= 64; ++i) {
    EXPECT_DOUBLE_EQ(d.z[i].re, d.z[i].im);
    EXPECT_NEAR(floatexp_log2(floatexp_complex_magnitude(d.z[i])), log2_c + 1, 1e-9);
  }
  floatexp c_max = floatexp_make(1.0, -1400);
  bla_deep_table dt;
  bla_deep_build(&dt, &d, c_max);
  ASSERT_EQ(dt.levels, 5);
  // |2 c_ref| = 2 sqrt(2) 1e-400.
  double log2_a1 = log2_c + 1.5;
  for (int l = 1; l <= dt.levels; ++l) {
    SCOPED_TRACE(l);
    const bla_deep_entry &e = dt.entries[dt.start[l]];
    EXPECT_NEAR(floatexp_log2(floatexp_complex_abs(e.a)), log2_a1 * (1 << l), 1e-6 * (1 << l));
    // B = 1 + A_y B_x: 1 to within the tiny A.
    EXPECT_DOUBLE_EQ(part(e.b, 0), 1.0);
    EXPECT_NEAR(part(e.b, 1), 0.0, 1e-300);
    // The first step's radius eps |2 c_ref| bounds the run's.
    EXPECT_GT(e.r.m, 0);
    EXPECT_LE(floatexp_log2(e.r), log2_a1 + std::log2(BLA_EPSILON) + 1e-9);
  }
}

}  // namespace
