# Which sources of this folder need GL (they go into fl_gl; the rest into fl_core).
set(GL_SOURCES "^(window|headless|platform|input|main_loop|run_.*)\\.cpp$")
