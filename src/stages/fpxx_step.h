// The fpxx step stage: advances the reference orbit 256 iterations on the CPU (MPFR),
// hands it to the GPU bit-exactly through a GL_RGBA32UI texture on unit 2, and advances
// every running pixel's perturbation by up to 256 iterations in double precision,
// counting glitching iterations; with detection on, pixels whose orbits are caught in
// attracting cycles get n = -1 (proved interior).
// Call order: fpxx_step_create; per pass fpxx_step_start (after the series
// approximation); per step fpxx_step_do; fpxx_step_destroy.
#pragma once
#include <cstdint>
#include <mpfr.h>

#include "gpu/gl.h"
#include "gpu/stage.h"
#include "perturb/reference.h"

struct fpxx_step : stage {
  GLint er2, zdz0s, detect;
  GLint cne0, zdz0, err0;
  GLuint texture;  // the reference orbit, bound to unit 2 for the stage's lifetime
  uint32_t staging[REFERENCE_STAGING_WORDS];
  reference ref;
  int detecting;  // the detect uniform's value
};

void fpxx_step_create(fpxx_step *s);
void fpxx_step_destroy(fpxx_step *s);
// z and dz: the reference's orbit at the iteration the points start at.
void fpxx_step_start(fpxx_step *s, GLuint src, double er2, const complex_mp *ref,
                     const complex_mp *z, const complex_mp *dz);
// Cycle detection in the following steps: 0 off (as after fpxx_step_start), 1 for every
// point, k for one point in k, chosen by its pixel (stage_set_detect_rows).
void fpxx_step_detect(fpxx_step *s, int every);
void fpxx_step_do(fpxx_step *s, int *count, GLuint dst, GLuint query);
// The reference orbit's next FPXX_STEP_ITERS iterations onto unit 2: the first half of
// fpxx_step_do, all that a compute step needs before its dispatches.
void fpxx_step_advance(fpxx_step *s);
