/*
 * Draws a single strip into the frame texture, reading the two keyframes from texture units 0 and
 * 1. reproject_start must come before reproject_do, as it attaches the target and records the size
 * that sets the viewport and the frame's half extents. After a draw both units are unbound and
 * unit 0 is active.
 */
#include "stages/reproject.h"

#include "glsl_sources.h"

static const stage_program program = {
    "reproject", glsl_reproject_vert, nullptr, glsl_reproject_frag, 0, nullptr, nullptr};

void reproject_create(reproject *s) {
  stage_create(s, &program);
  // Built at once, because the lookups below need a linked program; reproject_do tests s->failed
  // before drawing.
  stage_ready(s);
  s->outer_key = glGetUniformLocation(s->program, "outer_key");
  s->inner_key = glGetUniformLocation(s->program, "inner_key");
  s->outer_dims = glGetUniformLocation(s->program, "outer_dims");
  s->inner_dims = glGetUniformLocation(s->program, "inner_dims");
  s->frame_half = glGetUniformLocation(s->program, "frame_half");
  s->outer_scale = glGetUniformLocation(s->program, "outer_scale");
  s->inner_scale = glGetUniformLocation(s->program, "inner_scale");
  s->between = glGetUniformLocation(s->program, "between");
  glGenFramebuffers(1, &s->framebuffer);
  s->width = s->height = 0;
}

void reproject_destroy(reproject *s) {
  stage_release(s);
  glDeleteFramebuffers(1, &s->framebuffer);
}

void reproject_start(reproject *s, GLuint frame_texture, int width, int height) {
  s->width = width;
  s->height = height;
  stage_attach_ida(s->framebuffer, frame_texture);
}

bool reproject_do(reproject *s, const reproject_key *outer, const reproject_key *inner,
                  double between) {
  if (s->failed) return false;
  // A render between frames draws at the viewport it was given: it is left as it was.
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glBindFramebuffer(GL_FRAMEBUFFER, s->framebuffer);
  glViewport(0, 0, s->width, s->height);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, outer->texture);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, inner->texture);
  glUseProgram(s->program);
  glUniform1i(s->outer_key, 0);
  glUniform1i(s->inner_key, 1);
  glUniform2i(s->outer_dims, outer->width, outer->height);
  glUniform2i(s->inner_dims, inner->width, inner->height);
  // Halved in float, so an odd size keeps its half: 1281 gives 640.5.
  glUniform2f(s->frame_half, 0.5f * s->width, 0.5f * s->height);
  glUniform1f(s->outer_scale, (float)outer->scale);
  glUniform1f(s->inner_scale, (float)inner->scale);
  glUniform1f(s->between, (float)between);
  glBindVertexArray(s->vao);
  // Four vertices make two triangles; no vertex buffer is bound for them here.
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindVertexArray(0);
  glUseProgram(0);
  // Unit 1 is still active, so this releases the inner keyframe; the outer one on unit 0 follows.
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  return true;
}
