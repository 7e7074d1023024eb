// Paragraph text in TrueType faces, laid out by the glyphs' real advances: paragraph breaks,
// word wrap, centring, paragraph alignment and font switches, drawn through the program's glyph
// outlines (DejaVu Sans and Serif of the system) and checked glyph by glyph against the places
// an independent measurer (FreeType's unscaled metrics) gives.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/toolkit/display/display_support.h"
#include "toolkit/core/state.h"
#include "toolkit/display/mtext.h"
#include "vector/model/TrueTypeText.h"

namespace {

using display_test::calls;

const std::string kFontDir = "/usr/share/fonts/truetype/dejavu/";

// The faces the drawings name, found as the program's locator finds them: by file or by face.
void LocateFace(TkTrueTypeRequest* r, TkUserData) {
  std::string file = r->file;
  if (file.empty()) {
    const std::string face = r->face;
    if (face == "DejaVu Sans") file = "DejaVuSans.ttf";
    if (face == "DejaVu Serif") file = "DejaVuSerif.ttf";
  }
  file = file.substr(file.find_last_of("/\\") == std::string::npos ? 0 : file.find_last_of("/\\") + 1);
  r->face[0] = 0;
  if (file.empty()) {
    r->file[0] = 0;
    return;
  }
  std::snprintf(r->file, sizeof r->file, "%s%s", kFontDir.c_str(), file.c_str());
}

// Every glyph the display asks for, with where the calls it then made begin: those that drew
// something are the glyphs of the drawing pass, the others were measured.
struct Asked {
  uint16_t code;
  std::string font;
  size_t first_call;
};
std::vector<Asked> asked;

int16_t RecordGlyph(int16_t code, const double origin[2], const TkTrueTypeFontSpec* font, TkTrueTypeGlyph* out,
                    TkUserData user) {
  asked.push_back({uint16_t(code), font->path, calls.size()});
  return DwgDrawTrueTypeText(code, origin, font, out, user);
}

struct DrawnGlyph {
  uint16_t code;
  std::string font;  // file name
  int32_t x0, y0, x1, y1;
};

std::vector<DrawnGlyph> Drawn() {
  std::vector<DrawnGlyph> out;
  for (size_t i = 0; i < asked.size(); ++i) {
    const size_t end = i + 1 < asked.size() ? asked[i + 1].first_call : calls.size();
    DrawnGlyph g{asked[i].code, asked[i].font.substr(asked[i].font.find_last_of('/') + 1), 1 << 30, 1 << 30,
                 -(1 << 30), -(1 << 30)};
    for (size_t k = asked[i].first_call; k < end; ++k) {
      const display_test::Call& c = calls[k];
      std::vector<int32_t> pts = c.pts;
      if (c.slot == 0 || c.slot == 1) pts = {c.a, c.b};
      if (c.slot > 2) continue;
      for (size_t p = 0; p + 1 < pts.size(); p += 2) {
        g.x0 = std::min(g.x0, pts[p]);
        g.x1 = std::max(g.x1, pts[p]);
        g.y0 = std::min(g.y0, pts[p + 1]);
        g.y1 = std::max(g.y1, pts[p + 1]);
      }
    }
    if (g.x0 <= g.x1) out.push_back(g);
  }
  return out;
}

// The measurer: advances and boxes in units of the face's capital "A" height, from the font's
// own unscaled metrics.
class Measurer {
 public:
  Measurer() { FT_Init_FreeType(&library_); }
  ~Measurer() {
    for (auto& f : faces_) FT_Done_Face(f.second);
    FT_Done_FreeType(library_);
  }
  struct Metrics {
    double advance, x_min, y_min;
  };
  Metrics Of(const std::string& file, char code) {
    const double unit = Capital(file);
    FT_Face face = Face(file);
    FT_Load_Char(face, FT_ULong(static_cast<unsigned char>(code)), FT_LOAD_NO_SCALE);
    FT_BBox box;
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    if (face->glyph->outline.n_points == 0) box.xMin = box.yMin = 0;
    return {face->glyph->advance.x / unit, box.xMin / unit, box.yMin / unit};
  }
  double Width(const std::string& file, const std::string& s) {
    double w = 0;
    for (char c : s) w += Of(file, c).advance;
    return w;
  }

 private:
  FT_Face Face(const std::string& file) {
    auto it = faces_.find(file);
    if (it != faces_.end()) return it->second;
    FT_Face face = nullptr;
    FT_New_Face(library_, (kFontDir + file).c_str(), 0, &face);
    faces_[file] = face;
    return face;
  }
  double Capital(const std::string& file) {
    FT_Face face = Face(file);
    FT_Load_Char(face, 'A', FT_LOAD_NO_SCALE);
    FT_BBox box;
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    return double(box.yMax - box.yMin);
  }
  FT_Library library_ = nullptr;
  std::map<std::string, FT_Face> faces_;
};

const char* kSans = "DejaVuSans.ttf";
const char* kSerif = "DejaVuSerif.ttf";

// One line as it must come out: runs of text in a face, standing at the left, the centre or the
// right of the block (which is box wide and placed by the attachment's column).
struct TextRun {
  const char* font;
  const char* text;
};
struct ExpectedLine {
  std::vector<TextRun> runs;
  int along;  // 0 left, 1 centre, 2 right
};
struct LayoutCase {
  const char* name;
  const char* text;
  double ref_width;  // drawing units; < 0: from the measurer, as a multiple of the first line
  uint8_t attachment;
  std::vector<ExpectedLine> lines;
};

constexpr double kHeight = 5.0;  // drawing units; the test view shows 10 device units per unit
constexpr double kX = 50, kY = 90;

class MtextTrueTypeTest : public display_test::DisplayTest {
 protected:
  void SetUp() override {
    if (!std::ifstream(kFontDir + kSans) || !std::ifstream(kFontDir + kSerif))
      GTEST_SKIP() << "DejaVu Sans and Serif are not installed";
    display_test::DisplayTest::SetUp();
    ResetTrueTypeFaceCache();
    tk_set_find_truetype_font_callback(LocateFace);
    tk_set_draw_truetype_text_callback(RecordGlyph);
    TkTextStyleRecord style;
    tk_init_style_record(&style);
    std::strcpy(style.name, "SANS");
    std::strcpy(style.font_file, kSans);
    ASSERT_EQ(tk_next_handle(d, nullptr, 0, &style.handle), 1);
    ASSERT_EQ(tk_style_add(d, &style), 1);
    style_ = style.handle;
  }
  void TearDown() override {
    if (!d) return;
    tk_set_draw_truetype_text_callback(nullptr);
    tk_set_find_truetype_font_callback(nullptr);
    FreeTrueTypeFaceCache();
    display_test::DisplayTest::TearDown();
  }
  void mtext(const char* text, double width, uint8_t attachment, double direction = 1.0, double normal = 1.0) {
    start(TK_MTEXT);
    if (normal != 1.0) {
      h.flags |= TK_ENTITY_EXTRUDED;
      h.extrusion[2] = normal;
    }
    put3(0, kX, kY);
    put(24, direction);
    put(48, kHeight);
    put(56, width);
    put<uint8_t>(64, attachment);
    put<double>(96, 1.0);
    put(104, style_);
    std::strcpy(tk_data_text(&data, TK_MTEXT_STRING), text);
    add();
  }
  TkHandle style_{};
  Measurer measure_;
};

TEST_F(MtextTrueTypeTest, GlyphsStandWhereTheirAdvancesPutThem) {
  const LayoutCase cases[] = {
      {"paragraph break", "INSERTED\\PBLOCK", 0, 1, {{{{kSans, "INSERTED"}}, 0}, {{{kSans, "BLOCK"}}, 0}}},
      {"line feed written as caret J", "INSERTED^JBLOCK", 0, 1, {{{{kSans, "INSERTED"}}, 0}, {{{kSans, "BLOCK"}}, 0}}},
      {"centred paragraphs", "INSERTED\\PBLOCK", 0, 2, {{{{kSans, "INSERTED"}}, 1}, {{{kSans, "BLOCK"}}, 1}}},
      {"right attachment", "WiW\\Pi", 0, 3, {{{{kSans, "WiW"}}, 2}, {{{kSans, "i"}}, 2}}},
      // Wide and narrow words: the wrap falls where the real widths put it.
      {"wrap", "WWW iii iii WWW", -1.01, 1, {{{{kSans, "WWW iii iii"}}, 0}, {{{kSans, "WWW"}}, 0}}},
      {"paragraph alignment", "\\pxqc;iW\\P\\pxqr;WWi", 40, 1,
       {{{{kSans, "iW"}}, 1}, {{{kSans, "WWi"}}, 2}}},
      {"font switch", "A{\\FDejaVu Serif|b0|i0|c0|p18;AW}A", 0, 1,
       {{{{kSans, "A"}, {kSerif, "AW"}, {kSans, "A"}}, 0}}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    tk_delete_entity(d, model(), &h.handle, 1);
    double width = c.ref_width;
    if (width < 0) {
      double first = 0;
      for (const TextRun& r : c.lines[0].runs) first += measure_.Width(r.font, r.text) * kHeight;
      width = first * -width;
    }
    mtext(c.text, width, c.attachment);
    asked.clear();
    ASSERT_EQ(regen(), 1);
    std::vector<DrawnGlyph> drawn = Drawn();

    // The block is as wide as its reference width, else as its widest line.
    std::vector<double> line_width;
    for (const ExpectedLine& l : c.lines) {
      double w = 0;
      for (const TextRun& r : l.runs) w += measure_.Width(r.font, r.text) * kHeight;
      line_width.push_back(w);
    }
    const double box = width > 0 ? width : *std::max_element(line_width.begin(), line_width.end());
    const int column = (c.attachment - 1) % 3;
    const double box_left = kX - (column == 0 ? 0 : column == 1 ? box / 2 : box);
    size_t at = 0;
    for (size_t k = 0; k < c.lines.size(); ++k) {
      const ExpectedLine& l = c.lines[k];
      double x = box_left + (l.along == 0 ? 0 : l.along == 1 ? (box - line_width[k]) / 2 : box - line_width[k]);
      const double base = kY - kHeight - k * kHeight * 1.666667;
      for (const TextRun& r : l.runs)
        for (const char* p = r.text; *p; ++p) {
          const Measurer::Metrics m = measure_.Of(r.font, *p);
          if (*p != ' ') {
            ASSERT_LT(at, drawn.size()) << "glyph '" << *p << "' of line " << k << " was not drawn";
            const DrawnGlyph& g = drawn[at++];
            EXPECT_EQ(g.code, uint16_t(*p));
            EXPECT_EQ(g.font, r.font) << "'" << *p << "'";
            EXPECT_NEAR(g.x0, 10 * (x + m.x_min * kHeight), 3) << "'" << *p << "' of line " << k;
            EXPECT_NEAR(g.y0, 10 * (base + m.y_min * kHeight), 3) << "'" << *p << "' of line " << k;
          }
          x += m.advance * kHeight;
        }
    }
    EXPECT_EQ(at, drawn.size()) << "more glyphs drawn than the text has";
  }
}

// A text turned over (extrusion 0, 0, -1, its lines running to the world's -x) reads mirrored
// in X from above: its first glyph stands at the insertion point, the next one to its left, and
// the glyphs stay upright.
TEST_F(MtextTrueTypeTest, ExtrusionDownMirrorsTheLineInX) {
  mtext("AW", 0, 1, -1.0, -1.0);
  asked.clear();
  ASSERT_EQ(regen(), 1);
  std::vector<DrawnGlyph> drawn = Drawn();
  ASSERT_EQ(drawn.size(), 2u);
  const double a = measure_.Of(kSans, 'A').advance * kHeight;
  EXPECT_NEAR(drawn[0].x1, 10 * kX, 4);
  EXPECT_NEAR(drawn[0].x0, 10 * (kX - a), 4);
  EXPECT_LT(drawn[1].x1, drawn[0].x0 + 4);
  // Upright: the glyphs stand on the base line below the insertion point, as unmirrored.
  EXPECT_NEAR(drawn[0].y0, 10 * (kY - kHeight), 3);
  EXPECT_NEAR(drawn[0].y1, 10 * kY, 5);
}

}  // namespace
