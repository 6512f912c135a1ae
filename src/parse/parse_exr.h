// OpenEXR files that carry their view in the string attribute "fathomlens" of their
// (first) header, as "RE + IM i @ RADIUS". Walks the header's attributes with the file's
// length, never reads past the end; the pixels are not read.
//
// One of the parsers that parse_parameters() tries in turn: true when it has set the
// view, false when the file is not of this form or its view is not usable.
#pragma once
#include <cstddef>
#include <gmp.h>
#include <mpfr.h>

#include "view/view.h"

bool parse_exr(const char *buffer, size_t length, view *v);
