// The results of each escaped point (fp32_ida.glsl).
flat in vec4 cne;
#ifdef DE
flat in vec4 zdz;
#else
flat in vec2 zdz;
#endif
layout(location = 0, index = 0) out vec4 ida;
void main() { ida = point_ida(cne, zdz); }
