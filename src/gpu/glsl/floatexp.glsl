// Complex numbers past the range of a double, as in perturb/floatexp.h: m 2^e with the
// larger part of m of magnitude in [0.5, 1), zero as m = 0 with e = FLOATEXP_ZERO_EXP.
// Results beyond +-FLOATEXP_MAX_EXP become zero (small) or keep the exponent limit
// (large: a value that big has escaped long before). No infinities or NaNs are handled.
const int FLOATEXP_MAX_EXP = 1 << 29;
const int FLOATEXP_ZERO_EXP = -(1 << 30);

struct fxc {
  dvec2 m;
  int e;
};

const fxc FXC_ZERO = fxc(dvec2(0.0), FLOATEXP_ZERO_EXP);

// 2^k for k in [-1022, 1023], built from its bits.
double fxc_pow2(int k) { return packDouble2x32(uvec2(0u, uint(k + 1023) << 20)); }

// m 2^k for k in [-2044, 2046], by two exact multiplications (ldexp of a double does
// not keep 0 in every GL).
dvec2 fxc_ldexp(dvec2 m, int k) {
  int h = k / 2;
  return m * fxc_pow2(h) * fxc_pow2(k - h);
}

// m below 2^1020 in magnitude; subnormal mantissas (only a sum that nearly cancels
// gives one) count as 0.
fxc fxc_make(dvec2 m, int e) {
  double big = max(abs(m.x), abs(m.y));
  uint field = (unpackDouble2x32(big).y >> 20) & 0x7ffu;
  if (field == 0u) return FXC_ZERO;
  int k = int(field) - 1022;
  int r = e + k;
  if (r < -FLOATEXP_MAX_EXP) return FXC_ZERO;
  return fxc(m * fxc_pow2(-k), min(r, FLOATEXP_MAX_EXP));
}

fxc fxc_mul(fxc a, fxc b) { return fxc_make(cmul(a.m, b.m), a.e + b.e); }

// b aligned to a's exponent drops out once it is beyond a's precision.
fxc fxc_add(fxc a, fxc b) {
  if (a.e < b.e) {
    fxc t = a;
    a = b;
    b = t;
  }
  int d = max(b.e - a.e, -1100);
  return fxc_make(a.m + fxc_ldexp(b.m, d), a.e);
}

fxc fxc_scale2(fxc a) { return fxc(a.m, a.e == FLOATEXP_ZERO_EXP ? a.e : a.e + 1); }

// The nearest dvec2 (0 below the double range, the largest exponent a double takes
// above it).
dvec2 fxc_to_dvec2(fxc a) { return fxc_ldexp(a.m, clamp(a.e, -1100, 1100)); }

// |re| + |im| of a below that of b.
bool fxc_smaller(fxc a, fxc b) {
  double ma = abs(a.m.x) + abs(a.m.y), mb = abs(b.m.x) + abs(b.m.y);
  return fxc_ldexp(dvec2(ma), clamp(a.e - b.e, -1100, 1100)).x < mb;
}

// log2(|re| + |im|), -inf for zero.
float fxc_log2_magnitude(fxc a) {
  if (a.e == FLOATEXP_ZERO_EXP) return -1.0 / 0.0;
  return float(a.e) + log2(float(abs(a.m.x) + abs(a.m.y)));
}

// |a|^2 > r2 for a double r2 >= 2.
bool fxc_beyond(fxc a, double r2) {
  if (a.e > 540) return true;
  if (a.e < 1) return false;
  return cmag2(fxc_ldexp(a.m, a.e)) > r2;
}
