/*
 * Checks how a center-mag setting, centre and magnification separated by slashes, turns into a
 * view whose radius is one over the magnification. Tables of texts cover the value itself and its
 * surroundings: other settings, entries, comments and continued lines. Two further tests read the
 * captured debug log, which shows how the value was split and whether surplus fields were dropped.
 */
#include "parse/parse_ppar_center.h"

#include "parse_test_support.h"

using parse_ppar_center_test = parse_test;

// The first view of the text, no entry named.
static bool center_first(const char *buffer, size_t length, view *v) {
  // The null name also gives the call the three-argument shape that run and check_cases take.
  return parse_ppar1(buffer, length, nullptr, v);
}

TEST_F(parse_ppar_center_test, gives_centre_and_one_over_mag) {
  // A magnification of 2.5 gives the radius 1 / 2.5 = 0.4, and 1e20 gives 1e-20 with 83 bits of
  // centre. The value ends at the first blank, so a slash in a later setting is no extra field. An
  // invalid first line is final: the valid one after it is not tried.
  check_cases(center_first,
              {
                  {"plain", "center-mag=-0.75/0/1\n", "-0.75", "0", "1", 53},
                  {"signed centre", "center-mag=+0.5/+0.25/2\n", "0.5", "0.25", "0.5", 53},
                  {"extra fields are cut", "center-mag=-0.75/0/2.5/0/1\n", "-0.75", "0", "0.4", 53},
                  {"parameters after the value", "center-mag=-0.75/0/4 maxiter=100\n", "-0.75", "0",
                   "0.25", 53},
                  {"slash among later parameters", "center-mag=-0.75/0/4 params=0/0\n", "-0.75",
                   "0", "0.25", 53},
                  {"deep", "center-mag=-1.5/0/1e20\n", "-1.5", "0", "1e-20", 83},
                  {"only the first line", "center-mag=-0.75/0/1\ncenter-mag=0/0/0\n", "-0.75", "0",
                   "1", 53},
                  {"first line invalid", "center-mag=0/0/0\ncenter-mag=-0.75/0/1\n", nullptr},
                  {"two fields", "center-mag=-0.75/0\n", nullptr},
                  {"one field", "center-mag=-0.75\n", nullptr},
                  {"magnification of zero", "center-mag=-0.75/0/0\n", nullptr},
                  {"empty magnification", "center-mag=-0.75/0/\n", nullptr},
                  {"negative magnification", "center-mag=-0.75/0/-2\n", nullptr},
                  {"blank before the key", "  center-mag=-0.75/0/1\n", "-0.75", "0", "1", 53},
                  {"parameter before the key", "reset type=mandel center-mag=-0.75/0/1\n", "-0.75",
                   "0", "1", 53},
                  {"in an entry",
                   "Z { ; c\n  reset=1827 type=mandel passes=b\n  center-mag=-0.75/+0.25/4\n}",
                   "-0.75", "0.25", "0.25", 53},
                  {"centre continued", "center-mag=-0.7\\\n  5/0/1\n", "-0.75", "0", "1", 53},
                  {"in a comment", "; center-mag=-0.75/0/1\n", nullptr},
                  {"other type", "J { type=julia center-mag=-0.75/0/1 }\n", nullptr},
              });
}

TEST_F(parse_ppar_center_test, centre_fields_must_be_decimal_numbers) {
  // An empty field, a hexadecimal one and one with trailing text each make the whole setting fail.
  EXPECT_FALSE(run(center_first, "center-mag=//2\n"));
  EXPECT_FALSE(run(center_first, "center-mag=0x1/0/2\n"));
  EXPECT_FALSE(run(center_first, "center-mag=0/0/2x\n"));
}

TEST_F(parse_ppar_center_test, logs_fields_and_extra_field_warning) {
  ASSERT_TRUE(run(center_first, "center-mag=-0.75/0/2.5/0/1\n"));
  // The log is compared as a whole, so a new or reordered message needs a change here. sz first
  // holds everything after the second slash, and the warning names the part then cut off. The last
  // line ends in 02 because 0.4 has no exact 53-bit value.
  EXPECT_EQ(log_text(),
            "DEBUG\tparse_ppar1: center-mag = -0.75/0/2.5/0/1\n"
            "DEBUG\tparse_ppar1: sx = -0.75\n"
            "DEBUG\tparse_ppar1: sy = 0\n"
            "DEBUG\tparse_ppar1: sz = 2.5/0/1\n"
            "DEBUG\tparse_ppar1: warning unsupported extra fields in center-mag: /0/1\n"
            "DEBUG\tparse_ppar1: cx = -7.5000000000000000e-01\n"
            "DEBUG\tparse_ppar1: cy = 0.0000000000000000e+00\n"
            "DEBUG\tparse_ppar1: cz = 4.0000000000000002e-01\n");
}

TEST_F(parse_ppar_center_test, without_extra_fields_has_no_warning) {
  ASSERT_TRUE(run(center_first, "center-mag=-0.75/0/2.5 maxiter=10\n"));
  // Read before the next run, whose messages would be appended to the same log.
  EXPECT_EQ(log_text().find("warning"), std::string::npos);
  ASSERT_FALSE(run(center_first, "center-mag=-0.75/0\n"));
}
