// The fpxx series-approximation stage, between fpxx_init and the first step of every
// perturbation pass: runs the coefficient loop against the pass's reference and starts
// every kept pixel at the iteration it reached, evaluating the series on the GPU when
// the coefficients fit doubles and pixel by pixel in MPFR otherwise. Hands the
// reference's z and dz at that iteration on to the step stage.
// Call order: fpxx_approx_create; fpxx_approx_do per pass; read delta_zero at the end
// of the render; fpxx_approx_destroy.
#pragma once
#include <mpfr.h>

#include "gpu/gl.h"
#include "gpu/stage.h"
#include "perturb/fpxx_frame.h"
#include "perturb/series.h"

struct fpxx_approx : stage {
  GLint iters, abcuvw;
  GLint c0;
  double coefficients[12];
  series sr;
  complex_mp z, dz;  // the reference's orbit where the pass's points start, for the steps
  bool delta_zero;   // the CPU path found the first pixel exactly on the reference
};

void fpxx_approx_create(fpxx_approx *s);
void fpxx_approx_destroy(fpxx_approx *s);
// The count points of fpxx_init are in buffers[1] through transform feedback, in
// buffers[0] on the compute pipeline (where they are replaced in place); coordinates is the
// fill's texture of coordinate records. On return buffers[0] holds the starting points and
// count their number, and s->z, s->dz the reference's orbit at the iteration they start at.
void fpxx_approx_do(fpxx_approx *s, int *count, const GLuint buffers[2], GLuint coordinates,
                    GLuint query, int pass, const fpxx_frame *f, bool approx);
// The start of the rebasing path instead: every kept point of fpxx_init into buffers[0]
// at iteration 0 with z = 0 and dz = 0 (e = 0: against Z_0).
void fpxx_approx_start_at_zero(fpxx_approx *s, int *count, const GLuint buffers[2], GLuint query);
