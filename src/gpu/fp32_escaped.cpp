/*
 * Draws points into the ida texture through a geometry and a fragment shader. Starting a pass
 * prepares the locations, target, uniforms and source buffer; each step then only draws the number
 * of points it is given.
 */
#include "gpu/fp32_escaped.h"

#include "app/log.h"
#include "glsl_sources.h"
#include "gpu/shader.h"
#include "gpu/stage.h"

static const stage_program program = {"fp32_escaped", glsl_fp32_pass_vert,
                                      glsl_fp32_escaped_geom, glsl_fp32_escaped_frag,
                                      0, nullptr, glsl_fp32_ida};

void fp32_escaped_create(fp32_escaped *s) { stage_create(s, &program); }

void fp32_escaped_start(fp32_escaped *s, GLuint ida_texture, GLuint framebuffer, GLuint src,
                        const escaped_place *place) {
  // Locations are looked up only when stage_ready returns true and stay in loc for later passes.
  // This must come before the calls below that use them.
  if (stage_ready(s)) stage_locate_escaped(s->program, &s->loc);
  stage_attach_ida(framebuffer, ida_texture);
  stage_set_escaped(s->program, &s->loc, false, place);
  stage_bind_points(s->vao, src, POINTS_FP32, s->loc.cne0, s->loc.zdz0, -1);
  log_message(LOG_DEBUG, "VBO escaped: %d -> ?\n", (int)src);
}

void fp32_escaped_do(fp32_escaped *s, int count) {
  stage_draw_points(s->program, s->vao, count);
  log_message(LOG_DEBUG, "VBO escaped: ? -> frag\n");
}
