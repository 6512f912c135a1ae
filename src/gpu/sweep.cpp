#include "gpu/sweep.h"

#include <algorithm>
#include <climits>

#include "gpu/shader.h"

// The locations compute_head.glsl gives its uniforms.
enum { POINT_FIRST = 0, POINT_END = 1, PICTURE = 2, POINT_BASE = 3 };
enum { TEXEL_BYTES = 16 };

void sweep_create(sweep *s) {
  glGenBuffers(1, &s->counts);
  glBindBuffer(GL_SHADER_STORAGE_BUFFER, s->counts);
  glBufferData(GL_SHADER_STORAGE_BUFFER, 4 * sizeof(GLuint), nullptr, GL_DYNAMIC_READ);
  glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
  glGenTextures(1, &s->texels);
  glGenTextures(1, &s->kept_texels);
  s->texel_first = -1;
  s->texel_align = TEXEL_BYTES;
  glGetIntegerv(GL_TEXTURE_BUFFER_OFFSET_ALIGNMENT, &s->texel_align);
  if (s->texel_align < TEXEL_BYTES) s->texel_align = TEXEL_BYTES;
  s->texels_max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &s->texels_max);
}

void sweep_destroy(sweep *s) {
  glDeleteBuffers(1, &s->counts);
  glDeleteTextures(1, &s->texels);
  glDeleteTextures(1, &s->kept_texels);
  s->counts = 0;
  s->texels = 0;
  s->kept_texels = 0;
}

// The scratch as the image the running points are kept in, as many texels of it as a
// dispatch may fill (sweep_points_most).
static void bind_kept_texels(sweep *s) {
  GLint64 bytes = 0;
  glBindBuffer(GL_SHADER_STORAGE_BUFFER, s->scratch);
  glGetBufferParameteri64v(GL_SHADER_STORAGE_BUFFER, GL_BUFFER_SIZE, &bytes);
  glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
  bytes = std::min(bytes, (GLint64)s->texels_max * TEXEL_BYTES) / TEXEL_BYTES * TEXEL_BYTES;
  glBindTexture(GL_TEXTURE_BUFFER, s->kept_texels);
  glTexBufferRange(GL_TEXTURE_BUFFER, GL_RGBA32UI, s->scratch, 0, (GLsizeiptr)bytes);
  glBindTexture(GL_TEXTURE_BUFFER, 0);
  glBindImageTexture(POINTS_IMAGE_UNIT, s->kept_texels, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA32UI);
}

void sweep_begin(sweep *s, GLuint program, GLuint points, int stride, GLuint scratch,
                 GLuint ida_texture, int w, int h) {
  s->program = program;
  s->points = points;
  s->stride = stride;
  s->scratch = scratch;
  s->kept = 0;
  s->ida_texture = ida_texture;
  s->width = w;
  s->height = h;
  s->texel_first =
      stride % TEXEL_BYTES == 0 ? glGetUniformLocation(program, "point_texel_first") : -1;
  const GLuint start[4] = {0, 0, 0xffffffffu, 0};
  glBindBuffer(GL_SHADER_STORAGE_BUFFER, s->counts);
  glBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, sizeof start, start);
  glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
}

// The dispatch's points as texels for a program that reads them so, from an offset the
// context allows (sweep_points_most keeps the range within a buffer texture's size), and
// the scratch for the points it keeps.
static void bind_texels(sweep *s, int first, int end) {
  if (s->texel_first < 0) return;
  bind_kept_texels(s);
  GLintptr from = (GLintptr)first * s->stride, to = (GLintptr)end * s->stride;
  GLintptr offset = from / s->texel_align * s->texel_align;
  glActiveTexture(GL_TEXTURE0 + POINTS_TEXEL_UNIT);
  glBindTexture(GL_TEXTURE_BUFFER, s->texels);
  glTexBufferRange(GL_TEXTURE_BUFFER, GL_RGBA32UI, s->points, offset, to - offset);
  glActiveTexture(GL_TEXTURE0);
  glUniform1i(s->texel_first, (GLint)((from - offset) / TEXEL_BYTES));
}

int sweep_points_most(const sweep *s) {
  if (s->texel_first < 0) return INT_MAX;
  long long bytes = (long long)s->texels_max * TEXEL_BYTES - (s->texel_align - TEXEL_BYTES);
  return (int)std::max(0LL, std::min((long long)INT_MAX, bytes / s->stride));
}

void sweep_do(sweep *s, int first, int end) {
  if (end <= first) return;
  glUseProgram(s->program);
  glUniform1ui(POINT_FIRST, (GLuint)first);
  glUniform1ui(POINT_END, (GLuint)end);
  glUniform2i(PICTURE, s->width, s->height);
  glUniform1ui(POINT_BASE, s->kept);
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, s->points);
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, s->scratch);
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, s->counts);
  glBindImageTexture(0, s->ida_texture, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA32F);
  bind_texels(s, first, end);
  glDispatchCompute(dispatch_groups(end - first), 1, 1);
  // Whatever reads the points, the counts or the picture next sees this dispatch's writes.
  glMemoryBarrier(GL_ALL_BARRIER_BITS);
  glUseProgram(0);
  // The points kept before this dispatch number at most its first: its own kept points
  // land in points it has read already, none that a later dispatch reads.
  GLuint kept = 0;
  glBindBuffer(GL_SHADER_STORAGE_BUFFER, s->counts);
  glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, sizeof kept, &kept);
  glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
  if (kept > s->kept) {
    glBindBuffer(GL_COPY_READ_BUFFER, s->scratch);
    glBindBuffer(GL_COPY_WRITE_BUFFER, s->points);
    glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, (GLintptr)s->kept * s->stride,
                        (GLsizeiptr)(kept - s->kept) * s->stride);
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  }
  s->kept = kept;
}

void sweep_end(sweep *s, int *kept, int *drawn) {
  GLuint counts[4] = {0, 0, 0xffffffffu, 0};
  glBindBuffer(GL_SHADER_STORAGE_BUFFER, s->counts);
  glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, sizeof counts, counts);
  glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
  for (int i = 0; i < 3; ++i) glBindBufferBase(GL_SHADER_STORAGE_BUFFER, i, 0);
  glActiveTexture(GL_TEXTURE0 + POINTS_TEXEL_UNIT);
  glBindTexture(GL_TEXTURE_BUFFER, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindImageTexture(POINTS_IMAGE_UNIT, 0, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA32UI);
  *kept = (int)counts[0];
  *drawn = (int)counts[1];
  s->least = counts[0] > 0 ? (double)counts[2] : -1;
  s->most = counts[1] > 0 ? (double)counts[3] : -1;
}
