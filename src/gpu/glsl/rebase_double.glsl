// The rebasing stage's numbers in doubles (fpxx_bla), for fpxx_rebase_vert.glsl: a delta
// is a dvec2. A running point keeps its reference iteration m in e as -m (so e <= 0
// still means running); dz is scaled by dc_scale.
//
// The orbit buffer texture holds Z_i at texel i and the table entry k of the tree at
// texels 2k (A) and 2k + 1 (B), every complex a pair of doubles split into 32-bit halves;
// the radii and the shape of both are bla_shape.glsl's.
uniform double dc_scale;
uniform double bla_epsilon;
uniform usamplerBuffer orbit;
uniform usamplerBuffer bla_table;

#define delta dvec2
const dvec2 DELTA_ZERO = dvec2(0.0);
// The doubles' step pairs a search-free single step with a round (fpxx_rebase_vert.glsl).
const bool REBASE_PAIRS_STEPS = true;
// A cycle proof is tried only for points that never went past an orbit cut short; the
// first return is tested against the reference's own iterate (fs = 0 counts as saved,
// with fs2 too large to matter).
const bool CYCLE_PAST_CUT_ORBIT = false;
const bool CYCLE_SAVED_AT_START = true;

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

dvec2 orbit_at(int m) { return fetch(orbit, m); }
dvec2 delta_add(dvec2 a, dvec2 b) { return a + b; }

double magnitude(dvec2 z) { return abs(z.x) + abs(z.y); }

bool delta_escaped(dvec2 full) { return !(cmag2(full) <= rounds.er2); }
double delta_excess(dvec2 full) { return cmag2(full) - rounds.er2; }
bool delta_smaller(dvec2 a, dvec2 b) { return magnitude(a) < magnitude(b); }

// The longest valid skip from m for z, 0 for the single step, and its entry: no skip can
// be valid where the single step from m is not, R <= eps |2 Z_m|. Written without a
// branch (llvmpipe runs both sides of one for all lanes, and pays for the masks): a
// point that may not skip searches from an odd k, where no entry starts.
int skip_level(int m, dvec2 Z, dvec2 z, out int entry) {
  double zmag = magnitude(z);
  bool near = m >= 1 && zmag < epsilon2_copy * magnitude(Z);
  int k = near ? m - 1 : 1;
  int ex;
  double mant = frexp(zmag, ex);
  int level = radii_valid(k, float(ex) + log2(float(mant)));
  entry = bla_tree_at(level, k);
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

// A round's skip by the table's entry (level > 0) or its perturbation step; the entry is
// read and chosen without a branch (as in skip_level).
void round_advance(int level, int entry, dvec2 Z, dvec2 c, inout dvec2 z, inout dvec2 dz) {
  dvec2 A, Adz;
  formula_linear(Z, z, A, Adz);
  dvec2 skip_A = fetch(bla_table, 2 * entry), skip_B = fetch(bla_table, 2 * entry + 1);
  bool skip = level > 0;
  A = skip ? skip_A : A;
  Adz = skip ? skip_A : Adz;
  dvec2 B = skip ? skip_B : dvec2(1.0, 0.0);
  advance(A, Adz, B, c, z, dz);
}

// The single step as the round computes it (one_copy keeps B a value, as there).
void paired_step(dvec2 Z, dvec2 c, inout dvec2 z, inout dvec2 dz) {
  dvec2 A, Adz;
  formula_linear(Z, z, A, Adz);
  advance(A, Adz, one_copy, c, z, dz);
}

// The cycle proof's measures: |full|^2, whether full is within CYCLE_RETURN of the saved
// fs (of |fs|^2 fs2), whether it is nearer 0 than fs.
double cycle_size2(dvec2 full) { return cmag2(full); }
bool cycle_near(dvec2 full, dvec2 fs, double fs2) { return cmag2(full - fs) <= CYCLE_RETURN * fs2; }
bool cycle_nearer(dvec2 full, double f2, dvec2 fs, double fs2) { return f2 < fs2; }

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
    formula_dw(w, d1, d2);
    z = formula_linear_step(Z, z, c);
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

// The point's record in and out.
void point_load(out dvec2 c, out double n, out double e, out int m, out dvec2 z, out dvec2 dz,
                out double error) {
  c = cne0.xy;
  n = cne0.z;
  e = cne0.w;
  m = int(-e);
  z = zdz0.xy;
  dz = dvec2(0.0);
#ifdef DE
  dz = zdz0.zw;
#endif
  error = 0.0;
}

void point_store(dvec2 c, double n, double e, int m, dvec2 z, dvec2 dz, double error) {
  cne = dvec4(c, n, e <= 0.0 ? -double(m) : e);
#ifdef DE
  zdz = dvec4(z, dz);
#else
  zdz = z;
#endif
  err = err0 + error;
}
