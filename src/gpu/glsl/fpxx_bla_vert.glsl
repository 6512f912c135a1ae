// Iterates a pixel against the whole reference orbit with rebasing and bilinear
// approximation: FPXX_STEP_ITERS rounds, each one skip of the longest valid run of the
// table (z <- A z + B c, dz <- A dz + B dc_scale) or one perturbation step, then the escape
// test and the rebase test (|Z_m + z| < |z|: carry on from Z_0 with the full value).
// A running point keeps its reference iteration m in e as -m (so e <= 0 still means
// running); an escaped one leaves with its full z and dz. dz is the derivative of the
// full iterate by c, scaled by dc_scale.
//
// The orbit texture holds Z_i at texel i, the table texture entry k of the tree at
// texels 3k (A), 3k + 1 (B), 3k + 2 (R, 0); both are ORBIT_WIDTH texels wide, every
// complex a pair of doubles split into 32-bit halves.
uniform double er2;
uniform double dc_scale;
uniform double bla_epsilon;
uniform usamplerBuffer orbit;
uniform usamplerBuffer bla_table;
uniform int orbit_length;
uniform bool orbit_final;
uniform int bla_levels;
uniform int bla_start[25];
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

dvec2 fetch(usamplerBuffer t, int i) {
  uvec4 v = texelFetch(t, i);
  return dvec2(packDouble2x32(v.xy), packDouble2x32(v.zw));
}

double magnitude(dvec2 z) { return abs(z.x) + abs(z.y); }

void main() {
  dvec2 c = cne0.xy;
  double n = cne0.z;
  double e = cne0.w;
  int m = int(-e);
  dvec2 z = zdz0.xy;
#ifdef DE
  dvec2 dz = zdz0.zw;
#endif
  double error = 0.0;
  dvec2 Z = fetch(orbit, m);
  for (int i = 0; i < FPXX_STEP_ITERS && e <= 0.0; ++i) {
    if (m == orbit_length) {
      z += Z;
      m = 0;
      Z = dvec2(0.0);
      if (!orbit_final) error += 1.0;
    }
    int level = 0;
    int entry = 0;
    // No skip from m can be valid where the single step from m is not: R <= eps |2 Z_m|.
    double zmag = magnitude(z);
    if (m >= 1 && zmag < bla_epsilon * 2.0 * magnitude(Z)) {
      // The levels with an entry starting at step k form a range 1 .. top (an entry that
      // would reach past the orbit has radius 0), and their radii do not grow with the
      // level, so the valid ones are a range 1 .. level: found by bisection.
      int k = m - 1;
      int top = k == 0 ? bla_levels : min(findLSB(k), bla_levels);
      while (level < top) {
        int l = (level + top + 1) / 2;
        if (zmag < fetch(bla_table, 3 * (bla_start[l] + (k >> l)) + 2).x)
          level = l;
        else
          top = l - 1;
      }
      entry = bla_start[level] + (k >> level);
    }
    // A skip, or the perturbation step written in the same form: z <- (2 Z + z) z + c,
    // dz <- 2 (Z + z) dz + dc_scale.
    dvec2 Az = 2.0 * Z + z, Adz = 2.0 * (Z + z), B = dvec2(1.0, 0.0);
    if (level > 0) {
      Az = fetch(bla_table, 3 * entry);
      Adz = Az;
      B = fetch(bla_table, 3 * entry + 1);
    }
    z = cmul(Az, z) + cmul(B, c);
#ifdef DE
    dz = cmul(Adz, dz) + B * dc_scale;
#endif
    m += 1 << level;
    n += double(1 << level);
    Z = fetch(orbit, m);
    dvec2 full = Z + z;
    double f2 = cmag2(full);
    if (!(f2 <= er2)) {
      z = full;
      e = f2 - er2;
    } else if (magnitude(full) < magnitude(z)) {
      z = full;
      m = 0;
      Z = dvec2(0.0);
    }
  }
  cne = dvec4(c, n, e <= 0.0 ? -double(m) : e);
#ifdef DE
  zdz = dvec4(z, dz);
#else
  zdz = z;
#endif
  err = err0 + error;
}
