/*
 * Draws the escaped points of a step into the ida texture with one of two programs, chosen by the
 * point kind given at creation. The start of a pass attaches the texture and binds the source
 * buffer; each later draw relies on that set-up and only needs a count.
 */
#include "stages/direct_escaped.h"

#include "base/log.h"
#include "glsl_sources.h"
#include "gpu/shader.h"
#include "gpu/stage.h"

// Indexed by point_kind, so the rows must stay in the order of its values.
static const stage_program programs[2] = {
    {"fp32_escaped", glsl_fp32_pass_vert, glsl_fp32_escaped_geom, glsl_direct_escaped_frag, 0,
     nullptr, glsl_fp32_ida},
    {"fp64_escaped", glsl_fp64_pass_vert, glsl_fp64_escaped_geom, glsl_direct_escaped_frag, 0,
     nullptr, glsl_fp64_ida}};

void direct_escaped_create(direct_escaped *s, point_kind kind) {
  s->kind = kind;
  stage_create(s, &programs[kind]);
}

void direct_escaped_start(direct_escaped *s, GLuint ida_texture, GLuint framebuffer, GLuint src,
                          const escaped_place *place) {
  if (stage_ready(s)) stage_locate_escaped(s->program, &s->loc);
  stage_attach_ida(framebuffer, ida_texture);
  stage_set_escaped(s->program, &s->loc, s->kind != POINTS_FP32, place);
  stage_bind_points(s->vao, src, s->kind, s->loc.cne0, s->loc.zdz0, -1);
  log_message(LOG_DEBUG, "VBO escaped: %d -> ?\n", (int)src);
}

void direct_escaped_do(direct_escaped *s, int count) {
  stage_draw_points(s->program, s->vao, count);
  log_message(LOG_DEBUG, "VBO escaped: ? -> frag\n");
}
