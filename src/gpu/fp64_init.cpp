/*
 * Turns coordinate records into starting points on the GPU, capturing the vertex shader's output
 * in a buffer. One call does a whole pass: it binds the records, sets the view and captures.
 */
#include "gpu/fp64_init.h"

#include "app/log.h"
#include "glsl_sources.h"
#include "gpu/shader.h"
#include "gpu/stage.h"

static const char *const varyings[] = {"cne", "zdz"};

// With no geometry shader, each record yields exactly one point.
static const stage_program program = {"fp64_init",
                                      glsl_fp64_init_vert, nullptr, nullptr, 2, varyings, nullptr};

// The locations in the program, once it is built.
static void locate(fp64_init *s) {
  s->radius = glGetUniformLocation(s->program, "radius");
  s->center = glGetUniformLocation(s->program, "center");
  s->c = glGetAttribLocation(s->program, "c");
}

void fp64_init_create(fp64_init *s) {
  stage_create(s, &program);
}

void fp64_init_do(fp64_init *s, int *count, const GLuint buffers[2], GLuint query, int w, int h,
                  const view *v) {
  if (stage_ready(s)) locate(s);
  *count = w * h;
  stage_bind_coordinates(s->vao, buffers[1], s->c);
  // glUniform calls act on the program in use, so this must precede them.
  glUseProgram(s->program);
  // The view is held in MPFR numbers; rounding to the nearest double leaves 53 significant bits
  // for radius and centre.
  glUniform1d(s->radius, mpfr_get_d(v->radius, MPFR_RNDN));
  glUniform2d(s->center, mpfr_get_d(v->re, MPFR_RNDN), mpfr_get_d(v->im, MPFR_RNDN));
  *count = stage_capture(s->program, s->vao, *count, buffers[0], query, true);
  log_message(LOG_DEBUG, "VBO init: %d -> %d\n", (int)buffers[1], (int)buffers[0]);
}
