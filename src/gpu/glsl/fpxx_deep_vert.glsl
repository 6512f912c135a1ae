// The rebasing stage of fpxx_bla_vert for views past the double range: the same rounds
// (a skip of the longest valid run of the table, or one perturbation step, then the
// escape and rebase tests), with c, z, dz, the orbit and the table in extended range
// (floatexp.glsl), and the cycle detection of fpxx_bla_vert (while detect > 0) with
// the deltas in extended range: a point proved interior leaves with n = -1.
//
// The record: c in units of 2^c_exponent (the view's scale, so that it is a plain
// double); z and dz (scaled by dc_scale as in fpxx_bla_vert) as mantissas, their
// exponents packed while the point runs, z's with the reference iteration m into e and
// dz's with the count of rebases at an orbit's end that is not final into err:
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
// The points' inputs and outputs come from fpxx_step_io.glsl, the shape of the orbit and
// table from bla_shape.glsl, both part of the stage's library.

// bla_log2_epsilon as the rounds read it (see rounds_load).
float log2_epsilon_copy;

void uniforms_load() {
  rounds_load();
  log2_epsilon_copy = copies_kept() ? bla_log2_epsilon : 0.0;
}

const double LOW_FIELD = 2097152.0;  // 2^21
const double E_BIAS = 2147483648.0;   // 2^31

dvec2 fetch(usamplerBuffer t, int i) {
  uvec4 v = texelFetch(t, i);
  return dvec2(packDouble2x32(v.xy), packDouble2x32(v.zw));
}

fxc orbit_at(int i) { return fxc(fetch(orbit, i), texelFetch(orbit_exp, i).x); }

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

// One round: a skip or a perturbation step, then the escape and rebase tests; full is
// the full iterate.
void deep_round(fxc c, fxc dc, inout int m, inout fxc Z, inout fxc z, inout fxc dz,
                inout double n, inout double e, inout double error, out fxc full) {
  if (m == rounds.length) {
    z = fxc_add(z, Z);
    m = 0;
    Z = FXC_ZERO;
    if (!rounds.complete) error += 1.0;
  }
  int level = 0;
  int entry = 0;
  // No skip from m can be valid where the single step from m is not: R <= eps |2 Z_m|.
  float lz = fxc_log2_magnitude(z);
  // (A little slack for the rounding of the floats.)
  if (m >= 1 && lz < fxc_log2_magnitude(Z) + 1.01 + log2_epsilon_copy) {
    int k = m - 1;
    level = radii_valid(k, lz);
    entry = bla_start[level] + (k >> level);
  }
  if (level > 0) {
    ivec2 ex = texelFetch(bla_exp, entry).xy;
    fxc A = fxc(fetch(bla_table, 2 * entry), ex.x);
    fxc B = fxc(fetch(bla_table, 2 * entry + 1), ex.y);
    z = fxc_add(fxc_mul(A, z), fxc_mul(B, c));
#ifdef DE
    dz = fxc_add(fxc_mul(A, dz), fxc_mul(B, dc));
#endif
  } else {
    // z <- (2 Z + z) z + c, dz <- 2 (Z + z) dz + dc_scale.
    fxc w = fxc_add(Z, z);
#ifdef DE
    dz = fxc_add(fxc_scale2(fxc_mul(w, dz)), dc);
#endif
    z = fxc_add(fxc_mul(fxc_add(Z, w), z), c);
  }
  m += 1 << level;
  n += double(1 << level);
  Z = orbit_at(m);
  full = fxc_add(Z, z);
  if (fxc_beyond(full, rounds.er2)) {
    z = full;
    dvec2 f = fxc_to_dvec2(full);
    e = cmag2(f) - rounds.er2;
  } else if (fxc_smaller(full, z)) {
    z = full;
    m = 0;
    Z = FXC_ZERO;
  }
}

fxc fxc_sub(fxc a, fxc b) { return fxc_add(a, fxc(-b.m, b.e)); }

// |d|^2 <= r2 |f|^2.
bool fxc_within(fxc d, fxc f, double r2) {
  if (d.e == FLOATEXP_ZERO_EXP) return true;
  if (f.e == FLOATEXP_ZERO_EXP) return false;
  return fxc_ldexp(dvec2(cmag2(d.m)), clamp(2 * (d.e - f.e), -2000, 2000)).x <= r2 * cmag2(f.m);
}

bool detecting() { return detect > 0 && (point_index() / STEP_DETECT_BLOCK) % detect == 0; }

// Proofs over more iterations than this are not tried (each costs a few times that).
const int CYCLE_LONGEST = 1024;

// As fpxx_bla_vert's: the pixel's orbit over p single perturbation steps from zs at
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
    d2 = 2.0 * (csqr(d1) + cmul(w, d2));
    d1 = 2.0 * cmul(w, d1);
    z = fxc_add(fxc_mul(fxc_add(Z, wf), z), c);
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

void main() {
  uniforms_load();
  fxc c = fxc_make(cne0.xy, c_exponent);
  fxc dc = fxc(dc_mantissa, dc_exponent);
  double n = cne0.z;
  double e = cne0.w;
  double low;
  fxc z = from_field(zdz0.xy, split_field(-e, low));
  int m = int(low);
  double dz_field = split_field(err0, low);
  double error = low;
  fxc dz = FXC_ZERO;
#ifdef DE
  dz = from_field(zdz0.zw, dz_field);
#endif
  fxc Z = orbit_at(m);
  bool inside = false;
  int i = 0;
  if (detecting()) {
    // As in fpxx_bla_vert: the saved point (rounds 1, 2, 4, ... of this step, and any
    // full iterate nearer 0 in between), the proof outside the loop of rounds. Unlike
    // there, a point that went on past the end of an orbit cut short is tried too: its
    // skips reach that end within a few rounds here (their coefficients never underflow),
    // and the proof holds for the map whatever the point it starts from.
    fxc fs = FXC_ZERO, zs = FXC_ZERO;
    bool saved = false;
    double ns = n, ready = 0.0, wait = 0.0;
    int ms = m, next_save = 1;
    for (;;) {
      int p = 0;
      for (; i < FPXX_STEP_ITERS && e <= 0.0; ++i) {
        fxc full;
        deep_round(c, dc, m, Z, z, dz, n, e, error, full);
        if (!(e <= 0.0)) continue;
        if (saved && n > ns && n >= ready && n - ns <= double(CYCLE_LONGEST) &&
            fxc_within(fxc_sub(full, fs), fs, double(CYCLE_RETURN))) {
          p = int(n - ns);
          i += 1;
          break;
        }
        bool save = i + 1 == next_save || !saved || fxc_smaller(full, fs);
        if (i + 1 == next_save) {
          next_save *= 2;
          wait = ready = 0.0;
        }
        if (save) {
          fs = full;
          saved = true;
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
  if (inside) i = FPXX_STEP_ITERS;
  for (; i < FPXX_STEP_ITERS && e <= 0.0; ++i) {
    fxc full;
    deep_round(c, dc, m, Z, z, dz, n, e, error, full);
  }
  if (e <= 0.0) {
    cne = dvec4(cne0.xy, inside ? -1.0 : n, -(double(m) + LOW_FIELD * exponent_field(z)));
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
