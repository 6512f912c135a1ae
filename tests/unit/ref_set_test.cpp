/*
 * Checks the set of reference points: membership by value, the newest entry at the head, NaN
 * handling and the debug log. Each test makes its own set, inserts points given as pairs of MPFR
 * numbers and deletes the set when done. The first two tests assign their points through set_str,
 * which changes a number's precision along with its value, so the same two variables serve for
 * several precisions.
 */
#include "perturb/ref_set.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/log.h"

// Sets x to a decimal string at prec bits.
static void set_str(mpfr_t x, const char *s, mpfr_prec_t prec) {
  // mpfr_set_prec drops the old value and leaves NaN, so it has to come before the assignment; x
  // must already be initialised.
  mpfr_set_prec(x, prec);
  mpfr_set_str(x, s, 10, MPFR_RNDN);
}

TEST(ref_set, contains_compares_values_not_precisions) {
  ref_set *set = ref_set_new();
  mpfr_t x, y;
  mpfr_inits2(53, x, y, (mpfr_ptr)0);
  set_str(x, "-0.75", 80);
  set_str(y, "0.125", 80);
  EXPECT_FALSE(ref_set_contains(set, x, y)) << "empty set";
  ref_set_insert(set, x, y);
  EXPECT_TRUE(ref_set_contains(set, x, y));

  // Both values are exact even in 20 bits, so rounding can't make them differ.
  set_str(x, "-0.75", 300);  // the same values at other precisions
  set_str(y, "0.125", 20);
  EXPECT_TRUE(ref_set_contains(set, x, y));

  set_str(y, "0.1250001", 80);  // only x matches
  EXPECT_FALSE(ref_set_contains(set, x, y));
  set_str(x, "0.75", 80);  // only y matches
  set_str(y, "0.125", 80);
  EXPECT_FALSE(ref_set_contains(set, x, y));
  set_str(x, "0.125", 80);  // the parts swapped
  set_str(y, "-0.75", 80);
  EXPECT_FALSE(ref_set_contains(set, x, y));
  mpfr_clears(x, y, (mpfr_ptr)0);
  ref_set_delete(set);
}

TEST(ref_set, head_is_newest_with_its_own_precision) {
  ref_set *set = ref_set_new();
  EXPECT_EQ(ref_set_head(set), nullptr);
  mpfr_t x, y;
  mpfr_inits2(53, x, y, (mpfr_ptr)0);
  set_str(x, "1", 64);
  set_str(y, "2", 64);
  ref_set_insert(set, x, y);
  set_str(x, "0.1", 200);
  set_str(y, "0.2", 100);
  ref_set_insert(set, x, y);
  mpfr_set_ui(x, 7, MPFR_RNDN);  // the set holds copies
  const complex_mp *head = ref_set_head(set);
  ASSERT_NE(head, nullptr);
  mpfr_srcptr hx = head->re, hy = head->im;
  EXPECT_EQ(mpfr_get_prec(hx), 200);
  EXPECT_EQ(mpfr_get_prec(hy), 100);
  mpfr_t expected;
  mpfr_init2(expected, 53);
  // 0.1 has no exact binary form, so the expected value must be rounded at the head's own 200 bits
  // to compare equal.
  set_str(expected, "0.1", 200);
  EXPECT_TRUE(mpfr_equal_p(hx, expected));
  set_str(expected, "0.2", 100);
  EXPECT_TRUE(mpfr_equal_p(hy, expected));
  mpfr_clear(expected);
  // Both points stay members.
  set_str(x, "1", 53);
  set_str(y, "2", 53);
  EXPECT_TRUE(ref_set_contains(set, x, y));
  mpfr_clears(x, y, (mpfr_ptr)0);
  ref_set_delete(set);
}

TEST(ref_set, nan_is_never_contained) {
  ref_set *set = ref_set_new();
  mpfr_t x, y;
  mpfr_inits2(53, x, y, (mpfr_ptr)0);
  mpfr_set_nan(x);
  mpfr_set_ui(y, 0, MPFR_RNDN);
  // NaN compares unequal even to itself, so a comparison by value can't find the point just
  // inserted.
  ref_set_insert(set, x, y);
  EXPECT_FALSE(ref_set_contains(set, x, y));
  mpfr_clears(x, y, (mpfr_ptr)0);
  ref_set_delete(set);
}

TEST(ref_set, debug_lines) {
  char *text = nullptr;
  size_t length = 0;
  FILE *saved_target = log_target;
  unsigned saved_level = log_level;
  log_target = open_memstream(&text, &length);
  log_level = LOG_DEBUG;
  ref_set *set = ref_set_new();
  mpfr_t x, y;
  mpfr_inits2(53, x, y, (mpfr_ptr)0);
  mpfr_set_d(x, -1.5, MPFR_RNDN);
  mpfr_set_d(y, 0.25, MPFR_RNDN);
  ref_set_insert(set, x, y);
  ref_set_delete(set);
  // Closing the stream brings text and length up to date, so it must come before they are read;
  // the buffer stays allocated until free.
  fclose(log_target);
  log_target = saved_target;
  log_level = saved_level;

  char handle[64];
  snprintf(handle, sizeof handle, "%p", (void *)set);
  char *values = nullptr;
  mpfr_asprintf(&values, "DEBUG\tref_set_insert x: %Re\nDEBUG\tref_set_insert y: %Re\n", x, y);
  std::string expected = std::string("DEBUG\tref_set_new s: ") + handle + "\n" + values +
                         "DEBUG\tref_set_delete s: " + handle + "\n";
  EXPECT_EQ(std::string(text, length), expected);
  mpfr_free_str(values);
  free(text);
  mpfr_clears(x, y, (mpfr_ptr)0);
}
