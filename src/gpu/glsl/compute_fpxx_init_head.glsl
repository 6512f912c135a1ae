// The compute form of the fpxx init stage, after compute_points.glsl and before the
// stage's vertex shader (fpxx_init_vert.glsl): each invocation reads one coordinate record
// (the fill's four floats per pixel, from its texture in the order its read-back gives
// them) into c and runs the vertex shader on it; compute_fpxx_init_tail.glsl then keeps
// the pixel as its geometry shader would.
layout(rgba32f, binding = 1) uniform readonly image2D coordinates;
// The points kept so far (the second count is unused here).
layout(std430, binding = 2) coherent buffer point_counts { uint kept; uint drawn; };
layout(rgba32f, binding = 0) uniform writeonly image2D ida_image;
layout(location = 0) uniform uint point_count;
layout(location = 1) uniform uint point_first;  // the dispatch's first point
layout(location = 2) uniform ivec2 picture;  // the picture's width and height
uniform int lattice;                         // see init_pixel
uniform int pass;
uniform double aspect;

vec4 c;
point_vec4 cne1;
point_zdz zdz1;
double err1;
vec4 c1;

#define main point_init
