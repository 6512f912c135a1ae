#include "gpu/fp64_escaped.h"

#include <cmath>

#include "app/log.h"
#include "glsl_sources.h"
#include "gpu/shader.h"
#include "gpu/stage.h"

void fp64_escaped_create(fp64_escaped *s) {
  s->program = shader_create("fp64_escaped", glsl_fp64_pass_vert, glsl_fp64_escaped_geom,
                             glsl_fp64_escaped_frag);
  s->center = glGetUniformLocation(s->program, "center");
  s->radius = glGetUniformLocation(s->program, "radius");
  s->aspect = glGetUniformLocation(s->program, "aspect");
  s->loger2 = glGetUniformLocation(s->program, "loger2");
  s->pxs = glGetUniformLocation(s->program, "pxs");
  s->cne0 = glGetAttribLocation(s->program, "cne0");
  s->zdz0 = glGetAttribLocation(s->program, "zdz0");
  glGenVertexArrays(1, &s->vao);
}

void fp64_escaped_destroy(fp64_escaped *s) {
  glDeleteProgram(s->program);
  glDeleteVertexArrays(1, &s->vao);
}

void fp64_escaped_start(fp64_escaped *s, GLuint ida_texture, GLuint framebuffer, GLuint src,
                        double er2, int w, int h, const mpfr_t center_re,
                        const mpfr_t center_im, const mpfr_t radius) {
  stage_attach_ida(framebuffer, ida_texture);
  double r = mpfr_get_d(radius, MPFR_RNDN);
  glUseProgram(s->program);
  glUniform1d(s->loger2, std::log(er2));
  glUniform2d(s->center, mpfr_get_d(center_re, MPFR_RNDN), mpfr_get_d(center_im, MPFR_RNDN));
  glUniform1d(s->radius, r);
  glUniform1d(s->aspect, 1.0 / ((double)w / h));
  glUniform1d(s->pxs, h / (r * std::sqrt(2.0)));
  glUseProgram(0);
  stage_bind_points(s->vao, src, POINTS_FP64, s->cne0, s->zdz0, -1);
  log_message(LOG_DEBUG, "VBO escaped: %d -> ?\n", (int)src);
}

void fp64_escaped_do(fp64_escaped *s, int count) {
  glUseProgram(s->program);
  glBindVertexArray(s->vao);
  glDrawArrays(GL_POINTS, 0, count);
  glBindVertexArray(0);
  glUseProgram(0);
  log_message(LOG_DEBUG, "VBO escaped: ? -> frag\n");
}
