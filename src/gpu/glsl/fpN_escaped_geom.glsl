// One source for both precisions: the build makes the fp32 and the fp64 stage of it
// (cmake/embed_glsl.cmake fills in each precision's types, qualifiers and step length).
// Computes the results of each escaped point (the precision's *_ida.glsl) and puts it on
// its own pixel.
layout(points) in;
layout(points, max_vertices = 1) out;
@flat@in @vec4@ cne1[];
#ifdef DE
@flat@in @vec4@ zdz1[];
#else
@flat@in @vec2@ zdz1[];
#endif
flat out vec3 ida1;
void main() {
  @vec4@ cne = cne1[0];
  if (!(cne.w <= 0.0)) {
    ida1 = point_ida(cne, zdz1[0]).xyz;
    gl_Position = vec4(point_place(cne), 0.0, 1.0);
    EmitVertex();
    EndPrimitive();
  }
}
