// The GPU's extended-range complex arithmetic (floatexp.glsl) on the real GL against
// MPFR: products and sums far past the double range, results crossing the double limits
// both ways, zero, and the conversions and comparisons the deep stage relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/process.h"
#include "glsl_sources.h"
#include "gpu/shader.h"
#include "gpu/stage.h"
#include "perturb/floatexp.h"
#include "support/floatexp_check.h"
#include "support/gl_retry.h"

namespace {

// Operands are decimal text because most exponents here lie outside double: a literal such as
// 3e-700 would already be 0 before it reached MPFR.
struct complex_case {
  const char *are, *aim, *bre, *bim;
};

const complex_case cases[] = {
    {"-1.75", "0.03125", "0.5", "-2"},
    {"3e-700", "-1e-720", "-2e-650", "5e-651"},
    {"0", "4e-5000", "1e4000", "1e4000"},       // a product back inside double range
    {"1e-310", "1e-310", "1e-310", "-1e-310"},  // subnormal doubles, their product below
    {"2.5e-300", "0", "1e-400", "3e-400"},      // a sum whose smaller term drops out
    {"0", "0", "-6e-2000", "7e-2000"},
    {"1.25e-2000", "-3e-2001", "-1.25e-2000", "3e-2001"},  // a sum that cancels to 0
};
// Also the uniform count and the number of vertices drawn, so it must not exceed the 8 elements of
// the shader's arrays.
const int N = sizeof cases / sizeof cases[0];

// Each case's product, sum, 2a, a as a dvec2, a < b (|re| + |im|), log2(|re| + |im|)
// and |a|^2 > 4.
const char body[] =
    "uniform dvec2 am[8], bm[8];\n"
    "uniform int ae[8], be[8];\n"
    "flat out dvec4 prod, sum, twice;\n"
    "flat out dvec2 plain;\n"
    "flat out vec4 tests;\n"
    "void main() {\n"
    "  int i = gl_VertexID;\n"
    "  fxc a = fxc_make(am[i], ae[i]), b = fxc_make(bm[i], be[i]);\n"
    "  fxc p = fxc_mul(a, b), s = fxc_add(a, b), t = fxc_scale2(a);\n"
    "  prod = dvec4(p.m, double(p.e), 0.0);\n"
    "  sum = dvec4(s.m, double(s.e), 0.0);\n"
    "  twice = dvec4(t.m, double(t.e), 0.0);\n"
    "  plain = fxc_to_dvec2(a);\n"
    "  tests = vec4(fxc_smaller(a, b) ? 1.0 : 0.0, fxc_log2_magnitude(a),\n"
    "               fxc_beyond(a, 4.0) ? 1.0 : 0.0, 0.0);\n"
    "}\n";

// Mirrors one captured vertex: 14 doubles and 4 floats, 112 + 16 = 128 bytes with no padding. The
// member order has to follow the varyings list.
struct result {
  double prod[4], sum[4], twice[4], plain[2];
  float tests[4];
};

// The shader sends the exponent as a double, which holds every 32-bit int exactly, so the cast
// loses nothing. v[3] is filler.
floatexp_complex of(const double v[4]) { return {v[0], v[1], (int)v[2]}; }

void expect_close(const double got[4], mpfr_srcptr re, mpfr_srcptr im, const char *what) {
  SCOPED_TRACE(what);
  expect_complex_close(of(got), re, im);
}

TEST(floatexp_glsl, complex_arithmetic_agrees_with_mpfr) {
  gl_context ctx;
  if (!gl_context_open_retrying(&ctx, 16, 16) || !fp64_supported)
    GTEST_SKIP() << "no OpenGL 4.1 context";
  // This order fixes the layout of the captured record, and so the layout of result.
  static const char *const varyings[] = {"prod", "sum", "twice", "plain", "tests"};
  GLuint program =
      shader_create_tf("floatexp_test", glsl_floatexp, body, nullptr, nullptr, 5, varyings);
  ASSERT_NE(program, 0u);
  std::vector<floatexp_complex> a(N), b(N);
  std::vector<double> am, bm;
  std::vector<int> ae, be;
  // Splits each operand into a pair of doubles and their shared exponent, the form in which the
  // shader's separate arrays take it.
  for (int i = 0; i < N; ++i) {
    mpf ar(cases[i].are), ai(cases[i].aim), br(cases[i].bre), bi(cases[i].bim);
    a[i] = floatexp_complex_from_mpfr(ar.v, ai.v);
    b[i] = floatexp_complex_from_mpfr(br.v, bi.v);
    am.insert(am.end(), {a[i].re, a[i].im});
    bm.insert(bm.end(), {b[i].re, b[i].im});
    ae.push_back(a[i].e);
    be.push_back(b[i].e);
  }
  // glUniform* writes to the program in use, so it is bound for the uploads.
  glUseProgram(program);
  glUniform2dv(glGetUniformLocation(program, "am"), N, am.data());
  glUniform2dv(glGetUniformLocation(program, "bm"), N, bm.data());
  glUniform1iv(glGetUniformLocation(program, "ae"), N, ae.data());
  glUniform1iv(glGetUniformLocation(program, "be"), N, be.data());
  glUseProgram(0);
  GLuint vao, out, query;
  glGenVertexArrays(1, &vao);
  glGenQueries(1, &query);
  glGenBuffers(1, &out);
  glBindBuffer(GL_ARRAY_BUFFER, out);
  // The capture needs its storage allocated beforehand: one result per case.
  glBufferData(GL_ARRAY_BUFFER, N * (GLsizeiptr)sizeof(result), nullptr, GL_DYNAMIC_COPY);
  // One vertex per case makes gl_VertexID the index into cases. A short count stops the test
  // before unwritten records are compared.
  ASSERT_EQ(stage_capture(program, vao, N, out, query, true), N);
  std::vector<result> r(N);
  // Reads through the GL_ARRAY_BUFFER binding made before the capture, which stage_capture
  // therefore has to leave in place.
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, N * (GLsizeiptr)sizeof(result), r.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDeleteBuffers(1, &out);
  glDeleteQueries(1, &query);
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(program);

  for (int i = 0; i < N; ++i) {
    const complex_case &c = cases[i];
    SCOPED_TRACE(std::string(c.are) + " " + c.aim + "i and " + c.bre + " " + c.bim + "i");
    // Parsed again from the text, so the expected values do not pass through the floatexp
    // conversion.
    mpf ar(c.are), ai(c.aim), br(c.bre), bi(c.bim), re, im, t;
    mpf_complex_mul(re, im, ar, ai, br, bi);
    expect_close(r[i].prod, re.v, im.v, "product");
    mpfr_add(re.v, ar.v, br.v, MPFR_RNDN);
    mpfr_add(im.v, ai.v, bi.v, MPFR_RNDN);
    expect_close(r[i].sum, re.v, im.v, "sum");
    mpfr_mul_2ui(re.v, ar.v, 1, MPFR_RNDN);
    mpfr_mul_2ui(im.v, ai.v, 1, MPFR_RNDN);
    expect_close(r[i].twice, re.v, im.v, "twice");
    // As doubles: exact within the double range, 0 below it (subnormals may flush).
    for (int k = 0; k < 2; ++k) {
      double want = mpfr_get_d(k ? ai.v : ar.v, MPFR_RNDN);
      // 0x1p-1022 is the smallest normal double. An operand of 1e-310 lies below it, so both 0 and
      // the subnormal itself pass.
      if (std::fabs(want) >= 0x1p-1022)
        EXPECT_NEAR(r[i].plain[k], want, std::fabs(want) * 0x1p-50);
      else
        EXPECT_LT(std::fabs(r[i].plain[k]), 0x1p-1022);
    }
    // ma and mb become |re| + |im| of a and b, with t as scratch. The first case gives 1.78125
    // against 2.5, so a counts as smaller.
    mpf ma, mb;
    mpfr_abs(t.v, ar.v, MPFR_RNDN);
    mpfr_abs(ma.v, ai.v, MPFR_RNDN);
    mpfr_add(ma.v, ma.v, t.v, MPFR_RNDN);
    mpfr_abs(t.v, br.v, MPFR_RNDN);
    mpfr_abs(mb.v, bi.v, MPFR_RNDN);
    mpfr_add(mb.v, mb.v, t.v, MPFR_RNDN);
    EXPECT_EQ(r[i].tests[0] == 1.0f, mpfr_less_p(ma.v, mb.v));
    // Zero has no exponent to split off, so its logarithm is compared exactly.
    if (mpfr_zero_p(ma.v)) {
      EXPECT_EQ(r[i].tests[1], -INFINITY);
    } else {
      long e;
      // Splitting ma into m * 2^e with m in [0.5, 1) keeps the logarithm finite where ma itself
      // would underflow: 1.78125 is 0.890625 * 2^1, giving 1 - 0.167 = 0.833.
      double m = mpfr_get_d_2exp(&e, ma.v, MPFR_RNDN);
      // The tolerance grows with the exponent because the shader returns a float: near 16607, the
      // size for 4e-5000, neighbouring floats are already about 0.002 apart.
      EXPECT_NEAR(r[i].tests[1], (double)e + std::log2(m), 1e-3 + std::fabs((double)e) * 1e-6);
    }
    // Compares |a| with 2, which is equivalent to the shader's |a|^2 against 4.
    mpfr_hypot(t.v, ar.v, ai.v, MPFR_RNDN);
    EXPECT_EQ(r[i].tests[2] == 1.0f, mpfr_cmp_ui(t.v, 2) > 0);
  }
}

}  // namespace
