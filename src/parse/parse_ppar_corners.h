// Fractint parameter entries, corners form: the entry's first "corners=" setting gives
// xmin/xmax/ymin/ymax (further fields, as in the rotated form, are ignored). Centre the
// middle of the box from 256-bit corners, radius half its height. The entry is the one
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

bool parse_ppar(const char *buffer, size_t length, const char *entry, view *v);
