# The sources of this folder: CORE_SOURCES need no GL (they go into fl_core, which the
# unit tests and the fuzzer also build alone), GL_SOURCES call GL, GLFW or EGL (fl_gl).
set(CORE_SOURCES
  bla.cpp
  bla_deep.cpp
  complex_mp.cpp
  floatexp.cpp
  fpxx_frame.cpp
  glitch.cpp
  nucleus.cpp
  nucleus_box.cpp
  ref_orbit.cpp
  ref_orbit_deep.cpp
  ref_set.cpp
  reference.cpp
  series.cpp
)
set(GL_SOURCES
  bla_uniforms.cpp
  find_ref.cpp
  fpxx_approx.cpp
  fpxx_bla.cpp
  fpxx_deep.cpp
  fpxx_escaped.cpp
  fpxx_init.cpp
  fpxx_step.cpp
  fpxx_unescaped.cpp
)
