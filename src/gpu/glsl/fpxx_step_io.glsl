// The transform-feedback form of an fpxx step stage's points: each vertex one point
// record in, the stepped record out (the compute form reads and writes the points
// buffers itself, compute_head.glsl).
#ifndef COMPUTE
in dvec4 cne0;
#ifdef DE
in dvec4 zdz0;
flat out dvec4 zdz;
#else
in dvec2 zdz0;
flat out dvec2 zdz;
#endif
in double err0;
flat out dvec4 cne;
flat out double err;
int point_index() { return gl_VertexID; }
#endif
