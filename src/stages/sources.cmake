# The GPU stages of the renderer, each one module (_create/_destroy/_start/_do) on its
# programs: the coordinate fill, the fp32/fp64 stages, the perturbation stages and the
# colouring. CORE_SOURCES need no GL (fl_core), GL_SOURCES call GL (fl_gl).
set(CORE_SOURCES "")
set(GL_SOURCES
  bla_uniforms.cpp
  direct_escaped.cpp
  direct_init.cpp
  direct_step.cpp
  direct_unescaped.cpp
  fp32_colour.cpp
  fp32_fillc.cpp
  fpxx_approx.cpp
  fpxx_bla.cpp
  fpxx_deep.cpp
  fpxx_escaped.cpp
  fpxx_init.cpp
  fpxx_rebase.cpp
  fpxx_step.cpp
  fpxx_unescaped.cpp
  reproject.cpp
)
