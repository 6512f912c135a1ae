// The compute form of the init stage, after its vertex shader.
#undef main

void main() {
  uint i = point_first + gl_GlobalInvocationID.x;
  if (i >= point_count) return;
  c = imageLoad(coordinates, init_pixel(i, picture, lattice));
  point_init();
  point_store(i);
}
