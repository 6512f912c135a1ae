// Tiled rendering: an image columns x rows windows large, with the starting view's centre
// and radius (the radius spans half the large image's height), cut into window-sized
// tiles. Each tile's view makes its render exactly one piece of the large image: the
// centre is the middle of the tile in the large image and the radius is the large radius
// divided by rows, so every tile has the large image's scale and tiles meet without gap.
//
// Call order: tiling_start; tiling_next before every tile, left to right within a row,
// rows top to bottom (false once all are done; start again for another use); tiling_end.
#pragma once
#include <gmp.h>
#include <mpfr.h>

#include "view/view.h"

struct tiling {
  int width;  // one tile, the window size
  int height;
  view tile;   // the current tile's view
  int column;  // current tile from 0 at the left; -1 before the first
  int row;     // from 0 at the top
  int columns;
  int rows;
  view large;  // the large image's view
};

// Copies the large image's view (each number keeps the given one's precision).
void tiling_start(tiling *t, int columns, int rows, int width, int height, const view *v);
// Advances to the next tile, computes its view and logs it; false after the last.
bool tiling_next(tiling *t);
void tiling_end(tiling *t);
