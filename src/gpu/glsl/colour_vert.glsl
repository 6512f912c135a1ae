uniform float aspect;
layout(location = 0) in vec4 pt;
out vec2 t;
void main() {
  gl_Position = vec4(aspect * pt.x, pt.y, 0.0, 1.0);
  t = pt.zw;
}
