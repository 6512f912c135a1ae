// The first reference of a one-shot render, found on a thread while the program opens its
// GL context and builds its shaders: on the rebasing path, the nucleus near the centre in
// doubles (perturb/nucleus_fit.h) and, where one is found, the reference orbit there with
// its approximation table. The render's first pass takes them when they were found for
// its own view, size and path, and finds its reference itself otherwise (the MPFR
// refinement among them), as it does without this.
//
// The work is bounded: the box period runs up to its limit, and a fitted orbit ends at
// its period, so a start-up that fails waits little for the thread.
//
// Call order: reference_ahead_start as soon as the render's parameters are known, then
// render_set_ahead; render_fpxx takes it (reference_ahead_take) on its first pass;
// reference_ahead_finish at the end, after the render is gone.
#pragma once
#include <thread>

#include "perturb/complex_mp.h"
#include "perturb/nucleus_fit.h"
#include "render/render_params.h"
#include "stages/fpxx_bla.h"
#include "view/view.h"

struct reference_ahead {
  std::thread thread;
  bool started;
  bool taken;  // reference_ahead_take joined the thread
  // What it works for.
  view v;
  int width, height;
  double er2;
  // What it found: the nucleus (fitted), and then the orbit and table in orbit's.
  complex_mp point;
  nucleus_fit fit;
  bool fitted;
  fpxx_bla orbit;  // only its plan, orbit and table: no GL side
};

// Starts the search for p's view when p renders by the rebasing path in doubles (an fpxx
// view not past the doubles' range, whose orbit another stage takes; --series off); does
// nothing otherwise. er2 is the render's escape radius squared.
void reference_ahead_start(reference_ahead *a, const render_params *p, double er2);
// For the first pass of a render with parameters p: true, with the nucleus in (cx, cy)
// (at its precision) and fit, when the search was for p's view, size and path and found
// one. The orbit and table are swapped into *bla when they fit its cap; *orbit_taken
// says whether they were.
bool reference_ahead_take(reference_ahead *a, const render_params *p, mpfr_t cx, mpfr_t cy,
                          nucleus_fit *fit, fpxx_bla *bla, bool *orbit_taken);
// Joins the thread (if it still runs) and releases everything.
void reference_ahead_finish(reference_ahead *a);
