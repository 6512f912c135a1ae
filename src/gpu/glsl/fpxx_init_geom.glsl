// Pass 0 takes every pixel; later passes only those that escaped with a glitch count.
// A kept pixel's texel is reset to unescaped (-|previous iters|) until it escapes again.
// (compute_fpxx_init_tail.glsl chooses the same way on the compute pipeline.)
uniform int pass;
uniform double aspect;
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
flat in vec4 c1[];
flat out dvec4 cne;
flat out double err;
flat out vec4 ida;
void main() {
  vec4 c = c1[0];
  bool glitched = !(c.w == 0.0);
  bool escaped = c.z > 0.0;
  if (pass == 0 || (escaped && glitched)) {
    cne = cne1[0];
    zdz = zdz1[0];
    err = 0.0;
    ida = vec4(-abs(c.z), 0.0, 0.0, 0.0);
    gl_Position = vec4(c.x * float(aspect), c.y, 0.0, 1.0);
    EmitVertex();
    EndPrimitive();
  }
}
