// The rebasing stage of fpxx_bla_vert for views past the double range: the same rounds
// (a skip of the longest valid run of the table, or one perturbation step, then the
// escape and rebase tests), with c, z, dz, the orbit and the table in extended range
// (floatexp.glsl). No cycle detection.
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
// exponents at texel k of bla_exp; the radii as in fpxx_bla_vert.
uniform double er2;
uniform dvec2 dc_mantissa;
uniform int dc_exponent;
uniform int c_exponent;
uniform float bla_log2_epsilon;
uniform usamplerBuffer orbit;
uniform isamplerBuffer orbit_exp;
uniform usamplerBuffer bla_table;
uniform isamplerBuffer bla_exp;
uniform samplerBuffer bla_radii;
uniform int radii_start[6];
uniform int orbit_length;
uniform bool orbit_final;
uniform int bla_levels;
uniform int bla_start[25];
#ifndef COMPUTE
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
#endif

#ifndef COMPUTE
int point_index() { return gl_VertexID; }
#endif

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

void main() {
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
  for (int i = 0; i < FPXX_STEP_ITERS && e <= 0.0; ++i) {
    if (m == orbit_length) {
      z = fxc_add(z, Z);
      m = 0;
      Z = FXC_ZERO;
      if (!orbit_final) error += 1.0;
    }
    int level = 0;
    int entry = 0;
    // No skip from m can be valid where the single step from m is not: R <= eps |2 Z_m|.
    float lz = fxc_log2_magnitude(z);
    // (A little slack for the rounding of the floats.)
    if (m >= 1 && lz < fxc_log2_magnitude(Z) + 1.01 + bla_log2_epsilon) {
      int k = m - 1;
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
      fxc full = fxc_add(Z, z);
#ifdef DE
      dz = fxc_add(fxc_scale2(fxc_mul(full, dz)), dc);
#endif
      z = fxc_add(fxc_mul(fxc_add(Z, full), z), c);
    }
    m += 1 << level;
    n += double(1 << level);
    Z = orbit_at(m);
    fxc full = fxc_add(Z, z);
    if (fxc_beyond(full, er2)) {
      z = full;
      dvec2 f = fxc_to_dvec2(full);
      e = cmag2(f) - er2;
    } else if (fxc_smaller(full, z)) {
      z = full;
      m = 0;
      Z = FXC_ZERO;
    }
  }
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
