// Opening files in the real Vellview.exe as a user does, through File Open and the command line
// (with the splash and without): damaged pictures and files that are no drawing say why they
// could not be read, files of pages cut short say what they lost, the files Save As
// writes open again, and the status bar's page text follows the window the user turns to.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "ProgramDriver.h"
#include "TestData.h"
#include "img_codec.h"
#include "img_core.h"
#include "img_fixture.h"

namespace {

const UINT kNextPage = 32806;     // "&View/&Next page"
const int kStatusText = 0x8051;   // the status bar's text pane
const int kProgress = 0x800D;     // the status bar's progress control

std::vector<uint8_t> Saved(const ImgImage& img, int32_t format) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(IMG_OK, img_save_memory(img, format, bytes)) << "format " << format;
  return bytes;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t keep) {
  bytes.resize(keep < bytes.size() ? keep : bytes.size());
  return bytes;
}

std::vector<uint8_t> Flipped(std::vector<uint8_t> bytes, size_t from, size_t count) {
  for (size_t i = from; i < from + count && i < bytes.size(); ++i) bytes[i] ^= 0xFF;
  return bytes;
}

class OpenShellTest : public vvdrive::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    folder_ = vvapptest::MakeTempFolder("vv_open_shell");
  }

  // File Open, the path typed into the system's dialog.
  void Open(const std::string& path) {
    vvdrive::Command(program_.Main(), vvdrive::kFileOpen);
    HWND dlg = program_.Dialog("Open");
    ASSERT_NE(dlg, nullptr) << "File Open showed no dialog";
    ASSERT_TRUE(vvdrive::ChooseFile(dlg, path));
    ASSERT_TRUE(vvdrive::WaitGone(dlg));
  }
  // The text of the message box the program shows next, answered with OK; "" when none shows in
  // the time given.
  std::string NextMessage(DWORD ms = 30000) {
    HWND box = program_.Message(ms);
    if (!box) return "";
    const std::string text = vvdrive::MessageText(box);
    vvdrive::Press(box, IDOK);
    EXPECT_TRUE(vvdrive::WaitGone(box));
    vvdrive::Settle(program_.Main());
    return text;
  }
  // Waits until the program shows that many document windows; false when it does not in time.
  bool WaitChildFrames(int count, DWORD ms = 30000) {
    const DWORD start = GetTickCount();
    while (program_.ChildFrameCount() != count) {
      if (GetTickCount() - start > ms) return false;
      Sleep(100);
    }
    vvdrive::Settle(program_.Main());
    return true;
  }
  std::string StatusText() const {
    return vvdrive::Text(GetDlgItem(GetDlgItem(program_.Main(), vvdrive::kStatusBar), kStatusText));
  }
  // The status text once it reads so (it is set after the document's frame shows), or the last
  // text read when it never did.
  std::string WaitStatusText(const std::string& expected) const {
    return vvdrive::WaitValue([this] { return StatusText(); }, expected);
  }
  // Save As in the format, the name typed as given; waits for the file the program should write.
  void SaveAs(const char* item, const std::string& typed, const std::string& written) {
    ASSERT_NO_FATAL_FAILURE(ChooseFormat(item));
    ASSERT_NO_FATAL_FAILURE(SaveTo(typed, written));
  }

  std::string folder_;
};

// Damaged pictures of the formats the imaging library knows say the library's reason; a file of
// a drawing's name that no reader takes says it is no drawing; a file of another program's
// format goes to the quick viewer ("UseQuickView" is on by default), which Wine lacks, as the
// program has always said. Nothing opens.
TEST_F(OpenShellTest, DamagedFilesSayWhyTheyDoNotOpen) {
  const ImgImage sheet = imgtest::Drawing(300, 200);
  const ImgImage photo = imgtest::Pattern(120, 90, 24);
  const std::vector<uint8_t> tiff = Saved(sheet, IMG_FMT_TIFF_G4);
  const std::vector<uint8_t> jpeg = Saved(photo, IMG_FMT_JPEG);
  const std::vector<uint8_t> png = Saved(photo, IMG_FMT_PNG);
  const std::vector<uint8_t> cals = Saved(sheet, IMG_FMT_CALS);
  std::vector<uint8_t> noise(5000);
  uint32_t seed = 12345;
  for (uint8_t& b : noise) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    enum { kReason, kNoDrawing, kQuickView } says;
  };
  const Case cases[] = {
      {"cut.tif", Cut(tiff, tiff.size() / 2), Case::kReason},
      {"header.tif", Cut(tiff, 8), Case::kReason},
      {"cut.jpg", Cut(jpeg, 300), Case::kReason},
      {"flipped.jpg", Flipped(jpeg, 20, 40), Case::kReason},
      {"cut.png", Cut(png, png.size() / 2), Case::kReason},
      {"flipped.png", Flipped(png, png.size() / 2, 16), Case::kReason},
      {"cut.cal", Cut(cals, 2048 + (cals.size() - 2048) / 2), Case::kReason},
      {"noise.dwg", noise, Case::kNoDrawing},
      {"empty.dxf", {}, Case::kNoDrawing},
      {"noise.doc", noise, Case::kQuickView},
  };
  ASSERT_TRUE(program_.Start("/T"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_ + c.name;
    ASSERT_TRUE(vvdrive::WriteBytes(path, c.bytes));
    std::string expected;
    if (c.says == Case::kNoDrawing) {
      expected = "'" + path + "' could not be opened: it is no drawing, plot file or image that Vellora reads.";
    } else if (c.says == Case::kQuickView) {
      expected = "QuickView need to be installed to be able to view '" + path + "'!";
    } else {
      // The library's own reason for these very bytes.
      ImgImage img;
      const int32_t rc = img_load_memory(c.bytes.data(), c.bytes.size(), 0, img, nullptr);
      ASSERT_LT(rc, 0) << "the damage left a readable file";
      ASSERT_NE(IMG_ERR_UNKNOWN_FORMAT, rc) << "the damage hid the format";
      expected = "'" + path + "' could not be opened: " + img_error_text(rc);
    }
    ASSERT_NO_FATAL_FAILURE(Open(path));
    EXPECT_EQ(expected, NextMessage());
    EXPECT_EQ("", NextMessage(1500)) << "a second message";
    EXPECT_EQ(0, program_.ChildFrameCount());
  }
}

// Files of the command line that do not open say why, on a start as the shell makes it for a
// file (the splash shows) as well as on one without the splash: the message stays until it is
// answered, and then the main window comes up without a document.
TEST_F(OpenShellTest, CommandLineFilesSayWhyOnEveryStart) {
  std::vector<uint8_t> noise(5000);
  uint32_t seed = 4711;
  for (uint8_t& b : noise) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
  const std::string header = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n$INSBASE\n10\n0.0\n20\n";
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* says;  // after the path's "'... could not be opened: "
  } cases[] = {
      {"garbage.dxf", {'n', 'o', ' ', 'd', 'r', 'a', 'w', 'i', 'n', 'g', '.', '\n'}, "it is no drawing"},
      {"noise.dwg", noise, "it is no drawing"},
      {"empty.dxf", {}, "it is no drawing"},
      {"cut header.dxf", std::vector<uint8_t>(header.begin(), header.end()), "Error in DXF header"},
  };
  for (const bool splash : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (splash ? ", with the splash" : ", with /T"));
      const std::string path = folder_ + c.name;
      ASSERT_TRUE(vvdrive::WriteBytes(path, c.bytes));
      ASSERT_TRUE(program_.Start(splash ? path : path + ";/T", false));
      HWND box = program_.Message();
      ASSERT_NE(box, nullptr) << "no message that stayed to be read";
      const std::string text = vvdrive::MessageText(box);
      EXPECT_EQ(text.find("'" + path + "' could not be opened: " + c.says), 0u) << text;
      vvdrive::Press(box, IDOK);
      EXPECT_TRUE(vvdrive::WaitGone(box));
      ASSERT_TRUE(program_.WaitMain()) << "no main window after the message";
      EXPECT_EQ(0, program_.ChildFrameCount());
      EXPECT_EQ("", NextMessage(1000)) << "a second message";
      EXPECT_TRUE(program_.Close());
      program_.Kill();
    }
  }
}

// A file of five pages cut inside the directory of its last page opens with the four it has and
// says the rest could not be read; one whose page's data runs past its end says how many pages
// could not be read whole.
TEST_F(OpenShellTest, CutFileOfPagesSaysWhatItLost) {
  const ImgImage pages[5] = {imgtest::Drawing(120, 80), imgtest::Drawing(100, 90), imgtest::Drawing(110, 70),
                             imgtest::Drawing(90, 100), imgtest::Drawing(130, 60)};
  const ImgImage* list[] = {&pages[0], &pages[1], &pages[2], &pages[3], &pages[4]};
  std::vector<uint8_t> whole;
  ASSERT_EQ(IMG_OK, img_save_pages_memory(list, 5, IMG_FMT_TIFF_G4, whole));
  // libtiff writes each page's directory after its data: the last one ends the file.
  size_t keep = whole.size() - 20;
  const std::vector<uint8_t> cut = Cut(whole, keep);
  ASSERT_EQ(4, img_page_count_memory(cut.data(), cut.size()));
  const std::string path = folder_ + "cut pages.tif";
  ASSERT_TRUE(vvdrive::WriteBytes(path, cut));

  ASSERT_TRUE(program_.Start("/T"));
  ASSERT_NO_FATAL_FAILURE(Open(path));
  EXPECT_EQ("'" + path + "' is cut short: the pages after page 4 could not be read.", NextMessage());
  ASSERT_TRUE(WaitChildFrames(1)) << "the pages it has did not open";
  EXPECT_EQ("Page 1 of 4", WaitStatusText("Page 1 of 4"));

  // A file whose second page's strip is said to run past its end: all five pages are named, one
  // cannot be read whole.
  std::vector<uint8_t> longStrip = whole;
  auto u16 = [&longStrip](size_t at) { return uint32_t(longStrip[at] | longStrip[at + 1] << 8); };
  auto u32 = [&u16](size_t at) { return u16(at) | u16(at + 2) << 16; };
  uint32_t dir = u32(4);
  dir = u32(dir + 2 + 12 * u16(dir));  // the second page's directory
  bool found = false;
  for (uint32_t i = 0; i < u16(dir) && !found; ++i) {
    const size_t entry = dir + 2 + 12 * i;
    if (u16(entry) == 279 && u16(entry + 2) == 4 && u32(entry + 4) == 1) {
      longStrip[entry + 10] = 0x7F;
      found = true;
    }
  }
  ASSERT_TRUE(found) << "no single strip byte count in the second page";
  const std::string damaged = folder_ + "damaged pages.tif";
  ASSERT_TRUE(vvdrive::WriteBytes(damaged, longStrip));
  ASSERT_NO_FATAL_FAILURE(Open(damaged));
  EXPECT_EQ("'" + damaged + "' is damaged: 1 of its 5 pages could not be read whole.", NextMessage());
  ASSERT_TRUE(WaitChildFrames(2));
  EXPECT_EQ("Page 1 of 5", WaitStatusText("Page 1 of 5"));

  // An intact file says nothing.
  const std::string intact = folder_ + "pages.tif";
  ASSERT_TRUE(vvdrive::WriteBytes(intact, whole));
  ASSERT_NO_FATAL_FAILURE(Open(intact));
  ASSERT_TRUE(WaitChildFrames(3));
  EXPECT_EQ("", NextMessage(1000));
  EXPECT_EQ("Page 1 of 5", WaitStatusText("Page 1 of 5"));
}

// Two documents, a sheet of five pages shown at its second page and a one-page scan: the status
// bar's page text is the active document's, whichever the user turns to.
// A drawing given on the command line opens maximised, as one opened from File/Open does, on a
// start as the shell makes it (the splash shows) and on one without the splash.
TEST_F(OpenShellTest, CommandLineDrawingOpensMaximisedAsFromTheMenu) {
  const std::string first = folder_ + "first.tif", second = folder_ + "second.tif";
  ASSERT_TRUE(vvapptest::WriteTiff(first, 64, 48, 255));
  ASSERT_TRUE(vvapptest::WriteTiff(second, 64, 48, 200));
  for (const char* options : {";/T", ""}) {
    SCOPED_TRACE(*options ? "without the splash" : "with the splash");
    ASSERT_TRUE(program_.Start(first + options));
    ASSERT_TRUE(WaitChildFrames(1)) << "the drawing did not open";
    HWND frame = program_.FirstChildFrame();
    EXPECT_TRUE(vvdrive::WaitUntil([frame] { return IsZoomed(frame) != FALSE; }))
        << "the drawing of the command line is not maximised";
    ASSERT_NO_FATAL_FAILURE(Open(second));
    ASSERT_TRUE(WaitChildFrames(2)) << "the second drawing did not open";
    HWND opened = program_.FirstChildFrame();
    EXPECT_TRUE(vvdrive::WaitUntil([opened] { return IsZoomed(opened) != FALSE; }))
        << "the drawing of File/Open is not maximised";
    ASSERT_TRUE(program_.Close());
    program_.Kill();
  }
}

TEST_F(OpenShellTest, PageTextFollowsTheActiveDocument) {
  const ImgImage pages[5] = {imgtest::Drawing(120, 80), imgtest::Drawing(100, 90), imgtest::Drawing(110, 70),
                             imgtest::Drawing(90, 100), imgtest::Drawing(130, 60)};
  const ImgImage* list[] = {&pages[0], &pages[1], &pages[2], &pages[3], &pages[4]};
  const std::string five = folder_ + "five.tif", scan = folder_ + "scan.tif";
  ASSERT_EQ(IMG_OK, img_save_pages_file(list, 5, five.c_str(), IMG_FMT_TIFF_G4));
  ASSERT_TRUE(vvapptest::WriteTiff(scan, 64, 48, 200));

  ASSERT_TRUE(program_.Start(five + ";/T"));
  HWND fiveFrame = program_.FirstChildFrame();
  ASSERT_NE(fiveFrame, nullptr);
  vvdrive::SendCommand(program_.Main(), kNextPage);
  vvdrive::Settle(program_.Main());
  EXPECT_EQ("Page 2 of 5", WaitStatusText("Page 2 of 5"));

  ASSERT_NO_FATAL_FAILURE(Open(scan));
  ASSERT_TRUE(WaitChildFrames(2)) << "the scan did not open";
  HWND scanFrame = program_.FirstChildFrame();
  ASSERT_NE(scanFrame, fiveFrame) << "the scan's window is not the active one";
  EXPECT_EQ("", WaitStatusText(""));

  DWORD_PTR r;
  for (int round = 0; round < 2; ++round) {
    SendMessageTimeoutA(program_.MdiClient(), WM_MDIACTIVATE, (WPARAM)fiveFrame, 0, SMTO_NORMAL, 30000, &r);
    vvdrive::Settle(program_.Main());
    EXPECT_EQ("Page 2 of 5", WaitStatusText("Page 2 of 5")) << "round " << round;
    SendMessageTimeoutA(program_.MdiClient(), WM_MDIACTIVATE, (WPARAM)scanFrame, 0, SMTO_NORMAL, 30000, &r);
    vvdrive::Settle(program_.Main());
    EXPECT_EQ("", WaitStatusText("")) << "round " << round;
  }
}

// A name typed without an extension gets the chosen format's; one typed with its own keeps it.
TEST_F(OpenShellTest, SaveAsAddsTheFormatsExtension) {
  const std::string tif = folder_ + "sheet.tif";
  ASSERT_EQ(IMG_OK, img_save_file(imgtest::Drawing(200, 150), tif.c_str(), IMG_FMT_TIFF_G4));
  struct Case {
    const char* item;
    const char* typed;
    const char* written;
  };
  const Case cases[] = {
      {"PNG", "plain", "plain.png"},
      {"BMP, Windows Bitmap uncompressed", "plain", "plain.BMP"},
      {"PNG", "named.own", "named.own"},
  };
  for (const Case& c : cases) {
    DeleteFileA((folder_ + c.written).c_str());
    DeleteFileA((folder_ + c.typed).c_str());
  }

  ASSERT_TRUE(program_.Start(tif + ";/T"));
  ASSERT_NE(program_.FirstChildFrame(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_NO_FATAL_FAILURE(SaveAs(c.item, folder_ + c.typed, folder_ + c.written));
    ImgImage back;
    EXPECT_EQ(IMG_OK, img_load_file((folder_ + c.written).c_str(), 0, back, nullptr));
    EXPECT_FALSE(vvdrive::Exists(folder_ + c.typed) && std::string(c.typed) != c.written) << "saved without the extension";
  }
}

// What Save As writes in the fax formats opens again, pixel for pixel; raw G4, whose files keep
// no image size, is announced as such before a name is asked for, with the size a reader needs,
// and the rows it writes decode at that size.
TEST_F(OpenShellTest, FaxFilesSaveAsWritesOpenAgain) {
  // A sheet as scanned: blank rows first, which code alike in both bit orders.
  const ImgImage drawing = imgtest::Drawing(1728, 260);
  ImgImage sheet;
  ASSERT_EQ(IMG_OK, img_create(sheet, 1728, 300, 1));
  for (int32_t y = 0; y < drawing.height; ++y) memcpy(sheet.row(40 + y), drawing.row(y), drawing.stride);
  const std::string tif = folder_ + "fax sheet.tif";
  ASSERT_EQ(IMG_OK, img_save_file(sheet, tif.c_str(), IMG_FMT_TIFF_G4));
  struct Case {
    const char* item;
    const char* file;
    bool statesSize;
  };
  const Case cases[] = {
      {"G3, CCITT G3", "sheet.g3", true},
      {"G3, CCITT G3 FO", "sheet fo.g3", true},
      {"TIF, TIFF G4 FO", "sheet fo.tif", true},
      {"G4, CCITT G4", "sheet.g4", false},
      {"G4, CCITT G4 FO", "sheet fo.g4", false},
  };
  for (const Case& c : cases) DeleteFileA((folder_ + c.file).c_str());

  ASSERT_TRUE(program_.Start(tif + ";/T"));
  ASSERT_EQ(1, program_.ChildFrameCount());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const std::string path = folder_ + c.file;
    ASSERT_NO_FATAL_FAILURE(ChooseFormat(c.item));
    if (!c.statesSize) {
      HWND notice = program_.Dialog("");
      ASSERT_NE(notice, nullptr);
      EXPECT_EQ(nullptr, GetDlgItem(notice, 0x47c)) << "the file dialog came first";
      EXPECT_EQ("\"" + std::string(c.item) +
                    "\" holds the coded rows alone, without the size of the image: Vellora cannot open the file "
                    "again, and other programs read it only when told its size, 1728 x 300 pixels.",
                vvdrive::MessageText(notice));
      vvdrive::Press(notice, IDOK);
      ASSERT_TRUE(vvdrive::WaitGone(notice));
    }
    HWND dlg = program_.Dialog("Save");
    ASSERT_NE(dlg, nullptr) << "no save dialog";
    ASSERT_TRUE(vvdrive::ChooseFile(dlg, path));
    ASSERT_TRUE(vvdrive::WaitFile(path)) << path << " was not written";
    vvdrive::Settle(program_.Main());

    if (c.statesSize) {
      ImgImage back;
      ASSERT_EQ(IMG_OK, img_load_file(path.c_str(), 0, back, nullptr));
      EXPECT_EQ("", imgtest::SameColours(sheet, back));
      const int before = program_.ChildFrameCount();
      ASSERT_NO_FATAL_FAILURE(Open(path));
      EXPECT_TRUE(WaitChildFrames(before + 1, 10000)) << "the saved file did not open: " << NextMessage(1000);
    } else {
      FILE* f = fopen(path.c_str(), "rb");
      ASSERT_NE(nullptr, f);
      std::vector<uint8_t> rows(1 << 20);
      rows.resize(fread(rows.data(), 1, rows.size(), f));
      fclose(f);
      // The reversed fill order: the bits of each byte the other way round.
      if (c.file == std::string("sheet fo.g4")) {
        for (uint8_t& b : rows) {
          uint8_t r = 0;
          for (int i = 0; i < 8; ++i) r = uint8_t(r | ((b >> i) & 1) << (7 - i));
          b = r;
        }
      }
      ImgImage back;
      ASSERT_EQ(IMG_OK, tiff_decode_g4(rows.data(), rows.size(), 1728, 300, back, nullptr));
      EXPECT_EQ("", imgtest::SameColours(sheet, back));
    }
  }
}

// How far the progress bar is filled as the screen shows it, 0 to 1; -1 when it cannot be told
// (hidden, or empty or full, where no edge between bar and background shows). The middle row of
// the bar inside its border: the bar's colour is that of its left end, the background's that of
// its right end, and the fill reaches the last pixel of the bar's colour.
double ShownFill(HWND progress) {
  if (!IsWindowVisible(progress)) return -1;
  RECT rc;
  GetWindowRect(progress, &rc);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  if (w < 16 || h < 4) return -1;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = 1;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, 1, screen, rc.left, rc.top + h / 2, SRCCOPY);
  GdiFlush();
  std::vector<uint32_t> row(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + w);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  const int inner = 3;
  const uint32_t bar = row[inner] & 0xFFFFFF, background = row[w - 1 - inner] & 0xFFFFFF;
  if (bar == background) return -1;
  int last = inner;
  for (int x = inner; x < w - inner; ++x)
    if ((row[x] & 0xFFFFFF) == bar) last = x;
  return double(last - inner + 1) / double(w - 2 * inner);
}

// One open of a large drawing (the standard large drawing at a smaller size: its reading, a pass
// for its extents and the first paint's regeneration) shows one run of the bar, which never goes
// back, and the bar is gone when the drawing shows.
TEST_F(OpenShellTest, OneOpenShowsOneRunOfProgress) {
  VV_REQUIRE_TESTDATA();
  const std::string drawing = vvapptest::ProgramDir() + "big_open.dxf";
  ASSERT_TRUE(vvdrive::Exists(drawing)) << drawing << " was not made by the build";
  ASSERT_TRUE(program_.Start("/T"));
  HWND progress = GetDlgItem(GetDlgItem(program_.Main(), vvdrive::kStatusBar), kProgress);
  ASSERT_NE(nullptr, progress);
  ASSERT_FALSE(IsWindowVisible(progress));

  ASSERT_NO_FATAL_FAILURE(Open(drawing));
  std::vector<double> fills;
  std::vector<int> positions;
  int runs = 0;
  bool shown = false;
  DWORD quietSince = 0;
  const DWORD start = GetTickCount();
  for (;;) {
    const bool visible = IsWindowVisible(progress) != FALSE;
    if (visible && !shown) ++runs;
    shown = visible;
    const double fill = ShownFill(progress);
    if (fill >= 0) fills.push_back(fill);
    // The control's own position too: the picture draws the bar in blocks, wider than a step.
    // The program hides the bar before it sets it back to 0, and answers only once it has done
    // both: a position counts when the bar is still shown after it was read.
    DWORD_PTR pos = 0;
    if (visible && SendMessageTimeoutA(progress, PBM_GETPOS, 0, 0, SMTO_NORMAL, 1000, &pos) &&
        IsWindowVisible(progress))
      positions.push_back(int(pos));
    // Done when the drawing's window is there and the bar has been away for a while.
    const DWORD now = GetTickCount();
    if (visible || program_.ChildFrameCount() == 0) {
      quietSince = 0;
    } else if (!quietSince) {
      quietSince = now;
    } else if (now - quietSince > 1500) {
      break;
    }
    ASSERT_LT(now - start, 180000u) << "the open did not end";
    Sleep(2);
  }
  vvdrive::Settle(program_.Main());
  EXPECT_EQ(1, runs) << "the bar showed this many times";
  ASSERT_GE(fills.size(), 3u) << "the bar was hardly seen";
  for (size_t i = 1; i < fills.size(); ++i)
    ASSERT_GE(fills[i], fills[i - 1]) << "the bar went back at sample " << i << " of " << fills.size();
  for (size_t i = 1; i < positions.size(); ++i)
    ASSERT_GE(positions[i], positions[i - 1]) << "the bar's position went back at sample " << i << " of " << positions.size();
  EXPECT_GT(fills.back(), 0.5) << "the bar ended at " << fills.back();
  EXPECT_FALSE(IsWindowVisible(progress));
}

// Esc stops the open of a second large drawing twice, once while it is read and once while its
// passes run, with the first one shown maximised: the first one's window comes back as it stood
// and is painted from the picture it holds, not drawn anew (which shows the progress bar again,
// for seconds with the largest drawings).
TEST_F(OpenShellTest, StoppedOpenLeavesTheOtherDrawingAsItWas) {
  VV_REQUIRE_TESTDATA();
  const std::string first = vvapptest::ProgramDir() + "big_open.dxf";
  ASSERT_TRUE(vvdrive::Exists(first)) << first << " was not made by the build";
  const std::string second = folder_ + "second big.dxf";
  ASSERT_TRUE(CopyFileA(first.c_str(), second.c_str(), FALSE));
  ASSERT_TRUE(program_.Start("/T"));
  ASSERT_NO_FATAL_FAILURE(Open(first));
  ASSERT_TRUE(WaitChildFrames(1));
  HWND progress = GetDlgItem(GetDlgItem(program_.Main(), vvdrive::kStatusBar), kProgress);
  ASSERT_NE(nullptr, progress);
  // The first drawing's open is over, its first paint too: its bar showed and went. An answer
  // alone does not tell (the program answers at its looks during the open, the first of them
  // before the file is read), and the bar is not up yet when the drawing's window is.
  for (const DWORD start = GetTickCount(); !IsWindowVisible(progress);) {
    ASSERT_LT(GetTickCount() - start, 120000u) << "the first open showed no progress";
    Sleep(2);
  }
  for (const DWORD start = GetTickCount(); IsWindowVisible(progress);) {
    ASSERT_LT(GetTickCount() - start, 120000u) << "the first open did not end";
    Sleep(10);
  }
  vvdrive::Settle(program_.Main());
  HWND frame = program_.FirstChildFrame();
  ASSERT_TRUE(IsZoomed(frame)) << "the drawing's window is not maximised";
  RECT before;
  GetClientRect(program_.ViewOf(frame), &before);

  // Esc once the bar shows (the file is read), or once it is past half (reading fills the first
  // half of the bar, the passes the rest).
  for (const double escAt : {0.0, 0.55}) {
    SCOPED_TRACE(escAt == 0 ? "Esc while the file is read" : "Esc while the passes run");
    ASSERT_NO_FATAL_FAILURE(Open(second));
    const DWORD start = GetTickCount();
    while (!IsWindowVisible(progress) || (escAt > 0 && ShownFill(progress) < escAt)) {
      ASSERT_LT(GetTickCount() - start, 60000u) << "the second open showed no such progress";
      Sleep(2);
    }
    PostMessageA(program_.Main(), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    // The open ends with its bar hidden and no second window.
    while (IsWindowVisible(progress) || program_.ChildFrameCount() != 1) {
      ASSERT_LT(GetTickCount() - start, 60000u) << "the stopped open did not end";
      Sleep(2);
    }
    // From here on the bar shows only if the first drawing is drawn anew.
    int shows = 0;
    bool shown = false;
    const DWORD watch = GetTickCount();
    while (GetTickCount() - watch < 4000) {
      const bool visible = IsWindowVisible(progress) != FALSE;
      if (visible && !shown) ++shows;
      shown = visible;
      Sleep(2);
    }
    vvdrive::Settle(program_.Main());
    EXPECT_EQ(0, shows) << "the first drawing was drawn anew";
    EXPECT_EQ(frame, program_.FirstChildFrame());
    EXPECT_TRUE(IsZoomed(frame));
    RECT after;
    GetClientRect(program_.ViewOf(frame), &after);
    EXPECT_EQ(before.right, after.right);
    EXPECT_EQ(before.bottom, after.bottom);
    EXPECT_EQ("", NextMessage(500));
  }
}

}  // namespace
