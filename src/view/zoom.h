// Zoom sequences: F frames about one fixed centre, the radius halving from frame to
// frame. The sequence starts wide, whatever the starting radius: frame k (from 0) has
// radius 2^(7-k), so 128, 64, 32, ... The centre keeps the starting precision throughout.
//
// Call order: zoom_start; zoom_next before every frame (false once all are done, with
// frame == frames and the last frame's radius kept); zoom_end.
#pragma once
#include <gmp.h>
#include <mpfr.h>

#include "view/view.h"

struct zoom {
  struct view view;  // the radius at 53 bits
  int frame;         // current frame from 0; -1 before the first
  int frames;
};

// Copies the centre (each number keeps the given one's precision); radius 256, frame -1.
void zoom_start(zoom *z, int frames, const mpfr_t center_re, const mpfr_t center_im);
// Advances to the next frame, halves the radius and logs it; false after the last.
bool zoom_next(zoom *z);
void zoom_end(zoom *z);
