# The sources of this folder: CORE_SOURCES need no GL (they go into fl_core, which the
# unit tests and the fuzzer also build alone), GL_SOURCES call GL, GLFW or EGL (fl_gl).
set(CORE_SOURCES
  exr_channels.cpp
  exr_read.cpp
  exr_write.cpp
  output_name.cpp
  png_write.cpp
  ppm_write.cpp
  record.cpp
  safe_file.cpp
  video_encode.cpp
  video_library.cpp
  video_queue.cpp
)
set(GL_SOURCES
)
