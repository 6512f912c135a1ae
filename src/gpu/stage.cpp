/*
 * Builds the programs of the point stages and runs them over buffers of point records, as
 * transform-feedback draws or as compute dispatches. stage_create only keeps the descriptions;
 * stage_choose_run then picks the form by compute_pipeline, builds it if it is not there yet and
 * sets run. stage_capture or stage_dispatch carries the points from a source buffer to a
 * destination. The vertex array must first be pointed at the source for a capture, with offsets
 * from point_layout_of, while a dispatch takes its buffers as storage bindings.
 */
#include "gpu/stage.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "base/process.h"
#include "glsl_sources.h"
#include "gpu/shader.h"

// Whether a program was built and linked.
static bool linked(GLuint program) {
  GLint status = GL_FALSE;
  if (program) glGetProgramiv(program, GL_LINK_STATUS, &status);
  return status == GL_TRUE;
}

void stage_create(stage *s, const stage_program *p, const compute_program *compute) {
  s->description = p;
  s->compute_form = compute;
  s->program = s->compute = s->run = 0;
  s->failed = false;
  glGenVertexArrays(1, &s->vao);
}

bool stage_ready(stage *s) {
  // A program whose link failed keeps its nonzero id, so it is not built again; failed remembers
  // the outcome.
  if (s->program) return false;
  const stage_program *p = s->description;
  s->program = shader_create_tf(p->name, p->library, p->vertex, p->geometry, p->fragment,
                                p->varying_count, p->varyings);
  if (!linked(s->program)) s->failed = true;
  return true;
}

void stage_release(stage *s) {
  glDeleteProgram(s->program);
  if (s->compute) glDeleteProgram(s->compute);
  glDeleteVertexArrays(1, &s->vao);
  s->program = s->compute = s->run = 0;
}

void stage_buffer_texture_create(GLenum unit, GLenum format, GLuint *texture, GLuint *buffer) {
  glGenBuffers(1, buffer);
  glBindBuffer(GL_TEXTURE_BUFFER, *buffer);
  glBufferData(GL_TEXTURE_BUFFER, 16, nullptr, GL_STATIC_DRAW);
  glBindBuffer(GL_TEXTURE_BUFFER, 0);
  // glBindTexture acts on the active unit, so the unit is selected first. The texture stays bound
  // there after GL_TEXTURE0 is active again.
  glActiveTexture(unit);
  glGenTextures(1, texture);
  glBindTexture(GL_TEXTURE_BUFFER, *texture);
  glTexBuffer(GL_TEXTURE_BUFFER, format, *buffer);
  glActiveTexture(GL_TEXTURE0);
}

void stage_buffer_texture_delete(GLenum unit, GLuint *texture, GLuint *buffer) {
  glActiveTexture(unit);
  glBindTexture(GL_TEXTURE_BUFFER, 0);
  glActiveTexture(GL_TEXTURE0);
  glDeleteTextures(1, texture);
  glDeleteBuffers(1, buffer);
}

// Indexed by point_kind, whose values 0 to 2 match the digits.
static const char *const kind_defines[3] = {"#define POINT_KIND 0\n", "#define POINT_KIND 1\n",
                                            "#define POINT_KIND 2\n"};

void stage_build_ahead(stage *s) {
  const compute_program *p = s->compute_form;
  if (!compute_pipeline || !p || s->compute) return;
  // Held in a local because sources keeps only a pointer into it, which must last until the shader
  // is created.
  std::string head = std::string(kind_defines[p->kind]) + glsl_compute_points +
                     (p->head ? p->head : glsl_compute_head);
  const char *const sources[SHADER_SOURCES_MAX] = {head.c_str(), p->body, p->ida,
                                                   p->tail ? p->tail : glsl_compute_tail};
  s->compute = shader_create_compute(p->name, sources);
  if (!linked(s->compute)) s->failed = true;
}

bool stage_choose_run(stage *s) {
  if (!compute_pipeline) {
    bool built = stage_ready(s);
    s->run = s->program;
    return built;
  }
  stage_build_ahead(s);
  // This is 0 when the stage has no compute form.
  s->run = s->compute;
  return false;
}

// The caller puts the compute program in use first, since glUniform1ui writes to the current
// program. Each dispatch starts where the last one ended, so the ranges neither overlap nor leave
// gaps, and a count of 0 dispatches nothing.
void stage_dispatch(int count, GLuint src, GLuint dst) {
  glUniform1ui(0, (GLuint)count);
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, src);
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, dst);
  for (int first = 0, end = 0; first < count; first = end) {
    end = dispatch_end(first, count, compute_groups_max);
    glUniform1ui(1, (GLuint)first);
    glDispatchCompute(dispatch_groups(end - first), 1, 1);
  }
  glMemoryBarrier(GL_ALL_BARRIER_BITS);
  for (int i = 0; i < 2; ++i) glBindBufferBase(GL_SHADER_STORAGE_BUFFER, i, 0);
}

point_layout point_layout_of(point_kind kind) {
  point_layout l;
  l.doubles = kind != POINTS_FP32;
  int scalar = l.doubles ? 8 : 4;
  l.zdz_size = de_enabled ? 4 : 2;
  l.zdz_offset = 4 * scalar;
  // With DE, fp32 has zdz at 16 and a stride of 32; fpxx has zdz at 32, err at 64 and a stride of
  // 72. Without DE, fpxx has err at 48 and a stride of 56.
  int end = l.zdz_offset + l.zdz_size * scalar;
  l.err_offset = kind == POINTS_FPXX ? end : -1;
  l.stride = kind == POINTS_FPXX ? end + 8 : end;
  return l;
}

static void attrib(GLint location, int size, const point_layout &l, int offset) {
  // GL gives -1 for an attribute the linked program does not use.
  if (location < 0) return;
  const void *at = (const void *)(uintptr_t)offset;
  // Only the L form hands doubles to the shader at full precision; the plain form would convert
  // them to float.
  if (l.doubles)
    glVertexAttribLPointer(location, size, GL_DOUBLE, l.stride, at);
  else
    glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, l.stride, at);
  glEnableVertexAttribArray(location);
}

void stage_bind_points(GLuint vao, GLuint src, point_kind kind, GLint cne, GLint zdz, GLint err) {
  point_layout l = point_layout_of(kind);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, src);
  attrib(cne, 4, l, 0);
  attrib(zdz, l.zdz_size, l, l.zdz_offset);
  if (l.err_offset >= 0) attrib(err, 1, l, l.err_offset);
  // The vertex array recorded the buffer as each pointer was set, so clearing this binding loses
  // nothing.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
}

int stage_capture(GLuint program, GLuint vao, int count, GLuint dst, GLuint query, bool discard) {
  if (discard) glEnable(GL_RASTERIZER_DISCARD);
  glUseProgram(program);
  glBindVertexArray(vao);
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, dst);
  glBeginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, query);
  glBeginTransformFeedback(GL_POINTS);
  glDrawArrays(GL_POINTS, 0, count);
  glEndTransformFeedback();
  glEndQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
  GLuint written = 0;
  glGetQueryObjectuiv(query, GL_QUERY_RESULT, &written);
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
  glBindVertexArray(0);
  glUseProgram(0);
  if (discard) glDisable(GL_RASTERIZER_DISCARD);
  return (int)written;
}

void stage_attach_ida(GLuint framebuffer, GLuint ida_texture) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, ida_texture, 0);
  GLenum buffer = GL_COLOR_ATTACHMENT0;
  // The draw buffer is part of the framebuffer object's state, so it holds for later draws into
  // it.
  glDrawBuffers(1, &buffer);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void stage_bind_coordinates_image(GLuint texture) {
  glBindImageTexture(1, texture, 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA32F);
}

int stage_lattice_points(int w, int h, int lattice) {
  if (lattice <= 1) return w * h;
  // Each side rounds up so that a partial cell at the edge still gets a point: 10 x 7 with lattice
  // 4 gives 3 x 2 = 6.
  return ((w + lattice - 1) / lattice) * ((h + lattice - 1) / lattice);
}

void stage_bind_coordinates(GLuint vao, GLuint src, GLint c) {
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, src);
  glVertexAttribPointer(c, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
  glEnableVertexAttribArray(c);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
}

void stage_locate_escaped(GLuint program, escaped_locations *loc) {
  loc->center = glGetUniformLocation(program, "center");
  loc->radius = glGetUniformLocation(program, "radius");
  loc->aspect = glGetUniformLocation(program, "aspect");
  loc->loger2 = glGetUniformLocation(program, "loger2");
  loc->pxs = glGetUniformLocation(program, "pxs");
  loc->cne0 = glGetAttribLocation(program, "cne0");
  loc->zdz0 = glGetAttribLocation(program, "zdz0");
  loc->err0 = glGetAttribLocation(program, "err0");
}

// current is the caller's record of the value the program holds. It must belong to this one
// program and start out true (0 after a link) or at a value never asked for, or a needed update is
// skipped.
void stage_set_int(GLuint program, GLint location, int value, int *current) {
  if (value == *current) return;
  glUseProgram(program);
  glUniform1i(location, value);
  glUseProgram(0);
  *current = value;
}

void stage_draw_points(GLuint program, GLuint vao, int count) {
  glUseProgram(program);
  glBindVertexArray(vao);
  glDrawArrays(GL_POINTS, 0, count);
  glBindVertexArray(0);
  glUseProgram(0);
}

escaped_place escaped_place_of(double er2, int w, int h, const double center[2], double radius) {
  escaped_place p;
  p.er2 = er2;
  p.width = w;
  p.height = h;
  p.center[0] = center[0];
  p.center[1] = center[1];
  p.radius = radius;
  // A height of 1000 and a radius of 2 give about 353.6.
  p.pxs = h / (radius * std::sqrt(2.0));
  return p;
}

void stage_set_escaped(GLuint program, const escaped_locations *loc, bool doubles,
                       const escaped_place *place) {
  // The cast avoids integer division: 1920 x 1080 gives 0.5625, not 0.
  double aspect = (double)place->height / place->width;
  double loger2 = std::log(place->er2);
  glUseProgram(program);
  // The call has to match the uniform's declared type; GL rejects a float call on a double uniform
  // and leaves its value alone.
  if (doubles) {
    glUniform2d(loc->center, place->center[0], place->center[1]);
    glUniform1d(loc->radius, place->radius);
    glUniform1d(loc->aspect, aspect);
    glUniform1d(loc->loger2, loger2);
    glUniform1d(loc->pxs, place->pxs);
  } else {
    glUniform2f(loc->center, (float)place->center[0], (float)place->center[1]);
    glUniform1f(loc->radius, (float)place->radius);
    glUniform1f(loc->aspect, (float)aspect);
    glUniform1f(loc->loger2, (float)loger2);
    glUniform1f(loc->pxs, (float)place->pxs);
  }
  glUseProgram(0);
}

void stage_place_compute(GLuint program, bool doubles, const escaped_place *place) {
  escaped_locations loc;
  stage_locate_escaped(program, &loc);
  stage_set_escaped(program, &loc, doubles, place);
}

void stage_set_detect_rows(GLuint program, bool doubles, double rows) {
  // A program without this uniform gives -1, and GL ignores a value set there.
  GLint location = glGetUniformLocation(program, "detect_rows");
  glUseProgram(program);
  if (doubles)
    glUniform1d(location, rows);
  else
    glUniform1f(location, (float)rows);
  glUseProgram(0);
}
