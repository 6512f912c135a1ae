#include "perturb/find_ref.h"

#include <cstdlib>

#include "gpu/ida_read.h"
#include "perturb/glitch.h"

float *read_ida_channel(int width, int height, GLenum channel) {
  // Core profiles have no GL_ALPHA read-back format: read RGBA and take the channel.
  int component = channel == GL_ALPHA ? 3 : 0;
  float *texels = ida_read(width, height);
  float *result = (float *)malloc((size_t)width * height * sizeof(float));
  if (!texels || !result) {
    free(texels);
    free(result);
    return nullptr;
  }
  for (int i = 0; i < height; ++i) {
    const float *row = texels + 4 * (size_t)(height - 1 - i) * width;
    for (int j = 0; j < width; ++j) result[(size_t)i * width + j] = row[4 * j + component];
  }
  free(texels);
  return result;
}

int find_ref(ref_set *set, int width, int height, const view *v, double max_glitch) {
  float *errors = read_ida_channel(width, height, GL_ALPHA);
  float *iters = read_ida_channel(width, height, GL_RED);
  if (!errors || !iters) {
    free(errors);
    free(iters);
    return FIND_REF_NO_MEMORY;
  }
  int count = 0;
  glitch_candidate *list = glitch_candidates(errors, iters, width, height, &count);
  free(errors);
  free(iters);
  if (!list) return FIND_REF_NO_MEMORY;
  int result = glitch_choose_ref(list, count, set, width, height, v, max_glitch);
  free(list);
  return result;
}
