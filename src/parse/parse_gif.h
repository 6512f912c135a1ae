// Fractint GIF images: searches the bytes for the "fractint001" application extension and
// walks its data sub-blocks for a Mandelbrot record (type 0 or 4) whose corner box has a
// finite, non-zero height. The view is the middle of the box, radius half its height, all
// at 53 bits (the file holds doubles). Uses the file's length; logs at DEBUG.
//
// One of the parsers that parse_parameters() tries in turn: true when it has set the
// view, false when the file is not of this form or its view is not usable.
#pragma once
#include <cstddef>
#include <gmp.h>
#include <mpfr.h>

#include "view/view.h"

bool parse_gif(const char *buffer, size_t length, view *v);
