// Shader assembly. Every shader is the built-in pieces
//   version header, step defines, DE define, complex library (single, and double when
//   the context is 4.1), stage body
// passed to GL as separate strings. Programs are linked and checked here; a failure is
// logged with the program's name and info log and otherwise ignored.
// Needs a current context; reads fp64_supported and de_enabled, which are fixed first.
#pragma once
#include "gpu/gl.h"

// Iterations per GPU step of each method; the shaders get them as defines of these names.
#define FP32_STEP_ITERS 512
#define FP64_STEP_ITERS 1024
#define FPXX_STEP_ITERS 256

// The pieces of a shader with this body, in order; returns their number (5 or 6).
int shader_pieces(const char *body, const char *pieces[6]);

void shader_attach(GLuint program, GLenum type, const char *body);
void shader_check(GLuint program, const char *name);
// Bodies may be null (no such shader).
GLuint shader_create(const char *name, const char *vertex, const char *geometry,
                     const char *fragment);
GLuint shader_create_tf(const char *name, const char *vertex, const char *geometry,
                        const char *fragment, int count, const char *const *varyings);
