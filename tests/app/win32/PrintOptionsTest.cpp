// The print options' pictures and the pen-width table's swatches, with the program's resources:
// the printer's orientation shows as a picture of a sheet upright or on its side (not as a word),
// and every pen of the table shows a small square in the colour its number stands for.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "DPensize.h"
#include "DoPrint.h"
#include "resource.h"
#include "tests/framework/win32/WinTestSupport.h"
#include "vector/model/AciPalette.h"

namespace {

class CTestApp : public CWinApp {
 public:
  BOOL InitInstance() override { return TRUE; }
};

class PrintOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AfxWinInit(GetModuleHandleA(nullptr), nullptr, cmdLine_, SW_SHOWNORMAL));
    ASSERT_TRUE(host_.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 0, 0, 500, 200, nullptr,
                               nullptr));
  }
  void TearDown() override { host_.DestroyWindow(); }

  char cmdLine_[1] = "";
  CTestApp app_;
  CWnd host_;
};

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP bm = {};
  GetObjectA(bitmap, sizeof bm, &bm);
  return SIZE{bm.bmWidth, bm.bmHeight};
}

TEST_F(PrintOptionsTest, OrientationIsAPictureOfTheSheet) {
  CDoPrint dlg(FALSE, nullptr, &host_);
  ASSERT_TRUE(dlg.Create(IDD_DOPRINT, &host_));
  struct Case {
    int id;
    bool upright;
  } const cases[] = {{IDC_DOPRINT_PORTRAIT, true}, {IDC_DOPRINT_LANDSCAPE, false}};
  int shown = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HWND picture = ::GetDlgItem(dlg.m_hWnd, c.id);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(GetWindowLongA(picture, GWL_STYLE) & SS_TYPEMASK, SS_BITMAP);
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(SendMessageA(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
    ASSERT_NE(bitmap, nullptr) << "a text label, not a picture";
    const SIZE size = BitmapSize(bitmap);
    EXPECT_EQ(size.cy > size.cx, c.upright) << size.cx << " x " << size.cy;
    // The sheet is white inside its frame; the picture is not blank.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    EXPECT_EQ(GetPixel(dc, size.cx / 3, 10) & 0xFFFFFF, RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 1, size.cy / 2) & 0xFFFFFF, RGB(0, 0, 0));
    SelectObject(dc, old);
    DeleteDC(dc);
    shown += (GetWindowLongA(picture, GWL_STYLE) & WS_VISIBLE) ? 1 : 0;
  }
  EXPECT_EQ(shown, 1) << "one orientation at a time";
  dlg.DestroyWindow();
}

TEST_F(PrintOptionsTest, EveryPenShowsItsColourSwatch) {
  CDPensize dlg(&host_);
  ASSERT_TRUE(dlg.Create(IDD_PENSIZE, &host_));
  HWND list = ::GetDlgItem(dlg.m_hWnd, IDC_PENSIZE_LIST);
  ASSERT_NE(list, nullptr);
  HIMAGELIST images = ListView_GetImageList(list, LVSIL_SMALL);
  ASSERT_NE(images, nullptr) << "the list shows no swatches";
  ASSERT_EQ(ImageList_GetImageCount(images), 255);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(images, &cx, &cy);
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(cy, 16);
  // Pens 1 (red), 5 (blue), 7 (black), 30 and 250 (a hue and a grey): the row's picture is its
  // pen's, and the picture's middle is the pen's colour.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP canvas = CreateCompatibleBitmap(screen, 16, 16);
  HGDIOBJ old = SelectObject(dc, canvas);
  for (int pen : {1, 5, 7, 30, 250}) {
    SCOPED_TRACE(pen);
    LVITEMA item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = pen - 1;
    ASSERT_TRUE(SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    ASSERT_EQ(item.iImage, pen - 1);
    ASSERT_TRUE(ImageList_Draw(images, item.iImage, dc, 0, 0, ILD_NORMAL));
    EXPECT_EQ(GetPixel(dc, 8, 8) & 0xFFFFFF, AciRgbPalette[pen] & 0xFFFFFF);
    EXPECT_EQ(GetPixel(dc, 1, 8) & 0xFFFFFF, RGB(0x40, 0x40, 0x40)) << "the frame";
  }
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  dlg.DestroyWindow();
}

}  // namespace
