// The Newton zoom of an interactive run: the search for a minibrot (perturb/minibrot.h)
// runs on a thread of its own while the window goes on showing the picture and taking
// input; once it has found one, the view moves there (framed at the run's multiple of
// its size) and the log and the title say its period, nucleus and size. A new request,
// or any other move of the view meanwhile, abandons the search.
//
// The minibrot last moved to is remembered with its parent's size while the view is the
// one that framed it: J goes deeper from it, Shift+J to its parent. From any other view
// J and Shift+J start from the minibrot of the lowest period in the view's box.
//
// Call order: newton_zoom_start once; per turn newton_zoom_request when the navigation
// asked for one and newton_zoom_poll; newton_zoom_end at the end (it waits for the
// thread, which gives up between its rounds).
#pragma once
#include <atomic>
#include <thread>

#include "perturb/minibrot.h"
#include "view/interact.h"

struct newton_zoom {
  double frame;    // the framed view's radius in sizes of the minibrot
  void (*wake)();  // called on the search's thread when it ends (may be null)
  std::thread thread;
  std::atomic<bool> busy;    // a search runs or has ended and is not yet taken
  std::atomic<bool> ended;   // the thread is done
  std::atomic<bool> cancel;  // abandon the search
  // The request of the search that runs, and one that waits for it to give up.
  int kind;  // an interact_newton value
  view from;
  int width, height;
  double px, py;  // a point search: window coordinates
  int pending;    // INTERACT_NEWTON_NONE when none waits
  view pending_from;
  int pending_width, pending_height;
  double pending_x, pending_y;
  bool from_known;  // from_minibrot is the minibrot the request's view frames
  minibrot from_minibrot;
  floatexp from_parent;  // its parent's size, 0 when unknown
  // The result.
  bool found;
  minibrot result;
  floatexp result_parent;
  // The minibrot the view framed last, while nav's view is known_view.
  bool known;
  view known_view;
  minibrot known_minibrot;
  floatexp known_parent;
};

// wake: called on the search's thread as it ends, so that a loop waiting for events
// looks again (glfwPostEmptyEvent); may be null.
void newton_zoom_start(newton_zoom *z, double frame, void (*wake)());
void newton_zoom_end(newton_zoom *z);
// Starts the search nav asked for in this turn (nav->newton), abandoning one that runs.
void newton_zoom_request(newton_zoom *z, const interact *nav);
// Whether a search runs.
bool newton_zoom_searching(const newton_zoom *z);
// Abandons a running search (the view moved otherwise).
void newton_zoom_abandon(newton_zoom *z);
// When the search has ended: joins it and, when it found a minibrot, moves nav there
// (interact_go) and logs it; true when it moved the view.
bool newton_zoom_poll(newton_zoom *z, interact *nav);
// ", period P, size S" of the minibrot the view frames, or ", Newton zoom: searching",
// into buf; empty when neither.
void newton_zoom_title(char *buf, size_t n, const newton_zoom *z, const interact *nav);
// The view frames m, whose parent has the given size (0 when unknown): what J and Shift+J
// start from while the view stays.
void newton_zoom_know(newton_zoom *z, const view *v, const minibrot *m, floatexp parent);
