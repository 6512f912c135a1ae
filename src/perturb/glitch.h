// Glitch search after a perturbation pass: which pixels lost precision against the
// current reference, whether there are too many, and which of them becomes the next
// reference.
//
// The two arrays are the error counts and iteration values of the result texture, read
// back as width x height floats with row 0 at the top. glitch_candidates lists the
// glitched pixels, worst first; glitch_choose_ref logs their share and, when it exceeds
// max_glitch, inserts the centre of the first candidate not yet in the set. Reading the
// texture is the caller's business (GL); nothing here touches GL.
//
// Call order: glitch_candidates, glitch_choose_ref, free the list.
#pragma once
#include <gmp.h>
#include <mpfr.h>

#include "perturb/ref_set.h"
#include "view/view.h"

struct glitch_candidate {
  float error;  // the pixel's error count
  float iters;  // the pixel's iteration value
  int column;   // 0 at the left
  int row;      // 0 at the top
};

// The one rule for too many glitched pixels, shared by the glitch search and the report
// status: count of pixels glitched is over limit percent; a share equal to the limit is
// allowed.
bool glitch_over_limit(long count, long pixels, double limit);

// Every pixel with an error count above 0 (not NaN), sorted by error count, larger first,
// then by iteration value, larger first. The list is malloc'd with room for
// width x height entries (the caller frees it); count receives its length. Null when
// memory runs out.
glitch_candidate *glitch_candidates(const float *errors, const float *iters, int width, int height,
                                    int *count);

// Logs "glitched pixels: ..." (INFO) and decides:
//   1  a new reference (the centre of a candidate pixel) was inserted into set;
//   0  the glitched share, in percent of width x height, is within max_glitch, or none;
//  -1  too many glitched pixels, but every candidate's centre is already in set.
// width, height, centre and radius are those of the view the pass rendered.
int glitch_choose_ref(const glitch_candidate *list, int count, ref_set *set, int width, int height,
                      const view *v, double max_glitch);
