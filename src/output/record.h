// Image output: writes a finished picture as a binary PPM whose comment line
// "# fathomlens RE + IM i @ RADIUS" records the view exactly (output/ppm_write.h), or as
// a PNG whose text chunks record it in the same form (output/png_write.h), or as an
// OpenEXR file with the raw results and the view (output/exr_write.h), so that each
// file loads back as a parameter file.
// Call order: record_init; per save record_buffer (allocated at the first save and
// reused), fill it, record_write; record_free at the end of the run.
#pragma once
#include <cstddef>

#include "output/picture.h"

struct record {
  unsigned char *buffer;
  size_t size;
};

void record_init(record *r);
void record_free(record *r);
enum record_format { RECORD_PPM, RECORD_PNG, RECORD_EXR };

// The rows of a width x height RGB picture to be saved under path; null (logged) when
// memory runs out.
unsigned char *record_buffer(record *r, int width, int height, const char *path);

// Saves through safe_file_write (output/safe_file.h): under path, or a suffixed free name
// when path exists. Failures are logged and leave no file. True when the file was saved.
bool record_write(const picture *shown, const char *path, record_format format);

// What stands at a piece's name: nothing, a regular file this program saved there (a
// PPM or PNG that names it), or anything else (a link, even to such a file, a folder, a
// file of other bytes).
enum record_found { RECORD_ABSENT, RECORD_SAVED, RECORD_FOREIGN };
record_found record_find(const char *path);
