// One source for both precisions: the build makes the fp32 and the fp64 stage of it
// (cmake/embed_glsl.cmake fills in each precision's types, qualifiers and step length).
in @vec4@ cne0;
@flat@out @vec4@ cne1;
#ifdef DE
in @vec4@ zdz0;
@flat@out @vec4@ zdz1;
#else
in @vec2@ zdz0;
@flat@out @vec2@ zdz1;
#endif
void main() {
  cne1 = cne0;
  zdz1 = zdz0;
}
