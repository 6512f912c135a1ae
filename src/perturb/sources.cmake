# The sources of this folder: CORE_SOURCES need no GL (they go into fl_core, which the
# unit tests and the fuzzer also build alone), GL_SOURCES call GL, GLFW or EGL (fl_gl).
set(CORE_SOURCES
  bla.cpp
  bla_deep.cpp
  complex_mp.cpp
  fixed_orbit.cpp
  floatexp.cpp
  formula.cpp
  fpxx_frame.cpp
  glitch.cpp
  minibrot.cpp
  mp_stream.cpp
  newton_orbit.cpp
  nucleus.cpp
  nucleus_box.cpp
  nucleus_fit.cpp
  nucleus_size.cpp
  ref_orbit.cpp
  ref_orbit_deep.cpp
  ref_set.cpp
  reference.cpp
  series.cpp
)
set(GL_SOURCES
  find_ref.cpp
)
