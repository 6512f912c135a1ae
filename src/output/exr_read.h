// Reading raw per-pixel results back from an OpenEXR file written with the channels of
// output/exr_channels.h (through the OpenEXR library's C interface), so that saved
// results can be coloured or reprojected again without rendering them anew.
#pragma once

struct exr_raw {
  int width, height;
  float *texels;  // four floats a pixel as the GPU leaves them, bottom row first (malloc'd)
  char *view;     // the view attribute's text, "RE + IM i @ RADIUS" (malloc'd), or null
};

// The file's raw results; false (logged at ERROR with the file's name) when the file
// cannot be read or lacks one of the channels N, NF, DEX, DEY, T. Free with exr_raw_free.
bool exr_read(const char *path, exr_raw *out);
void exr_raw_free(exr_raw *r);
