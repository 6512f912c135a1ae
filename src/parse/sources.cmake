# The sources of this folder: CORE_SOURCES need no GL (they go into fl_core, which the
# unit tests and the fuzzer also build alone), GL_SOURCES call GL, GLFW or EGL (fl_gl).
set(CORE_SOURCES
  colouring_record.cpp
  kfr_colour.cpp
  palette_file.cpp
  parse.cpp
  parse_exr.cpp
  parse_gif.cpp
  parse_json_view.cpp
  parse_kfr.cpp
  parse_mdz_center.cpp
  parse_mdz_corners.cpp
  parse_png.cpp
  parse_ppar_center.cpp
  parse_ppar_corners.cpp
  parse_ppar_entry.cpp
  parse_ppm.cpp
  parse_sft.cpp
  parse_view_listing.cpp
)
set(GL_SOURCES "")
