// The fp32 and fp64 escaped stages' results, as their geometry shader computed them
// (error 0).
flat in vec3 ida1;
layout(location = 0, index = 0) out vec4 ida;
void main() { ida = vec4(ida1, 0.0); }
