# The ground floor: logging, the checks that stay in every build, the timer and the
# process-wide state. It includes nothing of the project's other folders.
set(CORE_SOURCES
  log.cpp
  process.cpp
  timer.cpp
  work_cancel.cpp
  work_progress.cpp
)
set(GL_SOURCES
)
