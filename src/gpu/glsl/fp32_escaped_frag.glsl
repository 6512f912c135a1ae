// (continuous iteration count, distance estimate in pixels, final angle, error 0)
uniform float loger2;
uniform float pxs;
flat in vec4 cne;
#ifdef DE
flat in vec4 zdz;
#else
flat in vec2 zdz;
#endif
layout(location = 0, index = 0) out vec4 ida;
void main() {
  vec2 z = zdz.xy;
  float z2 = cmag2(z);
  float logz2 = log(z2);
  float iters = 1.0 + cne.z - clamp(log2(logz2 / loger2), 0.00001, 0.99999);
#ifdef DE
  float de = logz2 * sqrt(z2 / cmag2(zdz.zw)) * pxs;
#else
  float de = 0.0;
#endif
  ida = vec4(iters, de, atan(z.y, z.x), 0.0);
}
