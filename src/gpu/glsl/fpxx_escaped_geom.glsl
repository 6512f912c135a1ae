// Computes the results of each escaped point (with its glitch count) and puts it on its
// own pixel; positions are relative to the view centre, whatever the reference.
uniform dvec2 center;
uniform double radius;
uniform double aspect;
uniform double loger2;
uniform double pxs;
layout(points) in;
layout(points, max_vertices = 1) out;
flat in dvec4 cne1[];
#ifdef DE
flat in dvec4 zdz1[];
#else
flat in dvec2 zdz1[];
#endif
flat in double err1[];
flat out vec4 ida1;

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

void main() {
  dvec4 cne = cne1[0];
  if (!(cne.w <= 0.0)) {
    dvec2 z = zdz1[0].xy;
    double z2 = cmag2(z);
    float logz2 = log(float(z2));
    float i = float(1.0 + cne.z - clamp(double(log2(float(logz2 / loger2))), 0.00001, 0.99999));
#ifdef DE
    float d = float(logz2 * modulus_ratio(z, zdz1[0].zw) * pxs);
#else
    float d = 0.0;
#endif
    float a = atan(float(z.y), float(z.x));
    ida1 = vec4(i, d, a, float(err1[0]));
    gl_Position = vec4(vec2((cne.xy - center) / radius * dvec2(aspect, 1.0)), 0.0, 1.0);
    EmitVertex();
    EndPrimitive();
  }
}
