// The benchmarks' reader of the binary PPM files the program saves.
#pragma once

#include <cstdio>
#include <vector>

// A binary PPM's size and pixels (a comment line after the magic is skipped).
static inline bool read_ppm(const char *path, int *w, int *h, std::vector<unsigned char> *rgb) {
  FILE *f = fopen(path, "rb");
  if (!f) return false;
  char magic[3] = {0};
  int max = 0;
  bool ok = fscanf(f, "%2s ", magic) == 1;
  int c = fgetc(f);
  if (c == '#')
    while (c != '\n' && c != EOF) c = fgetc(f);
  else
    ungetc(c, f);
  ok = ok && fscanf(f, "%d %d %d", w, h, &max) == 3 && fgetc(f) != EOF;
  if (ok) {
    rgb->resize((size_t)*w * *h * 3);
    ok = fread(rgb->data(), 1, rgb->size(), f) == rgb->size();
  }
  fclose(f);
  return ok;
}
