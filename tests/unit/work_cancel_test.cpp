// The long CPU work of a render's set-up, abandoned: with the flag its thread watches
// set, every piece (the nucleus searches, the reference orbits, the approximation table)
// ends at its first check, where it would run for tens of thousands of iterations; with
// the watch released, the same work runs to its end. On the 1e-50 kfr benchmark's
// period-86614 minibrot.
#include "base/work_cancel.h"

#include <gtest/gtest.h>

#include <atomic>

#include "perturb/bla.h"
#include "perturb/nucleus.h"
#include "perturb/nucleus_fit.h"
#include "perturb/ref_orbit.h"
#include "perturb/ref_orbit_deep.h"
#include "support/kfr_1e50.h"

namespace {

const double ER2 = 524288.0 * 0.69314718055994530942;

struct minibrot_box {
  mpfr_t cx, cy, r;
  minibrot_box() {
    mpfr_inits2(200, cx, cy, r, (mpfr_ptr) nullptr);
    kfr_1e50_box(cx, cy, r);
  }
  ~minibrot_box() { mpfr_clears(cx, cy, r, (mpfr_ptr) nullptr); }
};

// The work watches a flag of its own, set or not.
struct watching {
  std::atomic<bool> flag;
  explicit watching(bool cancelled) : flag(cancelled) { work_cancel_watch(&flag); }
  ~watching() { work_cancel_watch(nullptr); }
};

}  // namespace

TEST(work_cancel, abandoned_work_ends_at_once) {
  minibrot_box box;
  watching w(true);
  EXPECT_TRUE(work_cancelled());

  nucleus_fit fit;
  mpfr_t x;
  mpfr_init2(x, 200);
  mpfr_set(x, box.cx, MPFR_RNDN);
  EXPECT_FALSE(nucleus_fit_find(&fit, box.cx, box.cy, box.r, 100000));
  EXPECT_TRUE(mpfr_equal_p(x, box.cx)) << "the point stays where it was";
  mpfr_clear(x);
  EXPECT_EQ(box_period(box.cx, box.cy, box.r, 100000), 0u);
  mpfr_t size;
  mpfr_init2(size, 53);
  EXPECT_FALSE(nucleus_refine(86614, box.cx, box.cy, size));
  mpfr_clear(size);

  ref_orbit o;
  ref_orbit_compute(&o, box.cx, box.cy, ER2, 1e-60, REF_ORBIT_MAX_ITERS);
  EXPECT_EQ(o.length, 0);
  EXPECT_FALSE(o.final) << "an abandoned orbit is one cut short";
  ref_orbit_deep deep;
  ref_orbit_deep_compute(&deep, box.cx, box.cy, ER2, floatexp_make(1e-60, 0), REF_ORBIT_MAX_ITERS);
  EXPECT_EQ(deep.length, 0);
  EXPECT_FALSE(deep.final);
}

TEST(work_cancel, work_not_abandoned_runs_to_its_end) {
  minibrot_box box;
  ref_orbit o;
  {
    watching w(false);
    EXPECT_FALSE(work_cancelled());
    ref_orbit_compute(&o, box.cx, box.cy, ER2, 1e-300, 100000);
  }
  EXPECT_FALSE(work_cancelled()) << "nothing watched";
  EXPECT_EQ(o.length, 100000) << "the orbit around a minibrot runs to its cap";

  // A table abandoned before its first level holds no valid skip; one built whole does.
  bla_table whole, abandoned;
  bla_build(&whole, &o, 1e-49);
  {
    watching w(true);
    bla_build(&abandoned, &o, 1e-49);
  }
  const bla_entry *e = nullptr;
  EXPECT_GT(bla_find(&whole, 1, 1e-60, &e), 0);
  EXPECT_EQ(bla_find(&abandoned, 1, 1e-60, &e), 0);
}
