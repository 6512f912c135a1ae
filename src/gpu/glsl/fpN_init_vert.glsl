// One source for both precisions: the build makes the fp32 and the fp64 stage of it
// (cmake/embed_glsl.cmake fills in each precision's types, qualifiers and step length).
uniform @real@ radius;
uniform @vec2@ center;
#ifndef COMPUTE
in vec4 c;
@flat@out @vec4@ cne;
#ifdef DE
@flat@out @vec4@ zdz;
#else
@flat@out @vec2@ zdz;
#endif
#endif
void main() {
  cne = @vec4@(radius * @vec2@(c.xy) + center, 0.0, 0.0);
#ifdef DE
  zdz = @vec4@(0.0);
#else
  zdz = @vec2@(0.0);
#endif
}
