// Red-lines and measurements across the view modes of a drawing, in the real Vellview.exe: an
// ellipse drawn on a drawing's diagonal in one mode stands on it in the model's extents, in its
// limits and on the sheet, and again after the side file is saved and the drawing opened anew;
// a length measured after a change of mode, space or a turn of a scan starts at zero.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AppTestSupport.h"
#include "ProgramDriver.h"
#include "../vector/DiagonalDrawing.h"

namespace {

const UINT kModelExtents = 21211, kModelLimits = 21212, kPaperSpace = 21213;
const UINT kCircleTool = 10214, kLengthTool = 10151, kAreaTool = 10152, kZoomGlass = 10100, kRotate90 = 32803;
const UINT kModes[3] = {kModelExtents, kModelLimits, kPaperSpace};
const char* const kModeNames[3] = {"model extents", "model limits", "paper space"};

using vvdiagonal::Drawing;

bool WriteText(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  return fclose(f) == 0 && ok;
}

// The view's pixels as the screen shows them.
struct Shot {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t At(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF; }
  bool Red(int x, int y) const {  // the colour of the annotation layer "0"
    const uint32_t c = At(x, y);
    return ((c >> 16) & 0xFF) > 160 && ((c >> 8) & 0xFF) < 90 && (c & 0xFF) < 90;
  }
  bool Blue(int x, int y) const {
    const uint32_t c = At(x, y);  // 0x00RRGGBB
    return (c & 0xFF) > 160 && ((c >> 8) & 0xFF) < 90 && ((c >> 16) & 0xFF) < 90;
  }
};

Shot Capture(HWND view) {
  Shot s;
  RECT rc;
  GetClientRect(view, &rc);
  POINT origin = {0, 0};
  ClientToScreen(view, &origin);
  s.w = rc.right;
  s.h = rc.bottom;
  if (s.w <= 0 || s.h <= 0) return s;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = s.w;
  bi.bmiHeader.biHeight = -s.h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, s.w, s.h, screen, origin.x, origin.y, SRCCOPY);
  GdiFlush();
  s.px.assign(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + size_t(s.w) * size_t(s.h));
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return s;
}

// The processor time the thread has taken, in 100 ns units (0 where it cannot be read).
ULONGLONG ThreadTime(HANDLE thread) {
  FILETIME created, ended, kernel, user;
  if (!thread || !GetThreadTimes(thread, &created, &ended, &kernel, &user)) return 0;
  return (ULONGLONG(kernel.dwHighDateTime) << 32 | kernel.dwLowDateTime) +
         (ULONGLONG(user.dwHighDateTime) << 32 | user.dwLowDateTime);
}

// The view once its paint is over: no part of it waits for paint, its thread has answered and
// then took no processor time for half a second, and two captures are alike. A paint answers
// sent messages at the looks of its pass, and on a busy machine it can go a quarter second
// without a turn, so that two captures taken meanwhile were alike with the drawing half drawn or
// not yet drawn; a paint under way takes some processor time in any half second, however busy the
// machine. Waits as long as a loaded machine takes (two minutes at most).
Shot Settled(HWND view) {
  const HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, GetWindowThreadProcessId(view, nullptr));
  Shot last;
  for (const DWORD start = GetTickCount(); GetTickCount() - start < 120000;) {
    vvdrive::Settle(view);
    const ULONGLONG before = ThreadTime(thread);
    Sleep(500);
    if (GetUpdateRect(view, nullptr, FALSE) || ThreadTime(thread) != before) continue;
    Shot now = Capture(view);
    if (!now.px.empty() && now.px == last.px) break;
    last = std::move(now);
  }
  if (thread) CloseHandle(thread);
  return last;
}

// The diagonal as the screen shows it: its leftmost and rightmost columns and its mean row in
// a column (-1 where it has no pixel).
struct Diagonal {
  int x0 = -1, x1 = -1;
  const Shot* shot = nullptr;
  double RowAt(int x) const {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < shot->h; ++y)
      if (shot->Blue(x, y)) sum += y, ++n;
    return n ? sum / n : -1;
  }
  // The screen point at a share of the way from the left end.
  POINT At(double share) const {
    const int x = x0 + int(std::lround(share * (x1 - x0)));
    return {x, int(std::lround(RowAt(x)))};
  }
};

Diagonal FindDiagonal(const Shot& s) {
  Diagonal d;
  d.shot = &s;
  for (int x = 0; x < s.w; ++x)
    for (int y = 0; y < s.h; ++y)
      if (s.Blue(x, y)) {
        if (d.x0 < 0) d.x0 = x;
        d.x1 = x;
        break;
      }
  return d;
}

// Where the red-line shows: the box of its red pixels that the view without it lacks (the
// drawing holds no red).
struct Box {
  int left = -1, top = -1, right = -1, bottom = -1;
  bool Empty() const { return left < 0; }
};

Box Changed(const Shot& before, const Shot& after) {
  Box b;
  if (before.w != after.w || before.h != after.h) return b;
  for (int y = 0; y < after.h; ++y)
    for (int x = 0; x < after.w; ++x) {
      if (!after.Red(x, y) || before.At(x, y) == after.At(x, y)) continue;
      if (b.Empty()) {
        b = {x, y, x, y};
        continue;
      }
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
      b.top = std::min(b.top, y);
      b.bottom = std::max(b.bottom, y);
    }
  return b;
}

void Drag(HWND view, POINT a, POINT b) {
  DWORD_PTR r;
  SendMessageTimeoutA(view, WM_MOUSEMOVE, 0, MAKELPARAM(a.x, a.y), SMTO_NORMAL, 30000, &r);
  SendMessageTimeoutA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(a.x, a.y), SMTO_NORMAL, 30000, &r);
  SendMessageTimeoutA(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((a.x + b.x) / 2, (a.y + b.y) / 2), SMTO_NORMAL,
                      30000, &r);
  SendMessageTimeoutA(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(b.x, b.y), SMTO_NORMAL, 30000, &r);
  SendMessageTimeoutA(view, WM_LBUTTONUP, 0, MAKELPARAM(b.x, b.y), SMTO_NORMAL, 30000, &r);
  vvdrive::Settle(view);
}

void Click(HWND view, int x, int y) {
  DWORD_PTR r;
  SendMessageTimeoutA(view, WM_MOUSEMOVE, 0, MAKELPARAM(x, y), SMTO_NORMAL, 30000, &r);
  SendMessageTimeoutA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y), SMTO_NORMAL, 30000, &r);
  SendMessageTimeoutA(view, WM_LBUTTONUP, 0, MAKELPARAM(x, y), SMTO_NORMAL, 30000, &r);
  vvdrive::Settle(view);
}

void Move(HWND view, int x, int y) {
  DWORD_PTR r;
  SendMessageTimeoutA(view, WM_MOUSEMOVE, 0, MAKELPARAM(x, y), SMTO_NORMAL, 30000, &r);
  vvdrive::Settle(view);
}

class ViewModeShellTest : public vvdrive::AnnotatingTest<> {
 protected:
  void SetUp() override {
    AnnotatingTest::SetUp();
    folder_ = vvapptest::MakeTempFolder("vv_view_mode_test");
  }
  void TearDown() override {
    AnnotatingTest::TearDown();
    for (const std::string& f : files_) DeleteFileA(f.c_str());
  }

  std::string NewDrawing(const char* name, int tilemode) {
    const std::string path = folder_ + name;
    files_.push_back(path);
    files_.push_back(path + ".VLR");
    DeleteFileA((path + ".VLR").c_str());
    EXPECT_TRUE(WriteText(path, Drawing(tilemode)));
    return path;
  }

  HWND Open(const std::string& path) {
    if (!program_.Start(path + ";/T")) return nullptr;
    if (program_.ChildFrameCount() != 1) return nullptr;
    HWND view = program_.ViewOf(program_.FirstChildFrame());
    Settled(view);
    return view;
  }

  // The view in mode i (0 to 2), settled.
  Shot InMode(HWND view, int i) {
    vvdrive::SendCommand(program_.Main(), kModes[i]);
    return Settled(view);
  }

  std::string Status() { return vvdrive::Text(GetDlgItem(program_.Main(), vvdrive::kStatusBar)); }

  std::string folder_;
  std::vector<std::string> files_;
};

// Each mode's view without the red-line, taken before it was drawn: the red-line is what
// differs. Its box's lower-left and upper-right corners lie on the diagonal at 30% and 70% of
// its length, whatever the mode shows the drawing at.
void ExpectOnTheDiagonal(const Shot& plain, const Shot& drawn, const char* when) {
  const Diagonal d = FindDiagonal(plain);
  ASSERT_GT(d.x1 - d.x0, 100) << when << ": the diagonal does not show";
  const Box b = Changed(plain, drawn);
  ASSERT_FALSE(b.Empty()) << when << ": the red-line does not show";
  const double len = d.x1 - d.x0;
  const double slack = 0.02 * len + 3;
  EXPECT_NEAR(b.left, d.x0 + 0.3 * len, slack) << when;
  EXPECT_NEAR(b.right, d.x0 + 0.7 * len, slack) << when;
  EXPECT_NEAR(b.bottom, d.RowAt(b.left), slack) << when << ": the lower-left corner is off the diagonal";
  EXPECT_NEAR(b.top, d.RowAt(b.right), slack) << when << ": the upper-right corner is off the diagonal";
}

struct Case {
  const char* name;
  int tilemode;
  int drawIn;  // the mode the ellipse is drawn in
};

class RedlineModes : public ViewModeShellTest, public ::testing::WithParamInterface<Case> {};

TEST_P(RedlineModes, EllipseOnTheDiagonalStaysOnItInEveryModeAndAfterReopening) {
  const Case c = GetParam();
  const std::string path = NewDrawing((std::string(c.name) + ".dxf").c_str(), c.tilemode);
  HWND view = Open(path);
  ASSERT_NE(view, nullptr) << "the drawing did not open";

  Shot plain[3];
  for (int i = 0; i < 3; ++i) plain[i] = InMode(view, i);
  InMode(view, c.drawIn);
  const Diagonal d = FindDiagonal(plain[c.drawIn]);
  ASSERT_GT(d.x1 - d.x0, 100) << "the diagonal does not show in " << kModeNames[c.drawIn];
  vvdrive::SendCommand(program_.Main(), kCircleTool);
  Drag(view, d.At(0.3), d.At(0.7));
  for (int i = 0; i < 3; ++i)
    ExpectOnTheDiagonal(plain[i], InMode(view, i), (std::string("drawn, ") + kModeNames[i]).c_str());

  vvdrive::Command(program_.Main(), kSaveAnnotations);
  ASSERT_TRUE(vvdrive::WaitFile(path + ".VLR")) << "the side file was not written";
  vvdrive::Settle(program_.Main());
  ASSERT_TRUE(program_.Close()) << "the close asked something or hung";

  view = Open(path);
  ASSERT_NE(view, nullptr) << "the drawing did not open again";
  for (int i = 0; i < 3; ++i)
    ExpectOnTheDiagonal(plain[i], InMode(view, i), (std::string("reopened, ") + kModeNames[i]).c_str());
}

INSTANTIATE_TEST_SUITE_P(Modes, RedlineModes,
                         ::testing::Values(Case{"model_drawn_in_extents", 1, 0}, Case{"model_drawn_in_limits", 1, 1},
                                           Case{"model_drawn_on_sheet", 1, 2}, Case{"sheet_drawn_in_model", 0, 0},
                                           Case{"sheet_drawn_on_sheet", 0, 2}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The number after "Total length: " of the status bar.
double TotalOf(const std::string& status) {
  const std::string key = "Total length: ";
  const size_t at = status.find(key);
  if (at == std::string::npos) return -1;
  return std::atof(status.c_str() + at + key.size());
}

struct Switch {
  const char* name;
  int tilemode;
  UINT first, second;  // the modes measured in
  UINT tool;           // length or area
  bool glass;          // the zoom glass taken in between, which keeps a measurement for its return
};

class MeasureAcrossModes : public ViewModeShellTest, public ::testing::WithParamInterface<Switch> {};

TEST_P(MeasureAcrossModes, MeasurementAfterASwitchStartsAtZero) {
  const Switch s = GetParam();
  const std::string path = NewDrawing((std::string(s.name) + ".dxf").c_str(), s.tilemode);
  HWND view = Open(path);
  ASSERT_NE(view, nullptr) << "the drawing did not open";
  vvdrive::SendCommand(program_.Main(), s.first);
  Settled(view);
  RECT rc;
  GetClientRect(view, &rc);
  vvdrive::SendCommand(program_.Main(), s.tool);
  Click(view, rc.right / 4, rc.bottom / 2);
  Click(view, rc.right / 2, rc.bottom / 2);
  Move(view, rc.right / 2, rc.bottom / 3);
  ASSERT_GT(TotalOf(Status()), 0) << Status();
  if (s.glass) vvdrive::SendCommand(program_.Main(), kZoomGlass);

  vvdrive::SendCommand(program_.Main(), s.second);
  Settled(view);
  vvdrive::SendCommand(program_.Main(), s.tool);
  Click(view, rc.right / 3, rc.bottom / 2);
  Move(view, rc.right / 2, rc.bottom / 2);
  EXPECT_EQ(TotalOf(Status()), 0) << Status();
}

INSTANTIATE_TEST_SUITE_P(Switches, MeasureAcrossModes,
                         ::testing::Values(
                             Switch{"model_to_paper", 1, kModelExtents, kPaperSpace, kLengthTool, false},
                             Switch{"paper_to_model", 0, kPaperSpace, kModelExtents, kLengthTool, false},
                             Switch{"extents_to_limits", 1, kModelExtents, kModelLimits, kLengthTool, false},
                             Switch{"area_model_to_paper", 1, kModelExtents, kPaperSpace, kAreaTool, false},
                             Switch{"glass_then_paper", 1, kModelExtents, kPaperSpace, kLengthTool, true}),
                         [](const ::testing::TestParamInfo<Switch>& i) { return std::string(i.param.name); });

TEST_F(ViewModeShellTest, LengthAfterATurnOfAScanStartsAtZero) {
  const std::string scan = folder_ + "turned.tif";
  files_.push_back(scan);
  files_.push_back(scan + ".VLR");
  ASSERT_TRUE(vvapptest::WriteTiff(scan, 640, 480, 255));
  HWND view = Open(scan);
  ASSERT_NE(view, nullptr) << "the scan did not open";
  RECT rc;
  GetClientRect(view, &rc);
  vvdrive::SendCommand(program_.Main(), kLengthTool);
  Click(view, rc.right / 4, rc.bottom / 2);
  Click(view, rc.right / 2, rc.bottom / 2);
  Move(view, rc.right / 2, rc.bottom / 3);
  ASSERT_GT(TotalOf(Status()), 0) << Status();
  vvdrive::SendCommand(program_.Main(), kRotate90);
  Settled(view);
  vvdrive::SendCommand(program_.Main(), kLengthTool);
  Click(view, rc.right / 3, rc.bottom / 2);
  Move(view, rc.right / 2, rc.bottom / 2);
  EXPECT_EQ(TotalOf(Status()), 0) << Status();
}

}  // namespace
