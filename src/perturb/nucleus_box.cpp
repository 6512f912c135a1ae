// box_period: the four corners of the box iterate on their own threads, a few chunks
// of iterates ahead at most, while the calling thread runs the winding tests over the
// chunks they finished, in order. Every corner does the same MPFR operations as one
// serial loop over the corners would, so the period is the same.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "perturb/complex_mp.h"
#include "perturb/nucleus.h"

// Exponent above which a corner iterate counts as escaped: magnitude 1024 or more.
static const mpfr_exp_t box_escape_exponent = 10;
// Iterates per chunk: enough to make the hand-over between threads rare, fewer where
// the numbers are long (all chunk buffers stay within box_buffer_bytes). A corner may
// run box_chunks_ahead chunks ahead of the tests, which smooths out the threads' waits.
static const size_t box_chunk_max = 1024;
static const size_t box_buffer_bytes = (size_t)16 << 20;
enum { box_chunks_ahead = 4 };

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
// One corner: its point, z_0 = 0, and chunk buffers used in turn (chunk n in buffer
// n % box_chunks_ahead). The buffers' numbers keep their digits side by side in one
// block (limbs), so that the tests read them as a stream from the corner's cache.
struct box_corner {
  complex_mp c, zero;
  std::vector<complex_mp> z[box_chunks_ahead];
  std::vector<mp_limb_t> limbs;
  mpfr_t x2, y2;
  unsigned escaped_at;  // the iteration whose iterate escaped, 0 while none did
};

struct box_run {
  box_corner corner[4];
  unsigned limit;
  size_t chunk;
  std::mutex lock;
  std::condition_variable produced_more, consumed_more;
  unsigned produced[4];  // chunks each corner has finished
  unsigned consumed;     // chunks tested: their buffers may be written again
  bool stop;
};
}  // namespace

// z <- z^2 + c, as out from in.
static void box_iterate(box_corner *q, complex_mp *out, const complex_mp *in) {
  mpfr_sqr(q->x2, in->re, MPFR_RNDN);
  mpfr_sqr(q->y2, in->im, MPFR_RNDN);
  mpfr_mul(out->im, in->re, in->im, MPFR_RNDN);
  mpfr_mul_2ui(out->im, out->im, 1, MPFR_RNDN);
  mpfr_add(out->im, out->im, q->c.im, MPFR_RNDN);
  mpfr_sub(out->re, q->x2, q->y2, MPFR_RNDN);
  mpfr_add(out->re, out->re, q->c.re, MPFR_RNDN);
}

// Iterations first .. first + count - 1 of chunk n.
static unsigned box_chunk_count(const box_run *b, unsigned n, unsigned *first) {
  *first = (unsigned)(n * b->chunk + 1);
  if ((size_t)n * b->chunk >= b->limit) return 0;
  return (unsigned)std::min(b->chunk, (size_t)(b->limit - n * b->chunk));
}

static void box_corner_run(box_run *b, int k) {
  box_corner *q = &b->corner[k];
  const complex_mp *prev = &q->zero;
  for (unsigned n = 0;; ++n) {
    unsigned first;
    unsigned count = box_chunk_count(b, n, &first);
    if (count == 0) return;
    {
      std::unique_lock<std::mutex> hold(b->lock);
      b->consumed_more.wait(hold, [&] { return b->stop || n < b->consumed + box_chunks_ahead; });
      if (b->stop) return;
    }
    std::vector<complex_mp> &buf = q->z[n % box_chunks_ahead];
    unsigned escaped_at = 0;
    for (unsigned j = 0; j < count && escaped_at == 0; ++j) {
      box_iterate(q, &buf[j], prev);
      prev = &buf[j];
      if (box_part_escaped(buf[j].re) || box_part_escaped(buf[j].im)) escaped_at = first + j;
    }
    {
      std::lock_guard<std::mutex> hold(b->lock);
      q->escaped_at = escaped_at;
      b->produced[k] = n + 1;
    }
    b->produced_more.notify_one();
    if (escaped_at) return;
  }
}

// The first period in the chunks as the corners finish them; 0 at an escape or at the
// limit.
static unsigned box_test_chunks(box_run *b) {
  for (unsigned n = 0;; ++n) {
    unsigned first;
    unsigned count = box_chunk_count(b, n, &first);
    if (count == 0) return 0;
    unsigned escaped_at[4];
    {
      std::unique_lock<std::mutex> hold(b->lock);
      b->produced_more.wait(hold, [&] {
        for (unsigned p : b->produced)
          if (p <= n) return false;
        return true;
      });
      for (int k = 0; k < 4; ++k) escaped_at[k] = b->corner[k].escaped_at;
    }
    for (unsigned j = 0; j < count; ++j) {
      const complex_mp *z[4];
      for (int k = 0; k < 4; ++k) {
        if (escaped_at[k] == first + j) return 0;
        z[k] = &b->corner[k].z[n % box_chunks_ahead][j];
      }
      if (box_winds(z)) return first + j;
    }
    {
      std::lock_guard<std::mutex> hold(b->lock);
      b->consumed = n + 1;
    }
    b->consumed_more.notify_all();
  }
}

static size_t box_chunk_size(mpfr_prec_t prec) {
  size_t limbs = (size_t)(prec + 63) / 64;
  size_t iterate = 2 * (sizeof(__mpfr_struct) + limbs * sizeof(mp_limb_t));
  size_t fit = box_buffer_bytes / (4 * box_chunks_ahead * iterate);
  return std::max((size_t)2, std::min(box_chunk_max, fit));
}

unsigned box_period(const mpfr_t cx, const mpfr_t cy, const mpfr_t r, unsigned period_limit) {
  if (period_limit == 0) return 0;
  mpfr_prec_t prec = mpfr_get_prec(cx);
  box_run b;
  b.limit = period_limit;
  b.chunk = box_chunk_size(prec);
  b.consumed = 0;
  b.stop = false;
  // Counter-clockwise from the lower left.
  static const int sign_re[4] = {-1, 1, 1, -1};
  static const int sign_im[4] = {-1, -1, 1, 1};
  for (int k = 0; k < 4; ++k) {
    box_corner *q = &b.corner[k];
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
    size_t size = mpfr_custom_get_size(prec) / sizeof(mp_limb_t);
    q->limbs.assign(box_chunks_ahead * b.chunk * 2 * size, 0);
    mp_limb_t *next = q->limbs.data();
    for (std::vector<complex_mp> &buf : q->z) {
      buf.resize(b.chunk);
      for (complex_mp &z : buf) {
        mpfr_custom_init_set(z.re, MPFR_ZERO_KIND, 0, prec, next);
        mpfr_custom_init_set(z.im, MPFR_ZERO_KIND, 0, prec, next + size);
        next += 2 * size;
      }
    }
    mpfr_inits2(prec, q->x2, q->y2, (mpfr_ptr)0);
    q->escaped_at = 0;
    b.produced[k] = 0;
  }
  std::vector<std::thread> corners;
  for (int k = 0; k < 4; ++k) corners.emplace_back(box_corner_run, &b, k);
  unsigned period = box_test_chunks(&b);
  {
    std::lock_guard<std::mutex> hold(b.lock);
    b.stop = true;
  }
  b.consumed_more.notify_all();
  for (std::thread &t : corners) t.join();
  for (box_corner &q : b.corner) {
    complex_mp_clear(&q.c);
    complex_mp_clear(&q.zero);
    mpfr_clears(q.x2, q.y2, (mpfr_ptr)0);
  }
  return period;
}
