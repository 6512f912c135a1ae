// The keyframe plan of zoom videos: keyframe count and radii a factor 2 apart from the
// start to at or inside the end, frame radii at constant exponential speed from the
// start to exactly the end, every frame between the two keyframes of its pair with the
// detail its scales say, at each keyframe scale a video offers, margins, depths past the
// range of doubles, and refusals.
#include "view/keyframe_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/mp.h"

namespace {

double log2_ratio(const mpfr_t a, const mpfr_t b) {
  mpfr_t q;
  mpfr_init2(q, 64);
  mpfr_div(q, a, b, MPFR_RNDN);
  mpfr_log2(q, q, MPFR_RNDN);
  double d = mpfr_get_d(q, MPFR_RNDN);
  mpfr_clear(q);
  return d;
}

}  // namespace

TEST(keyframe_plan, counts_radii_and_pairs_for_several_depths) {
  const struct {
    const char *start, *end;
    int frames;
    int keyframes;
  } cases[] = {
      {"2", "1e-50", 1800, 169},        // 167.4 doublings
      {"2", "1", 60, 2},                // exactly one doubling: no third keyframe
      {"2", "1.5", 7, 2},               // less than one
      {"4", "0.25", 5, 5},              // whole doublings, few frames
      {"2", "1e-300000", 100, 996581},  // far past doubles
  };
  // Every case at both keyframe scales a video offers: the same keyframes and frames,
  // the keyframes' size and texels per pixel scaled.
  for (double scale : {1.0, 1.5, 2.0})
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(c.start) + " to " + c.end + " at key scale " +
                   std::to_string(scale));
      mpfr_t r0, r1, r, next;
      mpfr_inits2(64, r0, r1, r, next, (mpfr_ptr) nullptr);
      mpfr_set_str(r0, c.start, 10, MPFR_RNDN);
      mpfr_set_str(r1, c.end, 10, MPFR_RNDN);
      keyframe_plan p;
      ASSERT_TRUE(keyframe_plan_make(&p, r0, r1, c.frames, 64, 36, scale));
      EXPECT_EQ(p.keyframes, c.keyframes);
      EXPECT_EQ(p.key_width, (int)(64 * scale));
      EXPECT_EQ(p.key_height, (int)(36 * scale));
      EXPECT_NEAR(p.doublings, log2_ratio(r0, r1), 1e-9 * p.doublings);
      // The last keyframe lies at or inside the end, the one before outside it.
      keyframe_plan_key_radius(r, r0, p.keyframes - 1);
      EXPECT_LE(mpfr_cmp(r, r1), 0);
      keyframe_plan_key_radius(r, r0, p.keyframes - 2);
      EXPECT_GT(mpfr_cmp(r, r1), 0);
      // Frames: from the start to exactly the end at constant ratio, each within its pair.
      keyframe_plan_frame_radius(r, r0, &p, 0);
      EXPECT_TRUE(mpfr_equal_p(r, r0));
      keyframe_plan_frame_radius(r, r0, &p, p.frames - 1);
      EXPECT_NEAR(log2_ratio(r, r1), 0, 1e-9);
      int covered = 0;
      for (int pair = 0; pair < p.keyframes - 1; ++pair) {
        int first, last;
        keyframe_plan_frames_of(&p, pair, &first, &last);
        if (last < first) continue;
        EXPECT_EQ(first, covered);  // pairs take the frames in order, none twice
        covered = last + 1;
      }
      EXPECT_EQ(covered, p.frames);
      double step = p.doublings / (p.frames - 1);
      for (int k = 0; k < p.frames; k += 1 + p.frames / 50) {
        SCOPED_TRACE(k);
        keyframe_plan_frame_radius(r, r0, &p, k);
        keyframe_plan_frame_radius(next, r0, &p, k + 1 < p.frames ? k + 1 : k);
        if (k + 1 < p.frames) {
          EXPECT_NEAR(log2_ratio(r, next), step, 1e-9 * (1 + k * step));
        }
        int j = keyframe_plan_pair(&p, k);
        double between = keyframe_plan_between(&p, k);
        EXPECT_GE(between, 0.0);
        EXPECT_LE(between, 1.0);
        // The outer keyframe covers the frame with scale/2 to scale texels a pixel; the
        // inner one has at least scale.
        double outer = keyframe_plan_texels_per_pixel(&p, k, j);
        double inner = keyframe_plan_texels_per_pixel(&p, k, j + 1);
        EXPECT_NEAR(outer, scale * std::exp2(-between), 1e-9);
        EXPECT_NEAR(inner, 2 * outer, 1e-9);
        EXPECT_LE(outer, scale + 1e-12);
        EXPECT_GE(outer, scale / 2.0 - 1e-12);
        EXPECT_GE(inner, scale - 1e-12);
      }
      mpfr_clears(r0, r1, r, next, (mpfr_ptr) nullptr);
    }
}

TEST(keyframe_plan, margin_scales_keyframes_and_their_texels) {
  mp r0(2), r1(0.001);
  keyframe_plan p;
  ASSERT_TRUE(keyframe_plan_make(&p, r0.v, r1.v, 100, 1280, 720, 1.5));
  EXPECT_EQ(p.key_width, 1920);
  EXPECT_EQ(p.key_height, 1080);
  // At a keyframe's own radius a frame pixel spans 1.5 of its texels.
  EXPECT_NEAR(keyframe_plan_texels_per_pixel(&p, 0, 0), 1.5, 1e-12);
  EXPECT_NEAR(keyframe_plan_texels_per_pixel(&p, p.frames - 1, p.keyframes - 1),
              1.5 * std::exp2(p.keyframes - 1 - p.doublings), 1e-9);
}

TEST(keyframe_plan, refuses_an_end_not_inside_the_start_and_too_few_frames) {
  mp two(2), one(1), zero(0), minus(-1), inf(INFINITY), nan(NAN);
  keyframe_plan p;
  EXPECT_FALSE(keyframe_plan_make(&p, one.v, two.v, 10, 64, 36, 1.0));  // zooming out
  EXPECT_FALSE(keyframe_plan_make(&p, two.v, two.v, 10, 64, 36, 1.0));  // no zoom at all
  EXPECT_FALSE(keyframe_plan_make(&p, two.v, zero.v, 10, 64, 36, 1.0));
  EXPECT_FALSE(keyframe_plan_make(&p, two.v, minus.v, 10, 64, 36, 1.0));
  EXPECT_FALSE(keyframe_plan_make(&p, inf.v, one.v, 10, 64, 36, 1.0));
  EXPECT_FALSE(keyframe_plan_make(&p, two.v, nan.v, 10, 64, 36, 1.0));
  EXPECT_FALSE(keyframe_plan_make(&p, two.v, one.v, 1, 64, 36, 1.0));
  EXPECT_TRUE(keyframe_plan_make(&p, two.v, one.v, 2, 64, 36, 1.0));
}
