// File/Save As of a raster in the real Vellview.exe, as a user does it: the sheet zoomed into,
// scrolled and printed first, then saved through the format dialog and the system's file dialog;
// the saved file holds the whole sheet, every pixel as the source. A file of several pages is
// saved with all its pages where the format holds them, and the user is told before saving
// when the format holds only the page shown.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "ProgramDriver.h"
#include "img_core.h"
#include "img_fixture.h"

namespace {

const UINT kZoomIn = 10100;          // the zoom glass
const UINT kNextPage = 32806;        // "&View/&Next page"

bool HavePrinter() {
  char name[256];
  DWORD size = sizeof name;
  return GetDefaultPrinterA(name, &size) != 0;
}

class RasterSaveShellTest : public vvdrive::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    folder_ = vvapptest::MakeTempFolder("vv_raster_save");
    QuickViewOff();
    // A print of the part on the screen, without a paper head: the print leaves the library's
    // region at that part, as the zoom did.
    Set("PaperHead", "All", "0");
    Set("PaperHead", "Use", "0");
  }
  void SaveTo(const std::string& path) { ProgramTest::SaveTo(path, path); }

  std::string folder_;
};

// After a zoom, two scrolls and a print the library's region is a corner of the sheet; the saved
// PNG still holds the whole sheet, pixel for pixel.
TEST_F(RasterSaveShellTest, SaveAfterZoomScrollAndPrintWritesTheWholeSheet) {
  const ImgImage source = imgtest::Pattern(480, 360, 24);
  const std::string tif = folder_ + "sheet.tif", png = folder_ + "sheet.png";
  DeleteFileA(png.c_str());
  std::vector<uint8_t> bytes;
  ASSERT_EQ(img_save_memory(source, IMG_FMT_TIFF, bytes), IMG_OK);
  ASSERT_TRUE(vvdrive::WriteBytes(tif, bytes));

  ASSERT_TRUE(program_.Start(tif + ";/T"));
  HWND child = program_.FirstChildFrame();
  ASSERT_NE(child, nullptr) << "the sheet did not open";
  HWND view = program_.ViewOf(child);
  ASSERT_NE(view, nullptr);
  vvdrive::Settle(view);

  // Zoomed into the middle with the zoom glass, then scrolled down and right.
  RECT rc;
  GetClientRect(view, &rc);
  vvdrive::SendCommand(program_.Main(), kZoomIn);
  vvdrive::Settle(view);
  const int cx = rc.right / 2, cy = rc.bottom / 2;
  DWORD_PTR r;
  SendMessageTimeoutA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cx - 30, cy - 20), SMTO_NORMAL, 30000, &r);
  SendMessageTimeoutA(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(cx, cy), SMTO_NORMAL, 30000, &r);
  SendMessageTimeoutA(view, WM_LBUTTONUP, 0, MAKELPARAM(cx + 30, cy + 20), SMTO_NORMAL, 30000, &r);
  for (int i = 0; i < 3; ++i) {
    SendMessageTimeoutA(view, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0, SMTO_NORMAL, 30000, &r);
    SendMessageTimeoutA(view, WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0, SMTO_NORMAL, 30000, &r);
  }
  RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  vvdrive::Settle(view);

  // Printed on the default printer through the print options, where the machine has one.
  if (HavePrinter()) {
    vvdrive::Command(program_.Main(), vvdrive::kFilePrint);
    HWND options = program_.Dialog("Print");
    ASSERT_NE(options, nullptr) << "File/Print showed no print options";
    vvdrive::Press(options, IDOK);
    ASSERT_TRUE(vvdrive::WaitGone(options));
    vvdrive::Settle(program_.Main());
  }

  ASSERT_NO_FATAL_FAILURE(ChooseFormat("PNG"));
  ASSERT_NO_FATAL_FAILURE(SaveTo(png));
  ImgImage saved;
  ASSERT_EQ(img_load_file(png.c_str(), 0, saved, nullptr), IMG_OK);
  EXPECT_EQ(saved.width, source.width);
  EXPECT_EQ(saved.height, source.height);
  EXPECT_EQ(imgtest::SameColours(source, saved), "");

  // The view still shows its zoomed part: the save gave the library its region back. The window
  // keeps its scroll position and repaints without complaint.
  RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  vvdrive::Settle(view);
  EXPECT_TRUE(IsWindow(view));
}

// A sheet of three pages shown at its second page: TIFF G4 gets all three pages in order; PNG,
// which holds one, is announced before the file dialog and gets the page shown.
TEST_F(RasterSaveShellTest, SaveOfSeveralPagesWritesEveryPageOrSaysSoFirst) {
  const ImgImage pages[3] = {imgtest::Drawing(200, 150), imgtest::Drawing(240, 130), imgtest::Drawing(160, 170)};
  const ImgImage* list[] = {&pages[0], &pages[1], &pages[2]};
  const std::string tif = folder_ + "pages.tif", all = folder_ + "all.tif", one = folder_ + "one.png";
  DeleteFileA(all.c_str());
  DeleteFileA(one.c_str());
  ASSERT_EQ(img_save_pages_file(list, 3, tif.c_str(), IMG_FMT_TIFF_G4), IMG_OK);

  ASSERT_TRUE(program_.Start(tif + ";/T"));
  ASSERT_NE(program_.FirstChildFrame(), nullptr) << "the file did not open";
  vvdrive::SendCommand(program_.Main(), kNextPage);
  vvdrive::Settle(program_.Main());

  ASSERT_NO_FATAL_FAILURE(ChooseFormat("TIF, TIFF G4"));
  ASSERT_NO_FATAL_FAILURE(SaveTo(all));
  ASSERT_EQ(img_page_count_file(all.c_str()), 3);
  for (int32_t i = 0; i < 3; ++i) {
    ImgImage back;
    ASSERT_EQ(img_load_file(all.c_str(), i, back, nullptr), IMG_OK);
    EXPECT_EQ(imgtest::SameColours(pages[i], back), "") << "page " << i;
  }

  ASSERT_NO_FATAL_FAILURE(ChooseFormat("PNG"));
  // Before any file name is asked for: the word that one page is saved, which.
  HWND notice = program_.Dialog("");
  ASSERT_NE(notice, nullptr) << "no word before saving one page of three";
  const std::string text = vvdrive::MessageText(notice);
  EXPECT_NE(text.find("only the page shown, page 2 of 3"), std::string::npos) << text;
  EXPECT_EQ(GetDlgItem(notice, 0x47c), nullptr) << "the file dialog came first";
  vvdrive::Press(notice, IDOK);
  ASSERT_TRUE(vvdrive::WaitGone(notice));
  ASSERT_NO_FATAL_FAILURE(SaveTo(one));
  ImgImage saved;
  ASSERT_EQ(img_load_file(one.c_str(), 0, saved, nullptr), IMG_OK);
  EXPECT_EQ(imgtest::SameColours(pages[1], saved), "");
}

// A Dr. Halo picture keeps its colours in the palette file beside it. The program reads a copy of
// the picture: the palette must go along, or the saved file is grey.
TEST_F(RasterSaveShellTest, HaloPictureKeepsThePaletteBesideIt) {
  // 4 x 2: a row of the indices 0 to 3, a row of index 2.
  const std::vector<uint8_t> cut = {4, 0, 2, 0, 0, 0, 6, 0, 0x04, 0, 1, 2, 3, 0, 3, 0, 0x84, 2, 0};
  std::vector<uint8_t> pal(40, 0);
  pal[0] = 'A';
  pal[1] = 'H';
  pal[6] = 0x0A;
  pal[12] = 3;  // the largest index
  pal[14] = pal[16] = pal[18] = 63;  // the largest red, green and blue
  const uint8_t rgb[4][3] = {{63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {63, 63, 63}};
  for (const auto& c : rgb)
    for (uint8_t v : c) pal.insert(pal.end(), {v, 0});
  const std::string picture = folder_ + "halo.cut", bmp = folder_ + "halo.bmp";
  DeleteFileA(bmp.c_str());
  ASSERT_TRUE(vvdrive::WriteBytes(picture, cut));
  ASSERT_TRUE(vvdrive::WriteBytes(folder_ + "halo.PAL", pal));

  ASSERT_TRUE(program_.Start(picture + ";/T"));
  ASSERT_NE(program_.FirstChildFrame(), nullptr) << "the picture did not open";
  ASSERT_NO_FATAL_FAILURE(ChooseFormat("BMP, Windows Bitmap uncompressed"));
  ASSERT_NO_FATAL_FAILURE(SaveTo(bmp));
  ImgImage saved;
  ASSERT_EQ(img_load_file(bmp.c_str(), 0, saved, nullptr), IMG_OK);
  ASSERT_EQ(saved.width, 4);
  const uint32_t expected[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  for (int32_t x = 0; x < 4; ++x) {
    const uint32_t index = imgtest::Pixel(saved, x, 0);
    ASSERT_LT(index, saved.palette.size());
    EXPECT_EQ(saved.palette[index] & 0xFFFFFF, expected[x]) << "pixel " << x;
  }
}

}  // namespace
