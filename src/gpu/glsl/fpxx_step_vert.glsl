// Iterates the perturbation epsilon of a pixel against FPXX_STEP_ITERS iterations of
// the reference orbit (texels of zdz0s, doubles split into 32-bit halves), counting
// the iterations at which |Z + epsilon| < 0.001 |Z| (a glitch).
uniform double er2;
uniform usampler2D zdz0s;
in dvec4 cne0;
#ifdef DE
in dvec4 zdz0;
flat out dvec4 zdz;
#else
in dvec2 zdz0;
flat out dvec2 zdz;
#endif
in double err0;
flat out dvec4 cne;
flat out double err;

dvec2 texel(int i, int row) {
  uvec4 t = texelFetch(zdz0s, ivec2(i, row), 0);
  return dvec2(packDouble2x32(t.xy), packDouble2x32(t.zw));
}

void main() {
  dvec2 c = cne0.xy;
  double n = cne0.z;
  double e = cne0.w;
  dvec2 z = zdz0.xy;
#ifdef DE
  dvec2 dz = zdz0.zw;
#endif
  float error = 0.0;
  int j = 0;
  for (int i = 0; i < FPXX_STEP_ITERS; ++i) {
    if (!(e <= 0.0)) break;
    dvec2 Z = texel(i, 0);
#ifdef DE
    dvec2 DZ = texel(i, 1);
#endif
    double full2 = cmag2(Z + z);
    e = full2 - er2;
    if (full2 < cmag2(Z) * 1.0e-6) error += 1.0;
    if (!(e <= 0.0)) {
      z = z + Z;
#ifdef DE
      dz = dz + DZ;
#endif
      break;
    }
    j += 1;
#ifdef DE
    dz = 2.0 * (cmul(DZ, z) + cmul(dz, z) + cmul(dz, Z));
#endif
    z = 2.0 * cmul(Z, z) + csqr(z) + c;
  }
  cne = dvec4(c, n + double(j), e);
#ifdef DE
  zdz = dvec4(z, dz);
#else
  zdz = z;
#endif
  err = err0 + double(error);
}
