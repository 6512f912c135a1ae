// The fp32 step stage: every point advances by up to FP32_STEP_ITERS iterations in
// single precision (points proved interior get n = -1 at their first step).
// Call order: fp32_step_create; per pass fp32_step_start; per step fp32_step_do;
// fp32_step_destroy.
#pragma once
#include "gpu/gl.h"

struct fp32_step {
  GLuint program;
  GLint er2;
  GLint cne0, zdz0;
  GLuint vao;
};

void fp32_step_create(fp32_step *s);
void fp32_step_destroy(fp32_step *s);
void fp32_step_start(fp32_step *s, GLuint src, double er2);
void fp32_step_do(fp32_step *s, int *count, GLuint dst, GLuint query);
