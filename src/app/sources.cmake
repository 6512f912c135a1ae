# The sources of this folder: CORE_SOURCES need no GL (they go into fl_core, which the
# unit tests and the fuzzer also build alone), GL_SOURCES call GL, GLFW or EGL (fl_gl).
set(CORE_SOURCES
  address_space.cpp
  dive.cpp
  colour_options.cpp
  huge_pages.cpp
  newton_zoom.cpp
  startup.cpp
)
set(GL_SOURCES
  headless.cpp
  input.cpp
  platform.cpp
  run_loop.cpp
  video_run.cpp
  window.cpp
)
