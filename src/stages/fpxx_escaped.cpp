/*
 * Draws a pass's escaped points into the ida texture, with nothing captured by transform feedback.
 * The start call attaches the texture and sets the uniforms and points that the later draws use.
 */
#include "stages/fpxx_escaped.h"

#include "base/log.h"
#include "glsl_sources.h"
#include "gpu/shader.h"
#include "gpu/stage.h"

static const stage_program program = {
    "fpxx_escaped", glsl_fpxx_pass_vert, glsl_fpxx_escaped_geom, glsl_fpxx_escaped_frag, 0,
    nullptr,        glsl_fp64_ida};

void fpxx_escaped_create(fpxx_escaped *s) { stage_create(s, &program); }

void fpxx_escaped_start(fpxx_escaped *s, GLuint ida_texture, GLuint framebuffer, GLuint src,
                        const escaped_place *place) {
  // The locations are read before the two calls below that set uniforms and bind points through
  // them.
  if (stage_ready(s)) stage_locate_escaped(s->program, &s->loc);
  stage_attach_ida(framebuffer, ida_texture);
  stage_set_escaped(s->program, &s->loc, true, place);
  stage_bind_points(s->vao, src, POINTS_FPXX, s->loc.cne0, s->loc.zdz0, s->loc.err0);
  log_message(LOG_DEBUG, "VBO escaped: %d -> ?\n", (int)src);
}

void fpxx_escaped_do(fpxx_escaped *s, int count) {
  log_message(LOG_DEBUG, "escaped active_count: %d\n", count);
  stage_draw_points(s->program, s->vao, count);
  log_message(LOG_DEBUG, "VBO escaped: ? -> frag\n");
}
