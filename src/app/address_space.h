// The address-space limit (ulimit -v) checked before the GL context is made: under a
// limit too small for it, Mesa's software renderer crashes inside context creation
// (SIGSEGV, no message) instead of failing. Its reservations grow with its render
// threads (each reserves stacks and a malloc arena), so the need is estimated from the
// thread count it will use (LP_NUM_THREADS, else the processors online, at most 32) and
// the picture's textures and buffers.
#pragma once
#include <cstddef>

// MiB the context and a width x height picture are estimated to need, for threads
// render threads.
size_t address_space_needed_mib(int threads, int width, int height);

// The render threads Mesa's software renderer will start.
int address_space_render_threads();

// False, after a FATAL line naming the limit and the size needed, when RLIMIT_AS is set
// below what the context and the picture need.
bool address_space_check(int width, int height);
