flat in vec4 ida;
layout(location = 0, index = 0) out vec4 ida_out;
void main() { ida_out = ida; }
