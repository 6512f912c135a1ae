#include "base/work_cancel.h"

// Each thread watches its own flag: the render's set-up thread one, a thread that
// watches none (the search ahead of a one-shot, the tests) is never cancelled.
static thread_local const std::atomic<bool> *watched = nullptr;

void work_cancel_watch(const std::atomic<bool> *flag) { watched = flag; }

bool work_cancelled() { return watched && watched->load(std::memory_order_relaxed); }
