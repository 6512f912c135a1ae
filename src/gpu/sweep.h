// The compute pipeline's step: one dispatch of a step stage's compute program
// (stage_choose_run) over a range of the step's points. Each point is stepped as the
// stage's vertex shader would; an escaped point is written straight into its pixel of
// the ida texture (image unit 0), a running one is kept in the other points buffer,
// after those kept before it in the step; points proved interior leave the stream. The
// kept and drawn points of a step add up over its dispatches.
//
// Call order: sweep_create; per step sweep_begin, sweep_do for consecutive ranges of the
// step's points, sweep_end; sweep_destroy.
#pragma once
#include "gpu/gl.h"

struct sweep {
  GLuint counts;  // kept, drawn
  // The step's: its program, the points it reads and keeps, the picture it draws.
  GLuint program, src, dst, ida_texture;
  int width, height;
  // After sweep_end: the least iteration count of the points kept (capped at 2^32 - 1),
  // -1 when none was kept.
  double least;
};

void sweep_create(sweep *s);
void sweep_destroy(sweep *s);
// A step of the points of src through program into dst and the ida texture of a w x h
// picture.
void sweep_begin(sweep *s, GLuint program, GLuint src, GLuint dst, GLuint ida_texture, int w,
                 int h);
// Points first .. end - 1 of the step. Returns without waiting for the GPU.
void sweep_do(sweep *s, int first, int end);
// Waits for the step's dispatches: the points kept and the points drawn as escaped.
void sweep_end(sweep *s, int *kept, int *drawn);
