# The sources of this folder: CORE_SOURCES need no GL (they go into fl_core, which the
# unit tests and the fuzzer also build alone), GL_SOURCES call GL, GLFW or EGL (fl_gl).
set(CORE_SOURCES
  colouring.cpp
  colouring_text.cpp
  history.cpp
  interact.cpp
  keyframe_plan.cpp
  tiling.cpp
  view.cpp
  view_map.cpp
  view_text.cpp
  zoom.cpp
)
set(GL_SOURCES "")
