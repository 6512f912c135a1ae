/*
 * Joins built-in GLSL text and a caller's own sources into shaders, links them into programs and
 * logs what went wrong. The graphics and compute creators both go through attach, which takes its
 * ordered strings from shader_pieces, and both end in shader_check. They return the program even
 * when its link failed, so a caller that depends on the result reads the link status itself.
 */
#include "gpu/shader.h"

#include <cstdlib>
#include <string>

#include "base/log.h"
#include "base/process.h"
#include "glsl_sources.h"
#include "gpu/formula.h"
#include "gpu/stage.h"
#include "gpu/sweep.h"

static const char header_330[] = "#version 330 core\nprecision highp float;\n";
static const char header_410[] = "#version 410 core\nprecision highp float;\n";
#define AS_TEXT(x) #x
// #name keeps the macro's name while AS_TEXT receives its expanded value, so
// DEFINE_LINE(FP32_STEP_ITERS) gives "#define FP32_STEP_ITERS 512" and a newline.
#define DEFINE_LINE(name) "#define " #name " " AS_TEXT(name) "\n"
static const char header_430[] =
    "#version 430 core\nprecision highp float;\n#define COMPUTE 1\n" DEFINE_LINE(COMPUTE_GROUP)
        DEFINE_LINE(POINTS_TEXEL_UNIT) DEFINE_LINE(POINTS_IMAGE_UNIT);
static const char step_defines[] = DEFINE_LINE(FP32_STEP_ITERS) DEFINE_LINE(FP64_STEP_ITERS)
    DEFINE_LINE(FPXX_STEP_ITERS) DEFINE_LINE(REBASE_STEP_ROUNDS);
static const char de_define[] = "#define DE 1\n";

// The complex arithmetic of a precision, the formula in it and the direct steps' cycle
// and interior proofs over it, in that order.
static const char *precision_library(bool doubles) {
  const shader_formula *f = shader_formula_in_use();
  // Both strings are built once, on the first call, whichever precision it asks for. The formula
  // must be settled by then, as a later change would not reach them; being static, they keep the
  // returned pointers valid.
  static const std::string single =
      std::string(glsl_fp32_complex) + f->fp32 + glsl_fp32_cycle + glsl_fp32_interior;
  static const std::string twice =
      std::string(glsl_fp64_complex) + f->fp64 + glsl_fp64_cycle + glsl_fp64_interior;
  return doubles ? twice.c_str() : single.c_str();
}

int shader_pieces(GLenum type, const char *const sources[SHADER_SOURCES_MAX],
                  const char *pieces[SHADER_PIECES_MAX]) {
  int n = 0;
  if (type == GL_COMPUTE_SHADER)
    pieces[n++] = header_430;
  else
    pieces[n++] = fp64_supported ? header_410 : header_330;
  pieces[n++] = step_defines;
  pieces[n++] = de_enabled ? de_define : "";
  pieces[n++] = glsl_cycle;
  pieces[n++] = glsl_interior;
  pieces[n++] = precision_library(false);
  // Two sources make 7 + 2 = 9 strings with this piece and 6 + 2 = 8 without it.
  if (fp64_supported) pieces[n++] = precision_library(true);
  for (int i = 0; i < SHADER_SOURCES_MAX; ++i)
    if (sources[i]) pieces[n++] = sources[i];
  return n;
}

static void attach(GLuint program, GLenum type, const char *const sources[SHADER_SOURCES_MAX]) {
  const char *pieces[SHADER_PIECES_MAX];
  int n = shader_pieces(type, sources, pieces);
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, n, pieces, nullptr);
  // The compile status is not read here: a shader that failed to compile makes the link fail,
  // which shader_check reports.
  glCompileShader(shader);
  glAttachShader(program, shader);
  // This only marks the shader for deletion; GL keeps it while it is attached to the program.
  glDeleteShader(shader);
}

static void attach_body(GLuint program, GLenum type, const char *library, const char *body) {
  if (!body) return;
  const char *const sources[SHADER_SOURCES_MAX] = {library, body, nullptr, nullptr};
  attach(program, type, sources);
}

void shader_check(GLuint program, const char *name) {
  if (program == 0) {
    log_message(LOG_ERROR, "%s: OpenGL program creation failed\n", name);
    return;
  }
  GLint status = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  if (status != GL_TRUE) log_message(LOG_ERROR, "%s: OpenGL shader program link failed\n", name);
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  if (length < 0) length = 0;
  // The extra byte holds the terminator, so an empty log leaves info[0] at 0 and prints nothing. A
  // program that linked with warnings still has them logged.
  char *info = (char *)malloc((size_t)length + 1);
  if (!info) return;
  if (length > 0) glGetProgramInfoLog(program, length, nullptr, info);
  info[length] = 0;
  if (info[0]) {
    log_message(LOG_WARN, "%s: shader compile log\n", name);
    log_raw(LOG_WARN, info);
    log_raw(LOG_WARN, "\n");
  }
  free(info);
}

GLuint shader_create_tf(const char *name, const char *library, const char *vertex,
                        const char *geometry, const char *fragment, int count,
                        const char *const *varyings) {
  GLuint program = glCreateProgram();
  if (program) {
    attach_body(program, GL_VERTEX_SHADER, library, vertex);
    attach_body(program, GL_GEOMETRY_SHADER, library, geometry);
    attach_body(program, GL_FRAGMENT_SHADER, library, fragment);
    // The list takes effect at the next link, so it has to be set before glLinkProgram.
    if (count) glTransformFeedbackVaryings(program, count, varyings, GL_INTERLEAVED_ATTRIBS);
    glLinkProgram(program);
  }
  shader_check(program, name);
  return program;
}

GLuint shader_create(const char *name, const char *vertex, const char *geometry,
                     const char *fragment) {
  return shader_create_tf(name, nullptr, vertex, geometry, fragment, 0, nullptr);
}

GLuint shader_create_compute(const char *name, const char *const sources[SHADER_SOURCES_MAX]) {
  GLuint program = glCreateProgram();
  if (program) {
    attach(program, GL_COMPUTE_SHADER, sources);
    glLinkProgram(program);
  }
  shader_check(program, name);
  return program;
}
