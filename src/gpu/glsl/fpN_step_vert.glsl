// One source for both precisions: the build makes the fp32 and the fp64 stage of it
// (cmake/embed_glsl.cmake fills in each precision's types, qualifiers and step length).
// Advances a point by up to @STEP_ITERS@ iterations in @real@ precision; n = -1
// marks a point proved interior: by the cardioid and period-2 tests at its first step,
// or, while detection is on, by catching its orbit in an attracting cycle (cycle_caught,
// fpN_cycle.glsl), or, in a proving step, by interior_proved (fpN_interior.glsl) from
// where its orbit stands; the iteration is the formula's (fpN_formula.glsl).
uniform @real@ er2;
uniform int detect;
uniform int prove;  // interior_proved before the step: like detect, for one point in prove
uniform int prove_window;  // the longest period it looks for
uniform int steps;  // steps of @STEP_ITERS@ iterations in this one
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

// Runs a block of iterations on copies of z and dz and keeps them (and the escape test
// e) only when the orbit is still inside the escape radius after the last: true then.
bool step_block(@vec2@ c, inout @vec2@ z, inout @vec2@ dz, inout @real@ e, int block) {
  @vec2@ zn = z, dzn = dz;
  for (int k = 0; k < block; ++k) {
#ifdef DE
    dzn = formula_dc(zn, dzn);
#endif
    zn = formula(zn, c);
  }
  @real@ en = cmag2(zn) - escape2;
  if (!(en <= 0.0)) return false;
  z = zn;
  dz = dzn;
  e = en;
  return true;
}

// One step's worth of iterations: the count run (the point escaped at the last when e > 0
// after), or -1 when its orbit was proved caught in an attracting cycle.
int step_run(@vec2@ c, inout @vec2@ z, inout @vec2@ dz, inout @real@ e) {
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
  // Blocks of iterations with one escape test each (the mask work of a test per
  // iteration costs llvmpipe a third of the loop, and the variables the loop keeps
  // cost it masked stores per block): past the escape radius an orbit only grows, so
  // the test after a block catches an escape at any of its iterations, and a block that
  // escapes leaves z as it was, for smaller blocks and then single iterations to run
  // again from there, giving the same results as one test per iteration.
  for (; i + 32 <= @STEP_ITERS@; i += 32)
    if (!(e <= 0.0) || !step_block(c, z, dz, e, 32)) break;
  for (; i + 8 <= @STEP_ITERS@; i += 8)
    if (!(e <= 0.0) || !step_block(c, z, dz, e, 8)) break;
  for (; i < @STEP_ITERS@; ++i) {
    if (!(e <= 0.0)) break;
#ifdef DE
    dz = formula_dc(z, dz);
#endif
    z = formula(z, c);
    e = cmag2(z) - escape2;
  }
  return inside ? -1 : i;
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
  } else if (n >= 0.0 && e <= 0.0 && cycle_tries(ivec2(floor(c * detect_rows)), prove) &&
             interior_proved(c, z, prove_window)) {
    n = -1.0;
  } else if (n >= 0.0) {
    // A long step is that many steps of @STEP_ITERS@ in a row, each as a step on its own.
    for (int k = 0; k < steps; ++k) {
      int i = step_run(c, z, dz, e);
      if (i < 0) {
        n = -1.0;
        break;
      }
      n += @real@(i);
      if (!(e <= 0.0)) break;
    }
  }
  cne = @vec4@(c, n, e);
#ifdef DE
  zdz = @vec4@(z, dz);
#else
  zdz = z;
#endif
}
