// PNG output through libpng: 8-bit RGB, the top row first, with two text chunks that
// make the file a parameter file: "Software" exactly "fathomlens" and "Title" the view
// as "RE + IM i @ RADIUS", every number with the digits that give it back exactly (the
// form of the PPM comment line).
#pragma once
#include <cstdio>

// A safe_file_writer (output/safe_file.h): context points to the picture (output/picture.h).
// False when encoding or writing failed; the reason is logged at ERROR.
bool png_write(FILE *out, void *context);
