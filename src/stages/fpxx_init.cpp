/*
 * Turns coordinate records into fpxx points by one of two routes, picked afresh in each
 * fpxx_init_do. The transform-feedback route draws from buffers[0] into buffers[1]; the compute
 * route writes its points into buffers[0] and reads their number back from a small storage buffer.
 * Both share one set of uniforms, so their locations follow whichever program runs. The caller has
 * to look for the points in the buffer that belongs to the route taken.
 */
#include "stages/fpxx_init.h"

#include "base/log.h"
#include "glsl_sources.h"
#include "gpu/shader.h"
#include "gpu/stage.h"

static const char *const varyings[] = {"cne", "zdz", "err"};

static const stage_program program = {
    "fpxx_init", glsl_fpxx_init_vert, glsl_fpxx_init_geom, glsl_fpxx_init_frag, 3, varyings,
    nullptr};
static const compute_program compute = {"fpxx_init compute",         POINTS_FPXX,
                                        glsl_fpxx_init_vert,         nullptr,
                                        glsl_compute_fpxx_init_head, glsl_compute_fpxx_init_tail};
// The location compute_fpxx_init_head.glsl gives its picture size (its point count is at
// stage_dispatch's location 0).
enum { PICTURE = 2 };

// The locations in the program that runs, once it is built.
static void locate(fpxx_init *s) {
  s->radius = glGetUniformLocation(s->run, "radius");
  s->center = glGetUniformLocation(s->run, "center");
  s->aspect = glGetUniformLocation(s->run, "aspect");
  s->pass = glGetUniformLocation(s->run, "pass");
  s->lattice_at = glGetUniformLocation(s->run, "lattice");
  // Only the transform-feedback program has its records bound as a vertex attribute; the compute
  // form reads them through an image, so it gets -1.
  s->c = s->run == s->program ? glGetAttribLocation(s->program, "c") : -1;
}

void fpxx_init_create(fpxx_init *s) {
  stage_create(s, &program, &compute);
  // 0 marks the count buffer as not made yet; run_compute makes it on first use and keeps it for
  // later passes.
  s->counts = 0;
  s->lattice = 1;
}

void fpxx_init_destroy(fpxx_init *s) {
  stage_release(s);
  if (s->counts) glDeleteBuffers(1, &s->counts);
  s->counts = 0;
}

// The compute form: dispatches over every coordinate record; returns the points kept.
static int run_compute(fpxx_init *s, int all, GLuint points, GLuint coordinates,
                       const fpxx_frame *f, GLuint ida_texture) {
  GLuint kept = 0;
  if (!s->counts) {
    glGenBuffers(1, &s->counts);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, s->counts);
    glBufferData(GL_SHADER_STORAGE_BUFFER, 2 * sizeof kept, nullptr, GL_DYNAMIC_READ);
  }
  glBindBuffer(GL_SHADER_STORAGE_BUFFER, s->counts);
  // kept is still 0 here, so this clears the count that the previous pass left in the buffer.
  glBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, sizeof kept, &kept);
  glUniform2i(PICTURE, f->width, f->height);
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, s->counts);
  glBindImageTexture(0, ida_texture, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA32F);
  stage_bind_coordinates_image(coordinates);
  stage_dispatch(all, 0, points);
  glBindBuffer(GL_SHADER_STORAGE_BUFFER, s->counts);
  // Reading the count back makes the CPU wait until the dispatch has finished.
  glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, sizeof kept, &kept);
  glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, 0);
  return (int)kept;
}

void fpxx_init_do(fpxx_init *s, int *count, const GLuint buffers[2], GLuint coordinates,
                  GLuint query, int pass, const fpxx_frame *f, GLuint ida_texture) {
  GLuint before = s->run;
  stage_choose_run(s);
  // Uniform locations hold for one program only, so a change of route needs a new lookup.
  if (s->run != before) locate(s);
  double offset[2];
  fpxx_offset("init", f->v, f->ref, offset);
  bool compute = s->run != s->program;
  int all = stage_lattice_points(f->width, f->height, compute ? s->lattice : 1);
  if (!compute) stage_bind_coordinates(s->vao, buffers[0], s->c);
  glUseProgram(s->run);
  glUniform1i(s->pass, pass);
  // A radius too small for a double would become 0 here, which is why deep views must arrive
  // already scaled by fpxx_deep_scaled_view.
  glUniform1d(s->radius, mpfr_get_d(f->v->radius, MPFR_RNDN));
  glUniform2d(s->center, offset[0], offset[1]);
  // Height over width, divided as doubles: 1280 x 720 gives 0.5625, where integer division would
  // give 0.
  glUniform1d(s->aspect, (double)f->height / (double)f->width);
  if (compute) glUniform1i(s->lattice_at, s->lattice > 1 ? s->lattice : 1);
  if (!compute)
    *count = stage_capture(s->program, s->vao, all, buffers[1], query, false);
  else
    *count = run_compute(s, all, buffers[0], coordinates, f, ida_texture);
  glUseProgram(0);
  log_message(LOG_DEBUG, "init active_count: %d -> %d\n", all, *count);
  log_message(LOG_DEBUG, "VBO init: %d -> %d\n", (int)buffers[0], (int)buffers[1]);
}
