# The sources of this folder: CORE_SOURCES need no GL (they go into fl_core, which the
# unit tests and the fuzzer also build alone), GL_SOURCES call GL, GLFW or EGL (fl_gl).
set(CORE_SOURCES
  dispatch.cpp
)
set(GL_SOURCES
  formula.cpp
  gl_limits.cpp
  ida_read.cpp
  picture_read.cpp
  points_extent.cpp
  shader.cpp
  stage.cpp
  sweep.cpp
)
