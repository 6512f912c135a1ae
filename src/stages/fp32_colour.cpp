/*
 * Colours the raw results in the ida texture into an offscreen picture and copies that picture to
 * the window. Two pictures take turns: shown indexes the one being drawn, and the other can serve
 * as the kept picture, placed through a map, while the new one is unfinished. fp32_colour_resize
 * must set the size before the first draw; after that a draw, a show and a keep follow one
 * another, the keep swapping the pictures' roles. Two variants of the program exist, with and
 * without masking, each with its own uniform locations.
 */
#include "stages/fp32_colour.h"

#include <cmath>
#include <cstring>

#include "glsl_sources.h"
#include "gpu/shader.h"
#include "gpu/stage.h"

// Texture units of the kept picture and the palette's stops (0 holds the ida texture, 2
// the reference orbit, 3 to 5 the approximation table's buffers).
enum { KEPT_UNIT = 1, STOPS_UNIT = 6 };

static const stage_program program = {"fp32_colour", glsl_colour_vert, nullptr, glsl_colour_frag, 0,
                                      nullptr,       nullptr};

// A name the program does not have gives location -1, which the glUniform calls ignore, so one
// list serves both variants.
static void locate(GLuint p, fp32_colour_uniforms *u) {
  u->aspect = glGetUniformLocation(p, "aspect");
  u->ida0 = glGetUniformLocation(p, "ida0");
  u->errs = glGetUniformLocation(p, "errs");
  u->dims = glGetUniformLocation(p, "dims");
  u->thickness = glGetUniformLocation(p, "thickness");
  u->kept0 = glGetUniformLocation(p, "kept0");
  u->kept_map = glGetUniformLocation(p, "kept_map");
  u->kept_dims = glGetUniformLocation(p, "kept_dims");
  u->has_kept = glGetUniformLocation(p, "has_kept");
  u->settled = glGetUniformLocation(p, "settled");
  u->use_palette = glGetUniformLocation(p, "use_palette");
  u->de_shading = glGetUniformLocation(p, "de_shading");
  u->stops0 = glGetUniformLocation(p, "stops0");
  u->stop_count = glGetUniformLocation(p, "stop_count");
  u->method = glGetUniformLocation(p, "method");
  u->smooth_count = glGetUniformLocation(p, "smooth_count");
  u->flat_bands = glGetUniformLocation(p, "flat_bands");
  u->density = glGetUniformLocation(p, "density");
  u->offset = glGetUniformLocation(p, "offset");
  u->interior = glGetUniformLocation(p, "interior");
  u->slopes = glGetUniformLocation(p, "slopes");
  u->light = glGetUniformLocation(p, "light");
  u->slope_power = glGetUniformLocation(p, "slope_power");
  u->slope_ratio = glGetUniformLocation(p, "slope_ratio");
  u->samples_at = glGetUniformLocation(p, "samples");
  u->lattice_at = glGetUniformLocation(p, "lattice");
}

// The uniforms that only the size sets, of program p with uniforms u.
static void set_size(const fp32_colour *s, GLuint p, const fp32_colour_uniforms *u) {
  glUseProgram(p);
  // Height over width, divided as doubles because both are integers: 1280x720 gives 0.5625.
  glUniform1f(u->aspect, (float)(1.0 / ((double)s->width / s->height)));
  glUniform1i(u->ida0, 0);
  glUniform1i(u->kept0, KEPT_UNIT);
  glUniform1i(u->stops0, STOPS_UNIT);
  glUniform2i(u->dims, s->width, s->height);
  glUseProgram(0);
}

// The program of the next draw, the one without masking built when first needed (the
// masking one where it fails to build).
static GLuint draw_program(fp32_colour *s, const fp32_colour_uniforms **u) {
  *u = &s->at[0];
  // at[0] belongs to the masking program and at[1] to the plain one; the program returned and *u
  // must always be a pair.
  if (!s->glitch_free) return s->program;
  if (!s->plain) {
    s->plain = shader_create_tf("fp32_colour without masking", "#define GLITCH_FREE 1\n",
                                glsl_colour_vert, nullptr, glsl_colour_frag, 0, nullptr);
    GLint linked = GL_FALSE;
    if (s->plain) glGetProgramiv(s->plain, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
      // Deleting program 0 does nothing, so this also covers a creation that returned 0. Clearing
      // glitch_free keeps later draws from trying the build again until it is set anew.
      glDeleteProgram(s->plain);
      s->plain = 0;
      s->glitch_free = false;
      return s->program;
    }
    locate(s->plain, &s->at[1]);
    // Before the first resize the size is 0 and there is no aspect to compute; fp32_colour_resize
    // then sets both programs.
    if (s->width > 0) set_size(s, s->plain, &s->at[1]);
  }
  *u = &s->at[1];
  return s->plain;
}

void fp32_colour_create(fp32_colour *s) {
  stage_create(s, &program);
  stage_ready(s);
  locate(s->program, &s->at[0]);
  s->plain = 0;
  s->glitch_free = false;
  s->lattice = 1;
  glGenTextures(1, &s->stops);
  s->stops_loaded_count = 0;
  glGenBuffers(1, &s->vbo);
  glBindBuffer(GL_ARRAY_BUFFER, s->vbo);
  // Room for the 16 floats of the quad that fp32_colour_resize writes.
  glBufferData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glGenFramebuffers(1, &s->framebuffer);
  glGenTextures(2, s->pictures);
  for (int i = 0; i < 2; ++i) {
    glBindTexture(GL_TEXTURE_2D, s->pictures[i]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A width of 0 marks a picture without storage: it cannot be kept, and the first draw into it
    // allocates it.
    s->picture_width[i] = s->picture_height[i] = 0;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  s->shown = 0;
  s->width = s->height = 0;
  s->samples = 1;
  s->kept = false;
  // The identity map: scale 1 and no offset.
  s->map[0] = 1;
  s->map[1] = s->map[2] = 0;
}

void fp32_colour_destroy(fp32_colour *s) {
  stage_release(s);
  if (s->plain) glDeleteProgram(s->plain);
  s->plain = 0;
  glDeleteBuffers(1, &s->vbo);
  glDeleteFramebuffers(1, &s->framebuffer);
  glDeleteTextures(2, s->pictures);
  glDeleteTextures(1, &s->stops);
}

void fp32_colour_resize(fp32_colour *s, int texture_width, int texture_height, int w, int h) {
  s->width = w;
  s->height = h;
  set_size(s, s->program, &s->at[0]);
  if (s->plain) set_size(s, s->plain, &s->at[1]);
  // The quad spans -A to A across and -1 to 1 up. Its texture coordinates stop at the used part of
  // the ida texture: 1280x720 in a 2048x1024 texture gives A = 1.78, W = 0.625 and H = 0.703.
  float A = (float)((double)w / h);
  float W = (float)((double)w / texture_width);
  float H = (float)((double)h / texture_height);
  // Four vertices of x, y, s, t in triangle strip order: bottom left, bottom right, top left, top
  // right.
  const float quad[16] = {-A, -1, 0, 0, A, -1, W, 0, -A, 1, 0, H, A, 1, W, H};
  glBindVertexArray(s->vao);
  glBindBuffer(GL_ARRAY_BUFFER, s->vbo);
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof quad, quad);
  // The vertex array records the buffer bound at this call, so the buffer must still be bound here
  // and can be unbound afterwards.
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
  glEnableVertexAttribArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
}

// Makes the picture just drawn the kept one, to be placed by m. With a null m the roles still
// swap, but the next draws ignore the old picture.
void fp32_colour_keep(fp32_colour *s, const view_map *m) {
  int old = s->shown;
  s->kept = m && s->picture_width[old] > 0;
  s->shown = 1 - old;
  if (!s->kept) return;
  // The scale is a ratio, but the offsets are in raw pixels and are divided at the draw: an offset
  // of 10 at 2 samples becomes 5.
  s->map[0] = (float)m->scale;
  s->map[1] = (float)m->offset_x;
  s->map[2] = (float)m->offset_y;
}

// The picture being drawn at the image's size, attached to the framebuffer.
static void attach_picture(fp32_colour *s) {
  int i = s->shown;
  // The raw results are samples times larger each way: 2560x1440 at 2 samples makes a 1280x720
  // picture.
  int w = s->width / s->samples, h = s->height / s->samples;
  glBindFramebuffer(GL_FRAMEBUFFER, s->framebuffer);
  if (s->picture_width[i] != w || s->picture_height[i] != h) {
    glBindTexture(GL_TEXTURE_2D, s->pictures[i]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    s->picture_width[i] = w;
    s->picture_height[i] = h;
  }
  // Attached anew at each draw, because fp32_colour_keep changes which picture is drawn.
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->pictures[i], 0);
  GLenum buffer = GL_COLOR_ATTACHMENT0;
  glDrawBuffers(1, &buffer);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glViewport(0, 0, w, h);
}

// The stops texture holds c's stops (uploaded only when they changed).
static void load_stops(fp32_colour *s, const colouring *c) {
  int n = c->stop_count;
  // Bound before the comparison, since the draw needs the texture on its unit even when nothing is
  // uploaded.
  glBindTexture(GL_TEXTURE_2D, s->stops);
  if (n == s->stops_loaded_count && memcmp(s->stops_loaded, c->stops, 3 * (size_t)n) == 0) return;
  // n must not exceed COLOURING_STOPS_MAX. Each stop's three bytes are widened to RGBA with an
  // opaque alpha.
  unsigned char texels[4 * COLOURING_STOPS_MAX];
  for (int i = 0; i < n; ++i) {
    memcpy(texels + 4 * i, c->stops[i], 3);
    texels[4 * i + 3] = 255;
  }
  // The default minifying filter expects mipmaps, which this one-level texture does not have.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, n, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  memcpy(s->stops_loaded, c->stops, 3 * (size_t)n);
  s->stops_loaded_count = n;
}

// The colouring record's uniforms u; their program is in use.
static void set_colouring(fp32_colour *s, const fp32_colour_uniforms *u, const colouring *c) {
  // A palette without stops counts as none, and shading then falls back to the distance estimate
  // whatever c->shading says.
  bool palette = c->shading != SHADING_DE && c->stop_count > 0;
  glUniform1i(u->use_palette, palette);
  glUniform1i(u->de_shading, !palette || c->shading == SHADING_BOTH);
  glUniform1i(u->stop_count, c->stop_count);
  glUniform1i(u->method, c->method);
  glUniform1i(u->smooth_count, c->smooth);
  glUniform1i(u->flat_bands, c->flat);
  glUniform1f(u->density, (float)c->density);
  glUniform1f(u->offset, (float)c->offset);
  // The classic interior is exactly what the shader always had.
  if (c->interior_set)
    glUniform3f(u->interior, c->interior[0] / 255.0f, c->interior[1] / 255.0f,
                c->interior[2] / 255.0f);
  else
    glUniform3f(u->interior, 1.0f, 0.7f, 0.0f);
  glUniform1i(u->slopes, c->slopes);
  // Degrees become a unit direction: 0 gives (1, 0) and 90 gives (0, 1).
  double a = c->slope_angle * M_PI / 180;
  glUniform2f(u->light, (float)std::cos(a), (float)std::sin(a));
  glUniform1f(u->slope_power, (float)c->slope_power);
  // The ratio is held in percent: 50 reaches the shader as 0.5.
  glUniform1f(u->slope_ratio, (float)(c->slope_ratio / 100));
  if (!palette) return;
  glActiveTexture(GL_TEXTURE0 + STOPS_UNIT);
  load_stops(s, c);
  glActiveTexture(GL_TEXTURE0);
}

void fp32_colour_do(fp32_colour *s, GLuint ida_texture, const colouring *c, bool errs,
                    float thickness, bool settled) {
  s->samples = c->samples > 1 ? c->samples : 1;
  // The render's stages draw into its raw results at the viewport they were given, which
  // a picture samples times smaller must not leave behind.
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  // Comes before the texture bindings below, because reallocating a picture clears the active
  // unit's binding. It also reads s->samples, set above.
  attach_picture(s);
  int k = 1 - s->shown;
  glActiveTexture(GL_TEXTURE0 + KEPT_UNIT);
  glBindTexture(GL_TEXTURE_2D, s->pictures[k]);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, ida_texture);
  const fp32_colour_uniforms *u = nullptr;
  // draw_program can leave no program in use after a first build, so its result is made current
  // before any uniform is set.
  glUseProgram(draw_program(s, &u));
  glUniform1i(u->errs, errs);
  glUniform1f(u->thickness, thickness);
  glUniform1i(u->settled, settled);
  set_colouring(s, u, c);
  glUniform1i(u->samples_at, s->samples);
  glUniform1i(u->lattice_at, s->lattice > 1 ? s->lattice : 1);
  glUniform1i(u->has_kept, s->kept);
  // The map is in the raw results' pixels; the kept picture is drawn in the picture's.
  glUniform3f(u->kept_map, s->map[0], s->map[1] / (float)s->samples, s->map[2] / (float)s->samples);
  // The kept picture has its own size, which differs from the new one's after a resize or a change
  // of samples.
  glUniform2f(u->kept_dims, (float)s->picture_width[k], (float)s->picture_height[k]);
  glBindVertexArray(s->vao);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindVertexArray(0);
  glUseProgram(0);
  // Units 1 and 6 are released and unit 0 is left active; the ida texture stays bound there.
  glActiveTexture(GL_TEXTURE0 + KEPT_UNIT);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0 + STOPS_UNIT);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void fp32_colour_show(fp32_colour *s) {
  // Copies the picture last attached by a draw, not the one s->shown names, so the result is the
  // same just after fp32_colour_keep.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, s->framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  int w = s->width / s->samples, h = s->height / s->samples;
  // Both rectangles have the same size, so pixels are copied one to one and nothing is filtered.
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
