// Spans the viewport; t carries the view coordinates, s the texture coordinates.
uniform float aspect;
in vec4 p;
out vec2 t;
out vec2 s;
void main() {
  gl_Position = vec4(p.x * aspect, p.y, 0.0, 1.0);
  t = p.xy;
  s = p.zw;
}
