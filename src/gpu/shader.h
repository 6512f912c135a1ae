// Shader assembly. Every shader is the built-in pieces
//   version header, step defines, DE define, the cycle constants, complex library
//   (single, and double when the context is 4.1), then its own sources (a stage body,
//   after any library it uses)
// passed to GL as separate strings. A compute shader's header is that of OpenGL 4.3,
// with COMPUTE and COMPUTE_GROUP (its work group size) defined. Programs are linked and checked
// here; a failure is logged with the program's name and info log and otherwise ignored. Needs a
// current context; reads fp64_supported and de_enabled, which are fixed first.
#pragma once
#include "gpu/dispatch.h"
#include "gpu/gl.h"

// Iterations per GPU step of each method; the shaders get them as defines of these names.
#define FP32_STEP_ITERS 512
#define FP64_STEP_ITERS 1024
#define FPXX_STEP_ITERS 256
// Rounds per GPU step of the rebasing stages: a round costs far more than an iteration,
// and a step's set-up (reading and writing the points, the dispatches) is paid per point.
#define REBASE_STEP_ROUNDS 1024

// A shader's own sources: at most SHADER_SOURCES_MAX, null ones skipped.
enum { SHADER_SOURCES_MAX = 4, SHADER_PIECES_MAX = 7 + SHADER_SOURCES_MAX };

// The pieces of a shader of this type with these sources, in order; returns their number.
int shader_pieces(GLenum type, const char *const sources[SHADER_SOURCES_MAX],
                  const char *pieces[SHADER_PIECES_MAX]);

void shader_check(GLuint program, const char *name);
// A program of vertex, geometry and fragment shaders, each the library (null for none)
// then its body (null for no such shader); count varyings captured by transform feedback.
GLuint shader_create_tf(const char *name, const char *library, const char *vertex,
                        const char *geometry, const char *fragment, int count,
                        const char *const *varyings);
GLuint shader_create(const char *name, const char *vertex, const char *geometry,
                     const char *fragment);
// A compute program of these sources.
GLuint shader_create_compute(const char *name, const char *const sources[SHADER_SOURCES_MAX]);
