// PPM output: reads the window's current picture back and writes it as a binary PPM
// whose comment line "# fathomlens RE + IM i @ RADIUS" records the view exactly, so the
// file loads back as a parameter file.
// Call order: record_init; record_write_ppm per save (the read-back buffer is allocated
// at the first save and reused); record_free at the end of the run.
#pragma once
#include <mpfr.h>

struct record {
  unsigned char *buffer;
  int size;
};

void record_init(record *r);
void record_free(record *r);
// Failures are logged; the run goes on. Returns true when the whole file was written.
bool record_write_ppm(record *r, const char *path, int width, int height, const mpfr_t center_re,
                      const mpfr_t center_im, const mpfr_t radius);
