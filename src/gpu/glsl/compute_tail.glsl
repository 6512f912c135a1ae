// The compute form of a step stage, after the stage's own body and its escaped
// results (*_ida.glsl): an escaped point is written into its pixel of the ida texture
// (where the escaped stage's draw would put it), a running point is kept. Each group
// keeps its running points together, so that points computed side by side stay close
// in the next step; points proved interior
// (n < 0) leave the stream. The least iteration count of the kept points tells how far
// the slowest running point has come (the idle bound counts by it), the largest of the
// escaped ones without errors how far escapes reach (the pass-ending rule waits for it).
#undef main
shared uint group_kept, group_drawn, group_base, group_least, group_most;

void main() {
  uint i = point_first + gl_GlobalInvocationID.x;
  if (gl_LocalInvocationIndex == 0u) {
    group_kept = 0u;
    group_drawn = 0u;
    group_least = 0xffffffffu;
    group_most = 0u;
  }
  barrier();
  bool keep = false;
  uint slot = 0u;
  if (i < point_end) {
    point_at = int(i);
    point_load(i);
    point_step();
    if (!(cne.w <= 0.0)) {
      vec2 window = (point_place(cne) * 0.5 + 0.5) * vec2(picture);
      ivec2 pixel = ivec2(floor(window));
      if (all(greaterThanEqual(pixel, ivec2(0))) && all(lessThan(pixel, picture))) {
#if POINT_KIND == 2
        imageStore(ida_image, pixel, point_ida(cne, zdz, err));
#else
        imageStore(ida_image, pixel, point_ida(cne, zdz));
#endif
      }
      atomicAdd(group_drawn, 1u);
#if POINT_KIND == 2
      bool counted = err == 0.0;  // a glitched point's count says nothing yet
#else
      bool counted = true;
#endif
      if (counted) atomicMax(group_most, uint(min(max(double(cne.z), 0.0), 4294967295.0)));
    } else if (cne.z >= 0.0) {
      keep = true;
      slot = atomicAdd(group_kept, 1u);
      atomicMin(group_least, uint(min(double(cne.z), 4294967295.0)));
    }
  }
  barrier();
  if (gl_LocalInvocationIndex == 0u) {
    group_base = atomicAdd(kept, group_kept);
    atomicAdd(drawn, group_drawn);
    atomicMin(least, group_least);
    atomicMax(most, group_most);
  }
  barrier();
  // Into the dispatch's scratch, from which they follow the step's points kept before.
  if (keep) point_keep(group_base + slot - point_base);
}
