/*
 * Reads a framebuffer into a reusable buffer and passes it to the PNG or PPM writer through
 * safe_file_write. The record owns that buffer between saves.
 */
#include "output/record.h"

#include <cstdio>
#include <cstdlib>

#include "app/log.h"
#include "gpu/gl.h"
#include "gpu/gl_limits.h"
#include "output/picture.h"
#include "output/png_write.h"
#include "output/ppm_write.h"
#include "output/safe_file.h"

void record_init(record *r) {
  r->buffer = nullptr;
  r->size = 0;
}

void record_free(record *r) {
  free(r->buffer);
  record_init(r);
}

bool record_write(record *r, GLuint framebuffer, const char *path, record_format format,
                  int width, int height, const view *v) {
  size_t row_bytes = 3 * (size_t)width;
  size_t bytes = row_bytes * (size_t)height;
  // Only the byte count matters: 100 x 50 and 50 x 100 both need 15000 bytes and share a buffer.
  // After a failed allocation size is 0, and the next save tries again.
  if (!r->buffer || r->size != bytes) {
    free(r->buffer);
    r->buffer = (unsigned char *)malloc(bytes);
    r->size = r->buffer ? bytes : 0;
    if (!r->buffer) {
      log_message(LOG_ERROR, "couldn't allocate %zu bytes to save: %s\n", bytes, path);
      return false;
    }
  }
  // Clears errors left by earlier calls, so that the check below concerns this read alone.
  while (glGetError() != GL_NO_ERROR) {
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  // Rows must be packed without padding, as the writers step by 3 * width bytes; GL's default
  // alignment of 4 would pad a 15-byte row to 16.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, r->buffer);
  // A picture GL could not read back is not saved as if it were one.
  GLenum error = glGetError();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  if (error != GL_NO_ERROR) {
    log_message(LOG_ERROR, "couldn't read the picture back to save %s: %s\n", path,
                gl_error_name(error));
    return false;
  }
  picture shown = {r->buffer, width, height, v};
  char *used = safe_file_write(path, format == RECORD_PNG ? png_write : ppm_write, &shown);
  free(used);
  return used != nullptr;
}
