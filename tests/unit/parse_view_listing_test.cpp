/*
 * Feeds short texts to parse_view_listing and checks which of them give a view, through the
 * check_cases helper shared by the parse tests.
 */
#include "parse/parse_view_listing.h"

#include "parse_test_support.h"

using parse_view_listing_test = parse_test;

TEST_F(parse_view_listing_test, markers_give_view) {
  // Each case holds a label, the input text, then the expected centre parts, radius and precision;
  // nullptr stands where no view is expected. A missing, malformed or non-positive radius refuses
  // the whole view. The expected precision rises from 53 at radius 1.5 to 83 at 1e-20.
  check_cases(parse_view_listing,
              {
                  {"plain", "-0.75 +\n0 i\n1.5 @\n", "-0.75", "0", "1.5", 53},
                  {"any order, other lines between", "view:\n1.5 @\nsomething\n0.25 i\n\n-0.75 +\n",
                   "-0.75", "0.25", "1.5", 53},
                  {"as logged, with deep radius", "INFO\tview\n-1.5 +\n1e-3 i\n1e-20 @\n", "-1.5",
                   "1e-3", "1e-20", 83},
                  {"log lines with their levels", "NOTICE\t-1.5 +\nNOTICE\t1e-3 i\nINFO\t1e-20 @\n",
                   "-1.5", "1e-3", "1e-20", 83},
                  {"CR LF", "-0.75 +\r\n0 i\r\n1.5 @\r\n", "-0.75", "0", "1.5", 53},
                  {"later line wins", "1 +\n1 i\n1 @\n-0.75 +\n", "-0.75", "1", "1", 53},
                  {"radius without blank is ignored", "-0.75 +\n0 i\n1.5@\n", nullptr},
                  {"other markers are ignored", "-0.75 +\n0 i\n1.5 x\n", nullptr},
                  {"marker alone", "-0.75 +\n0 i\n @\n", nullptr},
                  {"zero radius", "-0.75 +\n0 i\n0 @\n", nullptr},
                  {"negative radius", "-0.75 +\n0 i\n-1 @\n", nullptr},
                  {"empty text", "", nullptr},
              });
}
