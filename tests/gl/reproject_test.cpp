// Zoom video frames built from keyframes on the real GL: a frame reprojected from its
// two keyframes (rendered a factor 2 apart) and coloured agrees with the frame rendered
// directly at its radius: exactly at the keyframes' radii, and between them in most
// pixels within 16 levels per channel (all but the edges where the picture is resolved,
// about half where filaments are finer than a pixel), shallow (fp32) and deep (perturbation).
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
#include "view/view.h"

namespace {

const int W = 96, H = 54;

struct renderer {
  gl_context ctx;
  render r = render();
  render_params p;
  bool open() {
    render_params_init(&p);
    if (!gl_context_open_retrying(&ctx, W, H, true)) return false;
    log_level = LOG_WARN;
    render_init(&r);
    p.width = W;
    p.height = H;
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
  // Renders centre c at radius 2^-halvings times base to completion.
  void at(const view *c, const mpfr_t base, double halvings) {
    view v;
    view_init(&v);
    view_copy(&v, c);
    mpfr_set_prec(v.radius, 53);
    mpfr_mul_d(v.radius, base, std::exp2(-halvings), MPFR_RNDN);
    render_params_set_view(&p, &v);
    view_clear(&v);
    for (int turn = 0; turn < 100000; ++turn) {
      bool more = render_update(&r, &p, 4.0);
      more = render_display(&r, &p) || more;
      if (!more) break;
    }
  }
  std::vector<float> raw() {
    float *t = render_raw(&r, W, H, "test");
    std::vector<float> v(t, t + 4 * W * H);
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

// Keyframes at base and base / 2; frames between them compared with direct renders: at
// the keyframes' radii exactly the keyframes, between them at least min_share of the
// pixels within 16 levels, and clearly closer than the same frame one pixel off.
void check_frames(const view *centre, const mpfr_t base, double min_share) {
  renderer g;
  ASSERT_TRUE(g.open());
  g.at(centre, base, 0);
  std::vector<float> outer = g.raw();
  std::vector<unsigned char> outer_picture = g.picture();
  g.at(centre, base, 1);
  std::vector<float> inner = g.raw();
  std::vector<unsigned char> inner_picture = g.picture();
  frame_build b;
  ASSERT_TRUE(frame_build_create(&b, W, H, W, H));
  frame_build_key(&b, 1, outer.data());
  frame_build_key(&b, 0, inner.data());
  for (double between : {0.0, 0.3, 0.5, 0.8, 1.0}) {
    SCOPED_TRACE("between " + std::to_string(between));
    std::vector<unsigned char> frame(3 * W * H);
    double outer_scale = std::exp2(-between), inner_scale = 2 * outer_scale;
    ASSERT_TRUE(frame_build_do(&b, 1, outer_scale, inner_scale, between, &g.p, frame.data()));
    if (between == 0.0 || between == 1.0) {
      EXPECT_TRUE(frame == (between == 0.0 ? outer_picture : inner_picture));
      continue;
    }
    g.at(centre, base, between);
    std::vector<unsigned char> direct = g.picture();
    double share = share_within(frame, direct, 16);
    double off = share_within(shifted(frame), direct, 16);
    EXPECT_GE(share, min_share);
    EXPECT_LT(off, share - 0.04) << share;
  }
  frame_build_destroy(&b);
}

}  // namespace

TEST(reproject, frames_between_shallow_keyframes_match_direct_renders) {
  view c;
  view_init(&c);
  mpfr_set_str(c.re, "-0.75", 10, MPFR_RNDN);
  mpfr_set_str(c.im, "0.1", 10, MPFR_RNDN);
  mpfr_t base;
  mpfr_init2(base, 53);
  mpfr_set_d(base, 0.05, MPFR_RNDN);
  // A boundary smooth at this size: only pixels on its edge differ.
  check_frames(&c, base, 0.9);
  mpfr_clear(base);
  view_clear(&c);
}

TEST(reproject, frames_between_deep_keyframes_match_direct_renders) {
  log_target = stderr;
  view c;
  view_init(&c);
  ASSERT_TRUE(load_parameter_file(fixture_path("kfr/LegalizeAdulthood_benchmarks_1e50.kfr").c_str(),
                                  nullptr, &c));
  mpfr_t base;
  mpfr_init2(base, 53);
  mpfr_mul_ui(base, c.radius, 8, MPFR_RNDN);
  // Filaments finer than a pixel everywhere: point samples agree far less often.
  check_frames(&c, base, 0.5);
  mpfr_clear(base);
  view_clear(&c);
}
