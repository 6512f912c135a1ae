// The nucleus found in doubles by perturbation: where it lands against the nuclei of
// known components and of a deep minibrot, the slope it reports against the derivative
// of a plain MPFR orbit, and the end of the reference orbit at its period.
#include "perturb/nucleus_fit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/log.h"
#include "parse/parse.h"
#include "perturb/nucleus.h"
#include "perturb/ref_orbit.h"
#include "perturb/ref_orbit_deep.h"
#include "support/capture.h"
#include "support/fixtures.h"
#include "support/kfr_1e50.h"
#include "support/mp_iterate.h"
#include "view/view.h"

namespace {

const double ER2 = 524288.0 * 0.69314718055994530942;

double abs_of(const mpfr_t re, const mpfr_t im) {
  return std::hypot(mpfr_get_d(re, MPFR_RNDN), mpfr_get_d(im, MPFR_RNDN));
}

// |dz_p/dc| of the plain MPFR orbit of c at its precision (dz_p of mp_orbit, by c).
double mp_slope(const mpfr_t cx, const mpfr_t cy, unsigned period) {
  mp_orbit o;
  mp_orbit_init(&o, cx, cy, mpfr_get_prec(cx));
  while (o.k < (long)period) mp_orbit_step(&o);
  double s = abs_of(o.dz_re, o.dz_im);
  mp_orbit_clear(&o);
  return s;
}

// cx, cy, r at 53 bits from doubles.
void start_at(mpfr_t cx, mpfr_t cy, mpfr_t r, double re, double im, double radius) {
  mpfr_inits2(53, cx, cy, r, (mpfr_ptr) nullptr);
  mpfr_set_d(cx, re, MPFR_RNDN);
  mpfr_set_d(cy, im, MPFR_RNDN);
  mpfr_set_d(r, radius, MPFR_RNDN);
}

struct fit_case {
  unsigned period;
  double start_re, start_im, radius;
  double nucleus_re, nucleus_im;
};

TEST(nucleus_fit, lands_on_known_nuclei_with_their_slope) {
  const fit_case cases[] = {
      {1, -0.01, 0.02, 0.05, 0, 0},
      {2, -1.01, 0.003, 0.02, -1, 0},
      {3, -0.12, 0.74, 0.01, -0.12256116687665, 0.74486176661974},
      {3, -1.75, 0, 0.01, -1.7548776662466927, 0},
  };
  for (const fit_case &c : cases) {
    mpfr_t cx, cy, r;
    start_at(cx, cy, r, c.start_re, c.start_im, c.radius);
    nucleus_fit f;
    ASSERT_TRUE(nucleus_fit_find(&f, cx, cy, r, 100000)) << "period " << c.period;
    EXPECT_EQ(f.period, c.period);
    EXPECT_EQ(mpfr_get_prec(cx), 106);
    EXPECT_EQ(mpfr_get_prec(cy), 106);
    EXPECT_NEAR(mpfr_get_d(cx, MPFR_RNDN), c.nucleus_re, 1e-13) << "period " << c.period;
    EXPECT_NEAR(mpfr_get_d(cy, MPFR_RNDN), c.nucleus_im, 1e-13) << "period " << c.period;
    double slope = std::ldexp(f.slope.m, f.slope.e);
    EXPECT_NEAR(slope, mp_slope(cx, cy, c.period), 1e-9 * slope) << "period " << c.period;
    mpfr_clears(cx, cy, r, (mpfr_ptr) nullptr);
  }
}

struct refusal_case {
  double start_re, start_im, radius;
  unsigned limit;
};

// No period tried; a box outside the set; a period above the limit. The point stays as
// it was, precision and all, and no period is reported.
TEST(nucleus_fit, refuses_what_it_cannot_find_and_keeps_the_point) {
  const refusal_case cases[] = {
      {-0.1, 0.1, 0.1, 0},
      {2.0, 2.0, 1e-3, 100000},
      {-0.12256, 0.74486, 0.001, 2},
  };
  for (const refusal_case &c : cases) {
    mpfr_t cx, cy, r;
    start_at(cx, cy, r, c.start_re, c.start_im, c.radius);
    nucleus_fit f;
    EXPECT_FALSE(nucleus_fit_find(&f, cx, cy, r, c.limit)) << c.start_re << " " << c.start_im;
    EXPECT_EQ(f.period, 0u);
    EXPECT_EQ(mpfr_cmp_d(cx, c.start_re), 0);
    EXPECT_EQ(mpfr_cmp_d(cy, c.start_im), 0);
    EXPECT_EQ(mpfr_get_prec(cx), 53);
    mpfr_clears(cx, cy, r, (mpfr_ptr) nullptr);
  }
}

// The minibrot at the centre of the 1e-50 kfr benchmark view: period 86614, about
// 1.8e-60 across. Its orbit's rounding at the view's 200 bits grows to about 1e-27 over
// a period, which would hide the nucleus (a fit against that orbit landed 8e-59 off,
// outside the minibrot). The fit must come as close as the MPFR refinement within the
// offset's rounding, and the reference orbit must end at the period as a return.
TEST(nucleus_fit, deep_minibrot_within_the_offsets_rounding) {
  mpfr_t cx, cy, r, nx, ny, size;
  mpfr_inits2(200, cx, cy, r, nx, ny, (mpfr_ptr) nullptr);
  mpfr_init2(size, 53);
  kfr_1e50_box(cx, cy, r);
  mpfr_set(nx, cx, MPFR_RNDN);
  mpfr_set(ny, cy, MPFR_RNDN);
  const unsigned period = 86614;
  nucleus_fit f;
  ASSERT_TRUE(nucleus_fit_find(&f, cx, cy, r, 100000));
  ASSERT_EQ(f.period, period);
  ASSERT_TRUE(nucleus_refine(period, nx, ny, size));
  mpfr_t d;
  mpfr_init2(d, 2000);
  mpfr_sub(d, cx, nx, MPFR_RNDN);
  double dx = mpfr_get_d(d, MPFR_RNDN);
  mpfr_sub(d, cy, ny, MPFR_RNDN);
  double dy = mpfr_get_d(d, MPFR_RNDN);
  EXPECT_LT(std::hypot(dx, dy), 2e-50 * 0x1p-45) << "from the MPFR nucleus";
  mpfr_clear(d);

  // Pixels of a 320x180 view: spacing 2r/180. The orbit lies far closer to 0 after the
  // period than slope times that, and stays so for further periods.
  double slope = std::ldexp(f.slope.m, f.slope.e);
  EXPECT_NEAR(slope, mp_slope(cx, cy, period), 1e-6 * slope);
  const double zero = 2 * 2e-50 / 180 * 0x1p-10;
  mp_orbit o;
  mp_orbit_init(&o, cx, cy, mpfr_get_prec(cx));
  for (unsigned k = 1; k <= 2; ++k) {
    while (o.k < (long)(k * period)) mp_orbit_step(&o);
    EXPECT_LT(abs_of(o.z_re, o.z_im), slope * zero * 0x1p-20) << "after " << k << " periods";
  }
  mp_orbit_clear(&o);

  // The reference orbit ends at the period when given it, and runs on without.
  ref_orbit with, without;
  ref_orbit_compute(&with, cx, cy, ER2, zero, 2 * period, (int)period, slope * zero);
  EXPECT_TRUE(with.final);
  EXPECT_EQ(with.length, (int)period);
  ref_orbit_compute(&without, cx, cy, ER2, zero, period + 1000);
  EXPECT_FALSE(without.final);
  EXPECT_EQ(without.length, (int)period + 1000);
  mpfr_clears(cx, cy, r, nx, ny, size, (mpfr_ptr) nullptr);
}

// Past the doubles' range the search runs in extended range: the 4e533 kfr benchmark's
// centre pixel at 160x90 finds its period-52859 nucleus, whose orbit comes back within
// far less than slope times the pixel spacing (1e-533 across: MPFR numbers compare) and
// ends there as a return.
TEST(nucleus_fit, extended_range_past_the_doubles) {
  log_target = stderr;
  log_level = LOG_WARN;
  view v;
  view_init(&v);
  ASSERT_TRUE(load_parameter_file(
      fixture_path("kfr/LegalizeAdulthood_benchmarks_4e533.kfr").c_str(), nullptr, &v));
  mpfr_t cx, cy;
  mpfr_inits2(53, cx, cy, (mpfr_ptr) nullptr);
  pixel_to_complex(cx, cy, 160, 90, &v, 80.5, 45.5);
  const mpfr_prec_t start = mpfr_get_prec(cx);
  nucleus_fit f;
  ASSERT_TRUE(nucleus_fit_find(&f, cx, cy, v.radius, 100000));
  EXPECT_EQ(f.period, 52859u);
  EXPECT_EQ(mpfr_get_prec(cx), 2 * start);
  // slope * spacing * 2^-20 against |Z_p|, both in MPFR.
  mpfr_t bound, zp;
  mpfr_inits2(64, bound, zp, (mpfr_ptr) nullptr);
  mpfr_mul_d(bound, v.radius, 2.0 / 90 * 0x1p-20 * f.slope.m, MPFR_RNDN);
  mpfr_mul_2si(bound, bound, f.slope.e, MPFR_RNDN);
  mp_orbit o;
  mp_orbit_init(&o, cx, cy, mpfr_get_prec(cx));
  while (o.k < (long)f.period) mp_orbit_step(&o);
  mpfr_hypot(zp, o.z_re, o.z_im, MPFR_RNDN);
  EXPECT_LT(mpfr_cmp(zp, bound), 0) << mpfr_get_d_2exp(nullptr, zp, MPFR_RNDN);
  mp_orbit_clear(&o);
  floatexp zero = floatexp_from_mpfr(bound);
  ref_orbit_deep d;
  ref_orbit_deep_compute(&d, cx, cy, ER2, floatexp_make(0, 0), 2 * (int)f.period, (int)f.period,
                         zero);
  EXPECT_TRUE(d.final);
  EXPECT_EQ(d.length, (int)f.period);
  mpfr_clears(cx, cy, bound, zp, (mpfr_ptr) nullptr);
  view_clear(&v);
}

}  // namespace

// A box whose period lies beyond what the work bound affords at this precision: at
// 1e-30000 (100,000 bits) the search stops after 28,688 iterations of the centre's orbit,
// a few seconds, instead of running on towards the period limit for minutes, and the
// start stays where it was for the caller's fall-back to the centre.
TEST(nucleus_fit, box_search_gives_up_at_its_work_bound) {
  view v;
  view_init(&v);
  const std::string kfr = fixture_path("kfr/LegalizeAdulthood_benchmarks_1e1086.kfr");
  bool loaded = false;
  capture_log([&] { loaded = load_parameter_file(kfr.c_str(), nullptr, &v); });
  ASSERT_TRUE(loaded);
  mpfr_set_str(v.radius, "1e-30000", 10, MPFR_RNDN);
  mpfr_t cx, cy;
  mpfr_inits2(center_precision(v.radius), cx, cy, (mpfr_ptr) nullptr);
  mpfr_set(cx, v.re, MPFR_RNDN);
  mpfr_set(cy, v.im, MPFR_RNDN);
  mpfr_t x0, y0;
  mpfr_inits2(mpfr_get_prec(cx), x0, y0, (mpfr_ptr) nullptr);
  mpfr_set(x0, cx, MPFR_RNDN);
  mpfr_set(y0, cy, MPFR_RNDN);
  nucleus_fit f;
  EXPECT_FALSE(nucleus_fit_find(&f, cx, cy, v.radius, 100000));
  EXPECT_EQ(f.period, 0u);
  EXPECT_TRUE(mpfr_equal_p(cx, x0) && mpfr_equal_p(cy, y0));
  mpfr_clears(cx, cy, x0, y0, (mpfr_ptr) nullptr);
  view_clear(&v);
}
