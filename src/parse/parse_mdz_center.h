// mdz settings files, centre form: keys "cx ", "cy ", "size " and "aspect " (the last
// line of each wins); the radius is |size / (2 aspect)|.
//
// One of the parsers that parse_parameters() tries in turn: true when it has set the
// view, false when the file is not of this form or its view is not usable.
#pragma once
#include <cstddef>
#include <gmp.h>
#include <mpfr.h>

#include "view/view.h"

bool parse_mdz_center(const char *buffer, size_t length, view *v);
