#include "perturb/mp_stream.h"

#include <algorithm>

// Chunks in the ring: enough that a thread a little slower for a while does not stall
// the others.
static const size_t stream_chunks = 4;
// Values ahead whose memory each access asks for: the lines come from other cores'
// caches, which takes longer than the arithmetic on one value.
static const size_t stream_prefetch = 16;

static void prefetch(const mp_stream *s, size_t i, bool write) {
  size_t k = (i + stream_prefetch) % s->capacity;
  const complex_mp *z = &s->values[k];
  const mp_limb_t *limbs = &s->limbs[k * s->limbs_per_value];
  if (write) {
    __builtin_prefetch(z, 1);
    __builtin_prefetch(limbs, 1);
    __builtin_prefetch(limbs + s->limbs_per_value - 1, 1);
  } else {
    __builtin_prefetch(z, 0);
    __builtin_prefetch(limbs, 0);
    __builtin_prefetch(limbs + s->limbs_per_value - 1, 0);
  }
}

void mp_stream_init(mp_stream *s, mpfr_prec_t prec, int consumers, size_t max_chunk, size_t bytes) {
  size_t size = mpfr_custom_get_size(prec) / sizeof(mp_limb_t);
  size_t value = 2 * (sizeof(__mpfr_struct) + size * sizeof(mp_limb_t));
  s->chunk = std::max((size_t)2, std::min(max_chunk, bytes / (stream_chunks * value)));
  s->capacity = stream_chunks * s->chunk;
  s->published = 0;
  s->closed = false;
  s->stopped = false;
  s->released.assign(consumers, 0);
  s->seen.assign(consumers, 0);
  s->free_below = s->capacity;
  s->prec = prec;
  s->limbs_per_value = 2 * size;
  s->values.reset(new complex_mp[s->capacity]);
  s->limbs.reset(new mp_limb_t[s->capacity * 2 * size]);
}

void mp_stream_clear(mp_stream *s) {
  s->values.reset();
  s->limbs.reset();
}

complex_mp *mp_stream_slot(mp_stream *s, size_t i) {
  if (i >= s->free_below) {
    std::unique_lock<std::mutex> hold(s->lock);
    s->changed.wait(hold, [&] {
      if (s->stopped) return true;
      size_t done = *std::min_element(s->released.begin(), s->released.end());
      s->free_below = done + s->capacity;
      return i < s->free_below;
    });
    if (s->stopped) return nullptr;
  }
  prefetch(s, i, true);
  complex_mp *z = &s->values[i % s->capacity];
  if (i < s->capacity) {  // first use of the place
    mp_limb_t *limbs = &s->limbs[i * s->limbs_per_value];
    mpfr_custom_init_set(z->re, MPFR_ZERO_KIND, 0, s->prec, limbs);
    mpfr_custom_init_set(z->im, MPFR_ZERO_KIND, 0, s->prec, limbs + s->limbs_per_value / 2);
  }
  return z;
}

// The consumers get the values at every chunk end, and within the first chunk four times
// as often as the count doubles: a reader that needs only the first few values (a short
// period, a box whose corner escapes early) has them soon.
static bool stream_publishes(const mp_stream *s, size_t n) {
  if (n % s->chunk == 0) return true;
  if (n > s->chunk) return false;
  size_t top = (size_t)1 << (63 - __builtin_clzll((unsigned long long)n));
  return n % std::max((size_t)1, top / 4) == 0;
}

void mp_stream_wrote(mp_stream *s, size_t i) {
  size_t n = i + 1;
  if (!stream_publishes(s, n)) return;
  {
    std::lock_guard<std::mutex> hold(s->lock);
    s->published = n;
  }
  s->changed.notify_all();
}

void mp_stream_close(mp_stream *s, size_t count) {
  {
    std::lock_guard<std::mutex> hold(s->lock);
    s->published = count;
    s->closed = true;
  }
  s->changed.notify_all();
}

const complex_mp *mp_stream_value(mp_stream *s, int c, size_t i) {
  bool new_chunk = i % s->chunk == 0 && i > 0;
  if (i >= s->seen[c] || new_chunk) {
    bool ready;
    {
      std::unique_lock<std::mutex> hold(s->lock);
      if (new_chunk) s->released[c] = i;
      s->changed.wait(hold, [&] { return s->stopped || s->closed || i < s->published; });
      s->seen[c] = s->published;
      ready = !s->stopped && i < s->published;
    }
    if (new_chunk) s->changed.notify_all();
    if (!ready) return nullptr;
  }
  prefetch(s, i, false);
  return &s->values[i % s->capacity];
}

void mp_stream_stop(mp_stream *s) {
  {
    std::lock_guard<std::mutex> hold(s->lock);
    s->stopped = true;
  }
  s->changed.notify_all();
}
