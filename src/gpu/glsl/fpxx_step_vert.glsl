// Iterates the perturbation epsilon of a pixel against FPXX_STEP_ITERS iterations of
// the reference orbit (texels of zdz0s, doubles split into 32-bit halves), counting
// the iterations at which |Z + epsilon| < 0.001 |Z| (a glitch). While detection is on, a
// pixel without glitches whose orbit is caught in an attracting cycle gets n = -1
// (proved interior; the cycle proof of fpN_complex.glsl).
uniform double er2;
uniform int detect;           // 0 off, else for one point in detect (cycle_tries)
uniform double detect_rows;  // pixels per unit of c (cycle_tries)
uniform usampler2D zdz0s;

dvec2 texel(int i, int row) {
  uvec4 t = texelFetch(zdz0s, ivec2(i, row), 0);
  return dvec2(packDouble2x32(t.xy), packDouble2x32(t.zw));
}

// The pixel's orbit over p iterations from epsilon es at texel is, for the cycle proof
// (fpN_complex.glsl, in double precision): g = f^p(w) - w for the full point
// w = Z + es, (f^p)'(w) and the moduli. The reference's and the epsilons' differences are taken apart, so that g
// keeps the epsilons' precision.
void cycle_orbit_from(dvec2 c, dvec2 es, int is, int p, out dvec2 g, out dvec2 d1,
                      out dvec4 m) {
  dvec2 e = es, d2 = dvec2(0.0);
  d1 = dvec2(1.0, 0.0);
  for (int j = is; j < is + p; ++j) {
    dvec2 Z = texel(j, 0);
    dvec2 w = Z + e;
    formula_dw(w, d1, d2);
    e = formula_perturb(Z, e, c);
  }
  g = (texel(is + p, 0) - texel(is, 0)) + (e - es);
  m = dvec4(length(g), length(d1), length(d1 - dvec2(1.0, 0.0)), length(d2));
}

// cycle_caught of fpN_complex.glsl for the pixel's orbit from texel is to texel i.
bool caught(dvec2 c, dvec2 es, int is, int i) {
  dvec2 g, d1;
  dvec4 m;
  cycle_orbit_from(c, es, is, i - is, g, d1, m);
  if (!cycle_attracts(m, 0.25)) return false;
  for (int k = 0; k < CYCLE_NEWTON_STEPS; ++k) {
    es -= cdiv(g, d1 - dvec2(1.0, 0.0));
    cycle_orbit_from(c, es, is, i - is, g, d1, m);
  }
  return cycle_attracts(m, 1.0 / 1024.0);
}

// The start of an iteration at texel i: the reference there, the escape test on the
// full point, the glitch count. An escaped point takes its full values: false.
bool stays(int i, inout dvec2 z, inout dvec2 dz, inout double e, inout float error,
           out dvec2 Z, out double full2) {
  Z = texel(i, 0);
  full2 = cmag2(Z + z);
  e = full2 - er2;
  if (full2 < cmag2(Z) * 1.0e-6) error += 1.0;
  if (e <= 0.0) return true;
  z = z + Z;
#ifdef DE
  dz = dz + texel(i, 1);
#endif
  return false;
}

// The rest of the iteration: epsilon (and with DE its derivative) one iteration on.
void advance(int i, dvec2 c, dvec2 Z, inout dvec2 z, inout dvec2 dz) {
#ifdef DE
  dvec2 DZ = texel(i, 1);
  dz = formula_perturb_dc(Z, DZ, z, dz);
#endif
  z = formula_perturb(Z, z, c);
}

void main() {
  dvec2 c = cne0.xy;
  double n = cne0.z;
  double e = cne0.w;
  dvec2 z = zdz0.xy;
  dvec2 dz = dvec2(0.0);
#ifdef DE
  dz = zdz0.zw;
#endif
  float error = 0.0;
  bool inside = false;
  int j = 0, i = 0;
  if (cycle_tries(ivec2(floor(cne0.xy * detect_rows)), detect) && err0 == 0.0) {
    // The saved point (Brent's doubling, and any full iterate nearer 0 in between);
    // counts are the iterations of this step.
    dvec2 zs = z, Zs = dvec2(0.0);
    double zs2 = 1.0e300;
    cycle_saves saves = cycle_saves_start();
    // The proof runs outside the loop of iterations, which goes on where it stopped
    // after a failed one.
    for (;;) {
      int p = 0;
      for (; i < FPXX_STEP_ITERS; ++i) {
        if (!(e <= 0.0)) break;
        dvec2 Z;
        double full2;
        if (!stays(i, z, dz, e, error, Z, full2)) break;
        if (error == 0.0) {
          if (cycle_returned(saves, i, cmag2((Z - Zs) + (z - zs)) <= CYCLE_RETURN * zs2)) {
            p = i - saves.at;
            break;
          }
          if (cycle_save(saves, i, i, full2 < zs2)) {
            zs = z;
            Zs = Z;
            zs2 = full2;
          }
        }
        j += 1;
        advance(i, c, Z, z, dz);
      }
      if (p == 0) break;
      if (caught(c, zs, saves.at, i)) {
        inside = true;
        break;
      }
      cycle_failed(saves, p, i);
    }
  }
  // The plain loop finishes what the detecting one left (all of it when detection is
  // off). Written out, outside a further branch and with a constant bound: else (with
  // the calls of stays() and advance(), say) it runs a third slower in llvmpipe. Its
  // choices are selects, not branches: llvmpipe runs both sides of a branch for all
  // lanes and pays for the masks of every value a side writes.
  if (inside) i = FPXX_STEP_ITERS;
  for (; i < FPXX_STEP_ITERS && e <= 0.0; ++i) {
    dvec2 Z = texel(i, 0);
    double full2 = cmag2(Z + z);
    e = full2 - er2;
    error += full2 < cmag2(Z) * 1.0e-6 ? 1.0 : 0.0;
    bool escaped = !(e <= 0.0);
#ifdef DE
    dvec2 DZ = texel(i, 1);
    dz = escaped ? dz + DZ : formula_perturb_dc(Z, DZ, z, dz);
#endif
    z = escaped ? z + Z : formula_perturb(Z, z, c);
    j += escaped ? 0 : 1;
  }
  cne = dvec4(c, inside ? -1.0 : n + double(j), e);
#ifdef DE
  zdz = dvec4(z, dz);
#else
  zdz = z;
#endif
  err = err0 + double(error);
}
