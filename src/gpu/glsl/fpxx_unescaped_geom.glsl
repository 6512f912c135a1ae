// Keeps the points still running: escaped points and points proved interior (n < 0)
// leave the stream.
layout(points) in;
layout(points, max_vertices = 1) out;
flat in dvec4 cne1[];
#ifdef DE
flat in dvec4 zdz1[];
flat out dvec4 zdz;
#else
flat in dvec2 zdz1[];
flat out dvec2 zdz;
#endif
flat in double err1[];
flat out dvec4 cne;
flat out double err;
void main() {
  if (cne1[0].w <= 0.0 && cne1[0].z >= 0.0) {
    cne = cne1[0];
    zdz = zdz1[0];
    err = err1[0];
    gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
    EmitVertex();
    EndPrimitive();
  }
}
