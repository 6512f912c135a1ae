// Catching orbits in attracting cycles, in every precision. A step saves an iterate (at
// its iterations 1, 2, 4, 8, ... and whenever an iterate comes nearer 0, where its
// precision is best); an iterate whose squared distance from the saved one is at most
// CYCLE_RETURN times the saved one's squared modulus starts a proof (cycle_caught) over
// the p iterations between them. A failed proof makes the next one wait p, 2p, 4p, ...
// iterations (until the next save at a power of two), so that slow orbits near the
// boundary cost little.
const float CYCLE_RETURN = 1.0 / 1048576.0;
const int CYCLE_NEWTON_STEPS = 4;

// Whether the point at this pixel tries: every point for every = 1, none for every = 0,
// else the points of one run of 8 pixels of a row in every, the runs that try shifted by 5
// from row to row, so that they spread over the picture while points computed side by
// side take the same branch. The pixel comes from the point's own coordinates (detect_rows
// pixels per unit of them, a uniform of each step stage), not from its place in the
// stream, which the compute pipeline's steps fill in whatever order their groups finish:
// the same points try on every run and on both pipelines.
bool cycle_tries(ivec2 pixel, int every) {
  uvec2 p = uvec2(pixel + 0x40000000);
  return every > 0 && (p.y * 5u + (p.x >> 3u)) % uint(every) == 0u;
}

// The saving of one point's step, every step stage's: counts are iterations since the
// step began (the step's own iterate index, or the rounds' count of iterations).
struct cycle_saves {
  int at;         // the count of the saved iterate
  int ready;      // no return before this count starts a proof (after a failed one)
  int wait;       // what the next failed proof makes the one after it wait
  int next_save;  // the turn of the step at which the next power-of-two save falls
};

cycle_saves cycle_saves_start() { return cycle_saves(0, 0, 0, 1); }

// Whether the iterate at count now returned to the saved one (near: within CYCLE_RETURN
// of it, by the caller's measure): a proof over now - at iterations is due.
bool cycle_returned(cycle_saves s, int now, bool near) {
  return now > s.at && now >= s.ready && near;
}

// Whether turn saves its iterate at count now: at the powers of two (which also end any
// wait) and wherever the iterate is nearer 0 than the saved one.
bool cycle_save(inout cycle_saves s, int turn, int now, bool nearer) {
  bool save = turn == s.next_save || nearer;
  if (turn == s.next_save) {
    s.next_save *= 2;
    s.wait = s.ready = 0;
  }
  if (save) s.at = now;
  return save;
}

// After a failed proof over p iterations at count now.
void cycle_failed(inout cycle_saves s, int p, int now) {
  s.wait = s.wait > 0 ? 2 * s.wait : p;
  s.ready = now + s.wait;
}
