// The view as the command-line option that reproduces it: "--view X Y R".
#pragma once
#include <gmp.h>
#include <mpfr.h>

#include "view/view.h"

// Each number gets the digits that bring it back exactly when the option is read: the
// option reads the centre at center_precision of the radius and the radius at 53 bits,
// so a coordinate is written with enough digits for the larger of that and its own
// precision. A malloc'd string to free, or null when memory runs out. The radius must
// be valid.
char *view_option_text(const view *v);

// The digits after the point that view_option_text writes for each number: every saved
// file records the view with them too ("%.*Re"), so that it loads back exactly.
struct view_digits {
  int re, im, radius;
};
view_digits view_text_digits(const view *v);
