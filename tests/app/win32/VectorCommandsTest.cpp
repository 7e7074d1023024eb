// The commands a vector drawing offers, under Wine, driven as a user would: the layer dialog
// turns a layer off (the next paint lacks it) and its Cancel puts a saved setting and the
// drawing's layers back; the properties dialog shows the drawing's release and size; dark
// background and black and white change what is painted; model space to the limits; snapping to
// a line end; "Copy vectors" puts a metafile on the clipboard that replays to the drawing's
// lines; a raster region copy gives a bitmap of the selection's bounds; "#THUMB#" leaves a
// bitmap and the path on the clipboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "PointArray.h"
#include "TestData.h"
#include "tests/app/win32/DocViewFixture.h"
#include "tests/support/DxfFile.h"
#include "vector/Dwg.h"
#include "vector/ToolkitSession.h"
#include "vector/VectorResource.h"

namespace {

// A release 12 drawing: a red line on layer RED, a blue one on layer BLUE, a frame on layer 0.
std::string WriteTwoLayerDxf(const char* name) {
  const std::string path = vvtest::TempDir() + name + std::to_string(GetCurrentProcessId()) + ".dxf";
  vvtest::DxfFile f(path);
  f.HeaderR12(100.0, 100.0);
  f.g(9, "$LIMMIN").g(10, 0.0).g(20, 0.0);
  f.g(9, "$LIMMAX").g(10, 200.0).g(20, 200.0);
  f.EndSection();
  f.Section("TABLES").g(0, "TABLE").g(2, "LAYER").g(70, 3);
  for (const char* layer : {"0", "RED", "BLUE"}) {
    f.g(0, "LAYER").g(2, layer).g(70, 0);
    f.g(62, layer[0] == 'R' ? 1 : layer[0] == 'B' ? 5 : 7).g(6, "CONTINUOUS");
  }
  f.g(0, "ENDTAB").EndSection();
  f.Section("ENTITIES");
  f.Line(10.0, 10.0, 90.0, 90.0, "RED").Line(10.0, 90.0, 90.0, 10.0, "BLUE");
  f.Line(0.0, 0.0, 100.0, 0.0).Line(100.0, 0.0, 100.0, 100.0);
  f.EndSection();
  f.Close();
  return path;
}

// Steps that act on the dialog they expect to be active; a step that never finds its window
// gives up and cancels what is open, so no test waits for a person.
struct Step {
  std::function<bool(HWND)> expects;
  std::function<void(HWND)> act;
};
std::vector<Step> g_steps;
size_t g_next = 0;
int g_idle = 0;

std::string Caption(HWND h) {
  char text[256] = {};
  GetWindowTextA(h, text, sizeof text);
  return text;
}

void CALLBACK StepTimer(HWND, UINT, UINT_PTR, DWORD) {
  HWND active = GetActiveWindow();
  if (g_next < g_steps.size() && active && IsWindowVisible(active) && g_steps[g_next].expects(active)) {
    g_idle = 0;
    g_steps[g_next++].act(active);
    return;
  }
  if (++g_idle > 80 && active && active != AfxGetMainWnd()->m_hWnd) {
    g_idle = 0;
    PostMessageA(active, WM_COMMAND, IDCANCEL, 0);
  }
}

void RunWithSteps(const std::function<void()>& run, std::vector<Step> steps) {
  g_steps = std::move(steps);
  g_next = 0;
  g_idle = 0;
  const UINT_PTR timer = SetTimer(nullptr, 0, 40, &StepTimer);
  run();
  KillTimer(nullptr, timer);
  EXPECT_EQ(g_next, g_steps.size()) << "a dialog step was not reached";
}

std::function<bool(HWND)> Titled(const char* caption) {
  return [caption](HWND h) { return Caption(h) == caption; };
}

void Press(HWND dlg, int id) {
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dlg, id));
}

// Clicks a layer's line in the layer dialog's list, as the mouse would.
void ClickLayer(HWND dlg, const char* layer) {
  HWND list = GetDlgItem(dlg, IDC_DWGLAY_LIST);
  LVFINDINFOA find = {};
  find.flags = LVFI_STRING;
  find.psz = layer;
  const int item = (int)SendMessageA(list, LVM_FINDITEMA, (WPARAM)-1, (LPARAM)&find);
  ASSERT_GE(item, 0) << layer;
  LVITEMA state = {};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(list, LVM_SETITEMSTATE, (WPARAM)item, (LPARAM)&state);
  NMITEMACTIVATE click = {};
  click.hdr.hwndFrom = list;
  click.hdr.idFrom = IDC_DWGLAY_LIST;
  click.hdr.code = NM_CLICK;
  click.iItem = item;
  SendMessageA(dlg, WM_NOTIFY, IDC_DWGLAY_LIST, (LPARAM)&click);
}

class VectorApp : public CTestDocApp {
 public:
  VectorApp() : CTestDocApp(900, 700) {}
  BOOL InitInstance() override {
    if (!InitDwgToolkitOnce(GetModuleHandleA(nullptr))) return FALSE;
    return CTestDocApp::InitInstance();
  }
};

class VectorCommandsTest : public DocViewFixture {
 protected:
  void SetUp() override { OpenDrawing(new VectorApp, WriteTwoLayerDxf("vvvec")); }

  // The colours of the view's client area as the screen shows them after a paint.
  int CountPixels(COLORREF colour) {
    m_view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    vvtest::Pump(20);
    CRect client;
    m_view->GetClientRect(&client);
    HDC dc = GetDC(m_view->m_hWnd);
    int n = 0;
    for (int y = 0; y < client.bottom; y += 1)
      for (int x = 0; x < client.right; x += 1)
        if ((GetPixel(dc, x, y) & 0xFFFFFF) == colour) ++n;
    ReleaseDC(m_view->m_hWnd, dc);
    return n;
  }
  CConfig& Config() { return *GetVLRApp()->m_pConfig; }
};

const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);

TEST_F(VectorCommandsTest, LayerDialogTurnsALayerOffAndTheNextPaintLacksIt) {
  ASSERT_TRUE(m_doc->IsVector());
  ASSERT_GT(CountPixels(kRed), 20);
  ASSERT_GT(CountPixels(kBlue), 20);
  RunWithSteps([&] { m_doc->OnDwgLayers(); }, {{Titled("DWG Layers"), [](HWND dlg) {
                                                  ClickLayer(dlg, "RED");
                                                  Press(dlg, IDOK);
                                                }}});
  EXPECT_EQ(CountPixels(kRed), 0);
  EXPECT_GT(CountPixels(kBlue), 20);
  CString state;
  ASSERT_TRUE(m_doc->m_pDwg->m_userLayerStates.Lookup("RED", state));
  EXPECT_EQ(std::string(state), "OFF");
  EXPECT_EQ(std::string(Config().m_strLLSet), "< Standard >");
}

// The image (0 off, 1 on) a layer's line of the dialog's list shows.
int LayerImage(HWND dlg, const char* layer) {
  HWND list = GetDlgItem(dlg, IDC_DWGLAY_LIST);
  LVFINDINFOA find = {};
  find.flags = LVFI_STRING;
  find.psz = layer;
  LVITEMA item = {};
  item.mask = LVIF_IMAGE;
  item.iItem = (int)SendMessageA(list, LVM_FINDITEMA, (WPARAM)-1, (LPARAM)&find);
  if (item.iItem < 0) return -1;
  SendMessageA(list, LVM_GETITEMA, 0, (LPARAM)&item);
  return item.iImage;
}

// Layer "0" switched off and on again, by its own line or by "Show all": the drawing comes back,
// and each time it opens the dialog shows the layers as they are.
TEST_F(VectorCommandsTest, LayerZeroOffAndOnAgainDrawsTheDrawingAgain) {
  const COLORREF frame = RGB(0, 0, 0);
  const int framePixels = CountPixels(frame);
  ASSERT_GT(framePixels, 20);
  for (const char* how : {"line", "Show all"}) {
    SCOPED_TRACE(how);
    int shown0 = -1, shownRed = -1;
    RunWithSteps([&] { m_doc->OnDwgLayers(); }, {{Titled("DWG Layers"), [&](HWND dlg) {
                                                    shown0 = LayerImage(dlg, "0");
                                                    ClickLayer(dlg, "0");
                                                    Press(dlg, IDOK);
                                                  }}});
    EXPECT_EQ(shown0, 1);
    EXPECT_EQ(CountPixels(frame), 0);
    EXPECT_GT(CountPixels(kRed), 20);
    RunWithSteps([&] { m_doc->OnDwgLayers(); }, {{Titled("DWG Layers"), [&](HWND dlg) {
                                                    shown0 = LayerImage(dlg, "0");
                                                    shownRed = LayerImage(dlg, "RED");
                                                    if (std::string(how) == "line")
                                                      ClickLayer(dlg, "0");
                                                    else
                                                      Press(dlg, IDC_DWGLAY_SHOWALL);
                                                    Press(dlg, IDOK);
                                                  }}});
    EXPECT_EQ(shown0, 0) << "the dialog shows layer 0 off";
    EXPECT_EQ(shownRed, 1);
    EXPECT_EQ(CountPixels(frame), framePixels);
    EXPECT_GT(CountPixels(kRed), 20);
    EXPECT_GT(CountPixels(kBlue), 20);
  }
}

// The list asks for the lines it shows (a drawing may name any number of layers), and finds a
// layer for the list itself: typing a name's first letter in the list chooses that layer's line,
// and the space bar then switches it, as in a list that holds its lines.
TEST_F(VectorCommandsTest, TypingALayersFirstLetterChoosesItsLineAndSpaceSwitchesIt) {
  ASSERT_GT(CountPixels(kBlue), 20);
  int chosen = -2, image = -2;
  RunWithSteps([&] { m_doc->OnDwgLayers(); }, {{Titled("DWG Layers"), [&](HWND dlg) {
                                                  HWND list = GetDlgItem(dlg, IDC_DWGLAY_LIST);
                                                  SetFocus(list);
                                                  SendMessageA(list, WM_CHAR, 'b', 0x00300001);
                                                  chosen = (int)SendMessageA(list, LVM_GETNEXTITEM, (WPARAM)-1,
                                                                             LVNI_SELECTED);
                                                  SendMessageA(list, WM_KEYDOWN, VK_SPACE, 0x00390001);
                                                  SendMessageA(list, WM_KEYUP, VK_SPACE, 0xC0390001);
                                                  image = LayerImage(dlg, "BLUE");
                                                  Press(dlg, IDOK);
                                                }}});
  EXPECT_EQ(chosen, 2) << "the line of BLUE, the third layer";
  EXPECT_EQ(image, 0) << "BLUE shown off in the list";
  EXPECT_EQ(CountPixels(kBlue), 0);
  EXPECT_GT(CountPixels(kRed), 20);
}

TEST_F(VectorCommandsTest, CancelPutsBackASavedSettingAndTheLayersItSwitched) {
  auto savesHiddenThenCancels = [](HWND dlg) {
    Press(dlg, IDC_DWGLAY_HIDEALL);
    Press(dlg, IDC_DWGLAY_SAVE);
  };
  RunWithSteps([&] { m_doc->OnDwgLayers(); },
               {{Titled("DWG Layers"), savesHiddenThenCancels},
                {Titled("Text"),
                 [](HWND dlg) {
                   SetDlgItemTextA(dlg, 1026, "VVCancelled");
                   Press(dlg, IDOK);
                 }},
                {Titled("DWG Layers"),
                 [](HWND dlg) {
                   // The saved setting is current and has switched every layer off.
                   char chosen[64] = {};
                   GetDlgItemTextA(dlg, IDC_DWGLAY_SETTING, chosen, sizeof chosen);
                   EXPECT_STREQ(chosen, "VVCancelled");
                   Press(dlg, IDCANCEL);
                 }}});
  EXPECT_FALSE(m_doc->m_pDwg->GetLayerLists()->HasLayers("VVCancelled"));
  EXPECT_EQ(std::string(m_doc->m_pDwg->m_strCurrentLayerList), CLayerList::kStandard);
  EXPECT_TRUE(m_doc->m_pDwg->m_userLayerStates.IsEmpty());
  EXPECT_GT(CountPixels(kRed), 20);  // drawn anew with the layers back on
}

TEST_F(VectorCommandsTest, PropertiesShowTheReleaseAndTheSize) {
  std::vector<std::string> lines;
  RunWithSteps([&] { m_doc->OnProperties(); }, {{Titled("Properties"), [&lines](HWND dlg) {
                                                   HWND tree = GetDlgItem(dlg, IDC_DWGPROP_TREE);
                                                   std::function<void(HTREEITEM)> walk = [&](HTREEITEM item) {
                                                     for (; item; item = TreeView_GetNextSibling(tree, item)) {
                                                       char text[260] = {};
                                                       TVITEMA tv = {};
                                                       tv.mask = TVIF_TEXT;
                                                       tv.hItem = item;
                                                       tv.pszText = text;
                                                       tv.cchTextMax = sizeof text;
                                                       SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&tv);
                                                       lines.push_back(text);
                                                       walk(TreeView_GetChild(tree, item));
                                                     }
                                                   };
                                                   walk(TreeView_GetRoot(tree));
                                                   Press(dlg, IDOK);
                                                 }}});
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "Vector properties");
  EXPECT_EQ(lines[1], "File name: " + m_drawing);
  EXPECT_EQ(lines[3], "File type: AutoCAD R11/R12");
  EXPECT_EQ(lines[4], "Size");
  EXPECT_EQ(lines[5].rfind("Width: ", 0), 0u);
  EXPECT_NE(lines[5].find(" drawing units"), std::string::npos);
}

TEST_F(VectorCommandsTest, DarkBackgroundAndBlackAndWhiteChangeThePens) {
  const int white = CountPixels(RGB(255, 255, 255));
  ASSERT_GT(white, 1000);
  m_doc->OnDarkDwg();
  EXPECT_EQ(Config().m_nDarkDWG, 1);
  EXPECT_GT(CountPixels(RGB(0, 0, 0)), white / 2);
  m_doc->OnDarkDwg();
  m_doc->OnBwDwg();
  EXPECT_EQ(CountPixels(kRed), 0);
  EXPECT_EQ(CountPixels(kBlue), 0);
  m_doc->OnBwDwg();
  EXPECT_GT(CountPixels(kRed), 20);
}

TEST_F(VectorCommandsTest, ModelSpaceToTheLimitsAndBack) {
  m_view->SendMessage(WM_COMMAND, ID_VIEW_MODEL_LIMITS);
  EXPECT_EQ(m_doc->m_pDwg->m_nViewMode, 1);
  EXPECT_GT(CountPixels(kRed), 5);  // the limits are twice the extents: the lines are smaller
  m_view->SendMessage(WM_COMMAND, ID_VIEW_MODEL_EXTENTS);
  EXPECT_EQ(m_doc->m_pDwg->m_nViewMode, 0);
  EXPECT_GT(CountPixels(kRed), 20);
}

// The program's host, but a dialog's loop inside the pass (a missing reference's) hands the
// main window a view switch the first time the pass looks for Esc.
class SwitchInsidePassHost : public DwgHost {
 public:
  explicit SwitchInsidePassHost(DwgHost* inner) : inner_(inner) {}
  bool armed = false;
  DwgSettings Settings() override { return inner_->Settings(); }
  void SetProgress(int percent) override { inner_->SetProgress(percent); }
  void SetStatusText(const char* text) override { inner_->SetStatusText(text); }
  CString ProgramFile(const char* name) override { return inner_->ProgramFile(name); }
  CStringArray* FontSubstitutions() override { return inner_->FontSubstitutions(); }
  CString FormatNumber(double value) override { return inner_->FormatNumber(value); }
  bool StopRequested() override {
    if (armed) {
      armed = false;
      ::SendMessageA(AfxGetMainWnd()->m_hWnd, WM_COMMAND, ID_VIEW_MODEL_EXTENTS, 0);
    }
    return inner_->StopRequested();
  }

 private:
  DwgHost* inner_;
};

DWORD WINAPI SendModelExtents(LPVOID frame) {
  DWORD_PTR result;
  SendMessageTimeoutA(static_cast<HWND>(frame), WM_COMMAND, ID_VIEW_MODEL_EXTENTS, 0, SMTO_NORMAL, 30000, &result);
  return 0;
}

// A view switch that reaches the main window while the drawing is being drawn, sent by another
// program (the system hands it over when the pass looks for Esc) or handed in by a loop inside
// the pass, waits until the pass is over, and then ends with the window a switch of its own
// gives. Carried out inside the pass, its own pass found nothing and the view showed a corner.
TEST_F(VectorCommandsTest, ViewSwitchThatComesDuringAPassWaitsForIt) {
  CDwg* dwg = m_doc->m_pDwg;
  HWND frame = AfxGetMainWnd()->m_hWnd;
  ::SendMessageA(frame, WM_COMMAND, ID_VIEW_MODEL_LIMITS, 0);
  ::SendMessageA(frame, WM_COMMAND, ID_VIEW_MODEL_EXTENTS, 0);
  ASSERT_EQ(dwg->m_nViewMode, 0);
  const double scale = dwg->m_dScale, x = dwg->m_dWindowX, y = dwg->m_dWindowY;
  const struct {
    const char* from;
    bool otherThread;
  } cases[] = {{"sent by another thread", true}, {"handed in by a loop inside the pass", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    ::SendMessageA(frame, WM_COMMAND, ID_VIEW_MODEL_LIMITS, 0);
    ASSERT_EQ(dwg->m_nViewMode, 1);
    CountPixels(kRed);
    DwgHost* programs = GetDwgHost();
    SwitchInsidePassHost host(programs);
    HANDLE sender = nullptr;
    if (c.otherThread) {
      sender = CreateThread(nullptr, 0, &SendModelExtents, frame, 0, nullptr);
      ASSERT_NE(sender, nullptr);
      // The switch waits for this thread's next look into its queue, which the pass makes.
      const DWORD start = GetTickCount();
      while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) && GetTickCount() - start < 10000) Sleep(1);
      ASSERT_TRUE(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE);
      ASSERT_EQ(dwg->m_nViewMode, 1);
    } else {
      host.armed = true;
      SetDwgHost(&host);
    }
    // Past the interval between two looks for Esc: the pass's first look is due.
    Sleep(60);
    dwg->DiscardCachedBitmap(TRUE);
    m_view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    SetDwgHost(programs);
    // The switch reached the window inside the pass: the pass took it from the queue, or the
    // loop inside it handed it in.
    const bool handedIn =
        c.otherThread ? !(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) : !host.armed;
    EXPECT_TRUE(handedIn) << "the pass never looked for Esc";
    EXPECT_EQ(dwg->m_nViewMode, 1) << "the switch was carried out inside the pass";
    EXPECT_TRUE(vvtest::PumpUntil([dwg] { return dwg->m_nViewMode == 0; }, 10000)) << "the switch never came";
    if (sender) {
      EXPECT_EQ(WaitForSingleObject(sender, 10000), WAIT_OBJECT_0);
      CloseHandle(sender);
    }
    vvtest::Pump(100);
    EXPECT_EQ(dwg->m_nViewMode, 0);
    EXPECT_DOUBLE_EQ(dwg->m_dScale, scale);
    EXPECT_DOUBLE_EQ(dwg->m_dWindowX, x);
    EXPECT_DOUBLE_EQ(dwg->m_dWindowY, y);
    EXPECT_GT(CountPixels(kRed), 20);
  }
}

TEST_F(VectorCommandsTest, SnappingTakesTheNearestLineEndWithinTheSnapSize) {
  CountPixels(kRed);  // a pass gathers the snap geometry
  const auto& points = m_doc->m_pDwg->GetSnapGeometry().points;
  ASSERT_FALSE(points.empty());
  const CPoint end = points[0];
  const CPoint at = m_view->GetGraph()->DocToClient(end.x, end.y);
  Config().m_nSnapType = 1;
  Config().m_nSnapSize = 2;
  EXPECT_EQ(m_view->ClientToDocSnapped(at.x + 4, at.y - 3), end);  // within 6 pixels
  EXPECT_NE(m_view->ClientToDocSnapped(at.x + 9, at.y), end);       // beyond them
  Config().m_nSnapType = 0;
  EXPECT_EQ(m_view->ClientToDocSnapped(at.x + 4, at.y - 3), Doc(at.x + 4, at.y - 3));
}

int CALLBACK CountLines(HDC, HANDLETABLE*, METARECORD* record, int, LPARAM count) {
  if (record->rdFunction == META_LINETO) ++*reinterpret_cast<int*>(count);
  if (record->rdFunction == META_POLYLINE) *reinterpret_cast<int*>(count) += record->rdParm[0] - 1;
  return 1;
}

TEST_F(VectorCommandsTest, CopyVectorsPutsAMetafileThatReplaysToTheDrawingsLines) {
  m_view->ZoomEntire();
  m_view->SendMessage(WM_COMMAND, ID_EDIT_COPYVECTORS);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HGLOBAL data = GetClipboardData(CF_METAFILEPICT);
  ASSERT_NE(data, nullptr);
  METAFILEPICT* picture = static_cast<METAFILEPICT*>(GlobalLock(data));
  EXPECT_EQ(picture->mm, MM_TEXT);
  EXPECT_EQ(std::max(picture->xExt, picture->yExt), 4096);
  int lines = 0;
  HDC screen = GetDC(nullptr);
  EnumMetaFile(screen, picture->hMF, &CountLines, reinterpret_cast<LPARAM>(&lines));
  ReleaseDC(nullptr, screen);
  GlobalUnlock(data);
  CloseClipboard();
  EXPECT_EQ(lines, 4);
}

TEST_F(VectorCommandsTest, ThumbCommandLeavesABitmapAndThePath) {
  // Another file: the thumbnail closes the document it opens.
  const std::string other = WriteTwoLayerDxf("vvthumb");
  std::string command = "#THUMB#|" + other;
  ASSERT_TRUE(m_app->OnDDECommand(&command[0]));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  ASSERT_NE(bitmap, nullptr);
  BITMAP bm = {};
  GetObjectA(bitmap, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 128);
  EXPECT_EQ(bm.bmHeight, 128);
  HGLOBAL text = GetClipboardData(CF_TEXT);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(text))), other);
  GlobalUnlock(text);
  CloseClipboard();
  DeleteFileA(other.c_str());
}

// The points of a metafile's line and polygon records.
struct MetafileBounds {
  int points = 0;
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  void Add(int x, int y) {
    ++points;
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
};

int CALLBACK GatherBounds(HDC, HANDLETABLE*, METARECORD* record, int, LPARAM data) {
  MetafileBounds& b = *reinterpret_cast<MetafileBounds*>(data);
  const auto* parm = reinterpret_cast<const int16_t*>(record->rdParm);
  switch (record->rdFunction) {
    case META_LINETO:
    case META_MOVETO:
      b.Add(parm[1], parm[0]);
      break;
    case META_POLYLINE:
    case META_POLYGON:
      for (int i = 0; i < parm[0]; ++i) b.Add(parm[1 + 2 * i], parm[2 + 2 * i]);
      break;
    default:
      break;
  }
  return 1;
}

// Copies the view as vectors and checks every point of the copy against its picture: a stroke's
// own width beyond the border is all that may stick out.
void ExpectCopyInsideItsPicture(CWnd* view, int morePointsThan, const std::string& what) {
  view->SendMessage(WM_COMMAND, ID_EDIT_COPYVECTORS);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HGLOBAL data = GetClipboardData(CF_METAFILEPICT);
  ASSERT_NE(data, nullptr);
  METAFILEPICT* picture = static_cast<METAFILEPICT*>(GlobalLock(data));
  MetafileBounds bounds;
  HDC screen = GetDC(nullptr);
  EnumMetaFile(screen, picture->hMF, &GatherBounds, reinterpret_cast<LPARAM>(&bounds));
  ReleaseDC(nullptr, screen);
  const int width = picture->xExt, height = picture->yExt;
  GlobalUnlock(data);
  CloseClipboard();
  ASSERT_GT(bounds.points, morePointsThan) << what;
  EXPECT_GE(bounds.left, -4) << what;
  EXPECT_GE(bounds.top, -4) << what;
  EXPECT_LE(bounds.right, width + 4) << what;
  EXPECT_LE(bounds.bottom, height + 4) << what;
}

// Rays and construction lines run to the ends of the coordinate range; copied as vectors they
// stay inside the view's picture, as on the screen, instead of stretching the metafile's bounds
// so that the drawing shrinks into a corner of the pasted picture. Drawings written by another
// program (shared test data), copied to a file of the test's own.
class CopyRaysTest : public DocViewFixture {
 protected:
  void SetUp() override {}
  void CopyStaysInThePicture(const char* drawing) {
    VV_REQUIRE_TESTDATA();
    const std::string source = vvtest::TestDataPath(drawing);
    if (GetFileAttributesA(source.c_str()) == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << drawing << " absent";
    const std::string path = vvtest::TempDir() + "vvrays" + std::to_string(GetCurrentProcessId()) + ".dwg";
    ASSERT_TRUE(CopyFileA(source.c_str(), path.c_str(), FALSE));
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_NO_FATAL_FAILURE(OpenDrawing(new VectorApp, path));
    m_view->ZoomEntire();
    ExpectCopyInsideItsPicture(m_view, 1, drawing);
  }
};

// Zoomed in, the copy is the view: the lines that run on beyond it are cut at its border, not
// recorded to where they end, which would stretch the pasted picture beyond the view.
TEST_F(VectorCommandsTest, CopyVectorsOfAZoomedViewStaysInsideThePicture) {
  m_view->ZoomEntire();
  const CRect all = m_view->GetZoomRect();
  m_view->ZoomTo(CRect(all.left + all.Width() / 4, all.top + all.Height() / 4, all.right - all.Width() / 4,
                       all.bottom - all.Height() / 4));
  // The two diagonals cross the view.
  ExpectCopyInsideItsPicture(m_view, 3, "zoomed view");
}

TEST_F(CopyRaysTest, RayStaysInsideTheCopiedPicture) { CopyStaysInThePicture("dwg/2000_RAY.dwg"); }
TEST_F(CopyRaysTest, ConstructionLineStaysInsideTheCopiedPicture) {
  CopyStaysInThePicture("dwg/2000_ConstructionLine.dwg");
}

// The same on drawings another program wrote, whose entities all lie on layer "0": switched off
// and on again, the drawing comes back whole (it once stayed blank until reopened).
class SharedLayerZeroTest : public DocViewFixture {
 protected:
  void SetUp() override {}
  // The pixels the drawing puts on its white sheet, not the sheet or the view's background
  // around it (the colour of the view's corner).
  int InkPixels() {
    m_view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    vvtest::Pump(20);
    CRect client;
    m_view->GetClientRect(&client);
    HDC dc = GetDC(m_view->m_hWnd);
    int n = 0;
    for (int y = 0; y < client.bottom; y += 2)
      for (int x = 0; x < client.right; x += 2)
        if (GetPixel(dc, x, y) != RGB(255, 255, 255) && GetPixel(dc, x, y) != m_background) ++n;
    ReleaseDC(m_view->m_hWnd, dc);
    return n;
  }
  void OffAndOn(const char* drawing) {
    VV_REQUIRE_TESTDATA();
    const std::string source = vvtest::TestDataPath(drawing);
    if (GetFileAttributesA(source.c_str()) == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << drawing << " absent";
    const std::string path = vvtest::TempDir() + "vvlayer0" + std::to_string(GetCurrentProcessId()) + ".dxf";
    ASSERT_TRUE(CopyFileA(source.c_str(), path.c_str(), FALSE));
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_NO_FATAL_FAILURE(OpenDrawing(new VectorApp, path));
    // Measured from a regeneration, as every drawing after the dialog is (the first paint comes
    // from the pass that found the extents, a few pixels apart).
    m_doc->m_pDwg->DiscardCachedBitmap(TRUE);
    {
      HDC dc = GetDC(m_view->m_hWnd);
      m_background = GetPixel(dc, 0, 0);
      ReleaseDC(m_view->m_hWnd, dc);
    }
    const int all = InkPixels();
    ASSERT_GT(all, 20);
    for (const char* how : {"line", "Show all"}) {
      SCOPED_TRACE(how);
      int shown0 = -1;
      RunWithSteps([&] { m_doc->OnDwgLayers(); }, {{Titled("DWG Layers"), [&](HWND dlg) {
                                                      ClickLayer(dlg, "0");
                                                      Press(dlg, IDOK);
                                                    }}});
      const int off = InkPixels();
      EXPECT_LT(off, all / 2) << "layer 0 is off";
      RunWithSteps([&] { m_doc->OnDwgLayers(); }, {{Titled("DWG Layers"), [&](HWND dlg) {
                                                      shown0 = LayerImage(dlg, "0");
                                                      if (std::string(how) == "line")
                                                        ClickLayer(dlg, "0");
                                                      else
                                                        Press(dlg, IDC_DWGLAY_SHOWALL);
                                                      Press(dlg, IDOK);
                                                    }}});
      EXPECT_EQ(shown0, 0) << "the dialog shows layer 0 off";
      EXPECT_EQ(InkPixels(), all) << drawing;
    }
  }
  COLORREF m_background = RGB(255, 255, 255);
};

TEST_F(SharedLayerZeroTest, Entities2d) { OffAndOn("dxf/2000_entities-2d.dxf"); }
TEST_F(SharedLayerZeroTest, R10Entities) { OffAndOn("dxf/r10_entities.dxf"); }

class RasterCopyTest : public DocViewFixture {
 protected:
  void SetUp() override {
    OpenDrawing(new CTestDocApp(900, 700), vvtest::WriteWhiteBmp(("vvcopy" + std::to_string(GetCurrentProcessId()) + ".bmp").c_str(), 400, 300, 100));
  }
};

TEST_F(RasterCopyTest, RegionCopyGivesABitmapOfTheSelectionsBounds) {
  ASSERT_TRUE(m_doc->IsRaster());
  const CPoint a = m_view->GetGraph()->ImageToDoc(50, 40), b = m_view->GetGraph()->ImageToDoc(150, 100);
  CPolygon rect;
  rect.AddRect(a.x, a.y, b.x, b.y);
  CPolyPolygon* selection = new CPolyPolygon;
  selection->Add(rect, CPolyPolygon::combineUnion);
  m_doc->SetRasterSelection(selection);
  m_view->SendMessage(WM_COMMAND, ID_EDIT_COPY);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  ASSERT_NE(bitmap, nullptr);
  BITMAP bm = {};
  GetObjectA(bitmap, sizeof bm, &bm);
  CloseClipboard();
  EXPECT_NEAR(bm.bmWidth, 100, 1);
  EXPECT_NEAR(bm.bmHeight, 60, 1);
}

}  // namespace
