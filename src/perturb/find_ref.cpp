#include "perturb/find_ref.h"

#include <cstdlib>

#include "gpu/ida_read.h"
#include "perturb/glitch.h"

// Channel component of texels (RGBA, rows bottom first) as a w x h array, row 0 at the top.
static float *channel_of(const float *texels, int width, int height, int component) {
  float *result = (float *)malloc((size_t)width * height * sizeof(float));
  if (!result) return nullptr;
  for (int i = 0; i < height; ++i) {
    const float *row = texels + 4 * (size_t)(height - 1 - i) * width;
    for (int j = 0; j < width; ++j) result[(size_t)i * width + j] = row[4 * j + component];
  }
  return result;
}

// Core profiles have no GL_ALPHA read-back format: read RGBA and take the channel.
static int component_of(GLenum channel) { return channel == GL_ALPHA ? 3 : 0; }

int find_ref(ref_set *set, int width, int height, const view *v, double max_glitch) {
  // One read-back for both channels.
  float *texels = ida_read(width, height);
  int result = find_ref_in(set, texels, width, height, v, max_glitch);
  free(texels);
  return result;
}

int find_ref_in(ref_set *set, const float *texels, int width, int height, const view *v,
                double max_glitch) {
  float *errors = texels ? channel_of(texels, width, height, component_of(GL_ALPHA)) : nullptr;
  float *iters = texels ? channel_of(texels, width, height, component_of(GL_RED)) : nullptr;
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
