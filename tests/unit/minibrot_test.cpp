// The minibrot search of the Newton zoom, --nucleus and --dive: known bulbs and the 1e-50
// benchmark's period-86614 minibrot against MPFR's Newton steps and the size of their
// orbit; boxes that hold none; a dive from the whole set deep enough for the issue's
// benchmark; parents.
#include "perturb/minibrot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "perturb/nucleus.h"
#include "support/kfr_1e50.h"

namespace {

double size_of(const minibrot &m) { return std::ldexp(m.size.re, m.size.e); }
double abs_size(const minibrot &m) {
  floatexp s = minibrot_radius(&m);
  return std::ldexp(s.m, s.e);
}

// |a - b| in units of 2^e, for numbers far below the doubles' range.
double distance(const mpfr_t a, const mpfr_t b, long e) {
  mpfr_t d;
  mpfr_init2(d, mpfr_get_prec(a) + mpfr_get_prec(b));
  mpfr_sub(d, a, b, MPFR_RNDN);
  mpfr_mul_2si(d, d, -e, MPFR_RNDN);
  double v = std::fabs(mpfr_get_d(d, MPFR_RNDN));
  mpfr_clear(d);
  return v;
}

struct known_case {
  const char *what;
  double re, im, half_width;  // the box
  unsigned period;
  double size;  // |size|, 0: compared with MPFR's only
};

// Every case: the period, the nucleus within 2^-20 of the size from the nucleus MPFR's
// Newton steps reach from the same start, the size as MPFR's refinement estimates it.
void expect_known(const known_case &c, const mpfr_t cx, const mpfr_t cy, const mpfr_t r) {
  minibrot m;
  minibrot_init(&m);
  ASSERT_TRUE(minibrot_find(&m, cx, cy, r, MINIBROT_PERIOD_LIMIT)) << c.what;
  EXPECT_EQ(m.period, c.period) << c.what;
  mpfr_t nx, ny, size;
  mpfr_inits2(mpfr_get_prec(cx), nx, ny, (mpfr_ptr) nullptr);
  mpfr_init2(size, 53);
  mpfr_set(nx, cx, MPFR_RNDN);
  mpfr_set(ny, cy, MPFR_RNDN);
  ASSERT_TRUE(nucleus_refine(c.period, nx, ny, size)) << c.what;
  floatexp s = minibrot_radius(&m);
  EXPECT_LT(distance(m.re, nx, s.e - 20), 1.0) << c.what;
  EXPECT_LT(distance(m.im, ny, s.e - 20), 1.0) << c.what;
  mpfr_t ours;
  mpfr_init2(ours, 53);
  mpfr_set_d(ours, s.m, MPFR_RNDN);
  mpfr_mul_2si(ours, ours, s.e, MPFR_RNDN);
  mpfr_div(ours, ours, size, MPFR_RNDN);
  EXPECT_NEAR(mpfr_get_d(ours, MPFR_RNDN), 1.0, 1e-9) << c.what;
  if (c.size > 0) EXPECT_NEAR(abs_size(m), c.size, 1e-9 * c.size) << c.what;
  // The nucleus keeps bits to 2^-64 of its size.
  EXPECT_GE(mpfr_get_prec(m.re), 64 - s.e) << c.what;
  mpfr_clears(nx, ny, size, ours, (mpfr_ptr) nullptr);
  minibrot_clear(&m);
}

TEST(minibrot, finds_known_bulbs_and_minibrots) {
  const known_case cases[] = {
      {"period-3 bulb", -0.1, 0.75, 0.05, 3, 0.188913837033},
      {"period-4 bulb of the period-2 disc", -1.31, 0.001, 0.01, 4, 0},
      {"period-4 bulb of the cardioid", 0.28, 0.53, 0.01, 4, 0},
      {"period-3 minibrot", -1.75, 0.002, 0.01, 3, 0},
      {"main cardioid", -0.75, 0, 2, 1, 1},
  };
  for (const known_case &c : cases) {
    mpfr_t cx, cy, r;
    mpfr_inits2(53, cx, cy, r, (mpfr_ptr) nullptr);
    mpfr_set_d(cx, c.re, MPFR_RNDN);
    mpfr_set_d(cy, c.im, MPFR_RNDN);
    mpfr_set_d(r, c.half_width, MPFR_RNDN);
    expect_known(c, cx, cy, r);
    mpfr_clears(cx, cy, r, (mpfr_ptr) nullptr);
  }
}

// The 1e-50 benchmark's centre box: its period-86614 minibrot, about 1.8e-60 across.
TEST(minibrot, finds_the_1e50_benchmarks_minibrot) {
  mpfr_t cx, cy, r;
  mpfr_inits2(200, cx, cy, r, (mpfr_ptr) nullptr);
  kfr_1e50_box(cx, cy, r);
  expect_known({"1e-50 benchmark", 0, 0, 0, 86614, 0}, cx, cy, r);
  minibrot m;
  minibrot_init(&m);
  ASSERT_TRUE(minibrot_find(&m, cx, cy, r, MINIBROT_PERIOD_LIMIT));
  EXPECT_NEAR(minibrot_log10_size(&m), std::log10(1.803e-60), 1e-3);
  minibrot_clear(&m);
  mpfr_clears(cx, cy, r, (mpfr_ptr) nullptr);
}

// Boxes without a nucleus whose orbit stays (outside the set), and one whose box test
// reports a period whose Newton steps land on a nucleus of a divisor far away (0 for
// the box just right of the cusp): none found, the record unchanged. A search told to
// give up finds none either.
TEST(minibrot, refuses_boxes_without_a_minibrot) {
  const double boxes[][3] = {{0.5, 0.5, 0.01}, {0.26, 0, 0.0005}, {-2.5, 0, 0.1}};
  for (const double *b : boxes) {
    mpfr_t cx, cy, r;
    mpfr_inits2(53, cx, cy, r, (mpfr_ptr) nullptr);
    mpfr_set_d(cx, b[0], MPFR_RNDN);
    mpfr_set_d(cy, b[1], MPFR_RNDN);
    mpfr_set_d(r, b[2], MPFR_RNDN);
    minibrot m;
    minibrot_init(&m);
    m.period = 7;
    EXPECT_FALSE(minibrot_find(&m, cx, cy, r, MINIBROT_PERIOD_LIMIT)) << b[0] << " " << b[1];
    EXPECT_EQ(m.period, 7u);
    minibrot_clear(&m);
    mpfr_clears(cx, cy, r, (mpfr_ptr) nullptr);
  }
  mpfr_t cx, cy, r;
  mpfr_inits2(200, cx, cy, r, (mpfr_ptr) nullptr);
  kfr_1e50_box(cx, cy, r);
  minibrot m;
  minibrot_init(&m);
  std::atomic<bool> cancel(true);
  EXPECT_FALSE(minibrot_find(&m, cx, cy, r, MINIBROT_PERIOD_LIMIT, &cancel));
  minibrot_clear(&m);
  mpfr_clears(cx, cy, r, (mpfr_ptr) nullptr);
}

// From the main cardioid: the antenna's period-3 minibrot, then one embedded Julia set's
// minibrot after the other, each of a longer period and smaller, and each a nucleus
// (MPFR's Newton steps stay on it); the ninth level is a minibrot of period 1000 or more
// below 1e-100, nine presses of J from the whole set.
TEST(minibrot, dives_from_the_whole_set_below_1e_100) {
  minibrot m, next;
  minibrot_init(&m);
  minibrot_init(&next);
  m.period = 1;
  mpfr_set_d(m.re, 0, MPFR_RNDN);
  mpfr_set_d(m.im, 0, MPFR_RNDN);
  m.size = floatexp_complex_make(1, 0, 0);
  floatexp parent = minibrot_radius(&m);
  for (int level = 1; level <= 9; ++level) {
    ASSERT_TRUE(minibrot_deeper(&next, &m, parent)) << "level " << level;
    EXPECT_GT(next.period, m.period) << "level " << level;
    floatexp s = minibrot_radius(&next);
    EXPECT_LT(floatexp_log2(s), floatexp_log2(minibrot_radius(&m)) - 4) << "level " << level;
    if (level == 1) {
      EXPECT_EQ(next.period, 3u);
      EXPECT_NEAR(mpfr_get_d(next.re, MPFR_RNDN), -1.7548776662466927, 1e-15);
    }
    mpfr_t nx, ny, size;
    mpfr_inits2(mpfr_get_prec(next.re), nx, ny, (mpfr_ptr) nullptr);
    mpfr_init2(size, 53);
    mpfr_set(nx, next.re, MPFR_RNDN);
    mpfr_set(ny, next.im, MPFR_RNDN);
    ASSERT_TRUE(nucleus_refine(next.period, nx, ny, size)) << "level " << level;
    EXPECT_LT(distance(next.re, nx, s.e - 20), 1.0) << "level " << level;
    EXPECT_LT(distance(next.im, ny, s.e - 20), 1.0) << "level " << level;
    mpfr_clears(nx, ny, size, (mpfr_ptr) nullptr);
    parent = minibrot_radius(&m);
    minibrot_copy(&m, &next);
  }
  EXPECT_GE(m.period, 1000u);
  EXPECT_LT(minibrot_log10_size(&m), -100);
  minibrot_clear(&m);
  minibrot_clear(&next);
}

// Parents: the main cardioid of the period-3 bulb; a period below 86614 and a far larger
// size for the 1e-50 minibrot; none for the main cardioid.
TEST(minibrot, parents) {
  mpfr_t cx, cy, r;
  mpfr_inits2(53, cx, cy, r, (mpfr_ptr) nullptr);
  mpfr_set_d(cx, -0.1, MPFR_RNDN);
  mpfr_set_d(cy, 0.75, MPFR_RNDN);
  mpfr_set_d(r, 0.05, MPFR_RNDN);
  minibrot m, p;
  minibrot_init(&m);
  minibrot_init(&p);
  ASSERT_TRUE(minibrot_find(&m, cx, cy, r, MINIBROT_PERIOD_LIMIT));
  ASSERT_TRUE(minibrot_parent(&p, &m));
  EXPECT_EQ(p.period, 1u);
  EXPECT_NEAR(abs_size(p), 1.0, 1e-12);
  EXPECT_NEAR(size_of(p), 1.0, 1e-12);
  EXPECT_FALSE(minibrot_parent(&m, &p));
  kfr_1e50_box(cx, cy, r);
  ASSERT_TRUE(minibrot_find(&m, cx, cy, r, MINIBROT_PERIOD_LIMIT));
  ASSERT_TRUE(minibrot_parent(&p, &m));
  EXPECT_LT(p.period, 86614u);
  EXPECT_GT(minibrot_log10_size(&p), minibrot_log10_size(&m) + 1);
  minibrot_clear(&m);
  minibrot_clear(&p);
  mpfr_clears(cx, cy, r, (mpfr_ptr) nullptr);
}

// The text of --nucleus and the log: the nucleus with the digits its framed view needs
// (a 720-pixel picture at 2.5 sizes of a 1.8e-60 minibrot: 200 bits, 62 digits).
TEST(minibrot, text_has_the_digits_the_view_needs) {
  mpfr_t cx, cy, r;
  mpfr_inits2(200, cx, cy, r, (mpfr_ptr) nullptr);
  kfr_1e50_box(cx, cy, r);
  minibrot m;
  minibrot_init(&m);
  ASSERT_TRUE(minibrot_find(&m, cx, cy, r, MINIBROT_PERIOD_LIMIT));
  char text[1024];
  minibrot_text(text, sizeof text, &m, 2.5, 720);
  std::string t = text;
  EXPECT_EQ(t.find("period 86614, -4.947002906310409375169222672735363011874571248822"), 0u) << t;
  EXPECT_NE(t.find(", size 1.803e-60"), std::string::npos) << t;
  size_t mantissa = t.find("e-02") - t.find("-4.9");
  EXPECT_GE(mantissa, 62u) << t;
  EXPECT_LE(mantissa, 70u) << t;
  view v;
  view_init(&v);
  minibrot_frame(&v, &m, 2.5);
  EXPECT_NEAR(mpfr_get_d(v.radius, MPFR_RNDN) / abs_size(m), 2.5, 1e-12);
  EXPECT_TRUE(mpfr_equal_p(v.re, m.re));
  view_clear(&v);
  minibrot_clear(&m);
  mpfr_clears(cx, cy, r, (mpfr_ptr) nullptr);
}

}  // namespace
