// Fractint parameter entries, corners form: the first line beginning with "corners=" gives
// xmin/xmax/ymin/ymax (further fields, as in the rotated form, are ignored). Centre the
// middle of the box from 256-bit corners, radius half its height. Logs at DEBUG.
//
// One of the parsers that parse_parameters() tries in turn: true when it has set the
// view, false when the file is not of this form or its view is not usable.
#pragma once
#include <cstddef>
#include <gmp.h>
#include <mpfr.h>

bool parse_ppar(const char *buffer, size_t length, mpfr_t cx, mpfr_t cy, mpfr_t radius);
