#include "perturb/newton_orbit.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "perturb/formula.h"
#include "perturb/mp_stream.h"

// Periods from which the stages run on threads: below, starting the threads and
// passing the values between cores cost about what the threads save.
static const unsigned newton_thread_period = 8192;
// Values per chunk of a stage's stream (at most an eighth of the period, so that the
// stages soon all run), and the stream's size (see mp_stream_init).
static const size_t newton_chunk_max = 4096;
static const size_t newton_stream_bytes = (size_t)8 << 20;

namespace {
struct stage;
// Where a stage reads another's value of the same round: its current value when the
// stages take turns, else its stream as the given consumer.
struct stage_input {
  stage *from;
  int consumer;
};

// Each stage on cache lines of its own: a number's sign and exponent change with every
// operation, and a line that two threads write in turn costs more than the arithmetic.
struct alignas(64) stage {
  complex_mp *out_v;  // where the result goes
  complex_mp v;       // the recurrence's value, updated in place
  bool (*step)(stage *g, size_t i);
  const complex_mp *c;  // the point added by z <- z^2 + c
  bool plus_one;        // a linear stage adds 1
  void (*visit)(void *ctx, const complex_mp *z);
  void *ctx;
  stage_input in[3];
  int consumers;  // stages that read this one
  bool threaded;
  complex_mp_scratch s;
  mp_stream out;  // when threaded and read by others
};
}  // namespace

static const complex_mp *input(stage *g, int k, size_t i) {
  stage *from = g->in[k].from;
  return g->threaded ? mp_stream_value(&from->out, g->in[k].consumer, i) : &from->v;
}

// z <- the formula's step from z
static bool step_square(stage *g, size_t i) {
  formula_mp_step(&g->v, g->c, &g->s);
  return true;
}

// v <- its derivative: 2 z v (+ 1)
static bool step_linear(stage *g, size_t i) {
  const complex_mp *z = input(g, 0, i);
  if (!z) return false;
  formula_mp_derivative(&g->v, z, g->plus_one, &g->s);
  return true;
}

// Hands z_i to the visitor, from z_1 on.
static bool step_visit(stage *g, size_t i) {
  const complex_mp *z = input(g, 0, i);
  if (!z) return false;
  if (i > 0) g->visit(g->ctx, z);
  return true;
}

static void stage_init(stage *g, complex_mp *v, bool (*step)(stage *, size_t)) {
  mpfr_prec_t prec = mpfr_get_prec(v->re);
  g->out_v = v;
  complex_mp_init(&g->v, prec);
  complex_mp_set(&g->v, v);
  g->step = step;
  g->c = nullptr;
  g->plus_one = false;
  g->visit = nullptr;
  g->ctx = nullptr;
  g->consumers = 0;
  g->threaded = false;
  complex_mp_scratch_init(&g->s, prec);
}

// Stage g reads stage from as its input k.
static void stage_read(stage *g, int k, stage *from) {
  g->in[k].from = from;
  g->in[k].consumer = from->consumers++;
}

// One stage's rounds on its own thread: each value goes out before it is updated.
static void stage_run(stage *g, unsigned period) {
  for (size_t i = 0; i < period; ++i) {
    if (g->consumers) {
      complex_mp *slot = mp_stream_slot(&g->out, i);
      if (!slot) return;
      complex_mp_set(slot, &g->v);
      mp_stream_wrote(&g->out, i);
    }
    if (!g->step(g, i)) return;
  }
  if (g->consumers) mp_stream_close(&g->out, period);
}

// Stages in an order where every stage comes before those it reads, so that in turns
// each reads the values of the round before. The first runs on the calling thread.
static void stages_run(stage *const *order, int n, unsigned period) {
  bool threaded = period >= newton_thread_period;
  for (int k = 0; k < n; ++k) {
    stage *g = order[k];
    g->threaded = threaded;
    if (threaded && g->consumers)
      mp_stream_init(&g->out, mpfr_get_prec(g->v.re), g->consumers,
                     std::min(newton_chunk_max, (size_t)period / 8), newton_stream_bytes);
  }
  if (threaded) {
    std::vector<std::thread> threads;
    for (int k = 1; k < n; ++k) threads.emplace_back(stage_run, order[k], period);
    stage_run(order[0], period);
    for (std::thread &t : threads) t.join();
  } else {
    for (size_t i = 0; i < period; ++i)
      for (int k = 0; k < n; ++k) order[k]->step(order[k], i);
  }
  for (int k = 0; k < n; ++k) {
    stage *g = order[k];
    if (threaded && g->consumers) mp_stream_clear(&g->out);
    complex_mp_set(g->out_v, &g->v);
    complex_mp_clear(&g->v);
    complex_mp_scratch_clear(&g->s);
  }
}

void newton_nucleus_orbit(unsigned period, const complex_mp *c, complex_mp *z, complex_mp *d,
                          void (*visit)(void *ctx, const complex_mp *z), void *ctx) {
  complex_mp_set_si(z, 0);
  complex_mp_set_si(d, 0);
  complex_mp none;
  complex_mp_init(&none, mpfr_get_prec(z->re));
  stage sz, sd, sv;
  stage_init(&sz, z, step_square);
  sz.c = c;
  stage_init(&sd, d, step_linear);
  sd.plus_one = true;
  stage_read(&sd, 0, &sz);
  stage_init(&sv, &none, step_visit);
  sv.visit = visit;
  sv.ctx = ctx;
  stage_read(&sv, 0, &sz);
  stage *const order[] = {&sd, &sv, &sz};
  stages_run(order, 3, period);
  complex_mp_clear(&none);
}
