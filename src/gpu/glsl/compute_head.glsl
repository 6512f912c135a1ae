// The compute form of a step stage, before the stage's own body: each invocation is
// one point of the step, read from the points buffer into the variables the stage's
// vertex shader has as inputs (cne0, zdz0, err0) and outputs (cne, zdz, err). The
// stage's main becomes point_step; compute_tail.glsl then keeps the running points
// and draws the escaped ones. POINT_KIND: 0 fp32, 1 fp64, 2 fpxx (with err).
layout(local_size_x = COMPUTE_GROUP) in;
#if POINT_KIND == 0
#define point_real float
#define point_vec2 vec2
#define point_vec4 vec4
#else
#define point_real double
#define point_vec2 dvec2
#define point_vec4 dvec4
#endif
#ifdef DE
#define point_zdz point_vec4
#define POINT_ZDZ 4
#else
#define point_zdz point_vec2
#define POINT_ZDZ 2
#endif
#if POINT_KIND == 2
#define POINT_STRIDE (5 + POINT_ZDZ)
#else
#define POINT_STRIDE (4 + POINT_ZDZ)
#endif

// The records of the step's points, as the transform-feedback stages lay them out.
layout(std430, binding = 0) readonly buffer points_in { point_real src[]; };
layout(std430, binding = 1) writeonly buffer points_out { point_real dst[]; };
// The running points kept so far in the step, and the escaped points drawn.
layout(std430, binding = 2) coherent buffer point_counts { uint kept; uint drawn; };
layout(rgba32f, binding = 0) uniform writeonly image2D ida_image;
layout(location = 0) uniform uint point_first;  // the dispatch's first point
layout(location = 1) uniform uint point_end;    // one past the dispatch's last point
layout(location = 2) uniform ivec2 picture;     // the picture's width and height

point_vec4 cne0, cne;
point_zdz zdz0, zdz;
double err0, err;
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

void point_store(uint i) {
  uint b = i * uint(POINT_STRIDE);
  dst[b] = cne.x;
  dst[b + 1u] = cne.y;
  dst[b + 2u] = cne.z;
  dst[b + 3u] = cne.w;
  dst[b + 4u] = zdz.x;
  dst[b + 5u] = zdz.y;
#ifdef DE
  dst[b + 6u] = zdz.z;
  dst[b + 7u] = zdz.w;
#endif
#if POINT_KIND == 2
  dst[b + uint(4 + POINT_ZDZ)] = err;
#endif
}

#define main point_step
