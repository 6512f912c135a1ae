// Tests: the binary PPM files the program saves, parsed, and how two pictures agree.
#pragma once
#include <cstdio>
#include <string>

// A binary PPM, maximum value 255; of its comment lines the first (the view) is kept, the
// others (a colouring record) skipped.
struct picture {
  bool ok = false;
  std::string comment;  // without "# " and the newline
  int w = 0, h = 0;
  std::string pixels;  // top row first
  const unsigned char *at(int x, int y) const {
    return (const unsigned char *)pixels.data() + 3 * ((size_t)y * w + x);
  }
};

inline picture parse_ppm(const std::string &data) {
  picture p;
  size_t pos = 0;
  auto line = [&](std::string *out) {
    size_t nl = data.find('\n', pos);
    if (nl == std::string::npos) return false;
    *out = data.substr(pos, nl - pos);
    pos = nl + 1;
    return true;
  };
  std::string s;
  if (!line(&s) || s != "P6" || !line(&s)) return p;
  if (s.compare(0, 2, "# ") == 0) {
    p.comment = s.substr(2);
    if (!line(&s)) return p;
  }
  while (s.compare(0, 1, "#") == 0)
    if (!line(&s)) return p;
  if (sscanf(s.c_str(), "%d %d", &p.w, &p.h) != 2 || !line(&s) || s != "255") return p;
  p.pixels = data.substr(pos);
  p.ok = p.w > 0 && p.h > 0 && p.pixels.size() == (size_t)3 * p.w * p.h;
  return p;
}

inline bool is_yellow(const unsigned char *px) {
  return px[0] == 255 && (px[1] == 178 || px[1] == 179) && px[2] == 0;
}

// Fraction of pixels within tolerance of the reference in every channel.
inline double agreement(const picture &a, const picture &b, int tolerance = 16) {
  if (!a.ok || !b.ok || a.w != b.w || a.h != b.h) return 0;
  int good = 0;
  for (size_t i = 0; i < (size_t)a.w * a.h; ++i) {
    bool close = true;
    for (int k = 0; k < 3; ++k) {
      int d = (unsigned char)a.pixels[3 * i + k] - (unsigned char)b.pixels[3 * i + k];
      if (d > tolerance || d < -tolerance) close = false;
    }
    good += close;
  }
  return (double)good / ((double)a.w * a.h);
}
