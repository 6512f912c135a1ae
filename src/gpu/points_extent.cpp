/*
 * Maps the records for reading and folds them in one pass into a least and a most count. An
 * extreme that no record supplies stays -1, as both do when count is not positive or the mapping
 * fails.
 */
#include "gpu/points_extent.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// A count as the compute step's atomics keep it: whole, within 0 .. 2^32 - 1.
static double whole_count(double n) { return std::floor(std::min(std::max(n, 0.0), 4294967295.0)); }

points_extent points_extent_read(GLuint buffer, int count, point_kind kind) {
  points_extent x = {-1, -1};
  if (count <= 0) return x;
  point_layout l = point_layout_of(kind);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const unsigned char *p = (const unsigned char *)glMapBufferRange(
      GL_ARRAY_BUFFER, 0, (GLsizeiptr)l.stride * count, GL_MAP_READ_BIT);
  if (p) {
    for (int i = 0; i < count; ++i, p += l.stride) {
      double n, e;
      if (l.doubles) {
        memcpy(&n, p + 16, 8);
        memcpy(&e, p + 24, 8);
      } else {
        float f[2];
        memcpy(f, p + 8, 8);
        n = f[0];
        e = f[1];
      }
      double err = 0;
      if (l.err_offset >= 0) memcpy(&err, p + l.err_offset, 8);
      // Written as a negation so that a NaN e takes the escaped branch too.
      if (!(e <= 0.0)) {
        if (err == 0.0) x.most = std::max(x.most, whole_count(n));
      } else if (n >= 0.0) {
        double w = whole_count(n);
        // The -1 start would win the min, so the first running point replaces it.
        x.least = x.least < 0 ? w : std::min(x.least, w);
      }
    }
    glUnmapBuffer(GL_ARRAY_BUFFER);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return x;
}
