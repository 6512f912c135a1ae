// Zoom video frames built from keyframes on the real GL: a frame reprojected from its
// two keyframes (rendered a factor 2 apart, at twice the frame's raw size) and coloured
// agrees with the frame rendered directly at its radius in most pixels within 16 levels
// per channel: all but the edges where the picture is resolved (shallow), and where
// filaments are finer than a pixel (deep) as far as point samples can, better with
// samples; and clearly better than the same frame one pixel off.
#include "render/frame_build.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/log.h"
#include "gpu/picture_read.h"
#include "parse/parse.h"
#include "render/render.h"
#include "support/fixtures.h"
#include "support/gl_retry.h"
#include "view/keyframe_plan.h"
#include "view/view.h"

namespace {

const int W = 96, H = 54;
// Keyframes twice the frame's raw size (--keyframe-scale 2), never stretched.
const int KEY_SCALE = 2;

struct renderer {
  gl_context ctx;
  render r = render();
  render_params p;
  bool open() {
    render_params_init(&p);
    if (!gl_context_open_retrying(&ctx, W, H, true)) return false;
    log_level = LOG_WARN;
    render_init(&r);
    p.de = true;
    p.approx = true;
    p.max_glitch = 0.02;
    p.sharpness = 0.01;
    return true;
  }
  ~renderer() {
    if (r.initialised) render_destroy(&r);
    render_params_clear(&p);
  }
  // Renders centre c at radius 2^-halvings times base to completion, width x height raw
  // results of samples x samples a pixel.
  void at(const view *c, const mpfr_t base, double halvings, int width, int height, int samples) {
    view v;
    view_init(&v);
    view_copy(&v, c);
    mpfr_set_prec(v.radius, 53);
    mpfr_mul_d(v.radius, base, std::exp2(-halvings), MPFR_RNDN);
    p.width = width;
    p.height = height;
    p.colour.samples = samples;
    render_params_set_view(&p, &v);
    view_clear(&v);
    for (int turn = 0; turn < 100000; ++turn) {
      bool more = render_update(&r, &p, 4.0);
      more = render_display(&r, &p) || more;
      if (!more) break;
    }
  }
  std::vector<float> raw() {
    float *t = render_raw(&r, p.width, p.height, "test");
    std::vector<float> v(t, t + 4 * (size_t)p.width * p.height);
    free(t);
    return v;
  }
  std::vector<unsigned char> picture() {
    render_draw(&r, &p, true);
    std::vector<unsigned char> rows(3 * W * H);
    EXPECT_TRUE(picture_read(render_picture(&r), W, H, rows.data(), "test"));
    return rows;
  }
};

double share_within(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b,
                    int levels) {
  int good = 0;
  for (int i = 0; i < W * H; ++i) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(a[3 * i + c] - b[3 * i + c]));
    good += d <= levels;
  }
  return (double)good / (W * H);
}

// A frame one pixel off (shifted right): what a misplaced reprojection would give.
std::vector<unsigned char> shifted(const std::vector<unsigned char> &frame) {
  std::vector<unsigned char> out(frame);
  for (size_t i = out.size() - 1; i >= 3; --i) out[i] = frame[i - 3];
  return out;
}

struct frames_case {
  const char *name;
  const char *file;   // a parameter file's view, or null for the shallow view
  double base_scale;  // the outer keyframe's radius over the view's
  int samples;
  double min_share;
};

// Keyframes at base and base / 2, as a video renders them; frames between them
// compared with direct renders at their radii.
void check_frames(const frames_case &c) {
  view centre;
  view_init(&centre);
  if (c.file) {
    ASSERT_TRUE(load_parameter_file(fixture_path(c.file).c_str(), nullptr, &centre));
  } else {
    mpfr_set_str(centre.re, "-0.75", 10, MPFR_RNDN);
    mpfr_set_str(centre.im, "0.1", 10, MPFR_RNDN);
    mpfr_set_d(centre.radius, 0.05, MPFR_RNDN);
  }
  mpfr_t base;
  mpfr_init2(base, 53);
  mpfr_mul_d(base, centre.radius, c.base_scale, MPFR_RNDN);
  int s = c.samples, key_width = KEY_SCALE * W * s, key_height = KEY_SCALE * H * s;
  renderer g;
  ASSERT_TRUE(g.open());
  frame_build b;
  ASSERT_TRUE(frame_build_create(&b, W * s, H * s, s, key_width, key_height));
  for (int key = 0; key < 2; ++key) {
    g.at(&centre, base, key, key_width, key_height, 1);
    frame_build_key(&b, 1 - key, g.raw().data());
  }
  for (double between : {0.0, 0.3, 0.6, 0.9}) {
    SCOPED_TRACE("between " + std::to_string(between));
    std::vector<unsigned char> frame(3 * W * H);
    double outer_scale = KEY_SCALE * std::exp2(-between), inner_scale = 2 * outer_scale;
    ASSERT_TRUE(frame_build_do(&b, 1, outer_scale, inner_scale, between, &g.p, frame.data()));
    g.at(&centre, base, between, W * s, H * s, s);
    std::vector<unsigned char> direct = g.picture();
    double share = share_within(frame, direct, 16);
    double off = share_within(shifted(frame), direct, 16);
    EXPECT_GE(share, c.min_share);
    EXPECT_LT(off, share - 0.04) << share;
  }
  frame_build_destroy(&b);
  mpfr_clear(base);
  view_clear(&centre);
}

}  // namespace

// The shallow view's boundary is smooth at this size; the deep rows are the 1e-50
// benchmark, whose filaments are finer than a pixel everywhere, at 2^3 and 2^40 times its
// radius, where two point samples a fraction of a pixel apart often differ and
// anti-aliased frames agree far more often.
TEST(reproject, frames_between_keyframes_match_direct_renders) {
  log_target = stderr;
  const frames_case cases[] = {
      {"shallow", nullptr, 1.0, 1, 0.96},
      {"deep", "kfr/LegalizeAdulthood_benchmarks_1e50.kfr", 8.0, 1, 0.68},
      {"deep, 2x2 samples", "kfr/LegalizeAdulthood_benchmarks_1e50.kfr", 8.0, 2, 0.88},
      {"less deep", "kfr/LegalizeAdulthood_benchmarks_1e50.kfr", 1.1e12, 1, 0.7},
  };
  for (const frames_case &c : cases) {
    SCOPED_TRACE(c.name);
    check_frames(c);
  }
}
