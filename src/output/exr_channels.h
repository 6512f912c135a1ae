// The raw per-pixel results in OpenEXR files, in the channels of the common deep-zoom
// EXR convention: N (unsigned int) the whole iterations and NF (float) the fraction of
// the continuous iteration count, DEX and DEY (float) the distance estimate in pixels as
// a vector (this program computes its length only: DEX holds it as the GPU left it,
// infinite included, DEY is 0), T (float)
// the final angle as a fraction of a turn in [0, 1), beside the picture's R, G, B
// (float, 0 to 1). A pixel that never escaped has N = EXR_UNESCAPED and NF, DEX, DEY,
// T 0. The view is the string attribute EXR_VIEW_ATTRIBUTE, "RE + IM i @ RADIUS".
//
// The conversions between those channels and the raw texels the GPU leaves (four floats
// a pixel: continuous count, 0 when unescaped; distance estimate; angle in radians;
// glitch count) live here, so that the writer and the reader agree.
#pragma once
#include <cstdint>

enum : uint32_t { EXR_UNESCAPED = 0xFFFFFFFFu };
#define EXR_VIEW_ATTRIBUTE "fathomlens"

struct exr_pixel {
  uint32_t n;
  float nf, dex, dey, t;
};

// A texel as the channels hold it.
exr_pixel exr_pixel_of(const float texel[4]);
// The channels back as a texel (glitch count 0: the channels do not hold it).
void exr_pixel_texel(const exr_pixel *p, float texel[4]);
