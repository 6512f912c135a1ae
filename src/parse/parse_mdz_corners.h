// mdz settings files, corners form: keys "precision ", "aspect ", "xmin ", "xmax " and
// "ymax " (the last line of each wins). The centre gets the file's precision (refused
// outside 1 .. PARSE_PRECISION_MAX bits); the radius is (xmax - xmin) / (2 aspect) and must
// be valid.
//
// One of the parsers that parse_parameters() tries in turn: true when it has set the
// view, false when the file is not of this form or its view is not usable.
#pragma once
#include <cstddef>
#include <gmp.h>
#include <mpfr.h>

#include "view/view.h"

bool parse_mdz_corners(const char *buffer, size_t length, view *v);
