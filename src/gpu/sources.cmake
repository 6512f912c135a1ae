# The sources of this folder: CORE_SOURCES need no GL (they go into fl_core, which the
# unit tests and the fuzzer also build alone), GL_SOURCES call GL, GLFW or EGL (fl_gl).
set(CORE_SOURCES "")
set(GL_SOURCES
  fp32_colour.cpp
  fp32_escaped.cpp
  fp32_fillc.cpp
  fp32_init.cpp
  fp32_step.cpp
  fp32_unescaped.cpp
  fp64_escaped.cpp
  fp64_init.cpp
  fp64_step.cpp
  fp64_unescaped.cpp
  gl_limits.cpp
  shader.cpp
  stage.cpp
  sweep.cpp
)
