#include "gpu/fp64_escaped.h"

#include <cmath>

#include "app/log.h"
#include "glsl_sources.h"
#include "gpu/shader.h"
#include "gpu/stage.h"

void fp64_escaped_create(fp64_escaped *s) {
  s->program = shader_create("fp64_escaped", glsl_fp64_pass_vert, glsl_fp64_escaped_geom,
                             glsl_fp64_escaped_frag);
  stage_locate_escaped(s->program, &s->loc);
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
  glUniform1d(s->loc.loger2, std::log(er2));
  glUniform2d(s->loc.center, mpfr_get_d(center_re, MPFR_RNDN), mpfr_get_d(center_im, MPFR_RNDN));
  glUniform1d(s->loc.radius, r);
  glUniform1d(s->loc.aspect, 1.0 / ((double)w / h));
  glUniform1d(s->loc.pxs, h / (r * std::sqrt(2.0)));
  glUseProgram(0);
  stage_bind_points(s->vao, src, POINTS_FP64, s->loc.cne0, s->loc.zdz0, -1);
  log_message(LOG_DEBUG, "VBO escaped: %d -> ?\n", (int)src);
}

void fp64_escaped_do(fp64_escaped *s, int count) {
  stage_draw_points(s->program, s->vao, count);
  log_message(LOG_DEBUG, "VBO escaped: ? -> frag\n");
}
