uniform double radius;
uniform dvec2 center;
in vec4 c;
flat out dvec4 cne;
#ifdef DE
flat out dvec4 zdz;
#else
flat out dvec2 zdz;
#endif
void main() {
  cne = dvec4(radius * dvec2(c.xy) + center, 0.0, 0.0);
#ifdef DE
  zdz = dvec4(0.0);
#else
  zdz = dvec2(0.0);
#endif
}
