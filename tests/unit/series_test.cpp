#include "perturb/series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/mp.h"
#include "support/mp_iterate.h"

// A series record run for a reference given as doubles at prec bits.
struct series_fixture {
  series s;
  mpfr_t re, im, radius;
  double coeffs[12];
  int n;
  series_fixture(double ref_re, double ref_im, double r, bool approx, bool de,
                 mpfr_prec_t prec = 53) {
    series_create(&s);
    mpfr_inits2(prec, re, im, (mpfr_ptr)0);
    mpfr_init2(radius, 53);
    mpfr_set_d(re, ref_re, MPFR_RNDN);
    mpfr_set_d(im, ref_im, MPFR_RNDN);
    mpfr_set_d(radius, r, MPFR_RNDN);
    for (double &c : coeffs) c = -99;
    n = series_run(&s, re, im, radius, approx, de, coeffs);
  }
  ~series_fixture() {
    series_destroy(&s);
    mpfr_clears(re, im, radius, (mpfr_ptr)0);
  }
};

static void expect_coeffs(const double got[12], const double want[12], const char *what) {
  for (int i = 0; i < 12; ++i) EXPECT_EQ(got[i], want[i]) << what << ": coefficient " << i;
}

TEST(series, approx_off_starts_at_one) {
  series_fixture f(-0.5, 0.25, 1e-3, false, true, 120);
  EXPECT_EQ(f.n, 1);
  const double want[12] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  expect_coeffs(f.coeffs, want, "approx off");
  EXPECT_TRUE(series_gpu_path_ok(f.coeffs, true));
  mp_complex z, dz;
  series_hand_over(&f.s, &z, &dz);
  EXPECT_EQ(mpfr_get_prec(z.re), 120);
  EXPECT_EQ(mpfr_get_prec(dz.im), 120);
  EXPECT_TRUE(mpfr_equal_p(z.re, f.re));
  EXPECT_TRUE(mpfr_equal_p(z.im, f.im));
  EXPECT_EQ(mpfr_cmp_ui(dz.re, 1), 0);
  EXPECT_TRUE(mpfr_zero_p(dz.im));
  // Every pixel then starts with eps = delta, eta = 0.
  mpfr_t d_re, d_im;
  mpfr_inits2(128, d_re, d_im, (mpfr_ptr)0);
  mpfr_set_d(d_re, 3e-4, MPFR_RNDN);
  mpfr_set_d(d_im, -2e-4, MPFR_RNDN);
  double out[6];
  series_eval(&f.s, d_re, d_im, true, out);
  const double want_out[6] = {3e-4, -2e-4, 3e-4, -2e-4, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], want_out[i]) << i;
  mpfr_clears(d_re, d_im, (mpfr_ptr)0);
}

struct run_case {
  const char *name;
  double ref_re, ref_im, radius;
  bool de;
  int n;
  double coeffs[12];
};

TEST(series, coefficient_loop_known_answers) {
  const run_case cases[] = {
      // Iteration 2 (A = 1, B = 1, C = 0) has rho = 0; iteration 3 has C = 2, rho = 4e-20.
      {"reference 0", 0, 0, 1e-5, true, 2, {1, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0}},
      {"reference 0 without de", 0, 0, 1e-5, false, 2, {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // Z' = 12: |Z'|^2 = 144 > 5.
      {"reference 3", 3, 0, 1e-5, true, 1, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // Below 7.07e-11 both tests pass for ever: the loop stops at its bound.
      {"bounded", 0, 0, 1e-20, true, SERIES_MAX_ITERS, {1, 0, 1, 0, 2, 0, 2, 0, 6, 0, 20, 0}},
  };
  for (const run_case &c : cases) {
    series_fixture f(c.ref_re, c.ref_im, c.radius, true, c.de);
    EXPECT_EQ(f.n, c.n) << c.name;
    expect_coeffs(f.coeffs, c.coeffs, c.name);
  }
}

TEST(series, bound_shrinks_with_precision) {
  const int cases[][2] = {{53, SERIES_MAX_ITERS}, {1024, SERIES_MAX_ITERS},
                          {1025, 65472},          {4096, 16384},
                          {16384, 4096},          {1 << 20, 4096}};
  for (const auto &c : cases) EXPECT_EQ(series_max_iters(c[0]), c[1]) << c[0] << " bits";
  // The loop stops at the bound of the reference's precision.
  series_fixture f(0, 0, 1e-20, true, false, 8192);
  EXPECT_EQ(f.n, 8192);
  const double want[12] = {1, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0};
  expect_coeffs(f.coeffs, want, "8192 bits");
}

// At the bound for reference 0 the coefficients are A, B, C = 1, 1, 2 and U, V, W = 2, 6,
// 20; far outside the view every term of both polynomials shows.
TEST(series, eval_polynomials) {
  series_fixture f(0, 0, 1e-20, true, true);
  struct eval_case {
    double d_re, d_im, eps_re, eps_im, eta_re, eta_im;
  };
  const eval_case cases[] = {
      {0.5, 0, 0.5 + 0.25 + 2 * 0.125, 0, 2 * 0.5 + 6 * 0.25 + 20 * 0.125, 0},
      {0, 0.5, -0.25, 0.5 - 2 * 0.125, -6 * 0.25, 2 * 0.5 - 20 * 0.125},
  };
  mpfr_t d_re, d_im;
  mpfr_inits2(53, d_re, d_im, (mpfr_ptr)0);
  for (const eval_case &c : cases) {
    mpfr_set_d(d_re, c.d_re, MPFR_RNDN);
    mpfr_set_d(d_im, c.d_im, MPFR_RNDN);
    double out[6];
    series_eval(&f.s, d_re, d_im, true, out);
    const double want[6] = {c.d_re, c.d_im, c.eps_re, c.eps_im, c.eta_re, c.eta_im};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], want[i]) << c.d_re << "," << c.d_im << " " << i;
    series_eval(&f.s, d_re, d_im, false, out);
    EXPECT_EQ(out[2], c.eps_re);
    EXPECT_EQ(out[4], 0) << "no eta without de";
    EXPECT_EQ(out[5], 0) << "no eta without de";
  }
  mpfr_clears(d_re, d_im, (mpfr_ptr)0);
}

struct path_case {
  int index;
  double value;
  bool de;
  bool gpu;
};

TEST(series, gpu_path_boundary) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const path_case cases[] = {
      {0, 1e144, false, true},
      {3, -1e144, false, true},
      {0, std::nextafter(1e144, inf), false, false},
      {5, -std::nextafter(1e144, inf), false, false},
      {2, inf, false, false},
      {4, -inf, false, false},
      {1, nan, false, false},
      {7, nan, false, true},  // U, V, W are not used without de
      {7, nan, true, false},
      {11, inf, true, false},
      {11, 1e144, true, true},
  };
  for (const path_case &c : cases) {
    double coeffs[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    coeffs[c.index] = c.value;
    EXPECT_EQ(series_gpu_path_ok(coeffs, c.de), c.gpu)
        << "coeffs[" << c.index << "] = " << c.value << (c.de ? " with de" : "");
  }
}

// Perturbation iterated directly at high precision from eps_1 = delta, eta_1 = 0:
//   eps_{k+1} = 2 Z_k eps_k + eps_k^2 + delta
//   eta_{k+1} = 2 (Z_k eta_k + eps_k DZ_k + eps_k eta_k)
// against the series value at the iteration the loop stopped at.
TEST(series, matches_direct_perturbation) {
  const mpfr_prec_t prec = 300;
  const double radius = 1e-30;
  series_fixture f(0, 1, radius, true, true, prec);  // the Misiurewicz point i
  ASSERT_GT(f.n, 20) << "a reference that makes the series skip something";
  ASSERT_LT(f.n, SERIES_MAX_ITERS);
  EXPECT_TRUE(series_gpu_path_ok(f.coeffs, true));

  mpfr_t d_re, d_im;
  mpfr_inits2(prec, d_re, d_im, (mpfr_ptr)0);
  mpfr_set_d(d_re, 0.6 * radius, MPFR_RNDN);
  mpfr_set_d(d_im, -0.7 * radius, MPFR_RNDN);
  double out[6];
  series_eval(&f.s, d_re, d_im, true, out);
  EXPECT_EQ(out[0], 0.6 * radius);
  EXPECT_EQ(out[1], -0.7 * radius);

  // Reference orbit from the oracle, perturbation in MPFR.
  mp_orbit o;
  mp_orbit_init(&o, f.re, f.im, prec);
  mpfr_t e_re, e_im, h_re, h_im, a, b, c, d;
  mpfr_inits2(prec, e_re, e_im, h_re, h_im, a, b, c, d, (mpfr_ptr)0);
  mpfr_set(e_re, d_re, MPFR_RNDN);
  mpfr_set(e_im, d_im, MPFR_RNDN);
  mpfr_set_ui(h_re, 0, MPFR_RNDN);
  mpfr_set_ui(h_im, 0, MPFR_RNDN);
  while (o.k < f.n) {
    // eta' = 2 ((Z + eps) eta + eps DZ)
    mpfr_add(a, o.z_re, e_re, MPFR_RNDN);
    mpfr_add(b, o.z_im, e_im, MPFR_RNDN);
    mpfr_mul(c, a, h_re, MPFR_RNDN);
    mpfr_mul(d, b, h_im, MPFR_RNDN);
    mpfr_sub(c, c, d, MPFR_RNDN);
    mpfr_mul(d, a, h_im, MPFR_RNDN);
    mpfr_mul(b, b, h_re, MPFR_RNDN);
    mpfr_add(d, d, b, MPFR_RNDN);  // (c, d) = (Z + eps) eta
    mpfr_mul(a, e_re, o.dz_re, MPFR_RNDN);
    mpfr_mul(b, e_im, o.dz_im, MPFR_RNDN);
    mpfr_sub(a, a, b, MPFR_RNDN);
    mpfr_add(c, c, a, MPFR_RNDN);
    mpfr_mul(a, e_re, o.dz_im, MPFR_RNDN);
    mpfr_mul(b, e_im, o.dz_re, MPFR_RNDN);
    mpfr_add(a, a, b, MPFR_RNDN);
    mpfr_add(d, d, a, MPFR_RNDN);
    mpfr_mul_ui(h_re, c, 2, MPFR_RNDN);
    mpfr_mul_ui(h_im, d, 2, MPFR_RNDN);
    // eps' = (2 Z + eps) eps + delta
    mpfr_mul_ui(a, o.z_re, 2, MPFR_RNDN);
    mpfr_add(a, a, e_re, MPFR_RNDN);
    mpfr_mul_ui(b, o.z_im, 2, MPFR_RNDN);
    mpfr_add(b, b, e_im, MPFR_RNDN);
    mpfr_mul(c, a, e_re, MPFR_RNDN);
    mpfr_mul(d, b, e_im, MPFR_RNDN);
    mpfr_sub(c, c, d, MPFR_RNDN);
    mpfr_mul(d, a, e_im, MPFR_RNDN);
    mpfr_mul(b, b, e_re, MPFR_RNDN);
    mpfr_add(d, d, b, MPFR_RNDN);
    mpfr_add(e_re, c, d_re, MPFR_RNDN);
    mpfr_add(e_im, d, d_im, MPFR_RNDN);
    mp_orbit_step(&o);
  }
  double eps = std::hypot(mpfr_get_d(e_re, MPFR_RNDN), mpfr_get_d(e_im, MPFR_RNDN));
  double eta = std::hypot(mpfr_get_d(h_re, MPFR_RNDN), mpfr_get_d(h_im, MPFR_RNDN));
  ASSERT_GT(eps, 0);
  ASSERT_GT(eta, 0);
  EXPECT_NEAR(out[2], mpfr_get_d(e_re, MPFR_RNDN), 1e-12 * eps);
  EXPECT_NEAR(out[3], mpfr_get_d(e_im, MPFR_RNDN), 1e-12 * eps);
  EXPECT_NEAR(out[4], mpfr_get_d(h_re, MPFR_RNDN), 1e-9 * eta);
  EXPECT_NEAR(out[5], mpfr_get_d(h_im, MPFR_RNDN), 1e-9 * eta);

  // The hand-over is the reference orbit and its derivative at iteration n.
  mp_complex z, dz;
  series_hand_over(&f.s, &z, &dz);
  EXPECT_EQ(mpfr_get_prec(z.re), prec);
  EXPECT_EQ(mpfr_get_d(z.re, MPFR_RNDN), mpfr_get_d(o.z_re, MPFR_RNDN));
  EXPECT_EQ(mpfr_get_d(z.im, MPFR_RNDN), mpfr_get_d(o.z_im, MPFR_RNDN));
  EXPECT_EQ(mpfr_get_d(dz.re, MPFR_RNDN), mpfr_get_d(o.dz_re, MPFR_RNDN));
  EXPECT_EQ(mpfr_get_d(dz.im, MPFR_RNDN), mpfr_get_d(o.dz_im, MPFR_RNDN));

  // eta = d eps / d delta - A: U = 2B and V = 3C.
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(f.coeffs[6 + i], 2 * f.coeffs[2 + i], 1e-12 * std::fabs(f.coeffs[6 + i])) << i;
    EXPECT_NEAR(f.coeffs[8 + i], 3 * f.coeffs[4 + i], 1e-12 * std::fabs(f.coeffs[8 + i])) << i;
  }
  mp_orbit_clear(&o);
  mpfr_clears(d_re, d_im, e_re, e_im, h_re, h_im, a, b, c, d, (mpfr_ptr)0);
}
