// The compute form of the fp32 and fp64 init stage, after compute_points.glsl and before
// the stage's vertex shader: each invocation makes the point of one coordinate record
// (the fill's four floats per pixel, read from its texture in the order its read-back
// gives them) and stores it where transform feedback would.
layout(rgba32f, binding = 1) uniform readonly image2D coordinates;
layout(location = 0) uniform uint point_count;
layout(location = 1) uniform uint point_first;  // the dispatch's first point
layout(location = 2) uniform ivec2 picture;     // the picture's width and height
uniform int lattice;                            // see init_pixel
vec4 c;

#define main point_init
