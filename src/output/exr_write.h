// OpenEXR output through the OpenEXR library's C interface: the picture's R, G, B and
// its raw per-pixel results in the channels of output/exr_channels.h, scan lines top row
// first, ZIP-compressed, with the view in a string attribute so that the file loads back
// as a parameter file.
#pragma once
#include <cstdio>

// A safe_file_writer (output/safe_file.h): context points to the picture
// (output/picture.h), whose raw texels must be set. False when encoding or writing
// failed; the reason is logged at ERROR.
bool exr_write(FILE *out, void *context);
