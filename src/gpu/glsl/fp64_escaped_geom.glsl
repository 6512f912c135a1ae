// Computes the results of each escaped point and puts it on its own pixel.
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
flat out vec3 ida1;
void main() {
  dvec4 cne = cne1[0];
  if (!(cne.w <= 0.0)) {
    dvec2 z = zdz1[0].xy;
    double z2 = cmag2(z);
    double logz2 = double(log(float(z2)));
    float iters = float(1.0 + cne.z - clamp(double(log2(float(logz2 / loger2))), 0.00001, 0.99999));
#ifdef DE
    float de = float(logz2 * sqrt(z2 / cmag2(zdz1[0].zw)) * pxs);
#else
    float de = 0.0;
#endif
    float angle = atan(float(z.y), float(z.x));
    ida1 = vec3(iters, de, angle);
    gl_Position = vec4(vec2((cne.xy - center) / radius * dvec2(aspect, 1.0)), 0.0, 1.0);
    EmitVertex();
    EndPrimitive();
  }
}
