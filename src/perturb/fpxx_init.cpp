#include "perturb/fpxx_init.h"

#include "app/log.h"
#include "glsl_sources.h"
#include "gpu/shader.h"
#include "gpu/stage.h"

static const char *const varyings[] = {"cne", "zdz", "err"};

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

void fpxx_offset(const char *prefix, const mpfr_t center_re, const mpfr_t center_im,
                 const mpfr_t ref_re, const mpfr_t ref_im, double offset[2]) {
  mpfr_t dx, dy;
  mpfr_init2(dx, mpfr_get_prec(ref_re));
  mpfr_init2(dy, mpfr_get_prec(ref_re));
  mpfr_sub(dx, center_re, ref_re, MPFR_RNDN);
  mpfr_sub(dy, center_im, ref_im, MPFR_RNDN);
  log_message(LOG_DEBUG, "%s dx: %Re\n", prefix, dx);
  log_message(LOG_DEBUG, "%s dy: %Re\n", prefix, dy);
  offset[0] = mpfr_get_d(dx, MPFR_RNDN);
  offset[1] = mpfr_get_d(dy, MPFR_RNDN);
  mpfr_clear(dx);
  mpfr_clear(dy);
}

void fpxx_init_do(fpxx_init *s, int *count, const GLuint buffers[2], GLuint query, int pass, int w,
                  int h, const view *v, const mpfr_t ref_re, const mpfr_t ref_im) {
  if (stage_ready(s)) locate(s);
  double offset[2];
  fpxx_offset("init", v->re, v->im, ref_re, ref_im, offset);
  int all = w * h;
  stage_bind_coordinates(s->vao, buffers[0], s->c);
  glUseProgram(s->program);
  glUniform1i(s->pass, pass);
  glUniform1d(s->radius, mpfr_get_d(v->radius, MPFR_RNDN));
  glUniform2d(s->center, offset[0], offset[1]);
  glUniform1d(s->aspect, (double)h / (double)w);
  *count = stage_capture(s->program, s->vao, all, buffers[1], query, false);
  log_message(LOG_DEBUG, "init active_count: %d -> %d\n", all, *count);
  log_message(LOG_DEBUG, "VBO init: %d -> %d\n", (int)buffers[0], (int)buffers[1]);
}
