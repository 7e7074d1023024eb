// The HP-GL converter against small plot programs: what each instruction family draws, how the
// reader recovers from what it does not know, and that every conversion starts clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "toolkit/display/fast_roads.h"
#include "vector/model/AciPalette.h"
#include "vector/model/Hpgl.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Entity {
  char kind;  // L line, A arc, C circle, T text, H hatch
  HpglPoint a, b;
  double r = 0, s = 0, e = 0;
  std::string text;
  uint64_t layer = 0;
  uint32_t rgb = 0;
  int paths = 0;
};

class Recorder : public HpglOutput {
 public:
  std::vector<std::string> layers;
  std::vector<Entity> entities;
  std::vector<std::string> errors;

  uint64_t AddLayer(const char* name, uint32_t) override {
    layers.push_back(name);
    return layers.size();
  }
  void AddLine(const HpglPoint& s, const HpglPoint& e, uint64_t layer, uint32_t rgb) override {
    entities.push_back({'L', s, e, 0, 0, 0, "", layer, rgb});
  }
  void AddArc(const HpglPoint& c, double s, double e, double r, uint64_t layer,
              uint32_t rgb) override {
    entities.push_back({'A', c, {}, r, s, e, "", layer, rgb});
  }
  void AddCircle(const HpglPoint& c, double r, uint64_t layer, uint32_t rgb) override {
    entities.push_back({'C', c, {}, r, 0, 0, "", layer, rgb});
  }
  void AddText(const HpglPoint& at, const std::string& text, double height, const char*,
               double rotation, int, int, uint64_t layer, uint32_t rgb) override {
    entities.push_back({'T', at, {}, height, rotation, 0, text, layer, rgb});
  }
  void AddHatch(const std::vector<HpglPoint>& buffer, uint64_t layer, uint32_t rgb) override {
    Entity h{'H', {}, {}, 0, 0, 0, "", layer, rgb};
    for (size_t i = 1; i < buffer.size(); i += 2)
      if (HpglIsMarker(buffer[i])) ++h.paths;
    h.r = double(buffer.size());
    entities.push_back(h);
  }
  void Error(const char* text) override { errors.push_back(text); }

  std::string Kinds() const {
    std::string k;
    for (const Entity& e : entities) k += e.kind;
    return k;
  }
};

HpglResult Convert(const std::string& program, Recorder* rec, HpglStats* stats = nullptr) {
  return ConvertHpglBytes(reinterpret_cast<const uint8_t*>(program.data()), program.size(), *rec,
                          nullptr, stats);
}

// Each program's entity kinds in order, and where the last entity ends (line end, arc or circle
// centre, text insertion).
struct Case {
  const char* name;
  const char* program;
  const char* kinds;
  double x, y;
};

const Case kCases[] = {
    // Pens up and down, absolute and relative lists.
    {"pa_pd", "IN;SP1;PA0,0;PD;PA1000,0;PU;", "L", 25, 0},
    {"pd_list", "IN;SP1;PU0,0;PD400,0,400,400,0,400;", "LLL", 0, 10},
    {"pr_stays", "IN;SP1;PR;PU100,100;PD100,0;PU;PD0,100;", "LL", 5, 5},
    {"pa_ends_pr", "IN;SP1;PR100,100;PA;PD0,0;", "L", 0, 0},
    {"pu_draws_nothing", "IN;SP1;PU1000,1000,0,0;", "", 0, 0},
    {"list_then_letter", "IN;SP1;PD400,0PU;", "L", 10, 0},
    // Line types: 0 only moves.
    {"lt0_moves", "IN;SP1;LT0;PD100,100;LT;PD200,100;", "L", 5, 2.5},
    {"lt_dashed_solid", "IN;SP1;LT2,4;PD400,0;", "L", 10, 0},
    // Circles and arcs.
    {"ci", "IN;SP1;PA400,400;CI200;", "C", 10, 10},
    {"ci_chord", "IN;SP1;PA400,400;CI200,10;", "C", 10, 10},
    {"ci_in_polygon", "IN;SP1;PA0,0;PM0;PD400,0,400,400;CI100;PM2;FP;", "CH", 0, 0},
    {"aa_pen_down", "IN;SP1;PA400,0;PD;AA0,0,90;", "A", 0, 0},
    {"ar_pen_down", "IN;SP1;PA400,0;PD;AR-400,0,90.7;", "A", 0, 0},
    {"aa_pen_up_moves", "IN;SP1;PA400,0;AA0,0,90;PD;PA0,0;", "L", 0, 0},
    {"aa_full_turn", "IN;SP1;PA400,0;PD;AA0,0,360;", "C", 0, 0},
    // Polygons.
    {"pm_fill", "IN;SP1;PA0,0;PM0;PD400,0,400,400;PU;PM2;FP;", "H", 0, 0},
    {"pm_edge", "IN;SP1;PA0,0;PM0;PD400,0,400,400;PM2;EP;", "LLL", 0, 0},
    {"pm_two_subpolygons", "IN;SP1;PA0,0;PM0;PD400,0,400,400;PM1;PU1000,0;PD1400,0,1400,400;PM2;FP;",
     "H", 0, 0},
    {"ra", "IN;SP1;PA0,0;RA400,400;", "H", 0, 0},
    {"rr", "IN;SP1;PA100,100;RR400,400;", "H", 0, 0},
    {"ea", "IN;SP1;PA0,0;EA400,400;", "LLLL", 0, 0},
    {"er", "IN;SP1;PA100,100;ER400,400;", "LLLL", 2.5, 2.5},
    {"wg", "IN;SP1;PA0,0;WG1000,0,90,10;", "H", 0, 0},
    {"ew", "IN;SP1;PA0,0;EW1000,0,90,10;", "LLLLLLLLLLL", 0, 0},
    // Scaling and rotation.
    {"sc_user", "IN;SP1;SC0,100,0,100;PA0,0;PD100,0;", "L", 11890, 0},
    {"sc_off", "IN;SP1;SC0,100,0,100;SC;PA0,0;PD1000,0;", "L", 25, 0},
    {"sc_invalid", "IN;SP1;SC0,0,0,100;PA0,0;PD1000,0;", "L", 25, 0},
    {"ip_sc", "IN;SP1;IP0,0,4000,4000;SC0,10,0,10;PA0,0;PD10,10;", "L", 100, 100},
    {"ir_sc", "IN;SP1;IR0,0,100,100;SC0,1,0,1;PA0,0;PD1,0;", "L", 1189, 0},
    {"iw_ignored", "IN;SP1;IW0,0,100,100;PA0,0;PD1000,0;", "L", 25, 0},
    {"ro_moves_pen_only", "IN;SP1;PA0,0;RO90;PD1000,0;", "L", 25, 0},
    // Labels.
    {"lb", "IN;SP1;PA400,400;LBHello\x03;", "T", 10, 10},
    {"lb_continues", "IN;SP1;PA0,0;LBAB\x03LBC\x03;", "TT", 4.19, 0},
    {"dt", "IN;SP1;DT#;PA0,0;LBAB#;LBC#;", "TT", 4.19, 0},
    // Line breaks inside a label: a line feed goes two character heights down, a carriage
    // return back to where labelling began; neither is drawn, nor are other control characters.
    {"lb_line_feed", "IN;SP1;PA0,0;LBAB\r\nC\x03;", "TT", 0, -7},
    {"lb_carriage_return", "IN;SP1;PA400,0;LBAB\rC\x03;", "TT", 10, 0},
    {"lb_control_dropped", "IN;SP1;PA0,0;LB\x0e\x0f" "AB\x03LBC\x03;", "TT", 4.19, 0},
    {"lb_lines_continue", "IN;SP1;PA0,0;LBA\r\n\x03SP2;LBB\r\nC\x03;", "TTT", 0, -14},
    {"lb_moved_pen_starts_lines", "IN;SP1;PA0,0;LBA\x03PA400,400;LBB\r\nC\x03;", "TTT", 10, 3},
    {"lb_backspace", "IN;SP1;PA0,0;LBAB\b_\x03;", "TT", 2.095, 0},
    {"si", "IN;SP1;SI1,2;PA0,0;LBAB\x03LBC\x03;", "TT", 20, 0},
    {"di", "IN;SP1;DI0,1;PA0,0;LBAB\x03LBC\x03;", "TT", 0, 4.19},
    {"dr_skipped", "IN;SP1;DR0,1;PA0,0;LBAB\x03LBC\x03;", "TT", 4.19, 0},
    {"cp_skipped", "IN;SP1;CP1,1;PD400,0;", "L", 10, 0},
    // Encoded polylines: a move to (4, 4) then a line by (4, 0), in base 64 and in base 32, and
    // a number of two characters (100 is 200, the low six bits 8, then 3 with the terminator).
    {"pe", "IN;SP1;PE<\xc7\xc7\xc7\xbf;", "L", 0.2, 0.1},
    {"pe_base32", "IN;SP1;PE7<ggg_;", "L", 0.2, 0.1},
    {"pe_two_chars", "IN;SP1;PE\x47\xc2\xbf;", "L", 2.5, 0},
    {"pe_absolute", "IN;SP1;PA400,400;PE=\xc7\xc7;", "L", 0.1, 0.1},
    {"pe_empty", "IN;SP1;PE;PD400,0;", "L", 10, 0},
    // Pens and instructions without effect on the drawing.
    {"pw_np", "IN;SP2;PW0.5;NP8;PD400,0;", "L", 10, 0},
    {"bp_ps_df", "IN;BP;PS1000,2000;DF;SP1;PD400,0;", "L", 10, 0},
    {"ft_tl_xt", "IN;SP1;FT1;TL1,1;XT;YT;PD400,0;", "L", 10, 0},
    {"sm", "IN;SP1;SM*;PD400,0;", "L", 10, 0},
    // Device-control escapes are dropped from the stream.
    {"esc_leading", "\x1b.(;\x1b.I81;;17:IN;SP1;PD400,0;", "L", 10, 0},
    {"esc_inside", "IN;SP1;PD\x1b.N;19:\r\n400,0;", "L", 10, 0},
    {"lower_second", "IN;SP1;Pa0,0;Pd;Pa1000,0;", "L", 25, 0},
};

class HpglProgram : public ::testing::TestWithParam<Case> {};

TEST_P(HpglProgram, DrawsTheEntities) {
  const Case& c = GetParam();
  Recorder rec;
  Convert(c.program, &rec);
  EXPECT_EQ(rec.Kinds(), c.kinds);
  ASSERT_FALSE(rec.layers.empty());
  if (rec.entities.empty()) return;
  const Entity& last = rec.entities.back();
  double x = last.kind == 'L' ? last.b.x : last.a.x;
  double y = last.kind == 'L' ? last.b.y : last.a.y;
  if (last.kind == 'H') return;
  EXPECT_NEAR(x, c.x, 1e-6 + std::fabs(c.x) * 1e-6);
  EXPECT_NEAR(y, c.y, 1e-6 + std::fabs(c.y) * 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Families, HpglProgram, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

// A plot is read from its first instruction however it starts, so a first move is kept and no
// line runs from the origin to it; what stands before a plot's "IN" or first ';' and is not an
// instruction (a printer job's escapes, a line of another program) is passed over.
TEST(Hpgl, APlotIsReadFromItsFirstInstruction) {
  const struct {
    const char* name;
    std::string start;
  } kStarts[] = {
      {"first instruction", ""},
      {"blanks", " \r\n\t"},
      {"a terminator", ";"},
      {"IN", "IN;"},
      {"escapes and IN", "\x1b" "E\x1b%-1BIN;"},
      {"a line of another program", "plotted 12/12;"},
  };
  for (const auto& c : kStarts) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    EXPECT_EQ(Convert(c.start + "PA4000,3000;PD4000,1000;", &rec), kHpglConverted);
    ASSERT_EQ(rec.Kinds(), "L");
    const Entity& l = rec.entities[0];
    EXPECT_EQ(l.a.x, 100);
    EXPECT_EQ(l.a.y, 75);
    EXPECT_EQ(l.b.x, 100);
    EXPECT_EQ(l.b.y, 25);
  }
}

TEST(Hpgl, LineIsOnTheFirstPageInThePenColour) {
  Recorder rec;
  ASSERT_EQ(Convert("IN;SP1;PA0,0;PD;PA1000,0;PU;", &rec), kHpglConverted);
  ASSERT_EQ(rec.layers, std::vector<std::string>{"Page1"});
  ASSERT_EQ(rec.entities.size(), 1u);
  EXPECT_EQ(rec.entities[0].layer, 1u);
  EXPECT_EQ(rec.entities[0].rgb, AciRgbPalette[1]);
  EXPECT_DOUBLE_EQ(rec.entities[0].a.x, 0);
  // The stray character that follows IN's semicolon is reported once.
  EXPECT_EQ(rec.errors.size(), 1u);
}

TEST(Hpgl, PageAdvanceStartsTheNextLayer) {
  Recorder rec;
  Convert("IN;SP1;PD400,0;PG;PU0,0;PD0,400;", &rec);
  ASSERT_EQ(rec.layers, (std::vector<std::string>{"Page1", "Page2"}));
  ASSERT_EQ(rec.entities.size(), 2u);
  EXPECT_EQ(rec.entities[1].layer, 2u);
}

TEST(Hpgl, ArcsAndWedgesHaveTheirGeometry) {
  Recorder rec;
  Convert("IN;SP1;PA400,0;PD;AA0,0,90;", &rec);
  ASSERT_EQ(rec.Kinds(), "A");
  EXPECT_NEAR(rec.entities[0].r, 10, 1e-9);
  EXPECT_NEAR(rec.entities[0].s, 0, 1e-9);
  EXPECT_NEAR(rec.entities[0].e, kPi / 2, 1e-9);

  // A clockwise sweep is stored counter-clockwise from its end.
  Recorder cw;
  Convert("IN;SP1;PA400,0;PD;AA0,0,-90;", &cw);
  ASSERT_EQ(cw.Kinds(), "A");
  EXPECT_NEAR(cw.entities[0].s, 3 * kPi / 2, 1e-9);
  EXPECT_NEAR(cw.entities[0].e, 0, 1e-9);

  // Nine chords of 10 degrees, eighteen of the default 5, and a chord below 4 raised to 4: the
  // buffer holds the two radii, the chords and the closing marker, two entries each.
  struct {
    const char* program;
    double entries;
  } wedges[] = {{"IN;PA0,0;WG1000,0,90,10;", 2.0 * (2 + 9 + 1)},
                {"IN;PA0,0;WG1000,0,90;", 2.0 * (2 + 18 + 1)},
                {"IN;PA0,0;WG1000,0,80,1;", 2.0 * (2 + 20 + 1)}};
  for (const auto& w : wedges) {
    Recorder r;
    Convert(w.program, &r);
    ASSERT_EQ(r.Kinds(), "H") << w.program;
    EXPECT_EQ(r.entities[0].r, w.entries) << w.program;
    EXPECT_EQ(r.entities[0].paths, 1) << w.program;
  }
  Recorder out;
  Convert("IN;PA0,0;WG1000,0,90,121;", &out);
  EXPECT_EQ(out.Kinds(), "");
}

TEST(Hpgl, PolygonBufferKeepsSubPolygons) {
  Recorder rec;
  Convert("IN;SP1;PA0,0;PM0;PD400,0,400,400;PM1;PU1000,0;PD1400,0,1400,400;PM2;FP;", &rec);
  ASSERT_EQ(rec.Kinds(), "H");
  EXPECT_EQ(rec.entities[0].paths, 2);
}

TEST(Hpgl, NumberReading) {
  // The x of the drawn line's end shows the number read (1000 is one plotter unit, 0.025 mm).
  struct {
    const char* number;
    double mm;
  } numbers[] = {{"12.3456", 12.345 * 0.025}, {"-.5", -0.5 * 0.025},     {"+4", 4 * 0.025},
                 {"0\r5", 0.5 * 0.025},      {"999999", 999999 * 0.025}, {"7.", 7 * 0.025}};
  for (const auto& n : numbers) {
    Recorder rec;
    Convert(std::string("IN;SP1;PD") + n.number + ",0;", &rec);
    ASSERT_EQ(rec.Kinds(), "L") << n.number;
    EXPECT_NEAR(rec.entities[0].b.x, n.mm, 1e-9) << n.number;
  }
  Recorder big;
  Convert("IN;SP1;PD1234567,0;", &big);
  EXPECT_EQ(big.Kinds(), "");
}

TEST(Hpgl, MnemonicTable) {
  EXPECT_EQ(HpglMnemonicCount(), 63);
  struct {
    const char* m;
    int handler;
  } table[] = {{"AA", 2},  {"Pa", 21}, {"PG", 48}, {"EP", 47}, {"OW", 1},  {"VS", 0},
               {"SL", 33}, {"IR", 44}, {"FP", 46}, {"PM", 45}, {"ZZ", -1}, {"GA", -1}};
  for (const auto& t : table) EXPECT_EQ(HpglLookupMnemonic(t.m[0], t.m[1]), t.handler) << t.m;
  // A lower-case first letter is no instruction.
  Recorder rec;
  Convert("IN;SP1;pd400,0;", &rec);
  EXPECT_EQ(rec.Kinds(), "");
}

TEST(Hpgl, RecoversFromUnknownWords) {
  Recorder rec;
  Convert("IN;SP1;BP;QQ;XX5;PD400,0;OA;PD0,0;", &rec);
  EXPECT_EQ(rec.Kinds(), "LL");
  bool interaction = false;
  for (const std::string& e : rec.errors)
    interaction |= e == "Cannot handle commands requiring Plotter-Computer interaction.";
  EXPECT_TRUE(interaction);
}

TEST(Hpgl, PenNumbersAreBoundedToThePalette) {
  struct {
    const char* program;
    uint32_t rgb;
  } pens[] = {{"IN;SP300;PD400,0;", AciRgbPalette[255]},
              {"IN;SP;PD400,0;", AciRgbPalette[0]},
              {"IN;SP-3;PD400,0;", AciRgbPalette[0]},
              {"IN;SP12.7;PD400,0;", AciRgbPalette[12]}};
  for (const auto& p : pens) {
    Recorder rec;
    Convert(p.program, &rec);
    ASSERT_EQ(rec.Kinds(), "L") << p.program;
    EXPECT_EQ(rec.entities[0].rgb, p.rgb) << p.program;
  }
}

TEST(Hpgl, EveryConversionStartsClean) {
  // A pen, an open polygon and a PR left by one file do not reach the next.
  Recorder first;
  Convert("IN;SP5;PA0,0;PM0;PD400,0,400,400;PR;PE<", &first);
  Recorder second;
  Convert("IN;FP;PD400,0;", &second);
  ASSERT_EQ(second.Kinds(), "L");
  EXPECT_EQ(second.entities[0].rgb, AciRgbPalette[0]);
}

TEST(Hpgl, NotAPlotFileIsRefused) {
  struct {
    const char* bytes;
    HpglResult result;
  } files[] = {{"", kHpglNotRecognised},
               {"hello world, nothing here", kHpglNotRecognised},
               {"\x1b.(\x1b.Y", kHpglNotRecognised},
               {"BP;QQ;", kHpglNotRecognised},
               {"PD0,0", kHpglConverted},
               {"IN;", kHpglNotRecognised},
               {"IN;SP1;", kHpglConverted}};
  for (const auto& f : files) {
    Recorder rec;
    EXPECT_EQ(Convert(f.bytes, &rec), f.result) << "[" << f.bytes << "]";
  }
  // Random bytes name an instruction now and then, among thousands of words that are none.
  std::string noise;
  uint32_t seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245u + 12345u;
    noise.push_back(char(seed >> 16));
  }
  Recorder random;
  EXPECT_EQ(Convert(noise, &random), kHpglNotRecognised);
  Recorder rec;
  EXPECT_EQ(ConvertHpglPath("/nonexistent/plot.hpgl", rec), kHpglCannotOpen);
  EXPECT_TRUE(rec.layers.empty());
}

// A file whose first kilobytes are not plot commands is given up before a line of errors is
// written; a plot file's errors are written, at most a hundred and a line saying the rest are
// not.
TEST(Hpgl, ErrorOutputIsHeldBackAndBounded) {
  std::string noise;
  uint32_t seed = 99;
  for (int i = 0; i < 200000; ++i) {
    seed = seed * 1103515245u + 12345u;
    noise.push_back(char(seed >> 16));
  }
  std::string plot = "IN;SP1;";
  for (int i = 0; i < 200; ++i) plot += "PD400,0;QQ;";
  const struct {
    const char* name;
    std::string bytes;
    HpglResult result;
    int lines;  // -1: every error the conversion counted
    const char* last;
  } cases[] = {
      {"noise", noise, kHpglNotRecognised, 0, nullptr},
      {"text", std::string(300, 'w') + " and more words", kHpglNotRecognised, 0, nullptr},
      {"a plot with a few errors", "IN;SP1;QQ;PD400,0;", kHpglConverted, -1,
       "Illegal HPGL command."},
      {"a plot with many errors", plot, kHpglConverted, 101, "Further errors are not shown."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    HpglStats stats;
    EXPECT_EQ(Convert(c.bytes, &rec, &stats), c.result);
    EXPECT_EQ(rec.errors.size(), c.lines < 0 ? size_t(stats.errors) : size_t(c.lines));
    if (c.lines < 0) {
      EXPECT_GT(stats.errors, 0);
    }
    if (c.last && !rec.errors.empty()) {
      EXPECT_EQ(rec.errors.back(), c.last);
    }
  }
}

TEST(Hpgl, ProgressOnlyForFilesOf101BytesOrMore) {
  std::string small = "IN;SP1;PD400,0;";
  std::string large = small;
  while (large.size() < 5000) large += "PD400,0;";
  std::vector<int> seen;
  Recorder rec;
  auto note = [&](int p) { seen.push_back(p); };
  ConvertHpglBytes(reinterpret_cast<const uint8_t*>(small.data()), small.size(), rec, note);
  EXPECT_TRUE(seen.empty());
  ConvertHpglBytes(reinterpret_cast<const uint8_t*>(large.data()), large.size(), rec, note);
  ASSERT_GE(seen.size(), 50u);
  EXPECT_LE(seen.back(), 100);
}

TEST(Hpgl, IntegerTrigonometry) {
  struct {
    int64_t dx, dy, length;
  } lengths[] = {{3000, 0, 3000}, {0, -7000, 7000}, {3000, 4000, 5000}, {-1000, -1000, 1414}};
  for (const auto& l : lengths)
    EXPECT_NEAR(double(HpglIntegerLength(l.dx, l.dy)), double(l.length), l.length * 0.01)
        << l.dx << "," << l.dy;
  EXPECT_EQ(HpglMul4(-20000, 5000), -10000);
  EXPECT_EQ(HpglDiv4(1, 0), 0);
}

}  // namespace

namespace {

const std::string kUel = "\x1b%-12345X";

// A plot as a printer driver sends it: the universal exit, job lines (one of them with the letters
// "IN" in a word), the language line, the plot, the end-of-job lines and the universal exit.
std::string PjlJob(const std::string& language, const std::string& data,
                   const char* eol = "\r\n") {
  return kUel + "@PJL JOB NAME = \"PRINTING drawing\"" + eol + "@PJL COMMENT plotted INTO A1" +
         eol + "@PJL SET RESOLUTION = 600" + eol + "@PJL ENTER LANGUAGE = " + language + eol +
         data + kUel + "@PJL EOJ NAME = \"PRINTING drawing\"" + eol + kUel;
}

std::string Segments(int n) {
  std::string plot = "IN;SP1;PU0,0;PD";
  for (int i = 1; i <= n; ++i) plot += (i > 1 ? "," : "") + std::to_string(i * 400) + ",0";
  return plot + ";PU;";
}

}  // namespace

TEST(Hpgl, PlotInAPrinterJobIsTakenByItsLanguage) {
  const struct {
    const char* name;
    std::string bytes;
    size_t lines;  // 0: refused
  } jobs[] = {
      {"one segment", PjlJob("HPGL2", Segments(1)), 1},
      {"three segments", PjlJob("HPGL2", Segments(3)), 3},
      {"many segments", PjlJob("HPGL2", Segments(2000)), 2000},
      {"line feeds, lower case", PjlJob("hpgl2", Segments(1), "\n"), 1},
      {"HP-GL", PjlJob("HPGL", Segments(3)), 3},
      {"no trailing exit", kUel + "@PJL ENTER LANGUAGE=HPGL2\n" + Segments(1), 1},
      // Without a language line the job's data is judged like any file.
      {"no language line", kUel + "@PJL SET PAPER = A4\r\n" + Segments(3) + kUel, 3},
      // Printer languages that are no plot, whatever letter pairs they hold.
      {"PCL", PjlJob("PCL", "\x1b" "E\x1b&l1O\x1b(s0p12h10v0s0b3T PA PD SP IN; PU PD text\f\x1b" "E"),
       0},
      {"PostScript", PjlJob("POSTSCRIPT", "%!PS-Adobe-3.0\nnewpath 0 0 moveto 100 0 lineto stroke\n"),
       0},
      {"PCL with HP-GL/2 inside", PjlJob("PCL", "\x1b" "E\x1b%0BIN;SP1;PD400,0;\x1b%0A\x1b" "E"), 0},
  };
  for (const auto& job : jobs) {
    SCOPED_TRACE(job.name);
    Recorder rec;
    HpglResult result = Convert(job.bytes, &rec);
    if (job.lines == 0) {
      EXPECT_EQ(result, kHpglNotRecognised);
      EXPECT_TRUE(rec.entities.empty());
      EXPECT_EQ(rec.errors, std::vector<std::string>());
      continue;
    }
    EXPECT_EQ(result, kHpglConverted);
    ASSERT_EQ(rec.entities.size(), job.lines);
    // The same lines and the same errors as the bare plot: the wrapper's words reach neither.
    Recorder bare;
    ASSERT_EQ(Convert(Segments(int(job.lines)), &bare), kHpglConverted);
    EXPECT_EQ(rec.errors, bare.errors);
    for (size_t i = 0; i < job.lines; ++i) {
      EXPECT_EQ(rec.entities[i].kind, 'L');
      EXPECT_EQ(rec.entities[i].b.x, bare.entities[i].b.x);
      EXPECT_EQ(rec.entities[i].b.y, bare.entities[i].b.y);
    }
    EXPECT_NEAR(rec.entities.back().b.x, 10.0 * double(job.lines), 1e-9);
  }
}

TEST(Hpgl, TickSizesFollowTheirLengthsAndP1P2) {
  // A tick size is mul4 of the length (in thousandths) and a hundredth of P2 - P1 along its axis:
  // the default length 5,000 on the default plot (475,600 x 336,400 units) gives 2,378 units
  // along x and 1,682 along y.
  const struct {
    const char* program;
    int64_t plusX, minusX, plusY, minusY;
  } cases[] = {
      {"IN;", 2378000, 2378000, 1682000, 1682000},
      {"IN;TL2,1;", 951200, 475600, 672800, 336400},
      {"IN;TL3;", 1426800, 0, 1009200, 0},
      {"IN;TL2,1;IP0,0,10000,20000;", 20000, 10000, 40000, 20000},
      {"IN;IP10000,20000,0,0;TL2,1;", 20000, 10000, 40000, 20000},
      {"IN;TL2,1;IP0,0,10000,20000;TL;", 50000, 50000, 100000, 100000},
      // DF and IN bring back the default lengths and the sizes made from them.
      {"IN;TL2,1;DF;", 2378000, 2378000, 1682000, 1682000},
      {"IN;TL2,1;IN;", 2378000, 2378000, 1682000, 1682000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    Recorder rec;
    HpglStats stats;
    Convert(std::string(c.program) + "SP1;", &rec, &stats);
    EXPECT_EQ(stats.tickPlusX, c.plusX);
    EXPECT_EQ(stats.tickMinusX, c.minusX);
    EXPECT_EQ(stats.tickPlusY, c.plusY);
    EXPECT_EQ(stats.tickMinusY, c.minusY);
  }
  // XT and YT work out their tick through the pen and draw nothing.
  const std::string setUp = "IN;SP1;IP0,0,10000,20000;TL2,1;PA100,200;";
  const struct {
    const char* tick;
    std::array<int64_t, 4> at;
  } ticks[] = {{"XT;", {100000, 180000, 100000, 240000}},
               {"YT;", {90000, 200000, 120000, 200000}}};
  for (const auto& t : ticks) {
    Recorder rec;
    HpglStats stats;
    Convert(setUp + t.tick, &rec, &stats);
    EXPECT_EQ(stats.ticks, 1);
    EXPECT_EQ(stats.lastTick, t.at) << t.tick;
    EXPECT_TRUE(rec.entities.empty());
  }
}

// Counts what a conversion hands out: the entities, and the polygon-buffer entries of the fills.
class Tally : public HpglOutput {
 public:
  long entities = 0;
  size_t fillEntries = 0;
  std::vector<std::string> errors;
  uint64_t AddLayer(const char*, uint32_t) override { return 1; }
  void AddLine(const HpglPoint&, const HpglPoint&, uint64_t, uint32_t) override { ++entities; }
  void AddArc(const HpglPoint&, double, double, double, uint64_t, uint32_t) override { ++entities; }
  void AddCircle(const HpglPoint&, double, uint64_t, uint32_t) override { ++entities; }
  void AddText(const HpglPoint&, const std::string&, double, const char*, double, int, int,
               uint64_t, uint32_t) override {
    ++entities;
  }
  void AddHatch(const std::vector<HpglPoint>& buffer, uint64_t, uint32_t) override {
    ++entities;
    fillEntries += buffer.size();
  }
  void Error(const char* text) override { errors.push_back(text); }
};

// A polygon of n corners in polygon mode, ended and not yet filled.
std::string Polygon(int n) {
  std::string s = "IN;SP1;PA0,0;PM0;PD";
  for (int i = 0; i < n; ++i)
    s += std::to_string(i % 997) + "," + std::to_string((i * 7) % 1000) + (i + 1 < n ? "," : ";");
  return s + "PM2;";
}

// A regular polygon of n corners about (20000, 20000), ended and not yet filled.
std::string Round(int n) {
  std::string s = "IN;SP1;PA30000,20000;PM0;PD";
  for (int i = 1; i < n; ++i)
    s += std::to_string(int(std::lround(20000 + 10000 * std::cos(2 * kPi * i / n)))) + "," +
         std::to_string(int(std::lround(20000 + 10000 * std::sin(2 * kPi * i / n)))) +
         (i + 1 < n ? "," : ";");
  return s + "PM2;";
}

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// A solid fill that a later fill of the same pen covers whole is painted over wherever it
// shows, and one painted inside the fill before it in its pen changes nothing: either is left
// out of the drawing, so a plot of thousands of concentric filled wedges converts whole into its
// outermost wedge in whichever order they come. A fill in another pen, one that neither holds
// nor lies in the other, or anything drawn between them keeps both.
TEST(Hpgl, AFillCoveredByTheNextOfItsPenIsLeftOut) {
  std::string growing = "IN;SP1;PA400000,400000;";
  for (int r = 100; r < 20100; ++r) growing += "WG" + std::to_string(r) + ",0,360;";
  const struct {
    const char* name;
    std::string plot;
    const char* kinds;
    int largest;  // the radius of the last fill, in plotter units
  } plots[] = {
      {"growing wedges", growing, "H", 20099},
      {"shrinking wedges", "IN;SP1;PA4000,4000;WG600,0,360;WG500,0,360;WG400,0,360;", "H", 600},
      {"another pen", "IN;SP1;PA4000,4000;WG500,0,360;SP2;WG600,0,360;", "HH", 600},
      {"a line between", "IN;SP1;PA4000,4000;WG500,0,360;PD4100,4000;PU4000,4000;WG600,0,360;",
       "HLH", 600},
      {"a quarter inside a whole", "IN;SP1;PA4000,4000;WG500,0,90;WG600,0,360;", "H", 600},
      {"a whole beside a quarter", "IN;SP1;PA4000,4000;WG500,0,360;WG600,0,90;", "HH", 600},
  };
  for (const auto& p : plots) {
    SCOPED_TRACE(p.name);
    Recorder rec;
    HpglStats stats;
    EXPECT_EQ(Convert(p.plot, &rec, &stats), kHpglConverted);
    EXPECT_EQ(stats.cutAt, 0u);
    EXPECT_EQ(rec.Kinds(), p.kinds);
  }
}

// What a plot may ask for grows with its size: one that fills or outlines the same polygon over
// and over asks for hundreds of gigabytes from under a megabyte, and is stopped where it passes
// the allowance, keeping what it drew before; dense plots that pay for every entity with their
// own bytes (short encoded polylines, fine wedges, many small fills, labels) are converted whole.
TEST(Hpgl, TheDrawingIsBoundedByThePlotsSize) {
  const std::string polygon = Polygon(10000);
  std::string shrinking = "IN;SP1;PA400000,400000;";
  for (int r = 20100; r > 100; --r) shrinking += "WG" + std::to_string(r) + ",0,360;";
  const struct {
    const char* name;
    std::string plot;
    long entities;  // of a whole conversion; -1 for one cut short
  } plots[] = {
      {"fill_again", polygon + Repeat("FP;", 100000), -1},
      {"outline_again", polygon + Repeat("EP;", 100000), -1},
      {"fill_again_other_pens", polygon + Repeat("SP2;FP;SP3;FP;", 20000), -1},
      // The same fill again paints nothing new, but weighing that it does is paid for.
      {"fill_round_again", Round(500) + Repeat("FP;", 10000), -1},
      // Two bytes a segment: the densest a plot draws lines.
      {"encoded_polyline", "IN;SP1;PE" + Repeat("\xc1\xc3", 250000) + ";", 250000},
      {"wedges", "IN;SP1;PA4000,4000;" + Repeat("WG500,0,360,4;EW500,0,360,4;", 500), 500 * 93},
      // Concentric, largest first: each fill lies in the first and is left out.
      {"shrinking_wedges", shrinking, 1},
      // Side by side: a fill that the next covers whole is left out.
      {"rectangles", "IN;SP1;PA1000,1000;PR;" + Repeat("PU2500,0;RR2000,1500;", 20000), 20000},
      {"labels", "IN;SP1;" + Repeat("LBA label of some length\x03;", 20000), 20000},
      // Two fills and an outline of 10,000 edges and the one that closes it.
      {"fill_twice", polygon + "FP;SP2;FP;EP;", 2 + 10001},
  };
  for (const auto& p : plots) {
    SCOPED_TRACE(p.name);
    Tally out;
    HpglStats stats;
    const HpglResult r = ConvertHpglBytes(reinterpret_cast<const uint8_t*>(p.plot.data()),
                                          p.plot.size(), out, nullptr, &stats);
    if (p.entities >= 0) {
      EXPECT_EQ(r, kHpglConverted);
      EXPECT_EQ(stats.cutAt, 0u);
      EXPECT_EQ(out.entities, p.entities);
      continue;
    }
    EXPECT_EQ(r, kHpglCutShort);
    EXPECT_GT(stats.cutAt, p.plot.find("FP;") + 3) << "the first fills were drawn";
    EXPECT_LT(stats.cutAt, p.plot.size());
    EXPECT_GE(out.entities, 1);
    // A fill's edges take 34 bytes of the drawing, two buffer entries each.
    EXPECT_LE(out.fillEntries / 2 * 34, HpglDrawingAllowance(p.plot.size()));
    ASSERT_FALSE(out.errors.empty());
    EXPECT_NE(out.errors.back().find("stops at byte " + std::to_string(stats.cutAt)),
              std::string::npos)
        << out.errors.back();
  }
}

// The caller's look is asked all through a conversion, however the plot spends its bytes:
// between two looks the converter reads a few kilobytes and makes a few hundred kilobytes of
// drawing at most, so that a few bytes that fill a polygon of 10,000 edges again and again, or
// outline a wedge of ninety chords, are looked at within each stretch. The looks change nothing
// of the drawing. A look that answers true stops the conversion there: it ends as stopped,
// draws nothing more and asks no more.
TEST(Hpgl, TheLookIsAskedThroughoutAndStopsTheConversion) {
  class Watched : public Tally {
   public:
    long linesSince = 0, mostLines = 0;
    size_t entriesSince = 0, mostEntries = 0;
    void AddLine(const HpglPoint& a, const HpglPoint& b, uint64_t l, uint32_t c) override {
      Tally::AddLine(a, b, l, c);
      mostLines = std::max(mostLines, ++linesSince);
    }
    void AddHatch(const std::vector<HpglPoint>& buffer, uint64_t l, uint32_t c) override {
      Tally::AddHatch(buffer, l, c);
      entriesSince += buffer.size();
      mostEntries = std::max(mostEntries, entriesSince);
    }
    void Looked() { linesSince = 0, entriesSince = 0; }
  };
  const std::string polygon = Polygon(10000);
  const struct {
    const char* name;
    std::string plot;
  } plots[] = {
      {"lines", "IN;SP1;PA0,0;" + Repeat("PD400,0;PD0,0;", 50000)},
      {"encoded_polyline", "IN;SP1;PE" + Repeat("\xc1\xc3", 250000) + ";"},
      {"fill_again_other_pens", polygon + Repeat("SP2;FP;SP3;FP;", 200)},
      {"fill_again", polygon + Repeat("FP;", 100000)},
      {"wedges", "IN;SP1;PA4000,4000;" + Repeat("WG500,0,360,4;EW500,0,360,4;", 2000)},
      {"labels", "IN;SP1;" + Repeat("LBA label of some length\x03;", 20000)},
  };
  for (const auto& p : plots) {
    SCOPED_TRACE(p.name);
    const auto* bytes = reinterpret_cast<const uint8_t*>(p.plot.data());
    Tally plain;
    HpglStats plainStats;
    const HpglResult plainResult = ConvertHpglBytes(bytes, p.plot.size(), plain, nullptr, &plainStats);
    EXPECT_EQ(plainStats.looks, 0);

    Watched watched;
    HpglStats stats;
    long looks = 0;
    const HpglResult r = ConvertHpglBytes(bytes, p.plot.size(), watched, nullptr, &stats, [&] {
      ++looks;
      watched.Looked();
      return false;
    });
    EXPECT_EQ(r, plainResult);
    EXPECT_EQ(watched.entities, plain.entities);
    EXPECT_EQ(watched.fillEntries, plain.fillEntries);
    EXPECT_EQ(stats.looks, looks);
    EXPECT_GE(size_t(looks), std::min(stats.cutAt ? stats.cutAt : p.plot.size(), p.plot.size()) / 4096);
    // A line is 160 bytes of drawing; a fill of the polygon 341 KB, past the stretch by itself.
    EXPECT_LE(watched.mostLines, 2100);
    EXPECT_LE(watched.mostEntries, 2 * polygon.size());

    // Stopped at its third look.
    Tally stopped;
    HpglStats stoppedStats;
    long asked = 0, drawnAtStop = -1;
    const HpglResult s = ConvertHpglBytes(bytes, p.plot.size(), stopped, nullptr, &stoppedStats, [&] {
      if (++asked < 3) return false;
      drawnAtStop = stopped.entities;
      return true;
    });
    EXPECT_EQ(s, kHpglStopped);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(stoppedStats.looks, 3);
    EXPECT_LT(stoppedStats.cutAt, p.plot.size());
    // What the instruction under way hands on after the look, one entity at most.
    EXPECT_LE(stopped.entities, drawnAtStop + 1);
    EXPECT_LT(stopped.entities, plain.entities);
  }
}

namespace {

// What a run of solid fills paints at a point: the colour of the last fill whose loops hold it
// by parity, as the device fills them; kNoInk where none does.
constexpr uint32_t kNoInk = 0xFFFFFFFF;

struct PaintedFill {
  std::vector<HpglPoint> buffer;
  uint32_t rgb;
};

class FillRecorder : public HpglOutput {
 public:
  std::vector<PaintedFill> fills;
  uint64_t AddLayer(const char*, uint32_t) override { return 1; }
  void AddLine(const HpglPoint&, const HpglPoint&, uint64_t, uint32_t) override {}
  void AddArc(const HpglPoint&, double, double, double, uint64_t, uint32_t) override {}
  void AddCircle(const HpglPoint&, double, uint64_t, uint32_t) override {}
  void AddText(const HpglPoint&, const std::string&, double, const char*, double, int, int,
               uint64_t, uint32_t) override {}
  void AddHatch(const std::vector<HpglPoint>& buffer, uint64_t, uint32_t rgb) override {
    fills.push_back({buffer, rgb});
  }
};

bool HoldsByParity(const std::vector<HpglPoint>& buffer, double x, double y) {
  bool in = false;
  for (size_t i = 0; i + 1 < buffer.size(); i += 2) {
    const HpglPoint& a = buffer[i];
    const HpglPoint& b = buffer[i + 1];
    if (HpglIsMarker(b)) continue;
    if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
  }
  return in;
}

// The colours of a grid of points over [x0, x1] x [y0, y1] in millimetres, set off from the
// plotter's whole units so that no point lies on an edge.
std::vector<uint32_t> Picture(const std::vector<PaintedFill>& fills, double x0, double y0,
                              double x1, double y1) {
  constexpr int kSide = 97;
  std::vector<uint32_t> picture;
  for (int j = 0; j < kSide; ++j)
    for (int i = 0; i < kSide; ++i) {
      const double x = x0 + (x1 - x0) * (i + 0.3183) / kSide;
      const double y = y0 + (y1 - y0) * (j + 0.2718) / kSide;
      uint32_t ink = kNoInk;
      for (const PaintedFill& f : fills)
        if (HoldsByParity(f.buffer, x, y)) ink = f.rgb;
      picture.push_back(ink);
    }
  return picture;
}

std::vector<PaintedFill> FillsOf(const std::string& plot, bool exact) {
  tk_set_exact_road(exact);
  FillRecorder out;
  ConvertHpglBytes(reinterpret_cast<const uint8_t*>(plot.data()), plot.size(), out);
  tk_set_exact_road(false);
  return out.fills;
}

// A filled polygon of the given corners, in plotter units.
std::string FilledPolygon(const std::vector<std::array<int, 2>>& corners) {
  std::string s = "PU" + std::to_string(corners[0][0]) + "," + std::to_string(corners[0][1]) +
                  ";PM0;PD";
  for (size_t i = 1; i < corners.size(); ++i)
    s += std::to_string(corners[i][0]) + "," + std::to_string(corners[i][1]) +
         (i + 1 < corners.size() ? "," : ";");
  return s + "PU;PM2;FP;";
}

// Corners on a circle about (2000, 2000): n of them from the angle start (degrees), the radius
// alternating between r0 and r1.
std::vector<std::array<int, 2>> Star(int n, double start, double r0, double r1) {
  std::vector<std::array<int, 2>> corners;
  for (int i = 0; i < n; ++i) {
    const double a = (start + 360.0 * i / n) * kPi / 180, r = i % 2 ? r1 : r0;
    corners.push_back(
        {int(std::lround(2000 + r * std::cos(a))), int(std::lround(2000 + r * std::sin(a)))});
  }
  return corners;
}

}  // namespace

// The fast road leaves a fill out only where the fills that are drawn paint the same picture:
// fills that touch at corners, share edges or run along each other keep what shows of each.
// Each plot is converted on the exact road (every fill drawn) and on the fast road, and the
// two pictures must be the same point for point.
TEST(Hpgl, AFillIsLeftOutOnlyWhereItCannotBeSeen) {
  using Corners = std::vector<std::array<int, 2>>;
  const Corners pentagon = Star(5, 90, 1000, 1000);
  const Corners star = Star(10, 90, 1000, 400);
  // The pentagon's corners joined every second one: it crosses itself and, by parity, leaves
  // the middle unpainted.
  const Corners pentagram = {pentagon[0], pentagon[2], pentagon[4], pentagon[1], pentagon[3]};
  const Corners square = {{0, 0}, {4000, 0}, {4000, 4000}, {0, 4000}};
  // The square's outline with a notch cut into its top edge.
  const Corners u = {{0, 0},       {4000, 0},    {4000, 4000}, {3000, 4000},
                     {3000, 1000}, {1000, 1000}, {1000, 4000}, {0, 4000}};
  // A V cut into the top, and a triangle whose top edge runs across it between its corners.
  const Corners notched = {{0, 0}, {4000, 0}, {4000, 4000}, {2000, 1000}, {0, 4000}};
  const Corners across = {{2000, 0}, {4000, 4000}, {0, 4000}};
  const Corners small = {{0, 0}, {2000, 0}, {2000, 2000}, {0, 2000}};
  const Corners left_half = {{0, 0}, {4000, 0}, {0, 4000}};
  const Corners beside = {{4000, 0}, {8000, 0}, {8000, 4000}, {4000, 4000}};
  const Corners bow = {{4000, 4000}, {8000, 2000}, {8000, 6000}};
  auto two = [](const Corners& first, const Corners& then) {
    return "IN;SP1;" + FilledPolygon(first) + FilledPolygon(then);
  };
  const struct {
    const char* name;
    std::string plot;
    size_t fast_fills;  // the fills the fast road draws
  } plots[] = {
      {"a star through a pentagon's corners after it", two(pentagon, star), 1},
      {"a pentagon round a star after it", two(star, pentagon), 1},
      {"a pentagram after the pentagon of its corners", two(pentagon, pentagram), 1},
      {"a pentagon after the pentagram of its corners", two(pentagram, pentagon), 1},
      {"a U after a square of its outline", two(square, u), 1},
      {"a square after a U of its outline", two(u, square), 1},
      {"a notched square after a triangle across the notch", two(across, notched), 2},
      {"a triangle across the notch after the notched square", two(notched, across), 2},
      {"a square after a smaller one in its corner", two(small, square), 1},
      {"half a square after the square", two(square, left_half), 1},
      {"squares sharing an edge", two(square, beside), 2},
      {"triangles sharing a corner", two(across, bow), 2},
      {"one square twice", "IN;SP1;" + FilledPolygon(square) + "FP;", 1},
      {"in another pen", "IN;SP1;" + FilledPolygon(square) + "SP2;" + FilledPolygon(small), 2},
      {"wedges largest first", "IN;SP1;PA4000,4000;WG3000,0,360;WG2000,0,360;WG1000,0,90;", 1},
      {"wedges smallest first", "IN;SP1;PA4000,4000;WG1000,0,90;WG2000,0,360;WG3000,0,360;", 1},
  };
  for (const auto& p : plots) {
    SCOPED_TRACE(p.name);
    const std::vector<PaintedFill> exact = FillsOf(p.plot, true);
    const std::vector<PaintedFill> fast = FillsOf(p.plot, false);
    double box[4] = {1e300, 1e300, -1e300, -1e300};
    for (const PaintedFill& f : exact)
      for (const HpglPoint& q : f.buffer)
        if (!HpglIsMarker(q)) {
          box[0] = std::min(box[0], q.x);
          box[1] = std::min(box[1], q.y);
          box[2] = std::max(box[2], q.x);
          box[3] = std::max(box[3], q.y);
        }
    ASSERT_LT(box[0], box[2]);
    const std::vector<uint32_t> want = Picture(exact, box[0], box[1], box[2], box[3]);
    const std::vector<uint32_t> got = Picture(fast, box[0], box[1], box[2], box[3]);
    size_t differ = 0;
    for (size_t i = 0; i < want.size(); ++i) differ += want[i] != got[i];
    EXPECT_EQ(differ, 0u) << "points painted otherwise on the fast road";
    EXPECT_EQ(fast.size(), p.fast_fills);
  }
}
