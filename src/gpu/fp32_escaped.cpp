#include "gpu/fp32_escaped.h"

#include <cmath>

#include "app/log.h"
#include "glsl_sources.h"
#include "gpu/shader.h"
#include "gpu/stage.h"

void fp32_escaped_create(fp32_escaped *s) {
  s->program = shader_create("fp32_escaped", glsl_fp32_pass_vert, glsl_fp32_escaped_geom,
                             glsl_fp32_escaped_frag);
  stage_locate_escaped(s->program, &s->loc);
  glGenVertexArrays(1, &s->vao);
}

void fp32_escaped_destroy(fp32_escaped *s) {
  glDeleteProgram(s->program);
  glDeleteVertexArrays(1, &s->vao);
}

void fp32_escaped_start(fp32_escaped *s, GLuint ida_texture, GLuint framebuffer, GLuint src,
                        double er2, int w, int h, const mpfr_t center_re,
                        const mpfr_t center_im, const mpfr_t radius) {
  stage_attach_ida(framebuffer, ida_texture);
  double r = mpfr_get_d(radius, MPFR_RNDN);
  glUseProgram(s->program);
  glUniform1f(s->loc.loger2, (float)std::log(er2));
  glUniform2f(s->loc.center, (float)mpfr_get_d(center_re, MPFR_RNDN),
              (float)mpfr_get_d(center_im, MPFR_RNDN));
  glUniform1f(s->loc.radius, (float)r);
  glUniform1f(s->loc.aspect, (float)(1.0 / ((double)w / h)));
  glUniform1f(s->loc.pxs, (float)(h / (r * std::sqrt(2.0))));
  glUseProgram(0);
  stage_bind_points(s->vao, src, POINTS_FP32, s->loc.cne0, s->loc.zdz0, -1);
  log_message(LOG_DEBUG, "VBO escaped: %d -> ?\n", (int)src);
}

void fp32_escaped_do(fp32_escaped *s, int count) {
  stage_draw_points(s->program, s->vao, count);
  log_message(LOG_DEBUG, "VBO escaped: ? -> frag\n");
}
