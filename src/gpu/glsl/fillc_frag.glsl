// One coordinate record per pixel: view coordinates and the previous iters and error.
uniform sampler2D ida0;
in vec2 t;
in vec2 s;
layout(location = 0, index = 0) out vec4 c;
void main() {
  vec4 ida = texture(ida0, s);
  c = vec4(t.x, t.y, ida.x, ida.w);
}
