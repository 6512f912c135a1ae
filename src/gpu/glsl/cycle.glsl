// Catching orbits in attracting cycles, in every precision. A step saves an iterate (at
// its iterations 1, 2, 4, 8, ... and whenever an iterate comes nearer 0, where its
// precision is best); an iterate whose squared distance from the saved one is at most
// CYCLE_RETURN times the saved one's squared modulus starts a proof (cycle_caught) over
// the p iterations between them. A failed proof makes the next one wait p, 2p, 4p, ...
// iterations (until the next save at a power of two), so that slow orbits near the
// boundary cost little.
const float CYCLE_RETURN = 1.0 / 1048576.0;
const int CYCLE_NEWTON_STEPS = 4;
