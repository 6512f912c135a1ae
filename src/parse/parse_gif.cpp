#include "parse/parse_gif.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "parse/parse.h"

// Offsets within the data of a sub-block that holds a Fractint record.
enum {
  GIF_TYPE = 10,
  GIF_COORDS = 12,  // xmin, xmax, ymin, ymax, then the Julia parameter
  GIF_VERSION = 78,
  GIF_RECORD_END = 80,  // the first data offset past every field read
};

static unsigned read_le16(const unsigned char *p) { return p[0] | (unsigned)p[1] << 8; }

static double read_le_double(const unsigned char *p) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | p[i];
  double d;
  memcpy(&d, &bits, sizeof d);
  return d;
}

// The record whose tag starts at data; true with the view when it is an acceptable
// Mandelbrot record.
static bool gif_record(const unsigned char *data, double *x, double *y, double *r) {
  unsigned version = read_le16(data + GIF_VERSION);
  unsigned type = read_le16(data + GIF_TYPE);
  log_message(LOG_DEBUG, "fractint gif Fractal\n");
  log_message(LOG_DEBUG, "fractint gif version %d\n", (int)version);
  log_message(LOG_DEBUG, "fractint gif type %d\n", (int)type);
  if (type != 0 && type != 4)
    return parse_refuse("GIF: the Fractint record's fractal type %u is not Mandelbrot (0 or 4)",
                        type);
  double c[6];
  for (int i = 0; i < 6; ++i) c[i] = read_le_double(data + GIF_COORDS + 8 * i);
  log_message(LOG_DEBUG, "fractint gif coords %e %e %e %e %e %e\n", c[0], c[1], c[2], c[3], c[4],
              c[5]);
  *x = (c[0] + c[1]) * 0.5;
  *y = (c[2] + c[3]) * 0.5;
  *r = std::fabs(c[3] - c[2]) * 0.5;
  log_message(LOG_DEBUG, "fractint gif xyz %.20e %.20e %e\n", *x, *y, *r);
  // A box of zero height, or one that is infinite or not a number, is no view: skip it
  // and go on searching.
  return (*r > 0 && std::isfinite(*r) && std::isfinite(*x) && std::isfinite(*y)) ||
         parse_refuse("GIF: the Fractint record's corners give no valid view");
}

bool parse_gif(const char *buffer, size_t length, view *v) {
  const unsigned char *file = (const unsigned char *)buffer;
  if (length < 3 || memcmp(file, "GIF", 3) != 0) return false;
  log_message(LOG_DEBUG, "fractint gif GIF\n");
  if (length <= 11) return false;
  // Sub-block chains of different identifiers can merge; the walk from a size byte
  // depends on nothing else, so a position already walked without success is a dead end.
  // This keeps the search linear in the file size. Without the memory, walk everything.
  unsigned char *walked = (unsigned char *)calloc(length / 8 + 1, 1);
  bool found = false;
  double x = 0, y = 0, r = 0;
  for (size_t s = 0; s + 12 <= length && !found; ++s) {
    if (memcmp(file + s, "fractint001", 11) != 0) continue;
    log_message(LOG_DEBUG, "fractint gif fractint001\n");
    // Every field read lies below q + 1 + GIF_RECORD_END, so q + 81 < length keeps it
    // inside the file.
    for (size_t q = s + 11; q + 1 + GIF_RECORD_END < length && file[q] != 0 && !found;
         q += file[q] + 1) {
      if (walked) {
        if (walked[q / 8] & (1u << (q % 8))) break;
        walked[q / 8] |= (unsigned char)(1u << (q % 8));
      }
      if (memcmp(file + q + 1, "Fractal", 8) == 0) found = gif_record(file + q + 1, &x, &y, &r);
    }
  }
  free(walked);
  if (!found) return parse_refuse("GIF: no Fractint record of a Mandelbrot view");
  mpfr_set_prec(v->re, 53);
  mpfr_set_prec(v->im, 53);
  mpfr_set_prec(v->radius, 53);
  mpfr_set_d(v->re, x, MPFR_RNDN);
  mpfr_set_d(v->im, y, MPFR_RNDN);
  mpfr_set_d(v->radius, r, MPFR_RNDN);
  return true;
}
