/*
 * Ranks the pixels with a positive error count and picks the next reference from them. The list is
 * sorted once, and the choice walks it from the front, so the worst pixel whose centre is not yet
 * in the set wins. Both steps need the same width and height, which turn a row and column back
 * into a point.
 */
#include "perturb/glitch.h"

#include <cmath>
#include <cstdlib>

#include "base/log.h"
#include "view/view.h"

// Descending by iteration value; a NaN value sorts last so that the order stays total.
static int glitch_compare_iters(float a, float b) {
  bool a_nan = std::isnan(a), b_nan = std::isnan(b);
  if (a_nan || b_nan) return (int)a_nan - (int)b_nan;
  // The result is 1 when a is smaller, so comparing 10 with 20 puts 20 first.
  return (a < b) - (a > b);
}

static int glitch_compare(const void *pa, const void *pb) {
  const glitch_candidate *a = (const glitch_candidate *)pa;
  const glitch_candidate *b = (const glitch_candidate *)pb;
  if (a->error != b->error) return a->error < b->error ? 1 : -1;
  return glitch_compare_iters(a->iters, b->iters);
}

static double glitch_percent(long count, long pixels) { return 100.0 * count / pixels; }

bool glitch_over_limit(long count, long pixels, double limit) {
  // The negated >= makes a NaN on either side count as over the limit.
  return !(limit >= glitch_percent(count, pixels));
}

glitch_candidate *glitch_candidates(const float *errors, const float *iters, int width, int height,
                                    int *count) {
  size_t pixels = (size_t)width * (size_t)height;
  // An empty picture still asks for one entry, because malloc(0) may return null, which callers
  // take for exhausted memory.
  glitch_candidate *list = (glitch_candidate *)malloc((pixels ? pixels : 1) * sizeof *list);
  *count = 0;
  if (!list) return nullptr;
  int k = 0;
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column) {
      size_t i = (size_t)row * (size_t)width + (size_t)column;
      // A NaN error fails this test too, so glitch_compare never meets one and its order stays
      // consistent.
      if (errors[i] > 0) list[k++] = glitch_candidate{errors[i], iters[i], column, row};
    }
  if (k > 0) qsort(list, (size_t)k, sizeof *list, glitch_compare);
  *count = k;
  return list;
}

int glitch_choose_ref(const glitch_candidate *list, int count, ref_set *set, int width, int height,
                      const view *v, double max_glitch) {
  int pixels = width * height;
  log_message(LOG_INFO, "glitched pixels: %8d/%d (%f%%)\n", count, pixels,
              glitch_percent(count, pixels));
  if (count == 0 || !glitch_over_limit(count, pixels, max_glitch)) return 0;
  mpfr_t x, y;
  mpfr_init2(x, 53);
  mpfr_init2(y, 53);
  // Stays -1 when the loop finds each candidate's centre already in the set.
  int result = -1;
  for (int i = 0; i < count; ++i) {
    // The added 0.5 moves from the pixel's corner to its centre.
    pixel_to_complex(x, y, width, height, v, list[i].column + 0.5, list[i].row + 0.5);
    if (!ref_set_contains(set, x, y)) {
      ref_set_insert(set, x, y);
      result = 1;
      break;
    }
  }
  mpfr_clear(x);
  mpfr_clear(y);
  return result;
}
