// A finished picture, as the image writers get it.
#pragma once
#include <mpfr.h>

#include "view/colouring.h"
#include "view/view.h"

struct picture {
  const unsigned char *rows;  // RGB, 3 * width bytes a row, bottom row first (as GL reads)
  int width, height;
  const struct view *view;  // the view it shows
  // The raw results under it, four floats a pixel as the GPU leaves them, bottom row
  // first; only an EXR file needs them (null otherwise).
  const float *raw;
  // Its colouring, recorded in the file so that it loads back with it; null for the
  // classic look, which older files have and which is recorded by its absence.
  const colouring *colour;
};
