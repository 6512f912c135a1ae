// The fp32 step stage: every point advances by up to FP32_STEP_ITERS iterations in
// single precision; points proved interior get n = -1 (the cardioid and period-2 tests
// at their first step, and, while detection is on, orbits caught in attracting cycles).
// Call order: fp32_step_create; per pass fp32_step_start; per step fp32_step_do;
// stage_release.
#pragma once
#include "gpu/gl.h"
#include "gpu/stage.h"

struct fp32_step : stage {
  GLint er2, detect;
  GLint cne0, zdz0;
  int detecting;  // the detect uniform's value
};

void fp32_step_create(fp32_step *s);
void fp32_step_start(fp32_step *s, GLuint src, double er2);
// Cycle detection in the following steps: 0 off (as after fp32_step_start), 1 for every
// point, k for the points of one block of STEP_DETECT_BLOCK in k.
void fp32_step_detect(fp32_step *s, int every);
void fp32_step_do(fp32_step *s, int *count, GLuint dst, GLuint query);
