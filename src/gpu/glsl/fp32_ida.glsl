// What an escaped fp32 point leaves in its pixel, and where that pixel is; shared by
// the escaped stage and the compute form of the step.
uniform vec2 center;
uniform float radius;
uniform float aspect;
uniform float loger2;
uniform float pxs;

// The point's place in normalised device coordinates.
vec2 point_place(vec4 cne) { return (cne.xy - center) / radius * vec2(aspect, 1.0); }

// (continuous iteration count, distance estimate in pixels, angle, error 0): the angle is
// the direction of the distance estimate (z / dz, for the slopes' light) with DE, the
// final angle of z without.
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
  // The direction of z / dz (0 where dz gives none), dz scaled so that nothing overflows.
  float m = max(abs(zdz.z), abs(zdz.w));
  vec2 u = zdz.zw / m;
  bool none = !(m > 0.0) || isinf(m);
  float angle = none ? 0.0 : atan(z.y * u.x - z.x * u.y, z.x * u.x + z.y * u.y);
#else
  float de = 0.0;
  float angle = atan(z.y, z.x);
#endif
  return vec4(iters, de, angle, 0.0);
}
