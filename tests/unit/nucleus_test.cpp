#include "perturb/nucleus.h"
#include "perturb/nucleus_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/log.h"
#include "parse/parse.h"
#include "support/fixtures.h"
#include "support/kfr_1e50.h"
#include "support/mp_iterate.h"
#include "view/view.h"

struct period_case {
  const char *cx, *cy, *r;
  unsigned limit;
  unsigned period;
  mpfr_prec_t prec = 100;  // of the centre
};

// Sets x to a decimal string at prec bits.
static void set_str(mpfr_t x, const char *s, mpfr_prec_t prec) {
  mpfr_set_prec(x, prec);
  mpfr_set_str(x, s, 10, MPFR_RNDN);
}

// The period nucleus_fit_find reports, its box's corners perturbed in doubles; the point
// is left as it was.
static unsigned fit_period(const mpfr_t cx, const mpfr_t cy, const mpfr_t r, unsigned limit) {
  mpfr_t x, y;
  mpfr_inits2(mpfr_get_prec(cx), x, y, (mpfr_ptr)0);
  mpfr_set(x, cx, MPFR_RNDN);
  mpfr_set(y, cy, MPFR_RNDN);
  nucleus_fit f;
  nucleus_fit_find(&f, x, y, r, limit);
  mpfr_clears(x, y, (mpfr_ptr)0);
  return f.period;
}

// The periods of the longer cases are known from iterating the corners one after
// another: a period many chunks of iterates in, with limits at it and just below; corners
// that escape there a few iterations before the iterates would wind around 0, which must
// not count; a box that neither escapes nor winds up to the limit.
TEST(nucleus, box_period_finds_lowest_period) {
  const period_case cases[] = {
      {"0", "0", "0.1", 100000, 1},                     // the box holds the origin
      {"2", "2", "0.1", 100000, 0},                     // outside the set: escapes
      {"0", "0", "0.1", 0, 0},                          // no period tried
      {"-1", "0", "0.01", 100000, 2},                   // period-2 bulb
      {"-0.12256", "0.74486", "0.001", 100000, 3},      // upper period-3 bulb
      {"-0.12256", "0.74486", "0.001", 2, 0},           // period above the limit
      {"-0.12256", "0.74486", "0.001", 3, 3},           // period at the limit
      {"-1.7548776662466927", "0", "1e-9", 100000, 3},  // the real period-3 nucleus
      {"-1.1559576786383789", "0.19205017713459682", "0.0019", 100000, 2721, 120},
      {"-1.1559576786383789", "0.19205017713459682", "0.0019", 2721, 2721, 120},
      {"-1.1559576786383789", "0.19205017713459682", "0.0019", 2720, 0, 120},
      {"0.22967262134406363", "0.51735703615348649", "0.00138", 100000, 0, 120},   // out at 1612
      {"-0.69413747158559858", "0.27458313660443906", "0.00169", 100000, 0, 120},  // at 2984
      {"-0.69413747158559858", "0.27458313660443906", "0.00169", 2983, 0, 120},
      {"0.2500001", "0", "1e-8", 5000, 0},  // outside, but slow to leave
  };
  mpfr_t cx, cy, r;
  mpfr_inits2(53, cx, cy, r, (mpfr_ptr)0);
  for (const period_case &c : cases) {
    set_str(cx, c.cx, c.prec);
    set_str(cy, c.cy, c.prec);
    set_str(r, c.r, 53);
    EXPECT_EQ(box_period(cx, cy, r, c.limit), c.period)
        << c.cx << " " << c.cy << " " << c.r << " limit " << c.limit;
    EXPECT_EQ(fit_period(cx, cy, r, c.limit), c.period)
        << "perturbed: " << c.cx << " " << c.cy << " " << c.r << " limit " << c.limit;
    EXPECT_EQ(mpfr_cmp_d(r, std::atof(c.r)), 0) << "arguments unchanged";
  }
  mpfr_clears(cx, cy, r, (mpfr_ptr)0);
}

struct fixture_period_case {
  const char *file;
  unsigned limit;
  unsigned period;
};

// The box of the first reference of real deep views: the view's radius around the centre
// pixel of a 320x180 image, at that pixel's precision.
TEST(nucleus, box_period_of_deep_fixture_views) {
  const fixture_period_case cases[] = {
      {"kfr/LegalizeAdulthood_benchmarks_1e50.kfr", 100000, 86614},
      {"kfr/LegalizeAdulthood_benchmarks_1e50.kfr", 86614, 86614},
      {"kfr/LegalizeAdulthood_benchmarks_1e50.kfr", 86613, 0},
      {"kfr/LegalizeAdulthood_benchmarks_5e113.kfr", 100000, 11380},
      {"kfr/LegalizeAdulthood_benchmarks_1e14.kfr", 100000, 252},
      {"kfr/LegalizeAdulthood_benchmarks_4e533.kfr", 100000, 52859},  // in extended range
      {"mdz/jwm-art-net_honeytrace.mdz", 100000, 2733},
      {"mdz/jwm-art-net_polyp.mdz", 100000, 1553},
      {"mdz/jwm-art-net_floral.mdz", 100000, 0},
  };
  log_target = stderr;
  log_level = LOG_WARN;
  for (const fixture_period_case &c : cases) {
    view v;
    view_init(&v);
    ASSERT_TRUE(load_parameter_file(fixture_path(c.file).c_str(), nullptr, &v)) << c.file;
    mpfr_t cx, cy;
    mpfr_inits2(53, cx, cy, (mpfr_ptr)0);
    pixel_to_complex(cx, cy, 320, 180, &v, 160.5, 90.5);
    EXPECT_EQ(box_period(cx, cy, v.radius, c.limit), c.period) << c.file << " limit " << c.limit;
    EXPECT_EQ(fit_period(cx, cy, v.radius, c.limit), c.period)
        << "perturbed: " << c.file << " limit " << c.limit;
    mpfr_clears(cx, cy, (mpfr_ptr)0);
    view_clear(&v);
  }
}

struct edge_case {
  double ax, ay, bx, by;
  bool crosses;
};

TEST(nucleus, box_edge_crosses_only_positive_real_axis) {
  const edge_case cases[] = {
      {1, -1, 1, 1, true},     // upward at x = 1
      {1, 1, 1, -1, true},     // downward at x = 1
      {-1, -1, -1, 1, false},  // left of the origin
      {-1, -1, 1, 1, false},   // through the origin: none
      {1, 1, -1, -1, false},   // the same, reversed
      {0, -1, 4, 1, true},     // crossing at x = 2
      {4, -1, -8, 2, false},   // crossing at x = 0 exactly
      {4, -1, -7, 2, true},    // crossing at x = 1/3
      {3, 0, 3, 2, true},      // starting on the positive axis
  };
  mpfr_t ax, ay, bx, by;
  mpfr_inits2(53, ax, ay, bx, by, (mpfr_ptr)0);
  for (const edge_case &c : cases) {
    mpfr_set_d(ax, c.ax, MPFR_RNDN);
    mpfr_set_d(ay, c.ay, MPFR_RNDN);
    mpfr_set_d(bx, c.bx, MPFR_RNDN);
    mpfr_set_d(by, c.by, MPFR_RNDN);
    EXPECT_EQ(box_edge_crosses(ax, ay, bx, by), c.crosses)
        << c.ax << "," << c.ay << " -> " << c.bx << "," << c.by;
  }
  mpfr_clears(ax, ay, bx, by, (mpfr_ptr)0);
}

struct refine_case {
  unsigned period;
  double start_re, start_im;
  double nucleus_re, nucleus_im, tolerance;
  double size, size_tolerance;
};

TEST(nucleus, refine_reaches_nucleus_and_size) {
  const refine_case cases[] = {
      // Sizes 1 / |b l^2| of the orbit of the nucleus (see nucleus.h).
      {2, -1, 0, -1, 0, 0, 0.5, 1e-15},
      {3, -0.12, 0.74, -0.12256116687665, 0.74486176661974, 1e-13, 0.188913837033, 1e-9},
      {1, -0.1, 0.1, 0, 0, 1e-30, 1, 1e-15},
      {3, -1.75, 0, -1.7548776662466927, 0, 1e-15, 0, 0},
  };
  for (const refine_case &c : cases) {
    mpfr_t cx, cy, size;
    mpfr_inits2(53, cx, cy, size, (mpfr_ptr)0);
    mpfr_set_d(cx, c.start_re, MPFR_RNDN);
    mpfr_set_d(cy, c.start_im, MPFR_RNDN);
    EXPECT_TRUE(nucleus_refine(c.period, cx, cy, size)) << "period " << c.period;
    EXPECT_NEAR(mpfr_get_d(cx, MPFR_RNDN), c.nucleus_re, c.tolerance) << "period " << c.period;
    EXPECT_NEAR(mpfr_get_d(cy, MPFR_RNDN), c.nucleus_im, c.tolerance) << "period " << c.period;
    EXPECT_EQ(mpfr_get_prec(size), 53);
    if (c.size_tolerance > 0) {
      EXPECT_NEAR(mpfr_get_d(size, MPFR_RNDN), c.size, c.size_tolerance) << "period " << c.period;
    }
    // Resolved: at least twice the start and enough bits for the component's size.
    ASSERT_TRUE(mpfr_regular_p(size));
    EXPECT_GE(mpfr_get_prec(cx), 2 * 53);
    EXPECT_GE(mpfr_get_prec(cx), 85 - mpfr_get_exp(size));
    EXPECT_EQ(mpfr_get_prec(cy), mpfr_get_prec(cx));
    mpfr_clears(cx, cy, size, (mpfr_ptr)0);
  }
}

TEST(nucleus, refine_period_two_is_exact) {
  mpfr_t cx, cy, size;
  mpfr_inits2(53, cx, cy, size, (mpfr_ptr)0);
  mpfr_set_si(cx, -1, MPFR_RNDN);
  mpfr_set_si(cy, 0, MPFR_RNDN);
  ASSERT_TRUE(nucleus_refine(2, cx, cy, size));
  EXPECT_EQ(mpfr_cmp_si(cx, -1), 0);
  EXPECT_TRUE(mpfr_zero_p(cy));
  mpfr_clears(cx, cy, size, (mpfr_ptr)0);
}

// The upper period-3 bulb, refined from 200 bits: the nucleus to far more bits than the
// start had, and its size.
TEST(nucleus, refine_deep_nucleus_to_full_precision) {
  mpfr_t cx, cy, size, expected;
  mpfr_inits2(200, cx, cy, expected, (mpfr_ptr)0);
  mpfr_init2(size, 53);
  mpfr_set_d(cx, -0.12, MPFR_RNDN);
  mpfr_set_d(cy, 0.74, MPFR_RNDN);
  ASSERT_TRUE(nucleus_refine(3, cx, cy, size));
  EXPECT_GE(mpfr_get_prec(cx), 400);
  EXPECT_NEAR(mpfr_get_d(size, MPFR_RNDN), 0.188913837033, 1e-9);
  // c is a root of f^3(0) = c^4 + 2c^3 + c^2 + c = c (c^3 + 2c^2 + c + 1): check the
  // cubic: it must vanish far below double precision (the last level ran at 200 bits).
  mpfr_t a, b, re, im, t;
  mpfr_prec_t p = mpfr_get_prec(cx);
  mpfr_inits2(p, a, b, re, im, t, (mpfr_ptr)0);
  // Horner: w = ((c + 2) c + 1) c + 1
  mpfr_add_ui(re, cx, 2, MPFR_RNDN);
  mpfr_set(im, cy, MPFR_RNDN);
  for (int step = 0; step < 2; ++step) {
    mpfr_mul(a, re, cx, MPFR_RNDN);
    mpfr_mul(t, im, cy, MPFR_RNDN);
    mpfr_sub(a, a, t, MPFR_RNDN);
    mpfr_mul(b, re, cy, MPFR_RNDN);
    mpfr_mul(t, im, cx, MPFR_RNDN);
    mpfr_add(b, b, t, MPFR_RNDN);
    mpfr_add_ui(re, a, 1, MPFR_RNDN);
    mpfr_set(im, b, MPFR_RNDN);
  }
  EXPECT_LT(std::fabs(mpfr_get_d(re, MPFR_RNDN)), 1e-45);
  EXPECT_LT(std::fabs(mpfr_get_d(im, MPFR_RNDN)), 1e-45);
  mpfr_clears(cx, cy, size, expected, a, b, re, im, t, (mpfr_ptr)0);
}

TEST(nucleus, refine_failure_keeps_last_iterate) {
  mpfr_t cx, cy, size;
  mpfr_inits2(53, cx, cy, size, (mpfr_ptr)0);
  mpfr_set_nan(cx);
  mpfr_set_d(cy, 0.5, MPFR_RNDN);
  mpfr_set_d(size, 1.0, MPFR_RNDN);
  EXPECT_FALSE(nucleus_refine(2, cx, cy, size));
  EXPECT_FALSE(mpfr_number_p(cx));
  EXPECT_TRUE(mpfr_nan_p(size)) << "no level completed";
  EXPECT_EQ(mpfr_get_prec(cx), 53) << "no doubling without a completed level";
  mpfr_clears(cx, cy, size, (mpfr_ptr)0);
}

// The precision is capped at 2^20 bits before it doubles: a point that starts above half
// the cap cannot double, so the refinement gives up and never hands on more bits.
TEST(nucleus, refine_gives_up_at_the_precision_cap) {
  const mpfr_prec_t start = ((mpfr_prec_t)1 << 19) + 1;
  mpfr_t cx, cy, size;
  mpfr_inits2(start, cx, cy, (mpfr_ptr)0);
  mpfr_init2(size, 53);
  mpfr_set_d(cx, 0.1, MPFR_RNDN);
  mpfr_set_d(cy, 0.05, MPFR_RNDN);
  EXPECT_FALSE(nucleus_refine(1, cx, cy, size));
  EXPECT_LE(mpfr_get_prec(cx), (mpfr_prec_t)1 << 20);
  EXPECT_LE(mpfr_get_prec(cy), (mpfr_prec_t)1 << 20);
  EXPECT_LT(std::hypot(mpfr_get_d(cx, MPFR_RNDN), mpfr_get_d(cy, MPFR_RNDN)), 1e-100)
      << "the level that completed still reached the nucleus 0";
  mpfr_clears(cx, cy, size, (mpfr_ptr)0);
}

// A period-12 component near -2 is about 2e-11 across: one doubling (106 bits) cannot
// resolve it, the refinement must go on to 212 bits, and the orbit of 0 must return to
// 0 after 12 iterations at that precision.
TEST(nucleus, refine_small_component_needs_more_levels) {
  mpfr_t cx, cy, r, size;
  mpfr_inits2(53, cx, cy, r, size, (mpfr_ptr)0);
  mpfr_set_d(cx, -1.9999, MPFR_RNDN);
  mpfr_set_ui(cy, 0, MPFR_RNDN);
  mpfr_set_d(r, 1e-5, MPFR_RNDN);
  unsigned period = box_period(cx, cy, r, 100000);
  ASSERT_EQ(period, 12u);
  ASSERT_TRUE(nucleus_refine(period, cx, cy, size));
  ASSERT_TRUE(mpfr_regular_p(size));
  EXPECT_LT(mpfr_get_d(size, MPFR_RNDN), 1e-9);
  EXPECT_GE(mpfr_get_prec(cx), 85 - mpfr_get_exp(size));
  EXPECT_GT(mpfr_get_prec(cx), 106);
  EXPECT_NEAR(mpfr_get_d(cx, MPFR_RNDN), -1.9999, 1e-3);
  mp_orbit o;
  mp_orbit_init(&o, cx, cy, mpfr_get_prec(cx));
  while (o.k < 12) mp_orbit_step(&o);
  EXPECT_LT(std::hypot(mpfr_get_d(o.z_re, MPFR_RNDN), mpfr_get_d(o.z_im, MPFR_RNDN)), 1e-25);
  mp_orbit_clear(&o);
  mpfr_clears(cx, cy, r, size, (mpfr_ptr)0);
}

// The minibrot at the centre of the 1e-50 kfr benchmark view has period 86614 and is
// about 1.8e-60 across (a render there at 5e-58 shows no interior). Its size is below what
// the start's 200 bits resolve, so the refinement must go on to a level that resolves it
// and refine the nucleus there. Judging the size at 200 bits by the doubled precision
// left the point 6.6e-59 off, outside the minibrot: its orbit came back only to 6.5e-28
// after a period and later escaped, so the render's reference was no nucleus at all.
TEST(nucleus, a_minibrot_below_the_starting_precision_is_refined_where_it_resolves) {
  mpfr_t cx, cy, r, size;
  mpfr_inits2(200, cx, cy, r, (mpfr_ptr)0);
  mpfr_init2(size, 53);
  kfr_1e50_box(cx, cy, r);
  const unsigned period = box_period(cx, cy, r, 100000);
  ASSERT_EQ(period, 86614u);
  ASSERT_TRUE(nucleus_refine(period, cx, cy, size));
  EXPECT_GT(mpfr_get_d(size, MPFR_RNDN), 1e-60);
  EXPECT_LT(mpfr_get_d(size, MPFR_RNDN), 3e-60);
  EXPECT_GE(mpfr_get_prec(cx), 400);
  // On the nucleus the orbit of 0 comes back to 0 after each period, far closer than the
  // pixels of any view of the minibrot are apart.
  mp_orbit o;
  mp_orbit_init(&o, cx, cy, mpfr_get_prec(cx));
  for (unsigned k = 1; k <= 3; ++k) {
    while (o.k < k * period) mp_orbit_step(&o);
    EXPECT_LT(std::hypot(mpfr_get_d(o.z_re, MPFR_RNDN), mpfr_get_d(o.z_im, MPFR_RNDN)), 1e-80)
        << "after " << k << " periods";
  }
  mp_orbit_clear(&o);
  mpfr_clears(cx, cy, r, size, (mpfr_ptr)0);
}
