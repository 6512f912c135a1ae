// Where one view's picture lies in another's: for a pixel position p = (x, y) of the new
// image (origin at the bottom left, y upward, as GL draws), the same point of the plane
// is at scale * p + (offset_x, offset_y) in the old image. Both images have square
// pixels and a radius of half their height.
#pragma once
#include <gmp.h>
#include <mpfr.h>

#include "view/view.h"

struct view_map {
  double scale;
  double offset_x, offset_y;
};

// False (and the map left alone) when the old picture has nothing to show in the new
// one that a float could place: the views are too far apart, or one scale is too far
// from the other (beyond VIEW_MAP_LIMIT old pixels per new pixel or its inverse).
bool view_map_between(view_map *m, const view *old_view, int old_width, int old_height,
                      const view *new_view, int new_width, int new_height);

#define VIEW_MAP_LIMIT 1e6
