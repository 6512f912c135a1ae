// Palettes named on the command line (--palette): a built-in name, a kfr file (its
// colouring, parse/kfr_colour.h) or a palette text file. A palette text file has one
// colour a line, "#rrggbb" (hexadecimal) or "r g b" (decimal, 0 to 255, blanks or commas
// between); blank lines and lines whose "#" is followed by a blank or nothing are
// comments. It holds 1 to COLOURING_STOPS_MAX colours, used in order as the stops of a
// repeating gradient.
#pragma once
#include <cstddef>

#include "view/colouring.h"

// The stops of a palette text (zero-terminated) into c (its name "file"); false with the
// reason ("line 3: ...") in reason, c unchanged.
bool palette_text_parse(const char *text, colouring *c, char *reason, size_t reason_size);

// --palette ARGUMENT into c: a built-in name, else the file (kfr, a saved image with its
// colouring recorded, or text). False after a
// FATAL line that says why; c is then unchanged. A kfr file's fields that cannot be shown
// are named in one WARN line. *whole: the file gave a whole colouring (a kfr file's or a
// saved image's), not only stops.
bool palette_load(const char *argument, colouring *c, bool *whole);

// The colouring the parameter file carries: a kfr file's (its fields that cannot be shown
// named in one WARN line) or a saved image's record (parse/colouring_record.h). False,
// c unchanged, when it carries none or cannot be read again.
bool palette_of_parameter_file(const char *filename, colouring *c);
