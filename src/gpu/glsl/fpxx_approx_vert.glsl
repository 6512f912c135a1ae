// Starts every pixel at iteration iters with its series value of epsilon (and eta).
uniform int iters;
#ifdef DE
uniform dvec2 abcuvw[6];
#else
uniform dvec2 abcuvw[3];
#endif
#ifndef COMPUTE
in dvec2 c0;
flat out dvec4 cne;
#ifdef DE
flat out dvec4 zdz;
#else
flat out dvec2 zdz;
#endif
flat out double err;
#endif
void main() {
  dvec2 c = c0;
  dvec2 c2 = csqr(c);
  dvec2 c3 = cmul(c, c2);
  dvec2 z = cmul(abcuvw[0], c) + cmul(abcuvw[1], c2) + cmul(abcuvw[2], c3);
  cne = dvec4(c, double(iters), 0.0);
#ifdef DE
  dvec2 dz = cmul(abcuvw[3], c) + cmul(abcuvw[4], c2) + cmul(abcuvw[5], c3);
  zdz = dvec4(z, dz);
#else
  zdz = z;
#endif
  err = 0.0;
}
