// Puts each escaped point on its own pixel.
layout(points) in;
layout(points, max_vertices = 1) out;
in vec4 cne1[];
flat out vec4 cne;
#ifdef DE
in vec4 zdz1[];
flat out vec4 zdz;
#else
in vec2 zdz1[];
flat out vec2 zdz;
#endif
void main() {
  if (!(cne1[0].w <= 0.0)) {
    cne = cne1[0];
    zdz = zdz1[0];
    gl_Position = vec4(point_place(cne1[0]), 0.0, 1.0);
    EmitVertex();
    EndPrimitive();
  }
}
