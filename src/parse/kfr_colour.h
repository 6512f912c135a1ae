// The colouring a kfr location file carries: its colour list (Colors) and the settings
// that shape it. What each field does here:
//   Colors         the palette's stops, "r,g,b," each 0 to 255 (numbers past the last
//                  whole colour are left out and the field named)
//   ColorMethod    0 standard, 1 square root, 2 cube root, 3 logarithm of the count;
//                  5 to 8 the distance estimate (-log of it); others: standard, named
//   IterDiv        density: one palette cycle is 1024 * IterDiv units of the value
//   ColorOffset    offset: ColorOffset / 1024 cycles
//   Smooth         1 the continuous count, 0 integer bands
//   Flat           1 each stop a flat band
//   InteriorColor  the interior's colour
//   Slopes, SlopePower, SlopeRatio, SlopeAngle   the light of the slopes
//   Differences    7 (analytic) is the distance estimate this program computes; other
//                  ways of taking it from neighbours are named when DE is used
// Fields set to something this program cannot show (a custom GLSL colouring, textures,
// multiple colour waves, phase strength, sRGB blending, another power or formula,
// another smoothing or bailout) are listed in unsupported, so that the caller names them.
#pragma once
#include <cstddef>

#include "view/colouring.h"

// True when the file is a kfr file with a colour list; c is then the file's colouring
// (its other fields as colouring_init leaves them). unsupported gets the names of the
// fields that cannot be shown, ", " between them (empty when none).
bool kfr_colour_parse(const char *buffer, size_t length, colouring *c, char *unsupported,
                      size_t unsupported_size);
