// The locators' path rules and the text hook's rewrites: candidates composed into the toolkit's
// fixed buffers and refused when they do not fit, the substitute shape font by code page, face
// aliases, MTEXT height groups, FIT widths and snap device points.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vector/model/LocatorPaths.h"

namespace {

// "beside" is the last part of the name put into the drawing's directory; "relative" is the whole
// name appended to that directory.
struct XrefCase {
  const char* drawing;
  const char* name;
  const char* beside;
  const char* relative;
};

TEST(LocatorPaths, ReferenceCandidates) {
  // The ".." stays in the relative path unresolved, a leading backslash in the name is not
  // doubled, and forward slashes are kept.
  const XrefCase cases[] = {
      {"C:\\jobs\\site.dwg", "..\\base\\plan.dwg", "C:\\jobs\\plan.dwg",
       "C:\\jobs\\..\\base\\plan.dwg"},
      {"C:\\jobs\\site.dwg", "\\ref.dwg", "C:\\jobs\\ref.dwg", "C:\\jobs\\ref.dwg"},
      {"C:/jobs/site.dwg", "sub/ref.dxf", "C:/jobs/ref.dxf", "C:/jobs/sub/ref.dxf"},
      {"site.dwg", "ref.dwg", "ref.dwg", "\\ref.dwg"},
  };
  for (const XrefCase& c : cases) {
    char out[kXrefPathSize];
    ASSERT_TRUE(XrefBesideDrawing(c.drawing, c.name, out, sizeof out)) << c.name;
    EXPECT_STREQ(out, c.beside);
    ASSERT_TRUE(XrefRelativeToDrawing(c.drawing, c.name, out, sizeof out)) << c.name;
    EXPECT_STREQ(out, c.relative);
  }
}

TEST(LocatorPaths, PathsThatDoNotFitAreNoCandidates) {
  std::string dir = "C:\\" + std::string(300, 'd') + "\\";
  std::string drawing = dir + "site.dwg";
  std::string name(300, 'n');
  char out[kXrefPathSize];
  // Filled with a letter first, so a zero in out[0] shows that the refusing call emptied the
  // buffer. Directory and name together need 604 characters.
  std::memset(out, 'x', sizeof out);
  EXPECT_FALSE(XrefBesideDrawing(drawing.c_str(), name.c_str(), out, sizeof out));
  EXPECT_EQ(out[0], 0);
  EXPECT_FALSE(XrefRelativeToDrawing(drawing.c_str(), name.c_str(), out, sizeof out));
  EXPECT_EQ(out[0], 0);

  char font[kShapeFontPathSize];
  std::string shx_dir(250, 's');
  EXPECT_FALSE(JoinPath(font, sizeof font, {shx_dir.c_str(), "\\", "romans.shx"}));
  EXPECT_EQ(font[0], 0);
  // The size includes the closing zero: a path one character shorter than the buffer fits, and one
  // as long as the buffer is refused.
  std::string exact(kShapeFontPathSize - 1, 'e');
  EXPECT_TRUE(JoinPath(font, sizeof font, {exact.c_str()}));
  EXPECT_EQ(std::strlen(font), kShapeFontPathSize - 1);
  std::string over(kShapeFontPathSize, 'e');
  EXPECT_FALSE(JoinPath(font, sizeof font, {over.c_str()}));

  // "averylongtitle" has 14 characters and is refused, while "plan" needs five bytes with its
  // zero. The size applies to the title, not to the full path.
  char title[8];
  EXPECT_FALSE(FileTitle("C:\\a\\averylongtitle.dwg", title, sizeof title));
  EXPECT_TRUE(FileTitle("C:\\a\\plan.dwg", title, sizeof title));
  EXPECT_STREQ(title, "plan");
}

TEST(LocatorPaths, FileNamesAndTitles) {
  // A drive's colon ends the directory just as a backslash does, and a name with neither comes
  // back whole.
  EXPECT_STREQ(FileNamePart("C:\\fonts\\romans.shx"), "romans.shx");
  EXPECT_STREQ(FileNamePart("C:romans.shx"), "romans.shx");
  EXPECT_STREQ(FileNamePart("romans"), "romans");
  char dir[16];
  ASSERT_TRUE(DirectoryPart("C:\\a\\b.dwg", dir, sizeof dir));
  // The closing backslash stays, so a file name can be appended as it is.
  EXPECT_STREQ(dir, "C:\\a\\");
  char title[32];
  ASSERT_TRUE(FileTitle("..\\x\\plan.v2.dwg", title, sizeof title));
  // Only the last extension is cut, and the dots of the leading ".." do not count.
  EXPECT_STREQ(title, "plan.v2");
  // A writable array, because the slashes are replaced in place.
  char path[] = "fonts/sub/romans.shx";
  ToBackslashes(path);
  EXPECT_STREQ(path, "fonts\\sub\\romans.shx");
}

TEST(LocatorPaths, SubstituteShapeFontByCodePage) {
  const struct {
    int16_t codepage;
    // The choice does not follow the order of the numbers: 1 takes the ANSI font although it lies
    // between 0 and 12, so a range test would not do.
    const char* font;
  } cases[] = {{0, "DWG_OEM.SHX"}, {12, "DWG_OEM.SHX"}, {30, "DWG_ANSI.SHX"}, {1, "DWG_ANSI.SHX"}};
  for (auto& c : cases) EXPECT_STREQ(SubstituteShapeFont(c.codepage), c.font) << c.codepage;
}

TEST(LocatorPaths, TrueTypeFaces) {
  EXPECT_STREQ(TrueTypeFaceAlias("CommercialPi BT"), "Commercial Pi BT");
  EXPECT_STREQ(TrueTypeFaceAlias("UniversalMath1 BT"), "Universal Math 1 BT");
  EXPECT_STREQ(TrueTypeFaceAlias("Arial"), "Arial");
  EXPECT_TRUE(FontValueNamesFace("DejaVu Sans (TrueType)", "DejaVu Sans"));
  // FontValueNamesFace is content with a matching beginning, so the Mono face passes too;
  // FontValueIsFace below wants the whole name, with or without the "(TrueType)" ending. An empty
  // face matches nothing in either.
  EXPECT_TRUE(FontValueNamesFace("DejaVu Sans Mono (TrueType)", "DejaVu Sans"));
  EXPECT_FALSE(FontValueNamesFace("DejaVu Serif (TrueType)", "DejaVu Sans"));
  EXPECT_FALSE(FontValueNamesFace("Arial (TrueType)", ""));
  EXPECT_TRUE(FontValueIsFace("DejaVu Sans (TrueType)", "DejaVu Sans"));
  EXPECT_TRUE(FontValueIsFace("DejaVu Sans", "DejaVu Sans"));
  EXPECT_FALSE(FontValueIsFace("DejaVu Sans Bold Oblique (TrueType)", "DejaVu Sans"));
  EXPECT_FALSE(FontValueIsFace("DejaVu Sans", ""));
}

struct MtextCase {
  const char* name;
  const char* text;
  size_t capacity;
  const char* result;
};

TEST(TextHookRewrites, MtextHeightGroups) {
  // A text with a height group gets two blanks before the group and loses a caret with the blanks
  // after it; without such a group nothing changes. {\H2;A} has 7 characters, so the result needs
  // 7 + 2 + 1 = 10 bytes: capacity 10 is enough, and 8 leaves the text alone.
  const MtextCase cases[] = {
      {"caret_two_blanks", "{\\H2.5x;A^  B}", 64, "  {\\H2.5x;A^B}"},
      {"caret_one_blank", "{\\H2.5x;A^ B}", 64, "  {\\H2.5x;A^B}"},
      {"no_caret", "x{\\H2;A}", 64, "x  {\\H2;A}"},
      // A paragraph break is a line of its own in the view, as in the author's program.
      {"paragraphs_kept", "INSERTED\\PBLOCK\\PC", 64, "INSERTED\\PBLOCK\\PC"},
      {"no_height_group", "plain^  text", 64, "plain^  text"},
      {"does_not_fit", "{\\H2;A}", 8, "{\\H2;A}"},
      {"fits_exactly", "{\\H2;A}", 10, "  {\\H2;A}"},
  };
  for (const MtextCase& c : cases) {
    char buffer[64] = {};
    std::strcpy(buffer, c.text);
    RewriteMtextHeights(buffer, c.capacity);
    EXPECT_STREQ(buffer, c.result) << c.name;
  }
}

TEST(TextHookRewrites, FitWidthFactorWithinItsRatioRange) {
  const double a[2] = {0, 0}, b[2] = {10, 0};
  // The box is 10 wide, so 20 gives 20 / 10 = 2. Ratios of 12 and 0.05 fall outside the accepted
  // range and leave the factor passed in, 1.0.
  const struct {
    double along;
    double factor;
  } cases[] = {{20, 2.0}, {5, 0.5}, {120, 1.0}, {0.5, 1.0}, {1.5, 0.15}};
  for (auto& c : cases) {
    const double p[2] = {c.along, 0};
    EXPECT_DOUBLE_EQ(FitWidthFactor(1.0, p, a, b), c.factor) << c.along;
  }
  const double p[2] = {3, 4};
  // Both corners are the same point, so there is no width to divide by.
  EXPECT_EQ(FitWidthFactor(1.5, p, a, a), 1.5) << "an empty box keeps the factor";
}

TEST(SnapGeometry, DevicePoints) {
  int32_t out[2];
  // x is (10 - 0) * 100 = 1000. y runs downwards from the last argument before the output: 10000 -
  // 20 * 100 = 8000.
  SnapDevicePoint(10, 20, 0, 0, 100, 10000, out);
  EXPECT_EQ(out[0], 1000);
  EXPECT_EQ(out[1], 8000);
  // y comes to 0 - 6 and is expected as -5, which is what adding a half and cutting towards zero
  // gives; rounding with floor or to nearest would change it.
  SnapDevicePoint(1.004, 1.006, 1, 1, 1000, 0, out);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out[1], -5);
  // Turning y over makes -1e300 positive, so both values overflow upwards and are held at
  // INT32_MAX.
  SnapDevicePoint(1e300, -1e300, 0, 0, 1, 0, out);
  EXPECT_EQ(out[0], INT32_MAX);
  EXPECT_EQ(out[1], INT32_MAX);
}

}  // namespace
