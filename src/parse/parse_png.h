// PNG images that carry their view in tEXt chunks: "Software" naming fathomlens and
// "Title" holding "<re> + <im> i @ <radius>", in either order. Walks the chunks with the
// file's length (zero bytes included), never verifies CRCs, never reads past the end.
//
// One of the parsers that parse_parameters() tries in turn: true when it has set the
// view, false when the file is not of this form or its view is not usable.
#pragma once
#include <cstddef>
#include <gmp.h>
#include <mpfr.h>

#include "view/view.h"

bool parse_png(const char *buffer, size_t length, view *v);
