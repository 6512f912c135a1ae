// The pixel's offset from the reference: radius * (x, y) + (centre - reference).
uniform double radius;
uniform dvec2 center;
#ifndef COMPUTE
in vec4 c;
flat out dvec4 cne1;
#ifdef DE
flat out dvec4 zdz1;
#else
flat out dvec2 zdz1;
#endif
flat out double err1;
flat out vec4 c1;
#endif
void main() {
  dvec2 c0 = radius * dvec2(c.xy) + center;
  cne1 = dvec4(c0, 0.0, 0.0);
#ifdef DE
  zdz1 = dvec4(c0, 0.0, 0.0);
#else
  zdz1 = c0;
#endif
  err1 = 0.0;
  c1 = c;
}
