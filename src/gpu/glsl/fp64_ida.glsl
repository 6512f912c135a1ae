// What an escaped fp64 point leaves in its pixel, and where that pixel is; shared by
// the escaped stage and the compute form of the step.
uniform dvec2 center;
uniform double radius;
uniform double aspect;
uniform double loger2;
uniform double pxs;

// The point's place in normalised device coordinates.
vec2 point_place(dvec4 cne) { return vec2((cne.xy - center) / radius * dvec2(aspect, 1.0)); }

// (continuous iteration count, distance estimate in pixels, final angle, error 0)
#ifdef DE
vec4 point_ida(dvec4 cne, dvec4 zdz) {
#else
vec4 point_ida(dvec4 cne, dvec2 zdz) {
#endif
  dvec2 z = zdz.xy;
  double z2 = cmag2(z);
  double logz2 = double(log(float(z2)));
  float iters = float(1.0 + cne.z - clamp(double(log2(float(logz2 / loger2))), 0.00001, 0.99999));
#ifdef DE
  float de = float(logz2 * sqrt(z2 / cmag2(zdz.zw)) * pxs);
#else
  float de = 0.0;
#endif
  float angle = atan(float(z.y), float(z.x));
  return vec4(iters, de, angle, 0.0);
}
