// What an escaped fp32 point leaves in its pixel, and where that pixel is; shared by
// the escaped stage and the compute form of the step.
uniform vec2 center;
uniform float radius;
uniform float aspect;
uniform float loger2;
uniform float pxs;

// The point's place in normalised device coordinates.
vec2 point_place(vec4 cne) { return (cne.xy - center) / radius * vec2(aspect, 1.0); }

// (continuous iteration count, distance estimate in pixels, final angle, error 0)
#ifdef DE
vec4 point_ida(vec4 cne, vec4 zdz) {
#else
vec4 point_ida(vec4 cne, vec2 zdz) {
#endif
  vec2 z = zdz.xy;
  float z2 = cmag2(z);
  float logz2 = log(z2);
  float iters = 1.0 + cne.z - clamp(log2(logz2 / loger2), 0.00001, 0.99999);
#ifdef DE
  float de = logz2 * sqrt(z2 / cmag2(zdz.zw)) * pxs;
#else
  float de = 0.0;
#endif
  return vec4(iters, de, atan(z.y, z.x), 0.0);
}
