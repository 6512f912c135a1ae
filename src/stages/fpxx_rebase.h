// What the two rebasing step stages share, whatever their number type: fpxx_bla (in
// doubles) and fpxx_deep (in extended range) are this record and these operations, with
// their own uniforms, orbit, table and plan on top. Each step runs REBASE_STEP_ROUNDS
// rounds of the stage's program per running point: a skip by the table or a
// perturbation step, then the escape and rebase tests (fpxx_rebase_vert.glsl).
#pragma once
#include "gpu/gl.h"
#include "gpu/stage.h"
#include "perturb/complex_mp.h"
#include "perturb/ref_orbit.h"
#include "stages/bla_uniforms.h"

struct fpxx_rebase : stage {
  const char *label;  // "bla" or "deep", in the log
  GLint er2;
  bla_uniforms shape;
  GLint cne0, zdz0, err0;
  orbit_cap cap;               // how long its orbits may run (see perturb/ref_orbit.h)
  const complex_mp *plan_ref;  // what the orbit is computed for
  double plan_er2;
  int plan_period;  // the reference's nucleus period when found in doubles, else 0
  double rounds;    // pixel rounds run in this pass, counting escaping points' whole step
  int pixels;       // points that started the pass
  int detecting;    // the detect uniform's value
  bool complete;    // the pass's orbit ends where the reference escapes or returns
  int length;       // the pass's orbit's iterations
};

// The stage record for program and its compute form, its orbits capped by what buffer
// textures hold.
void fpxx_rebase_create(fpxx_rebase *s, const stage_program *program,
                        const compute_program *compute, const char *label);
// Logs the orbit and table the pass takes, chooses the program the steps run (the
// compute form, or the transform-feedback program), locates the uniforms both forms
// share and leaves the program in use with er2 and the shape set.
void fpxx_rebase_choose(fpxx_rebase *s, double er2, int orbit_length, bool orbit_final, int levels);
// After the stage's own uniforms: the points of src for the pass's count points.
void fpxx_rebase_begin(fpxx_rebase *s, GLuint src, int count);
// Cycle detection in the following steps: 0 off (as after a start), 1 for every point,
// k for one point in k, chosen by its pixel (stage_set_detect_rows).
void fpxx_rebase_detect(fpxx_rebase *s, int every);
void fpxx_rebase_do(fpxx_rebase *s, int *count, GLuint dst, GLuint query);
// The rounds of a step of count points, for the log (fpxx_rebase_do counts its own; a
// compute step counts here).
void fpxx_rebase_count(fpxx_rebase *s, int count);
