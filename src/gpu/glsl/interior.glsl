// Proving a running point interior from where its orbit is now, however slowly it
// converges (next to a cusp or a bulb the multiplier of its cycle is close to 1 and the
// orbit takes millions of iterations to settle): the period p is the count within a
// window at which the orbit from z comes nearest z; Newton's method on f^p(w) = w from z
// finds the cycle point near it; the point is interior when a Newton-Kantorovich bound,
// with the rounding of every iteration bounded too, shows that a cycle of period p
// exists there and attracts with a multiplier below 1 - INTERIOR_MARGIN. An exterior c
// has no attracting cycle, so no point that escapes passes; a point that fails only runs
// on. These are every precision's constants; fpN_interior.glsl is the proof.
//
// The proof runs at most INTERIOR_WINDOW_MAX + INTERIOR_NEWTON_ITERS + INTERIOR_WINDOW_MAX
// iterations of loops: llvmpipe ends every loop of an invocation after 65,535 iterations
// in all (counted over the lanes it runs together), which would cut the step after it
// short on some runs and not others.
const int INTERIOR_WINDOW_MAX = 4096;
const int INTERIOR_NEWTON_ITERS = 16384;
const float INTERIOR_MARGIN = 1.0 / 1048576.0;
