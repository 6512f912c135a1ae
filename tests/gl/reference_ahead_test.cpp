// The first reference searched for ahead of a one-shot render: taken only by the first
// pass of the render it was started for, with the nucleus the render's own search finds
// and the orbit that ends at its period; refused for any other view, size or path.
#include "render/reference_ahead.h"

#include <gtest/gtest.h>

#include "base/log.h"
#include "parse/parse.h"
#include "render/render_driver.h"
#include "support/fixtures.h"

namespace {

struct ahead_fixture {
  render_params p;
  explicit ahead_fixture(const char *file = "kfr/LegalizeAdulthood_benchmarks_1e50.kfr") {
    log_target = stderr;
    log_level = LOG_WARN;
    render_params_init(&p);
    view v;
    view_init(&v);
    EXPECT_TRUE(load_parameter_file(fixture_path(file).c_str(), nullptr, &v));
    p.width = 32;
    p.height = 18;
    render_params_set_view(&p, &v);
    p.method = METHOD_FPXX;  // what the context's doubles allow
    p.approx = true;         // the rebasing path, as the command line sets it
    view_clear(&v);
  }
  ~ahead_fixture() { render_params_clear(&p); }
};

// cx, cy, fit, orbit of a take for q after a start for the fixture's parameters.
struct take_result {
  bool taken, orbit_taken;
  mpfr_t cx, cy;
  nucleus_fit fit;
  fpxx_bla bla;
  take_result() {
    mpfr_inits2(53, cx, cy, (mpfr_ptr) nullptr);
    orbit_cap_init(&bla.cap, REF_ORBIT_LONGEST);
  }
  ~take_result() { mpfr_clears(cx, cy, (mpfr_ptr) nullptr); }
};

void start_and_take(const render_params *start, const render_params *take, take_result *t) {
  reference_ahead a = reference_ahead();
  reference_ahead_start(&a, start, render_escape_radius2());
  t->taken = reference_ahead_take(&a, take, t->cx, t->cy, &t->fit, &t->bla, &t->orbit_taken);
  take_result second;
  bool again = reference_ahead_take(&a, take, second.cx, second.cy, &second.fit, &second.bla,
                                    &second.orbit_taken);
  EXPECT_FALSE(again) << "a search serves one pass";
  reference_ahead_finish(&a);
}

TEST(reference_ahead, the_first_pass_takes_the_nucleus_and_its_orbit) {
  ahead_fixture f;
  take_result t;
  start_and_take(&f.p, &f.p, &t);
  ASSERT_TRUE(t.taken);
  EXPECT_TRUE(t.orbit_taken);
  EXPECT_EQ(t.fit.period, 86614u);
  EXPECT_EQ(t.bla.ref.length, 86614);
  EXPECT_TRUE(t.bla.ref.final);
  EXPECT_GT(t.bla.bla.levels, 10);
  // The render's own search from the centre pixel.
  mpfr_t cx, cy;
  mpfr_inits2(53, cx, cy, (mpfr_ptr) nullptr);
  render_centre_pixel(&f.p.view, f.p.width, f.p.height, cx, cy);
  nucleus_fit own;
  ASSERT_TRUE(nucleus_fit_find(&own, cx, cy, f.p.view.radius, RENDER_FIT_PERIOD_LIMIT));
  EXPECT_TRUE(mpfr_equal_p(cx, t.cx));
  EXPECT_TRUE(mpfr_equal_p(cy, t.cy));
  EXPECT_EQ(mpfr_get_prec(cx), mpfr_get_prec(t.cx));
  mpfr_clears(cx, cy, (mpfr_ptr) nullptr);
}

enum change { OTHER_WIDTH, OTHER_RADIUS, SERIES_PATH, NO_APPROXIMATION, FP64_METHOD };

// The 5e-227 benchmark's pixels outlast the first orbit's 2^20 iterations: its nucleus, of
// a period past what the search in MPFR tries, has an orbit that serves them all.
TEST(reference_ahead, a_long_period_nucleus_serves_pixels_past_the_first_orbit) {
  ahead_fixture f("kfr/LegalizeAdulthood_benchmarks_5e227.kfr");
  take_result t;
  start_and_take(&f.p, &f.p, &t);
  ASSERT_TRUE(t.taken);
  EXPECT_EQ(t.fit.period, 567135u);
  EXPECT_GT(t.fit.period, (unsigned)RENDER_BOX_PERIOD_LIMIT);
  EXPECT_TRUE(t.orbit_taken);
  EXPECT_TRUE(t.bla.ref.final);
  EXPECT_LT(t.bla.ref.length, REF_ORBIT_MAX_ITERS);
}

TEST(reference_ahead, other_renders_find_their_own) {
  const change changes[] = {OTHER_WIDTH, OTHER_RADIUS, SERIES_PATH, NO_APPROXIMATION, FP64_METHOD};
  for (change c : changes) {
    ahead_fixture f;
    render_params q;
    render_params_init(&q);
    render_params_copy(&q, &f.p);
    q.width = f.p.width;
    q.height = f.p.height;
    if (c == OTHER_WIDTH) q.width = 48;
    if (c == OTHER_RADIUS) mpfr_mul_ui(q.view.radius, q.view.radius, 2, MPFR_RNDN);
    if (c == SERIES_PATH) q.series = true;
    if (c == NO_APPROXIMATION) q.approx = false;
    if (c == FP64_METHOD) q.method = METHOD_FP64;
    take_result t;
    start_and_take(&f.p, &q, &t);
    EXPECT_FALSE(t.taken) << "change " << c;
    EXPECT_FALSE(t.orbit_taken) << "change " << c;
    EXPECT_EQ(t.bla.ref.z.size(), 0u) << "change " << c;
    render_params_clear(&q);
  }
}

// A view that fp64 renders, and one past the doubles' range, start no search.
TEST(reference_ahead, starts_only_for_the_rebasing_path_in_doubles) {
  const char *const radii[] = {"1e-5", "1e-320"};
  for (const char *radius : radii) {
    ahead_fixture f;
    mpfr_set_str(f.p.view.radius, radius, 10, MPFR_RNDN);
    reference_ahead a = reference_ahead();
    reference_ahead_start(&a, &f.p, render_escape_radius2());
    EXPECT_FALSE(a.started) << radius;
    reference_ahead_finish(&a);
  }
}

}  // namespace
