#include "view/interact.h"

#include <cmath>

#include "base/log.h"
#include "view/view.h"

void interact_start(interact *s, int width, int height, const view *v, double weight,
                    bool show_glitches) {
  view_init(&s->view);
  view_copy(&s->view, v);
  s->weight = weight;
  s->show_glitches = show_glitches;
  interact_clear_flags(s);
  view_init(&s->start);
  view_copy(&s->start, v);
  history_init(&s->past);
  s->width = width;
  s->height = height;
  s->cursor_x = s->cursor_y = 0;
  s->save_counter = 0;
}

void interact_end(interact *s) {
  view_clear(&s->view);
  view_clear(&s->start);
  history_clear(&s->past);
}

void interact_clear_flags(interact *s) {
  s->quit = s->save = s->changed = s->help = s->copy = s->fullscreen = s->resized = false;
  s->newton = INTERACT_NEWTON_NONE;
  s->palette_step = s->stretch_steps = s->shift_steps = 0;
  s->slopes = false;
}

int interact_step(bool shift, bool ctrl) {
  if (shift && ctrl) return 50;
  if (ctrl) return 10;
  if (shift) return 5;
  return 1;
}

// Bits the centre needs at the current radius so that neighbouring pixels differ.
static mpfr_prec_t needed_precision(const interact *s) {
  int p = pixel_precision(s->view.radius, s->height);
  return p > 53 ? p : 53;
}

// Sets one centre coordinate to p + a (c - p), rounded once into q bits. The offset
// c - p is worked out with 64 bits to spare, so only the final rounding matters;
// blending a c + (1 - a) p instead would round 1 - a in double (off by an ulp of
// double for a < 1/2) and multiply the roundings of both products by a when zooming
// out far.
static void blend_toward(mpfr_t c, const mpfr_t p, double a, mpfr_prec_t q) {
  mpfr_prec_t wide = mpfr_get_prec(c) > mpfr_get_prec(p) ? mpfr_get_prec(c) : mpfr_get_prec(p);
  mpfr_t t;
  mpfr_init2(t, wide + 64);
  mpfr_sub(t, c, p, MPFR_RNDN);
  mpfr_mul_d(t, t, a, MPFR_RNDN);
  mpfr_set_prec(c, q);
  mpfr_add(c, p, t, MPFR_RNDN);
  mpfr_clear(t);
}

// Scales the radius by a = sqrt(1/2)^e, keeping the point p where it is on screen, and
// resizes the centre to what the new radius needs. p may be the centre itself.
static void zoom_about(interact *s, const mpfr_t p_re, const mpfr_t p_im, int e) {
  double a = std::pow(0.7071067811865476, e);
  view *v = &s->view;
  mpfr_mul_d(v->radius, v->radius, a, MPFR_RNDN);
  mpfr_prec_t q = needed_precision(s);
  if (p_re == v->re) {  // about the centre: it stays, at the new precision
    mpfr_prec_round(v->re, q, MPFR_RNDN);
    mpfr_prec_round(v->im, q, MPFR_RNDN);
  } else {
    blend_toward(v->re, p_re, a, q);
    blend_toward(v->im, p_im, a, q);
  }
  s->changed = true;
}

static void recenter(interact *s, const mpfr_t p_re, const mpfr_t p_im) {
  mpfr_prec_t q = needed_precision(s);
  mpfr_set_prec(s->view.re, q);
  mpfr_set(s->view.re, p_re, MPFR_RNDN);
  mpfr_set_prec(s->view.im, q);
  mpfr_set(s->view.im, p_im, MPFR_RNDN);
  s->changed = true;
}

// Performs a zoom about or a re-centring on the point at window position (x, y).
static void act_at(interact *s, int exponent, bool center, double x, double y) {
  mpfr_t p_re, p_im;
  mpfr_init2(p_re, 53);
  mpfr_init2(p_im, 53);
  pixel_to_complex(p_re, p_im, s->width, s->height, &s->view, x, y);
  if (center)
    recenter(s, p_re, p_im);
  else
    zoom_about(s, p_re, p_im, exponent);
  mpfr_clear(p_re);
  mpfr_clear(p_im);
}

static void go_back(interact *s) {
  if (!history_pop(&s->past, &s->view)) {
    log_message(LOG_NOTICE, "no earlier view\n");
    return;
  }
  s->changed = true;
}

static void go_home(interact *s) {
  view_copy(&s->view, &s->start);
  s->changed = true;
}

static bool is_view_action(int action) {
  switch (action) {
    case INTERACT_ZOOM_IN:
    case INTERACT_ZOOM_OUT:
    case INTERACT_MOVE_LEFT:
    case INTERACT_MOVE_RIGHT:
    case INTERACT_MOVE_UP:
    case INTERACT_MOVE_DOWN:
    case INTERACT_HOME:
    case INTERACT_ZOOM_IN_AT:
    case INTERACT_ZOOM_OUT_AT:
    case INTERACT_CENTER_AT: return true;
    default: return false;
  }
}

// Around an action that may change the view: the view it leaves goes into the history,
// unless the action left it as it was.
static void remember_view(interact *s) { history_push(&s->past, &s->view); }
static void forget_if_unchanged(interact *s) {
  if (history_top_is(&s->past, &s->view)) history_drop(&s->past);
}

static void request_newton(interact *s, int kind, double x, double y) {
  s->newton = kind;
  s->newton_x = x;
  s->newton_y = y;
}

static void key_action(interact *s, int action, bool shift, bool ctrl) {
  int d = interact_step(shift, ctrl);
  double mx = s->width / 2.0, my = s->height / 2.0;
  if (action >= INTERACT_WEIGHT_MINUS_4 && action <= INTERACT_WEIGHT_PLUS_5) {
    s->weight = action - INTERACT_WEIGHT_0;
    return;
  }
  switch (action) {
    case INTERACT_QUIT: s->quit = true; break;
    case INTERACT_TOGGLE_GLITCHES:
      s->show_glitches = !s->show_glitches;
      log_message(LOG_NOTICE, "show glitches: %s\n", s->show_glitches ? "yes" : "no");
      break;
    case INTERACT_ZOOM_IN: zoom_about(s, s->view.re, s->view.im, d); break;
    case INTERACT_ZOOM_OUT: zoom_about(s, s->view.re, s->view.im, -d); break;
    case INTERACT_SAVE: s->save = true; break;
    case INTERACT_MOVE_LEFT: act_at(s, 0, true, mx - 10 * d, my); break;
    case INTERACT_MOVE_RIGHT: act_at(s, 0, true, mx + 10 * d, my); break;
    case INTERACT_MOVE_UP: act_at(s, 0, true, mx, my - 10 * d); break;
    case INTERACT_MOVE_DOWN: act_at(s, 0, true, mx, my + 10 * d); break;
    case INTERACT_BACK: go_back(s); break;
    case INTERACT_HOME: go_home(s); break;
    case INTERACT_HELP: s->help = true; break;
    case INTERACT_COPY: s->copy = true; break;
    case INTERACT_FULLSCREEN: s->fullscreen = true; break;
    case INTERACT_PALETTE: s->palette_step += shift ? -1 : 1; break;
    case INTERACT_DENSITY_MORE: s->stretch_steps += d; break;
    case INTERACT_DENSITY_LESS: s->stretch_steps -= d; break;
    case INTERACT_OFFSET_FORWARD: s->shift_steps += d; break;
    case INTERACT_OFFSET_BACK: s->shift_steps -= d; break;
    case INTERACT_SLOPES: s->slopes = !s->slopes; break;
    case INTERACT_NEWTON: request_newton(s, INTERACT_NEWTON_POINT, s->cursor_x, s->cursor_y); break;
    case INTERACT_DIVE:
      request_newton(s, shift ? INTERACT_NEWTON_OUT : INTERACT_NEWTON_IN, mx, my);
      break;
    default: break;
  }
}

void interact_key(interact *s, int action, bool shift, bool ctrl) {
  bool moves = is_view_action(action);
  if (moves) remember_view(s);
  key_action(s, action, shift, ctrl);
  if (moves) forget_if_unchanged(s);
}

void interact_mouse(interact *s, int action, double x, double y, bool shift, bool ctrl) {
  int d = interact_step(shift, ctrl);
  bool moves = is_view_action(action);
  if (moves) remember_view(s);
  switch (action) {
    case INTERACT_ZOOM_IN_AT: act_at(s, d, false, x, y); break;
    case INTERACT_ZOOM_OUT_AT: act_at(s, -d, false, x, y); break;
    case INTERACT_CENTER_AT: act_at(s, 0, true, x, y); break;
    case INTERACT_NEWTON_AT: request_newton(s, INTERACT_NEWTON_POINT, x, y); break;
    default: break;
  }
  if (moves) forget_if_unchanged(s);
}

void interact_resize(interact *s, int width, int height) {
  if (width < 1 || height < 1 || (width == s->width && height == s->height)) return;
  s->width = width;
  s->height = height;
  s->resized = true;
}

void interact_go(interact *s, const mpfr_t re, const mpfr_t im, const mpfr_t radius) {
  remember_view(s);
  view *v = &s->view;
  mpfr_set_prec(v->radius, mpfr_get_prec(radius));
  mpfr_set(v->radius, radius, MPFR_RNDN);
  recenter(s, re, im);
  forget_if_unchanged(s);
}
