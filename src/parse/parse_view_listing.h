// The three-line view listing the renderer logs: lines "<re> +", "<im> i" and
// "<radius> @" in any order among other lines (the last of each kind wins).
//
// One of the parsers that parse_parameters() tries in turn: true when it has set the
// view, false when the file is not of this form or its view is not usable.
#pragma once
#include <cstddef>
#include <gmp.h>
#include <mpfr.h>

#include "view/view.h"

bool parse_view_listing(const char *buffer, size_t length, view *v);
