// One source for both precisions: the build makes the fp32 and the fp64 stage of it
// (cmake/embed_glsl.cmake fills in each precision's types, qualifiers and step length).
// Keeps the points still running. Escaped points, and points proved interior (n < 0),
// leave the stream; interior pixels keep the unescaped value they were cleared to.
layout(points) in;
layout(points, max_vertices = 1) out;
@flat@in @vec4@ cne1[];
@flat@out @vec4@ cne;
#ifdef DE
@flat@in @vec4@ zdz1[];
@flat@out @vec4@ zdz;
#else
@flat@in @vec2@ zdz1[];
@flat@out @vec2@ zdz;
#endif
void main() {
  if (cne1[0].w <= 0.0 && cne1[0].z >= 0.0) {
    cne = cne1[0];
    zdz = zdz1[0];
    gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
    EmitVertex();
    EndPrimitive();
  }
}
