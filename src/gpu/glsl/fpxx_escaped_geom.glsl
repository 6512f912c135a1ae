// Computes the results of each escaped point (fp64_ida.glsl) and puts it on its own
// pixel.
layout(points) in;
layout(points, max_vertices = 1) out;
flat in dvec4 cne1[];
#ifdef DE
flat in dvec4 zdz1[];
#else
flat in dvec2 zdz1[];
#endif
flat in double err1[];
flat out vec4 ida1;
void main() {
  dvec4 cne = cne1[0];
  if (!(cne.w <= 0.0)) {
    ida1 = point_ida(cne, zdz1[0], err1[0]);
    gl_Position = vec4(point_place(cne), 0.0, 1.0);
    EmitVertex();
    EndPrimitive();
  }
}
