// The table of the renderer's paths, as one record a row: which stages each path owns
// and the operations that run its passes. Five rows: the fp32 and fp64 methods, and the
// three paths of fpxx (series approximation or plain perturbation, rebasing with the
// bilinear approximation in doubles, and rebasing in extended range past the double
// range). A render owns its stages as slots (render.stages); render_init makes the
// slots of every row this context can run, render_destroy releases them, and a pass
// runs only when the slots of its row stand and their programs built.
//
// A new path is a row here (render_paths.cpp), its slots below and its stage files.
#pragma once
#include "gpu/gl.h"
#include "perturb/fpxx_frame.h"
#include "perturb/nucleus_fit.h"
#include "render/render_params.h"

struct render;
struct stage;

// The stage slots of a render, one a stage record.
enum render_stage_slot {
  STAGE_FILL,  // the coordinate fill, every row's first stage
  STAGE_COLOUR,
  STAGE_FP32_INIT,
  STAGE_FP32_STEP,
  STAGE_FP32_UNESCAPED,
  STAGE_FP32_ESCAPED,
  STAGE_FP64_INIT,
  STAGE_FP64_STEP,
  STAGE_FP64_UNESCAPED,
  STAGE_FP64_ESCAPED,
  STAGE_FPXX_INIT,
  STAGE_FPXX_APPROX,
  STAGE_FPXX_STEP,  // the series path's perturbed step
  STAGE_FPXX_BLA,   // the rebasing path's step, in doubles
  STAGE_FPXX_DEEP,  // the rebasing path's step, in extended range
  STAGE_FPXX_UNESCAPED,
  STAGE_FPXX_ESCAPED,
  STAGE_SLOTS
};

// How a slot's record is made and released.
struct render_stage_kind {
  const char *name;  // the stage's name in the log and the tests
  stage *(*make)();  // null when out of memory
  void (*release)(stage *s);
};
extern const render_stage_kind render_stage_kinds[STAGE_SLOTS];

// The operations of one GPU step (render_method_step): step, keep the running points,
// draw the escaped ones. On the compute pipeline a step is the compute program's
// dispatches over consecutive ranges of the running points instead (gpu/sweep.h): step,
// keep and draw in one, each dispatch's kept points into the scratch B1 and from there
// back into B0 after those the step kept before.
struct render_step_ops {
  void (*detect)(render *r, int every);        // cycle detection for the next steps
  void (*step)(render *r);                     // B0 -> B1, count unchanged
  void (*unescaped)(render *r, int *running);  // B1 -> B0
  void (*escaped)(render *r);                  // draws the count points of B1
  void (*prepare)(render *r);                  // compute: before a step's first dispatch
  GLuint (*compute)(render *r);                // compute: the program of the pass's steps
  // The next steps' length in steps of step_iters (render_method_step); null where a
  // step has one length.
  void (*lengthen)(render *r, int steps);
  // The interior proof from where orbits stand at the start of the next steps (every as
  // for detect), for periods up to window; null where the step has none.
  void (*prove)(render *r, int every, int window);
};

// What a perturbation path does at the start of a pass besides its shared work (the
// reference, the init stage, the progress trackers; render_fpxx.cpp).
struct render_deep_ops {
  bool rebasing;  // points start at z = 0 and rebase: the table is made on the CPU
  bool extended;  // deltas in extended range: the points are placed on the scaled view
  // The reference orbit and its table on the CPU, for the frame: plan on the GL thread,
  // then orbit on another while the GPU takes the points in; null for the series path.
  void (*plan)(render *r, const fpxx_frame *f, const nucleus_fit *fit);
  void (*orbit)(render *r);
  // Starts the step stage for the pass's count points (B0), after the approximation.
  void (*start)(render *r, const fpxx_frame *f);
  // The same on the orbit and table the stage holds already, for a view other than
  // theirs (a preview's, render/render_driver.h); null for the series path.
  void (*rescale)(render *r, const fpxx_frame *f);
};

enum render_path_id {
  PATH_FP32,
  PATH_FP64,
  PATH_SERIES,
  PATH_REBASING,
  PATH_EXTENDED,
  RENDER_PATHS
};
enum { RENDER_PATH_STAGES = 7 };

struct render_path {
  const char *name;  // the method's name in the log
  int method;        // METHOD_*
  bool needs_fp64;
  int stages[RENDER_PATH_STAGES];  // its slots, STAGE_SLOTS after the last
  int step_slot;                   // the slot of its step stage
  long long step_iters;            // the iterations of one step
  void (*begin)(render *r);        // sets r->count and the step stages for the pass
  render_step_ops step;
  // Judges a finished pass; true when it started another pass.
  bool (*judge)(render *r, const render_params *request);
  render_deep_ops deep;  // perturbation paths only
};
extern const render_path render_paths[RENDER_PATHS];

// The row that renders these parameters.
const render_path *render_path_of(const render_params *p);
