/*
 * Turns GLFW's window events into calls on one interact state. input_install ties that state to
 * the window through the user pointer, and the callbacks fetch it back with nav_of. Key, button
 * and wheel events are first translated to an INTERACT_ action by the mapping functions, which
 * keep no state, then handed over with Shift and Ctrl. Cursor positions are only stored, for the
 * next click or wheel step to use.
 */
#include "app/input.h"

// A window has a single user pointer, so nothing else may store one there: the cast relies on it
// being the interact given to input_install.
static interact *nav_of(GLFWwindow *window) { return (interact *)glfwGetWindowUserPointer(window); }

// Releases and GLFW's repeats of a held key are dropped, so holding an arrow moves the view once.
// An unmapped key still reaches interact_key, as INTERACT_NONE.
static void on_key(GLFWwindow *window, int key, int scancode, int action, int mods) {
  if (action != GLFW_PRESS) return;
  interact_key(nav_of(window), input_key_action(key), mods & GLFW_MOD_SHIFT,
               mods & GLFW_MOD_CONTROL);
}

static void on_mouse_button(GLFWwindow *window, int button, int action, int mods) {
  if (action != GLFW_PRESS) return;
  interact *nav = nav_of(window);
  int act = input_button_action(button);
  // Shift with the middle button: the Newton zoom at the cursor (centring takes no step).
  if (act == INTERACT_CENTER_AT && (mods & GLFW_MOD_SHIFT)) act = INTERACT_NEWTON_AT;
  // GLFW passes no position with a button event, so the click lands at the last one on_cursor_pos
  // stored.
  interact_mouse(nav, act, nav->cursor_x, nav->cursor_y, mods & GLFW_MOD_SHIFT,
                 mods & GLFW_MOD_CONTROL);
}

static bool key_down(GLFWwindow *window, int a, int b) {
  return glfwGetKey(window, a) == GLFW_PRESS || glfwGetKey(window, b) == GLFW_PRESS;
}

// The scroll callback carries no modifiers, so they are read from the keyboard's present state,
// the left or right key counting alike. An event with yoffset 3.0 gives the same single action as
// one with 0.5.
static void on_scroll(GLFWwindow *window, double xoffset, double yoffset) {
  interact *nav = nav_of(window);
  bool shift = key_down(window, GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT);
  bool ctrl = key_down(window, GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL);
  interact_mouse(nav, input_scroll_action(yoffset), nav->cursor_x, nav->cursor_y, shift, ctrl);
}

static void on_cursor_pos(GLFWwindow *window, double x, double y) {
  interact *nav = nav_of(window);
  nav->cursor_x = x;
  nav->cursor_y = y;
}

static void on_framebuffer_size(GLFWwindow *window, int width, int height) {
  interact_resize(nav_of(window), width, height);
}

void input_install(GLFWwindow *window, interact *nav) {
  // Set before the callbacks, since each of them starts from this pointer.
  glfwSetWindowUserPointer(window, nav);
  glfwSetKeyCallback(window, on_key);
  glfwSetMouseButtonCallback(window, on_mouse_button);
  glfwSetScrollCallback(window, on_scroll);
  glfwSetCursorPosCallback(window, on_cursor_pos);
  glfwSetFramebufferSizeCallback(window, on_framebuffer_size);
}

int input_key_action(int glfw_key) {
  // Needs the nine weight actions from INTERACT_WEIGHT_MINUS_4 on to be consecutive in the enum:
  // key 5 is 4 past key 1, so it gives the action 4 past weight -4, which is weight 0. Key 0 lies
  // before key 1 in GLFW's codes and has its own case.
  if (glfw_key >= GLFW_KEY_1 && glfw_key <= GLFW_KEY_9)
    return INTERACT_WEIGHT_MINUS_4 + (glfw_key - GLFW_KEY_1);
  switch (glfw_key) {
    case GLFW_KEY_0: return INTERACT_WEIGHT_PLUS_5;
    case GLFW_KEY_Q:
    case GLFW_KEY_ESCAPE: return INTERACT_QUIT;
    case GLFW_KEY_E: return INTERACT_TOGGLE_GLITCHES;
    case GLFW_KEY_S: return INTERACT_SAVE;
    case GLFW_KEY_PAGE_UP: return INTERACT_ZOOM_IN;
    case GLFW_KEY_PAGE_DOWN: return INTERACT_ZOOM_OUT;
    case GLFW_KEY_LEFT: return INTERACT_MOVE_LEFT;
    case GLFW_KEY_RIGHT: return INTERACT_MOVE_RIGHT;
    case GLFW_KEY_UP: return INTERACT_MOVE_UP;
    case GLFW_KEY_DOWN: return INTERACT_MOVE_DOWN;
    case GLFW_KEY_BACKSPACE: return INTERACT_BACK;
    case GLFW_KEY_HOME: return INTERACT_HOME;
    case GLFW_KEY_H: return INTERACT_HELP;
    case GLFW_KEY_C: return INTERACT_COPY;
    case GLFW_KEY_F11: return INTERACT_FULLSCREEN;
    case GLFW_KEY_P: return INTERACT_PALETTE;
    case GLFW_KEY_RIGHT_BRACKET: return INTERACT_DENSITY_MORE;
    case GLFW_KEY_LEFT_BRACKET: return INTERACT_DENSITY_LESS;
    case GLFW_KEY_PERIOD: return INTERACT_OFFSET_FORWARD;
    case GLFW_KEY_COMMA: return INTERACT_OFFSET_BACK;
    case GLFW_KEY_L: return INTERACT_SLOPES;
    case GLFW_KEY_N: return INTERACT_NEWTON;
    case GLFW_KEY_J: return INTERACT_DIVE;
    default: return INTERACT_NONE;
  }
}

int input_button_action(int glfw_button) {
  switch (glfw_button) {
    case GLFW_MOUSE_BUTTON_LEFT: return INTERACT_ZOOM_IN_AT;
    case GLFW_MOUSE_BUTTON_RIGHT: return INTERACT_ZOOM_OUT_AT;
    case GLFW_MOUSE_BUTTON_MIDDLE: return INTERACT_CENTER_AT;
    default: return INTERACT_NONE;
  }
}

int input_scroll_action(double yoffset) {
  if (yoffset > 0) return INTERACT_ZOOM_IN_AT;
  if (yoffset < 0) return INTERACT_ZOOM_OUT_AT;
  return INTERACT_NONE;  // zero, and NaN
}

// The text is written by hand, not derived from the mappings above: a key changed there needs its
// line changed here too.
void input_print_keys(FILE *out) {
  fputs(
      "keys:\n"
      "  left click, wheel forward    zoom in about the cursor\n"
      "  right click, wheel backward  zoom out about the cursor\n"
      "  middle click                 centre on the cursor\n"
      "  N, Shift + middle click      Newton zoom: to the minibrot nearest the cursor\n"
      "  J, Shift + J                 into the embedded Julia set's minibrot, out to the parent\n"
      "  Page Up, Page Down           zoom in, out about the centre\n"
      "  arrow keys                   move the view by 10 pixels\n"
      "  Shift, Ctrl, both            zoom and move steps of 5, 10, 50\n"
      "  Backspace                    previous view\n"
      "  Home                         start view\n"
      "  1 ... 9, 0                   boundary weight -4 ... 4, and 5\n"
      "  E                            toggle glitch highlighting\n"
      "  P, Shift+P                   next, previous palette (classic first)\n"
      "  ], [                         stretch, shrink the palette by sqrt 2\n"
      "  ., ,                         shift the palette by 1/16 cycle on, back\n"
      "  L                            slopes on and off\n"
      "  S                            save the picture\n"
      "  C                            print the view as --view X Y R and copy it\n"
      "  F11                          toggle full screen\n"
      "  H                            this list\n"
      "  Q, Escape                    quit\n",
      out);
}
