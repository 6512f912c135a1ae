// What both approximation-table stages (fpxx_bla and fpxx_deep, fpxx_rebase_vert.glsl)
// read of the shape of their orbit and table and of the escape radius: the uniforms,
// copies of them for the rounds, and the search of the radii.
//
// The radii come apart from the table, as log2 R in floats (rounded down a little), four
// levels to a texel: group g holds levels 4g + 1 .. 4g + 4 of the entries that start at
// steps k divisible by 2^(4g + 1), k = 0 .. orbit_length - 2, one texel per k, group 0
// first; levels that do not start at k, or do not exist, read -inf. The table is a
// binary tree in order (bla_tree_place): the entry of level l that starts at k is at
// bla_tree_at(l, k).
uniform samplerBuffer bla_radii;
uniform int orbit_length;
uniform bool orbit_final;
uniform int bla_levels;
uniform int detect;
uniform double detect_rows;  // pixels per unit of cne.xy (cycle_tries)

// The uniforms the rounds read, copied once per point by rounds_load: llvmpipe reads a
// uniform inside a branch or a loop lane by lane, as a gather, and the compiler folds a
// plain copy of one back into the rounds. Copies made under a condition that it cannot
// decide (copies_kept: a point's index is never negative) stay copies.
uniform double er2;

bool copies_kept() { return point_index() >= 0; }

struct bla_rounds {
  double er2;
  int length;     // orbit_length
  bool complete;  // orbit_final
  int levels;     // bla_levels
};
bla_rounds rounds;

void rounds_load() {
  bool kept = copies_kept();
  rounds.er2 = kept ? er2 : 0.0;
  rounds.length = kept ? orbit_length : 0;
  rounds.complete = kept ? orbit_final : true;
  rounds.levels = kept ? bla_levels : 0;
}

// The table's place of the entry of level l > 0 that starts at step k; for level 0 (no
// entry) a place before k's, read in vain.
int bla_tree_at(int level, int k) { return k + ((1 << level) >> 1) - 1; }

// The valid levels of the entries starting at step k for a |z| of log2 lz: 1 .. the
// result (0 for none). Their radii do not grow with the level (an entry that would reach
// past the orbit has radius 0), so they are counted four at a time; group g starts where
// group g - 1's texels, one per start k <= length - 2, end (bla_radii_group_texels).
int radii_valid(int k, float lz) {
  int level = 0;
  int group = 0;
  for (int g = 0; 4 * g < rounds.levels; ++g) {
    int shift = 4 * g + 1;
    if ((k & ((1 << shift) - 1)) != 0) break;
    bvec4 ok = lessThan(vec4(lz), texelFetch(bla_radii, group + (k >> shift)));
    int valid = int(ok.x) + int(ok.y) + int(ok.z) + int(ok.w);
    level += valid;
    if (valid < 4) break;
    group += ((rounds.length - 2) >> shift) + 1;
  }
  return level;
}
