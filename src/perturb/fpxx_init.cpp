/*
 * Runs a GL program over one coordinate per pixel and captures its outputs in a second buffer,
 * reporting how many points came out. The uniforms describe the view relative to the reference,
 * and must be set before the capture draws.
 */
#include "perturb/fpxx_init.h"

#include "app/log.h"
#include "glsl_sources.h"
#include "gpu/shader.h"
#include "gpu/stage.h"

static const char *const varyings[] = {"cne", "zdz", "err"};

// The 3 is the length of varyings, so the two change together.
static const stage_program program = {"fpxx_init", glsl_fpxx_init_vert,
                                      glsl_fpxx_init_geom, glsl_fpxx_init_frag, 3, varyings, nullptr};

// The locations in the program, once it is built.
static void locate(fpxx_init *s) {
  s->radius = glGetUniformLocation(s->program, "radius");
  s->center = glGetUniformLocation(s->program, "center");
  s->aspect = glGetUniformLocation(s->program, "aspect");
  s->pass = glGetUniformLocation(s->program, "pass");
  s->c = glGetAttribLocation(s->program, "c");
}

void fpxx_init_create(fpxx_init *s) {
  stage_create(s, &program);
}

void fpxx_init_do(fpxx_init *s, int *count, const GLuint buffers[2], GLuint query, int pass,
                  const fpxx_frame *f) {
  // The locations must be looked up before the binding and uniforms below use them.
  if (stage_ready(s)) locate(s);
  double offset[2];
  fpxx_offset("init", f->v, f->ref, offset);
  int all = f->width * f->height;
  stage_bind_coordinates(s->vao, buffers[0], s->c);
  glUseProgram(s->program);
  glUniform1i(s->pass, pass);
  glUniform1d(s->radius, mpfr_get_d(f->v->radius, MPFR_RNDN));
  glUniform2d(s->center, offset[0], offset[1]);
  // The casts keep the fraction: 720 / 1280 gives 0.5625, where integer division would give 0.
  glUniform1d(s->aspect, (double)f->height / (double)f->width);
  *count = stage_capture(s->program, s->vao, all, buffers[1], query, false);
  log_message(LOG_DEBUG, "init active_count: %d -> %d\n", all, *count);
  log_message(LOG_DEBUG, "VBO init: %d -> %d\n", (int)buffers[0], (int)buffers[1]);
}
