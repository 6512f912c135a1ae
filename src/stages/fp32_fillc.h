// The coordinate fill, shared by every method: one record (x, y, iters, error) per
// pixel, in glReadPixels order, where (x, y) is the pixel centre in view units and
// iters, error come from the pixel's ida texel before this pass (the render clears the
// texture to (-1, 0, 0, 0) when it starts, before its first pass).
// Call order: fp32_fillc_create once, fp32_fillc_do at the start of every pass,
// fp32_fillc_destroy at the end.
#pragma once
#include "gpu/gl.h"
#include "gpu/stage.h"

struct fp32_fillc : stage {
  GLint aspect;
  GLint p;
  GLuint vbo;
};

void fp32_fillc_create(fp32_fillc *s);
void fp32_fillc_destroy(fp32_fillc *s);
// Draws the records into fillc_texture and reads them back into dst (none when 0: a
// compute init reads the texture). Leaves framebuffer bound with the ida texture
// attached and the viewport (0, 0, w, h).
void fp32_fillc_do(fp32_fillc *s, GLuint dst, GLuint framebuffer, GLuint ida_texture,
                   GLuint fillc_texture, const picture_size *size);
