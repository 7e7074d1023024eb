// What the program shows of drawings, through its own road (the document's open road, CDwg::Draw
// with the program's callbacks, palette, fonts and imaging library; Snapshot.h), under Wine:
// raster images of several formats inside a drawing, and drawings of the shared test set
// against small expectations checked by hand (ink in given places, colours of given pixels).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/app/win32/Snapshot.h"
#include "tests/framework/win32/WinTestSupport.h"
#include "TestData.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/load.h"
#include "toolkit/core/object.h"
#include "toolkit/core/symtab.h"
#include "toolkit/write/save.h"
#include "vector/ToolkitSession.h"

namespace {


// Where the drawing's frame (the outermost ink) lies in the picture: drawing units map onto it.
struct Frame {
  int left = -1, top = -1, right = -1, bottom = -1;
  double x0 = 0, y0 = 0, x1 = 1, y1 = 1;  // the drawing's coordinates of the frame
  int X(double x) const { return left + int((x - x0) / (x1 - x0) * (right - left) + 0.5); }
  int Y(double y) const { return bottom - int((y - y0) / (y1 - y0) * (bottom - top) + 0.5); }
};

Frame FindFrame(const SnapshotPicture& p, uint8_t paper) {
  Frame f;
  f.left = p.width;
  f.top = p.height;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* c = p.At(x, y);
      if (c[0] == paper && c[1] == paper && c[2] == paper) continue;
      f.left = std::min(f.left, x);
      f.right = std::max(f.right, x);
      f.top = std::min(f.top, y);
      f.bottom = std::max(f.bottom, y);
    }
  return f;
}

std::string Rgb(const uint8_t* c) {
  char s[32];
  std::snprintf(s, sizeof s, "(%d, %d, %d)", c[0], c[1], c[2]);
  return s;
}

// Some pixel of the square of radius r about (x, y) is of the colour, within the tolerance.
bool Near(const SnapshotPicture& p, int x, int y, int r, int red, int green, int blue, int tolerance) {
  for (int yy = y - r; yy <= y + r; ++yy)
    for (int xx = x - r; xx <= x + r; ++xx) {
      if (xx < 0 || yy < 0 || xx >= p.width || yy >= p.height) continue;
      const uint8_t* c = p.At(xx, yy);
      if (std::abs(c[0] - red) <= tolerance && std::abs(c[1] - green) <= tolerance &&
          std::abs(c[2] - blue) <= tolerance)
        return true;
    }
  return false;
}

// --- raster images ---------------------------------------------------------------------------

struct ImageFile {
  const char* name;
  int width, height;  // pixels
  double x, y, w;     // lower-left corner and width in drawing units
  std::vector<std::pair<double, double>> clip = {};  // boundary polygon in pixels; none: not clipped
};

// A release 2000 DXF with a frame (0, 0)-(620, 300), red squares (SOLIDs) at the given places,
// drawn first, and one IMAGE per file over them.
std::string WriteImageDrawing(const char* name, const std::vector<ImageFile>& images,
                              const std::vector<std::pair<double, double>>& squares) {
  const std::string path = vvtest::TempDir() + name;
  FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f,
               "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$EXTMIN\n10\n0.0\n20\n0.0\n30\n0.0\n"
               "9\n$EXTMAX\n10\n620.0\n20\n300.0\n30\n0.0\n0\nENDSEC\n"
               "0\nSECTION\n2\nCLASSES\n"
               "0\nCLASS\n1\nIMAGE\n2\nAcDbRasterImage\n3\nVellview test\n90\n127\n280\n0\n281\n1\n"
               "0\nCLASS\n1\nIMAGEDEF\n2\nAcDbRasterImageDef\n3\nVellview test\n90\n0\n280\n0\n281\n0\n"
               "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n");
  const double frame[5][2] = {{0, 0}, {620, 0}, {620, 300}, {0, 300}, {0, 0}};
  int handle = 0x100;
  for (int i = 0; i < 4; ++i)
    std::fprintf(f, "0\nLINE\n5\n%X\n8\n0\n62\n7\n10\n%g\n20\n%g\n30\n0.0\n11\n%g\n21\n%g\n31\n0.0\n", handle++,
                 frame[i][0], frame[i][1], frame[i + 1][0], frame[i + 1][1]);
  for (const auto& s : squares)
    std::fprintf(f,
                 "0\nSOLID\n5\n%X\n8\n0\n62\n1\n10\n%g\n20\n%g\n30\n0.0\n11\n%g\n21\n%g\n31\n0.0\n"
                 "12\n%g\n22\n%g\n32\n0.0\n13\n%g\n23\n%g\n33\n0.0\n",
                 handle++, s.first - 5, s.second - 5, s.first + 5, s.second - 5, s.first - 5, s.second + 5,
                 s.first + 5, s.second + 5);
  const int first_def = 0x200;
  for (size_t i = 0; i < images.size(); ++i) {
    const ImageFile& m = images[i];
    const double u = m.w / m.width;
    std::fprintf(f,
                 "0\nIMAGE\n5\n%X\n100\nAcDbEntity\n8\n0\n100\nAcDbRasterImage\n90\n0\n"
                 "10\n%g\n20\n%g\n30\n0.0\n11\n%.12g\n21\n0.0\n31\n0.0\n12\n0.0\n22\n%.12g\n32\n0.0\n"
                 "13\n%d\n23\n%d\n340\n%X\n70\n7\n280\n%d\n281\n50\n282\n50\n283\n0\n",
                 handle++, m.x, m.y, u, u, m.width, m.height, first_def + int(i), m.clip.empty() ? 0 : 1);
    if (!m.clip.empty()) {
      std::fprintf(f, "71\n2\n91\n%d\n", int(m.clip.size()));
      for (const auto& c : m.clip) std::fprintf(f, "14\n%g\n24\n%g\n", c.first, c.second);
    }
  }
  std::fprintf(f, "0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n");
  for (size_t i = 0; i < images.size(); ++i) {
    const ImageFile& m = images[i];
    std::fprintf(f,
                 "0\nIMAGEDEF\n5\n%X\n100\nAcDbRasterImageDef\n90\n0\n1\n%s\n10\n%d\n20\n%d\n11\n1.0\n21\n1.0\n"
                 "280\n1\n281\n0\n",
                 first_def + int(i), vvtest::TestDataPath(std::string("raster/") + m.name).c_str(), m.width, m.height);
  }
  std::fputs("0\nENDSEC\n0\nEOF\n", f);
  std::fclose(f);
  return path;
}

// A bitonal scan (TIFF G4, CALS) and a photo (JPEG) as IMAGE entities: the scan's ink is drawn
// in the view's ink colour and its paper not at all (what lies under it shows), the photo in its
// own colours except where it is as white as the paper. The images are not clipped here.
TEST(SnapshotImages, FormatsOfTheImagingLibraryAreDrawn) {
  VV_REQUIRE_TESTDATA();
  const std::vector<ImageFile> images = {
      {"sheet_a4_300dpi_g4.tif", 2480, 3508, 0, 0, 200},
      {"sheet_a4_300dpi.cal", 2480, 3508, 210, 0, 200},
      {"photo_640x480.jpg", 640, 480, 420, 0, 200},
  };
  const double sheet_h = 200.0 * 3508 / 2480, photo_h = 150;
  // Red squares under paper (the sheets' empty upper left, the photo's white middle) and under
  // the photo's orange foot.
  const std::vector<std::pair<double, double>> squares = {
      {0.15 * 200, 0.8 * sheet_h}, {210 + 0.15 * 200, 0.8 * sheet_h}, {520, 0.5 * photo_h}, {460, 0.05 * photo_h}};
  const std::string path = WriteImageDrawing("vv_snapshot_images.dxf", images, squares);
  struct Look {
    bool dark;
    int ink[3], paper[3];
  } const looks[] = {{false, {0, 0, 0}, {255, 255, 255}}, {true, {255, 255, 255}, {0, 0, 0}}};
  for (const Look& look : looks) {
    SCOPED_TRACE(look.dark ? "DarkDWG" : "light");
    SnapshotOptions options;
    options.width = 1250;
    options.height = 610;
    options.dark = look.dark;
    SnapshotPicture p;
    ASSERT_EQ(TakeSnapshot(path.c_str(), options, &p), kSnapshotDrawn);
    EXPECT_TRUE(p.boxes.empty()) << p.boxes.front();
    Frame f = FindFrame(p, uint8_t(look.paper[0]));
    f.x1 = 620;
    f.y1 = 300;
    ASSERT_GT(f.right - f.left, 1000);
    for (int sheet = 0; sheet < 2; ++sheet) {
      SCOPED_TRACE(images[size_t(sheet)].name);
      const double x0 = images[size_t(sheet)].x;
      // The cross of the sheet's middle, its vertical stroke a fifth of the sheet above centre.
      EXPECT_TRUE(Near(p, f.X(x0 + 100), f.Y(0.7 * sheet_h), 3, look.ink[0], look.ink[1], look.ink[2], 0))
          << "no ink on the cross";
      // Its border, just inside the sheet's left edge, halfway up.
      EXPECT_TRUE(Near(p, f.X(x0 + 0.04 * 200), f.Y(0.5 * sheet_h), 3, look.ink[0], look.ink[1], look.ink[2], 0))
          << "no ink on the border";
      // Paper is not drawn: the red square under it shows.
      const uint8_t* under = p.At(f.X(x0 + 0.15 * 200), f.Y(0.8 * sheet_h));
      EXPECT_TRUE(Near(p, f.X(x0 + 0.15 * 200), f.Y(0.8 * sheet_h), 0, 255, 0, 0, 0)) << Rgb(under);
    }
    // The photo: dark blue at its top right, orange at its foot (over the square), its white
    // middle not drawn on white paper (and drawn on a dark screen, where it is no paper).
    EXPECT_TRUE(Near(p, f.X(420 + 0.85 * 200), f.Y(0.95 * photo_h), 2, 21, 14, 117, 30))
        << Rgb(p.At(f.X(420 + 0.85 * 200), f.Y(0.95 * photo_h)));
    EXPECT_TRUE(Near(p, f.X(460), f.Y(0.05 * photo_h), 0, 233, 151, 10, 30)) << Rgb(p.At(f.X(460), f.Y(0.05 * photo_h)));
    if (::testing::Test::HasFailure())
      WriteSnapshotPng((vvtest::TempDir() + (look.dark ? "vv_snapshot_images_dark.png" : "vv_snapshot_images.png")).c_str(), p);
    const int middle = look.dark ? 255 : 0;
    EXPECT_TRUE(Near(p, f.X(520), f.Y(0.5 * photo_h), 0, 255, middle, middle, look.dark ? 8 : 0))
        << Rgb(p.At(f.X(520), f.Y(0.5 * photo_h)));
  }
  ::DeleteFileA(path.c_str());
}

// The photo clipped by a boundary polygon round its left half: its left half is drawn as
// before, its right half not at all, so the red square under its dark blue top right shows.
TEST(SnapshotImages, ImageIsClippedByItsBoundary) {
  VV_REQUIRE_TESTDATA();
  const double photo_h = 150;
  const std::vector<std::pair<double, double>> squares = {{420 + 0.85 * 200, 0.95 * photo_h - 6}};
  for (bool clipped : {false, true}) {
    SCOPED_TRACE(clipped ? "clipped" : "whole");
    ImageFile photo{"photo_640x480.jpg", 640, 480, 420, 0, 200};
    if (clipped) photo.clip = {{-0.5, -0.5}, {319.5, -0.5}, {319.5, 479.5}, {-0.5, 479.5}};
    const std::string path = WriteImageDrawing("vv_snapshot_clipped_image.dxf", {photo}, squares);
    SnapshotOptions options;
    options.width = 1250;
    options.height = 610;
    SnapshotPicture p;
    ASSERT_EQ(TakeSnapshot(path.c_str(), options, &p), kSnapshotDrawn);
    ::DeleteFileA(path.c_str());
    Frame f = FindFrame(p, 255);
    f.x1 = 620;
    f.y1 = 300;
    ASSERT_GT(f.right - f.left, 1000);
    // The orange foot, in the left half, is drawn either way.
    EXPECT_TRUE(Near(p, f.X(460), f.Y(0.05 * photo_h), 0, 233, 151, 10, 30)) << Rgb(p.At(f.X(460), f.Y(0.05 * photo_h)));
    // The top right: the photo's dark blue over the square, or the square where it is clipped.
    const int x = f.X(420 + 0.85 * 200), y = f.Y(0.95 * photo_h - 6);
    if (clipped) {
      EXPECT_TRUE(Near(p, x, y, 0, 255, 0, 0, 0)) << "drawn beyond its boundary: " << Rgb(p.At(x, y));
      // Between the square and the boundary nothing of the photo: paper.
      EXPECT_TRUE(Near(p, f.X(420 + 0.7 * 200), f.Y(0.95 * photo_h), 0, 255, 255, 255, 0))
          << Rgb(p.At(f.X(420 + 0.7 * 200), f.Y(0.95 * photo_h)));
    } else {
      EXPECT_TRUE(Near(p, x, y, 2, 21, 14, 117, 30)) << Rgb(p.At(x, y));
    }
    if (::testing::Test::HasFailure())
      WriteSnapshotPng((vvtest::TempDir() + "vv_snapshot_clipped_image.png").c_str(), p);
  }
}

// --- paragraph text ---------------------------------------------------------------------------

// The bands of rows with ink, top to bottom: the lines of text a picture shows.
std::vector<std::pair<int, int>> InkBands(const SnapshotPicture& p) {
  std::vector<std::pair<int, int>> bands;
  for (int y = 0; y < p.height; ++y) {
    bool ink = false;
    for (int x = 0; x < p.width && !ink; ++x) ink = p.At(x, y)[0] != 255 || p.At(x, y)[1] != 255;
    if (!ink) continue;
    if (!bands.empty() && bands.back().second == y - 1)
      bands.back().second = y;
    else
      bands.push_back({y, y});
  }
  return bands;
}

// The columns of a band of rows that hold ink: first and last.
std::pair<int, int> InkColumns(const SnapshotPicture& p, std::pair<int, int> band) {
  std::pair<int, int> c{p.width, -1};
  for (int y = band.first; y <= band.second; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p.At(x, y)[0] != 255 || p.At(x, y)[1] != 255) {
        c.first = std::min(c.first, x);
        c.second = std::max(c.second, x);
      }
  return c;
}

// A paragraph text in a TrueType style (a face the Wine prefix has) keeps its paragraph break:
// "INSERTED\PBLOCK" is two lines, the first the wider, both starting at the left.
TEST(SnapshotText, TrueTypeParagraphKeepsItsLines) {
  const std::string path = vvtest::TempDir() + "vv_snapshot_mtext.dxf";
  FILE* f = std::fopen(path.c_str(), "w");
  std::fputs(
      "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n"
      "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nSTYLE\n5\n3\n70\n1\n"
      "0\nSTYLE\n5\n11\n2\nSANS\n70\n0\n40\n0.0\n41\n1.0\n50\n0.0\n71\n0\n42\n2.5\n3\nDejaVuSans.ttf\n4\n\n"
      "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
      "0\nMTEXT\n5\n100\n8\n0\n10\n0.0\n20\n40.0\n30\n0.0\n40\n10.0\n41\n0.0\n71\n1\n72\n1\n"
      "1\nINSERTED\\PBLOCK\n7\nSANS\n0\nENDSEC\n0\nEOF\n",
      f);
  std::fclose(f);
  SnapshotOptions options;
  options.width = 800;
  options.height = 400;
  SnapshotPicture p;
  ASSERT_EQ(TakeSnapshot(path.c_str(), options, &p), kSnapshotDrawn);
  const std::vector<std::pair<int, int>> bands = InkBands(p);
  ASSERT_EQ(bands.size(), 2u) << "lines of text";
  const auto first = InkColumns(p, bands[0]), second = InkColumns(p, bands[1]);
  EXPECT_GT(first.second - first.first, second.second - second.first);
  EXPECT_NEAR(first.first, second.first, 8) << "both lines start at the left";
  ::DeleteFileA(path.c_str());
}

// A paragraph text in the drawing's own style, and lines that give the drawing its extents.
std::string WriteMtext(const char* name, const char* text, int attachment, const char* lines = "") {
  const std::string path = vvtest::TempDir() + name;
  FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f,
               "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n%s"
               "0\nMTEXT\n5\n100\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n40\n10.0\n41\n0.0\n71\n%d\n72\n1\n"
               "1\n%s\n0\nENDSEC\n0\nEOF\n",
               lines, attachment, text);
  std::fclose(f);
  return path;
}

// Blanks at the end of a line do not move a centred or right-aligned line: both lines of
// "HH", with blanks after the first before its break or after the second before the closing
// brace, cover the same columns.
TEST(SnapshotText, BlanksAtTheEndOfALineDoNotMoveIt) {
  const struct {
    const char* text;
    int attachment;
  } cases[] = {{"HH  \\PHH", 2}, {"HH  \\PHH", 3}, {"HH\\PHH  }", 2}, {"HH\\PHH  }", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " attachment " + std::to_string(c.attachment));
    const std::string path = WriteMtext("vv_snapshot_mtext_blanks.dxf", c.text, c.attachment);
    SnapshotOptions options;
    options.width = 400;
    options.height = 400;
    SnapshotPicture p;
    ASSERT_EQ(TakeSnapshot(path.c_str(), options, &p), kSnapshotDrawn);
    ::DeleteFileA(path.c_str());
    const std::vector<std::pair<int, int>> bands = InkBands(p);
    ASSERT_EQ(bands.size(), 2u) << "lines of text";
    const auto first = InkColumns(p, bands[0]), second = InkColumns(p, bands[1]);
    EXPECT_NEAR(first.first, second.first, 1);
    EXPECT_NEAR(first.second, second.second, 1);
  }
}

// A bottom-attached paragraph text that ends in a break before its closing brace stands three
// lines high: its letters (10 units high) stand 30 units above the insertion point, where a
// line runs, three times their own height (16.67 below the letters and 13.33 below the empty
// line, which reached no height of its own).
TEST(SnapshotText, BreakBeforeTheClosingBraceKeepsAnEmptyLine) {
  const std::string path = WriteMtext("vv_snapshot_mtext_brace.dxf", "HH\\P}", 7,
                                      "0\nLINE\n5\n90\n8\n0\n10\n-10.0\n20\n0.0\n30\n0.0\n11\n40.0\n21\n0.0\n31\n0.0\n");
  SnapshotOptions options;
  options.width = 400;
  options.height = 400;
  SnapshotPicture p;
  ASSERT_EQ(TakeSnapshot(path.c_str(), options, &p), kSnapshotDrawn);
  ::DeleteFileA(path.c_str());
  const std::vector<std::pair<int, int>> bands = InkBands(p);
  ASSERT_EQ(bands.size(), 2u) << "the letters and the line";
  const double letters = bands[0].second - bands[0].first, gap = bands[1].first - bands[0].second;
  ASSERT_GT(letters, 10);
  EXPECT_NEAR(gap / letters, 3.0, 0.2);
}

// A text of one character in a style whose font is nowhere to be found (a shape font: the
// program's substitute stands in; a TrueType face: the built-in font, and for what it lacks the
// program's full font of that name), beside a diagonal line that gives the drawing its extents;
// the picture, or none (width 0) when it could not be drawn.
SnapshotPicture PictureOfCharacter(const char* character, const char* font) {
  const std::string path = vvtest::TempDir() + "vv_snapshot_character.dxf";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fprintf(f,
               "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\nANSI_1252\n"
               "9\n$EXTMIN\n10\n-5.0\n20\n-5.0\n30\n0.0\n9\n$EXTMAX\n10\n15.0\n20\n15.0\n30\n0.0\n0\nENDSEC\n"
               "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nSTYLE\n5\n3\n70\n1\n"
               "0\nSTYLE\n5\n11\n2\nROMAN\n70\n0\n40\n0.0\n41\n1.0\n50\n0.0\n71\n0\n42\n2.5\n3\n%s\n4\n\n"
               "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
               "0\nLINE\n5\n90\n8\n0\n10\n-5.0\n20\n-5.0\n30\n0.0\n11\n15.0\n21\n15.0\n31\n0.0\n"
               "0\nTEXT\n5\n100\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n40\n10.0\n1\n%s\n7\nROMAN\n0\nENDSEC\n0\nEOF\n",
               font, character);
  std::fclose(f);
  SnapshotOptions options;
  options.width = 200;
  options.height = 200;
  SnapshotPicture p;
  const SnapshotResult result = TakeSnapshot(path.c_str(), options, &p);
  ::DeleteFileA(path.c_str());
  return result == kSnapshotDrawn ? p : SnapshotPicture();
}

// What a character's picture shows of the character: its ink beside that of the line alone,
// the box round it, and that ink seen through a coarse grid over the box.
struct GlyphShape {
  long ink = 0;
  int left = 0, top = 0, right = -1, bottom = -1;
  static constexpr int kGrid = 6;
  int cells[kGrid][kGrid] = {};  // ink pixels per cell
};

GlyphShape ShapeOf(const SnapshotPicture& p, const SnapshotPicture& line) {
  GlyphShape g;
  auto ink = [&](int x, int y) {
    const uint8_t* c = p.At(x, y);
    const uint8_t* l = line.At(x, y);
    return (c[0] != 255 || c[1] != 255 || c[2] != 255) && l[0] == 255 && l[1] == 255 && l[2] == 255;
  };
  g.left = p.width;
  g.top = p.height;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (ink(x, y)) {
        ++g.ink;
        g.left = std::min(g.left, x);
        g.right = std::max(g.right, x);
        g.top = std::min(g.top, y);
        g.bottom = std::max(g.bottom, y);
      }
  if (!g.ink) return g;
  const int w = g.right - g.left + 1, h = g.bottom - g.top + 1;
  for (int y = g.top; y <= g.bottom; ++y)
    for (int x = g.left; x <= g.right; ++x)
      if (ink(x, y)) ++g.cells[(y - g.top) * GlyphShape::kGrid / h][(x - g.left) * GlyphShape::kGrid / w];
  return g;
}

// The same glyph: the same box, give or take a pixel, and ink in the same cells of the grid.
bool SameShape(const GlyphShape& a, const GlyphShape& b) {
  if (std::abs(a.left - b.left) > 1 || std::abs(a.right - b.right) > 1 || std::abs(a.top - b.top) > 1 ||
      std::abs(a.bottom - b.bottom) > 1)
    return false;
  for (int y = 0; y < GlyphShape::kGrid; ++y)
    for (int x = 0; x < GlyphShape::kGrid; ++x)
      if ((a.cells[y][x] > 0) != (b.cells[y][x] > 0)) return false;
  return true;
}

// Letters beyond ASCII (accented Latin of the drawing's code page, the section sign, sharp s and
// Greek written as \U+) are drawn as themselves, not as the question mark a font without them
// gives: their glyph's box or the cells of it that hold ink differ from the question mark's
// (however much ink they take).
TEST(SnapshotText, LettersBeyondAsciiAreNotQuestionMarks) {
  const char* const letters[] = {"\xE9", "\xC5", "\xF6", "\xD8", "\xA7", "\xB0", "\xB1", "\xDF",
                                 "\\U+03B1", "\\U+03A9"};
  // A shape font that is missing, and a TrueType face that is.
  for (const char* font : {"nowhere.shx", "nosuchface.ttf"}) {
    SCOPED_TRACE(font);
    // A blank draws nothing: its picture is the line alone.
    const SnapshotPicture line = PictureOfCharacter(" ", font);
    ASSERT_GT(line.width, 0);
    const GlyphShape question = ShapeOf(PictureOfCharacter("?", font), line);
    ASSERT_GT(question.ink, 0);
    // The question mark drawn again is the same shape: the comparison tells glyphs, not draws.
    EXPECT_TRUE(SameShape(ShapeOf(PictureOfCharacter("?", font), line), question));
    for (const char* letter : letters) {
      SCOPED_TRACE(letter);
      const SnapshotPicture p = PictureOfCharacter(letter, font);
      ASSERT_GT(p.width, 0);
      const GlyphShape shape = ShapeOf(p, line);
      EXPECT_GT(shape.ink, 0);
      EXPECT_FALSE(SameShape(shape, question)) << "drawn as a question mark";
    }
  }
}

// --- lineweights -----------------------------------------------------------------------------

// Two horizontal lines across the drawing, red (colour 1) at y 25 and yellow (colour 2) at y 75,
// with the given lineweights (hundredths of a millimetre), and whether LWDISPLAY is on.
std::string WriteTwoLines(const char* name, int red_weight, int yellow_weight, bool lwdisplay) {
  const std::string path = vvtest::TempDir() + name;
  FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f,
               "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$LWDISPLAY\n290\n%d\n9\n$PSTYLEMODE\n290\n1\n"
               "0\nENDSEC\n0\nSECTION\n2\nCLASSES\n"
               "0\nCLASS\n1\nLAYOUT\n2\nAcDbLayout\n3\nVellview test\n90\n0\n280\n0\n281\n0\n"
               "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
               "0\nLINE\n5\n100\n8\n0\n62\n1\n370\n%d\n10\n0.0\n20\n25.0\n30\n0.0\n11\n100.0\n21\n25.0\n31\n0.0\n"
               "0\nLINE\n5\n101\n8\n0\n62\n2\n370\n%d\n10\n0.0\n20\n75.0\n30\n0.0\n11\n100.0\n21\n75.0\n31\n0.0\n"
               "0\nLINE\n5\n102\n8\n0\n62\n7\n10\n50.0\n20\n0.0\n30\n0.0\n11\n50.0\n21\n100.0\n31\n0.0\n"
               "0\nENDSEC\n0\nEOF\n",
               lwdisplay ? 1 : 0, red_weight, yellow_weight);
  std::fclose(f);
  return path;
}

// A colour-dependent plot style table file: its 60-byte head and the text as one stored
// (uncompressed) zlib block. Colour 2 plots at lineweight index 26 (2.00 mm), colour 1 keeps
// the entity's own.
void WriteColourTable(const std::string& path) {
  const std::string text =
      "description=Vellview test\naci_table_available=TRUE\nscale_factor=1.0\napply_factor=FALSE\n"
      "custom_lineweight_display_units=0\naci_table{\n 0=\"Color_1\n 1=\"Color_2\n}\n"
      "plot_style{\n 0{\n  name=\"Color_1\n  localized_name=\"Color_1\n  lineweight=0\n }\n"
      " 1{\n  name=\"Color_2\n  localized_name=\"Color_2\n  lineweight=26\n }\n}\n";
  std::vector<uint8_t> z;
  for (size_t v : {size_t(0x78), size_t(0x01), size_t(0x01), text.size(), text.size() >> 8, ~text.size(),
                   ~text.size() >> 8})
    z.push_back(uint8_t(v));
  for (unsigned char c : text) z.push_back(c);
  uint32_t a = 1, b = 0;
  for (unsigned char c : text) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  for (int shift : {24, 16, 8, 0}) z.push_back(uint8_t(((b << 16) | a) >> shift));
  std::vector<uint8_t> file(52, ' ');
  const char head[] = "PIAFILEVERSION_2.0,CTBVER1,compress\r\npmzlibcodec";
  std::copy(head, head + sizeof head - 1, file.begin());
  for (uint32_t v : {uint32_t(text.size()), uint32_t(z.size())})
    for (int i = 0; i < 4; ++i) file.push_back(uint8_t(v >> (8 * i)));
  file.insert(file.end(), z.begin(), z.end());
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
}

// A new drawing of the toolkit (complete with its layouts) whose model layout shows the table
// (style sheet and plot flag 32), saved as text DXF with the two lines of WriteTwoLines put into
// its entities; the table beside it.
std::string WithPlotStyleTable(const char* name) {
  const std::string path = vvtest::TempDir() + name;
  WriteColourTable(vvtest::TempDir() + "vv_snapshot_weights.ctb");
  EXPECT_TRUE(InitDwgToolkitOnce(::GetModuleHandleA(nullptr)));
  TkDrawing* d = tk_new_drawing(nullptr, nullptr, 0, TK_VERSION_AC1015);
  EXPECT_NE(d, nullptr);
  if (!d) return path;
  TkBlockRecord block;
  TkObjectHeader header;
  TkObjectData data;
  EXPECT_EQ(tk_block_get(d, &d->fixed[TK_FIXED_MODEL_SPACE], &block), 1);
  EXPECT_EQ(tk_object_get(d, &block.layout, &header, &data), 1);
  std::snprintf(data.layout.plot.style_sheet, sizeof data.layout.plot.style_sheet, "vv_snapshot_weights.ctb");
  data.layout.plot.layout_flags |= 32;
  EXPECT_EQ(tk_object_replace(d, &header, &data), 1);
  d->header->pstylemode = 1;
  EXPECT_EQ(tk_save_drawing(d, path.c_str(), TK_FILE_TEXT_DXF, TK_VERSION_AC1015, 0, 6, 1, 1), 1);
  tk_close_drawing(d);
  // The lines go in as the text of their records.
  const std::string lines = WriteTwoLines("vv_snapshot_weights_lines.dxf", 13, 13, false);
  auto read = [](const std::string& file) {
    std::string text;
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
      char buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
      std::fclose(f);
    }
    return text;
  };
  std::string drawing = read(path);
  std::string source = read(lines);
  source.erase(std::remove(source.begin(), source.end(), '\r'), source.end());
  ::DeleteFileA(lines.c_str());
  const size_t from = source.find("0\nLINE\n"), to = source.find("0\nENDSEC\n", from);
  size_t entities = drawing.find("ENTITIES\r\n");
  EXPECT_NE(entities, std::string::npos);
  EXPECT_NE(from, std::string::npos);
  if (entities == std::string::npos || from == std::string::npos) return path;
  std::string records;
  for (char c : source.substr(from, to - from)) {
    if (c == '\n') records += '\r';
    records += c;
  }
  drawing.insert(entities + 10, records);
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(drawing.data(), 1, drawing.size(), f);
    std::fclose(f);
  }
  return path;
}

// Rows of ink in the column, between two rows: the width of what crosses it there.
int InkRows(const SnapshotPicture& p, int x, int from, int to) {
  int n = 0;
  for (int y = std::max(from, 0); y <= std::min(to, p.height - 1); ++y) {
    const uint8_t* c = p.At(x, y);
    if (c[0] != 255 || c[1] != 255 || c[2] != 255) ++n;
  }
  return n;
}

// Lineweights show where the drawing asks for them: with LWDISPLAY on, and where its layout
// shows a plot style table, whose lineweight by colour replaces the entity's. Otherwise every
// line is one pixel wide, whatever its lineweight.
TEST(SnapshotLineweights, ThickLinesAreWiderWhereTheDrawingShowsLineweights) {
  const std::string plain = WriteTwoLines("vv_snapshot_weights.dxf", 13, 211, false);
  const std::string shown = WriteTwoLines("vv_snapshot_weights_shown.dxf", 13, 211, true);
  const std::string table = WithPlotStyleTable("vv_snapshot_weights_table.dxf");
  const struct {
    const char* name;
    const std::string& path;
    bool yellow_thick;
  } cases[] = {
      {"not shown", plain, false},
      {"LWDISPLAY", shown, true},
      {"plot style table", table, true},
  };
  SnapshotOptions options;
  options.width = 204;
  options.height = 204;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SnapshotPicture p;
    ASSERT_EQ(TakeSnapshot(c.path.c_str(), options, &p), kSnapshotDrawn);
    // A quarter of the way across, away from the black upright line: the red line in the
    // lower half, the yellow one in the upper half.
    const int x = p.width / 4;
    const int red = InkRows(p, x, p.height / 2, p.height - 1), yellow = InkRows(p, x, 0, p.height / 2);
    EXPECT_GE(red, 1);
    EXPECT_LE(red, 2) << "0.13 mm stays a line of one pixel";
    if (c.yellow_thick) {
      // 2.00 or 2.11 mm at 96 dots an inch: 8 pixels.
      EXPECT_GE(yellow, 6);
      EXPECT_LE(yellow, 10);
    } else {
      EXPECT_LE(yellow, 2);
    }
    EXPECT_TRUE(Near(p, x, p.height / 4, 6, 255, 255, 0, 0)) << "the yellow line keeps its colour";
    if (::testing::Test::HasFailure())
      WriteSnapshotPng((vvtest::TempDir() + "vv_snapshot_weights.png").c_str(), p);
  }
  for (const std::string* f : {&plain, &shown, &table}) ::DeleteFileA(f->c_str());
  ::DeleteFileA((vvtest::TempDir() + "vv_snapshot_weights.ctb").c_str());
}

// --- paper space ------------------------------------------------------------------------------

// A paper-space viewport clipped by a triangle (its clipping entity, a closed polyline) over a
// red square that fills its rectangle: the square shows in the triangle only, and the whole
// rectangle when the viewport names no clipping entity.
TEST(SnapshotPaper, ViewportClipsToItsBoundaryNotItsRectangle) {
  auto draw = [](bool clipped, SnapshotPicture* p) {
    const std::string path = vvtest::TempDir() + "vv_snapshot_clipped_viewport.dxf";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fprintf(f,
                 "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                 "0\nSOLID\n5\n100\n8\n0\n62\n1\n10\n0.0\n20\n0.0\n30\n0.0\n11\n100.0\n21\n0.0\n31\n0.0\n"
                 "12\n0.0\n22\n100.0\n32\n0.0\n13\n100.0\n23\n100.0\n33\n0.0\n"
                 "0\nLWPOLYLINE\n5\n101\n67\n1\n8\n0\n62\n3\n90\n3\n70\n1\n"
                 "10\n100.0\n20\n100.0\n10\n200.0\n20\n100.0\n10\n100.0\n20\n200.0\n"
                 "0\nVIEWPORT\n5\n102\n67\n1\n8\n0\n10\n150.0\n20\n150.0\n30\n0.0\n40\n100.0\n41\n100.0\n"
                 "68\n1\n69\n2\n12\n50.0\n22\n50.0\n45\n100.0\n90\n%d\n%s0\nENDSEC\n0\nEOF\n",
                 clipped ? 65536 : 0, clipped ? "340\n101\n" : "");
    std::fclose(f);
    SnapshotOptions options;
    options.width = 204;
    options.height = 204;
    options.paper = true;
    const SnapshotResult r = TakeSnapshot(path.c_str(), options, p);
    ::DeleteFileA(path.c_str());
    return r;
  };
  const struct {
    double fx, fy;  // fractions of the picture
    bool red_when_clipped;
  } spots[] = {{0.25, 0.75, true}, {0.1, 0.2, true}, {0.6, 0.8, true}, {0.8, 0.2, false}, {0.6, 0.35, false}};
  for (bool clipped : {true, false}) {
    SCOPED_TRACE(clipped ? "clipped" : "its rectangle");
    SnapshotPicture p;
    ASSERT_EQ(draw(clipped, &p), kSnapshotDrawn);
    EXPECT_TRUE(p.note.empty()) << p.note;
    for (const auto& k : spots) {
      const int x = int(k.fx * p.width), y = int(k.fy * p.height);
      const bool red = clipped ? k.red_when_clipped : true;
      EXPECT_TRUE(Near(p, x, y, 0, 255, red ? 0 : 255, red ? 0 : 255, 0)) << "at " << x << ", " << y << ": "
                                                                       << Rgb(p.At(x, y));
    }
    if (::testing::Test::HasFailure())
      WriteSnapshotPng((vvtest::TempDir() + "vv_snapshot_clipped_viewport.png").c_str(), p);
  }
}

// --- attributes --------------------------------------------------------------------------------

// Ink pixels inside a rectangle of the picture (rows and columns from..to, both included).
long InkIn(const SnapshotPicture& p, int left, int top, int right, int bottom) {
  long n = 0;
  for (int y = std::max(top, 0); y <= std::min(bottom, p.height - 1); ++y)
    for (int x = std::max(left, 0); x <= std::min(right, p.width - 1); ++x) {
      const uint8_t* c = p.At(x, y);
      if (c[0] != 255 || c[1] != 255 || c[2] != 255) ++n;
    }
  return n;
}

// Where the black ink lies in the picture: the frame of a drawing drawn in black on whatever
// the view shows about it.
Frame FindBlackFrame(const SnapshotPicture& p) {
  Frame f;
  f.left = p.width;
  f.top = p.height;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* c = p.At(x, y);
      if (c[0] != 0 || c[1] != 0 || c[2] != 0) continue;
      f.left = std::min(f.left, x);
      f.right = std::max(f.right, x);
      f.top = std::min(f.top, y);
      f.bottom = std::max(f.bottom, y);
    }
  return f;
}

// An insertion with two attributes in a frame (0, 0)-(100, 50), one in each half: "SHOWN" on
// the left, "HIDDEN" (invisible) on the right. The drawing's ATTMODE decides which the view
// shows: none (0), the visible one (1), or both (2), in a drawing pass and in the view's first
// paint. The program's own pass without a view (the extents, when the drawing opens) takes
// attributes as if ATTMODE were 1: it must give the drawing its own value back, and the first
// paint must not replay what it recorded.
TEST(SnapshotDrawings, AttributesShowAsTheDrawingsAttmodeSays) {
  const struct {
    int attmode;
    bool shown, hidden;
  } cases[] = {{0, false, false}, {1, true, false}, {2, true, true}};
  for (const auto& c : cases) {
    for (bool first_paint : {false, true}) {
      SCOPED_TRACE("ATTMODE " + std::to_string(c.attmode) + (first_paint ? ", first paint" : ""));
      const std::string path = vvtest::TempDir() + "vv_snapshot_attributes.dxf";
      FILE* f = std::fopen(path.c_str(), "w");
      std::fprintf(f,
                   "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n$ATTMODE\n70\n%d\n0\nENDSEC\n"
                   "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nTAGS\n70\n2\n10\n0.0\n20\n0.0\n30\n0.0\n3\nTAGS\n"
                   "0\nATTDEF\n8\n0\n10\n5.0\n20\n20.0\n30\n0.0\n40\n6.0\n1\nSHOWN\n3\nA\n2\nA\n70\n0\n"
                   "0\nATTDEF\n8\n0\n10\n55.0\n20\n20.0\n30\n0.0\n40\n6.0\n1\nHIDDEN\n3\nB\n2\nB\n70\n1\n"
                   "0\nENDBLK\n8\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n",
                   c.attmode);
      const double frame[5][2] = {{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}};
      for (int i = 0; i < 4; ++i)
        std::fprintf(f, "0\nLINE\n8\n0\n10\n%g\n20\n%g\n30\n0.0\n11\n%g\n21\n%g\n31\n0.0\n", frame[i][0],
                     frame[i][1], frame[i + 1][0], frame[i + 1][1]);
      std::fputs("0\nINSERT\n8\n0\n66\n1\n2\nTAGS\n10\n0.0\n20\n0.0\n30\n0.0\n"
                 "0\nATTRIB\n8\n0\n10\n5.0\n20\n20.0\n30\n0.0\n40\n6.0\n1\nSHOWN\n2\nA\n70\n0\n"
                 "0\nATTRIB\n8\n0\n10\n55.0\n20\n20.0\n30\n0.0\n40\n6.0\n1\nHIDDEN\n2\nB\n70\n1\n"
                 "0\nSEQEND\n8\n0\n0\nENDSEC\n0\nEOF\n",
                 f);
      std::fclose(f);
      SnapshotOptions options;
      options.width = 404;
      options.height = 204;
      options.first_paint = first_paint;
      SnapshotPicture p;
      ASSERT_EQ(TakeSnapshot(path.c_str(), options, &p), kSnapshotDrawn);
      ::DeleteFileA(path.c_str());
      Frame fr = FindBlackFrame(p);
      ASSERT_GT(fr.right - fr.left, 100);
      fr.x1 = 100;
      fr.y1 = 50;
      // Inside each half of the frame, clear of its border and of the other half.
      const long left = InkIn(p, fr.X(2), fr.Y(48), fr.X(48), fr.Y(2));
      const long right = InkIn(p, fr.X(52), fr.Y(48), fr.X(98), fr.Y(2));
      EXPECT_EQ(left > 0, c.shown) << left << " ink pixels on the left";
      EXPECT_EQ(right > 0, c.hidden) << right << " ink pixels on the right";
      if (::testing::Test::HasFailure())
        WriteSnapshotPng((vvtest::TempDir() + "vv_snapshot_attributes.png").c_str(), p);
    }
  }
}

// --- the shared drawings ----------------------------------------------------------------------

// Drawings of the shared set, drawn as a user sees them, against what a person checked in their
// pictures: the colour of given places (as fractions of the picture) and the lines of text.
struct SpotCheck {
  double fx, fy;  // place in the picture, fractions of its width and height
  int radius;     // pixels around it that may hold the colour
  int red, green, blue;
};
struct SharedDrawingCase {
  const char* file;
  int text_lines;  // bands of ink rows; -1: not counted
  std::vector<SpotCheck> spots;
};

TEST(SnapshotTestData, SharedDrawingsLookAsCheckedByHand) {
  VV_REQUIRE_TESTDATA();
  const SharedDrawingCase cases[] = {
      // One paragraph text wrapped at its reference width into two lines.
      {"dwg/2000_Text.dwg", 2, {{0.5, 0.3, 0, 255, 255, 255}}},
      // The filled solid and the wide trace are black, the space between the entities white.
      {"dwg/r10_entities.dwg", -1,
       {{0.70, 0.75, 2, 0, 0, 0}, {0.256, 0.452, 2, 0, 0, 0}, {0.5, 0.4, 0, 255, 255, 255}}},
      // A yellow construction line (colour 2) and cyan polylines (colour 4).
      {"dxf/example_2000.dxf", -1, {{0.81, 0.5, 4, 255, 255, 0}, {0.165, 0.25, 4, 0, 255, 255}}},
  };
  SnapshotOptions options;
  options.width = 800;
  options.height = 600;
  for (const SharedDrawingCase& c : cases) {
    SCOPED_TRACE(c.file);
    SnapshotPicture p;
    ASSERT_EQ(TakeSnapshot(vvtest::TestDataPath(c.file).c_str(), options, &p), kSnapshotDrawn);
    if (c.text_lines >= 0) {
      EXPECT_EQ(int(InkBands(p).size()), c.text_lines) << "lines of text";
    }
    for (const SpotCheck& k : c.spots) {
      const int x = int(k.fx * p.width), y = int(k.fy * p.height);
      EXPECT_TRUE(Near(p, x, y, k.radius, k.red, k.green, k.blue, 0)) << "at " << x << ", " << y << ": " << Rgb(p.At(x, y));
    }
  }
}

// POINT entities (dots of one pixel, which the screen's pen leaves out as segments of no length)
// show: each at its place, one pixel each, beside a line that gives the drawing its extents.
TEST(SnapshotDrawings, PointsAreSeen) {
  const std::string path = vvtest::TempDir() + "vv_snapshot_points.dxf";
  FILE* f = std::fopen(path.c_str(), "w");
  std::fputs("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
             "0\nLINE\n5\n100\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n11\n100.0\n21\n100.0\n31\n0.0\n",
             f);
  const double points[][2] = {{25, 75}, {75, 25}, {50, 90}};
  int handle = 0x101;
  for (const auto& pt : points)
    std::fprintf(f, "0\nPOINT\n5\n%X\n8\n0\n10\n%g\n20\n%g\n30\n0.0\n", handle++, pt[0], pt[1]);
  std::fputs("0\nENDSEC\n0\nEOF\n", f);
  std::fclose(f);
  SnapshotOptions options;
  options.width = 204;
  options.height = 204;
  SnapshotPicture p;
  ASSERT_EQ(TakeSnapshot(path.c_str(), options, &p), kSnapshotDrawn);
  ::DeleteFileA(path.c_str());
  // The line's pixels and one for each point.
  const Frame frame = [&] {
    Frame fr = FindFrame(p, 255);
    fr.x1 = fr.y1 = 100;
    return fr;
  }();
  for (const auto& pt : points) {
    SCOPED_TRACE(pt[0]);
    EXPECT_TRUE(Near(p, frame.X(pt[0]), frame.Y(pt[1]), 1, 0, 0, 0, 0)) << "no dot";
  }
  const long line = std::max(frame.right - frame.left, frame.bottom - frame.top) + 1;
  EXPECT_GE(p.ink, line + 3);
  EXPECT_LE(p.ink, line + 2 + 3 * 2);
}

// A drawing of one point, which lies on its header's EXTMAX edge: the point's extent has no
// size, so the drawing opens on the header's extents, with the margin that keeps the point in
// the picture (on the right, halfway up).
TEST(SnapshotTestData, LonePointOnTheExtentsEdgeIsSeen) {
  VV_REQUIRE_TESTDATA();
  SnapshotOptions options;
  options.width = 400;
  options.height = 300;
  SnapshotPicture p;
  ASSERT_EQ(TakeSnapshot(vvtest::TestDataPath("dwg/2000_Point.dwg").c_str(), options, &p), kSnapshotDrawn);
  EXPECT_GT(p.ink, 0);
  const Frame f = FindFrame(p, 255);
  EXPECT_GT(f.left, p.width * 9 / 10);
  EXPECT_LT(f.right, p.width - 2);
  EXPECT_GT(f.top, p.height / 4);
  EXPECT_LT(f.bottom, p.height * 3 / 4);
}

// Every drawing and plot file of the shared set is drawn by the program's road, into a small
// picture: none is refused and none ends the program. (Some hold nothing in the space they
// show: ink is not asked for here.)
TEST(SnapshotTestData, EveryDrawingIsDrawn) {
  VV_REQUIRE_TESTDATA();
  std::vector<std::string> files = vvtest::TestDataDrawings();
  for (const std::string& f : vvtest::TestDataFiles("hpgl"))
    if (f.find(".json") == std::string::npos) files.push_back("hpgl/" + f);
  ASSERT_FALSE(files.empty());
  SnapshotOptions options;
  options.width = 400;
  options.height = 300;
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    SnapshotPicture p;
    EXPECT_EQ(TakeSnapshot(vvtest::TestDataPath(f).c_str(), options, &p), kSnapshotDrawn);
  }
}

// --- dimensions of the older releases -----------------------------------------------------------

// A release 12 DXF: a frame (0, 0)-(100, 100) and a dimension whose block holds a red square at
// (10, 10)-(20, 20) and whose clone insertion point is (60, 60): a dimension moved in those
// releases keeps its block and records the move there. The square shows at (70, 70)-(80, 80).
TEST(SnapshotDimensions, OlderReleaseDimensionBlockStandsAtItsCloneInsertionPoint) {
  const std::string path = vvtest::TempDir() + "vv_snapshot_moved_dimension.dxf";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n"
             "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\n*D1\n70\n1\n10\n0.0\n20\n0.0\n30\n0.0\n"
             "0\nSOLID\n8\n0\n62\n1\n10\n10.0\n20\n10.0\n30\n0.0\n11\n20.0\n21\n10.0\n31\n0.0\n"
             "12\n10.0\n22\n20.0\n32\n0.0\n13\n20.0\n23\n20.0\n33\n0.0\n"
             "0\nENDBLK\n8\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n",
             f);
  const double frame[5][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
  for (int i = 0; i < 4; ++i)
    std::fprintf(f, "0\nLINE\n8\n0\n10\n%g\n20\n%g\n30\n0.0\n11\n%g\n21\n%g\n31\n0.0\n", frame[i][0], frame[i][1],
                 frame[i + 1][0], frame[i + 1][1]);
  std::fputs("0\nDIMENSION\n8\n0\n2\n*D1\n10\n20.0\n20\n10.0\n30\n0.0\n11\n15.0\n21\n12.0\n31\n0.0\n"
             "12\n60.0\n22\n60.0\n32\n0.0\n70\n0\n13\n10.0\n23\n10.0\n33\n0.0\n14\n20.0\n24\n10.0\n34\n0.0\n"
             "0\nENDSEC\n0\nEOF\n",
             f);
  std::fclose(f);
  SnapshotOptions options;
  options.width = 204;
  options.height = 204;
  SnapshotPicture p;
  ASSERT_EQ(TakeSnapshot(path.c_str(), options, &p), kSnapshotDrawn);
  ::DeleteFileA(path.c_str());
  Frame frame_at = FindFrame(p, 255);
  frame_at.x1 = frame_at.y1 = 100;
  EXPECT_TRUE(Near(p, frame_at.X(75), frame_at.Y(75), 0, 255, 0, 0, 0)) << Rgb(p.At(frame_at.X(75), frame_at.Y(75)));
  EXPECT_TRUE(Near(p, frame_at.X(15), frame_at.Y(15), 0, 255, 255, 255, 0)) << "the square where it was drawn";
  if (::testing::Test::HasFailure())
    WriteSnapshotPng((vvtest::TempDir() + "vv_snapshot_moved_dimension.png").c_str(), p);
}

// --- printing ----------------------------------------------------------------------------------

// A site plan of many large solid fills: sixteen zones stacked, the largest first, each a
// rectangle with its corners cut, of its own colour, over the one before, and over them a hill of
// 60 elevation bands (each a solid hatch whose hole is the next contour), its contour lines and a
// title.
std::string WriteLargeFills(const char* name) {
  const double pi = 3.14159265358979323846;
  std::string t = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
  char b[160];
  auto hatch = [&](int colour, const std::vector<std::vector<std::pair<double, double>>>& loops) {
    std::snprintf(b, sizeof b,
                  "0\nHATCH\n8\n0\n62\n%d\n100\nAcDbHatch\n10\n0\n20\n0\n30\n0\n210\n0\n220\n0\n230\n1\n"
                  "2\nSOLID\n70\n1\n71\n0\n91\n%d\n",
                  colour, int(loops.size()));
    t += b;
    for (size_t k = 0; k < loops.size(); ++k) {
      std::snprintf(b, sizeof b, "92\n%d\n72\n0\n73\n1\n93\n%d\n", k == 0 ? 3 : 2, int(loops[k].size()));
      t += b;
      for (const auto& p : loops[k]) {
        std::snprintf(b, sizeof b, "10\n%.6f\n20\n%.6f\n", p.first, p.second);
        t += b;
      }
      t += "97\n0\n";
    }
    t += "75\n0\n76\n1\n98\n0\n";
  };
  auto contour = [&](int k) {
    std::vector<std::pair<double, double>> p;
    const double r = 900 * (1 - k / 62.0);
    for (int i = 0; i < 180; ++i) {
      const double a = 2 * pi * i / 180, w = r * (1 + 0.08 * std::sin(3 * a + 0.3 * k));
      p.push_back({1.4 * w * std::cos(a), w * std::sin(a)});
    }
    return p;
  };
  for (int i = 0; i < 16; ++i) {
    const double w = 1400 * (1 - 0.012 * i), h = 1000 * (1 - 0.012 * i), c = 100;
    hatch(i + 1, {{{-w + c, -h}, {w - c, -h}, {w, -h + c}, {w, h - c}, {w - c, h}, {-w + c, h}, {-w, h - c}, {-w, -h + c}}});
  }
  static const int bands[] = {1, 2, 3, 4, 6, 30, 40, 50, 140, 210};
  for (int k = 0; k < 60; ++k) hatch(bands[k % 10], {contour(k), contour(k + 1)});
  for (int k = 0; k <= 60; ++k) {
    const auto p = contour(k);
    std::snprintf(b, sizeof b, "0\nLWPOLYLINE\n8\n0\n62\n5\n100\nAcDbEntity\n100\nAcDbPolyline\n90\n%d\n70\n1\n",
                  int(p.size()));
    t += b;
    for (const auto& q : p) {
      std::snprintf(b, sizeof b, "10\n%.6f\n20\n%.6f\n", q.first, q.second);
      t += b;
    }
  }
  t += "0\nTEXT\n8\n0\n62\n7\n10\n-600\n20\n-1050\n30\n0\n40\n90\n1\nNORTH HILL\n";
  t += "0\nENDSEC\n0\nEOF\n";
  const std::string path = vvtest::TempDir() + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return std::string();
  std::fputs(t.c_str(), f);
  return std::fclose(f) == 0 ? path : std::string();
}

// Pixels of a's ink with no pixel of the same colour at or beside them in b.
long Unmatched(const SnapshotPicture& a, const SnapshotPicture& b) {
  long n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const uint8_t* c = a.At(x, y);
      if ((c[0] & c[1] & c[2]) == 255) continue;
      bool beside = false;
      for (int v = std::max(0, y - 1); v <= std::min(a.height - 1, y + 1) && !beside; ++v)
        for (int u = std::max(0, x - 1); u <= std::min(a.width - 1, x + 1) && !beside; ++u)
          beside = std::equal(c, c + 3, b.At(u, v));
      n += beside ? 0 : 1;
    }
  return n;
}

// A print at A3 and 600 dots an inch (9,900 x 7,000) of many large fills draws the whole drawing
// on the print road as on the exact road: no bound of the screen cuts it, and nothing says it
// was printed in part.
TEST(SnapshotPrint, ManyLargeFillsPrintWhole) {
  const std::string path = WriteLargeFills("vv_snapshot_large_fills.dxf");
  ASSERT_FALSE(path.empty());
  SnapshotOptions options;
  options.width = 9900;
  options.height = 7000;
  options.print = true;
  SnapshotPicture fast, exact;
  ASSERT_EQ(TakeSnapshot(path.c_str(), options, &fast), kSnapshotDrawn) << fast.note;
  options.exact = true;
  ASSERT_EQ(TakeSnapshot(path.c_str(), options, &exact), kSnapshotDrawn) << exact.note;
  EXPECT_EQ(fast.note, "");
  EXPECT_TRUE(fast.boxes.empty()) << fast.boxes.front();
  EXPECT_GT(exact.ink, 30000000L);
  EXPECT_EQ(Unmatched(exact, fast), 0L) << "of the exact road's " << exact.ink << " pixels of ink";
  EXPECT_EQ(Unmatched(fast, exact), 0L) << "of the print road's " << fast.ink << " pixels of ink";
  std::remove(path.c_str());
}

// Ink at least three pixels inside the box of a picture's ink: what a frame about the drawing
// holds.
long InkInsideTheFrame(const SnapshotPicture& p) {
  int left = p.width, right = -1, top = p.height, bottom = -1;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if ((p.At(x, y)[0] & p.At(x, y)[1] & p.At(x, y)[2]) != 255) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  long n = 0;
  for (int y = top + 3; y <= bottom - 3; ++y)
    for (int x = left + 3; x <= right - 3; ++x) n += (p.At(x, y)[0] & p.At(x, y)[1] & p.At(x, y)[2]) != 255;
  return n;
}

// Dots are lines of no length: points, the dots of a dotted linetype and a pattern of dots (as
// sand is hatched). A page whose lines the system turns into pixels (the preview's page, a
// raster printer, this picture of a print) draws no line's last pixel, and left them all out:
// the slab printed empty. Dots closer than a pixel, one after another along a line, went to the
// page each on the pixel of the one before without a move, and all but a few were lost with it.
// Inside a frame of 100 x 60, each prints about the dots the view shows.
TEST(SnapshotPrint, DotsPrintAsTheViewShowsThem) {
  struct Case {
    const char* name;
    std::string tables, entities;
  };
  const std::string frame = "0\nLWPOLYLINE\n8\n0\n100\nAcDbEntity\n100\nAcDbPolyline\n90\n4\n70\n1\n"
                            "10\n0\n20\n0\n10\n100\n20\n0\n10\n100\n20\n60\n10\n0\n20\n60\n";
  std::string points, lines, fine_lines, sand;
  char b[256];
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 4; ++j) {
      std::snprintf(b, sizeof b, "0\nPOINT\n8\n0\n10\n%d\n20\n%d\n30\n0\n", 15 + 10 * i, 15 + 10 * j);
      points += b;
    }
  for (int j = 0; j < 5; ++j) {
    std::snprintf(b, sizeof b, "0\nLINE\n8\n0\n6\nDOTS\n10\n10\n20\n%d\n30\n0\n11\n90\n21\n%d\n31\n0\n", 10 + 10 * j,
                  10 + 10 * j);
    lines += b;
    // At a hundredth of the scale, fifty dots to a unit: many on each pixel, one after another.
    std::snprintf(b, sizeof b, "0\nLINE\n8\n0\n6\nDOTS\n48\n0.01\n10\n10\n20\n%d\n30\n0\n11\n90\n21\n%d\n31\n0\n",
                  10 + 10 * j, 10 + 10 * j);
    fine_lines += b;
  }
  sand = "0\nHATCH\n8\n0\n100\nAcDbHatch\n10\n0\n20\n0\n30\n0\n210\n0\n220\n0\n230\n1\n2\nUSER\n70\n0\n71\n0\n91\n1\n"
         "92\n3\n72\n0\n73\n1\n93\n4\n10\n10\n20\n10\n10\n90\n20\n10\n10\n90\n20\n50\n10\n10\n20\n50\n97\n0\n"
         "75\n0\n76\n1\n52\n37\n41\n1\n77\n0\n78\n1\n53\n37\n43\n0\n44\n0\n45\n-1.805\n46\n2.396\n79\n2\n"
         "49\n0\n49\n-3\n98\n0\n";
  const std::string dots = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLTYPE\n70\n2\n"
                           "0\nLTYPE\n2\nCONTINUOUS\n70\n0\n3\nSolid line\n72\n65\n73\n0\n40\n0\n"
                           "0\nLTYPE\n2\nDOTS\n70\n0\n3\n\n72\n65\n73\n2\n40\n2\n49\n0\n74\n0\n49\n-2\n74\n0\n"
                           "0\nENDTAB\n0\nENDSEC\n";
  const Case cases[] = {{"points", "", points},
                        {"a dotted linetype", dots, lines},
                        {"a dotted linetype of dots closer than a pixel", dots, fine_lines},
                        {"a pattern of dots", "", sand}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = vvtest::TempDir() + "vv_snapshot_dots.dxf";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n" + c.tables +
                "0\nSECTION\n2\nENTITIES\n" + frame + c.entities + "0\nENDSEC\n0\nEOF\n")
                   .c_str(),
               f);
    ASSERT_EQ(std::fclose(f), 0);
    SnapshotOptions options;
    options.width = 500;
    options.height = 300;
    SnapshotPicture view, print;
    ASSERT_EQ(TakeSnapshot(path.c_str(), options, &view), kSnapshotDrawn) << view.note;
    options.print = true;
    ASSERT_EQ(TakeSnapshot(path.c_str(), options, &print), kSnapshotDrawn) << print.note;
    ::DeleteFileA(path.c_str());
    const long shown = InkInsideTheFrame(view), printed = InkInsideTheFrame(print);
    ASSERT_GT(shown, 20L);
    EXPECT_GE(printed, shown / 2) << "the view shows " << shown << " pixels of dots";
    EXPECT_LE(printed, shown * 4) << "the view shows " << shown << " pixels of dots";
  }
}

}  // namespace
