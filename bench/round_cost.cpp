// Where a round of the rebasing step (fpxx_bla, compute pipeline) spends its time, on the
// pixels of a real deep view: the view's reference and table as a render makes them, the
// pixels' offsets laid out as the init stage leaves them, then the first STEPS steps of a
// pass through the step's compute program in fixed slices (no cycle detection). Each
// variant is the program with one piece of a round done twice: the second copy reads at
// an index offset by an integer uniform that is 0 and is added in times 0, so the
// variant computes the same points with the same control flow and its extra time is
// what that piece costs. Other variants change how many rounds a step runs (the cost of
// a step's set-up, dispatches and checks) or count what the rounds do (atomic counters:
// skips by level, paired single steps, rebases). Prints per variant the time, ns per
// point round, and whether the points and picture it left match the plain program's.
//   round_cost FILE WIDTH HEIGHT STEPS [NAME]  (only the variants whose names hold NAME;
//   built and run by bench/round-cost.sh)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "bla_reference.h"

#include "app/headless.h"
#include "base/process.h"
#include "glsl_sources.h"
#include "gpu/gl_limits.h"
#include "gpu/shader.h"
#include "gpu/stage.h"
#include "gpu/sweep.h"
#include "parse/parse.h"
#include "stages/fpxx_bla.h"
#include "view/view.h"

// A variant: text replacements in the step's body, applied in order (each must match).
struct edit {
  const char *from, *to;
};
struct variant {
  const char *name;
  std::vector<edit> edits;
  int rounds = 0;            // rounds per step, 0 for the program's own
  int slice = 1 << 16;       // points per dispatch
  bool same_points = false;  // every point the centre pixel's: no lane takes another path
};

// The opaque zero every doubling reads, copied once per point as the rounds' uniforms are.
static const char zero_decl[] =
    "uniform int bench_zero;\nint bz;\ndouble dbz;\n"
    "layout(std430, binding = 3) buffer bench_counts { uint bench_count[32]; };\n"
    "layout(std430, binding = 4) readonly buffer bench_orbit { dvec2 orbit_z[]; };\n"
    "layout(std430, binding = 5) readonly buffer bench_table { dvec2 table_z[]; };\n"
    "layout(std430, binding = 6) readonly buffer bench_radii { vec4 radii_v[]; };\n"
    "uniform usamplerBuffer bla_keys;\n";
static const edit zero_load = {"void uniforms_load() {\n  rounds_load();",
                               "void uniforms_load() {\n  rounds_load();\n"
                               "  bz = copies_kept() ? bench_zero : 1;\n  dbz = double(bz);"};

static variant make(const char *name, std::vector<edit> edits) {
  variant v;
  v.name = name;
  v.edits = std::move(edits);
  return v;
}

static std::vector<variant> variants() {
  std::vector<variant> v;
  v.push_back(make("plain", {}));
  // One piece twice.
  v.push_back(
      make("orbit read x2", {{"  Z = orbit_at(m);\n  full",
                              "  Z = orbit_at(m);\n  Z += orbit_at(m + bz) * dbz;\n  full"}}));
  v.push_back(
      make("table read x2", {{"fetch(bla_table, 2 * entry + 1);\n",
                              "fetch(bla_table, 2 * entry + 1);\n"
                              "  skip_A += fetch(bla_table, 2 * entry + bz) * dbz;\n"
                              "  skip_B += fetch(bla_table, 2 * entry + 1 + bz) * dbz;\n"}}));
  v.push_back(
      make("radius search x2",
           {{"  int level = radii_valid(k, float(ex) + log2(float(mant)));\n",
             "  int level = radii_valid(k, float(ex) + log2(float(mant)));\n"
             "  level += bz * radii_valid(k + bz, float(ex + bz) + log2(float(mant + dbz)));\n"}}));
  v.push_back(
      make("skip arithmetic x2",
           {{"  advance(A, Adz, B, c, z, dz);\n}",
             "  dvec2 z2 = z + dbz, dz2 = dz + dbz;\n  advance(A, Adz, B, c, z, dz);\n"
             "  advance(A, Adz, B, c, z2, dz2);\n  z += z2 * dbz;\n  dz += dz2 * dbz;\n}"}}));
  v.push_back(
      make("escape, rebase tests x2",
           {{"  bool escaped = delta_escaped(full);\n  bool rebased = !escaped && "
             "delta_smaller(full, z);\n",
             "  bool escaped = delta_escaped(full) || (bz != 0 && delta_escaped(full + dbz));\n"
             "  bool rebased = !escaped && (delta_smaller(full, z) || (bz != 0 && "
             "delta_smaller(full + dbz, z)));\n"}}));
  v.push_back(
      make("zero work x2 (the doubling's own cost)",
           {{"  Z = orbit_at(m);\n  full", "  Z = orbit_at(m);\n  Z += Z * dbz;\n  full"}}));
  // Other ways of doing the same.
  v.push_back(make("no paired single steps", {{"const bool REBASE_PAIRS_STEPS = true;",
                                               "const bool REBASE_PAIRS_STEPS = false;"}}));
  const edit orbit_ssbo = {"dvec2 orbit_at(int m) { return fetch(orbit, m); }",
                           "dvec2 orbit_at(int m) { return orbit_z[m]; }"};
  const edit table_ssbo = {"fetch(bla_table, 2 * entry), skip_B = fetch(bla_table, 2 * entry + 1);",
                           "table_z[2 * entry], skip_B = table_z[2 * entry + 1];"};
  const edit radii_ssbo = {"texelFetch(bla_radii, group + (k >> shift))",
                           "radii_v[group + (k >> shift)]"};
  v.push_back(make("orbit from a storage buffer", {orbit_ssbo}));
  v.push_back(make("table from a storage buffer", {table_ssbo}));
  v.push_back(make("radii from a storage buffer", {radii_ssbo}));
  v.push_back(make("all from storage buffers", {orbit_ssbo, table_ssbo, radii_ssbo}));
  // Radii as the high words of the doubles (rounded down), compared with |z|'s high word:
  // no logarithm; a slightly different rule (results differ at the margins).
  v.push_back(
      make("radii as high words",
           {{"  int ex;\n  double mant = frexp(zmag, ex);\n  int level = radii_valid(k, float(ex) "
             "+ log2(float(mant)));",
             "  int level = radii_valid_key(k, unpackDouble2x32(zmag).y);"},
            {"int radii_valid(int k, float lz) {",
             "int radii_valid_key(int k, uint lz) {\n  int level = 0;\n  int group = 0;\n"
             "  for (int g = 0; 4 * g < rounds.levels; ++g) {\n    int shift = 4 * g + 1;\n"
             "    if ((k & ((1 << shift) - 1)) != 0) break;\n"
             "    bvec4 ok = lessThan(uvec4(lz), texelFetch(bla_keys, group + (k >> shift)));\n"
             "    int valid = int(ok.x) + int(ok.y) + int(ok.z) + int(ok.w);\n    level += valid;\n"
             "    if (valid < 4) break;\n    group += ((rounds.length - 2) >> shift) + 1;\n  }\n  "
             "return level;\n}\n"
             "int radii_valid(int k, float lz) {"}}));
  v.push_back(
      make("points read as texels",
           {{"void point_load(uint i) {\n  uint b = i * uint(POINT_STRIDE);\n"
             "  cne0 = point_vec4(src[b], src[b + 1u], src[b + 2u], src[b + 3u]);\n#ifdef DE\n"
             "  zdz0 = point_vec4(src[b + 4u], src[b + 5u], src[b + 6u], src[b + 7u]);\n#else\n"
             "  zdz0 = point_vec2(src[b + 4u], src[b + 5u]);\n#endif\n#if POINT_KIND == 2\n"
             "  err0 = src[b + uint(4 + POINT_ZDZ)];\n#endif\n}",
             "uniform usamplerBuffer points_texels;\n"
             "double pt(uint i) { return packDouble2x32(texelFetch(points_texels, int(i)).xy); }\n"
             "void point_load(uint i) {\n  uint b = i * uint(POINT_STRIDE);\n"
             "  cne0 = point_vec4(pt(b), pt(b + 1u), pt(b + 2u), pt(b + 3u));\n"
             "  zdz0 = point_vec4(pt(b + 4u), pt(b + 5u), pt(b + 6u), pt(b + 7u));\n"
             "  err0 = pt(b + 8u);\n}"}}));
  // The steps and dispatches around the rounds.
  for (int rounds : {REBASE_STEP_ROUNDS, 128, 256, 512}) {
    static std::string names[4];
    std::string &name = names[rounds == REBASE_STEP_ROUNDS ? 0
                              : rounds == 128              ? 1
                              : rounds == 256              ? 2
                                                           : 3];
    name = std::to_string(rounds) + " rounds a step" +
           (rounds == REBASE_STEP_ROUNDS ? " (as plain)" : "");
    variant r = make(name.c_str(), {});
    r.rounds = rounds;
    v.push_back(r);
  }
  variant small = make("dispatches of 4096 points", {});
  small.slice = 4096;
  v.push_back(small);
  variant same = make("every point the centre pixel's (no divergence)", {});
  same.same_points = true;
  v.push_back(same);
  // Counters: 0 rounds, 1 + level skips by level, 30 paired steps, 31 rebases.
  v.push_back(make("counting",
                   {{"  round_advance(level, entry, Z, c, z, dz);",
                     "  atomicAdd(bench_count[0], 1u);\n  atomicAdd(bench_count[1 + level], 1u);\n"
                     "  round_advance(level, entry, Z, c, z, dz);"},
                    {"  m = rebased ? 0 : m;\n",
                     "  m = rebased ? 0 : m;\n  if (rebased) atomicAdd(bench_count[31], 1u);\n"},
                    {"      paired_step(Z, c, z, dz);",
                     "      atomicAdd(bench_count[30], 1u);\n      paired_step(Z, c, z, dz);"}}));
  return v;
}

static bool apply(std::string &s, const edit &e) {
  size_t at = s.find(e.from);
  if (at == std::string::npos) return false;
  s.replace(at, strlen(e.from), e.to);
  return true;
}

static GLuint build(const variant &v, bool *ok) {
  std::string body =
      std::string(zero_decl) + glsl_bla_shape + glsl_rebase_double + glsl_fpxx_rebase_vert;
  std::string head =
      std::string("#define POINT_KIND 2\n") + glsl_compute_points + glsl_compute_head;
  *ok = apply(body, zero_load);
  // An edit applies to the body, or else to the head.
  for (const edit &e : v.edits) *ok = *ok && (apply(body, e) || apply(head, e));
  if (v.rounds > 0)
    body = "#undef REBASE_STEP_ROUNDS\n#define REBASE_STEP_ROUNDS " + std::to_string(v.rounds) +
           "\n" + body;
  const char *const sources[SHADER_SOURCES_MAX] = {head.c_str(), body.c_str(), glsl_fp64_ida,
                                                   glsl_compute_tail};
  return shader_create_compute(v.name, sources);
}

// The process's CPU time so far (every thread's), in seconds.
static double cpu_seconds() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + 1e-6 * (u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

struct run_result {
  double seconds, cpu, rounds;
  uint64_t hash;
  uint32_t counts[32];
};

static uint64_t hash_bytes(uint64_t h, const void *p, size_t n) {
  const unsigned char *b = (const unsigned char *)p;
  for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

int main(int argc, char **argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: round_cost FILE WIDTH HEIGHT STEPS [NAME]\n");
    return 2;
  }
  int w = atoi(argv[2]), h = atoi(argv[3]), steps = atoi(argv[4]);
  log_target = stderr;
  headless hl;
  de_enabled = true;
  if (!headless_open(&hl, 64, 64, true) || !fp64_supported || !gl_has_compute()) {
    fprintf(stderr, "round_cost: no OpenGL context with fp64 and compute shaders\n");
    return 1;
  }
  compute_pipeline = true;
  compute_groups_max = gl_compute_groups_max();
  view v;
  view_init(&v);
  if (!load_parameter_file(argv[1], nullptr, &v)) return 1;
  complex_mp ref;
  complex_mp_init(&ref, 53);
  nucleus_fit fit;
  double er2 = 524288.0 * std::log(2.0);
  fpxx_bla bla;
  bla_reference_make(&v, w, h, er2, &ref, &fit, &bla);
  const fpxx_frame frame = {&v, &ref, w, h};
  printf("view %s at %dx%d: period %u, orbit %d iterations, %d levels\n", argv[1], w, h, fit.period,
         bla.ref.length, bla.bla.levels);
  // The points, row by row: offsets from the reference, the rest 0.
  point_layout l = point_layout_of(POINTS_FPXX);
  int doubles = l.stride / 8, count = w * h;
  double offset[2];
  fpxx_offset("bench", &v, &ref, offset);
  double radius = mpfr_get_d(v.radius, MPFR_RNDN), aspect = (double)h / w;
  std::vector<double> start((size_t)count * doubles, 0.0);
  for (int i = 0; i < count; ++i) {
    double x = ((i % w) + 0.5) / w * 2 - 1, y = ((i / w) + 0.5) / h * 2 - 1;
    start[(size_t)i * doubles] = offset[0] + x * radius / aspect;
    start[(size_t)i * doubles + 1] = offset[1] + y * radius;
  }
  std::vector<double> same = start;
  for (int i = 0; i < count; ++i)
    for (int j = 0; j < 2; ++j)
      same[(size_t)i * doubles + j] = start[((size_t)(h / 2) * w + w / 2) * doubles + j];
  GLuint points, scratch, counts, ida;
  const int slice = 1 << 16;
  glGenBuffers(1, &points);
  glBindBuffer(GL_SHADER_STORAGE_BUFFER, points);
  glBufferData(GL_SHADER_STORAGE_BUFFER, (GLsizeiptr)start.size() * 8, nullptr, GL_DYNAMIC_COPY);
  glGenBuffers(1, &scratch);
  glBindBuffer(GL_SHADER_STORAGE_BUFFER, scratch);
  glBufferData(GL_SHADER_STORAGE_BUFFER, (GLsizeiptr)slice * l.stride, nullptr, GL_DYNAMIC_COPY);
  glGenBuffers(1, &counts);
  glBindBuffer(GL_SHADER_STORAGE_BUFFER, counts);
  glBufferData(GL_SHADER_STORAGE_BUFFER, 32 * 4, nullptr, GL_DYNAMIC_COPY);
  glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
  glGenTextures(1, &ida);
  glBindTexture(GL_TEXTURE_2D, ida);
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA32F, w, h);
  glBindTexture(GL_TEXTURE_2D, 0);
  sweep sw;
  sweep_create(&sw);
  escaped_place place = escaped_place_of(er2, w, h, offset, radius);
  place.pxs = 1.0;
  std::vector<variant> vs = variants();
  std::vector<GLuint> programs(vs.size(), 0);
  for (size_t i = 0; i < vs.size(); ++i) {
    if (argc > 5 && i > 0 && strstr(vs[i].name, argv[5]) == nullptr) continue;
    bool ok = false;
    programs[i] = build(vs[i], &ok);
    GLint linked = 0;
    if (programs[i]) glGetProgramiv(programs[i], GL_LINK_STATUS, &linked);
    if (!ok || !linked) {
      printf("%-40s (%s)\n", vs[i].name, ok ? "did not link" : "an edit found nothing to replace");
      glDeleteProgram(programs[i]);
      programs[i] = 0;
    }
  }
  // The radii as the high words of their doubles, for the variant that compares those.
  GLuint keys, keys_texture, points_texture;
  {
    std::vector<float> words;
    bla_radii_layout(
        bla.bla.length, bla.bla.levels, bla.bla.start,
        [](const void *t, int entry) {
          double r = ((const bla_table *)t)->entries[entry].r;
          uint64_t bits = 0;
          if (r > 0) memcpy(&bits, &r, 8);
          uint32_t high = (uint32_t)(bits >> 32);
          float f;
          memcpy(&f, &high, 4);
          return f;
        },
        &bla.bla, &words);
    for (float &f : words)
      if (std::isinf(f)) f = 0.0f;  // no entry: a high word of 0, below every |z|'s
    glGenBuffers(1, &keys);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, keys);
    glBufferData(GL_SHADER_STORAGE_BUFFER, (GLsizeiptr)(words.size() * 4 + 16), nullptr,
                 GL_STATIC_DRAW);
    glBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, (GLsizeiptr)(words.size() * 4), words.data());
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    glActiveTexture(GL_TEXTURE6);
    glGenTextures(1, &keys_texture);
    glBindTexture(GL_TEXTURE_BUFFER, keys_texture);
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32UI, keys);
    glActiveTexture(GL_TEXTURE7);
    glGenTextures(1, &points_texture);
    glBindTexture(GL_TEXTURE_BUFFER, points_texture);
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RG32UI, points);
    glActiveTexture(GL_TEXTURE0);
  }
  const int repeats = 4;
  std::vector<run_result> best(vs.size());
  for (int rep = 0; rep < repeats; ++rep) {
    // Every other repetition in the reverse order, so that no variant always runs first.
    for (size_t at = 0; at < vs.size(); ++at) {
      size_t vi = rep % 2 == 0 ? at : vs.size() - 1 - at;
      const variant &var = vs[vi];
      GLuint program = programs[vi];
      if (!program) continue;
      bla.compute = program;
      bla.program = 0;
      fpxx_bla_start(&bla, points, count, er2, &frame);
      glUseProgram(program);
      glUniform1i(glGetUniformLocation(program, "bench_zero"), 0);
      glUseProgram(0);
      stage_place_compute(program, true, &place);
      glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 4, bla.orbit_buffer);
      glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 5, bla.table_buffer);
      glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 6, bla.radii_buffer);
      glUseProgram(program);
      glUniform1i(glGetUniformLocation(program, "bla_keys"), 6);
      glUniform1i(glGetUniformLocation(program, "points_texels"), 7);
      glUseProgram(0);
      int per_step = var.rounds > 0 ? var.rounds : REBASE_STEP_ROUNDS;
      int runs = std::max(1, steps * REBASE_STEP_ROUNDS / per_step);
      run_result r = {};
      glBindBuffer(GL_SHADER_STORAGE_BUFFER, points);
      const std::vector<double> &from = var.same_points ? same : start;
      glBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, (GLsizeiptr)from.size() * 8, from.data());
      glBindBuffer(GL_SHADER_STORAGE_BUFFER, counts);
      std::vector<uint32_t> zero(32, 0);
      glBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, 32 * 4, zero.data());
      glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
      std::vector<float> clear((size_t)w * h * 4, 0.0f);
      glBindTexture(GL_TEXTURE_2D, ida);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_FLOAT, clear.data());
      glBindTexture(GL_TEXTURE_2D, 0);
      glFinish();
      int n = count;
      double rounds = 0;
      double c0 = cpu_seconds();
      auto t0 = std::chrono::steady_clock::now();
      for (int s = 0; s < runs && n > 0; ++s) {
        rounds += (double)n * per_step;
        sweep_begin(&sw, program, points, l.stride, scratch, ida, w, h);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 3, counts);
        for (int first = 0; first < n; first += var.slice)
          sweep_do(&sw, first, std::min(n, first + var.slice));
        int drawn = 0;
        sweep_end(&sw, &n, &drawn);
      }
      glFinish();
      auto t1 = std::chrono::steady_clock::now();
      r.seconds = std::chrono::duration<double>(t1 - t0).count();
      r.cpu = cpu_seconds() - c0;
      r.rounds = rounds;
      std::vector<double> kept((size_t)n * doubles);
      glBindBuffer(GL_SHADER_STORAGE_BUFFER, points);
      glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, (GLsizeiptr)kept.size() * 8, kept.data());
      glBindBuffer(GL_SHADER_STORAGE_BUFFER, counts);
      glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, 32 * 4, r.counts);
      glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
      std::vector<float> picture((size_t)w * h * 4);
      glBindTexture(GL_TEXTURE_2D, ida);
      glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, picture.data());
      glBindTexture(GL_TEXTURE_2D, 0);
      // The kept points in an order of their own: work groups keep theirs in the order
      // they finish.
      std::vector<std::vector<double>> records((size_t)n);
      for (int i = 0; i < n; ++i)
        records[i].assign(kept.begin() + (size_t)i * doubles,
                          kept.begin() + (size_t)(i + 1) * doubles);
      std::sort(records.begin(), records.end());
      r.hash = hash_bytes(1469598103934665603ull, picture.data(), picture.size() * 4);
      for (const std::vector<double> &rec : records)
        r.hash = hash_bytes(r.hash, rec.data(), rec.size() * 8);
      if (rep == 0 || r.cpu < best[vi].cpu) best[vi] = r;
      bla.compute = 0;
    }
  }
  printf("%-40s %8s %8s %12s %7s  %s   (least CPU time of %d)\n", "variant", "wall s", "CPU s",
         "CPU ns/round", "extra", "result", repeats);
  const run_result &base = best[0];
  for (size_t vi = 0; vi < vs.size(); ++vi) {
    if (!programs[vi]) continue;
    const run_result &r = best[vi];
    double ns = r.cpu * 1e9 / r.rounds;
    double base_ns = base.cpu * 1e9 / base.rounds;
    printf("%-40s %8.3f %8.3f %12.2f %+7.2f  %s\n", vs[vi].name, r.seconds, r.cpu, ns, ns - base_ns,
           vs[vi].same_points    ? "other points"
           : r.hash == base.hash ? "same"
                                 : "differs");
    if (r.counts[0] > 0) {
      printf("  per point round: paired single steps %.3f, rebases %.4f; skips by level:",
             r.counts[30] / (double)r.counts[0], r.counts[31] / (double)r.counts[0]);
      for (int k = 0; k <= bla.bla.levels && k < 29; ++k)
        printf(" %d:%.3f", k, r.counts[1 + k] / (double)r.counts[0]);
      printf("\n");
    }
    glDeleteProgram(programs[vi]);
  }
  glDeleteTextures(1, &keys_texture);
  glDeleteTextures(1, &points_texture);
  glDeleteBuffers(1, &keys);
  sweep_destroy(&sw);
  fpxx_bla_destroy(&bla);
  complex_mp_clear(&ref);
  view_clear(&v);
  headless_close(&hl);
  return 0;
}
