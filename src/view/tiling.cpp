#include "view/tiling.h"

#include "app/log.h"
#include "view/view.h"

void tiling_start(tiling *t, int columns, int rows, int width, int height, const view *v) {
  mpfr_inits2(53, t->tile_center_re, t->tile_center_im, t->tile_radius, t->center_re,
              t->center_im, t->radius, (mpfr_ptr)0);
  t->width = width;
  t->height = height;
  t->column = -1;
  t->row = 0;
  t->columns = columns;
  t->rows = rows;
  view_number_copy(t->center_re, v->re);
  view_number_copy(t->center_im, v->im);
  view_number_copy(t->radius, v->radius);
}

bool tiling_next(tiling *t) {
  if (t->row >= t->rows) return false;  // finished; stays so until started again
  t->column += 1;
  if (t->column >= t->columns) {
    t->column = 0;
    t->row += 1;
    if (t->row >= t->rows) return false;
  }
  pixel_to_complex(t->tile_center_re, t->tile_center_im, t->width * t->columns,
                   t->height * t->rows, t->center_re, t->center_im, t->radius,
                   (t->column + 0.5) * t->width, (t->row + 0.5) * t->height);
  mpfr_div_si(t->tile_radius, t->radius, t->rows, MPFR_RNDN);
  log_message(LOG_INFO, "tile %4d/%d\n", t->columns * t->row + t->column + 1,
              t->columns * t->rows);
  return true;
}

void tiling_end(tiling *t) {
  mpfr_clears(t->tile_center_re, t->tile_center_im, t->tile_radius, t->center_re,
              t->center_im, t->radius, (mpfr_ptr)0);
}
