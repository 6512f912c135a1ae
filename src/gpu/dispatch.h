// How the points of a compute stage are split into dispatches: one dispatch may have at
// most the context's GL_MAX_COMPUTE_WORK_GROUP_COUNT groups (compute_groups_max, at
// least 65535), of COMPUTE_GROUP points each; one past it draws nothing and leaves the
// stage's points unmade.
#pragma once

// Invocations per work group of the compute shaders.
#define COMPUTE_GROUP 64

// The most points one dispatch of groups_max groups takes (a multiple of COMPUTE_GROUP,
// at most INT_MAX).
int dispatch_points_max(int groups_max);
// One past the last point of the dispatch that starts at point first of count points.
int dispatch_end(int first, int count, int groups_max);
// The groups of a dispatch of n points.
unsigned dispatch_groups(int n);
