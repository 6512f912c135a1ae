// The rebasing stage's numbers in extended range (fpxx_deep), for fpxx_rebase_vert.glsl,
// for views past the double range: a delta is an fxc (floatexp.glsl).
//
// The record: c in units of 2^c_exponent (the view's scale, so that it is a plain
// double); z and dz (scaled by dc as in the doubles' stage) as mantissas, their exponents
// packed while the point runs, z's with the reference iteration m into e and dz's with
// the count of rebases at an orbit's end that is not final into err:
//   e = -(m + 2^21 ez),  err = count + 2^21 edz,  ez = exponent of z + 2^31 (0 for z = 0),
// edz likewise; every value an integer below 2^53, exact in a double. An escaped point
// leaves with z and dz as plain doubles and err the count, which the escaped results
// take as they are.
//
// The orbit: Z_i's mantissas at texel i of orbit, its exponent at texel i of orbit_exp.
// The table: entry k's A and B mantissas at texels 2k and 2k + 1 of bla_table, their
// exponents at texel k of bla_exp; the radii as bla_shape.glsl has them.
uniform dvec2 dc_mantissa;
uniform int dc_exponent;
uniform int c_exponent;
uniform float bla_log2_epsilon;
uniform usamplerBuffer orbit;
uniform isamplerBuffer orbit_exp;
uniform usamplerBuffer bla_table;
uniform isamplerBuffer bla_exp;

#define delta fxc
const fxc DELTA_ZERO = FXC_ZERO;
const bool REBASE_PAIRS_STEPS = false;
// Unlike the doubles' stage, a point that went on past the end of an orbit cut short is
// tried too: its skips reach that end within a few rounds here (their coefficients never
// underflow), and the proof holds for the map whatever the point it starts from.
const bool CYCLE_PAST_CUT_ORBIT = true;
const bool CYCLE_SAVED_AT_START = false;

// bla_log2_epsilon as the rounds read it (see rounds_load), and dc.
float log2_epsilon_copy;
fxc dc;

void uniforms_load() {
  rounds_load();
  log2_epsilon_copy = copies_kept() ? bla_log2_epsilon : 0.0;
  dc = fxc(dc_mantissa, dc_exponent);
}

const double LOW_FIELD = 2097152.0;  // 2^21
const double E_BIAS = 2147483648.0;   // 2^31

dvec2 fetch(usamplerBuffer t, int i) {
  uvec4 v = texelFetch(t, i);
  return dvec2(packDouble2x32(v.xy), packDouble2x32(v.zw));
}

fxc orbit_at(int i) { return fxc(fetch(orbit, i), texelFetch(orbit_exp, i).x); }
fxc delta_add(fxc a, fxc b) { return fxc_add(a, b); }

bool delta_escaped(fxc full) { return fxc_beyond(full, rounds.er2); }
double delta_excess(fxc full) {
  dvec2 f = fxc_to_dvec2(full);
  return cmag2(f) - rounds.er2;
}
bool delta_smaller(fxc a, fxc b) { return fxc_smaller(a, b); }

double exponent_field(fxc a) { return a.e == FLOATEXP_ZERO_EXP ? 0.0 : double(a.e) + E_BIAS; }

fxc from_field(dvec2 m, double field) {
  if (field == 0.0) return FXC_ZERO;
  return fxc_make(m, int(field - E_BIAS));
}

// value = low + 2^21 field.
double split_field(double value, out double low) {
  double field = floor(value / LOW_FIELD);
  low = value - field * LOW_FIELD;
  return field;
}

// The longest valid skip from m for z, 0 for the single step, and its entry: no skip
// from m can be valid where the single step from m is not, R <= eps |2 Z_m| (with a
// little slack for the rounding of the floats). Without a branch, as the doubles' stage:
// a point that may not skip searches from an odd k, where no entry starts.
int skip_level(int m, fxc Z, fxc z, out int entry) {
  float lz = fxc_log2_magnitude(z);
  bool near = m >= 1 && lz < fxc_log2_magnitude(Z) + 1.01 + log2_epsilon_copy;
  int k = near ? m - 1 : 1;
  int level = radii_valid(k, lz);
  entry = bla_tree_at(level, k);
  return level;
}

// The formula's perturbed step (formula_floatexp.glsl).
void paired_step(fxc Z, fxc c, inout fxc z, inout fxc dz) { formula_perturb_fxc(Z, c, dc, z, dz); }

// A round's skip by the table's entry (level > 0) or its perturbation step: both are
// computed and one is chosen (llvmpipe runs both sides of a branch anyway).
void round_advance(int level, int entry, fxc Z, fxc c, inout fxc z, inout fxc dz) {
  ivec2 ex = texelFetch(bla_exp, entry).xy;
  fxc A = fxc(fetch(bla_table, 2 * entry), ex.x);
  fxc B = fxc(fetch(bla_table, 2 * entry + 1), ex.y);
  fxc skip_z = fxc_add(fxc_mul(A, z), fxc_mul(B, c));
#ifdef DE
  fxc skip_dz = fxc_add(fxc_mul(A, dz), fxc_mul(B, dc));
#endif
  paired_step(Z, c, z, dz);
  bool skip = level > 0;
  z = skip ? skip_z : z;
#ifdef DE
  dz = skip ? skip_dz : dz;
#endif
}

fxc fxc_sub(fxc a, fxc b) { return fxc_add(a, fxc(-b.m, b.e)); }

// |d|^2 <= r2 |f|^2.
bool fxc_within(fxc d, fxc f, double r2) {
  if (d.e == FLOATEXP_ZERO_EXP) return true;
  if (f.e == FLOATEXP_ZERO_EXP) return false;
  return fxc_ldexp(dvec2(cmag2(d.m)), clamp(2 * (d.e - f.e), -2000, 2000)).x <= r2 * cmag2(f.m);
}

// The cycle proof's measures (fpxx_rebase_vert.glsl): no squared modulus is needed, the
// comparisons take the exponents apart.
double cycle_size2(fxc full) { return double(0.0); }
bool cycle_near(fxc full, fxc fs, double fs2) {
  return fxc_within(fxc_sub(full, fs), fs, double(CYCLE_RETURN));
}
bool cycle_nearer(fxc full, double f2, fxc fs, double fs2) { return fxc_smaller(full, fs); }

// As the doubles' stage's: the pixel's orbit over p single perturbation steps from zs at
// reference iteration ms, g = f^p(w) - w for the full point w = Z_ms + zs (the
// references' and the deltas' differences taken apart), (f^p)'(w) and the moduli. The
// derivatives by w are plain doubles (a cycle's are of moderate size; underflow only
// makes them 0, as they nearly are); |g| is bounded by 2^-1000 where it is smaller.
void cycle_orbit_from(fxc c, fxc zs, int ms, int p, out fxc g, out dvec2 d1, out dvec4 mo) {
  fxc z = zs;
  dvec2 d2 = dvec2(0.0);
  d1 = dvec2(1.0, 0.0);
  int m = ms;
  fxc Zs = orbit_at(ms), Z = Zs;
  bool escaped = false;
  for (int j = 0; j < p; ++j) {
    if (m == rounds.length) {
      z = fxc_add(z, Z);
      m = 0;
      Z = FXC_ZERO;
    }
    fxc wf = fxc_add(Z, z);
    dvec2 w = fxc_to_dvec2(wf);
    formula_dw(w, d1, d2);
    z = formula_perturb_fxc_z(Z, wf, z, c);
    m += 1;
    Z = orbit_at(m);
    fxc full = fxc_add(Z, z);
    if (fxc_beyond(full, rounds.er2)) escaped = true;
    if (fxc_smaller(full, z)) {
      z = full;
      m = 0;
      Z = FXC_ZERO;
    }
  }
  g = m == ms ? fxc_sub(z, zs) : fxc_add(fxc_sub(Z, Zs), fxc_sub(z, zs));
  double gm = g.e < -1000 ? fxc_pow2(-1000) : length(fxc_to_dvec2(g));
  mo = dvec4(gm, length(d1), length(d1 - dvec2(1.0, 0.0)), length(d2));
  if (escaped) mo.x = 1.0e300;
}

bool caught(fxc c, fxc zs, int ms, int p) {
  fxc g;
  dvec2 d1;
  dvec4 mo;
  cycle_orbit_from(c, zs, ms, p, g, d1, mo);
  if (!cycle_attracts(mo, 0.25)) return false;
  for (int k = 0; k < CYCLE_NEWTON_STEPS; ++k) {
    dvec2 step = cdiv(dvec2(1.0, 0.0), d1 - dvec2(1.0, 0.0));
    zs = fxc_sub(zs, fxc_mul(g, fxc_make(step, 0)));
    cycle_orbit_from(c, zs, ms, p, g, d1, mo);
  }
  return cycle_attracts(mo, 1.0 / 1024.0);
}

// The point's record in and out, its exponents unpacked and packed again.
void point_load(out fxc c, out double n, out double e, out int m, out fxc z, out fxc dz,
                out double error) {
  c = fxc_make(cne0.xy, c_exponent);
  n = cne0.z;
  e = cne0.w;
  double low;
  z = from_field(zdz0.xy, split_field(-e, low));
  m = int(low);
  double dz_field = split_field(err0, low);
  error = low;
  dz = FXC_ZERO;
#ifdef DE
  dz = from_field(zdz0.zw, dz_field);
#endif
}

void point_store(fxc c, double n, double e, int m, fxc z, fxc dz, double error) {
  if (e <= 0.0) {
    cne = dvec4(cne0.xy, n, -(double(m) + LOW_FIELD * exponent_field(z)));
#ifdef DE
    zdz = dvec4(z.m, dz.m);
#else
    zdz = z.m;
#endif
  } else {
    cne = dvec4(cne0.xy, n, e);
#ifdef DE
    zdz = dvec4(fxc_to_dvec2(z), fxc_to_dvec2(dz));
#else
    zdz = fxc_to_dvec2(z);
#endif
  }
  err = e <= 0.0 ? error + LOW_FIELD * exponent_field(dz) : error;
}
