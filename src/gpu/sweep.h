// The compute pipeline's step: one dispatch of a step stage's compute program
// (stage_choose_run) over a range of the step's points. Each point is stepped as the
// stage's vertex shader would; an escaped point is written straight into its pixel of
// the ida texture (image unit 0), a running one is kept; points proved interior leave
// the stream. A dispatch keeps its points in a scratch buffer, which then goes back into
// the points buffer after the points the step kept before: those lie before the
// dispatch's range, so the step's points need one buffer of their own size and a scratch
// of a dispatch's. The kept and drawn points of a step add up over its dispatches.
//
// Call order: sweep_create; per step sweep_begin, sweep_do for consecutive ranges of the
// step's points, sweep_end; sweep_destroy.
#pragma once
#include "gpu/gl.h"

// The texture unit at which a step's points are bound as a buffer texture of 16-byte
// texels for its reads, and the image unit at which its scratch is bound as a buffer
// image for the running points it keeps, where a record is a whole number of texels
// (compute_head.glsl).
#define POINTS_TEXEL_UNIT 12
#define POINTS_IMAGE_UNIT 2

struct sweep {
  GLuint counts;       // kept, drawn
  GLuint texels;       // the points' buffer texture
  GLuint kept_texels;  // the scratch's
  GLint texel_first;   // the program's point_texel_first, -1 when it reads no texels
  GLint texel_align;   // GL_TEXTURE_BUFFER_OFFSET_ALIGNMENT, at least 16
  GLint texels_max;    // GL_MAX_TEXTURE_BUFFER_SIZE
  // The step's: its program, its points and their records' size, the scratch buffer, the
  // picture it draws.
  GLuint program, points, scratch, ida_texture;
  int stride;
  int width, height;
  unsigned kept;  // the points kept by the step's dispatches so far
  // After sweep_end: the least iteration count of the points kept (capped at 2^32 - 1),
  // -1 when none was kept; the largest of the points drawn as escaped without errors
  // (fpxx's err), -1 when none was.
  double least, most;
};

void sweep_create(sweep *s);
void sweep_destroy(sweep *s);
// A step of the points (records of stride bytes) through program, with scratch for a
// dispatch's kept points, into the ida texture of a w x h picture.
void sweep_begin(sweep *s, GLuint program, GLuint points, int stride, GLuint scratch,
                 GLuint ida_texture, int w, int h);
// The most points one dispatch of the step may take (where the program reads its points
// as texels, as many as a buffer texture holds).
int sweep_points_most(const sweep *s);
// Points first .. end - 1 of the step, at most the scratch's records. Waits for the
// dispatch, whose kept points it moves after those of the dispatches before it.
void sweep_do(sweep *s, int first, int end);
// The step's points kept (the first of the points buffer) and drawn as escaped.
void sweep_end(sweep *s, int *kept, int *drawn);
