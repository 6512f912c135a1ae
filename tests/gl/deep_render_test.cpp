// Deep views rendered end to end with the perturbation method at small sizes, checked
// against an independent MPFR iteration of sample pixels: escape counts, smooth
// iteration values and distance estimates, the outcome and report lines with their pass
// count; and a view change in the middle of a render, which must drop the references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/process.h"
#include "perturb/bla.h"
#include "perturb/nucleus.h"
#include "perturb/ref_set.h"
#include "render/render_driver.h"
#include "support/capture.h"
#include "support/fixtures.h"
#include "support/gl_retry.h"
#include "support/mp.h"
#include "support/mp_iterate.h"
#include "support/texel.h"
#include "view/view.h"

namespace {

const int W = 32, H = 18;

// A view centred on a benchmark parameter file's centre (kfr stores -Im), or on the
// given centre, with another radius.
struct deep_view {
  const char *file;  // under fixtures/params/kfr
  const char *radius;
  bool glitches;        // the nucleus reference leaves glitched pixels: more than one pass
  bool de = true;       // distance estimation
  bool series = false;  // series approximation and glitch passes instead of rebasing
  const char *re = nullptr, *im = nullptr;  // the centre, without a file
};

void PrintTo(const deep_view &v, std::ostream *os) {
  *os << (v.file ? v.file : v.re) << (v.file ? "" : " + i ") << (v.file ? "" : v.im) << " @ "
      << v.radius << (v.de ? "" : " without DE") << (v.series ? " with --series" : "");
}

bool kfr_centre(const char *file, std::string *re, std::string *im) {
  std::ifstream in(fixture_path(std::string("kfr/") + file));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, 4, "Re: ") == 0) *re = line.substr(4);
    if (line.compare(0, 4, "Im: ") == 0) *im = line.substr(4);
  }
  if (re->empty() || im->empty()) return false;
  *im = (*im)[0] == '-' ? im->substr(1) : "-" + *im;
  return true;
}

// A render request at the usual settings for the view.
struct request {
  render_params p;
  request() {
    render_params_init(&p);
    p.width = W;
    p.height = H;
    p.de = de_enabled;
    p.approx = true;
    p.max_glitch = 0.02;
    p.sharpness = 0.01;
  }
  bool set(const deep_view &v) {
    std::string re = v.re ? v.re : "", im = v.im ? v.im : "";
    if (v.file && !kfr_centre(v.file, &re, &im)) return false;
    mpfr_t x, y, r;
    mpfr_init2(r, 53);
    mpfr_set_str(r, v.radius, 10, MPFR_RNDN);
    mpfr_inits2(center_precision(r), x, y, (mpfr_ptr) nullptr);
    mpfr_set_str(x, re.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(y, im.c_str(), 10, MPFR_RNDN);
    render_params_set_view(&p, mp_view(x, y, r).get());
    p.series = v.series;
    mpfr_clears(x, y, r, (mpfr_ptr) nullptr);
    return p.method == METHOD_FPXX;
  }
  ~request() { render_params_clear(&p); }
};

// The used part of the ida texture, row 0 at the top of the image.
std::vector<texel> read_ida(const render *r) {
  int s = r->texture_width;
  std::vector<texel> image(W * H);
  glActiveTexture(GL_TEXTURE0);
  std::vector<texel> all = texel_read(r->ida_texture, s, r->texture_height);
  glBindTexture(GL_TEXTURE_2D, r->ida_texture);  // where the render keeps it
  for (int row = 0; row < H; ++row)
    for (int col = 0; col < W; ++col) image[row * W + col] = all[(H - 1 - row) * s + col];
  return image;
}

// Turns of the main loop until neither call has more to do. Before every further pass
// the glitched pixels (those that pass re-renders) are collected.
void render_to_end(render *r, const render_params *p, std::set<int> *glitched) {
  for (int turn = 0; turn < 100000; ++turn) {
    bool working = render_update(r, p, 4.0);
    bool another = render_display(r, p);
    if (another && glitched) {
      std::vector<texel> t = read_ida(r);
      for (int i = 0; i < W * H; ++i)
        if (t[i].error != 0) glitched->insert(i);
    }
    if (!working && !another) return;
  }
  ADD_FAILURE() << "the render did not end";
}

// The log (at the given level) and standard output of what fn does.
struct render_output {
  std::string log, out;
};

template <class F>
render_output run_logged(unsigned level, F fn) {
  render_output o;
  unsigned saved = log_level;
  log_level = level;
  o.out = capture_stdout([&] { o.log = capture_log(fn); });
  log_level = saved;
  return o;
}

// The numbers of the "pass: %d" lines, in order.
std::vector<int> pass_lines(const std::string &log) {
  std::vector<int> passes;
  size_t at = 0;
  while ((at = log.find("INFO\tpass: ", at)) != std::string::npos) {
    passes.push_back(atoi(log.c_str() + at + 11));
    at += 11;
  }
  return passes;
}

// Checks the outcome and report line of a finished render; returns its pass count.
int check_outcome(const render_output &o, const std::vector<texel> &image) {
  std::vector<int> passes = pass_lines(o.log);
  for (size_t i = 0; i < passes.size(); ++i) EXPECT_EQ(passes[i], (int)i + 1);
  int k = (int)passes.size();
  char outcome[80];
  snprintf(outcome, sizeof outcome, "INFO\tno more errors in image, took passes: %d\n", k);
  EXPECT_NE(o.log.find(outcome), std::string::npos) << o.log;
  double largest, escaped, unescaped, glitched;
  int reported = -1, consumed = 0;
  if (sscanf(o.out.c_str(), ",ok,fpxx,%lf,%lf,%lf,%lf,%d\n%n", &largest, &escaped, &unescaped,
             &glitched, &reported, &consumed) != 5) {
    ADD_FAILURE() << "report line: " << o.out;
    return k;
  }
  EXPECT_EQ((size_t)consumed, o.out.size()) << "one report line: " << o.out;
  EXPECT_EQ(reported, k) << "the report line counts the passes logged";
  float most = 0;
  int escaped_pixels = 0;
  for (const texel &t : image) {
    most = std::max(most, std::fabs(t.iters));
    escaped_pixels += t.iters > 0;
  }
  EXPECT_NEAR(largest, most, 1e-6 * most);
  EXPECT_EQ(escaped_pixels, W * H) << "every pixel of these views escapes";
  EXPECT_NEAR(escaped, 100.0 * escaped_pixels / (W * H), 1e-4);
  EXPECT_NEAR(escaped + unescaped, 100.0, 1e-4);
  EXPECT_EQ(glitched, 0.0);
  return k;
}

// The sample: a 5 x 4 grid over the image, the pixels nearest the set (largest counts)
// and the pixels that later passes re-rendered.
std::vector<int> sample_pixels(const std::vector<texel> &image, const std::set<int> &glitched) {
  std::set<int> s;
  for (int a = 0; a < 5; ++a)
    for (int b = 0; b < 4; ++b) s.insert((H * (2 * b + 1) / 8) * W + W * (2 * a + 1) / 10);
  std::vector<int> order(W * H);
  for (int i = 0; i < W * H; ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return image[a].iters > image[b].iters; });
  for (int i = 0; i < 3; ++i) s.insert(order[i]);
  int refixed = 0;
  for (int i : glitched)
    if (refixed++ < 4) s.insert(i);
  return std::vector<int>(s.begin(), s.end());
}

// mp_iterate's escape count and smooth value, with the distance estimate taken in MPFR:
// at deep zooms |dz|^2 is far beyond the range of a double.
struct oracle {
  bool escaped;
  long n;
  double smooth;
  double de;        // ln|z|^2 |z| / |dz| times the render's pixel scale H / (radius sqrt 2)
  double distance;  // to the set, in pixels
};

oracle mp_escape(const mpfr_t re, const mpfr_t im, mpfr_prec_t prec, long limit,
                 const mpfr_t radius) {
  oracle r = {false, 0, 0, 0, 0};
  double er2 = mp_iterate_er2();
  mp_orbit o;
  mp_orbit_init(&o, re, im, prec);
  for (; o.k <= limit; mp_orbit_step(&o)) {
    double z2 = mp_orbit_norm(&o, o.z_re, o.z_im);
    if (!(z2 > er2)) continue;
    double v = std::log2(std::log(z2) / std::log(er2));
    r = {true, o.k, 1.0 + (double)o.k - std::min(std::max(v, 0.00001), 0.99999), 0, 0};
    mpfr_hypot(o.a, o.dz_re, o.dz_im, MPFR_RNDN);
    mpfr_mul(o.b, o.a, radius, MPFR_RNDN);
    r.de = std::log(z2) * std::sqrt(z2) * H / (mpfr_get_d(o.b, MPFR_RNDN) * std::sqrt(2.0));
    r.distance = r.de / std::sqrt(2.0);  // the pixel is 2 radius / H wide
    break;
  }
  mp_orbit_clear(&o);
  return r;
}

// Each sampled pixel's point, iterated in MPFR, against its texel. The render places
// its pixels by single-precision view coordinates (the fill's records), a few millionths
// of a pixel off: where the distance to the set is of that order, the count itself is
// that uncertain, so the comparison is made only where the resulting spread is small.
// The rebasing path's skips move a pixel's count and distance estimate further, as a
// displacement of the pixel by up to BLA_DISPLACEMENT of the height would (perturb/bla.h).
void check_pixels(const render_params *p, const std::vector<texel> &image,
                  const std::vector<int> &pixels) {
  const double placement = 8 * std::ldexp(1.0, -24) * H;  // pixels
  const double offset = placement + (p->approx && !p->series ? BLA_DISPLACEMENT * H : 0.0);
  float largest = 0;
  int glitched = 0;
  for (const texel &t : image) {
    largest = std::max(largest, t.iters);
    glitched += t.error != 0;
  }
  std::set<long> counts;
  int unsure = 0;
  mpfr_t re, im;
  mpfr_inits2(53, re, im, (mpfr_ptr) nullptr);
  for (int i : pixels) {
    int row = i / W, col = i % W;
    const texel &t = image[i];
    SCOPED_TRACE(testing::Message()
                 << "pixel (" << col << ", " << row << ") iters " << t.iters << " de " << t.de);
    pixel_to_complex(re, im, W, H, &p->view, col + 0.5, row + 0.5);
    oracle m = mp_escape(re, im, mpfr_get_prec(re) + 64, (long)largest + 1000, p->view.radius);
    ASSERT_TRUE(m.escaped) << "the views lie outside the set";
    EXPECT_GT(t.iters, 0) << "escapes at " << m.n;
    // |grad smooth| = 2 / (distance ln 2), in pixels.
    double spread = 2 / std::log(2.0) * placement / m.distance;
    if (spread > 0.5) {
      ++unsure;
      continue;
    }
    counts.insert(m.n);
    // The float resolution of the count, and the spread of all that moves the pixel.
    double tolerance = 0.01 + m.n * 2.4e-7 + spread * offset / placement;
    bool same = std::fabs(std::floor(t.iters) - m.n) <= 1 &&
                std::fabs(t.iters - m.smooth) <= tolerance &&
                (de_enabled ? std::fabs(t.de - m.de) <= (1e-3 + 3 * offset / m.distance) * m.de
                            : t.de == 0);
    if (!same) {
      // Only a glitched pixel may be off, and only within the allowed share.
      EXPECT_NE(t.error, 0) << "smooth " << m.smooth << " de " << m.de;
      EXPECT_LE(100.0 * glitched / (W * H), p->max_glitch);
    }
  }
  mpfr_clears(re, im, (mpfr_ptr) nullptr);
  EXPECT_GE(counts.size(), 5u) << "the view has structure";
  EXPECT_LE(unsure * 4, (int)pixels.size()) << "most pixels lie clear of the set";
}

// A context and an initialised render record.
class deep_gl : public ::testing::Test {
 protected:
  gl_context ctx;
  render r = render();
  bool de = true;
  void SetUp() override {
    if (!gl_context_open_retrying(&ctx, W, H, de) || !fp64_supported)
      GTEST_SKIP() << "no OpenGL 4.1 context";
    render_init(&r);
  }
  void TearDown() override {
    if (r.initialised) render_destroy(&r);
  }
};

class deep_render : public deep_gl, public ::testing::WithParamInterface<deep_view> {
 protected:
  void SetUp() override {
    de = GetParam().de;
    deep_gl::SetUp();
  }
};

TEST_P(deep_render, sample_pixels_match_mpfr_iteration) {
  const deep_view &v = GetParam();
  request q;
  ASSERT_TRUE(q.set(v)) << "a perturbation view";
  std::set<int> glitched;
  render_output o = run_logged(LOG_INFO, [&] { render_to_end(&r, &q.p, &glitched); });
  std::vector<texel> image = read_ida(&r);
  int passes = check_outcome(o, image);
  if (v.glitches) {
    EXPECT_GT(passes, 1);
    EXPECT_FALSE(glitched.empty());
  }
  if (!v.series) {
    EXPECT_EQ(passes, 1) << "rebasing leaves nothing glitched";
    bool deep = mpfr_cmp_d(q.p.view.radius, 1e-290) < 0;
    EXPECT_NE(o.log.find(deep ? "INFO\tperturbation deltas: extended range\n"
                              : "INFO\tperturbation deltas: double\n"),
              std::string::npos)
        << o.log;
  }
  check_pixels(&q.p, image, sample_pixels(image, glitched));
}

// Radii near 1e-20, 1e-30, 1e-60 and 1e-250 with counts in the hundreds to tens of
// thousands, with rebasing (one pass: nothing glitches) and with the series
// approximation, whose nucleus reference leaves glitches at two of them for later passes
// (at 1e-60 it leaves none).
INSTANTIATE_TEST_SUITE_P(
    views, deep_render,
    ::testing::Values(
        deep_view{"LegalizeAdulthood_benchmarks_1e50.kfr", "1e-20", false},
        deep_view{"LegalizeAdulthood_benchmarks_1e1086.kfr", "1e-60", false},
        deep_view{"LegalizeAdulthood_benchmarks_1e1086.kfr", "1e-250", false},
        deep_view{"LegalizeAdulthood_benchmarks_1e1086.kfr", "1e-60", false, false},
        deep_view{"LegalizeAdulthood_benchmarks_1e50.kfr", "1e-20", true, true, true},
        deep_view{"LegalizeAdulthood_benchmarks_4e533.kfr", "1e-30", true, true, true},
        deep_view{"LegalizeAdulthood_benchmarks_1e1086.kfr", "1e-60", false, true, true},
        deep_view{"LegalizeAdulthood_benchmarks_1e1086.kfr", "1e-250", false, true, true},
        deep_view{"LegalizeAdulthood_benchmarks_4e533.kfr", "1e-30", true, false, true},
        // Past the double range the rebasing path runs in extended range: at 1e-300 the
        // pixel spacing is subnormal, at 1e-400 and 1e-2000 (near the Misiurewicz point
        // i, whose counts grow slowly with depth) every delta is far below it.
        deep_view{"LegalizeAdulthood_benchmarks_1e1086.kfr", "1e-300", false},
        deep_view{nullptr, "1e-400", false, true, false, "3e-401", "1"},
        deep_view{nullptr, "1e-2000", false, true, false, "-2e-2001", "1"},
        deep_view{nullptr, "1e-2000", false, false, false, "-2e-2001", "1"},
        // The depth limit of the series path.
        deep_view{"LegalizeAdulthood_benchmarks_1e1086.kfr", "1e-290", false, true, true}),
    [](const testing::TestParamInfo<deep_view> &i) {
      std::string name = std::string("radius_") + i.param.radius;
      name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
      return name + (i.param.de ? "" : "_no_de") + (i.param.series ? "_series" : "") + "_" +
             std::to_string(i.index);
    });

// The first reference of a view as the render chooses it: the nucleus found from the
// centre pixel, or that pixel's point when the search or the refinement fails.
void first_reference(const render_params *p, mpfr_t cx, mpfr_t cy) {
  pixel_to_complex(cx, cy, W, H, &p->view, 0.5 * W + 0.5, 0.5 * H + 0.5);
  mpfr_t size;
  mpfr_init2(size, 53);
  mpfr_set(size, p->view.radius, MPFR_RNDN);
  unsigned period = box_period(cx, cy, size, 100000);
  if (period != 0 &&
      (!nucleus_refine(period, cx, cy, size) || !mpfr_number_p(cx) || !mpfr_number_p(cy)))
    pixel_to_complex(cx, cy, W, H, &p->view, 0.5 * W + 0.5, 0.5 * H + 0.5);
  mpfr_clear(size);
}

int ref_count(const ref_set *s) {
  int n = 0;
  for (const ref_node *node = s->head; node; node = node->next) ++n;
  return n;
}

TEST_F(deep_gl, view_change_mid_render_drops_the_references) {
  request a, b;
  ASSERT_TRUE(a.set({"LegalizeAdulthood_benchmarks_4e533.kfr", "1e-30", true, true, true}));
  ASSERT_TRUE(b.set({"LegalizeAdulthood_benchmarks_1e50.kfr", "1e-20", true, true, true}));
  // Render a until its second pass is stepping, against a reference found by the glitch
  // search, one short slice per turn.
  std::string old_set;
  mpfr_t old_x, old_y;
  mpfr_inits2(53, old_x, old_y, (mpfr_ptr) nullptr);
  render_output before = run_logged(LOG_DEBUG, [&] {
    for (int turn = 0; turn < 100000; ++turn) {
      bool working = render_update(&r, &a.p, 0.001);
      if (r.pass >= 1 && r.callback == render_method_step) break;
      bool another = render_display(&r, &a.p);
      if (!working && !another) break;
    }
  });
  ASSERT_TRUE(r.pass >= 1 && r.callback == render_method_step) << "caught in a later pass";
  ASSERT_NE(r.refs, nullptr);
  ASSERT_GE(ref_count(r.refs), 2);
  char handle[64];
  snprintf(handle, sizeof handle, "ref_set_delete s: %p\n", (void *)r.refs);
  mpfr_set_prec(old_x, mpfr_get_prec(r.refs->head->point.re));
  mpfr_set_prec(old_y, mpfr_get_prec(r.refs->head->point.im));
  mpfr_set(old_x, r.refs->head->point.re, MPFR_RNDN);
  mpfr_set(old_y, r.refs->head->point.im, MPFR_RNDN);
  EXPECT_EQ(before.log.find("ref_set_delete"), std::string::npos);

  // The change: the next update restarts at pass 0 with a fresh set holding only the new
  // view's first reference.
  int pass_after_update = -1, refs_after_update = -1;
  std::set<int> glitched;
  render_output after = run_logged(LOG_DEBUG, [&] {
    render_update(&r, &b.p, 4.0);
    pass_after_update = r.pass;
    // The new render's set-up runs on its thread: its first reference is there once the
    // first pass steps.
    while (r.callback == render_pass_begin) render_update(&r, &b.p, 4.0);
    refs_after_update = r.refs ? ref_count(r.refs) : 0;
    render_display(&r, &b.p);
    render_to_end(&r, &b.p, &glitched);
  });
  EXPECT_EQ(pass_after_update, 0);
  EXPECT_EQ(refs_after_update, 1);
  EXPECT_NE(after.log.find(handle), std::string::npos) << "the old set is released";
  EXPECT_LT(after.log.find(handle), after.log.find("ref_set_new s: "));
  std::vector<int> passes = pass_lines(after.log);
  ASSERT_FALSE(passes.empty());
  EXPECT_EQ(passes[0], 1) << "the new render's first pass is pass 1";
  int k = check_outcome(after, read_ida(&r));

  // Every pass of the new render added one reference; the oldest is b's own first
  // reference, and a's references are gone.
  ASSERT_NE(r.refs, nullptr);
  EXPECT_EQ(ref_count(r.refs), k);
  EXPECT_FALSE(ref_set_contains(r.refs, old_x, old_y));
  const ref_node *oldest = r.refs->head;
  while (oldest->next) oldest = oldest->next;
  mpfr_t cx, cy;
  mpfr_inits2(53, cx, cy, (mpfr_ptr) nullptr);
  first_reference(&b.p, cx, cy);
  EXPECT_TRUE(mpfr_equal_p(oldest->point.re, cx) && mpfr_equal_p(oldest->point.im, cy));
  mpfr_clears(cx, cy, old_x, old_y, (mpfr_ptr) nullptr);
}

int count_of(const std::string &text, const char *what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A finished perturbation render is judged once: idle turns that add up to more than a
// second neither repeat the glitch search (no texture read-back, no new reference, no
// "glitched pixels" line) nor the report.
TEST_F(deep_gl, a_finished_render_is_judged_once) {
  request q;
  ASSERT_TRUE(q.set({"LegalizeAdulthood_benchmarks_1e50.kfr", "1e-20", true}));
  render_output first = run_logged(LOG_INFO, [&] { render_to_end(&r, &q.p, nullptr); });
  int passes = check_outcome(first, read_ida(&r));
  ASSERT_NE(r.refs, nullptr);
  int refs = ref_count(r.refs);
  render_output idle = run_logged(LOG_DEBUG, [&] {
    for (int turn = 0; turn < 4; ++turn) {
      r.work_time += 2.0;  // as if idle turns had added up
      EXPECT_FALSE(render_update(&r, &q.p, 4.0));
      EXPECT_FALSE(render_display(&r, &q.p));
    }
  });
  EXPECT_EQ(idle.out, "");
  EXPECT_EQ(count_of(idle.log, "glitched pixels"), 0) << idle.log;
  EXPECT_EQ(count_of(idle.log, "render method"), 0) << idle.log;
  EXPECT_EQ(count_of(idle.log, "INFO"), 0) << idle.log;
  EXPECT_EQ(ref_count(r.refs), refs);
  EXPECT_EQ(r.pass + 1, passes);
}

// When the tracker of the passes finds that they no longer pay off, the pass it stops
// after is still judged: one outcome line, one report line, one "done in".
TEST_F(deep_gl, a_render_stopped_by_the_pass_tracker_reports_once) {
  request q;
  ASSERT_TRUE(q.set({"LegalizeAdulthood_benchmarks_1e50.kfr", "1e-20", true, true, true}));
  render_output o = run_logged(LOG_INFO, [&] {
    bool set = false;
    for (int turn = 0; turn < 100000; ++turn) {
      bool working = render_update(&r, &q.p, set ? 4.0 : 0.001);
      if (r.pass == 0 && r.callback == render_method_step) {
        set = true;
        // The next pass's check will find the count risen since this one: with almost
        // already set, the tracker reports done.
        r.pass_progress.almost = true;
        r.pass_progress.progress_total = W * H;
        r.pass_progress.next_check = 1;
        r.previous_count = 0;
      }
      bool another = render_display(&r, &q.p);
      if (!working && !another) break;
    }
  });
  EXPECT_TRUE(r.last_pass);
  EXPECT_EQ(count_of(o.log, "INFO\tpass: "), 2) << o.log;
  EXPECT_EQ(
      count_of(o.log,
               "INFO\tfurther passes no longer reduce the glitched pixels, after passes: 2\n"),
      1)
      << o.log;
  EXPECT_EQ(count_of(o.log, "INFO\tglitched pixels: "), 1) << "only the first pass is searched";
  EXPECT_EQ(count_of(o.log, "INFO\tdone in "), 1) << o.log;
  std::regex line("^,(ok|glitch),fpxx(,[0-9.]+){4},2\n$");
  EXPECT_TRUE(std::regex_match(o.out, line)) << o.out;
  EXPECT_EQ(ref_count(r.refs), 2) << "no reference inserted for a pass never taken";
}

// Out of memory in the glitch search is said as such, and a report whose figures could
// not be taken has the status "error", never a zero-filled "ok".
TEST_F(deep_gl, out_of_memory_in_the_glitch_search_is_said) {
  request q;
  ASSERT_TRUE(q.set({"LegalizeAdulthood_benchmarks_1e50.kfr", "1e-20", true}));
  render_output o = run_logged(LOG_INFO, [&] {
    for (int turn = 0; turn < 100000; ++turn) {
      bool working = render_update(&r, &q.p, 4.0);
      // Read-backs of a picture this large cannot find memory.
      if (!r.callback) q.p.width = q.p.height = 1 << 20;
      bool another = render_display(&r, &q.p);
      if (!working && !another) break;
    }
  });
  EXPECT_NE(o.log.find("ERROR\tglitch search: out of memory, after passes: 1\n"), std::string::npos)
      << o.log;
  EXPECT_NE(o.log.find("ERROR\timage statistics: out of memory reading back the image\n"),
            std::string::npos)
      << o.log;
  EXPECT_EQ(o.log.find("failed to find reference"), std::string::npos) << o.log;
  EXPECT_EQ(o.out, ",error,,,,,,\n");
  EXPECT_EQ(count_of(o.log, "INFO\tdone in "), 1) << o.log;
  q.p.width = W;
  q.p.height = H;
}

}  // namespace

// The documented limits themselves render: a radius read as "1e-301000" (or "1e-290" on
// the series path) is the limit, and only a radius below it is too deep.
TEST(deep_render, limits_are_inclusive) {
  const bool saved = fp64_supported;
  fp64_supported = true;
  const struct {
    const char *radius;
    bool series, too_deep;
  } cases[] = {
      {"1e-301000", false, false},
      {"1.0000000000000001e-301000", false, false},
      {"9.99999999999999e-301001", false, true},
      {"1e-290", true, false},
      {"9.99999999999999e-291", true, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.radius);
    render_params p;
    render_params_init(&p);
    p.approx = true;
    p.series = c.series;
    p.height = 18;
    view v;
    view_init(&v);
    mpfr_set_str(v.radius, c.radius, 10, MPFR_RNDN);
    render_params_set_view(&p, &v);
    p.method = METHOD_FPXX;
    EXPECT_EQ(render_too_deep(&p), c.too_deep);
    view_clear(&v);
    render_params_clear(&p);
  }
  fp64_supported = saved;
}
