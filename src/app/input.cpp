#include "app/input.h"

static interact *nav_of(GLFWwindow *window) {
  return (interact *)glfwGetWindowUserPointer(window);
}

static void on_key(GLFWwindow *window, int key, int scancode, int action, int mods) {
  if (action != GLFW_PRESS) return;
  interact_key(nav_of(window), interact_key_action(key), mods & GLFW_MOD_SHIFT,
               mods & GLFW_MOD_CONTROL);
}

static void on_mouse_button(GLFWwindow *window, int button, int action, int mods) {
  if (action != GLFW_PRESS) return;
  interact *nav = nav_of(window);
  interact_mouse(nav, interact_button_action(button), nav->cursor_x, nav->cursor_y,
                 mods & GLFW_MOD_SHIFT, mods & GLFW_MOD_CONTROL);
}

static bool key_down(GLFWwindow *window, int a, int b) {
  return glfwGetKey(window, a) == GLFW_PRESS || glfwGetKey(window, b) == GLFW_PRESS;
}

static void on_scroll(GLFWwindow *window, double xoffset, double yoffset) {
  interact *nav = nav_of(window);
  bool shift = key_down(window, GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT);
  bool ctrl = key_down(window, GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL);
  interact_mouse(nav, interact_scroll_action(yoffset), nav->cursor_x, nav->cursor_y, shift, ctrl);
}

static void on_cursor_pos(GLFWwindow *window, double x, double y) {
  interact *nav = nav_of(window);
  nav->cursor_x = x;
  nav->cursor_y = y;
}

void input_install(GLFWwindow *window, interact *nav) {
  glfwSetWindowUserPointer(window, nav);
  glfwSetKeyCallback(window, on_key);
  glfwSetMouseButtonCallback(window, on_mouse_button);
  glfwSetScrollCallback(window, on_scroll);
  glfwSetCursorPosCallback(window, on_cursor_pos);
}
