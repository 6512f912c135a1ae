#include "output/record.h"

#include <cstdio>
#include <cstdlib>

#include "app/log.h"
#include "gpu/gl.h"

void record_init(record *r) {
  r->buffer = nullptr;
  r->size = 0;
}

void record_free(record *r) {
  free(r->buffer);
  record_init(r);
}

bool record_write_ppm(record *r, const char *path, int width, int height, const mpfr_t center_re,
                      const mpfr_t center_im, const mpfr_t radius) {
  size_t row_bytes = 3 * (size_t)width;
  size_t bytes = row_bytes * (size_t)height;
  if (!r->buffer || (size_t)r->size != bytes) {
    free(r->buffer);
    r->buffer = (unsigned char *)malloc(bytes);
    r->size = r->buffer ? (int)bytes : 0;
    if (!r->buffer) {
      log_message(LOG_ERROR, "couldn't allocate %zu bytes to save: %s\n", bytes, path);
      return false;
    }
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, r->buffer);
  FILE *out = fopen(path, "wb");
  if (!out) {
    log_message(LOG_ERROR, "couldn't open output file: %s\n", path);
    return false;
  }
  fprintf(out, "P6\n");
  mpfr_fprintf(out, "# fathomlens %Re + %Re i @ %Re\n", center_re, center_im, radius);
  fprintf(out, "%d %d\n255\n", width, height);
  fflush(out);
  // GL delivers the bottom row first; the file starts with the top row.
  for (int y = height - 1; y >= 0; --y) {
    if (fwrite(r->buffer + (size_t)y * row_bytes, row_bytes, 1, out) != 1) {
      log_message(LOG_ERROR, "error writing to file: %s\n", path);
      fflush(out);
      fclose(out);
      return false;
    }
  }
  bool ok = fflush(out) == 0;
  ok = fclose(out) == 0 && ok;
  if (!ok) {
    log_message(LOG_ERROR, "error writing to file: %s\n", path);
    return false;
  }
  log_message(LOG_NOTICE, "saved: %s\n", path);
  return true;
}
