// Own PPM images: a file whose first line is "P6" and whose second line is the comment
// "# fathomlens <re> + <im> i @ <radius>" that the image writer puts there. Only the
// header text is read, never the pixels. Centre at center_precision of the radius.
//
// One of the parsers that parse_parameters() tries in turn: true when it has set the
// view, false when the file is not of this form or its view is not usable.
#pragma once
#include <cstddef>
#include <gmp.h>
#include <mpfr.h>

#include "view/view.h"

bool parse_ppm(const char *buffer, size_t length, view *v);
