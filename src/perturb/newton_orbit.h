// The orbit part of a Newton step onto a nucleus: recurrences over one period, the bulk
// of the step's work. Each recurrence is one stage; for long periods every stage runs on
// its own thread and hands its values to the stages that read them through a stream
// (perturb/mp_stream.h), otherwise the stages take turns on the calling thread. Either
// way each value is computed by the same MPFR operations as the plain loop, so the
// results are the same to the last bit.
//
// The outputs are the working numbers: initialised, all at the working precision (which
// every temporary takes), and distinct from the inputs.
#pragma once
#include "perturb/complex_mp.h"

// f^p(0) and its derivative by c: from z = 0, d = 0, period rounds of
// d <- 2 z d + 1, z <- z^2 + c. visit(ctx, z) sees z_1 .. z_(p-1) in order, on a thread
// of its own (it must touch nothing else the caller uses meanwhile).
void newton_nucleus_orbit(unsigned period, const complex_mp *c, complex_mp *z, complex_mp *d,
                          void (*visit)(void *ctx, const complex_mp *z), void *ctx);
