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

// The records as texels of 16 bytes, POINT_TEXELS a record, where a record is a whole
// number of them (fp64, and fp32 with DE): llvmpipe reads and writes a storage buffer a
// lane and a scalar at a time through memory, but a buffer texture's texels and a buffer
// image's a vector at a time. The dispatch binds its points from texel point_texel_first
// on, and its scratch as the image the running points are kept in (sweep.h).
#if POINT_KIND == 1 || (POINT_KIND == 0 && defined(DE))
#define POINT_TEXELS (POINT_STRIDE * (POINT_KIND == 1 ? 8 : 4) / 16)
layout(binding = POINTS_TEXEL_UNIT) uniform usamplerBuffer point_texels;
layout(location = 4) uniform int point_texel_first;
layout(rgba32ui, binding = POINTS_IMAGE_UNIT) uniform writeonly uimageBuffer kept_texels;

#if POINT_KIND == 1
dvec2 texel_doubles(int t) {
  uvec4 u = texelFetch(point_texels, t);
  return dvec2(packDouble2x32(u.xy), packDouble2x32(u.zw));
}

void point_load(uint i) {
  int t = point_texel_first + int(i - point_first) * POINT_TEXELS;
  cne0 = dvec4(texel_doubles(t), texel_doubles(t + 1));
#ifdef DE
  zdz0 = dvec4(texel_doubles(t + 2), texel_doubles(t + 3));
#else
  zdz0 = texel_doubles(t + 2);
#endif
}

uvec4 doubles_texel(dvec2 d) { return uvec4(unpackDouble2x32(d.x), unpackDouble2x32(d.y)); }

// The running point, into record i of the scratch.
void point_keep(uint i) {
  int t = int(i) * POINT_TEXELS;
  imageStore(kept_texels, t, doubles_texel(cne.xy));
  imageStore(kept_texels, t + 1, doubles_texel(cne.zw));
#ifdef DE
  imageStore(kept_texels, t + 2, doubles_texel(zdz.xy));
  imageStore(kept_texels, t + 3, doubles_texel(zdz.zw));
#else
  imageStore(kept_texels, t + 2, doubles_texel(zdz));
#endif
}
#else
void point_load(uint i) {
  int t = point_texel_first + int(i - point_first) * POINT_TEXELS;
  cne0 = uintBitsToFloat(texelFetch(point_texels, t));
  zdz0 = uintBitsToFloat(texelFetch(point_texels, t + 1));
}

void point_keep(uint i) {
  int t = int(i) * POINT_TEXELS;
  imageStore(kept_texels, t, floatBitsToUint(cne));
  imageStore(kept_texels, t + 1, floatBitsToUint(zdz));
}
#endif
#else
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

void point_keep(uint i) { point_store(i); }
#endif

#define main point_step
