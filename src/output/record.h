// Image output: reads a picture back from a framebuffer and writes it as a binary PPM
// whose comment line "# fathomlens RE + IM i @ RADIUS" records the view exactly
// (output/ppm_write.h), or as a PNG whose text chunks record it in the same form
// (output/png_write.h), so that either file loads back as a parameter file.
// Call order: record_init; record_write per save (the read-back buffer is allocated at
// the first save and reused); record_free at the end of the run.
#pragma once
#include <cstddef>
#include <mpfr.h>

#include "gpu/gl.h"
#include "view/view.h"

struct record {
  unsigned char *buffer;
  size_t size;
};

void record_init(record *r);
void record_free(record *r);
enum record_format { RECORD_PPM, RECORD_PNG };

// Saves through safe_file_write (output/safe_file.h): under path, or a suffixed free name
// when path exists. Failures are logged and leave no file. True when the file was saved.
// The picture is the width x height at the origin of framebuffer's read buffer.
bool record_write(record *r, GLuint framebuffer, const char *path, record_format format,
                  int width, int height, const view *v);
