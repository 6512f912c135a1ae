// Iterates a pixel against the whole reference orbit with rebasing and bilinear
// approximation, in the number type of the library before it (rebase_double.glsl or
// rebase_floatexp.glsl: a delta, its operations, the point's record): REBASE_STEP_ROUNDS
// rounds, each one skip of the longest valid run of the table (z <- A z + B c,
// dz <- A dz + B dc) or one perturbation step, then the escape test and the rebase test
// (|Z_m + z| < |z|: carry on from Z_0 with the full value). dz is the derivative of the
// full iterate by c, scaled by dc. An escaped point leaves with its full z and dz.
//
// While detection is on (detect > 0: one point in detect, cycle_tries),
// a pixel whose orbit is caught in an attracting cycle leaves with n = -1 (proved
// interior; the cycle proof of fpN_complex.glsl, over single perturbation steps).

// The start of a round: past the orbit's end, a point goes on from Z_0 with its full
// iterate (counted as an error where the orbit was cut short). This and arrive choose by
// selects, not branches: llvmpipe runs both sides of a branch for all lanes and pays for
// the masks of every value a side writes.
void wrap(inout int m, inout delta Z, inout delta z, inout double error) {
  bool past = m == rounds.length;
  z = past ? delta_add(z, Z) : z;
  Z = past ? DELTA_ZERO : Z;
  m = past ? 0 : m;
  error += past && !rounds.complete ? 1.0 : 0.0;
}

// At reference iteration m, the escape and rebase tests: an escaped point leaves with its
// full iterate in z and e = |full|^2 - er2 > 0; one nearer 0 than the reference goes on
// from Z_0 with it.
void arrive(inout int m, out delta Z, inout delta z, inout double e, out delta full) {
  Z = orbit_at(m);
  full = delta_add(Z, z);
  bool escaped = delta_escaped(full);
  bool rebased = !escaped && delta_smaller(full, z);
  z = escaped || rebased ? full : z;
  e = escaped ? delta_excess(full) : e;
  m = rebased ? 0 : m;
  Z = rebased ? DELTA_ZERO : Z;
}

// One round of the stage: a skip or a perturbation step, then the escape and rebase
// tests; full is the full iterate.
void rebase_round(delta c, inout int m, inout delta Z, inout delta z, inout delta dz,
                  inout double n, inout double e, inout double error, out delta full) {
  wrap(m, Z, z, error);
  int entry;
  int level = skip_level(m, Z, z, entry);
  round_advance(level, entry, Z, c, z, dz);
  m += 1 << level;
  n += double(1 << level);
  arrive(m, Z, z, e, full);
}

// Proofs over more iterations than this are not tried (each costs a few times that).
const int CYCLE_LONGEST = 1024;

void main() {
  uniforms_load();
  delta c, z, dz;
  double n, e, error;
  int m;
  point_load(c, n, e, m, z, dz, error);
  delta Z = orbit_at(m);
  bool inside = false;
  int i = 0;
  if (cycle_tries(ivec2(floor(cne0.xy * detect_rows)), detect) && (CYCLE_PAST_CUT_ORBIT || err0 == 0.0)) {
    // The saved point (rounds 1, 2, 4, ... of this step, and any full iterate nearer 0
    // in between); the proof runs outside the loop of rounds, which goes on where it
    // stopped after a failed one. Counts are iterations since the step began.
    delta fs = DELTA_ZERO, zs = DELTA_ZERO;
    double fs2 = 1.0e300;
    bool saved = CYCLE_SAVED_AT_START;
    int ms = m;
    double n0 = n;
    cycle_saves saves = cycle_saves_start();
    for (;;) {
      int p = 0;
      for (; i < REBASE_STEP_ROUNDS && e <= 0.0; ++i) {
        delta full;
        rebase_round(c, m, Z, z, dz, n, e, error, full);
        if (!(e <= 0.0) || (!CYCLE_PAST_CUT_ORBIT && error != 0.0)) continue;
        int now = int(n - n0);
        if (saved && cycle_returned(saves, now,
                                    now - saves.at <= CYCLE_LONGEST && cycle_near(full, fs, fs2))) {
          p = now - saves.at;
          i += 1;
          break;
        }
        double f2 = cycle_size2(full);
        if (cycle_save(saves, i + 1, now, !saved || cycle_nearer(full, f2, fs, fs2))) {
          fs = full;
          fs2 = f2;
          saved = true;
          zs = z;
          ms = m;
        }
      }
      if (p == 0) break;
      if (caught(c, zs, ms, p)) {
        inside = true;
        break;
      }
      cycle_failed(saves, p, int(n - n0));
    }
  }
  // The plain loop finishes what the detecting one left (all of it when detection is
  // off). Where the number type pairs steps (REBASE_PAIRS_STEPS), each turn is a round
  // and, where the round after it is a single step whatever the radii say (at the
  // orbit's start and after an odd step: no entry starts at an odd k = m - 1), that round
  // too, without the search: llvmpipe runs every branch for all lanes, so a round of its
  // own would search the radii and read the table in vain.
  if (inside) i = REBASE_STEP_ROUNDS;
  for (; i < REBASE_STEP_ROUNDS && e <= 0.0; ++i) {
    delta full;
    rebase_round(c, m, Z, z, dz, n, e, error, full);
    if (REBASE_PAIRS_STEPS && i + 1 < REBASE_STEP_ROUNDS && e <= 0.0 && m != rounds.length &&
        (m & 1) == 0) {
      ++i;
      paired_step(Z, c, z, dz);
      m += 1;
      n += 1.0;
      arrive(m, Z, z, e, full);
    }
  }
  point_store(c, inside ? -1.0 : n, e, m, z, dz, error);
}
