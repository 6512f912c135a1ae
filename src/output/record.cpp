#include "output/record.h"

#include <cstdio>
#include <cstdlib>

#include "base/log.h"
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

unsigned char *record_buffer(record *r, int width, int height, const char *path) {
  size_t bytes = 3 * (size_t)width * (size_t)height;
  if (!r->buffer || r->size != bytes) {
    free(r->buffer);
    r->buffer = (unsigned char *)malloc(bytes);
    r->size = r->buffer ? bytes : 0;
    if (!r->buffer) {
      log_message(LOG_ERROR, "couldn't allocate %zu bytes to save: %s\n", bytes, path);
      return nullptr;
    }
  }
  return r->buffer;
}

bool record_write(const picture *shown, const char *path, record_format format) {
  picture copy = *shown;  // the writers take a context they do not change
  char *used = safe_file_write(path, format == RECORD_PNG ? png_write : ppm_write, &copy);
  free(used);
  return used != nullptr;
}
