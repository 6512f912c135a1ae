// How far a step's points have come, read back from their records: the least iteration
// count of the running points (e <= 0, n >= 0) and the largest of the escaped ones (e > 0)
// without errors (a glitched point's count says nothing yet), as the compute pipeline's
// step counts them (gpu/sweep.h), so that rules decided on them come out the same on both
// pipelines.
#pragma once
#include "gpu/gl.h"
#include "gpu/stage.h"

struct points_extent {
  double least;  // -1 when no point runs
  double most;   // -1 when none escaped without errors
};

// The extent of the first count records of kind in buffer (counts capped at 2^32 - 1 and
// taken whole, as the compute step takes them). Waits for the GPU.
points_extent points_extent_read(GLuint buffer, int count, point_kind kind);
