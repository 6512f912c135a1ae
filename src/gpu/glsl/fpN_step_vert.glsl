// One source for both precisions: the build makes the fp32 and the fp64 stage of it
// (cmake/embed_glsl.cmake fills in each precision's types, qualifiers and step length).
// Advances a point by up to @STEP_ITERS@ iterations in @real@ precision; n = -1
// marks a point proved interior: by the cardioid and period-2 tests at its first step,
// or, while detection is on, by catching its orbit in an attracting cycle (cycle_caught,
// fpN_cycle.glsl); the iteration is the formula's (fpN_formula.glsl).
uniform @real@ er2;
uniform int detect;
uniform @real@ detect_rows;  // pixels per unit of c (cycle_tries)
// er2 for the iterations, copied once per point: llvmpipe reads a uniform inside a branch
// or a loop lane by lane, and folds a plain copy back; a copy made under a condition it
// cannot decide (a point's index is never negative) stays one.
@real@ escape2;
#ifndef COMPUTE
in @vec4@ cne0;
@flat@out @vec4@ cne;
#ifdef DE
in @vec4@ zdz0;
@flat@out @vec4@ zdz;
#else
in @vec2@ zdz0;
@flat@out @vec2@ zdz;
#endif
int point_index() { return gl_VertexID; }
#endif

// One iteration of z (and, with DE, of dz).
void iterate(@vec2@ c, inout @vec2@ z, inout @vec2@ dz, out @real@ e) {
#ifdef DE
  dz = formula_dc(z, dz);
#endif
  z = formula(z, c);
  e = cmag2(z) - escape2;
}

void main() {
  escape2 = point_index() >= 0 ? er2 : 0.0;
  @vec2@ c = cne0.xy;
  @real@ n = cne0.z;
  @real@ e = cne0.w;
  @vec2@ z = zdz0.xy;
  @vec2@ dz = @vec2@(0.0);
#ifdef DE
  dz = zdz0.zw;
#endif
  if (n == 0.0 && formula_interior(c)) {
    n = -1.0;
  } else if (n >= 0.0) {
    bool inside = false;
    int i = 0;
    if (cycle_tries(ivec2(floor(cne0.xy * detect_rows)), detect)) {
      // The proof runs outside the loop of iterations, which stays as light as the
      // plain one; after a failed proof the loop goes on where it stopped. Counts are the
      // iterations of this step.
      @vec2@ zs = z;  // the saved iterate
      @real@ zs2 = @real_huge@;
      cycle_saves saves = cycle_saves_start();
      for (;;) {
        int p = 0;
        for (; i < @STEP_ITERS@; ++i) {
          if (!(e <= 0.0)) break;
          if (cycle_returned(saves, i, cmag2(z - zs) <= CYCLE_RETURN * zs2)) {
            p = i - saves.at;
            break;
          }
          @real@ z2 = e + escape2;
          if (cycle_save(saves, i, i, z2 < zs2)) {
            zs = z;
            zs2 = z2;
          }
          iterate(c, z, dz, e);
        }
        if (p == 0) break;
        if (cycle_caught(c, zs, p)) {
          inside = true;
          break;
        }
        cycle_failed(saves, p, i);
      }
    }
    // The plain loop finishes what the detecting one left (all of it when detection is
    // off). Written out, outside a further branch and with a constant bound: else it
    // runs slower in llvmpipe.
    if (inside) i = @STEP_ITERS@;
    // Eight iterations at a time with one escape test (the mask work of a test per
    // iteration costs llvmpipe a third of the loop): past the escape radius an orbit only
    // grows, so the test after the eighth catches an escape at any of them, and the eight
    // are then run again one by one from where they started, giving the same results.
    for (; i + 8 <= @STEP_ITERS@; i += 8) {
      if (!(e <= 0.0)) break;
      @vec2@ z0 = z, dz0 = dz;
      for (int k = 0; k < 8; ++k) {
#ifdef DE
        dz = formula_dc(z, dz);
#endif
        z = formula(z, c);
      }
      @real@ e4 = cmag2(z) - escape2;
      if (!(e4 <= 0.0)) {
        z = z0;
        dz = dz0;
        break;
      }
      e = e4;
    }
    for (; i < @STEP_ITERS@; ++i) {
      if (!(e <= 0.0)) break;
#ifdef DE
      dz = formula_dc(z, dz);
#endif
      z = formula(z, c);
      e = cmag2(z) - escape2;
    }
    n = inside ? -1.0 : n + @real@(i);
  }
  cne = @vec4@(c, n, e);
#ifdef DE
  zdz = @vec4@(z, dz);
#else
  zdz = z;
#endif
}
