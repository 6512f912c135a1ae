# The sources of this folder: CORE_SOURCES need no GL (they go into fl_core, which the
# unit tests and the fuzzer also build alone), GL_SOURCES call GL, GLFW or EGL (fl_gl).
set(CORE_SOURCES "")
set(GL_SOURCES
  direct_escaped.cpp
  direct_init.cpp
  direct_step.cpp
  direct_unescaped.cpp
  fp32_colour.cpp
  fp32_fillc.cpp
  gl_limits.cpp
  ida_read.cpp
  picture_read.cpp
  shader.cpp
  stage.cpp
  sweep.cpp
)
