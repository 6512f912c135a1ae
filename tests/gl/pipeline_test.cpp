// The two pipelines against each other on the real GL: every method's steps, run as
// compute shaders and through transform feedback, leave the same pixels escaped with the
// same values (iterations, distance estimate, angle, glitch count), with and without
// distance estimation and on each perturbation path; and the choice of pipeline follows
// the context.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "app/headless.h"
#include "base/log.h"
#include "base/process.h"
#include "gpu/gl_limits.h"
#include "render/render_driver.h"
#include "support/gl_retry.h"
#include "support/mp.h"
#include "support/texel.h"
#include "view/view.h"

namespace {

const int W = 32, H = 18;

struct pipeline_case {
  const char *label;
  const char *re, *im, *radius;
  int method;
  bool de = true;
  bool series = false;
  bool approx = true;
};

void PrintTo(const pipeline_case &c, std::ostream *os) { *os << c.label; }

// The view of LegalizeAdulthood_benchmarks_1e50.kfr (imaginary part upward).
const char *const kfr_re = "-4.9470029063104093751692226727353630118745712488224879316095e-02";
const char *const kfr_im = "6.7478757584467536401139205313059765633477070682240348071873e-01";

const pipeline_case cases[] = {
    {"fp32 whole set", "-0.75", "0", "2", METHOD_FP32},
    {"fp32 whole set without DE", "-0.75", "0", "2", METHOD_FP32, false},
    {"fp64 seahorse", "-0.743643887037151", "0.131825904205330", "1e-10", METHOD_FP64},
    // Mostly interior: the cycle detection proves most points' orbits periodic.
    {"fp64 with interior", "-0.7436438870371587", "0.1318259042053", "1e-7", METHOD_FP64},
    // At the cusp of a period-112 minibrot, 80 % interior: orbits that settle slowly,
    // proved by Newton's method from where they stand.
    {"fp64 at a cusp", kfr_re, kfr_im, "2.33e-10", METHOD_FP64},
    {"fp64 without DE", "-0.743643887037151", "0.131825904205330", "1e-10", METHOD_FP64, false},
    {"fpxx rebasing", kfr_re, kfr_im, "2e-50", METHOD_FPXX},
    {"fpxx rebasing without DE", kfr_re, kfr_im, "2e-50", METHOD_FPXX, false},
    {"fpxx series", kfr_re, kfr_im, "2e-50", METHOD_FPXX, true, true},
    {"fpxx plain perturbation", "-0.743643887037151", "0.131825904205330", "1e-20", METHOD_FPXX,
     true, false, false},
};

// Which programs a render built: the transform-feedback and compute programs of the
// method's step stage and of its init stage, and whether any other method's stages were
// built.
struct built_programs {
  bool feedback_step, compute_step, other_methods;
  bool feedback_init, compute_init;
};

// The step and init stages of the case's path, from its row of the table.
built_programs built_by(const render &r, const pipeline_case &c, const render_params *p) {
  const render_path *path = render_path_of(p);
  const stage *step = r.stages[path->stages[c.method == METHOD_FPXX ? 3 : 2]];
  const stage *init = r.stages[path->stages[1]];
  built_programs b = {step->program != 0, step->compute != 0, false, init->program != 0,
                      init->compute != 0};
  // Every init, approximation or step stage of the other methods' paths.
  for (const render_path &other : render_paths) {
    if (other.method == c.method) continue;
    for (int slot : other.stages) {
      if (slot == STAGE_SLOTS) break;
      const stage *s = r.stages[slot];
      bool shared = slot == STAGE_FILL || slot == STAGE_COLOUR || slot == STAGE_FPXX_UNESCAPED ||
                    slot == STAGE_FPXX_ESCAPED || slot == STAGE_FP32_UNESCAPED ||
                    slot == STAGE_FP32_ESCAPED || slot == STAGE_FP64_UNESCAPED ||
                    slot == STAGE_FP64_ESCAPED;
      if (!shared && s && (s->program || s->compute)) b.other_methods = true;
    }
  }
  return b;
}

// As a headless run starts: the compute programs of p's path built on a helper thread
// whose context shares the render's objects, while this one makes the storage. They are
// all there before the first pass, none of them yet chosen to run.
void build_ahead(headless *egl, render *r, const render_params *p) {
  headless_helper helper = headless_helper();
  ASSERT_TRUE(headless_helper_open(egl, &helper));
  std::thread builder([&] {
    headless_helper_attach(egl, &helper, true);
    render_build_ahead(r, p);
    headless_helper_attach(egl, &helper, false);
  });
  EXPECT_TRUE(render_resize(r, p->width, p->height, p->method));
  builder.join();
  headless_helper_close(egl, &helper);
  int built = 0;
  for (int slot : render_path_of(p)->stages) {
    if (slot == STAGE_SLOTS) break;
    const stage *s = r->stages[slot];
    if (!s->compute_form) continue;
    GLint linked = GL_FALSE;
    glGetProgramiv(s->compute, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE) << render_stage_kinds[slot].name;
    EXPECT_EQ(s->run, 0u) << render_stage_kinds[slot].name;
    built += 1;
  }
  EXPECT_GE(built, 2) << "the init and step stages at least";
}

// The ida texture of a whole render of the case on the pipeline; ahead: in a headless
// context, with the programs built ahead (build_ahead).
bool render_case(const pipeline_case &c, bool compute, std::vector<texel> *image,
                 built_programs *built = nullptr, bool ahead = false) {
  gl_context ctx;
  headless egl = headless();
  de_enabled = c.de;
  if (ahead ? !headless_open(&egl, W, H, true) : !gl_context_open_retrying(&ctx, W, H, c.de))
    return false;
  log_level = LOG_WARN;
  compute_pipeline = compute && gl_has_compute();
  render r = render();
  render_init(&r);
  render_params p;
  render_params_init(&p);
  p.width = W;
  p.height = H;
  p.de = c.de;
  p.approx = c.approx;
  p.series = c.series;
  p.max_glitch = 0.02;
  p.sharpness = 0.01;
  mpfr_t x, y, radius;
  mpfr_init2(radius, 53);
  mpfr_set_str(radius, c.radius, 10, MPFR_RNDN);
  mpfr_inits2(center_precision(radius), x, y, (mpfr_ptr) nullptr);
  mpfr_set_str(x, c.re, 10, MPFR_RNDN);
  mpfr_set_str(y, c.im, 10, MPFR_RNDN);
  render_params_set_view(&p, mp_view(x, y, radius).get());
  mpfr_clears(x, y, radius, (mpfr_ptr) nullptr);
  EXPECT_EQ(p.method, c.method);
  if (ahead) build_ahead(&egl, &r, &p);
  bool ended = false;
  for (int turn = 0; turn < 100000 && !ended; ++turn) {
    bool working = render_update(&r, &p, 4.0);
    bool another = render_display(&r, &p);
    ended = !working && !another;
  }
  EXPECT_TRUE(ended) << "the render did not end";
  std::vector<texel> all = texel_read(r.ida_texture, r.texture_width, r.texture_height);
  image->clear();
  for (int row = 0; row < H; ++row)
    for (int col = 0; col < W; ++col) image->push_back(all[row * r.texture_width + col]);
  if (built) *built = built_by(r, c, &p);
  render_params_clear(&p);
  render_destroy(&r);
  if (ahead) headless_close(&egl);
  compute_pipeline = false;
  return true;
}

// Whether a context of the program's kind runs compute shaders.
bool context_has_compute() {
  gl_context probe;
  return gl_context_open_retrying(&probe, 8, 8) && gl_has_compute();
}

class pipelines : public ::testing::TestWithParam<pipeline_case> {};

TEST_P(pipelines, compute_and_feedback_leave_the_same_pixels) {
  const pipeline_case &c = GetParam();
  std::vector<texel> feedback, compute;
  ASSERT_TRUE(render_case(c, false, &feedback));
  if (!context_has_compute()) GTEST_SKIP() << "this context has no compute shaders";
  ASSERT_TRUE(render_case(c, true, &compute));
  int escaped = 0;
  for (int i = 0; i < W * H; ++i) {
    SCOPED_TRACE(testing::Message() << "pixel " << i % W << ", " << i / W);
    const texel &a = feedback[i], &b = compute[i];
    EXPECT_EQ(a.iters > 0, b.iters > 0);
    if (a.iters > 0) escaped += 1;
    EXPECT_FLOAT_EQ(a.iters, b.iters);
    EXPECT_FLOAT_EQ(a.de, b.de);
    EXPECT_FLOAT_EQ(a.angle, b.angle);
    EXPECT_EQ(a.error, b.error);
  }
  // Each case has escaped pixels to compare (and all but the whole set unescaped ones).
  EXPECT_GT(escaped, 0);
}

// A context that allows only two groups per dispatch splits every compute stage's points
// (the init, the approximation, the steps) into many dispatches: the pixels are those of
// the split the context's own limit gives, bit for bit.
TEST_P(pipelines, the_dispatch_limit_splits_the_points_not_the_picture) {
  const pipeline_case &c = GetParam();
  if (!context_has_compute()) GTEST_SKIP() << "this context has no compute shaders";
  std::vector<texel> whole, split;
  ASSERT_TRUE(render_case(c, true, &whole));
  const int saved = compute_groups_max;
  compute_groups_max = 2;  // W * H = 576 points: 9 groups, 5 dispatches
  bool rendered = render_case(c, true, &split);
  compute_groups_max = saved;
  ASSERT_TRUE(rendered);
  int escaped = 0;
  for (int i = 0; i < W * H; ++i) {
    SCOPED_TRACE(testing::Message() << "pixel " << i % W << ", " << i / W);
    const texel &a = whole[i], &b = split[i];
    if (a.iters > 0) escaped += 1;
    EXPECT_EQ(a.iters, b.iters);
    EXPECT_EQ(a.de, b.de);
    EXPECT_EQ(a.angle, b.angle);
    EXPECT_EQ(a.error, b.error);
  }
  EXPECT_GT(escaped, 0);
}

INSTANTIATE_TEST_SUITE_P(each_method, pipelines, ::testing::ValuesIn(cases));

// A run builds the programs of its own method and pipeline only, when it first needs them.
TEST(pipeline_choice, a_render_builds_only_the_programs_it_runs) {
  for (const pipeline_case &c : {cases[0], cases[2], cases[5], cases[7]}) {
    SCOPED_TRACE(c.label);
    std::vector<texel> image;
    built_programs b;
    ASSERT_TRUE(render_case(c, false, &image, &b));
    EXPECT_TRUE(b.feedback_step);
    EXPECT_FALSE(b.compute_step);
    EXPECT_TRUE(b.feedback_init);
    EXPECT_FALSE(b.compute_init);
    EXPECT_FALSE(b.other_methods);
    ASSERT_TRUE(render_case(c, true, &image, &b));
    EXPECT_FALSE(b.feedback_step);
    EXPECT_TRUE(b.compute_step);
    EXPECT_FALSE(b.feedback_init);
    EXPECT_TRUE(b.compute_init);
    EXPECT_FALSE(b.other_methods);
  }
}

// Programs built ahead on a helper thread (as a headless run builds them while it makes
// its buffers) render the pixels of programs built on first use, bit for bit: each
// method's and each perturbation path's.
TEST(pipeline_choice, programs_built_ahead_render_the_same_pixels) {
  if (!context_has_compute()) GTEST_SKIP() << "this context has no compute shaders";
  for (const pipeline_case &c : {cases[0], cases[2], cases[5], cases[7]}) {
    SCOPED_TRACE(c.label);
    std::vector<texel> first_use, ahead;
    ASSERT_TRUE(render_case(c, true, &first_use));
    ASSERT_TRUE(render_case(c, true, &ahead, nullptr, true));
    for (int i = 0; i < W * H; ++i) {
      SCOPED_TRACE(testing::Message() << "pixel " << i % W << ", " << i / W);
      EXPECT_EQ(first_use[i].iters, ahead[i].iters);
      EXPECT_EQ(first_use[i].de, ahead[i].de);
      EXPECT_EQ(first_use[i].angle, ahead[i].angle);
      EXPECT_EQ(first_use[i].error, ahead[i].error);
    }
  }
}

TEST(pipeline_choice, compute_exists_on_this_context_and_not_below_4_3) {
  gl_context ctx;
  ASSERT_TRUE(gl_context_open_retrying(&ctx, 8, 8));
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  EXPECT_EQ(gl_has_compute(), major > 4 || (major == 4 && minor >= 3));
}

}  // namespace
