// Files of the same images written by another program, ImageMagick's convert, run as a program:
// the library must read what convert writes, and convert must read what the library writes, with
// the same colours at every pixel. Skipped where convert is not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

#include "img_core.h"
#include "img_fixture.h"

namespace {

bool HaveConvert() {
  static const bool have = std::system("convert -version >/dev/null 2>&1") == 0;
  return have;
}

std::string Temp(const std::string& name) {
  return ::testing::TempDir() + "img_foreign_" + std::to_string(getpid()) + "_" + name;
}

#ifndef _WIN32  // host programs (ImageMagick, poppler, libtiff's tools): the native build runs these
ImgImage Source(int32_t bpp) {
  // Small and palette-poor enough for icons and pixmaps; the bitonal one a drawing.
  return bpp == 1 ? imgtest::Drawing(61, 37) : imgtest::Pattern(23, 17, bpp);
}

struct Foreign {
  const char* name;     // convert's name of the format
  int32_t format;       // our code
  int32_t bpp;          // depth of the test image
  bool we_write;        // convert reads what we write
  bool they_write;      // we read what convert writes
  const char* options;  // convert's options when it writes
};

const Foreign kForeign[] = {
    // convert marks its TARGA rows bottom-up while it writes them top-down unless the
    // orientation is stated.
    {"tga", IMG_FMT_TGA, 24, true, true, "-orient TopLeft"},
    {"tga", IMG_FMT_TGA, 8, true, true, "-orient TopLeft -type Palette"},
    {"dcx", IMG_FMT_DCX, 1, false, true, "-type Bilevel"},
    {"dcx", IMG_FMT_DCX, 24, true, true, "-type TrueColor"},
    {"ico", IMG_FMT_ICO, 4, true, true, ""},
    {"ico", IMG_FMT_ICO, 1, true, false, ""},
    {"xbm", IMG_FMT_XBM, 1, true, true, ""},
    {"xpm", IMG_FMT_XPM, 8, true, true, ""},
    {"xwd", IMG_FMT_XWD, 8, true, true, ""},
    {"sun", IMG_FMT_SUN, 1, true, true, "-type Bilevel"},
    {"sun", IMG_FMT_SUN, 8, true, true, "-type Palette"},
    {"sun", IMG_FMT_SUN, 24, true, true, "-type TrueColor"},
    {"psd", IMG_FMT_PSD, 24, true, true, ""},
    {"psd", IMG_FMT_PSD, 8, false, true, "-type Palette"},
    {"psd", IMG_FMT_PSD, 1, true, false, ""},
    {"pict", IMG_FMT_PICT, 24, true, true, ""},
    {"pict", IMG_FMT_PICT, 8, true, true, "-type Palette"},
    {"pict", IMG_FMT_PICT, 1, true, false, ""},
    {"wpg", IMG_FMT_WPG, 8, true, false, ""},
    {"wpg", IMG_FMT_WPG, 4, true, false, ""},
    {"wpg", IMG_FMT_WPG, 1, true, false, ""},
};

// Named after the process: other runs of the suite (another checkout's) may share the folder.
// Each direction runs over the variants it applies to (convert reads, or writes, only some).
class ImgForeignOurs : public ::testing::TestWithParam<Foreign> {};
class ImgForeignTheirs : public ::testing::TestWithParam<Foreign> {};

std::vector<Foreign> Variants(bool Foreign::*applies) {
  std::vector<Foreign> out;
  for (const Foreign& f : kForeign)
    if (f.*applies) out.push_back(f);
  return out;
}

TEST_P(ImgForeignOurs, ConvertReadsOurs) {
  const Foreign& c = GetParam();
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  ImgImage src = Source(c.bpp);
  std::string ours = Temp(std::string("ours.") + c.name), png = Temp("ours_back.png");
  ASSERT_EQ(img_save_file(src, ours.c_str(), c.format), IMG_OK);
  std::string cmd = std::string("convert '") + c.name + ":" + ours + "[0]' png24:'" + png + "' 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  ImgImage back, part;
  ASSERT_EQ(img_load_file(png.c_str(), 0, back, nullptr), IMG_OK);
  // MacPaint's page is larger than the image: compare the corner that holds it.
  ASSERT_EQ(img_crop(back, ImgRect{0, 0, src.width, src.height}, part), IMG_OK);
  EXPECT_EQ(imgtest::SameColours(src, part), "") << c.name;
  std::remove(ours.c_str());
  std::remove(png.c_str());
}

TEST_P(ImgForeignTheirs, WeReadConverts) {
  const Foreign& c = GetParam();
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  ImgImage src = Source(c.bpp);
  std::string png = Temp("src.png"), theirs = Temp(std::string("theirs.") + c.name);
  ASSERT_EQ(img_save_file(src, png.c_str(), IMG_FMT_PNG), IMG_OK);
  std::string cmd = std::string("convert '") + png + "' " + c.options + " " + c.name + ":'" + theirs + "' 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  ImgImage back;
  ASSERT_EQ(img_probe_file(theirs.c_str()), c.format) << c.name;
  ASSERT_EQ(img_load_file(theirs.c_str(), 0, back, nullptr), IMG_OK) << c.name;
  EXPECT_EQ(imgtest::SameColours(src, back), "") << c.name;
  std::remove(png.c_str());
  std::remove(theirs.c_str());
}

// convert writes raw G3 fax data (one-dimensional, end-of-line codes) on a page of the fax width:
// the library finds the width from the data and reads the drawing at the page's left.
TEST(ImgForeignFax, WeReadConvertsRawG3) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  ImgImage src = Source(1);
  std::string png = Temp("fax_src.png"), theirs = Temp("theirs.g3");
  ASSERT_EQ(img_save_file(src, png.c_str(), IMG_FMT_PNG), IMG_OK);
  std::string cmd = "convert '" + png + "' fax:'" + theirs + "' 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  ASSERT_EQ(img_probe_file(theirs.c_str()), IMG_FMT_G3);
  ImgImage back, part;
  ASSERT_EQ(img_load_file(theirs.c_str(), 0, back, nullptr), IMG_OK);
  EXPECT_EQ(back.width, 1728);
  EXPECT_EQ(back.height, src.height);
  ASSERT_EQ(img_crop(back, ImgRect{0, 0, src.width, src.height}, part), IMG_OK);
  EXPECT_EQ(imgtest::SameColours(src, part), "");
  std::remove(png.c_str());
  std::remove(theirs.c_str());
}

// poppler's pdfimages takes the image out of each page of a PDF the library writes, as it is.
TEST(ImgForeignPdf, PdfimagesTakesOutTheSameImage) {
  if (std::system("pdfimages -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "poppler's pdfimages is not installed";
  struct Case {
    int32_t bpp;
    bool grey;
  } cases[] = {{1, false}, {8, false}, {8, true}, {24, false}};
  for (const Case& c : cases) {
    ImgImage src = c.bpp == 1 ? imgtest::Drawing(61, 37) : imgtest::Pattern(23, 17, c.bpp, c.grey);
    std::string pdf = Temp("ours.pdf"), prefix = Temp("pdfimages");
    ASSERT_EQ(img_save_file(src, pdf.c_str(), IMG_FMT_PDF), IMG_OK);
    std::string cmd = "pdfimages -png '" + pdf + "' '" + prefix + "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    ImgImage back;
    std::string png = prefix + "-000.png";
    ASSERT_EQ(img_load_file(png.c_str(), 0, back, nullptr), IMG_OK) << c.bpp;
    EXPECT_EQ(imgtest::SameColours(src, back), "") << c.bpp;
    std::remove(pdf.c_str());
    std::remove(png.c_str());
  }
}

#endif

// Several images saved as the pages of one file: this library and an independent reader (convert
// for TIFF and DCX, pdfimages for PDF) find every page, in order, with its own size and colours.
struct PagesCase {
  const char* name;
  int32_t format;
  int32_t bpp[3];  // the depth of each page
};

const PagesCase kPagesCases[] = {
    {"tif_g4", IMG_FMT_TIFF_G4, {1, 1, 1}},
    {"tif", IMG_FMT_TIFF, {24, 8, 1}},
    {"tif_packbits", IMG_FMT_TIFF_PACKBITS, {1, 1, 1}},
    {"dcx", IMG_FMT_DCX, {24, 24, 24}},
    {"pdf", IMG_FMT_PDF, {1, 8, 24}},
};

std::vector<ImgImage> Pages(const int32_t (&bpp)[3]) {
  std::vector<ImgImage> pages;
  for (int i = 0; i < 3; ++i)
    pages.push_back(bpp[i] == 1 ? imgtest::Drawing(61 + 8 * i, 37 - 4 * i) : imgtest::Pattern(23 + i, 17 + 2 * i, bpp[i]));
  return pages;
}

TEST(ImgPages, EveryPageIsWrittenAndReadBackInOrder) {
  for (const PagesCase& c : kPagesCases) {
    SCOPED_TRACE(c.name);
    std::vector<ImgImage> pages = Pages(c.bpp);
    const ImgImage* list[] = {&pages[0], &pages[1], &pages[2]};
    const std::string path = Temp(std::string("pages.") + c.name);
    ASSERT_EQ(img_save_pages_file(list, 3, path.c_str(), c.format), IMG_OK);
    EXPECT_EQ(img_page_count_file(path.c_str()), 3);
    for (int32_t i = 0; i < 3; ++i) {
      ImgImage back;
      ASSERT_EQ(img_load_file(path.c_str(), i, back, nullptr), IMG_OK) << "page " << i;
      EXPECT_EQ(imgtest::SameColours(pages[size_t(i)], back), "") << "page " << i;
    }
    ImgImage none;
    EXPECT_EQ(img_load_file(path.c_str(), 3, none, nullptr), IMG_ERR_NO_PAGE);

    if (c.format == IMG_FMT_PDF) {
      if (std::system("pdfimages -v >/dev/null 2>&1") != 0) continue;
      const std::string prefix = Temp("pages_pdfimages");
      const std::string cmd = "pdfimages -png '" + path + "' '" + prefix + "' 2>/dev/null";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
      for (int i = 0; i < 3; ++i) {
        const std::string png = prefix + "-00" + std::to_string(i) + ".png";
        ImgImage back;
        ASSERT_EQ(img_load_file(png.c_str(), 0, back, nullptr), IMG_OK) << png;
        EXPECT_EQ(imgtest::SameColours(pages[size_t(i)], back), "") << "pdfimages, page " << i;
        std::remove(png.c_str());
      }
    } else if (HaveConvert()) {
      for (int i = 0; i < 3; ++i) {
        const std::string png = Temp("pages_convert.png");
        const std::string cmd = "convert '" + path + "[" + std::to_string(i) + "]' 'PNG24:" + png + "' 2>/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        ImgImage back;
        ASSERT_EQ(img_load_file(png.c_str(), 0, back, nullptr), IMG_OK) << png;
        EXPECT_EQ(imgtest::SameColours(pages[size_t(i)], back), "") << "convert, page " << i;
        std::remove(png.c_str());
      }
    }
    std::remove(path.c_str());
  }
}

// A page the format cannot hold fails the whole save and leaves no file; a format of one page per
// file is refused, so the caller says so rather than writing a part of the pages.
TEST(ImgPages, FailuresWriteNothing) {
  std::vector<ImgImage> pages = Pages({1, 8, 1});
  const ImgImage* list[] = {&pages[0], &pages[1], &pages[2]};
  struct Case {
    int32_t format;
    int32_t error;
  } const cases[] = {{IMG_FMT_TIFF_G4, IMG_ERR_DEPTH}, {IMG_FMT_PNG, IMG_ERR_CANNOT_WRITE},
                     {IMG_FMT_CALS, IMG_ERR_CANNOT_WRITE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string path = Temp("pages_failed");
    std::remove(path.c_str());
    EXPECT_EQ(img_save_pages_file(list, 3, path.c_str(), c.format), c.error);
    FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(f, nullptr);
    if (f) std::fclose(f);
    f = std::fopen((path + ".vvtmp").c_str(), "rb");
    EXPECT_EQ(f, nullptr);
    if (f) std::fclose(f);
  }
  EXPECT_EQ(img_save_pages_file(list, 0, Temp("none").c_str(), IMG_FMT_TIFF), IMG_ERR_ARGUMENT);
}

#ifndef _WIN32  // host programs (ImageMagick, poppler, libtiff's tools): the native build runs these
std::string VariantName(const ::testing::TestParamInfo<Foreign>& i) {
  return std::string(i.param.name) + std::to_string(i.param.bpp);
}
INSTANTIATE_TEST_SUITE_P(Convert, ImgForeignOurs, ::testing::ValuesIn(Variants(&Foreign::we_write)),
                         VariantName);
INSTANTIATE_TEST_SUITE_P(Convert, ImgForeignTheirs, ::testing::ValuesIn(Variants(&Foreign::they_write)),
                         VariantName);

#endif

}  // namespace
