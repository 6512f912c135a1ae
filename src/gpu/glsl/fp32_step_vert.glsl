// Advances a point by up to FP32_STEP_ITERS iterations; n = -1 marks a point proved
// interior at its first step.
uniform float er2;
in vec4 cne0;
out vec4 cne;
#ifdef DE
in vec4 zdz0;
out vec4 zdz;
#else
in vec2 zdz0;
out vec2 zdz;
#endif

bool interior(vec2 c) {
  float a = c.x - 0.25;
  float q = a * a + c.y * c.y;
  if (q * (q + a) < 0.25 * c.y * c.y) return true;
  float b = c.x + 1.0;
  return b * b + c.y * c.y < 0.0625;
}

void main() {
  vec2 c = cne0.xy;
  float n = cne0.z;
  float e = cne0.w;
  vec2 z = zdz0.xy;
#ifdef DE
  vec2 dz = zdz0.zw;
#endif
  if (n == 0.0 && interior(c)) {
    n = -1.0;
  } else if (n >= 0.0) {
    int i = 0;
    for (; i < FP32_STEP_ITERS; ++i) {
      if (!(e <= 0.0)) break;
#ifdef DE
      dz = 2.0 * cmul(z, dz) + vec2(1.0, 0.0);
#endif
      z = csqr(z) + c;
      e = cmag2(z) - er2;
    }
    n += float(i);
  }
  cne = vec4(c, n, e);
#ifdef DE
  zdz = vec4(z, dz);
#else
  zdz = z;
#endif
}
