// Interactive navigation: the view the user moves through with keyboard and mouse, and
// the arithmetic of each action (zoom about a point, re-centre, move by whole pixels,
// step back through the views left, return to the start view, weight presets, glitch
// highlighting, and the requests the program serves: save, quit, key list, copy of the
// view, full screen).
//
// No window system here: the program's input callbacks map keys, mouse buttons and
// wheel offsets to actions, store the cursor position in cursor_x / cursor_y, and call
// interact_key, interact_mouse or interact_resize. Every zoom or move resizes the centre
// to the larger of 53 bits and pixel_precision of the new radius, and records the view
// it left in the history (unless the view stayed the same).
//
// The Newton zoom's requests (N and a shift-middle click at the cursor, J into the
// embedded Julia set's minibrot, Shift+J out to the parent) are only recorded here: the
// program searches for the minibrot and then moves there with interact_go.
//
// Call order: interact_start; then per turn interact_clear_flags, any number of
// interact_key / interact_mouse / interact_resize / interact_go, reading the fields;
// finally interact_end.
#pragma once
#include <gmp.h>
#include <mpfr.h>

#include "view/history.h"
#include "view/view.h"

struct interact {
  struct view view;  // the current view
  double weight;
  bool show_glitches;
  bool save;        // requested in this turn
  bool quit;        // requested in this turn
  bool changed;     // the view changed in this turn
  bool help;        // key list requested in this turn
  bool copy;        // copy of the view requested in this turn
  bool fullscreen;  // full screen toggle requested in this turn
  bool resized;     // the window size changed in this turn
  // Colouring requests of this turn (the caller changes its colouring record by them):
  int palette_step;   // palettes to step through, forward or back
  int stretch_steps;  // times to stretch the palette by sqrt 2 (negative: shrink)
  int shift_steps;    // sixteenths of a cycle to shift the palette by
  bool slopes;        // turn the slopes on or off
  int newton;         // an interact_newton request of this turn, INTERACT_NEWTON_NONE without
  double newton_x;    // where a Newton zoom at a point was asked for, window coordinates
  double newton_y;
  int width;
  int height;
  double cursor_x;  // last cursor position, window coordinates (y downward)
  double cursor_y;
  int save_counter;   // frame number of the next saved image
  struct view start;  // the view of interact_start (Home)
  history past;       // the views left, newest last (Backspace)
};

enum interact_action {
  INTERACT_NONE = 0,
  // keyboard actions (interact_key)
  INTERACT_QUIT,
  INTERACT_TOGGLE_GLITCHES,
  INTERACT_ZOOM_IN,   // about the centre
  INTERACT_ZOOM_OUT,  // about the centre
  INTERACT_SAVE,
  INTERACT_MOVE_LEFT,
  INTERACT_MOVE_RIGHT,
  INTERACT_MOVE_UP,
  INTERACT_MOVE_DOWN,
  INTERACT_BACK,  // the previous view
  INTERACT_HOME,  // the start view
  INTERACT_HELP,
  INTERACT_COPY,
  INTERACT_FULLSCREEN,
  INTERACT_NEWTON,  // Newton zoom at the cursor
  INTERACT_DIVE,    // into the embedded Julia set's minibrot; with shift out to the parent
  // weight presets, consecutive: the weight is the action minus INTERACT_WEIGHT_0
  INTERACT_WEIGHT_MINUS_4,
  INTERACT_WEIGHT_MINUS_3,
  INTERACT_WEIGHT_MINUS_2,
  INTERACT_WEIGHT_MINUS_1,
  INTERACT_WEIGHT_0,
  INTERACT_WEIGHT_PLUS_1,
  INTERACT_WEIGHT_PLUS_2,
  INTERACT_WEIGHT_PLUS_3,
  INTERACT_WEIGHT_PLUS_4,
  INTERACT_WEIGHT_PLUS_5,
  // mouse actions (interact_mouse), at a window position
  INTERACT_ZOOM_IN_AT,
  INTERACT_ZOOM_OUT_AT,
  INTERACT_CENTER_AT,
  INTERACT_NEWTON_AT,
  // colouring keys (interact_key); with Shift the palette steps back
  INTERACT_PALETTE,
  INTERACT_DENSITY_MORE,  // more iterations per palette cycle
  INTERACT_DENSITY_LESS,
  INTERACT_OFFSET_FORWARD,
  INTERACT_OFFSET_BACK,
  INTERACT_SLOPES,
};

enum interact_newton {
  INTERACT_NEWTON_NONE,
  INTERACT_NEWTON_POINT,  // the minibrot nearest (newton_x, newton_y)
  INTERACT_NEWTON_IN,     // the next minibrot of a dive
  INTERACT_NEWTON_OUT,    // the parent minibrot
};

// Copies the view (each number keeps the given one's precision) as the current and the
// start view, size, weight and flag; clears the request flags, the cursor position, the
// save counter and the history.
void interact_start(interact *s, int width, int height, const view *v, double weight,
                    bool show_glitches);
void interact_end(interact *s);
// Clears the request flags (quit, save, changed, help, copy, fullscreen, resized, newton,
// and the colouring requests);
// called at the start of every turn.
void interact_clear_flags(interact *s);

// Step of zooms and moves: 1, 5 with shift, 10 with ctrl, 50 with both.
int interact_step(bool shift, bool ctrl);

// A keyboard action; mouse actions and INTERACT_NONE do nothing.
void interact_key(interact *s, int action, bool shift, bool ctrl);
// A mouse action at window position (x, y); other actions do nothing.
void interact_mouse(interact *s, int action, double x, double y, bool shift, bool ctrl);

// A new window size: the view keeps its centre and radius (half the new height).
// Sizes below 1 (a minimised window) are ignored.
void interact_resize(interact *s, int width, int height);

// Moves to the view centred on (re, im) with the given radius, as a zoom does: the view
// left goes into the history, the centre takes the precision the radius needs.
void interact_go(interact *s, const mpfr_t re, const mpfr_t im, const mpfr_t radius);
