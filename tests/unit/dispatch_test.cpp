// The split of a compute stage's points into dispatches: no dispatch has more groups
// than the context allows, the dispatches cover every point once and in order, and a
// limit near the int range does not overflow.
#include "gpu/dispatch.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// The [first, end) ranges of the dispatches of count points.
std::vector<std::pair<int, int>> split(int count, int groups_max) {
  std::vector<std::pair<int, int>> ranges;
  for (int first = 0, end = 0; first < count; first = end) {
    end = dispatch_end(first, count, groups_max);
    ranges.push_back({first, end});
  }
  return ranges;
}

const int G = COMPUTE_GROUP;
const int full = 65535 * G;  // the points of 65535 groups

TEST(dispatch, splits_counts_around_the_group_limit) {
  struct {
    int count, groups_max;
    std::vector<std::pair<int, int>> want;
  } cases[] = {
      {0, 65535, {}},
      {1, 65535, {{0, 1}}},
      {full - 1, 65535, {{0, full - 1}}},
      {full, 65535, {{0, full}}},
      {full + 1, 65535, {{0, full}, {full, full + 1}}},
      // 2048 x 2048 and 3840 x 2160 pictures, one point per pixel.
      {2048 * 2048, 65535, {{0, full}, {full, 2048 * 2048}}},
      {3840 * 2160, 65535, {{0, full}, {full, 3840 * 2160}}},
      {2 * full + 1, 65535, {{0, full}, {full, 2 * full}, {2 * full, 2 * full + 1}}},
      {2 * full, 65535, {{0, full}, {full, 2 * full}}},
      // A context that allows more groups takes the whole picture at once.
      {3840 * 2160, 1 << 20, {{0, 3840 * 2160}}},
      // Small limits: whole groups per dispatch, the last one short.
      {5 * G + 3, 2, {{0, 2 * G}, {2 * G, 4 * G}, {4 * G, 5 * G + 3}}},
      {3, 1, {{0, 3}}},
      {2 * G, 1, {{0, G}, {G, 2 * G}}},
      // A limit near the int range is held to the points an int can count.
      {INT_MAX - 5, INT_MAX, {{0, INT_MAX / G * G}, {INT_MAX / G * G, INT_MAX - 5}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " points, " << c.groups_max << " groups");
    EXPECT_EQ(split(c.count, c.groups_max), c.want);
    for (const auto &range : split(c.count, c.groups_max))
      EXPECT_LE(dispatch_groups(range.second - range.first), (unsigned)c.groups_max);
  }
}

TEST(dispatch, groups_cover_the_points) {
  const struct {
    int points;
    unsigned groups;
  } cases[] = {{0, 0},
               {1, 1},
               {G - 1, 1},
               {G, 1},
               {G + 1, 2},
               {full, 65535},
               {full + 1, 65536},
               {INT_MAX, (unsigned)(((long long)INT_MAX + G - 1) / G)}};
  for (const auto &c : cases) EXPECT_EQ(dispatch_groups(c.points), c.groups) << c.points;
  EXPECT_EQ(dispatch_points_max(65535), full);
  EXPECT_EQ(dispatch_points_max(0), G);  // a limit never read still makes progress
}

}  // namespace
