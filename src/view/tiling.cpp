/*
 * Steps one view across a grid of tiles in row order, working out each tile's centre from the
 * unchanged large view, so rounding does not build up from tile to tile.
 */
#include "view/tiling.h"

#include "base/log.h"
#include "view/view.h"

void tiling_start(tiling *t, int columns, int rows, int width, int height, const view *v) {
  view_init(&t->tile);
  view_init(&t->large);
  t->width = width;
  t->height = height;
  t->column = -1;
  t->row = 0;
  t->columns = columns;
  t->rows = rows;
  view_copy(&t->large, v);
}

bool tiling_next(tiling *t) {
  if (t->row >= t->rows) return false;  // finished; stays so until started again
  t->column += 1;
  if (t->column >= t->columns) {
    t->column = 0;
    t->row += 1;
    if (t->row >= t->rows) return false;
  }
  // The half steps give the tile's middle: with 2 columns of width 16, column 1 is centred at x =
  // 24 of 32.
  pixel_to_complex(t->tile.re, t->tile.im, t->width * t->columns, t->height * t->rows, &t->large,
                   (t->column + 0.5) * t->width, (t->row + 0.5) * t->height);
  mpfr_div_si(t->tile.radius, t->large.radius, t->rows, MPFR_RNDN);
  log_message(LOG_INFO, "tile %4d/%d\n", t->columns * t->row + t->column + 1, t->columns * t->rows);
  return true;
}

void tiling_end(tiling *t) {
  view_clear(&t->tile);
  view_clear(&t->large);
}
