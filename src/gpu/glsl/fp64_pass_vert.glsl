in dvec4 cne0;
flat out dvec4 cne1;
#ifdef DE
in dvec4 zdz0;
flat out dvec4 zdz1;
#else
in dvec2 zdz0;
flat out dvec2 zdz1;
#endif
void main() {
  cne1 = cne0;
  zdz1 = zdz0;
}
