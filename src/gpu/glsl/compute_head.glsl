// The compute form of a step stage, after compute_points.glsl and before the stage's own
// body: each invocation is one point of the step, read from the points buffer into the
// variables the stage's vertex shader has as inputs (cne0, zdz0, err0); its outputs are
// compute_points.glsl's. The stage's main becomes point_step; compute_tail.glsl then
// keeps the running points and draws the escaped ones.

// The records of the step's points.
layout(std430, binding = 0) readonly buffer points_in { point_real src[]; };
// The running points kept so far in the step, the escaped points drawn, the least
// iteration count of the points kept and the largest of the points drawn.
layout(std430, binding = 2) coherent buffer point_counts {
  uint kept;
  uint drawn;
  uint least;
  uint most;
};
layout(rgba32f, binding = 0) uniform writeonly image2D ida_image;
layout(location = 0) uniform uint point_first;  // the dispatch's first point
layout(location = 1) uniform uint point_end;    // one past the dispatch's last point
layout(location = 2) uniform ivec2 picture;     // the picture's width and height
layout(location = 3) uniform uint point_base;   // the step's points kept before the dispatch

point_vec4 cne0;
point_zdz zdz0;
double err0;
int point_at;
int point_index() { return point_at; }

void point_load(uint i) {
  uint b = i * uint(POINT_STRIDE);
  cne0 = point_vec4(src[b], src[b + 1u], src[b + 2u], src[b + 3u]);
#ifdef DE
  zdz0 = point_vec4(src[b + 4u], src[b + 5u], src[b + 6u], src[b + 7u]);
#else
  zdz0 = point_vec2(src[b + 4u], src[b + 5u]);
#endif
#if POINT_KIND == 2
  err0 = src[b + uint(4 + POINT_ZDZ)];
#endif
}

#define main point_step
