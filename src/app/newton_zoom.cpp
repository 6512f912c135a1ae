/*
 * Runs one minibrot search at a time on its own thread and moves the view to what it finds. A
 * request is copied into the struct by launch, worked on by search, and taken by newton_zoom_poll
 * on the main loop's side. From launch until ended is set, the request and result fields belong to
 * the search's thread; the known and pending fields stay with the main loop. Only the atomic flags
 * are shared meanwhile. A request made during a search cancels it and waits in a single pending
 * slot.
 */
#include "app/newton_zoom.h"

#include <cstring>

#include "base/log.h"

// A point search's box: this share of the view's radius around the point.
static const double point_box = 0.125;

void newton_zoom_start(newton_zoom *z, double frame, void (*wake)()) {
  z->frame = frame;
  z->wake = wake;
  minibrot_init(&z->from_minibrot);
  z->from_parent = z->known_parent = floatexp_make(0, 0);
  z->busy = false;
  z->ended = false;
  z->cancel = false;
  z->kind = z->pending = INTERACT_NEWTON_NONE;
  view_init(&z->from);
  view_init(&z->pending_from);
  z->found = false;
  minibrot_init(&z->result);
  z->known = false;
  view_init(&z->known_view);
  minibrot_init(&z->known_minibrot);
}

// Cancelling first keeps the join short, and the numbers are cleared only after it because the
// thread reads and writes them. The thread is not joinable when no search was started or poll has
// already joined the last one.
void newton_zoom_end(newton_zoom *z) {
  z->cancel = true;
  if (z->thread.joinable()) z->thread.join();
  view_clear(&z->from);
  view_clear(&z->pending_from);
  minibrot_clear(&z->result);
  minibrot_clear(&z->from_minibrot);
  view_clear(&z->known_view);
  minibrot_clear(&z->known_minibrot);
}

// Exact equality, with no tolerance: the smallest move of the view makes the remembered minibrot
// no longer apply.
static bool same_view(const view *a, const view *b) {
  return mpfr_equal_p(a->re, b->re) && mpfr_equal_p(a->im, b->im) &&
         mpfr_equal_p(a->radius, b->radius);
}

// A zero mantissa stands for an unknown size; view_minibrot tests for it.
static floatexp no_parent() { return floatexp_make(0, 0); }

// The minibrot of the request's own view: the one it framed, else the lowest period in
// its box; its parent's size, searched for when unknown (m's own size when it has none).
static bool view_minibrot(newton_zoom *z, minibrot *m, floatexp *parent) {
  if (z->from_known) {
    minibrot_copy(m, &z->from_minibrot);
    *parent = z->from_parent;
  } else {
    if (!minibrot_find(m, z->from.re, z->from.im, z->from.radius, MINIBROT_PERIOD_LIMIT,
                       &z->cancel))
      return false;
    *parent = no_parent();
  }
  // Reached also with a known minibrot: a point search leaves its parent's size at 0, so the first
  // J after it searches for the parent here.
  if (parent->m == 0) {
    minibrot p;
    minibrot_init(&p);
    *parent = minibrot_parent(&p, m, &z->cancel) ? minibrot_radius(&p) : minibrot_radius(m);
    minibrot_clear(&p);
  }
  return true;
}

static void search(newton_zoom *z) {
  z->found = false;
  minibrot m;
  minibrot_init(&m);
  floatexp parent = no_parent();
  if (z->kind == INTERACT_NEWTON_POINT) {
    mpfr_t x, y, r;
    mpfr_inits2(53, x, y, r, (mpfr_ptr) nullptr);
    pixel_to_complex(x, y, z->width, z->height, &z->from, z->px, z->py);
    // With a view radius of 2 the box searched around the point has radius 0.25.
    mpfr_mul_d(r, z->from.radius, point_box, MPFR_RNDN);
    z->found = minibrot_find(&z->result, x, y, r, MINIBROT_PERIOD_LIMIT, &z->cancel);
    z->result_parent = no_parent();
    mpfr_clears(x, y, r, (mpfr_ptr) nullptr);
  } else if (view_minibrot(z, &m, &parent)) {
    if (z->kind == INTERACT_NEWTON_IN) {
      z->found = minibrot_deeper(&z->result, &m, parent, &z->cancel);
      // The minibrot started from counts as the parent of the one found inside its surroundings,
      // so the next J need not search for that size.
      z->result_parent = minibrot_radius(&m);
    } else {
      z->found = minibrot_parent(&z->result, &m, &z->cancel);
      z->result_parent = no_parent();
    }
  }
  minibrot_clear(&m);
  // Set after the last write to the results, so that poll, seeing it true, may read them; and
  // before the wake, or the loop could look too early and go back to sleep.
  z->ended = true;
  if (z->wake) z->wake();
}

// No thread may be joinable here, since assigning over one ends the program: request calls this
// only when not busy, and poll only after its join. Everything is copied, so nav may change while
// the search runs.
static void launch(newton_zoom *z, int kind, const view *from, int width, int height, double px,
                   double py) {
  z->kind = kind;
  view_copy(&z->from, from);
  z->width = width;
  z->height = height;
  z->px = px;
  z->py = py;
  z->from_known = z->known && same_view(&z->known_view, from);
  if (z->from_known) {
    minibrot_copy(&z->from_minibrot, &z->known_minibrot);
    z->from_parent = z->known_parent;
  }
  // Cleared before the thread exists; a cancel left from the previous search would stop this one
  // at once.
  z->cancel = false;
  z->ended = false;
  z->busy = true;
  // Indexed by the interact_newton value, so the order must follow that enum.
  static const char *const what[] = {"", "the minibrot nearest the cursor",
                                     "the minibrot of the embedded Julia set",
                                     "the parent minibrot"};
  log_message(LOG_NOTICE, "Newton zoom: searching for %s\n", what[kind]);
  z->thread = std::thread(search, z);
}

void newton_zoom_request(newton_zoom *z, const interact *nav) {
  if (nav->newton == INTERACT_NEWTON_NONE) return;
  if (!z->busy) {
    launch(z, nav->newton, &nav->view, nav->width, nav->height, nav->newton_x, nav->newton_y);
    return;
  }
  // The search that runs gives up at its next round; this one waits for that.
  z->cancel = true;
  // A later request overwrites one still waiting: of three in quick succession, the second never
  // runs.
  z->pending = nav->newton;
  view_copy(&z->pending_from, &nav->view);
  z->pending_width = nav->width;
  z->pending_height = nav->height;
  z->pending_x = nav->newton_x;
  z->pending_y = nav->newton_y;
}

bool newton_zoom_searching(const newton_zoom *z) { return z->busy; }

// Does not wait: busy stays true until poll joins the thread. In a turn that also brings a new
// request this must come before newton_zoom_request, whose pending entry it would erase.
void newton_zoom_abandon(newton_zoom *z) {
  if (!z->busy) return;
  z->cancel = true;
  z->pending = INTERACT_NEWTON_NONE;
}

bool newton_zoom_poll(newton_zoom *z, interact *nav) {
  if (!z->busy || !z->ended) return false;
  z->thread.join();
  z->busy = false;
  bool moved = false;
  // Tested before found, so a minibrot found just as the search was cancelled does not move the
  // view.
  if (z->cancel) {
    log_message(LOG_INFO, "Newton zoom: search abandoned\n");
  } else if (!z->found) {
    log_message(LOG_NOTICE, "Newton zoom: no minibrot found\n");
  } else {
    char text[512];
    minibrot_text(text, sizeof text, &z->result, z->frame, nav->height);
    log_message(LOG_NOTICE, "Newton zoom: %s\n", text);
    view v;
    view_init(&v);
    minibrot_frame(&v, &z->result, z->frame);
    interact_go(nav, v.re, v.im, v.radius);
    view_clear(&v);
    // Takes nav's view after the move, not v, because same_view later compares exactly against
    // nav's view.
    newton_zoom_know(z, &nav->view, &z->result, z->result_parent);
    moved = true;
  }
  if (z->pending != INTERACT_NEWTON_NONE) {
    int kind = z->pending;
    // Emptied before the launch, or the next poll would start the same request again.
    z->pending = INTERACT_NEWTON_NONE;
    launch(z, kind, &z->pending_from, z->pending_width, z->pending_height, z->pending_x,
           z->pending_y);
  }
  return moved;
}

void newton_zoom_title(char *buf, size_t n, const newton_zoom *z, const interact *nav) {
  if (n == 0) return;
  buf[0] = 0;
  if (z->busy) {
    snprintf(buf, n, ", Newton zoom: searching");
  } else if (z->known && same_view(&z->known_view, &nav->view)) {
    mpfr_t size;
    mpfr_init2(size, 53);
    minibrot_radius_mpfr(size, &z->known_minibrot);
    mpfr_snprintf(buf, n, ", period %u, size %.3Re", z->known_minibrot.period, size);
    mpfr_clear(size);
  }
}

void newton_zoom_know(newton_zoom *z, const view *v, const minibrot *m, floatexp parent) {
  z->known = true;
  view_copy(&z->known_view, v);
  minibrot_copy(&z->known_minibrot, m);
  z->known_parent = parent;
}
