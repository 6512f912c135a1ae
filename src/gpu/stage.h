// What the point stages share: the byte layout of a point record and the two GL
// operations every stage repeats (pointing a vertex array at a point buffer, and one
// counted transform-feedback capture).
//
// Point records: cne (c.x, c.y, n, e), then zdz (z, dz with DE; z alone without), then
// for fpxx err; floats for fp32, doubles for fp64 and fpxx.
#pragma once
#include "gpu/gl.h"

enum point_kind { POINTS_FP32 = 0, POINTS_FP64 = 1, POINTS_FPXX = 2 };

struct point_layout {
  bool doubles;
  int stride;      // bytes per record
  int zdz_offset;  // bytes
  int zdz_size;    // components
  int err_offset;  // bytes, -1 without err
};

// The layout of a method's records under the current de_enabled.
point_layout point_layout_of(point_kind kind);

// Points attributes cne0, zdz0 (and err0 when err >= 0) of vao at the records in src.
void stage_bind_points(GLuint vao, GLuint src, point_kind kind, GLint cne, GLint zdz, GLint err);

// Draws count points of vao with program, captured into dst by transform feedback and
// counted by query; returns the number of points written (waits for the result).
// discard turns rasterisation off for the draw.
int stage_capture(GLuint program, GLuint vao, int count, GLuint dst, GLuint query, bool discard);

// Attaches the ida texture as colour attachment 0 of framebuffer and draws into it;
// leaves framebuffer 0 bound.
void stage_attach_ida(GLuint framebuffer, GLuint ida_texture);

// Points attribute c of vao at the fill's coordinate records (four floats each) in src.
void stage_bind_coordinates(GLuint vao, GLuint src, GLint c);

// Uniform and attribute locations of the escaped stages of every method.
struct escaped_locations {
  GLint center, radius, aspect, loger2, pxs;
  GLint cne0, zdz0, err0;  // err0 only in fpxx
};
void stage_locate_escaped(GLuint program, escaped_locations *loc);

// Sets the int uniform at location of program to value, unless *current already is.
void stage_set_int(GLuint program, GLint location, int value, int *current);

// Cycle detection in a step runs for the points of whole blocks of this many (so that
// points computed side by side take the same branch).
#define STEP_DETECT_BLOCK 64

// Draws count points of vao with program and rasterisation on.
void stage_draw_points(GLuint program, GLuint vao, int count);
