// Fractint parameter entries, centre form: the first line beginning with "center-mag="
// gives x/y/magnification; the radius is 1 / magnification. Extra fields (Fractint's
// x-magnification, rotation, skew) are cut off with a DEBUG warning. Logs at DEBUG.
//
// One of the parsers that parse_parameters() tries in turn: true when it has set the
// view, false when the file is not of this form or its view is not usable.
#pragma once
#include <cstddef>
#include <gmp.h>
#include <mpfr.h>

bool parse_ppar1(const char *buffer, size_t length, mpfr_t cx, mpfr_t cy, mpfr_t radius);
