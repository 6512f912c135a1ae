// Colouring: turns the ida texture into the picture in the window, every turn.
// Call order: fp32_colour_create; fp32_colour_resize whenever the image or texture size
// changes; fp32_colour_do to draw; fp32_colour_destroy.
#pragma once
#include "gpu/gl.h"

struct fp32_colour {
  GLuint program;
  GLint aspect, ida0, errs, dims, thickness;
  GLint pt;
  GLuint vao;
  GLuint vbo;
};

void fp32_colour_create(fp32_colour *s);
void fp32_colour_destroy(fp32_colour *s);
void fp32_colour_resize(fp32_colour *s, int texture_size, int w, int h);
// Draws into the window (framebuffer 0) and leaves the ida texture bound on unit 0.
void fp32_colour_do(fp32_colour *s, GLuint ida_texture, bool errs, float thickness);
