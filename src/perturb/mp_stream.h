// A stream of complex MPFR numbers from one thread to others: the producer writes values
// 0, 1, 2, ... into a ring of a few chunks, the consumers read them in the same order,
// each at its own pace. The threads meet only at chunk ends (one lock), so that long
// serial recurrences at high precision can be split over threads, every value still
// computed exactly as one thread would.
//
// The producer may write value i once every consumer is done with the value that the
// ring held in its place; a consumer that moves to a new chunk is done with the chunk
// before. The numbers keep their digits side by side in one block.
//
// Call order: mp_stream_init; threads use mp_stream_slot / mp_stream_wrote /
// mp_stream_close (producer) and mp_stream_value (consumers); mp_stream_stop ends every
// wait early; mp_stream_clear once the threads are joined.
#pragma once
#include <gmp.h>
#include <mpfr.h>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "perturb/complex_mp.h"

// On cache lines of its own, apart from the numbers its threads keep working on.
struct alignas(64) mp_stream {
  std::mutex lock;
  std::condition_variable changed;
  size_t chunk;                  // values per chunk
  size_t capacity;               // values in the ring
  size_t published;              // values the consumers may read
  bool closed;                   // no value after the published ones
  bool stopped;                  // every wait returns at once
  std::vector<size_t> released;  // per consumer: values before this one are done with
  std::vector<size_t> seen;      // per consumer: published, as it last looked
  size_t free_below;             // the producer's: it may write values below this
  // The ring, its numbers set up as the producer first reaches them: only the part
  // written is ever touched.
  std::unique_ptr<complex_mp[]> values;
  std::unique_ptr<mp_limb_t[]> limbs;
  size_t limbs_per_value;
  mpfr_prec_t prec;
};

// A ring of about `bytes` (at least two chunks of two values, at most chunks of
// max_chunk values) at precision prec, for consumers readers.
void mp_stream_init(mp_stream *s, mpfr_prec_t prec, int consumers, size_t max_chunk, size_t bytes);
void mp_stream_clear(mp_stream *s);

// Producer: the place of value i (values in order), once it is free; null once stopped.
complex_mp *mp_stream_slot(mp_stream *s, size_t i);
// Producer: value i is written (at chunk ends the consumers get the chunk, and more
// often in the first chunk).
void mp_stream_wrote(mp_stream *s, size_t i);
// Producer: values 0 .. count - 1 are all there will be.
void mp_stream_close(mp_stream *s, size_t count);

// Consumer c: value i (values in order), once written; null once stopped or when the
// stream was closed before it.
const complex_mp *mp_stream_value(mp_stream *s, int c, size_t i);

void mp_stream_stop(mp_stream *s);
