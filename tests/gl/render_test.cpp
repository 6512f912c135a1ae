// The render driver on the real GL: the method chosen for a view, the storage made by
// the first update, a whole tiny render with its one report line, what restarts a
// render and what does not, and the image statistics.
#include "render/render_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/process.h"
#include "gpu/picture_read.h"
#include "gpu/shader.h"
#include "parse/parse.h"
#include "perturb/find_ref.h"
#include "perturb/ref_set.h"
#include "support/capture.h"
#include "support/fixtures.h"
#include "support/gl_retry.h"
#include "support/mp.h"
#include "support/mp_iterate.h"
#include "support/text_match.h"
#include "view/view.h"

namespace {

// A request for a w x h render of the view re + im i @ radius, method by the usual rule.
struct request {
  render_params p;
  request(int w, int h, double re, double im, double radius) {
    render_params_init(&p);
    p.width = w;
    p.height = h;
    p.de = de_enabled;
    p.approx = true;
    p.max_glitch = 0.02;
    p.sharpness = 0.01;
    set_view(re, im, radius);
  }
  void set_view(double re, double im, double radius) {
    mpfr_t x, y, r;
    mpfr_inits2(53, x, y, r, (mpfr_ptr) nullptr);
    mpfr_set_d(x, re, MPFR_RNDN);
    mpfr_set_d(y, im, MPFR_RNDN);
    mpfr_set_d(r, radius, MPFR_RNDN);
    render_params_set_view(&p, mp_view(x, y, r).get());
    mpfr_clears(x, y, r, (mpfr_ptr) nullptr);
  }
  ~request() { render_params_clear(&p); }
};

// The driver in a context of its own.
struct driver {
  gl_context ctx;
  render r = render();

  bool open(int w, int h, bool de = true) {
    if (!gl_context_open_retrying(&ctx, w, h, de)) return false;
    log_level = LOG_WARN;  // the view lines of every render are of no interest here
    render_init(&r);
    return true;
  }
  ~driver() {
    if (r.initialised) render_destroy(&r);
  }
};

// Turns of the main loop until neither call has more to do; the number of turns, or
// -1 when the render did not finish within limit turns.
int render_to_completion(render *r, const render_params *p, int limit = 1000) {
  for (int turn = 1; turn <= limit; ++turn) {
    bool more = render_update(r, p, 4.0);
    more = render_display(r, p) || more;
    if (!more) return turn;
  }
  return -1;
}

GLint buffer_size(GLuint buffer) {
  GLint size = -1;
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return size;
}

GLint texture_level(GLuint texture, GLenum what) {
  GLint v = -1;
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, what, &v);
  glBindTexture(GL_TEXTURE_2D, 0);
  return v;
}

std::vector<float> read_ida(const render &r) {
  std::vector<float> t((size_t)r.texture_width * r.texture_height * 4);
  glBindTexture(GL_TEXTURE_2D, r.ida_texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, t.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return t;
}

std::vector<unsigned char> read_window(int w, int h) {
  std::vector<unsigned char> pixels((size_t)3 * w * h);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

// A size x size RGBA32F texture of the texels t, bound on unit 0 as the ida texture.
GLuint bound_texture(int size, const std::vector<float> &t) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, size, size, 0, GL_RGBA, GL_FLOAT, t.data());
  return texture;
}

// A radius of the form 1.5 * 2^e at which a view of this height needs exactly bits.
bool radius_for_bits(mpfr_t radius, int bits, int height) {
  for (int e = 64; e > -200; --e) {
    mpfr_set_d(radius, 1.5, MPFR_RNDN);
    mpfr_mul_2si(radius, radius, e, MPFR_RNDN);
    if (pixel_precision(radius, (double)height) == bits) return true;
  }
  return false;
}

}  // namespace

TEST(render_params, method_at_the_precision_boundaries) {
  const bool saved = fp64_supported;
  struct {
    int bits, method;
  } cases[] = {{1, 0}, {21, 0}, {22, 1}, {50, 1}, {51, 2}, {120, 2}};
  mpfr_t zero, radius;
  mpfr_init2(zero, 53);
  mpfr_init2(radius, 53);
  mpfr_set_zero(zero, 1);
  for (bool fp64 : {true, false}) {
    fp64_supported = fp64;
    for (int height : {720, 90, 1}) {
      for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, height " + std::to_string(height) +
                     (fp64 ? "" : ", no fp64"));
        ASSERT_TRUE(radius_for_bits(radius, c.bits, height));
        render_params p;
        render_params_init(&p);
        p.width = 1280;
        p.height = height;
        p.method = 7;
        render_params_set_view(&p, mp_view(zero, zero, radius).get());
        EXPECT_EQ(p.method, fp64 ? c.method : 0);
        EXPECT_EQ(render_method_for(radius, height), fp64 ? c.method : 0);
        render_params_clear(&p);
      }
    }
  }
  fp64_supported = saved;
  mpfr_clears(zero, radius, (mpfr_ptr) nullptr);
}

TEST(render_params, views_are_copied_exactly_at_their_precision) {
  mpfr_t re, im, radius;
  mpfr_init2(re, 300);
  mpfr_init2(im, 80);
  mpfr_init2(radius, 53);
  mpfr_set_ui(re, 1, MPFR_RNDN);
  mpfr_div_ui(re, re, 3, MPFR_RNDN);
  mpfr_set_d(im, -0.125, MPFR_RNDN);
  mpfr_set_d(radius, 1e-30, MPFR_RNDN);
  render_params a, b;
  render_params_init(&a);
  render_params_init(&b);
  a.height = 90;
  render_params_set_view(&a, mp_view(re, im, radius).get());
  EXPECT_EQ(mpfr_get_prec(a.view.re), 300);
  EXPECT_EQ(mpfr_get_prec(a.view.im), 80);
  EXPECT_TRUE(mpfr_equal_p(a.view.re, re));
  EXPECT_TRUE(mpfr_equal_p(a.view.im, im));
  EXPECT_TRUE(mpfr_equal_p(a.view.radius, radius));
  a.weight = 1.5;
  a.show_glitches = true;
  a.width = 160;
  a.filename = "view.kfr";
  render_params_copy(&b, &a);
  EXPECT_EQ(mpfr_get_prec(b.view.re), 300);
  EXPECT_TRUE(mpfr_equal_p(b.view.re, re));
  EXPECT_TRUE(mpfr_equal_p(b.view.radius, radius));
  EXPECT_EQ(b.method, a.method);
  EXPECT_EQ(b.weight, 1.5);
  EXPECT_TRUE(b.show_glitches);
  EXPECT_EQ(b.width, 160);
  EXPECT_EQ(b.height, 90);
  EXPECT_STREQ(b.filename, "view.kfr");
  render_params_clear(&a);
  render_params_clear(&b);
  mpfr_clears(re, im, radius, (mpfr_ptr) nullptr);
}

TEST(render, first_update_makes_the_storage) {
  driver d;
  ASSERT_TRUE(d.open(8, 8));
  render &r = d.r;
  EXPECT_EQ(r.texture_width, -1);
  EXPECT_EQ(r.texture_height, -1);
  EXPECT_EQ(r.callback, nullptr);
  EXPECT_EQ(r.er2, 524288.0 * std::log(2.0));

  request q(5, 3, -0.75, 0, 2);
  // A spent budget: the render starts, but no step runs.
  EXPECT_TRUE(render_update(&r, &q.p, 0.0));
  EXPECT_EQ(r.callback, render_pass_begin);
  EXPECT_EQ(r.pass, 0);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.texture_width, 5);
  EXPECT_EQ(r.texture_height, 3);
  // The ida texture and the fill texture at the picture's size.
  for (GLuint t : {r.ida_texture, r.fillc_texture}) {
    EXPECT_EQ(texture_level(t, GL_TEXTURE_WIDTH), 5);
    EXPECT_EQ(texture_level(t, GL_TEXTURE_HEIGHT), 3);
  }
  for (GLuint t : {r.ida_texture, r.fillc_texture})
    EXPECT_EQ(texture_level(t, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA32F);
  // Cleared as the render starts: nothing is decided before the first step.
  std::vector<float> ida = read_ida(r);
  for (size_t i = 0; i < ida.size(); ++i) ASSERT_EQ(ida[i], i % 4 == 0 ? -1.0f : 0.0f) << i;
  // fp32 records with DE: eight floats.
  EXPECT_EQ(buffer_size(r.buffers[0]), 8 * 4 * 5 * 3);
  EXPECT_EQ(buffer_size(r.buffers[1]), 8 * 4 * 5 * 3);

  // A second render_init changes nothing.
  const render before = r;
  render_init(&r);
  EXPECT_EQ(r.ida_texture, before.ida_texture);
  EXPECT_EQ(r.fillc_texture, before.fillc_texture);
  EXPECT_EQ(r.framebuffer, before.framebuffer);
  EXPECT_EQ(r.query, before.query);
  EXPECT_EQ(r.buffers[0], before.buffers[0]);
  EXPECT_EQ(r.buffers[1], before.buffers[1]);
  for (int slot = 0; slot < STAGE_SLOTS; ++slot) EXPECT_EQ(r.stages[slot], before.stages[slot]);
  EXPECT_EQ(r.stages[STAGE_FP32_STEP]->program, before.stages[STAGE_FP32_STEP]->program);
  EXPECT_EQ(r.total_timer, before.total_timer);
  EXPECT_EQ(r.texture_width, 5);
  EXPECT_EQ(r.texture_height, 3);
  EXPECT_EQ(r.callback, render_pass_begin);
  EXPECT_EQ(r.params.width, 5);
  EXPECT_TRUE(mpfr_equal_p(r.params.view.radius, q.p.view.radius));
  EXPECT_EQ(buffer_size(r.buffers[0]), 8 * 4 * 5 * 3);

  request one(1, 1, -0.75, 0, 2);
  EXPECT_TRUE(render_update(&r, &one.p, 0.0));
  EXPECT_EQ(r.texture_width, 1);
  EXPECT_EQ(r.texture_height, 1);
  EXPECT_EQ(texture_level(r.ida_texture, GL_TEXTURE_WIDTH), 1);
  EXPECT_EQ(buffer_size(r.buffers[0]), 8 * 4);
  EXPECT_EQ(buffer_size(r.buffers[1]), 8 * 4);
}

TEST(render, buffers_without_de) {
  driver d;
  ASSERT_TRUE(d.open(8, 8, false));
  request q(5, 3, -0.75, 0, 2);
  render_update(&d.r, &q.p, 0.0);
  // fp32 records without DE: six floats.
  EXPECT_EQ(buffer_size(d.r.buffers[0]), 6 * 4 * 5 * 3);
  EXPECT_EQ(buffer_size(d.r.buffers[1]), 6 * 4 * 5 * 3);
  EXPECT_EQ(d.r.texture_width, 5);
  EXPECT_EQ(d.r.texture_height, 3);
}

// On the compute pipeline the second point buffer is a dispatch's scratch: a picture of
// more points than a dispatch takes keeps one buffer of its size and one of a dispatch's;
// a smaller one needs no more than its points. Steps never take more points at once.
TEST(render, compute_keeps_one_picture_of_points) {
  driver d;
  ASSERT_TRUE(d.open(8, 8));
  if (!gl_has_compute()) GTEST_SKIP() << "this context has no compute shaders";
  const bool saved = compute_pipeline;
  render_destroy(&d.r);
  compute_pipeline = true;
  render_init(&d.r);
  const int record = 8 * 4;  // fp32 with DE
  request big(1024, 512, -0.75, 0, 2), small(100, 50, -0.75, 0, 2);
  render_update(&d.r, &big.p, 0.0);
  EXPECT_EQ(buffer_size(d.r.buffers[0]), record * 1024 * 512);
  EXPECT_EQ(buffer_size(d.r.buffers[1]), record * RENDER_SCRATCH_POINTS);
  render_update(&d.r, &small.p, 0.0);
  EXPECT_EQ(buffer_size(d.r.buffers[0]), record * 100 * 50);
  EXPECT_EQ(buffer_size(d.r.buffers[1]), record * 100 * 50);
  // A whole render of the big picture, whose first step takes several dispatches, is
  // that of the transform-feedback pipeline.
  std::string compute = capture_stdout([&] { EXPECT_GT(render_to_completion(&d.r, &big.p), 0); });
  render_destroy(&d.r);
  compute_pipeline = false;
  render_init(&d.r);
  std::string feedback = capture_stdout([&] { EXPECT_GT(render_to_completion(&d.r, &big.p), 0); });
  compute_pipeline = saved;
  EXPECT_EQ(text_count(compute, ",ok,fp32,"), 1) << compute;
  EXPECT_EQ(compute, feedback);
}

// The point buffers hold the records of the method rendered: a zoom from fp32 into fp64
// and fpxx at the same size grows them to the larger records (and renders there), and a
// zoom back out keeps them.
TEST(render, point_buffers_grow_with_the_method) {
  driver d;
  ASSERT_TRUE(d.open(8, 8));
  const int w = 12, h = 6;
  struct {
    double re, im, radius;
    int method;
    int bytes;  // per point afterwards
  } zooms[] = {
      {-0.75, 0, 2, METHOD_FP32, 8 * 4},
      {-0.743643887037151, 0.131825904205330, 1e-10, METHOD_FP64, 8 * 8},
      {-0.743643887037151, 0.131825904205330, 1e-20, METHOD_FPXX, 9 * 8},
      {-0.75, 0, 2, METHOD_FP32, 9 * 8},
  };
  for (const auto &z : zooms) {
    SCOPED_TRACE(z.radius);
    request q(w, h, z.re, z.im, z.radius);
    ASSERT_EQ(q.p.method, z.method);
    std::string out = capture_stdout([&] { EXPECT_GT(render_to_completion(&d.r, &q.p), 0); });
    EXPECT_FALSE(d.r.failed);
    EXPECT_EQ(text_count(out, ",ok,"), 1) << out;
    EXPECT_EQ(buffer_size(d.r.buffers[0]), z.bytes * w * h);
    EXPECT_EQ(buffer_size(d.r.buffers[1]), z.bytes * w * h);
  }
}

// The textures take the picture's own size, each side on its own: 8192 x 1 takes two
// textures of 8192 x 1 texels (not 8192 x 8192, 1 GiB each); it renders and reports once.
TEST(render, textures_are_the_pictures_size) {
  driver d;
  ASSERT_TRUE(d.open(8, 8));
  request q(8192, 1, -0.75, 0, 2);
  std::string out = capture_stdout([&] { EXPECT_GT(render_to_completion(&d.r, &q.p), 0); });
  EXPECT_EQ(d.r.texture_width, 8192);
  EXPECT_EQ(d.r.texture_height, 1);
  for (GLuint t : {d.r.ida_texture, d.r.fillc_texture}) {
    EXPECT_EQ(texture_level(t, GL_TEXTURE_WIDTH), 8192);
    EXPECT_EQ(texture_level(t, GL_TEXTURE_HEIGHT), 1);
  }
  EXPECT_EQ(text_count(out, ",ok,fp32,"), 1) << out;
  // A tall one: the same the other way round.
  request tall(3, 600, -0.75, 0, 2);
  render_update(&d.r, &tall.p, 0.0);
  EXPECT_EQ(d.r.texture_width, 3);
  EXPECT_EQ(d.r.texture_height, 600);
  EXPECT_EQ(texture_level(d.r.ida_texture, GL_TEXTURE_HEIGHT), 600);
}

// A size beyond what the context holds: refused with the limit named, nothing renders
// and nothing is reported; a size that fits afterwards renders again.
TEST(render, sizes_beyond_the_limits_are_refused) {
  driver d;
  ASSERT_TRUE(d.open(8, 8));
  const int max = d.r.limits.texture_size;
  ASSERT_GE(max, 1024);
  EXPECT_GE(d.r.limits.viewport_width, max);
  request wide(max + 1, 1, -0.75, 0, 2);
  const unsigned saved = log_level;
  log_level = LOG_ERROR;
  std::string log, out;
  out = capture_stdout([&] {
    log = capture_log([&] {
      EXPECT_FALSE(render_update(&d.r, &wide.p, 4.0));
      EXPECT_FALSE(render_display(&d.r, &wide.p));
      EXPECT_FALSE(render_update(&d.r, &wide.p, 4.0));  // said once, not every turn
    });
  });
  log_level = saved;
  EXPECT_TRUE(d.r.failed);
  EXPECT_EQ(d.r.callback, nullptr);
  char want[200];
  snprintf(want, sizeof want, "ERROR\t%dx1 pixels: more than GL_MAX_TEXTURE_SIZE %d\n", max + 1,
           max);
  EXPECT_EQ(log, want);
  EXPECT_EQ(out, "");
  EXPECT_FALSE(render_resize(&d.r, 1, 2 * max, METHOD_FP32));
  request fits(16, 9, -0.75, 0, 2);
  out = capture_stdout([&] { EXPECT_GT(render_to_completion(&d.r, &fits.p), 0); });
  EXPECT_FALSE(d.r.failed);
  EXPECT_EQ(text_count(out, ",ok,fp32,"), 1) << out;
}

// A stage whose program fails to build computes nothing: the render refuses the view
// with an error instead of leaving a flat picture reported as ok, whichever stage of the
// pass it is.
TEST(render, a_program_that_fails_to_build_is_an_error_not_a_picture) {
  const int w = 16, h = 9;
  static const char *const varyings[] = {"cne", "zdz"};
  static const stage_program broken = {
      "broken_stage", "void main() { this is not glsl; }\n", nullptr, nullptr, 2, varyings,
      nullptr};
  for (int which = 0; which < 3; ++which) {
    SCOPED_TRACE(which);
    driver d;
    ASSERT_TRUE(d.open(w, h));
    stage *victim[] = {d.r.stages[STAGE_FP32_INIT], d.r.stages[STAGE_FP32_STEP],
                       d.r.stages[STAGE_FP32_ESCAPED]};
    victim[which]->description = &broken;
    request q(w, h, -0.75, 0, 2);
    ASSERT_EQ(q.p.method, METHOD_FP32);
    const unsigned saved = log_level;
    log_level = LOG_INFO;
    std::string log;
    std::string out =
        capture_stdout([&] { log = capture_log([&] { render_to_completion(&d.r, &q.p); }); });
    log_level = saved;
    EXPECT_EQ(out, ",error,,,,,,\n");
    EXPECT_NE(log.find("ERROR\tbroken_stage: OpenGL shader program link failed\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("ERROR\ta shader program failed to build: the view cannot be rendered\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(d.r.broken);
    EXPECT_FALSE(d.r.done);
  }
}

// A pass checks the stages of its own path only: an fp64 program that failed to build
// makes fp64 renders errors, and the fp32 render after them still renders its view.
TEST(render, a_broken_stage_of_another_path_leaves_this_one_rendering) {
  const int w = 16, h = 9;
  static const char *const varyings[] = {"cne", "zdz"};
  static const stage_program broken = {
      "broken_stage", "void main() { this is not glsl; }\n", nullptr, nullptr, 2, varyings,
      nullptr};
  driver d;
  ASSERT_TRUE(d.open(w, h));
  if (!fp64_supported) GTEST_SKIP() << "no fp64 on this context";
  d.r.stages[STAGE_FP64_STEP]->description = &broken;
  request deep(w, h, -0.743643887037151, 0.131825904205330, 1e-7);
  ASSERT_EQ(deep.p.method, METHOD_FP64);
  request whole(w, h, -0.75, 0, 2);
  ASSERT_EQ(whole.p.method, METHOD_FP32);
  std::string out;
  capture_log([&] {
    out = capture_stdout([&] {
      render_to_completion(&d.r, &deep.p);
      render_to_completion(&d.r, &whole.p);
    });
  });
  // Two report lines: the fp64 render's error, the fp32 render's figures.
  EXPECT_EQ(out.rfind(",error,,,,,,\n,ok,fp32,", 0), 0u) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
  EXPECT_FALSE(d.r.broken);
  EXPECT_TRUE(d.r.done);
}

// The escaped share of a whole render of q on the compute pipeline, from its report line
// (status ok), or -1 after a failure of the test.
double escaped_share(driver *d, const request &q) {
  std::string out = capture_stdout([&] { EXPECT_GT(render_to_completion(&d->r, &q.p), 0); });
  double largest = 0, escaped = -1, unescaped = 0;
  EXPECT_EQ(sscanf(out.c_str(), ",ok,fp32,%lf,%lf,%lf,,", &largest, &escaped, &unescaped), 3)
      << out;
  return escaped;
}

// 2048 x 2048 points are more than one dispatch of 65535 groups of 64 may take: the
// stages split them, and the picture is the view's (its escaped share that of a smaller
// render of the same view), not a flat one reported as ok. A dispatch past the context's
// limit, which GL refuses, makes the render an error.
TEST(render, a_picture_of_more_points_than_a_dispatch_takes_is_whole) {
  const int w = 2048, h = 2048;
  driver d;
  ASSERT_TRUE(d.open(64, 64));
  if (!gl_has_compute()) GTEST_SKIP() << "this context has no compute shaders";
  const bool saved_pipeline = compute_pipeline;
  const int saved_groups = compute_groups_max;
  // The renderer made anew for the compute pipeline.
  render_destroy(&d.r);
  compute_pipeline = true;
  compute_groups_max = gl_compute_groups_max();
  render_init(&d.r);
  ASSERT_LT((long long)compute_groups_max * COMPUTE_GROUP, (long long)w * h)
      << "this context takes the whole picture in one dispatch";
  request small(256, 256, -0.75, 0.1, 1.5), big(w, h, -0.75, 0.1, 1.5);
  double want = escaped_share(&d, small), got = escaped_share(&d, big);
  EXPECT_GT(want, 10.0);
  EXPECT_LT(want, 90.0);
  EXPECT_NEAR(got, want, 0.5);
  // As if the context allowed any number of groups: GL refuses the first dispatch.
  compute_groups_max = INT_MAX;
  big.set_view(-0.75, 0, 1.5);
  std::string log, out = capture_stdout([&] {
                     log = capture_log([&] { EXPECT_GT(render_to_completion(&d.r, &big.p), 0); });
                   });
  compute_pipeline = saved_pipeline;
  compute_groups_max = saved_groups;
  EXPECT_EQ(out, ",error,,,,,,\n");
  EXPECT_NE(log.find("ERROR\ta GPU stage could not run (GL_INVALID_VALUE): the view cannot be "
                     "rendered\n"),
            std::string::npos)
      << log;
  EXPECT_TRUE(d.r.broken);
}

TEST(render, a_tiny_render_reports_once) {
  const int w = 16, h = 9;
  driver d;
  ASSERT_TRUE(d.open(w, h));
  request q(w, h, -0.75, 0, 2);
  ASSERT_EQ(q.p.method, METHOD_FP32);
  const unsigned saved = log_level;
  log_level = LOG_INFO;
  int turns = 0;
  std::string log;
  std::string out =
      capture_stdout([&] { log = capture_log([&] { turns = render_to_completion(&d.r, &q.p); }); });
  EXPECT_GT(turns, 0);
  EXPECT_TRUE(
      text_matches(out, "^,ok,fp32,[0-9]+\\.[0-9]{6},[0-9]+\\.[0-9]{6},[0-9]+\\.[0-9]{6},,\n$"))
      << out;
  double largest = 0, escaped = 0, unescaped = 0;
  ASSERT_EQ(sscanf(out.c_str(), ",ok,fp32,%lf,%lf,%lf,,", &largest, &escaped, &unescaped), 3);
  EXPECT_NEAR(escaped + unescaped, 100.0, 1e-5);
  EXPECT_GT(escaped, 50.0);
  EXPECT_GT(unescaped, 0.0);
  EXPECT_GT(largest, 4.0);
  EXPECT_EQ(text_count(log, "INFO\tpass: "), 1) << log;
  EXPECT_EQ(text_count(log, "INFO\tpass: 1\n"), 1) << log;
  EXPECT_EQ(text_count(log, "INFO\tdone in "), 1) << log;
  EXPECT_NE(log.find("NOTICE\t-7.5000000000000000e-01 +\nNOTICE\t0.0000000000000000e+00 i\n"
                     "NOTICE\t2.0000000000000000e+00 @\nNOTICE\tfp32 rendering\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(d.r.callback, nullptr);
  EXPECT_TRUE(d.r.done);

  // After judging nothing more happens, even once idle time has added up again.
  out = capture_stdout([&] {
    log = capture_log([&] {
      for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(render_update(&d.r, &q.p, 4.0));
        EXPECT_FALSE(render_display(&d.r, &q.p));
      }
      d.r.work_time = 2.0;
      EXPECT_FALSE(render_display(&d.r, &q.p));
    });
  });
  EXPECT_EQ(out, "");
  EXPECT_EQ(text_count(log, "INFO\t"), 0) << log;
  log_level = saved;
}

TEST(render, weight_and_glitch_highlighting_only_redraw) {
  const int w = 16, h = 9;
  driver d;
  ASSERT_TRUE(d.open(w, h));
  request q(w, h, -0.75, 0, 2);
  ASSERT_GT(render_to_completion(&d.r, &q.p), 0);
  const std::vector<unsigned char> before = read_window(w, h);

  const unsigned saved = log_level;
  log_level = LOG_INFO;
  q.p.weight = 2;
  q.p.show_glitches = true;
  std::string log;
  std::string out = capture_stdout([&] {
    log = capture_log([&] {
      EXPECT_FALSE(render_update(&d.r, &q.p, 4.0));
      EXPECT_FALSE(render_display(&d.r, &q.p));
    });
  });
  log_level = saved;
  EXPECT_EQ(d.r.callback, nullptr);
  EXPECT_EQ(log.find("pass: "), std::string::npos) << log;
  EXPECT_EQ(out, "");

  // The redraw used the new weight: escaped pixels darker or equal, some darker;
  // the interior stays yellow.
  const std::vector<unsigned char> after = read_window(w, h);
  int darker = 0;
  for (int i = 0; i < w * h; ++i) {
    const unsigned char *a = &before[3 * i], *b = &after[3 * i];
    bool yellow = a[0] == 255 && a[2] == 0 && a[1] > 170 && a[1] < 185;
    if (yellow) {
      EXPECT_EQ(b[1], a[1]) << i;
      continue;
    }
    EXPECT_LE(b[0], a[0]) << i;
    if (b[0] + 8 < a[0]) ++darker;
  }
  EXPECT_GT(darker, 0);
}

TEST(render, a_new_view_or_method_restarts_mid_pass) {
  const int w = 16, h = 9;
  driver d;
  ASSERT_TRUE(d.open(w, h));
  render &r = d.r;
  request q(w, h, -0.7436, 0.1318, 0.01);
  ASSERT_EQ(q.p.method, METHOD_FP32);
  ASSERT_TRUE(render_update(&r, &q.p, 0.0));
  ASSERT_EQ(r.callback, render_pass_begin);
  r.callback(&r);
  ASSERT_EQ(r.callback, render_method_step);
  r.callback(&r);
  ASSERT_EQ(r.callback, render_method_step) << "the pass should still be running";
  ASSERT_GT(r.count, 0);
  int escaped = 0;
  std::vector<float> t = read_ida(r);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) escaped += t[4 * (y * r.texture_width + x)] > 0;
  ASSERT_GT(escaped, 0) << "some texels should hold results before the restart";

  const unsigned saved = log_level;
  log_level = LOG_INFO;
  q.set_view(-0.7435, 0.1318, 0.01);
  std::string log = capture_log([&] { EXPECT_TRUE(render_update(&r, &q.p, 0.0)); });
  EXPECT_EQ(text_count(log, "INFO\tpass: 1\n"), 1) << log;
  EXPECT_EQ(r.pass, 0);
  EXPECT_EQ(r.callback, render_pass_begin);
  EXPECT_TRUE(mpfr_equal_p(r.params.view.re, q.p.view.re));
  r.callback(&r);
  t = read_ida(r);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float *v = &t[4 * (y * r.texture_width + x)];
      EXPECT_EQ(v[0], -1.0f) << x << ", " << y;
      EXPECT_EQ(v[3], 0.0f) << x << ", " << y;
    }
  }

  // The same view with another method starts over too.
  r.callback(&r);
  ASSERT_EQ(r.callback, render_method_step);
  q.p.method = METHOD_FP64;
  log = capture_log([&] { EXPECT_TRUE(render_update(&r, &q.p, 0.0)); });
  EXPECT_EQ(text_count(log, "INFO\tpass: 1\n"), 1) << log;
  EXPECT_EQ(r.callback, render_pass_begin);
  r.callback(&r);
  EXPECT_EQ(r.callback, render_method_step);
  EXPECT_EQ(r.params.method, METHOD_FP64);
  log_level = saved;
}

TEST(render, image_statistics_count_the_used_part_of_the_texture) {
  driver d;
  ASSERT_TRUE(d.open(8, 8));
  const int size = 8, w = 5, h = 4;  // 20 pixels, 5 % each
  std::vector<float> t((size_t)size * size * 4, 0.0f);
  auto set = [&](int x, int y, float iters, float error) {
    t[4 * (y * size + x)] = iters;
    t[4 * (y * size + x) + 3] = error;
  };
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) set(x, y, x < w && y < h ? -1.0f : 1e6f, 1.0f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) set(x, y, -1.0f, 0.0f);
  set(0, 0, 12.5f, 0);
  set(4, 0, 3.0f, 0);
  set(1, 3, 123.25f, 0);
  set(4, 3, 7.0f, 2.0f);            // escaped and glitched
  set(2, 2, -200.0f, 0);            // unescaped, but the largest |iters|
  set(3, 1, std::nanf(""), 0);      // neither escaped nor unescaped
  set(0, 2, -5.0f, std::nanf(""));  // a NaN error counts as glitched
  GLuint texture = bound_texture(size, t);
  const picture_size picture = {w, h, size, size};
  image_stats s = render_image_stats(&picture);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &texture);
  EXPECT_EQ(s.figures.largest_iters, 200.0);
  EXPECT_DOUBLE_EQ(s.figures.escaped, 20.0);
  EXPECT_DOUBLE_EQ(s.figures.unescaped, 75.0);
  EXPECT_DOUBLE_EQ(s.figures.glitched, 10.0);
  EXPECT_EQ(s.status, 1);
}

// The report status and the glitch search use one rule: a share equal to the 0.02 %
// limit is allowed by both, one pixel more is too many for both.
TEST(render, status_and_glitch_search_agree_at_the_limit) {
  driver d;
  ASSERT_TRUE(d.open(8, 8));
  const int size = 128, w = 100, h = 50;  // 5000 pixels: one is 0.02 %
  struct {
    int glitched, status, found;
  } cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 1}};
  mpfr_t cre, cim, radius;
  mpfr_inits2(53, cre, cim, radius, (mpfr_ptr) nullptr);
  mpfr_set_d(cre, -0.75, MPFR_RNDN);
  mpfr_set_d(cim, 0, MPFR_RNDN);
  mpfr_set_d(radius, 2, MPFR_RNDN);
  for (const auto &c : cases) {
    std::vector<float> t((size_t)size * size * 4, 0.0f);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) t[4 * (y * size + x)] = 10.0f;
    for (int i = 0; i < c.glitched; ++i) t[4 * (i * size + 7) + 3] = 3.0f;
    GLuint texture = bound_texture(size, t);
    const picture_size picture = {w, h, size, size};
    image_stats s = render_image_stats(&picture);
    ref_set *refs = ref_set_new();
    int found = 0;
    capture_log([&] { found = find_ref(refs, w, h, mp_view(cre, cim, radius).get(), 0.02); });
    ref_set_delete(refs);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    EXPECT_EQ(s.status, c.status) << c.glitched << " glitched";
    EXPECT_EQ(found, c.found) << c.glitched << " glitched";
  }
  mpfr_clears(cre, cim, radius, (mpfr_ptr) nullptr);
}

// Statistics that find no memory for the read-back are said to have failed: an error
// line and the status "error" in the one report line, never a zero-filled "ok".
TEST(render, statistics_without_memory_report_an_error) {
  const int w = 16, h = 9;
  driver d;
  ASSERT_TRUE(d.open(w, h));
  request q(w, h, -0.75, 0, 2);
  const unsigned saved = log_level;
  log_level = LOG_INFO;
  std::string log;
  std::string out = capture_stdout([&] {
    log = capture_log([&] {
      for (int turn = 0; turn < 1000; ++turn) {
        bool more = render_update(&d.r, &q.p, 4.0);
        // The figures are taken of a picture no memory holds.
        if (!d.r.callback) q.p.width = q.p.height = 1 << 20;
        more = render_display(&d.r, &q.p) || more;
        if (!more) break;
      }
    });
  });
  log_level = saved;
  EXPECT_EQ(out, ",error,,,,,,\n");
  EXPECT_EQ(text_count(log, "ERROR\timage statistics: out of memory reading back the image\n"), 1)
      << log;
  EXPECT_EQ(text_count(log, "INFO\tdone in "), 1) << log;
  q.p.width = w;
  q.p.height = h;
}

// A new view shows the picture of the old one, moved to where the new view puts it,
// until the new render decides its pixels: here before its first step, after a move
// by 4 pixels right and 2 up, each pixel shows the old one 4 to the right and 2 above,
// and the strip the old picture does not reach is grey, not the interior's yellow.
TEST(render, a_new_view_shows_the_old_picture_moved) {
  const int w = 32, h = 18;
  driver d;
  ASSERT_TRUE(d.open(w, h));
  const double radius = 0.5, pixel = 2 * radius / h;
  request a(w, h, -0.75, 0.1, radius);
  ASSERT_GT(render_to_completion(&d.r, &a.p), 0);
  std::vector<unsigned char> before = read_window(w, h);

  request b(w, h, -0.75 + 4 * pixel, 0.1 + 2 * pixel, radius);
  render_display(&d.r, &a.p);  // the slice's clock starts here
  EXPECT_TRUE(render_update(&d.r, &b.p, 0.0)) << "no step within a spent budget";
  render_display(&d.r, &b.p);
  std::vector<unsigned char> after = read_window(w, h);
  int yellow_pixels = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned char *now = after.data() + 3 * (y * w + x);
      yellow_pixels += now[0] == 255 && now[2] == 0 && now[1] > 170 && now[1] < 185;
      if (x + 4 < w && y + 2 < h) {
        const unsigned char *then = before.data() + 3 * ((y + 2) * w + x + 4);
        for (int k = 0; k < 3; ++k)
          ASSERT_NEAR(now[k], then[k], 1) << "pixel " << x << ", " << y << " channel " << k;
      } else {
        for (int k = 0; k < 3; ++k)
          ASSERT_NEAR(now[k], 77, 1) << "pixel " << x << ", " << y << " channel " << k;
      }
    }
  }
  // The old picture had its interior; what of it is in sight is the old picture's.
  EXPECT_GT(yellow_pixels, 0);
  ASSERT_GT(render_to_completion(&d.r, &b.p), 0);
  std::vector<unsigned char> done = read_window(w, h);
  EXPECT_NE(done, after) << "the finished render replaces the kept picture";
}

// A view across the edge of the period-2 disc and of a bulb on it, in every method: a
// pixel is escaped in the render exactly when its centre escapes in an independent MPFR
// iteration. Interior pixels leave the stream proved interior (the pass ends long
// before the iteration limit), and no escaping pixel is called interior. With sharpness
// 0 the pass only ends when escapes have stopped, so slow escapes are not cut short.
TEST(render, interior_split_matches_mpfr_across_a_component_edge) {
  const int w = 32, h = 18;
  const long limit = 20000;  // four times the slowest escape in the view
  const struct {
    int method;
    bool series;  // fpxx: the series path instead of rebasing
  } cases[] = {
      {METHOD_FP32, false}, {METHOD_FP64, false}, {METHOD_FPXX, false}, {METHOD_FPXX, true}};
  for (const auto &k : cases) {
    const int method = k.method;
    SCOPED_TRACE(testing::Message() << "method " << method << (k.series ? " series" : ""));
    driver d;
    ASSERT_TRUE(d.open(w, h));
    if (method != METHOD_FP32 && !fp64_supported) continue;
    request q(w, h, -0.875, 0.2165, 0.01);
    q.p.method = method;
    q.p.series = k.series;
    q.p.sharpness = 0.0;
    std::string out = capture_stdout([&] { EXPECT_GT(render_to_completion(&d.r, &q.p), 0); });
    std::vector<float> t = read_ida(d.r);
    int escaped = 0, interior = 0, mismatched = 0;
    mpfr_t re, im;
    mpfr_inits2(64, re, im, (mpfr_ptr) nullptr);
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col) {
        float iters = t[4 * ((size_t)(h - 1 - row) * d.r.texture_width + col)];
        pixel_to_complex(re, im, w, h, &q.p.view, col + 0.5, row + 0.5);
        mp_iterate_result m = mp_iterate(re, im, 64, limit);
        escaped += m.escaped;
        interior += !m.escaped;
        if (m.escaped != (iters > 0)) {
          ++mismatched;
          ADD_FAILURE() << "pixel (" << col << ", " << row << "): render iters " << iters
                        << ", MPFR " << (m.escaped ? "escapes at " : "bounded to ")
                        << (m.escaped ? m.n : limit);
        }
      }
    mpfr_clears(re, im, (mpfr_ptr) nullptr);
    EXPECT_GT(escaped, w * h / 5) << "the view straddles the edge";
    EXPECT_GT(interior, w * h / 2);
    EXPECT_EQ(mismatched, 0);
    // The bulb's pixels (the disc's are known interior from the start) were proved.
    EXPECT_GT(d.r.interior, w * h / 10);
    EXPECT_TRUE(completion_done(&d.r.step_progress) || d.r.count == 0)
        << "the pass ended by its tracker or an empty stream, not by the bound on iterations "
           "without progress";
    EXPECT_LT(d.r.idle_iters, (double)RENDER_IDLE_ITERS);
  }
}

// The share done counts work as well as escapes: through a render of the 1e-50 benchmark
// view on the series path, whose pixels all run many steps before the first escapes (on
// the rebasing path most escape within the first), it rises with the steps of the pass
// from 0, never falls within the pass, and ends at 1; the iterations figure follows the
// steps.
TEST(render, the_share_done_rises_through_a_deep_render) {
  driver d;
  ASSERT_TRUE(d.open(32, 18));
  view v;
  view_init(&v);
  ASSERT_TRUE(load_parameter_file(fixture_path("kfr/LegalizeAdulthood_benchmarks_1e50.kfr").c_str(),
                                  nullptr, &v));
  request q(32, 18, 0, 0, 1);
  render_params_set_view(&q.p, &v);
  q.p.method = render_method_for(v.radius, 18);
  q.p.series = true;
  std::vector<double> shares;
  std::vector<int> counts;
  std::vector<long long> iters;
  // The storage and the start; then the pass's callbacks one at a time, as the main
  // loop's turns run them.
  ASSERT_TRUE(render_update(&d.r, &q.p, 0.0));
  while (d.r.callback && d.r.pass == 0) {
    d.r.callback(&d.r);
    progress p = render_progress(&d.r);
    if (d.r.callback == render_pass_begin) {  // the set-up's thread runs
      EXPECT_EQ(p.done, 0.0);
      continue;
    }
    shares.push_back(p.done);
    counts.push_back(d.r.count);
    iters.push_back(p.iters);
  }
  shares.pop_back();  // the pass ended: no longer rendering
  counts.pop_back();
  iters.pop_back();
  ASSERT_GE(shares.size(), 3u);
  EXPECT_EQ(counts.front(), 32 * 18);
  for (size_t i = 1; i < shares.size(); ++i) {
    EXPECT_GE(shares[i], shares[i - 1]) << "turn " << i;
    EXPECT_GE(iters[i], iters[i - 1]) << "turn " << i;
  }
  // Turns before the first escape, past the start: the share has risen all the same.
  size_t before = 0;
  while (before + 1 < counts.size() && counts[before + 1] == 32 * 18) ++before;
  ASSERT_GE(before, 1u) << "the pixels escape at once";
  EXPECT_GT(shares[before], 0.2) << "after " << before << " turns without escapes";
  EXPECT_GT(iters[before], 0);
  EXPECT_GT(render_to_completion(&d.r, &q.p), 0);
  EXPECT_EQ(render_progress(&d.r).done, 1.0);
  view_clear(&v);
}

namespace {

// The picture the render last drew, as a save reads it (bottom row first).
std::vector<unsigned char> read_picture(const render &r, int w, int h) {
  std::vector<unsigned char> rows((size_t)3 * w * h);
  EXPECT_TRUE(picture_read(render_picture(&r), w, h, rows.data(), "test"));
  return rows;
}

// The middle pixel of the preview's cell that holds pixel (x, y), as both the init and
// the colouring take it.
int lattice_middle(int x, int size) {
  return std::min(x / RENDER_PREVIEW_LATTICE * RENDER_PREVIEW_LATTICE + RENDER_PREVIEW_LATTICE / 2,
                  size - 1);
}

struct preview_case {
  const char *name;
  double re, im, radius;
  const char *file;  // a parameter file's view instead, or null
};

// The case's view in q, and its method at height h; false when its file does not load.
bool case_view(request *q, const preview_case &c, int h) {
  if (c.file) {
    view v;
    view_init(&v);
    bool loaded = load_parameter_file(fixture_path(c.file).c_str(), nullptr, &v);
    if (loaded) render_params_set_view(&q->p, &v);
    view_clear(&v);
    if (!loaded) return false;
  }
  q->p.method = render_method_for(q->p.view.radius, h);
  return true;
}

}  // namespace

// In a window on the compute pipeline a render first shows a coarse preview: every
// 8 x 8 cell in one colour, that of the cell's middle pixel in the finished picture
// (but where a point the preview took for interior escapes later); then the render
// refines it to the very picture, byte for byte, that the same render makes without a
// window (no preview). For each path that previews: fp32, fp64 and rebasing.
TEST(render, a_coarse_preview_comes_first_and_leaves_the_picture_unchanged) {
  const int w = 64, h = 36;
  const preview_case cases[] = {
      {"fp32 whole set", -0.75, 0.1, 1.5, nullptr},
      {"fp64 seahorse", -0.743643887037151, 0.131825904205330, 1e-10, nullptr},
      {"fpxx rebasing", 0, 0, 0, "kfr/LegalizeAdulthood_benchmarks_1e50.kfr"}};
  const bool saved_pipeline = compute_pipeline;
  for (const preview_case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> plain, coarse, shown, refined;
    for (bool window : {false, true}) {
      compute_pipeline = true;
      driver d;
      ASSERT_TRUE(d.open(w, h));
      if (!gl_has_compute()) GTEST_SKIP() << "this context has no compute shaders";
      d.r.on_screen = d.r.previews = window;
      request q(w, h, c.re, c.im, c.radius);
      ASSERT_TRUE(case_view(&q, c, h));
      capture_stdout([&] {
        if (window) {
          ASSERT_TRUE(render_update(&d.r, &q.p, 0.0));  // the storage and the start
          while (d.r.callback && !d.r.previewed) render_run_step(&d.r);
          ASSERT_TRUE(d.r.previewed);
          EXPECT_EQ(d.r.pass, 0);
          coarse = read_window(w, h);
        }
        ASSERT_GT(render_to_completion(&d.r, &q.p), 0);
      });
      if (window) shown = read_window(w, h);
      render_draw(&d.r, &q.p, true);  // as a save draws it
      (window ? refined : plain) = read_picture(d.r, w, h);
    }
    compute_pipeline = saved_pipeline;
    ASSERT_EQ(plain.size(), (size_t)3 * w * h);
    EXPECT_TRUE(refined == plain) << "the preview changed the finished picture";
    EXPECT_TRUE(shown == plain) << "the window shows the finished picture";
    ASSERT_EQ(coarse.size(), plain.size());
    int cells = 0, agree = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        int mx = lattice_middle(x, w), my = lattice_middle(y, h);
        const unsigned char *at = coarse.data() + 3 * (y * w + x);
        const unsigned char *middle = coarse.data() + 3 * (my * w + mx);
        ASSERT_TRUE(std::equal(at, at + 3, middle)) << "pixel " << x << ", " << y;
        if (x != mx || y != my) continue;
        cells += 1;
        agree += std::equal(middle, middle + 3, plain.data() + 3 * (my * w + mx));
      }
    }
    EXPECT_EQ(cells, 8 * 5);
    EXPECT_GE(agree, cells * 9 / 10) << agree << " of " << cells << " cells";
  }
}

// A window's render forecast short, from the last finished render of a comparable view
// (same method and size, the radius within a few doublings), runs no preview and leaves
// the kept picture undrawn at its start; the window then shows the finished picture,
// the same bytes as without a window. A view far from the last, or a window whose
// renders never count as short, previews and shows the kept picture at once.
TEST(render, a_window_skips_the_preview_of_a_render_forecast_short) {
  const int w = 64, h = 36;
  const double re = -0.743643887037151, im = 0.131825904205330;
  struct forecast_case {
    const char *name;
    double radius;  // after the first render's 1e-10
    double short_seconds;
    bool previews;
  } cases[] = {{"a zoom by sqrt 2", 1e-10 / std::sqrt(2.0), 1e9, false},
               {"a zoom out by 2^5", 32e-10, 1e9, true},
               {"never short", 1e-10 / std::sqrt(2.0), 0, true}};
  const bool saved_pipeline = compute_pipeline;
  for (const forecast_case &c : cases) {
    SCOPED_TRACE(c.name);
    compute_pipeline = true;
    std::vector<unsigned char> plain, shown, refined;
    for (bool window : {false, true}) {
      driver d;
      ASSERT_TRUE(d.open(w, h));
      if (!gl_has_compute()) GTEST_SKIP() << "this context has no compute shaders";
      d.r.on_screen = d.r.previews = window;
      d.r.short_seconds = c.short_seconds;
      request q(w, h, re, im, 1e-10);
      q.p.method = render_method_for(q.p.view.radius, h);
      capture_stdout([&] {
        ASSERT_GT(render_to_completion(&d.r, &q.p), 0);
        EXPECT_EQ(d.r.previewed, window) << "a window's first render previews";
        q.set_view(re, im, c.radius);
        q.p.method = render_method_for(q.p.view.radius, h);
        d.r.drawn = false;
        ASSERT_TRUE(render_update(&d.r, &q.p, 0.0));  // the start
        render_display(&d.r, &q.p);
        if (window) EXPECT_EQ(d.r.drawn, c.previews) << "the kept picture drawn at the start";
        ASSERT_GT(render_to_completion(&d.r, &q.p), 0);
        if (window) EXPECT_EQ(d.r.previewed, c.previews);
      });
      if (window) shown = read_window(w, h);
      render_draw(&d.r, &q.p, true);  // as a save draws it
      (window ? refined : plain) = read_picture(d.r, w, h);
    }
    compute_pipeline = saved_pipeline;
    ASSERT_EQ(plain.size(), (size_t)3 * w * h);
    EXPECT_TRUE(refined == plain) << "the forecast changed the finished picture";
    EXPECT_TRUE(shown == plain) << "the window shows the finished picture";
  }
}

// A window skips the draws of a running render that would show the picture it showed
// last: its draw state stays put only while no pixel changes, also between the
// dispatches of one step (64 points each here), and moves with the points that leave.
// The draws of a rebasing render leave the glitch masking out only while no pixel is
// glitched. For a direct path and a rebasing one.
TEST(render, the_draw_state_moves_whenever_the_picture_does) {
  const int w = 32, h = 18;
  const preview_case cases[] = {
      {"fp64 seahorse", -0.743643887037151, 0.131825904205330, 1e-10, nullptr},
      {"fpxx rebasing", 0, 0, 0, "kfr/LegalizeAdulthood_benchmarks_1e50.kfr"}};
  const bool saved_pipeline = compute_pipeline;
  for (const preview_case &c : cases) {
    SCOPED_TRACE(c.name);
    compute_pipeline = true;
    driver d;
    ASSERT_TRUE(d.open(w, h));
    if (!gl_has_compute()) GTEST_SKIP() << "this context has no compute shaders";
    d.r.sweep_fixed = 64;
    request q(w, h, c.re, c.im, c.radius);
    ASSERT_TRUE(case_view(&q, c, h));
    int moves = 0, within_steps = 0, calls = 0, glitch_free = 0;
    capture_stdout([&] {
      ASSERT_TRUE(render_update(&d.r, &q.p, 0.0));  // the storage and the start
      long long state = render_draw_state(&d.r);
      EXPECT_EQ(state, 0);
      std::vector<float> before = read_ida(d.r);
      while (d.r.callback && calls < 100000) {
        render_run_step(&d.r);
        calls += 1;
        long long now = render_draw_state(&d.r);
        std::vector<float> after = read_ida(d.r);
        ASSERT_GE(now, state);
        if (now == state) ASSERT_TRUE(after == before) << "the picture changed, the state did not";
        if (q.p.method == METHOD_FPXX && render_fpxx_glitch_free(&d.r)) {
          glitch_free += 1;
          for (size_t i = 3; i < after.size(); i += 4)
            ASSERT_EQ(after[i], 0.0f) << "texel " << i / 4;
        }
        if (now != state) moves += 1;
        if (now != state && d.r.sweep_next > 0) within_steps += 1;
        state = now;
        before = after;
      }
      EXPECT_LE(state, (long long)w * h);
    });
    compute_pipeline = saved_pipeline;
    EXPECT_FALSE(d.r.callback) << "the render did not end in " << calls << " calls";
    EXPECT_GT(moves, 1);
    EXPECT_GT(within_steps, 0) << "no state moved between the dispatches of a step";
    if (q.p.method == METHOD_FPXX) EXPECT_GT(glitch_free, 0);
  }
}
