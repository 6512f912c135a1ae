// What the point stages share: the byte layout of a point record and the two GL
// operations every stage repeats (pointing a vertex array at a point buffer, and one
// counted transform-feedback capture).
//
// Point records: cne (c.x, c.y, n, e), then zdz (z, dz with DE; z alone without), then
// for fpxx err; floats for fp32, doubles for fp64 and fpxx.
#pragma once
#include "gpu/gl.h"

enum point_kind { POINTS_FP32 = 0, POINTS_FP64 = 1, POINTS_FPXX = 2 };

// A stage's GL program as written once: its name in the log, its shader sources (null
// where it has none), the outputs transform feedback captures (none when it draws) and
// a library put before each of its shaders (null for none).
struct stage_program {
  const char *name;
  const char *vertex, *geometry, *fragment;
  int varying_count;
  const char *const *varyings;
  const char *library;
};

// The compute form of a stage: the stage's vertex shader, run once per point of the
// given kind between compute_points.glsl with a head and a tail. A step stage (see
// gpu/sweep.h) has the escaped results of its method (*_ida.glsl) and the step's head
// and tail (compute_head.glsl, compute_tail.glsl: head and tail left null); another
// stage names its own.
struct compute_program {
  const char *name;
  point_kind kind;
  const char *body;
  const char *ida;
  const char *head, *tail;
};

// What every stage record holds first: its program (0 until first needed) and its vertex
// array; a step stage also its compute program (0 until first needed) and the program its
// steps run.
struct stage {
  const stage_program *description;
  const compute_program *compute_form;  // null for a stage with no compute form
  GLuint program;
  GLuint vao;
  GLuint compute;
  GLuint run;
  bool failed;  // one of its programs failed to build: it computes nothing
};

// Makes the vertex array and keeps the descriptions (compute: the stage's compute form, if
// it has one): a run compiles only the programs it uses, when it first uses them or ahead
// (stage_build_ahead). stage_release deletes whatever was made.
void stage_create(stage *s, const stage_program *p, const compute_program *compute = nullptr);
void stage_release(stage *s);
// A buffer texture of format at texture unit (GL_TEXTURE0 + n), its buffer holding 16 bytes
// until the stage uploads its data; the delete unbinds the unit and deletes both.
void stage_buffer_texture_create(GLenum unit, GLenum format, GLuint *texture, GLuint *buffer);
void stage_buffer_texture_delete(GLenum unit, GLuint *texture, GLuint *buffer);
// Builds the program unless it exists (a failed link is logged; see gpu/shader.h); true
// when it was built now, for the stage to locate its uniforms and attributes.
bool stage_ready(stage *s);
// Before a stage runs: it runs its compute program on the compute pipeline, the
// transform-feedback program otherwise (each built when first needed); true when the
// transform-feedback program was built now, as for stage_ready.
bool stage_choose_run(stage *s);
// On the compute pipeline, builds the stage's compute program now unless it has none or
// has it already; s->run is left for stage_choose_run to set. Runs on any thread whose
// context shares the stage's objects, while no other touches the stage.
void stage_build_ahead(stage *s);

// The compute program in use over count points, in as many dispatches as the context's
// group limit needs (gpu/dispatch.h): its uniform at location 0 holds the count, at
// location 1 the dispatch's first point; storage binding 0 the records it reads (src) and
// binding 1 those it writes (dst). Whatever reads them next sees the writes; both bindings
// are cleared after.
void stage_dispatch(int count, GLuint src, GLuint dst);

// A width x height picture, held in textures of texture_width x texture_height.
struct picture_size {
  int width, height;
  int texture_width, texture_height;
};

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

// Binds the fill's texture of coordinate records on image unit 1, where the compute form
// of an init stage reads them.
void stage_bind_coordinates_image(GLuint texture);
// The points the compute form of an init makes of a w x h picture: every pixel, or with
// lattice > 1 (a coarse preview) one a lattice x lattice cell (compute_points.glsl's
// init_pixel).
int stage_lattice_points(int w, int h, int lattice);

// Points attribute c of vao at the fill's coordinate records (four floats each) in src.
void stage_bind_coordinates(GLuint vao, GLuint src, GLint c);

// Uniform and attribute locations of the escaped stages of every method.
struct escaped_locations {
  GLint center, radius, aspect, loger2, pxs;
  GLint cne0, zdz0, err0;  // err0 only in fpxx
};
void stage_locate_escaped(GLuint program, escaped_locations *loc);

// Where escaped points go and what they leave there: a w x h picture of the given
// radius about center (the view's centre, or for fpxx its offset from the reference),
// and the factor from |z| / |dz| to pixels.
struct escaped_place {
  double er2;
  int width, height;
  double center[2];
  double radius;
  double pxs;
};
// The place of a w x h picture of the view about center; pxs for a derivative by c.
escaped_place escaped_place_of(double er2, int w, int h, const double center[2], double radius);
// The uniforms the escaped results share (*_ida.glsl), in program: as floats for fp32,
// as doubles otherwise. Leaves no program in use.
void stage_set_escaped(GLuint program, const escaped_locations *loc, bool doubles,
                       const escaped_place *place);

// Sets the int uniform at location of program to value, unless *current already is.
void stage_set_int(GLuint program, GLint location, int value, int *current);

// Sets a step program's detect_rows (cycle_tries in cycle.glsl): the picture's pixels per
// unit of its points' coordinates, a double (doubles) or a float uniform. Cycle detection
// then tries points by their pixels, not by their places in the stream.
void stage_set_detect_rows(GLuint program, bool doubles, double rows);

// Draws count points of vao with program and rasterisation on.
void stage_draw_points(GLuint program, GLuint vao, int count);

// The escaped uniforms of a step stage's compute program (located there).
void stage_place_compute(GLuint program, bool doubles, const escaped_place *place);
