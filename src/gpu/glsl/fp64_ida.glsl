// What an escaped fp64 or fpxx point leaves in its pixel (an fpxx point with its glitch
// count), and where that pixel is; shared by the escaped stages and the compute forms of
// the steps. fpxx positions are relative to the view centre, whatever the reference.
uniform dvec2 center;
uniform double radius;
uniform double aspect;
uniform double loger2;
uniform double pxs;

// The point's place in normalised device coordinates.
vec2 point_place(dvec4 cne) { return vec2((cne.xy - center) / radius * dvec2(aspect, 1.0)); }

// (continuous iteration count, distance estimate in pixels, angle, error 0): the angle is
// the direction of the distance estimate (z / dz, for the slopes' light) with DE, the
// final angle of z without.
#ifdef DE
// The direction of z / dz, scaled first so that no square of dz overflows; 0 where dz
// is 0 or infinite and gives no direction.
float de_angle(dvec2 z, dvec2 dz) {
  double m = max(abs(dz.x), abs(dz.y));
  if (!(m > 0.0) || isinf(m)) return 0.0;
  vec2 u = vec2(dz / m);
  vec2 w = vec2(z);
  return atan(w.y * u.x - w.x * u.y, w.x * u.x + w.y * u.y);
}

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
  float angle = de_angle(z, zdz.zw);
#else
  float de = 0.0;
  float angle = atan(float(z.y), float(z.x));
#endif
  return vec4(iters, de, angle, 0.0);
}

// |z| / |dz| without squaring |dz|: at depths beyond about 1e-150 the derivative's
// squared modulus overflows a double while the quotient is still representable. A zero
// or infinite derivative takes the plain quotient of the squares (inf and 0), since
// scaling by an infinite m would turn it into NaN.
double modulus_ratio(dvec2 z, dvec2 dz) {
  double m = max(abs(dz.x), abs(dz.y));
  if (!(m > 0.0) || isinf(m)) return sqrt(cmag2(z) / cmag2(dz));
  dvec2 u = dz / m;
  return sqrt(cmag2(z)) / (m * sqrt(cmag2(u)));
}

#ifdef DE
vec4 point_ida(dvec4 cne, dvec4 zdz, double err) {
#else
vec4 point_ida(dvec4 cne, dvec2 zdz, double err) {
#endif
  dvec2 z = zdz.xy;
  double z2 = cmag2(z);
  float logz2 = log(float(z2));
  float i = float(1.0 + cne.z - clamp(double(log2(float(logz2 / loger2))), 0.00001, 0.99999));
#ifdef DE
  float d = float(logz2 * modulus_ratio(z, zdz.zw) * pxs);
  float a = de_angle(z, zdz.zw);
#else
  float d = 0.0;
  float a = atan(float(z.y), float(z.x));
#endif
  return vec4(i, d, a, float(err));
}
