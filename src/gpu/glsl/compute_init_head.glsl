// The compute form of the fp32 and fp64 init stage, after compute_points.glsl and before
// the stage's vertex shader: each invocation makes the point of one coordinate record
// (the fill's four floats per pixel) and stores it where transform feedback would.
layout(std430, binding = 0) readonly buffer coordinates { vec4 coordinate[]; };
layout(location = 0) uniform uint point_count;
layout(location = 1) uniform uint point_first;  // the dispatch's first point
vec4 c;

#define main point_init
