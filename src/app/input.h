// The input of an interactive run: GLFW's key, mouse-button, scroll and cursor callbacks,
// which only change the navigation state (they run inside glfwPollEvents/WaitEvents).
#pragma once
#include <GLFW/glfw3.h>

#include "view/interact.h"

// Installs the four callbacks; nav must outlive the window's event handling.
void input_install(GLFWwindow *window, interact *nav);
