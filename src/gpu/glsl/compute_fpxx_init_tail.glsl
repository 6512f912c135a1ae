// The compute form of the fpxx init stage, after its vertex shader: the choice of
// fpxx_init_geom.glsl. Pass 0 keeps every pixel, later passes only those that escaped
// with a glitch count; a kept pixel's texel is reset to unescaped (-|previous iters|).
// Pass 0 keeps the pixels in their order; later passes keep each group's points
// together, as the steps do.
#undef main
shared uint group_kept, group_base;

void main() {
  uint i = point_first + gl_GlobalInvocationID.x;
  if (gl_LocalInvocationIndex == 0u) group_kept = 0u;
  barrier();
  bool keep = false;
  uint slot = 0u;
  if (i < point_count) {
    c = imageLoad(coordinates, init_pixel(i, picture, lattice));
    point_init();
    bool glitched = !(c.w == 0.0);
    bool escaped = c.z > 0.0;
    if (pass == 0 || (escaped && glitched)) {
      keep = true;
      slot = atomicAdd(group_kept, 1u);
      vec2 window = (vec2(c.x * float(aspect), c.y) * 0.5 + 0.5) * vec2(picture);
      imageStore(ida_image, ivec2(floor(window)), vec4(-abs(c.z), 0.0, 0.0, 0.0));
    }
  }
  barrier();
  if (gl_LocalInvocationIndex == 0u) group_base = atomicAdd(kept, group_kept);
  barrier();
  if (keep) {
    cne = cne1;
    zdz = zdz1;
    err = 0.0;
    point_store(pass == 0 ? i : group_base + slot);
  }
}
