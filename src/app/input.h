// The input of an interactive run: GLFW's key, mouse-button, scroll, cursor and
// framebuffer-size callbacks, which only change the navigation state (they run inside
// glfwPollEvents/WaitEvents), and the mapping of GLFW's key and button codes to the
// navigation's actions.
#pragma once
#include <cstdio>

#include <GLFW/glfw3.h>

#include "view/interact.h"

// Installs the callbacks; nav must outlive the window's event handling.
void input_install(GLFWwindow *window, interact *nav);

// GLFW codes to actions (INTERACT_NONE for anything unmapped). Only the sign of the
// wheel's vertical offset counts; zero does nothing.
int input_key_action(int glfw_key);
int input_button_action(int glfw_button);
int input_scroll_action(double yoffset);

// The list of keys and buttons, one per line.
void input_print_keys(FILE *out);
