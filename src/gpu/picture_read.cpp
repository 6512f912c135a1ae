#include "gpu/picture_read.h"

#include "base/log.h"
#include "gpu/gl_limits.h"

bool picture_read(GLuint framebuffer, int width, int height, unsigned char *rows,
                  const char *path) {
  while (glGetError() != GL_NO_ERROR) {}
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows);
  // A picture GL could not read back is not saved as if it were one.
  GLenum error = glGetError();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  if (error != GL_NO_ERROR) {
    log_message(LOG_ERROR, "couldn't read the picture back to save %s: %s\n", path,
                gl_error_name(error));
    return false;
  }
  return true;
}
