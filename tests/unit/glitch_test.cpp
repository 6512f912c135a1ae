/*
 * Checks how glitched pixels become new reference points. glitch_candidates turns an error image
 * into a sorted list, and glitch_choose_ref then accepts the image, adds the centre of the first
 * listed pixel that is not yet a reference, or reports that none is left. The tests feed in small
 * hand-made images and lists and look at the return value, the head of the reference set and the
 * logged line. The log settings are globals, so the tests that change them put them back.
 */
#include "perturb/glitch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/log.h"
#include "support/mp.h"

// The three pixels with error 2 show the tie rule: the larger iters value comes first, giving 40,
// 30, 10 where image order would give 10, 30, 40. Index 6 is 1 * 4 + 2, hence column 2, row 1.
TEST(glitch, candidates_worst_first) {
  const float nan = std::nanf("");
  // A 4 x 2 image, row 0 at the top.
  const float errors[8] = {0, 2, nan, 5, -1, 2, 2, 0.5f};
  const float iters[8] = {9, 10, 11, 3, 50, 30, 40, 1};
  int count = -1;
  glitch_candidate *list = glitch_candidates(errors, iters, 4, 2, &count);
  const glitch_candidate expected[] = {
      {5, 3, 3, 0}, {2, 40, 2, 1}, {2, 30, 1, 1}, {2, 10, 1, 0}, {0.5f, 1, 3, 1}};
  // The count has to be right before the loop, which indexes both arrays with it.
  ASSERT_EQ(count, 5) << "zero, negative and NaN counts are not glitches";
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(list[i].error, expected[i].error) << i;
    EXPECT_EQ(list[i].iters, expected[i].iters) << i;
    EXPECT_EQ(list[i].column, expected[i].column) << i;
    EXPECT_EQ(list[i].row, expected[i].row) << i;
  }
  free(list);
}

TEST(glitch, candidates_of_clean_image) {
  const float zeros[6] = {0, 0, 0, 0, 0, 0};
  int count = -1;
  glitch_candidate *list = glitch_candidates(zeros, zeros, 3, 2, &count);
  EXPECT_EQ(count, 0);
  free(list);
}

// One call of glitch_choose_ref and its outcome. The result is 0 when the glitched share is within
// the limit, 1 when a reference was added, and -1 when the share is too large but each candidate
// is already known.
struct choose_case {
  const char *name;
  int width, height;
  // Its size is also the number of glitched pixels in the logged share, so two candidates in a 10
  // x 10 image are 2%.
  std::vector<glitch_candidate> list;
  int known;  // how many of the first candidates' centres are already references
  // A percentage of the image's pixels, inclusive: one pixel in 100 passes at 1.0 but not at
  // 0.999.
  double max_glitch;
  int result;
  int chosen;  // index of the candidate that becomes the head, or -1
  // The complete expected log text, or null where the log is not compared.
  const char *line;
};

// The view: centre (0.5, -0.25), radius 2, so that the pixel (column, row) of a w x h
// image has its centre at 0.5 + 2 (2 (column + 0.5) - w) / h, -0.25 + 2 (h - 2 (row + 0.5)) / h.
static void pixel_centre(const glitch_candidate &c, int w, int h, double *x, double *y) {
  *x = 0.5 + 2.0 * (2.0 * (c.column + 0.5) - w) / h;
  *y = -0.25 + 2.0 * (h - 2.0 * (c.row + 0.5)) / h;
}

TEST(glitch, choose_ref_decisions) {
  const std::vector<glitch_candidate> one = {{3, 10, 3, 2}};
  const std::vector<glitch_candidate> two = {{5, 10, 1, 1}, {2, 10, 7, 4}};
  const choose_case cases[] = {
      {"none", 10, 10, {}, 0, 0.0, 0, -1, "INFO\tglitched pixels:        0/100 (0.000000%)\n"},
      {"one in a million", 1000, 1000, one, 0, 0.02, 0, -1,
       "INFO\tglitched pixels:        1/1000000 (0.000100%)\n"},
      {"new reference", 10, 10, one, 0, 0.0, 1, 0,
       "INFO\tglitched pixels:        1/100 (1.000000%)\n"},
      {"already known", 10, 10, one, 1, 0.0, -1, -1, nullptr},
      {"share equal to the limit", 10, 10, one, 0, 1.0, 0, -1, nullptr},
      {"one in 5000 at the default limit", 100, 50, one, 0, 0.02, 0, -1,
       "INFO\tglitched pixels:        1/5000 (0.020000%)\n"},
      {"share just above the limit", 10, 10, one, 0, 0.999, 1, 0, nullptr},
      {"first known, second taken", 10, 10, two, 1, 0.0, 1, 1,
       "INFO\tglitched pixels:        2/100 (2.000000%)\n"},
      {"all known", 10, 10, two, 2, 1.5, -1, -1, nullptr},
  };
  mpfr_t cre, cim, radius, x, y;
  mpfr_inits2(53, cre, cim, radius, x, y, (mpfr_ptr)0);
  mpfr_set_d(cre, 0.5, MPFR_RNDN);
  mpfr_set_d(cim, -0.25, MPFR_RNDN);
  mpfr_set_d(radius, 2, MPFR_RNDN);
  FILE *saved_target = log_target;
  unsigned saved_level = log_level;
  log_level = LOG_INFO;
  for (const choose_case &c : cases) {
    ref_set *set = ref_set_new();
    mpfr_set_ui(x, 9, MPFR_RNDN);  // an unrelated first reference
    mpfr_set_ui(y, 9, MPFR_RNDN);
    ref_set_insert(set, x, y);
    // These candidates are references before the call, so the search has to pass over them.
    for (int i = 0; i < c.known; ++i) {
      double px, py;
      pixel_centre(c.list[i], c.width, c.height, &px, &py);
      mpfr_set_d(x, px, MPFR_RNDN);
      mpfr_set_d(y, py, MPFR_RNDN);
      ref_set_insert(set, x, y);
    }
    const ref_node *old_head = set->head;
    char *text = nullptr;
    size_t length = 0;
    log_target = open_memstream(&text, &length);
    int result = glitch_choose_ref(c.list.data(), (int)c.list.size(), set, c.width, c.height,
                                   mp_view(cre, cim, radius).get(), c.max_glitch);
    // Closing the stream brings text and length up to date, so it comes before they are read. The
    // buffer outlives the stream and has to be freed separately.
    fclose(log_target);
    EXPECT_EQ(result, c.result) << c.name;
    if (c.line) {
      EXPECT_EQ(std::string(text, length), c.line) << c.name;
    }
    free(text);
    if (c.chosen < 0) {
      EXPECT_EQ(set->head, old_head) << c.name << ": set unchanged";
    } else {
      ASSERT_NE(set->head, old_head) << c.name;
      EXPECT_EQ(set->head->next, old_head) << c.name << ": one node added";
      double px, py;
      // For the candidate at column 7, row 4 of a 10 x 10 image this gives x = 0.5 + 2 * (15 - 10)
      // / 10 = 1.5 and y = -0.25 + 2 * (10 - 9) / 10 = -0.05.
      pixel_centre(c.list[c.chosen], c.width, c.height, &px, &py);
      EXPECT_EQ(mpfr_get_d(set->head->point.re, MPFR_RNDN), px) << c.name;
      EXPECT_EQ(mpfr_get_d(set->head->point.im, MPFR_RNDN), py) << c.name;
      // The view's numbers have 53 bits and the new point carries 8 more.
      EXPECT_EQ(mpfr_get_prec(set->head->point.re), 53 + 8) << c.name;
    }
    ref_set_delete(set);
  }
  // By now log_target points at a closed stream, so it must be restored before anything logs
  // again.
  log_target = saved_target;
  log_level = saved_level;
  mpfr_clears(cre, cim, radius, x, y, (mpfr_ptr)0);
}

// The worst pixel becomes the reference on the first call; on the next it is known, the
// next-worst is taken, and once all are known the search fails.
TEST(glitch, repeated_search_walks_the_candidates) {
  // Two of the four pixels are glitched, a share of 50%, so with a limit of 0 each call below has
  // to look for a reference.
  const float errors[4] = {0, 5, 2, 0};
  const float iters[4] = {1, 1, 1, 1};
  mpfr_t cre, cim, radius;
  mpfr_inits2(53, cre, cim, radius, (mpfr_ptr)0);
  mpfr_set_ui(cre, 0, MPFR_RNDN);
  mpfr_set_ui(cim, 0, MPFR_RNDN);
  mpfr_set_ui(radius, 1, MPFR_RNDN);
  unsigned saved_level = log_level;
  log_level = LOG_WARN;
  ref_set *set = ref_set_new();
  int count = 0;
  glitch_candidate *list = glitch_candidates(errors, iters, 2, 2, &count);
  EXPECT_EQ(glitch_choose_ref(list, count, set, 2, 2, mp_view(cre, cim, radius).get(), 0.0), 1);
  EXPECT_EQ(mpfr_get_d(set->head->point.re, MPFR_RNDN), 0.5);  // column 1, row 0
  EXPECT_EQ(mpfr_get_d(set->head->point.im, MPFR_RNDN), 0.5);
  // The list and its count are the same as before; what moves the search on is the reference that
  // the previous call put into the set.
  EXPECT_EQ(glitch_choose_ref(list, count, set, 2, 2, mp_view(cre, cim, radius).get(), 0.0), 1);
  EXPECT_EQ(mpfr_get_d(set->head->point.re, MPFR_RNDN), -0.5);  // column 0, row 1
  EXPECT_EQ(mpfr_get_d(set->head->point.im, MPFR_RNDN), -0.5);
  EXPECT_EQ(glitch_choose_ref(list, count, set, 2, 2, mp_view(cre, cim, radius).get(), 0.0), -1);
  free(list);
  ref_set_delete(set);
  log_level = saved_level;
  mpfr_clears(cre, cim, radius, (mpfr_ptr)0);
}
