// Abandoning long CPU work from another thread: a render whose view changes while its
// reference orbit, nucleus search or approximation table is still being computed stops
// that work instead of waiting for it. The thread that does the work watches a flag that
// another thread may set; the loops of the work ask work_cancelled() as they go (every
// work_progress_at does, base/work_progress.h) and end early, leaving results that the
// caller, who set the flag, throws away.
//
// Call order: work_cancel_watch(&flag) on the working thread before the work,
// work_cancel_watch(nullptr) after it; any thread sets the flag.
#pragma once
#include <atomic>

// The flag the calling thread's work watches from now on; null watches none.
void work_cancel_watch(const std::atomic<bool> *flag);
// Whether the calling thread's work has been abandoned.
bool work_cancelled();
