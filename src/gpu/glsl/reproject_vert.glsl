// A quad over the whole viewport, from the vertex number alone.
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  gl_Position = vec4(2.0 * corner - 1.0, 0.0, 1.0);
}
