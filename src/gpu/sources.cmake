# Which sources of this folder need GL (they go into fl_gl; the rest into fl_core).
set(GL_SOURCES ".*")
