# The sources of this folder: CORE_SOURCES need no GL (they go into fl_core, which the
# unit tests and the fuzzer also build alone), GL_SOURCES call GL, GLFW or EGL (fl_gl).
set(CORE_SOURCES
  completion.cpp
  params.cpp
  progress.cpp
  report.cpp
)
set(GL_SOURCES
  frame_build.cpp
  reference_ahead.cpp
  render.cpp
  render_fpxx.cpp
  render_fpxx_paths.cpp
  render_methods.cpp
  render_paths.cpp
  render_preview.cpp
  render_progress.cpp
)
