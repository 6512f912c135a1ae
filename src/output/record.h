// PPM output: reads the window's current picture back and writes it as a binary PPM
// whose comment line "# fathomlens RE + IM i @ RADIUS" records the view exactly, so the
// file loads back as a parameter file.
// Call order: record_init; record_write_ppm per save (the read-back buffer is allocated
// at the first save and reused); record_free at the end of the run.
#pragma once
#include <cstddef>
#include <mpfr.h>

struct record {
  unsigned char *buffer;
  size_t size;
};

void record_init(record *r);
void record_free(record *r);
// Saves through safe_file_write (output/safe_file.h): under path, or a suffixed free name
// when path exists. Failures are logged and leave no file. True when the file was saved.
bool record_write_ppm(record *r, const char *path, int width, int height, const mpfr_t center_re,
                      const mpfr_t center_im, const mpfr_t radius);
