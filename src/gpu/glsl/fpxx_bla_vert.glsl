// Iterates a pixel against the whole reference orbit with rebasing and bilinear
// approximation: FPXX_STEP_ITERS rounds, each one skip of the longest valid run of the
// table (z <- A z + B c, dz <- A dz + B dc_scale) or one perturbation step, then the escape
// test and the rebase test (|Z_m + z| < |z|: carry on from Z_0 with the full value).
// A running point keeps its reference iteration m in e as -m (so e <= 0 still means
// running); an escaped one leaves with its full z and dz. dz is the derivative of the
// full iterate by c, scaled by dc_scale.
//
// The orbit buffer texture holds Z_i at texel i and the table entry k of the tree at
// texels 2k (A) and 2k + 1 (B), every complex a pair of doubles split into 32-bit halves.
// The radii come apart, as log2 R in floats (rounded down a little), four levels to a
// texel: group g holds levels 4g + 1 .. 4g + 4 of the entries that start at steps k
// divisible by 2^(4g + 1), at texel radii_start[g] + (k >> (4g + 1)); levels that do not
// start at k, or do not exist, read -inf.
uniform double er2;
uniform double dc_scale;
uniform double bla_epsilon;
uniform usamplerBuffer orbit;
uniform usamplerBuffer bla_table;
uniform samplerBuffer bla_radii;
uniform int radii_start[6];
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
      // The radii of the entries starting at step k do not grow with the level (an entry
      // that would reach past the orbit has radius 0), so the valid levels are 1 .. level:
      // counted four at a time.
      int k = m - 1;
      int ex;
      double mant = frexp(zmag, ex);
      float lz = float(ex) + log2(float(mant));
      for (int g = 0; 4 * g < bla_levels; ++g) {
        int shift = 4 * g + 1;
        if ((k & ((1 << shift) - 1)) != 0) break;
        bvec4 ok = lessThan(vec4(lz), texelFetch(bla_radii, radii_start[g] + (k >> shift)));
        int valid = int(ok.x) + int(ok.y) + int(ok.z) + int(ok.w);
        level += valid;
        if (valid < 4) break;
      }
      entry = bla_start[level] + (k >> level);
    }
    // A skip, or the perturbation step written in the same form: z <- (2 Z + z) z + c,
    // dz <- 2 (Z + z) dz + dc_scale.
    dvec2 Az = 2.0 * Z + z, Adz = 2.0 * (Z + z), B = dvec2(1.0, 0.0);
    if (level > 0) {
      Az = fetch(bla_table, 2 * entry);
      Adz = Az;
      B = fetch(bla_table, 2 * entry + 1);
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
