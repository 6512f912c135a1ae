/*
 * Draws double-precision points into the ida texture, with the same flow as the single-precision
 * stage: a pass start sets up the program's inputs and target, and each step issues one draw.
 */
#include "gpu/fp64_escaped.h"

#include "app/log.h"
#include "glsl_sources.h"
#include "gpu/shader.h"
#include "gpu/stage.h"

static const stage_program program = {"fp64_escaped", glsl_fp64_pass_vert,
                                      glsl_fp64_escaped_geom, glsl_fp64_escaped_frag,
                                      0, nullptr, glsl_fp64_ida};

void fp64_escaped_create(fp64_escaped *s) { stage_create(s, &program); }

void fp64_escaped_start(fp64_escaped *s, GLuint ida_texture, GLuint framebuffer, GLuint src,
                        const escaped_place *place) {
  if (stage_ready(s)) stage_locate_escaped(s->program, &s->loc);
  stage_attach_ida(framebuffer, ida_texture);
  // The true flag and POINTS_FP64 below go together: both must match the double-precision points
  // in src.
  stage_set_escaped(s->program, &s->loc, true, place);
  stage_bind_points(s->vao, src, POINTS_FP64, s->loc.cne0, s->loc.zdz0, -1);
  log_message(LOG_DEBUG, "VBO escaped: %d -> ?\n", (int)src);
}

void fp64_escaped_do(fp64_escaped *s, int count) {
  stage_draw_points(s->program, s->vao, count);
  log_message(LOG_DEBUG, "VBO escaped: ? -> frag\n");
}
