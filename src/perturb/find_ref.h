// The glitch search after a finished perturbation pass: reads the error counts and
// iteration values back from the ida texture (bound on unit 0) and lets the glitch
// module decide whether the image is finished or which pixel becomes the next reference.
#pragma once
#include <mpfr.h>

#include "gpu/gl.h"
#include "perturb/ref_set.h"
#include "view/view.h"

enum { FIND_REF_NO_MEMORY = -2 };

// 1: a new reference was inserted (another pass is needed); 0: the glitched share is
// within max_glitch; -1: too many glitched pixels but all of them served already;
// FIND_REF_NO_MEMORY: the read-back or the candidate list found no memory (nothing
// was judged).
int find_ref(ref_set *set, int width, int height, const view *v, double max_glitch);
// As find_ref, over the texels ida_read gave (null: FIND_REF_NO_MEMORY), for a caller
// that reads them once for more than the search.
int find_ref_in(ref_set *set, const float *texels, int width, int height, const view *v,
                double max_glitch);
