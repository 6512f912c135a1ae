// A picture read back from the window, as the image writers get it.
#pragma once
#include <mpfr.h>

struct picture {
  const unsigned char *rows;  // RGB, 3 * width bytes a row, bottom row first (as GL reads)
  int width, height;
  mpfr_srcptr center_re, center_im, radius;  // the view it shows
};
