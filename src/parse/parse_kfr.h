// kfr location files: keys "Re: ", "Im: " and "Zoom: " (the last line of each wins). The
// radius is 2 / zoom and the imaginary part is negated (the file's axis points down).
//
// One of the parsers that parse_parameters() tries in turn: true when it has set the
// view, false when the file is not of this form or its view is not usable.
#pragma once
#include <cstddef>
#include <gmp.h>
#include <mpfr.h>

#include "view/view.h"

bool parse_kfr(const char *buffer, size_t length, view *v);
