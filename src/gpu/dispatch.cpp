/*
 * Splits a run of points into dispatches that respect the context's work group limit.
 */
#include "gpu/dispatch.h"

#include <algorithm>
#include <climits>

int dispatch_points_max(int groups_max) {
  long long most = (long long)std::max(groups_max, 1) * COMPUTE_GROUP;
  // 65535 groups give 4194240 points; larger limits are capped at 2147483584, the last multiple of
  // 64 that fits an int.
  return (int)std::min(most, (long long)INT_MAX / COMPUTE_GROUP * COMPUTE_GROUP);
}

int dispatch_end(int first, int count, int groups_max) {
  // For 5000000 points and 65535 groups, the first dispatch ends at 4194240 and the next at
  // 5000000.
  return first + std::min(count - first, dispatch_points_max(groups_max));
}

unsigned dispatch_groups(int n) {
  // Rounds up, so 65 points take 2 groups; the sum is made in long long because n may be near
  // INT_MAX.
  return (unsigned)((n + (long long)COMPUTE_GROUP - 1) / COMPUTE_GROUP);
}
