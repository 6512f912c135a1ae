/*
 * Draws points from a buffer into a texture attached to a framebuffer. The start call loads the
 * pass's uniforms and binds the source buffer to the vertex array, and each later draw relies on
 * that state. The pixel factor can be replaced between the two, but only after the start call,
 * which sets it too.
 */
#include "perturb/fpxx_escaped.h"

#include <cmath>

#include "app/log.h"
#include "glsl_sources.h"
#include "gpu/shader.h"
#include "gpu/stage.h"
#include "perturb/fpxx_init.h"

void fpxx_escaped_create(fpxx_escaped *s) {
  s->program = shader_create("fpxx_escaped", glsl_fpxx_pass_vert, glsl_fpxx_escaped_geom,
                             glsl_fpxx_escaped_frag);
  stage_locate_escaped(s->program, &s->loc);
  glGenVertexArrays(1, &s->vao);
}

void fpxx_escaped_destroy(fpxx_escaped *s) {
  glDeleteProgram(s->program);
  glDeleteVertexArrays(1, &s->vao);
}

void fpxx_escaped_start(fpxx_escaped *s, GLuint ida_texture, GLuint framebuffer, GLuint src,
                        double er2, int w, int h, const mpfr_t center_re, const mpfr_t center_im,
                        const mpfr_t radius, const mpfr_t ref_re, const mpfr_t ref_im) {
  stage_attach_ida(framebuffer, ida_texture);
  double offset[2];
  // The shader gets the centre relative to the reference, because a double can hold this small
  // difference where it could not hold the full coordinates of a deep view.
  fpxx_offset("escaped", center_re, center_im, ref_re, ref_im, offset);
  double r = mpfr_get_d(radius, MPFR_RNDN);
  glUseProgram(s->program);
  glUniform2d(s->loc.center, offset[0], offset[1]);
  glUniform1d(s->loc.radius, r);
  glUniform1d(s->loc.aspect, (double)h / (double)w);
  glUniform1d(s->loc.loger2, std::log(er2));
  // With h = 1000 and r = 0.5 the factor is about 1414; halving the radius doubles it.
  glUniform1d(s->loc.pxs, h / (r * 1.4142135623730951));
  glUseProgram(0);
  stage_bind_points(s->vao, src, POINTS_FPXX, s->loc.cne0, s->loc.zdz0, s->loc.err0);
  log_message(LOG_DEBUG, "VBO escaped: %d -> ?\n", (int)src);
}

void fpxx_escaped_set_pxs(fpxx_escaped *s, double pxs) {
  // glUniform writes to the program in use, so this one must be current first.
  glUseProgram(s->program);
  glUniform1d(s->loc.pxs, pxs);
  glUseProgram(0);
}

void fpxx_escaped_do(fpxx_escaped *s, int count) {
  log_message(LOG_DEBUG, "escaped active_count: %d\n", count);
  stage_draw_points(s->program, s->vao, count);
  log_message(LOG_DEBUG, "VBO escaped: ? -> frag\n");
}
