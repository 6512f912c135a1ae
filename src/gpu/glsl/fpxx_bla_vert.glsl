// Iterates a pixel against the whole reference orbit with rebasing and bilinear
// approximation: FPXX_STEP_ITERS rounds, each one skip of the longest valid run of the
// table (z <- A z + B c, dz <- A dz + B dc_scale) or one perturbation step, then the escape
// test and the rebase test (|Z_m + z| < |z|: carry on from Z_0 with the full value).
// A running point keeps its reference iteration m in e as -m (so e <= 0 still means
// running); an escaped one leaves with its full z and dz. dz is the derivative of the
// full iterate by c, scaled by dc_scale.
//
// While detection is on (detect > 0: one block of STEP_DETECT_BLOCK points in detect),
// a pixel whose orbit is caught in an attracting cycle leaves with n = -1 (proved
// interior; the cycle proof of fpN_complex.glsl, over single perturbation steps).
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
uniform int detect;

dvec2 fetch(usamplerBuffer t, int i) {
  uvec4 v = texelFetch(t, i);
  return dvec2(packDouble2x32(v.xy), packDouble2x32(v.zw));
}

double magnitude(dvec2 z) { return abs(z.x) + abs(z.y); }

// One round of the stage (the body of main's plain loop, for the detecting loop): a skip
// or a perturbation step, then the escape and rebase tests; full is the full iterate.
void bla_round(dvec2 c, inout int m, inout dvec2 Z, inout dvec2 z, inout dvec2 dz,
               inout double n, inout double e, inout double error, out dvec2 full) {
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
  full = Z + z;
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

bool detecting() { return detect > 0 && (point_index() / STEP_DETECT_BLOCK) % detect == 0; }

// Proofs over more iterations than this are not tried (each costs a few times that).
const int CYCLE_LONGEST = 1024;

// The pixel's orbit over p single perturbation steps from epsilon zs at reference
// iteration ms, rebasing as the stage does: g = f^p(w) - w for the full point
// w = Z_ms + zs, (f^p)'(w) and the moduli (an escape fails the proof). The references'
// and the epsilons' differences are taken apart, so that g keeps the epsilons' precision.
void cycle_orbit_from(dvec2 c, dvec2 zs, int ms, int p, out dvec2 g, out dvec2 d1,
                      out dvec4 mo) {
  dvec2 z = zs, d2 = dvec2(0.0);
  d1 = dvec2(1.0, 0.0);
  int m = ms;
  dvec2 Zs = fetch(orbit, ms), Z = Zs;
  bool escaped = false;
  for (int j = 0; j < p; ++j) {
    if (m == orbit_length) {
      z += Z;
      m = 0;
      Z = dvec2(0.0);
    }
    dvec2 w = Z + z;
    d2 = 2.0 * (csqr(d1) + cmul(w, d2));
    d1 = 2.0 * cmul(w, d1);
    z = cmul(2.0 * Z + z, z) + c;
    m += 1;
    Z = fetch(orbit, m);
    dvec2 full = Z + z;
    if (!(cmag2(full) <= er2)) escaped = true;
    if (magnitude(full) < magnitude(z)) {
      z = full;
      m = 0;
      Z = dvec2(0.0);
    }
  }
  g = m == ms ? z - zs : (Z - Zs) + (z - zs);
  mo = dvec4(length(g), length(d1), length(d1 - dvec2(1.0, 0.0)), length(d2));
  if (escaped) mo.x = 1.0e300;
}

bool caught(dvec2 c, dvec2 zs, int ms, int p) {
  dvec2 g, d1;
  dvec4 mo;
  cycle_orbit_from(c, zs, ms, p, g, d1, mo);
  if (!cycle_attracts(mo, 0.25)) return false;
  for (int k = 0; k < CYCLE_NEWTON_STEPS; ++k) {
    zs -= cdiv(g, d1 - dvec2(1.0, 0.0));
    cycle_orbit_from(c, zs, ms, p, g, d1, mo);
  }
  return cycle_attracts(mo, 1.0 / 1024.0);
}

void main() {
  dvec2 c = cne0.xy;
  double n = cne0.z;
  double e = cne0.w;
  int m = int(-e);
  dvec2 z = zdz0.xy;
  dvec2 dz = dvec2(0.0);
#ifdef DE
  dz = zdz0.zw;
#endif
  double error = 0.0;
  dvec2 Z = fetch(orbit, m);
  bool inside = false;
  int i = 0;
  if (detecting() && err0 == 0.0) {
    // The saved point (rounds 1, 2, 4, ... of this step, and any full iterate nearer 0
    // in between); the proof runs outside the loop of rounds, which goes on where it
    // stopped after a failed one.
    dvec2 fs = dvec2(0.0), zs = dvec2(0.0);
    double fs2 = 1.0e300, ns = n, ready = 0.0, wait = 0.0;
    int ms = m, next_save = 1;
    for (;;) {
      int p = 0;
      for (; i < FPXX_STEP_ITERS && e <= 0.0; ++i) {
        dvec2 full;
        bla_round(c, m, Z, z, dz, n, e, error, full);
        if (!(e <= 0.0) || error != 0.0) continue;
        if (n > ns && n >= ready && n - ns <= double(CYCLE_LONGEST) &&
            cmag2(full - fs) <= CYCLE_RETURN * fs2) {
          p = int(n - ns);
          i += 1;
          break;
        }
        double f2 = cmag2(full);
        bool save = i + 1 == next_save || f2 < fs2;
        if (i + 1 == next_save) {
          next_save *= 2;
          wait = ready = 0.0;
        }
        if (save) {
          fs = full;
          fs2 = f2;
          zs = z;
          ms = m;
          ns = n;
        }
      }
      if (p == 0) break;
      if (caught(c, zs, ms, p)) {
        inside = true;
        break;
      }
      wait = wait > 0.0 ? 2.0 * wait : double(p);
      ready = n + wait;
    }
  }
  // The plain loop finishes what the detecting one left (all of it when detection is
  // off). Written out, outside a further branch: as calls of bla_round() it runs slower
  // in llvmpipe.
  if (inside) i = FPXX_STEP_ITERS;
  for (; i < FPXX_STEP_ITERS && e <= 0.0; ++i) {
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
  cne = dvec4(c, inside ? -1.0 : n, e <= 0.0 ? -double(m) : e);
#ifdef DE
  zdz = dvec4(z, dz);
#else
  zdz = z;
#endif
  err = err0 + error;
}
