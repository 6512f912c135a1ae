#include "output/exr_channels.h"

#include <cmath>

static const double turn = 6.283185307179586;

exr_pixel exr_pixel_of(const float texel[4]) {
  exr_pixel p = {EXR_UNESCAPED, 0, 0, 0, 0};
  float count = texel[0];
  if (!(count > 0) || !std::isfinite(count)) return p;
  float whole = std::floor(count);
  p.n = whole >= 4294967295.0f ? EXR_UNESCAPED - 1 : (uint32_t)whole;
  p.nf = count - whole;  // exact: both lie in one binade of the float count
  p.dex = texel[1];      // as the GPU left it, infinite or not, so that it colours alike
  double t = texel[2] / turn;
  t -= std::floor(t);
  p.t = t < 1.0 ? (float)t : 0.0f;
  return p;
}

void exr_pixel_texel(const exr_pixel *p, float texel[4]) {
  bool escaped = p->n != EXR_UNESCAPED;
  texel[0] = escaped ? (float)((double)p->n + p->nf) : 0.0f;
  texel[1] = escaped ? std::hypot(p->dex, p->dey) : 0.0f;
  double angle = p->t * turn;
  texel[2] = escaped ? (float)(angle > turn / 2 ? angle - turn : angle) : 0.0f;
  texel[3] = 0;
}
