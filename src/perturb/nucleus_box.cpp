// box_period: the four corners of the box iterate on their own threads, a few chunks of
// iterates ahead at most, while the calling thread runs the winding tests over their
// iterates in order. Every corner does the same MPFR operations as one serial loop over
// the corners would, so the period is the same.
#include <atomic>
#include <thread>
#include <vector>

#include "base/work_progress.h"
#include "perturb/complex_mp.h"
#include "perturb/formula.h"
#include "perturb/mp_stream.h"
#include "perturb/nucleus.h"

// Exponent above which a corner iterate counts as escaped: magnitude 1024 or more.
static const mpfr_exp_t box_escape_exponent = 10;
// Iterates per chunk: the hand-over between threads is rare, and the ring is large
// enough that what a corner writes has mostly left the tests' cache by then (writing
// over numbers another core still holds costs more than computing them); fewer where
// the numbers are long (each corner's stream stays within box_stream_bytes).
static const size_t box_chunk_max = 4096;
static const size_t box_stream_bytes = (size_t)8 << 20;

static bool box_part_escaped(const mpfr_t x) {
  if (mpfr_nan_p(x) || mpfr_inf_p(x)) return true;
  return mpfr_regular_p(x) && mpfr_get_exp(x) > box_escape_exponent;
}

bool box_edge_crosses(const mpfr_t ax, const mpfr_t ay, const mpfr_t bx, const mpfr_t by) {
  mpfr_t u, v;
  mpfr_init2(u, mpfr_get_prec(ax));
  mpfr_init2(v, mpfr_get_prec(ax));
  mpfr_sub(u, by, ay, MPFR_RNDN);
  int s1 = mpfr_sgn(u);
  mpfr_mul(u, u, ax, MPFR_RNDN);
  mpfr_sub(v, bx, ax, MPFR_RNDN);
  mpfr_mul(v, v, ay, MPFR_RNDN);
  mpfr_sub(u, u, v, MPFR_RNDN);
  bool crosses = s1 == mpfr_sgn(u);
  mpfr_clear(u);
  mpfr_clear(v);
  return crosses;
}

// The corner iterates' quadrilateral z0 -> z1 -> z2 -> z3 -> z0 crosses the positive
// real axis an odd number of times exactly when it winds around the origin.
static bool box_winds(const complex_mp *const z[4]) {
  int count = 0;
  for (int k = 0; k < 4; ++k) {
    const complex_mp *a = z[k];
    const complex_mp *b = z[(k + 1) % 4];
    if (mpfr_sgn(a->im) != mpfr_sgn(b->im))
      count += box_edge_crosses(a->re, a->im, b->re, b->im) ? 1 : 0;
  }
  return count % 2 == 1;
}

namespace {
// One corner: its point and its iterates z_1, z_2, ... as a stream to the tests. Each
// corner on cache lines of its own: x2 and y2 change with every iteration, and a line
// that two threads write in turn costs more than the arithmetic.
struct alignas(64) box_corner {
  complex_mp c, zero;
  mpfr_t x2, y2;
  // What the tests read, apart from the above.
  alignas(64) std::atomic<unsigned> escaped_at;  // the escaping iteration, 0 while none did
  mp_stream z;
};
}  // namespace

// The formula's step, as out from in.
static void box_iterate(box_corner *q, complex_mp *out, const complex_mp *in) {
  formula_mp_squares(q->x2, q->y2, in->re, in->im);
  formula_mp_finish_into(out->re, out->im, in->re, in->im, q->x2, q->y2, q->c.re, q->c.im);
}

// Iterates up to the limit, or up to the first that escapes.
static void box_corner_run(box_corner *q, unsigned limit) {
  const complex_mp *prev = &q->zero;
  for (unsigned i = 1; i <= limit; ++i) {
    complex_mp *z = mp_stream_slot(&q->z, i - 1);
    if (!z) return;
    box_iterate(q, z, prev);
    prev = z;
    if (box_part_escaped(z->re) || box_part_escaped(z->im)) {
      q->escaped_at = i;
      mp_stream_close(&q->z, i);
      return;
    }
    mp_stream_wrote(&q->z, i - 1);
  }
  mp_stream_close(&q->z, limit);
}

// The first iteration at which the corners' iterates wind around 0; 0 at an escape or
// at the limit.
static unsigned box_test(box_corner corner[4], unsigned limit) {
  work_progress progress;
  work_progress_start(&progress, "nucleus box search", limit, "iterations");
  for (unsigned i = 1; i <= limit; ++i) {
    if (!work_progress_at(&progress, i)) return 0;
    const complex_mp *z[4];
    for (int k = 0; k < 4; ++k) {
      z[k] = mp_stream_value(&corner[k].z, 0, i - 1);
      if (!z[k] || corner[k].escaped_at == i) return 0;
    }
    if (box_winds(z)) return i;
  }
  return 0;
}

unsigned box_period(const mpfr_t cx, const mpfr_t cy, const mpfr_t r, unsigned period_limit) {
  if (period_limit == 0) return 0;
  mpfr_prec_t prec = mpfr_get_prec(cx);
  box_corner corner[4];
  // Counter-clockwise from the lower left.
  static const int sign_re[4] = {-1, 1, 1, -1};
  static const int sign_im[4] = {-1, -1, 1, 1};
  for (int k = 0; k < 4; ++k) {
    box_corner *q = &corner[k];
    complex_mp_init(&q->c, prec);
    complex_mp_init(&q->zero, prec);
    complex_mp_set_si(&q->zero, 0);
    if (sign_re[k] < 0)
      mpfr_sub(q->c.re, cx, r, MPFR_RNDN);
    else
      mpfr_add(q->c.re, cx, r, MPFR_RNDN);
    if (sign_im[k] < 0)
      mpfr_sub(q->c.im, cy, r, MPFR_RNDN);
    else
      mpfr_add(q->c.im, cy, r, MPFR_RNDN);
    mp_stream_init(&q->z, prec, 1, box_chunk_max, box_stream_bytes);
    mpfr_inits2(prec, q->x2, q->y2, (mpfr_ptr)0);
    q->escaped_at = 0;
  }
  std::vector<std::thread> threads;
  for (box_corner &q : corner) threads.emplace_back(box_corner_run, &q, period_limit);
  unsigned period = box_test(corner, period_limit);
  for (box_corner &q : corner) mp_stream_stop(&q.z);
  for (std::thread &t : threads) t.join();
  for (box_corner &q : corner) {
    complex_mp_clear(&q.c);
    complex_mp_clear(&q.zero);
    mp_stream_clear(&q.z);
    mpfr_clears(q.x2, q.y2, (mpfr_ptr)0);
  }
  return period;
}
