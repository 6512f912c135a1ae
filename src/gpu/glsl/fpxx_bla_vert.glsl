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
// texels 2k (A) and 2k + 1 (B), every complex a pair of doubles split into 32-bit halves;
// the radii and the shape of both are bla_shape.glsl's.
uniform double dc_scale;
uniform double bla_epsilon;
uniform usamplerBuffer orbit;
uniform usamplerBuffer bla_table;

// More uniforms as the rounds read them (see rounds_load): dc_scale, 2 bla_epsilon and the
// single step's B.
double dc_scale_copy, epsilon2_copy;
dvec2 one_copy;

void uniforms_load() {
  rounds_load();
  bool kept = copies_kept();
  dc_scale_copy = kept ? dc_scale : 0.0;
  epsilon2_copy = kept ? bla_epsilon * 2.0 : 0.0;
  one_copy = kept ? dvec2(1.0, 0.0) : dvec2(0.0);
}

dvec2 fetch(usamplerBuffer t, int i) {
  uvec4 v = texelFetch(t, i);
  return dvec2(packDouble2x32(v.xy), packDouble2x32(v.zw));
}

double magnitude(dvec2 z) { return abs(z.x) + abs(z.y); }

// The longest valid skip from m for z, 0 for the single step, and its entry: no skip can
// be valid where the single step from m is not, R <= eps |2 Z_m|.
int skip_level(int m, dvec2 Z, dvec2 z, out int entry) {
  int level = 0;
  entry = 0;
  double zmag = magnitude(z);
  if (m >= 1 && zmag < epsilon2_copy * magnitude(Z)) {
    int k = m - 1;
    int ex;
    double mant = frexp(zmag, ex);
    level = radii_valid(k, float(ex) + log2(float(mant)));
    entry = bla_start[level] + (k >> level);
  }
  return level;
}

// z <- A z + B c, dz <- A' dz + B dc_scale: a skip (A' = A), or the perturbation step
// written in the same form (A = 2 Z + z, A' = 2 (Z + z), B = 1).
void advance(dvec2 A, dvec2 Adz, dvec2 B, dvec2 c, inout dvec2 z, inout dvec2 dz) {
  z = cmul(A, z) + cmul(B, c);
#ifdef DE
  dz = cmul(Adz, dz) + B * dc_scale_copy;
#endif
}

// At reference iteration m, the escape and rebase tests: an escaped point leaves with its
// full iterate in z and e = |full|^2 - er2 > 0; one nearer 0 than the reference goes on
// from Z_0 with it.
void arrive(inout int m, out dvec2 Z, inout dvec2 z, inout double e, out dvec2 full) {
  Z = fetch(orbit, m);
  full = Z + z;
  double f2 = cmag2(full);
  if (!(f2 <= rounds.er2)) {
    z = full;
    e = f2 - rounds.er2;
  } else if (magnitude(full) < magnitude(z)) {
    z = full;
    m = 0;
    Z = dvec2(0.0);
  }
}

// The start of a round: past the orbit's end, a point goes on from Z_0 with its full
// iterate (counted as an error where the orbit was cut short).
void wrap(inout int m, inout dvec2 Z, inout dvec2 z, inout int error) {
  if (m == rounds.length) {
    z += Z;
    m = 0;
    Z = dvec2(0.0);
    if (!rounds.complete) error += 1;
  }
}

// One round of the stage: a skip or a perturbation step, then the escape and rebase
// tests; full is the full iterate.
void bla_round(dvec2 c, inout int m, inout dvec2 Z, inout dvec2 z, inout dvec2 dz,
               inout double n, inout double e, inout int error, out dvec2 full) {
  wrap(m, Z, z, error);
  int entry;
  int level = skip_level(m, Z, z, entry);
  dvec2 A = 2.0 * Z + z, Adz = 2.0 * (Z + z), B = dvec2(1.0, 0.0);
  if (level > 0) {
    A = fetch(bla_table, 2 * entry);
    Adz = A;
    B = fetch(bla_table, 2 * entry + 1);
  }
  advance(A, Adz, B, c, z, dz);
  m += 1 << level;
  n += double(1 << level);
  arrive(m, Z, z, e, full);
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
    if (m == rounds.length) {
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
    if (!(cmag2(full) <= rounds.er2)) escaped = true;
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
  uniforms_load();
  dvec2 c = cne0.xy;
  double n = cne0.z;
  double e = cne0.w;
  int m = int(-e);
  dvec2 z = zdz0.xy;
  dvec2 dz = dvec2(0.0);
#ifdef DE
  dz = zdz0.zw;
#endif
  int error = 0;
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
        if (!(e <= 0.0) || error != 0) continue;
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
  // off). Each turn is a round and, where the round after it is a single step whatever
  // the radii say (at the orbit's start and after an odd step: no entry starts at an odd
  // k = m - 1), that round too, without the search: llvmpipe runs every branch for all
  // lanes, so a round of its own would search the radii and read the table in vain.
  if (inside) i = FPXX_STEP_ITERS;
  for (; i < FPXX_STEP_ITERS && e <= 0.0; ++i) {
    dvec2 full;
    bla_round(c, m, Z, z, dz, n, e, error, full);
    // The single step as the round computes it (one_copy keeps B a value, as there).
    if (i + 1 < FPXX_STEP_ITERS && e <= 0.0 && m != rounds.length && (m & 1) == 0) {
      ++i;
      advance(2.0 * Z + z, 2.0 * (Z + z), one_copy, c, z, dz);
      m += 1;
      n += 1.0;
      arrive(m, Z, z, e, full);
    }
  }
  cne = dvec4(c, inside ? -1.0 : n, e <= 0.0 ? -double(m) : e);
#ifdef DE
  zdz = dvec4(z, dz);
#else
  zdz = z;
#endif
  err = err0 + double(error);
}
