// Binary PPM output: "P6", the comment line "# fathomlens RE + IM i @ RADIUS" that records
// the view exactly (every number with the digits that give it back), the size, then the
// pixels top row first; the file loads back as a parameter file.
#pragma once
#include <cstdio>

// A safe_file_writer (output/safe_file.h): context points to the picture (output/picture.h).
// False when writing failed.
bool ppm_write(FILE *out, void *context);
