/*
 * Fills the first point buffer of a pass from the coordinate records, in single or double
 * precision. direct_init_create picks the program by point kind; direct_init_do sets the view's
 * radius and centre, then captures the vertex shader's outputs from buffers[1] into buffers[0].
 */
#include "gpu/direct_init.h"

#include "app/log.h"
#include "glsl_sources.h"
#include "gpu/shader.h"
#include "gpu/stage.h"

static const char *const varyings[] = {"cne", "zdz"};

// Indexed by point_kind, so the rows must keep the order of its values.
static const stage_program programs[2] = {
    {"fp32_init", glsl_fp32_init_vert, nullptr, nullptr, 2, varyings, nullptr},
    {"fp64_init", glsl_fp64_init_vert, nullptr, nullptr, 2, varyings, nullptr}};

// The locations in the program, once it is built.
static void locate(direct_init *s) {
  s->radius = glGetUniformLocation(s->program, "radius");
  s->center = glGetUniformLocation(s->program, "center");
  s->c = glGetAttribLocation(s->program, "c");
}

void direct_init_create(direct_init *s, point_kind kind) {
  s->kind = kind;
  stage_create(s, &programs[kind]);
}

void direct_init_do(direct_init *s, int *count, const GLuint buffers[2], GLuint query, int w, int h,
                    const view *v) {
  if (stage_ready(s)) locate(s);
  *count = w * h;
  stage_bind_coordinates(s->vao, buffers[1], s->c);
  // glUniform* acts on the program in use, so this comes before the uniforms are set.
  glUseProgram(s->program);
  double radius = mpfr_get_d(v->radius, MPFR_RNDN);
  double re = mpfr_get_d(v->re, MPFR_RNDN), im = mpfr_get_d(v->im, MPFR_RNDN);
  // The uniform calls must match the types declared in the shader: the fp32 program takes floats,
  // so the doubles are rounded once more.
  if (s->kind == POINTS_FP32) {
    glUniform1f(s->radius, (float)radius);
    glUniform2f(s->center, (float)re, (float)im);
  } else {
    glUniform1d(s->radius, radius);
    glUniform2d(s->center, re, im);
  }
  *count = stage_capture(s->program, s->vao, *count, buffers[0], query, true);
  log_message(LOG_DEBUG, "VBO init: %d -> %d\n", (int)buffers[1], (int)buffers[0]);
}
