// The plan of a zoom video: n frames about one centre whose radii fall at constant
// exponential speed from r0 to r1 (frame k has radius r0 (r1/r0)^(k/(n-1))), and the
// keyframes they are reprojected from, a factor 2 apart: keyframe j has radius r0 / 2^j,
// j = 0 .. ceil(log2(r0/r1)), so the last lies at or inside r1. Frame k lies between
// keyframes j and j+1 (its "pair"): the outer one covers the whole frame, the inner one
// its middle with at least the frame's detail. Keyframes are rendered at key_scale times
// the frame's size (the margin of detail the frames need where the outer one shows),
// with the same radius, so a keyframe pixel is 1/key_scale of the outer pair's.
//
// All depths are counted in doublings (log2 of r0 / r), so that plans past the range of
// doubles (radii far below 1e-308) work alike.
#pragma once
#include <gmp.h>
#include <mpfr.h>

// A video's keyframes are key_scale times its frames' raw size in each direction, 1 to
// 2. At 2 the outer keyframe, a factor 2 wider than the frames its pair spans, has at
// least one texel per raw result of every frame where it shows (outside the inner one);
// at 1 (a quarter of the pixels to render) it is stretched up to 2x there. The default,
// 1.5, stretches it at most 1.33x and renders 56 % of the pixels of 2: measured on the
// deep benchmark, most of the agreement with direct renders that 2 gains over 1 at a
// third of 2's time.
const double KEYFRAME_SCALE = 1.5;
enum { KEYFRAME_SCALE_MAX = 2 };

struct keyframe_plan {
  int frames;         // n >= 2
  int keyframes;      // ceil(doublings) + 1, at least 2
  double doublings;   // log2(r0 / r1) > 0
  int width, height;  // a frame
  int key_width, key_height;
};

// False when r1 is not inside r0 (r1 >= r0), either is not a positive finite number, or
// frames < 2; key_scale >= 1 (asserted).
bool keyframe_plan_make(keyframe_plan *p, const mpfr_t r0, const mpfr_t r1, int frames, int width,
                        int height, double key_scale);

// Doublings of frame k past r0: doublings * k / (n - 1).
double keyframe_plan_depth(const keyframe_plan *p, int frame);
// The outer keyframe of frame k's pair, 0 .. keyframes - 2.
int keyframe_plan_pair(const keyframe_plan *p, int frame);
// How far frame k is from its outer keyframe towards its inner one, in doublings: 0 at
// the outer keyframe's radius, 1 at the inner one's.
double keyframe_plan_between(const keyframe_plan *p, int frame);
// The frames of pair j: first .. last (last < first when the pair has none).
void keyframe_plan_frames_of(const keyframe_plan *p, int pair, int *first, int *last);
// A keyframe side for a frame side of size raw results: size * key_scale, rounded up.
int keyframe_plan_key_size(int size, double key_scale);
// Radii (out keeps its precision, at least 53 bits): keyframe j r0 / 2^j, frame k
// r0 / 2^depth.
void keyframe_plan_key_radius(mpfr_t out, const mpfr_t r0, int key);
void keyframe_plan_frame_radius(mpfr_t out, const mpfr_t r0, const keyframe_plan *p, int frame);
// Keyframe j's texels per pixel of frame k: the reprojection's scale (key_scale where
// the frame has the keyframe's radius, halved for every doubling the frame lies outside).
double keyframe_plan_texels_per_pixel(const keyframe_plan *p, int frame, int key);
