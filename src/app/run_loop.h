// The main loop of a run, and what the run modes do in it: interactive (navigation,
// saves on request, sleeping while the picture is complete), one-shot (save and stop),
// zoom sequences and tiled renders (save every frame or tile and move on).
// Call order: run_loop once the window exists, the renderer is initialised and the
// parameters hold the starting view; it returns when the run is over.
#pragma once
#include <GLFW/glfw3.h>

#include "app/startup.h"
#include "render/render.h"

void run_loop(const options *opt, render_params *params, render *renderer, GLFWwindow *window);
