// What the compute forms of the point stages share: the point record of POINT_KIND
// (0 fp32, 1 fp64, 2 fpxx with err) as the transform-feedback stages lay it out, the
// buffer the points are written to (binding 1) and the stage's outputs (cne, zdz, err),
// stored by point_store.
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

layout(std430, binding = 1) writeonly buffer points_out { point_real dst[]; };
point_vec4 cne;
point_zdz zdz;
double err;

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

// The pixel an init makes point i of: every pixel in the order of the fill's read-back,
// or with lattice > 1 (a coarse preview) only the middle pixel of every lattice x lattice
// cell, the cells in the same order (those at the right and top edges take the picture's
// last column and row where their middle lies past it).
ivec2 init_pixel(uint i, ivec2 picture, int lattice) {
  if (lattice <= 1) return ivec2(int(i % uint(picture.x)), int(i / uint(picture.x)));
  int columns = (picture.x + lattice - 1) / lattice;
  ivec2 cell = ivec2(int(i % uint(columns)), int(i / uint(columns)));
  return min(cell * lattice + lattice / 2, picture - 1);
}
