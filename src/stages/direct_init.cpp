/*
 * Makes the starting points of a pass from the coordinate records and the view's centre and
 * radius. The work goes either through a transform-feedback draw or a compute dispatch, whichever
 * program the stage has chosen to run. Both leave their points in buffers[0] and the number of
 * them in count.
 */
#include "stages/direct_init.h"

#include "base/log.h"
#include "glsl_sources.h"
#include "gpu/shader.h"
#include "gpu/stage.h"

static const char *const varyings[] = {"cne", "zdz"};

static const stage_program programs[2] = {
    {"fp32_init", glsl_fp32_init_vert, nullptr, nullptr, 2, varyings, nullptr},
    {"fp64_init", glsl_fp64_init_vert, nullptr, nullptr, 2, varyings, nullptr}};
// On the compute pipeline the init runs on every core, not as one transform-feedback draw
// (which llvmpipe runs on one thread: a tenth of a second at 1280x720).
static const compute_program computes[2] = {
    {"fp32_init compute", POINTS_FP32, glsl_fp32_init_vert, nullptr, glsl_compute_init_head,
     glsl_compute_init_tail},
    {"fp64_init compute", POINTS_FP64, glsl_fp64_init_vert, nullptr, glsl_compute_init_head,
     glsl_compute_init_tail}};

// The location compute_init_head.glsl gives the picture's size.
enum { PICTURE = 2 };

// The locations in the program that runs, once it is built.
static void locate(direct_init *s) {
  s->radius = glGetUniformLocation(s->run, "radius");
  s->center = glGetUniformLocation(s->run, "center");
  s->lattice_at = glGetUniformLocation(s->run, "lattice");
  // Only the transform-feedback program takes the records as a vertex attribute; a compute run has
  // no use for c.
  s->c = s->run == s->program ? glGetAttribLocation(s->program, "c") : -1;
}

void direct_init_create(direct_init *s, point_kind kind) {
  s->kind = kind;
  s->lattice = 1;
  stage_create(s, &programs[kind], &computes[kind]);
}

void direct_init_do(direct_init *s, int *count, const GLuint buffers[2], GLuint coordinates,
                    GLuint query, int w, int h, const view *v) {
  // Uniform locations belong to one program, so they are looked up again whenever the choice
  // changes the program that runs.
  GLuint before = s->run;
  stage_choose_run(s);
  if (s->run != before) locate(s);
  // The lattice thins the points only on a compute run; transform feedback is counted with a
  // lattice of 1, whatever s->lattice holds.
  bool compute = s->run != s->program;
  *count = stage_lattice_points(w, h, compute ? s->lattice : 1);
  if (!compute) stage_bind_coordinates(s->vao, buffers[1], s->c);
  glUseProgram(s->run);
  // The view is rounded to doubles here, so digits of the centre beyond 53 significant bits do not
  // reach the points; the fp32 kind rounds once more to float.
  double radius = mpfr_get_d(v->radius, MPFR_RNDN);
  double re = mpfr_get_d(v->re, MPFR_RNDN), im = mpfr_get_d(v->im, MPFR_RNDN);
  if (s->kind == POINTS_FP32) {
    glUniform1f(s->radius, (float)radius);
    glUniform2f(s->center, (float)re, (float)im);
  } else {
    glUniform1d(s->radius, radius);
    glUniform2d(s->center, re, im);
  }
  if (s->run == s->program) {
    *count = stage_capture(s->program, s->vao, *count, buffers[0], query, true);
  } else {
    glUniform2i(PICTURE, w, h);
    glUniform1i(s->lattice_at, s->lattice > 1 ? s->lattice : 1);
    stage_bind_coordinates_image(coordinates);
    // Nothing is read back on this branch: count stays the number worked out above.
    stage_dispatch(*count, 0, buffers[0]);
  }
  glUseProgram(0);
  log_message(LOG_DEBUG, "VBO init: %d -> %d\n", (int)buffers[1], (int)buffers[0]);
}
