/*
 * Plans a zoom from radius r0 to a smaller r1 as keyframes, each with half the radius of the one
 * before, and frames evenly spaced in depth, the number of halvings since r0. The other functions
 * that take a plan rely on keyframe_plan_make having succeeded. From 1 to 1/8 in 7 frames there
 * are 3 doublings and 4 keyframes; frame 3 has depth 1.5, halfway between keyframes 1 and 2.
 */
#include "view/keyframe_plan.h"

#include <cmath>

#include "base/fl_assert.h"

// log2 of a positive finite number, without overflow for any MPFR exponent.
static double log2_of(const mpfr_t x) {
  long e = 0;
  double m = mpfr_get_d_2exp(&e, x, MPFR_RNDN);
  return std::log2(m) + (double)e;
}

bool keyframe_plan_make(keyframe_plan *p, const mpfr_t r0, const mpfr_t r1, int frames, int width,
                        int height, double key_scale) {
  FL_ASSERT(key_scale >= 1);
  if (!mpfr_number_p(r0) || !mpfr_number_p(r1) || mpfr_sgn(r0) <= 0 || mpfr_sgn(r1) <= 0)
    return false;
  if (mpfr_cmp(r1, r0) >= 0 || frames < 2) return false;
  p->frames = frames;
  p->doublings = log2_of(r0) - log2_of(r1);
  if (!(p->doublings > 0)) return false;
  // A depth a hair past a whole doubling (rounding) takes no keyframe of its own.
  p->keyframes = (int)std::ceil(p->doublings - 1e-9) + 1;
  if (p->keyframes < 2) p->keyframes = 2;
  p->width = width;
  p->height = height;
  p->key_width = keyframe_plan_key_size(width, key_scale);
  p->key_height = keyframe_plan_key_size(height, key_scale);
  return true;
}

int keyframe_plan_key_size(int size, double key_scale) { return (int)std::ceil(size * key_scale); }

double keyframe_plan_depth(const keyframe_plan *p, int frame) {
  if (frame >= p->frames - 1) return p->doublings;
  return p->doublings * frame / (p->frames - 1);
}

int keyframe_plan_pair(const keyframe_plan *p, int frame) {
  int j = (int)std::floor(keyframe_plan_depth(p, frame));
  // The last frame may lie on the last keyframe, which starts no pair: depth 3 with 4 keyframes
  // gives pair 2, and keyframe_plan_between then returns 1.
  return j < 0 ? 0 : j > p->keyframes - 2 ? p->keyframes - 2 : j;
}

double keyframe_plan_between(const keyframe_plan *p, int frame) {
  return keyframe_plan_depth(p, frame) - keyframe_plan_pair(p, frame);
}

// A pair without frames yields first = frames and last = -1, an empty range: 10 doublings in 3
// frames use only pairs 0, 5 and 9.
void keyframe_plan_frames_of(const keyframe_plan *p, int pair, int *first, int *last) {
  *first = p->frames;
  *last = -1;
  for (int k = 0; k < p->frames; ++k) {
    if (keyframe_plan_pair(p, k) != pair) continue;
    if (k < *first) *first = k;
    *last = k;
  }
}

void keyframe_plan_key_radius(mpfr_t out, const mpfr_t r0, int key) {
  mpfr_div_2ui(out, r0, (unsigned long)key, MPFR_RNDN);
}

void keyframe_plan_frame_radius(mpfr_t out, const mpfr_t r0, const keyframe_plan *p, int frame) {
  double depth = keyframe_plan_depth(p, frame);
  double whole = std::floor(depth);
  mpfr_div_2ui(out, r0, (unsigned long)whole, MPFR_RNDN);
  // Only the fraction goes through exp2, since 2^depth would overflow a double from depth 1024 on.
  mpfr_div_d(out, out, std::exp2(depth - whole), MPFR_RNDN);
}

double keyframe_plan_texels_per_pixel(const keyframe_plan *p, int frame, int key) {
  // Frame spacing 2 r / height, keyframe spacing 2 R / key_height.
  double frame_over_key = std::exp2((double)key - keyframe_plan_depth(p, frame));
  // At depth 1.5, with key_height twice height, keyframe 1 gives 0.707 * 2 = 1.41 and keyframe 2
  // gives 2.83.
  return frame_over_key * p->key_height / p->height;
}
