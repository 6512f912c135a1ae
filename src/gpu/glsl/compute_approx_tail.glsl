// The compute form of the fpxx approximation stage, after its vertex shader.
#undef main

void main() {
  uint i = point_first + gl_GlobalInvocationID.x;
  if (i >= point_count) return;
  uint b = i * uint(POINT_STRIDE);
  c0 = point_vec2(src[b], src[b + 1u]);
  point_approx();
  point_store(i);
}
