// The fp64 step stage: every point advances by up to FP64_STEP_ITERS iterations in
// double precision; points proved interior get n = -1 (the cardioid and period-2 tests
// at their first step, and, while detection is on, orbits caught in attracting cycles).
// Call order: fp64_step_create; per pass fp64_step_start; per step fp64_step_do;
// stage_release.
#pragma once
#include "gpu/gl.h"
#include "gpu/stage.h"

struct fp64_step : stage {
  GLint er2, detect;
  GLint cne0, zdz0;
  int detecting;  // the detect uniform's value
};

void fp64_step_create(fp64_step *s);
void fp64_step_start(fp64_step *s, GLuint src, double er2);
// Cycle detection in the following steps: 0 off (as after fp64_step_start), 1 for every
// point, k for the points of one block of STEP_DETECT_BLOCK in k.
void fp64_step_detect(fp64_step *s, int every);
void fp64_step_do(fp64_step *s, int *count, GLuint dst, GLuint query);
