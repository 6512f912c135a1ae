// The view as a --view option: read back by the command line, it is exactly the view,
// also where the centre has fewer bits than the command line reads it with (the
// digits of the centre's own precision would then come back as a different number).
#include "view/view_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "support/mp.h"

TEST(view_text, reads_back_exactly) {
  struct {
    const char *re, *im, *radius;
    mpfr_prec_t prec;
    bool third;  // fill the centre's bits with those of 1/3 (and -2/3)
  } cases[] = {
      {"-0.75", "0", "2", 53, false},
      {"0", "0", "1", 53, true},      // 53 bits, read at 53
      {"0", "0", "1e-20", 53, true},  // 53 bits, read at 83
      {"0", "0", "1e-20", 70, true},  // a zoomed-in centre: fewer bits than read
      {"0", "0", "3e-300", 1010, true},
      {"-1.7400623825793399052208441670658256382966417204361", "-0.5", "1.5e-37", 140, false},
  };
  for (const auto &c : cases) {
    mpfr_t re, im, radius;
    mpfr_inits2(c.prec, re, im, (mpfr_ptr) nullptr);
    mpfr_init2(radius, 53);
    mpfr_set_str(radius, c.radius, 10, MPFR_RNDN);
    if (c.third) {
      mpfr_set_ui(re, 1, MPFR_RNDN);
      mpfr_div_ui(re, re, 3, MPFR_RNDN);
      mpfr_mul_si(im, re, -2, MPFR_RNDN);
    } else {
      mpfr_set_str(re, c.re, 10, MPFR_RNDN);
      mpfr_set_str(im, c.im, 10, MPFR_RNDN);
    }
    char *text = view_option_text(mp_view(re, im, radius).get());
    ASSERT_NE(text, nullptr);
    std::vector<std::string> words = {"fathomlens"};
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    free(text);
    ASSERT_EQ(words.size(), 5u);
    EXPECT_EQ(words[1], "--view");
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(&w[0]);
    options o;
    options_init(&o);
    ASSERT_TRUE(parse_command_line(&o, (int)argv.size(), argv.data()));
    ASSERT_TRUE(o.has_view);
    EXPECT_TRUE(mpfr_equal_p(o.view.re, re)) << words[2] << " at " << c.prec;
    EXPECT_TRUE(mpfr_equal_p(o.view.im, im)) << words[3] << " at " << c.prec;
    EXPECT_TRUE(mpfr_equal_p(o.view.radius, radius)) << words[4];
    options_clear(&o);
    mpfr_clears(re, im, radius, (mpfr_ptr) nullptr);
  }
}
