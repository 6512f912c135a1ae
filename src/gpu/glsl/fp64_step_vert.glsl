// Advances a point by up to FP64_STEP_ITERS iterations in double precision; n = -1
// marks a point proved interior at its first step.
uniform double er2;
in dvec4 cne0;
flat out dvec4 cne;
#ifdef DE
in dvec4 zdz0;
flat out dvec4 zdz;
#else
in dvec2 zdz0;
flat out dvec2 zdz;
#endif

bool interior(dvec2 c) {
  double a = c.x - 0.25;
  double q = a * a + c.y * c.y;
  if (q * (q + a) < 0.25 * c.y * c.y) return true;
  double b = c.x + 1.0;
  return b * b + c.y * c.y < 0.0625;
}

void main() {
  dvec2 c = cne0.xy;
  double n = cne0.z;
  double e = cne0.w;
  dvec2 z = zdz0.xy;
#ifdef DE
  dvec2 dz = zdz0.zw;
#endif
  if (n == 0.0 && interior(c)) {
    n = -1.0;
  } else if (n >= 0.0) {
    int i = 0;
    for (; i < FP64_STEP_ITERS; ++i) {
      if (!(e <= 0.0)) break;
#ifdef DE
      dz = 2.0 * cmul(z, dz) + dvec2(1.0, 0.0);
#endif
      z = csqr(z) + c;
      e = cmag2(z) - er2;
    }
    n += double(i);
  }
  cne = dvec4(c, n, e);
#ifdef DE
  zdz = dvec4(z, dz);
#else
  zdz = z;
#endif
}
