// Fractint parameter entries, centre form: the entry's first "center-mag=" setting gives
// x/y/magnification; the radius is 1 / magnification. Extra fields (Fractint's
// x-magnification, rotation, skew) are cut off with a DEBUG warning. The entry is the one
// named entry, or the first Mandelbrot entry with coordinates (parse_ppar_entry.h). Logs
// at DEBUG.
//
// One of the parsers that parse_parameters() tries in turn: true when it has set the
// view, false when the file is not of this form or its view is not usable.
#pragma once
#include <cstddef>
#include <gmp.h>
#include <mpfr.h>

#include "view/view.h"

bool parse_ppar1(const char *buffer, size_t length, const char *entry, view *v);
