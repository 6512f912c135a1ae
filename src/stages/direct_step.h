// The step stage of the fp32 and fp64 methods: every point advances by up to
// FP32_STEP_ITERS (single precision) or FP64_STEP_ITERS (double) iterations; points
// proved interior get n = -1 (the cardioid and period-2 tests at their first step, and,
// while detection is on, orbits caught in attracting cycles; in a proving step, orbits
// whose slowly converging cycle Newton's method finds).
// Call order: direct_step_create; per pass direct_step_start; per step direct_step_do;
// stage_release.
#pragma once
#include "gpu/gl.h"
#include "gpu/stage.h"

struct direct_step : stage {
  point_kind kind;  // POINTS_FP32 or POINTS_FP64
  GLint er2, detect, prove, prove_window, steps;
  GLint cne0, zdz0;
  int detecting;  // the detect uniform's value
  int proving;    // the prove uniform's value
  int window;     // the prove_window uniform's value
  int stepping;   // the steps uniform's value
};

void direct_step_create(direct_step *s, point_kind kind);
void direct_step_start(direct_step *s, GLuint src, double er2);
// Cycle detection in the following steps: 0 off (as after direct_step_start), 1 for every
// point, k for one point in k, chosen by its pixel (stage_set_detect_rows).
void direct_step_detect(direct_step *s, int every);
// The interior proof from where the orbits stand (interior_proved) at the start of the
// following steps, for the points chosen as by direct_step_detect (0 off, as after
// direct_step_start), for cycles of periods up to window.
void direct_step_prove(direct_step *s, int every, int window);
// The steps of the step length each following step runs in a row, as that many steps
// would (1, as after direct_step_start, for one).
void direct_step_length(direct_step *s, int steps);
void direct_step_do(direct_step *s, int *count, GLuint dst, GLuint query);
