// Real parameter files of other fractal programs, loaded through the loader.
#include <cstdlib>
#include <sstream>

#include "parse_test_support.h"
#include "support/fixtures.h"
#include "support/run.h"

static std::string fixture(const std::string &name) { return fixture_path(name); }

struct par_view {
  const char *file, *entry;  // entry: the --entry name, or null for the file's first view
  const char *re, *im, *r;   // null re: the file does not load
};

class parse_fixtures_test : public parse_test {
 protected:
  bool load(const std::string &name, const char *entry = nullptr) {
    mpfr_set_prec(v.re, 53);
    mpfr_set_prec(v.im, 53);
    mpfr_set_prec(v.radius, 53);
    return load_parameter_file(fixture(name).c_str(), entry, &v);
  }

  // Within a ten-thousandth of the radius (a centre read from text keeps 16 bits below
  // the radius), far below the size of a pixel, plus floor for expected texts that stop
  // short of the file's digits.
  void expect_centre_near(const char *re, const char *im, const char *r, double floor = 0) {
    char slack[64];
    snprintf(slack, sizeof slack, "%.3e", 1e-4 * std::atof(r) + floor);
    expect_within(v.re, re, slack, "cx");
    expect_within(v.im, im, slack, "cy");
  }

  // Each row loaded, with the radius to 12 digits and the centre to a ten-thousandth of
  // it; a row without a view must fail with the loader's message.
  template <size_t n>
  void check_par_views(const par_view (&cases)[n]) {
    for (const par_view &c : cases) {
      SCOPED_TRACE(std::string(c.file) + " " + (c.entry ? c.entry : "(first)"));
      clear_log();
      bool ok = load("par/" + std::string(c.file), c.entry);
      ASSERT_EQ(ok, c.re != nullptr) << log_text();
      if (!ok) {
        EXPECT_NE(log_text().find("ERROR\tfailed to parse file: "), std::string::npos);
        continue;
      }
      expect_near(v.radius, c.r, 1e-12, "radius");
      expect_centre_near(c.re, c.im, c.r);
    }
  }

  struct fixture_view {
    const char *file, *re, *im, *r;
    mpfr_prec_t bits;  // of the centre
  };

  void expect_loaded(const std::string &path, const fixture_view &c, double radius_tolerance,
                     double floor) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(load(path));
    EXPECT_EQ(mpfr_get_prec(v.re), c.bits);
    EXPECT_EQ(mpfr_get_prec(v.im), c.bits);
    EXPECT_EQ(mpfr_get_prec(v.radius), 53);
    expect_near(v.radius, c.r, radius_tolerance, "radius");
    expect_centre_near(c.re, c.im, c.r, floor);
  }
};

// kfr: the centre's leading digits, 2 / zoom, and the precision that radius asks for.
TEST_F(parse_fixtures_test, kfr_files_load) {
  const fixture_view cases[] = {
      {"benchmarks_1e1086", "-1.768610493014677074503175653270226520239677",
       "-0.0012666135038687177020664111922426015761939", "2e-1086", 3623},
      {"benchmarks_1e14", "-1.759817130804847813610825010561798238243999",
       "0.012593310799749865383746631843264858450340", "2e-14", 62},
      {"benchmarks_1e50", "-0.049470029063104093751692226727353630118745",
       "0.674787575844675364011392053130597656334770", "2e-50", 182},
      {"benchmarks_4e533", "-1.769108330407477280892306243557778483560063",
       "0.009020688057072617600360935984947620112305", "5e-534", 1788},
      {"benchmarks_5e113", "-1.479815776132473260722984525978778546922407",
       "0.000639111932613617271521396322556715729573", "4e-114", 393},
      {"benchmarks_5e227", "-0.749624497378761682078626204268361386845295",
       "-0.0342701087404601694517295154574947486805153", "4e-228", 772},
      {"palettes_binary-decomposition", "0", "0", "2", 53},
      {"palettes_cycling-waves", "0", "0", "2", 53},
      {"palettes_flat-log-de", "0", "0", "2", 53},
      {"palettes_monochrome-de", "-0.4547650395810100111895768", "-0.1409063623928685365926938",
       "2", 53},
      {"palettes_multiwave", "0", "0", "2", 53},
      {"palettes_rainbow-fringe", "0", "0", "2", 53},
      {"palettes_text-overlay", "0", "0", "2", 53},
  };
  // The expected texts hold 42 decimals of the files' centres.
  for (const fixture_view &c : cases)
    expect_loaded(std::string("kfr/LegalizeAdulthood_") + c.file + ".kfr", c, 1e-15, 1e-42);
}

// Every digit of the file counts: the 1e50 benchmark read exactly, imaginary part negated.
TEST_F(parse_fixtures_test, kfr_centre_is_exact) {
  ASSERT_TRUE(load("kfr/LegalizeAdulthood_benchmarks_1e50.kfr"));
  expect_equal(v.re,
               "-0."
               "04947002906310409375169222672735363011874571248822487931810494023264219477268690342"
               "79915499747594190000000000000000000",
               182, "cx");
  expect_equal(v.im,
               "0."
               "67478757584467536401139205313059765633477070682240348069799979479099419834548451115"
               "14208499540310299999999999999999880",
               182, "cy");
}

// mdz: corner files at the file's precision, centre files at center_precision.
TEST_F(parse_fixtures_test, mdz_files_load) {
  const fixture_view cases[] = {
      {"confirm",
       "-1."
       "9999999991382701187582747629086949883168091366368209595068022727154702772791898403544767055"
       "38619096224815241280594751192564020144956731433166126504102910705",
       "1."
       "3148954435076375751362475668065050021517005209120957095294493435305489940275245944710958864"
       "31998077465703233103079542841589482432730020970579738770209942327499209040e-14",
       "9.14615244688749750e-108", 512},
      {"deep_embedded_julia",
       "-1."
       "9990958622795566830287308905472659490583061397701666190958559748388709828114012512346515410"
       "234644",
       "1."
       "2251442643252650599959235781025333085256645534728516405445760070542095463024486165331366510"
       "70052989689564154871565243667706236920586675994373211461766384447656968243e-5",
       "1.42106788371801634e-39", 320},
      {"floral", "-9.353291846362110843246385699545115659353215485435407335736624e-1",
       "2.477033608381219680237587648624873900987680215948408339843038e-1",
       "3.26685509091817650e-48", 174},
      {"honeytrace", "-7.66701995256949964922178305994168934712886433081717606e-1",
       "1.00264595952135512543352958560880514410135965558537508e-1", "1.10503613489540528e-19", 79},
      {"mdz_banner", "-1.99637882227229882217371024639011303135139825345684359602",
       "1."
       "1348970566357227627793623335252607759978331795693004065090076894705318101684047593045248515"
       "05045267114005624773337189359092902860293096234567796842825324189644577514e-4",
       "2.87261431982196514e-37", 184},
      {"polyp", "-1.749852636221530921864626112707956437852134401079226334071448e+0",
       "3.987601201859246553675232798182764960727864940756534873313235e-16",
       "3.33105322956956892e-57", 204},
      {"satellite",
       "-1.7851051241085002753420456045351336346026922033207689242805998155297725463178715",
       "-1.252120873166208198894500755229415215199602788554631948204442531127693163443e-28",
       "6.35015050621318658e-26", 256},
      {"space_pad", "-1.238274544928462325574204973143748921928",
       "3.071453578483686554309251945016631803234e-1", "7.05724251888970366e-26", 100},
      {"spiralblues", "-7.4629927262353448490391415e-1",
       "1."
       "0286709664358458364903250486769806323285985740591949005605068460259089301137350228982047106"
       "13431121079343486151561531114356916273180592157952422324254670687938963219e-1",
       "4.97789622352137275e-10", 80},
      {"subdudehue", "-1.7685784531961471818887580974558413943355",
       "9."
       "1680263761415872451923928752357559436199999627150485428374979303123446129095101116382494626"
       "06906297039227669309368548647527923363048135424275025882801997401506686754e-4",
       "6.71679903750000037e-32", 128},
      {"test", "-1.74959314765277955385814405",
       "5."
       "7906916425848251441629574999522419021124999973489479862648748528401027175632030811541018519"
       "33403034864193800823202465311397883695968849435696523963230832175514045199e-8",
       "8.60351250000000048e-21", 80},
  };
  // xmin and xmax are rounded to the file's precision before their difference is taken,
  // which costs the low-precision files some digits of the radius.
  for (const fixture_view &c : cases)
    expect_loaded(std::string("mdz/jwm-art-net_") + c.file + ".mdz", c, 1e-5, 0);
}

// GIF: the doubles of the first Mandelbrot record, exactly as double arithmetic gives
// them; the views agree with what the matching PAR entries say.
TEST_F(parse_fixtures_test, gif_files_load) {
  struct {
    const char *file, *x, *y, *r;
  } cases[] = {
      {"extension4", "-0.49999950000000004", "-3.400000000430836e-07", "1.5000003400000002"},
      {"extension5", "-1.6614518147684612", "1.143725282831506e-16", "2.0507812500000074e-15"},
      {"extension7", "-0.49999957500000014", "1.3500000006771984e-07", "1.499999865"},
      {"fractint-20.04p08_FieryMandelbrot", "-0.5922621735", "-0.6202893755000001",
       "0.003458044500000035"},
      {"fractint-20.04p08_MiniMandelbrot", "-0.7454284951050001", "-0.11300864443",
       "8.940700000001356e-07"},
      {"fractint-20.04p08_Zorro", "-0.15293261576971", "1.0397715103297", "1.6500000166175255e-07"},
      {"gold-filament", "-1.8605739600158717", "-9.343742449999999e-07", "3.5884749999999682e-09"},
      {"gold-mandel", "-0.50000015", "-2.4999999959085528e-08", "1.5000000249999998"},
      {"gold-rotate", "-0.5", "7.44999999469087e-08", "0.7301004712763537"},
      {"gold-skew", "-0.6451820499999998", "9.999999994736442e-08", "1.0679998899999998"},
      {"make_mig_00", "-1.50063", "0.7506259999999999", "0.7493746468571977"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(load(std::string("gif/LegalizeAdulthood_") + c.file + ".gif"));
    EXPECT_EQ(mpfr_get_prec(v.re), 53);
    EXPECT_EQ(mpfr_get_prec(v.im), 53);
    EXPECT_EQ(mpfr_cmp_d(v.re, std::strtod(c.x, nullptr)), 0) << to_string(v.re);
    EXPECT_EQ(mpfr_cmp_d(v.im, std::strtod(c.y, nullptr)), 0) << to_string(v.im);
    EXPECT_EQ(mpfr_cmp_d(v.radius, std::strtod(c.r, nullptr)), 0) << to_string(v.radius);
  }
  // Zorro: height 3.3e-7, i.e. the PAR entry's magnification 6060606 = 2 / height.
  ASSERT_TRUE(load("gif/LegalizeAdulthood_fractint-20.04p08_Zorro.gif"));
  expect_near(v.radius, "1.65e-7", 1e-6, "Zorro radius");
  expect_near(v.re, "-0.15293261576971", 1e-12, "Zorro cx");
  // The default view of the whole set.
  ASSERT_TRUE(load("gif/LegalizeAdulthood_gold-mandel.gif"));
  expect_near(v.re, "-0.5", 1e-6, "default cx");
  expect_near(v.radius, "1.5", 1e-6, "default radius");
}

// Files that hold no view these parsers can read, each refused with its reason: a
// formula-type GIF, PNGs of a Julia set, a Nova fractal and one without text chunks, and
// a PAR file without a Mandelbrot entry.
TEST_F(parse_fixtures_test, files_without_readable_view_fail) {
  const struct {
    const char *file, *reason;
  } cases[] = {
      {"gif/LegalizeAdulthood_extension2.gif",
       "GIF: the Fractint record's fractal type 72 is not Mandelbrot (0 or 4)"},
      {"png/LegalizeAdulthood_fraktaler-3.png", "PNG: no text chunks, so no view is recorded"},
      {"png/habib256_fractal_1770133924.png",
       "fractall-params: fractal_type \"Nova\" is not Mandelbrot"},
      {"png/habib256_julia_default.png",
       "fractall-params: fractal_type \"Julia\" is not Mandelbrot"},
      {"par/LegalizeAdulthood_alltypes.par", "no Mandelbrot entry with coordinates"},
  };
  log_level = LOG_ERROR;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    clear_log();
    EXPECT_FALSE(load(c.file));
    EXPECT_EQ(log_text(),
              "ERROR\tfailed to parse file: " + fixture(c.file) + ": " + c.reason + "\n");
  }
}

// PNGs of another program with its view as JSON: the full-precision strings, the radius
// half span_y (the doubles underflow in the deep ones); a rotation is dropped and said.
TEST_F(parse_fixtures_test, png_json_views_load) {
  const fixture_view cases[] = {
      {"liiiines__fractall", "-1.99999999999999999999999999999999999999999",
       "1.371780520906094141457291285413505145253308e-211", "6.324030684196880e-322", 1084},
      {"mandelbrot_default", "-0.5", "0", "1.5", 53},
      {"mandelbrot_e1000", "-1.94157603241643846702580102071529634558363",
       "0.007616985717772811262124668760622981437662", "1.25e-1000", 3338},
      {"mandelbrot_e1200_interior", "-1.94157603241643846702580102071529634558363",
       "0.007616985717772811262124668760622981437662", "1.633025220793607e-1201", 4005},
      {"test5__fractall", "5.971847909689986281171787046769e-1",
       "-5.495727366893209852158778781997e-1", "1.455191522836697e-11", 53},
      {"x__fractall", "-1.47979627090176002442527993477041152564555",
       "-0.00119944395281344774628197323337446844456", "4.6750818139536e-236", 798},
  };
  for (const fixture_view &c : cases) {
    clear_log();
    expect_loaded(std::string("png/habib256_") + c.file + ".png", c, 1e-14, 1e-40);
    bool rotated = std::string(c.file) == "x__fractall";
    EXPECT_EQ(log_text().find("WARN\tfractall-params: rotation 45.0 dropped") != std::string::npos,
              rotated)
        << log_text();
  }
}

// PAR files as distributed: indented settings, several on a line, continued lines, many
// entries of other fractal types around the Mandelbrot ones.
TEST_F(parse_fixtures_test, par_files_load_their_first_mandelbrot_view) {
  const par_view cases[] = {
      // Filament: its ymax continues on the next line.
      {"LegalizeAdulthood_fractint.par", nullptr, "-1.860573960015875", "-9.34374245e-7",
       "3.588475e-9"},
      // Zorro, the one mandel entry among 28, agrees with its GIF.
      {"LegalizeAdulthood_fract19.par", nullptr, "-0.15293261576971", "1.0397715103297",
       "1.650000016500000165e-7"},
      // Music_Fractal-1: six values, x-magnification, rotation and skew dropped.
      {"LegalizeAdulthood_music.par", nullptr, "-0.223108", "0.641995", "7.385202565028554886e-4"},
      // Mandel_Demo: corners after other settings on the reset line.
      {"LegalizeAdulthood_demo.par", nullptr, "-0.5", "0", "1.5"},
      // rainbow_real_par: a centre of 110 digits over three lines, magnification 7.947907e103.
      {"badvision_test.par", nullptr,
       "-1.86572513851221765677100104786623218093673419172869119229228486618492578168553795"
       "623214965447221990986417482",
       "-4.0847436e-106", "1.258192880213621019974189431255297778396e-104"},
      {"badvision_testsave.par", nullptr, "-0.99516838747355674", "0.29482131119473631",
       "1.159072903947048913e-13"},
      // Mariah, behind a one-line "comment" entry and fifteen other types.
      {"badvision_fract200.par", nullptr, "-0.215153", "0.643042",
       "7.385546190682985769529599792023019270367e-4"},
      // spaghetti, after three entries of other types.
      {"LegalizeAdulthood_orbits.par", nullptr, "-0.116813", "0.0273794",
       "0.3660000585600093696014991362398617983779"},
      // Yadv: six-value corners continued on the next line, ymin above ymax.
      {"LegalizeAdulthood_radar.par", nullptr, "0.375566656", "0.206581369", "2.096e-5"},
      // make_mig_00, the quadrant of its GIF.
      {"LegalizeAdulthood_gold-make_mig_pieces.par", nullptr, "-1.50063", "0.750626",
       "0.7493746468571976685455986978866136209333"},
  };
  check_par_views(cases);
}

TEST_F(parse_fixtures_test, par_entry_chosen_by_name) {
  const par_view cases[] = {
      // Rotated six-value corners, the same view as its GIF.
      {"LegalizeAdulthood_fractint.par", "MiniMandelbrot", "-0.745428495105", "-0.11300864443",
       "8.9407e-7"},
      {"LegalizeAdulthood_fractint.par", "minimandelbrot", "-0.745428495105", "-0.11300864443",
       "8.9407e-7"},
      {"LegalizeAdulthood_fractint.par", "FieryMandelbrot", "-0.592262425", "-0.620289525",
       "3.458195e-3"},
      {"LegalizeAdulthood_gold-make_mig_pieces.par", "make_mig_11", "0.500625", "-0.750626",
       "0.7493746468571976685455986978866136209333"},
      // The entry's own center-mag: "orbitcorners=" is another setting.
      {"LegalizeAdulthood_orbits.par", "line_orbit01", "-0.393884", "0.629234",
       "0.7484665790960769124256679128635208616347"},
      // corners= after other settings, orbitcorners= after it.
      {"LegalizeAdulthood_orbits.par", "zoomed_line_orbit", "-0.5", "0", "1.5"},
      // Not Mandelbrot, no coordinates, no such entry: refused, not replaced by another.
      {"LegalizeAdulthood_fractint.par", "Hypnoteyes", nullptr, nullptr, nullptr},
      {"LegalizeAdulthood_demo.par", "trunc_demo", nullptr, nullptr, nullptr},
      {"LegalizeAdulthood_music.par", "Silence!", nullptr, nullptr, nullptr},
      {"LegalizeAdulthood_fractint.par", "Filament2", nullptr, nullptr, nullptr},
      {"LegalizeAdulthood_alltypes.par", "barnsleyj1", nullptr, nullptr, nullptr},
  };
  check_par_views(cases);
}

// Real files with their line ends rewritten as CR alone load the same view as the
// originals (CR LF kfr, LF mdz).
TEST_F(parse_fixtures_test, files_with_cr_line_ends_load_like_the_originals) {
  std::string dir = scratch_dir("fixtures_cr");
  ASSERT_FALSE(dir.empty());
  const char *files[] = {
      "kfr/LegalizeAdulthood_benchmarks_1e50.kfr",
      "kfr/LegalizeAdulthood_palettes_monochrome-de.kfr",
      "mdz/jwm-art-net_floral.mdz",
      "mdz/jwm-art-net_satellite.mdz",
  };
  for (const char *name : files) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(load(name));
    mpfr_t re, im, r;
    mpfr_inits2(mpfr_get_prec(v.re), re, im, (mpfr_ptr) nullptr);
    mpfr_init2(r, 53);
    mpfr_set(re, v.re, MPFR_RNDN);
    mpfr_set(im, v.im, MPFR_RNDN);
    mpfr_set(r, v.radius, MPFR_RNDN);
    std::string text = read_file(fixture(name)), cr;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      cr += text[i] == '\n' ? '\r' : text[i];
    }
    ASSERT_EQ(cr.find('\n'), std::string::npos);
    std::string path = dir + "/" + std::string(name).substr(4);
    write_file(path, cr);
    mpfr_set_prec(v.re, 53);
    mpfr_set_prec(v.im, 53);
    mpfr_set_prec(v.radius, 53);
    ASSERT_TRUE(load_parameter_file(path.c_str(), nullptr, &v));
    EXPECT_EQ(mpfr_get_prec(v.re), mpfr_get_prec(re));
    EXPECT_TRUE(mpfr_equal_p(v.re, re) && mpfr_equal_p(v.im, im) && mpfr_equal_p(v.radius, r));
    mpfr_clears(re, im, r, (mpfr_ptr) nullptr);
  }
}
