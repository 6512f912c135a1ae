// GL tests: a texel of the ida texture as the point stages write it, and the whole
// width x height texture read and written (row 0 at the bottom, as GL stores it).
#pragma once
#include <vector>

#include "gpu/gl.h"

struct texel {
  float iters, de, angle, error;
};

inline std::vector<texel> texel_read(GLuint texture, int width, int height) {
  std::vector<texel> t((size_t)width * height);
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, t.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return t;
}

inline void texel_write(GLuint texture, int width, int height, const std::vector<texel> &t) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_FLOAT, t.data());
  glBindTexture(GL_TEXTURE_2D, 0);
}
