// The compute form of the fpxx approximation stage, after compute_points.glsl and before
// its vertex shader: each invocation reads the offset c0 of one point (the first two
// numbers of its record) and compute_approx_tail.glsl stores the point the vertex shader
// makes from it in its place.
layout(std430, binding = 0) readonly buffer points_in { point_real src[]; };
layout(location = 0) uniform uint point_count;
layout(location = 1) uniform uint point_first;  // the dispatch's first point
point_vec2 c0;

#define main point_approx
