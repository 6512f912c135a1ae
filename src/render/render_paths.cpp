// The table of paths and the records of their stage slots.
#include "render/render_paths.h"

#include <new>

#include "gpu/shader.h"
#include "render/render_driver.h"

// A slot's record made and released by its stage module's own operations.
template <class T, void (*create)(T *)>
static stage *make() {
  // The parentheses value-initialise the record, so a T without a constructor of its own starts
  // zeroed before create fills it in. With nothrow a failed allocation gives null instead of an
  // exception.
  T *s = new (std::nothrow) T();
  // When allocation fails, create is skipped and null goes back to the caller. Since create
  // returns nothing, null is the one failure this function can report.
  if (s) create(s);
  return s;
}
// The same for a record that serves two precisions. The kind is a template argument, not a
// parameter, so each instance keeps the argumentless signature of make and fits the same table
// field.
template <class T, point_kind kind, void (*create)(T *, point_kind)>
static stage *make_kind() {
  T *s = new (std::nothrow) T();
  if (s) create(s, kind);
  return s;
}
// Both casts need s to come from the make of the same T, since nothing is checked at run time.
// destroy runs first because it still works on the record that delete then frees.
template <class T, void (*destroy)(T *)>
static void release(stage *s) {
  destroy(static_cast<T *>(s));
  delete static_cast<T *>(s);
}
// stage_release takes the base pointer, but delete goes through T, the type that was allocated.
template <class T>
static void release_stage(stage *s) {
  stage_release(s);
  delete static_cast<T *>(s);
}

// create and destroy must both take a T *, so a row that mixes two modules' operations does not
// compile.
template <class T, void (*create)(T *), void (*destroy)(T *)>
static constexpr render_stage_kind kind(const char *name) {
  return {name, make<T, create>, release<T, destroy>};
}
// A stage released by stage_release alone.
template <class T, void (*create)(T *)>
static constexpr render_stage_kind plain_kind(const char *name) {
  return {name, make<T, create>, release_stage<T>};
}
template <class T, void (*create)(T *, point_kind), point_kind points>
static constexpr render_stage_kind direct_kind(const char *name) {
  return {name, make_kind<T, points, create>, release_stage<T>};
}

// Entries are matched to slots by position alone, so their order must follow the slot constants.
// One entry too many fails to compile, but a missing one leaves the last slot with null name and
// functions.
const render_stage_kind render_stage_kinds[STAGE_SLOTS] = {
    kind<fp32_fillc, fp32_fillc_create, fp32_fillc_destroy>("fp32_fillc"),
    kind<fp32_colour, fp32_colour_create, fp32_colour_destroy>("fp32_colour"),
    direct_kind<direct_init, direct_init_create, POINTS_FP32>("fp32_init"),
    direct_kind<direct_step, direct_step_create, POINTS_FP32>("fp32_step"),
    direct_kind<direct_unescaped, direct_unescaped_create, POINTS_FP32>("fp32_unescaped"),
    direct_kind<direct_escaped, direct_escaped_create, POINTS_FP32>("fp32_escaped"),
    direct_kind<direct_init, direct_init_create, POINTS_FP64>("fp64_init"),
    direct_kind<direct_step, direct_step_create, POINTS_FP64>("fp64_step"),
    direct_kind<direct_unescaped, direct_unescaped_create, POINTS_FP64>("fp64_unescaped"),
    direct_kind<direct_escaped, direct_escaped_create, POINTS_FP64>("fp64_escaped"),
    kind<fpxx_init, fpxx_init_create, fpxx_init_destroy>("fpxx_init"),
    kind<fpxx_approx, fpxx_approx_create, fpxx_approx_destroy>("fpxx_approx"),
    kind<fpxx_step, fpxx_step_create, fpxx_step_destroy>("fpxx_step"),
    kind<fpxx_bla, fpxx_bla_create, fpxx_bla_destroy>("fpxx_bla"),
    kind<fpxx_deep, fpxx_deep_create, fpxx_deep_destroy>("fpxx_deep"),
    plain_kind<fpxx_unescaped, fpxx_unescaped_create>("fpxx_unescaped"),
    plain_kind<fpxx_escaped, fpxx_escaped_create>("fpxx_escaped"),
};

// The fill, the path's own stages, the colouring.
#define DIRECT_STAGES(m) \
  { STAGE_FILL, m##_INIT, m##_STEP, m##_UNESCAPED, m##_ESCAPED, STAGE_COLOUR, STAGE_SLOTS }
// Both precisions share these, as each operation finds its stage through the current path's row:
// the step is stages[1 + 1], which is STAGE_FP32_STEP or STAGE_FP64_STEP. The order within
// DIRECT_STAGES therefore matters.
#define DIRECT_OPS                                                                            \
  {                                                                                           \
    render_direct_detect, render_direct_step, render_direct_unescaped, render_direct_escaped, \
        render_no_prepare, render_direct_compute, render_direct_lengthen, render_direct_prove \
  }
// Every perturbation path: the init and approximation stages, its step, and the stages
// that keep and draw its points.
#define DEEP_STAGES(step)                                                       \
  {                                                                             \
    STAGE_FILL, STAGE_FPXX_INIT, STAGE_FPXX_APPROX, step, STAGE_FPXX_UNESCAPED, \
        STAGE_FPXX_ESCAPED, STAGE_COLOUR                                        \
  }
// The prefix is pasted onto four names, so render_rebase gives render_rebase_detect and so on. The
// two nulls stand where the direct paths have lengthen and prove, so test those before calling.
#define DEEP_OPS(path)                                                                      \
  {                                                                                         \
    path##_detect, path##_step, render_fpxx_unescaped, render_fpxx_escaped, path##_prepare, \
        path##_compute, nullptr, nullptr                                                    \
  }

// Rows are picked by position, in the order of the PATH_ constants: fp32, fp64, series, rebasing,
// extended. Three share the name "fpxx", so a name does not identify a row. The step slot appears
// twice in a row and must agree: the direct operations read it from the stage list, the rebasing
// ones from the separate field. The closing braces hold the perturbation hooks, and those a path
// lacks are null.
const render_path render_paths[RENDER_PATHS] = {
    {"fp32",
     METHOD_FP32,
     false,
     DIRECT_STAGES(STAGE_FP32),
     STAGE_FP32_STEP,
     FP32_STEP_ITERS,
     render_direct_begin,
     DIRECT_OPS,
     render_direct_judge,
     {}},
    {"fp64",
     METHOD_FP64,
     true,
     DIRECT_STAGES(STAGE_FP64),
     STAGE_FP64_STEP,
     FP64_STEP_ITERS,
     render_direct_begin,
     DIRECT_OPS,
     render_direct_judge,
     {}},
    // Series approximation and glitch passes (--series), or plain perturbation.
    {"fpxx",
     METHOD_FPXX,
     true,
     DEEP_STAGES(STAGE_FPXX_STEP),
     STAGE_FPXX_STEP,
     FPXX_STEP_ITERS,
     render_fpxx_begin,
     DEEP_OPS(render_series),
     render_fpxx_judge,
     {false, false, nullptr, nullptr, render_series_start, nullptr}},
    // Rebasing with the bilinear approximation, in doubles (the default).
    {"fpxx",
     METHOD_FPXX,
     true,
     DEEP_STAGES(STAGE_FPXX_BLA),
     STAGE_FPXX_BLA,
     REBASE_STEP_ROUNDS,
     render_fpxx_begin,
     DEEP_OPS(render_rebase),
     render_fpxx_judge,
     {true, false, render_bla_plan, render_bla_orbit, render_bla_start, render_bla_rescale}},
    // The same past the double range, in extended range.
    {"fpxx",
     METHOD_FPXX,
     true,
     DEEP_STAGES(STAGE_FPXX_DEEP),
     STAGE_FPXX_DEEP,
     REBASE_STEP_ROUNDS,
     render_fpxx_begin,
     DEEP_OPS(render_rebase),
     render_fpxx_judge,
     {true, true, render_deep_plan, render_deep_orbit, render_deep_start, render_deep_rescale}},
};

// The result points into the constant table, so it is never null and must not be freed.
const render_path *render_path_of(const render_params *p) {
  if (p->method == METHOD_FP32) return &render_paths[PATH_FP32];
  if (p->method == METHOD_FP64) return &render_paths[PATH_FP64];
  // Any method other than fp32 and fp64 reaches this line and counts as perturbation. Rebasing is
  // tested before depth, so a series render keeps its own row however deep the view.
  if (!render_fpxx_rebasing(p)) return &render_paths[PATH_SERIES];
  return &render_paths[render_fpxx_deep(p) ? PATH_EXTENDED : PATH_REBASING];
}
