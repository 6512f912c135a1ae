double cmag2(dvec2 z) { return dot(z, z); }
dvec2 csqr(dvec2 z) { return dvec2(z.x * z.x - z.y * z.y, 2.0 * z.x * z.y); }
dvec2 cmul(dvec2 z, dvec2 w) { return dvec2(z.x * w.x - z.y * w.y, z.x * w.y + z.y * w.x); }
dvec2 cdiv(dvec2 z, dvec2 w) { return dvec2(z.x * w.x + z.y * w.y, z.y * w.x - z.x * w.y) / cmag2(w); }

// The cycle proof of complex32.glsl in double precision.
bool cycle_attracts(dvec4 m, double h) {
  double k = 4.0 * m.w;
  return k * m.x <= h * m.z * m.z && m.y + 2.0 * k * m.x / m.z <= 1.0 - 1.0 / 256.0;
}

void cycle_orbit(dvec2 c, dvec2 w, int p, out dvec2 g, out dvec2 d1, out dvec4 m) {
  dvec2 z = w, d2 = dvec2(0.0);
  d1 = dvec2(1.0, 0.0);
  for (int j = 0; j < p; ++j) {
    d2 = 2.0 * (csqr(d1) + cmul(z, d2));
    d1 = 2.0 * cmul(z, d1);
    z = csqr(z) + c;
  }
  g = z - w;
  m = dvec4(length(g), length(d1), length(d1 - dvec2(1.0, 0.0)), length(d2));
}

bool cycle_caught(dvec2 c, dvec2 w, int p) {
  dvec2 g, d1;
  dvec4 m;
  cycle_orbit(c, w, p, g, d1, m);
  if (!cycle_attracts(m, 0.25)) return false;
  for (int k = 0; k < CYCLE_NEWTON_STEPS; ++k) {
    w -= cdiv(g, d1 - dvec2(1.0, 0.0));
    cycle_orbit(c, w, p, g, d1, m);
  }
  return cycle_attracts(m, 1.0 / 1024.0);
}
