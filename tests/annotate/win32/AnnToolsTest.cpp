// The annotation tools under Wine: each tool makes its object from mouse messages sent to the
// view of a raster document (Shift squares and constrains, ties vertical; a click without a drag
// makes nothing; a drag moves by the integer delta and counts as a change); the annotations come
// back when the drawing is opened again; the text tool, the properties and text dialogs, the
// select tool's context menu and the view's delete commands.
#include <windows.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "AnnLayer.h"
#include "AnnObj.h"
#include "AnnResource.h"
#include "AnnotateWin.h"
#include "MainFrm.h"
#include "MeasureTools.h"
#include "TGraph.h"
#include "TextHeight.h"
#include "Tool.h"
#include "VLRApp.h"
#include "tests/app/win32/DocAppFixture.h"
#include "VLRDoc.h"
#include "VLRView.h"
#include "Vlr.h"
#include "resource.h"

namespace {

using vvtest::Pump;
using vvtest::TempDir;

class CToolsApp : public CTestDocApp {
 public:
  CToolsApp() : CTestDocApp(900, 700) {}
};

// The button AnswerMessageBox gives back for a message box. SetUp puts it back to IDYES for each
// test; a test sets another answer before the action that brings up the box.
int g_nAnswer = IDYES;
// The texts of the boxes shown so far, in order. SetUp empties the list, and a test that counts
// messages after other actions clears it again first.
std::vector<std::string> g_messages;

// Installed through AfxSetMessageBoxHook, this answers a box without opening a window, so no test
// stands waiting for a user. The box's flags are ignored, so g_nAnswer has to be a button that
// suits the question. A null text is recorded as an empty string.
int AnswerMessageBox(LPCSTR text, UINT, UINT) {
  g_messages.push_back(text ? text : "");
  return g_nAnswer;
}

// Gives each test an application with one blank drawing open and no annotations. Tools are driven
// by mouse messages in client pixels, and results are compared in document coordinates through
// Doc(), so that expectations follow whatever zoom the view has. Set() and Last() read through
// m_doc, so they follow a reopened drawing.
class AnnToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_messages.clear();
    g_nAnswer = IDYES;
    AfxSetMessageBoxHook(&AnswerMessageBox);
    // Measuring tests count on this drawing's 100 dpi: an image pixel is 25.4 / 100 = 0.254 mm on
    // the sheet.
    m_drawing = vvtest::WriteWhiteBmp("vv_ann_tools.bmp", 400, 200, 100);
    // A side file left by a run that broke off would bring its annotations into this one, while
    // the tests expect to start with no objects.
    DeleteFileA((m_drawing + ".VLR").c_str());
    m_app = new CToolsApp;
    ASSERT_TRUE(AfxWinInit(GetModuleHandleA(nullptr), nullptr, m_cmdLine, SW_SHOWNORMAL));
    ASSERT_TRUE(m_app->InitInstance());
    Open();
  }
  void TearDown() override {
    // Closing a drawing with changed annotations asks whether to save them. Most tests leave
    // changes behind, so the answer must be No before the application goes.
    g_nAnswer = IDNO;
    vvtest::DestroyTestDocApp(m_app);
    DeleteFileA((m_drawing + ".VLR").c_str());
    DeleteFileA(m_drawing.c_str());
  }

  // Also called by a test that has closed the drawing: it replaces m_view and m_doc, and pointers
  // taken from the earlier document must not be used after that. A failed ASSERT ends this method
  // only; when SetUp is the caller, the test body does not run either.
  void Open() {
    m_view = vvtest::OpenPainted(m_app, m_drawing);
    ASSERT_NE(nullptr, m_view);
    m_doc = m_view->GetDocument();
    ASSERT_NE(nullptr, m_view->GetGraph());
    ASSERT_NE(nullptr, m_doc->m_pVlr);
  }

  void Send(UINT msg, UINT keys, int x, int y) { vvtest::SendMouse(m_view, msg, keys, x, y); }
  void Drag(int x0, int y0, int x1, int y1, UINT keys = 0) { vvtest::DragMouse(m_view, x0, y0, x1, y1, keys); }

  CVlr& Set() { return *m_doc->m_pVlr; }
  // New objects go to the list's tail, so this is the one made last. The list must not be empty
  // and the cast is unchecked, hence the count and IsKindOf checks around its uses.
  CAnnObj* Last() { return static_cast<CAnnObj*>(Set().m_objects.GetTail()); }
  // Expected positions go through the view's own conversion, so they carry the same zoom, scroll
  // offset and rounding as the positions the tools store.
  CPoint Doc(int x, int y) { return m_view->GetGraph()->ClientToDoc(x, y); }

  char m_cmdLine[1] = {0};
  std::string m_drawing;
  CToolsApp* m_app = nullptr;
  CVLRDoc* m_doc = nullptr;
  CVLRView* m_view = nullptr;
};

TEST_F(AnnToolsTest, DragToolsMakeTheirObjectsOnTheCurrentLayer) {
  ASSERT_NE(nullptr, Set().GetLayer(0)) << "a new set has layer 0";
  // One drag and the end point it should give. Shift takes the shorter side for both: the
  // rectangle's drag of 30 by 10 becomes 10 by 10 and ends at (20, 20), and the circle's drag of
  // -50 by -30 becomes -30 by -30, from (200, 200) to (170, 170).
  struct Case {
    int nTool;
    CRuntimeClass* pClass;
    CPoint from, to;
    UINT keys;
    CPoint end;  // client
  } const cases[] = {
      {CTool::idAnnLine, RUNTIME_CLASS(CAnnLine), {100, 100}, {160, 130}, 0, {160, 130}},
      // Shift with |dx| = |dy|: vertical.
      {CTool::idAnnLine, RUNTIME_CLASS(CAnnLine), {100, 100}, {140, 140}, MK_SHIFT, {100, 140}},
      // Shift squares a rectangle, and keeps the drag's direction.
      {CTool::idAnnRect, RUNTIME_CLASS(CAnnRect), {10, 10}, {40, 20}, MK_SHIFT, {20, 20}},
      {CTool::idAnnCircle, RUNTIME_CLASS(CAnnCircle), {200, 200}, {150, 170}, MK_SHIFT, {170, 170}},
  };
  for (const Case& c : cases) {
    m_view->SwitchTool(c.nTool);
    // The cases share one set and their objects pile up, so each is checked against the count just
    // before its own drag.
    const int nBefore = Set().m_objects.GetCount();
    Drag(c.from.x, c.from.y, c.to.x, c.to.y, c.keys);
    ASSERT_EQ(nBefore + 1, Set().m_objects.GetCount()) << c.pClass->m_lpszClassName;
    CAnnSpan* pObj = static_cast<CAnnSpan*>(Last());
    ASSERT_TRUE(pObj->IsKindOf(c.pClass));
    EXPECT_EQ(0x000000FFu, pObj->m_crColour) << "the layer's colour";
    EXPECT_EQ(CAnnObj::fillFrame, pObj->m_nFillStyle);
    // A rectangle or circle is expected with its anchor at the upper left whichever way it was
    // dragged: the circle drawn from (200, 200) to (170, 170) has its anchor at (170, 170). A line
    // keeps its direction, with the anchor where the drag began.
    CRect client(c.from, c.end);
    if (c.nTool != CTool::idAnnLine) client.NormalizeRect();
    EXPECT_EQ(Doc(client.left, client.top), pObj->m_ptAnchor) << c.pClass->m_lpszClassName;
    EXPECT_EQ(Doc(client.right, client.bottom), pObj->GetEnd()) << c.pClass->m_lpszClassName;
  }
  EXPECT_TRUE(Set().m_bModified);
}

// A click with a drag tool, the button let go where it went down, spans nothing: no object, no
// change to save (the close would ask about a line no one sees), and no text height of nothing. A
// drag that Shift squares to nothing is the same.
TEST_F(AnnToolsTest, AClickWithoutADragMakesNothing) {
  // The two squared drags do move, by 60 pixels along one axis and 0 along the other. Shift takes
  // the shorter side, so both sides become 0 and nothing is left to draw.
  const struct {
    const char* what;
    int nTool;
    CPoint to;
    UINT keys;
  } cases[] = {
      {"line", CTool::idAnnLine, {100, 100}, 0},
      {"rectangle", CTool::idAnnRect, {100, 100}, 0},
      {"circle", CTool::idAnnCircle, {100, 100}, 0},
      {"line with Shift", CTool::idAnnLine, {100, 100}, MK_SHIFT},
      {"rectangle squared along its width", CTool::idAnnRect, {160, 100}, MK_SHIFT},
      {"circle squared along its height", CTool::idAnnCircle, {100, 160}, MK_SHIFT},
      {"text height", CTool::idAnnTextHeight, {100, 100}, 0},
  };
  CConfig* config = GetVLRApp()->m_pConfig;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_view->SwitchTool(c.nTool);
    // Flag, height and messages are set anew for each case, so a trace left by one case cannot be
    // taken for the work of the next. 1234 is only a mark that would show an overwritten height.
    Set().m_bModified = FALSE;
    config->m_nTextHeight = 1234;
    g_messages.clear();
    Drag(100, 100, c.to.x, c.to.y, c.keys);
    EXPECT_EQ(0, Set().m_objects.GetCount());
    EXPECT_FALSE(Set().m_bModified);
    EXPECT_EQ(1234, config->m_nTextHeight);
    // front() on an empty list would be an error, but the text after << is evaluated only when the
    // expectation fails, which is when there is a message.
    EXPECT_TRUE(g_messages.empty()) << g_messages.front();
  }
  // The tool stays: the next drag makes its line.
  m_view->SwitchTool(CTool::idAnnLine);
  // This line has no width, only 20 pixels of height, and must still be made: a line counts as
  // nothing only when both its extents are zero.
  Drag(100, 100, 100, 120);
  EXPECT_EQ(1, Set().m_objects.GetCount());
  EXPECT_TRUE(Set().m_bModified);
}

TEST_F(AnnToolsTest, FreehandClickMakesNothingAndEndsTheTool) {
  // Choosing the line tool first gives the pen a known tool to go back to when the click ends it.
  m_view->SwitchTool(CTool::idAnnLine);
  m_view->SwitchTool(CTool::idAnnPen);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 50, 50);
  Send(WM_LBUTTONUP, 0, 50, 50);
  EXPECT_EQ(0, Set().m_objects.GetCount());
  EXPECT_EQ(CTool::idAnnLine, m_view->GetTool()->GetToolId()) << "back to the tool before";

  // The click ended the pen, so it has to be chosen again before a real stroke can be drawn.
  m_view->SwitchTool(CTool::idAnnPen);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 50, 50);
  Send(WM_MOUSEMOVE, MK_LBUTTON, 60, 55);
  Send(WM_MOUSEMOVE, MK_LBUTTON, 70, 70);
  Send(WM_LBUTTONUP, 0, 70, 70);
  ASSERT_EQ(1, Set().m_objects.GetCount());
  CAnnFreehand* pStroke = static_cast<CAnnFreehand*>(Last());
  ASSERT_TRUE(pStroke->IsKindOf(RUNTIME_CLASS(CAnnFreehand)));
  EXPECT_EQ(Doc(50, 50), pStroke->m_ptAnchor);
  // The button is let go at (70, 70), where the last move already was, and that adds no third
  // point.
  EXPECT_EQ(2, pStroke->m_points.GetSize()) << "the two moves, after the anchor";
}

TEST_F(AnnToolsTest, PolygonEndsAtDoubleClick) {
  m_view->SwitchTool(CTool::idAnnPolygon);
  // Three clicks set the corners, with a move after each as a real mouse would make. The moves
  // only show where the next side would go and must not become corners.
  for (CPoint p : {CPoint(20, 20), CPoint(80, 20), CPoint(80, 60)}) {
    Send(WM_LBUTTONDOWN, MK_LBUTTON, p.x, p.y);
    Send(WM_LBUTTONUP, 0, p.x, p.y);
    Send(WM_MOUSEMOVE, 0, p.x + 5, p.y + 5);
  }
  // The double click falls on the last corner and closes the shape without adding to it. The three
  // corners are stored as the anchor and two further points.
  Send(WM_LBUTTONDBLCLK, MK_LBUTTON, 80, 60);
  ASSERT_EQ(1, Set().m_objects.GetCount());
  CAnnPolygon* pPolygon = static_cast<CAnnPolygon*>(Last());
  ASSERT_TRUE(pPolygon->IsKindOf(RUNTIME_CLASS(CAnnPolygon)));
  EXPECT_EQ(Doc(20, 20), pPolygon->m_ptAnchor);
  EXPECT_EQ(2, pPolygon->m_points.GetSize());
}

TEST_F(AnnToolsTest, SelectDragMovesByTheDeltaAndCountsAsChange) {
  m_view->SwitchTool(CTool::idAnnRect);
  Drag(100, 100, 200, 160);
  ASSERT_EQ(1, Set().m_objects.GetCount());
  CAnnObj* pRect = Last();
  // Taken by value, since the drag changes the object's own anchor.
  const CPoint anchor = pRect->m_ptAnchor;
  // The anchor is turned back into client pixels so that the expected place can be worked out
  // there: the press at (100, 130) and the release at (105, 137) make a delta of 5 and 7, added
  // before the conversion to document coordinates.
  const CPoint client = m_view->GetGraph()->DocToClient(anchor.x, anchor.y);
  // Drawing the rectangle set the flag already. It is cleared so that the check at the end can
  // only be met by the move.
  Set().m_bModified = FALSE;

  m_view->SwitchTool(CTool::idAnnSelect);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 100, 130);  // on the left edge
  EXPECT_EQ(pRect, Set().m_pSelected);
  Send(WM_MOUSEMOVE, MK_LBUTTON, 102, 134);  // still on the outline band: the move starts
  Send(WM_MOUSEMOVE, MK_LBUTTON, 105, 137);
  Send(WM_LBUTTONUP, 0, 105, 137);
  EXPECT_EQ(Doc(client.x + 5, client.y + 7), pRect->m_ptAnchor);
  EXPECT_EQ(0x000000FFu, pRect->m_crColour) << "the colour is back after the drag";
  EXPECT_TRUE(Set().m_bModified) << "a moved object is saved or asked about at close";

  // A click into nothing deselects.
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 400, 400);
  Send(WM_LBUTTONUP, 0, 400, 400);
  EXPECT_EQ(nullptr, Set().m_pSelected);
}

// Edit Copy takes the selected object; each Edit Paste adds an independent copy where the mouse
// is, with the same shape and colour, and leaves the clipboard as it was.
TEST_F(AnnToolsTest, CopyThenPasteTwiceGivesTwoObjectsAtTheMouse) {
  // The copy command works on the selected object, so the rectangle is drawn, then clicked on its
  // left edge with the select tool. A rectangle that is only a frame is hit on its outline.
  m_view->SwitchTool(CTool::idAnnRect);
  Drag(100, 100, 200, 160);
  m_view->SwitchTool(CTool::idAnnSelect);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 100, 130);
  Send(WM_LBUTTONUP, 0, 100, 130);
  CAnnObj* pOriginal = Set().m_pSelected;
  ASSERT_NE(nullptr, pOriginal);
  m_view->SendMessage(WM_COMMAND, ID_EDIT_COPY);
  ASSERT_TRUE(AnnHasClipboardObject());
  Set().m_bModified = FALSE;

  const CPoint targets[] = {CPoint(300, 250), CPoint(40, 320)};
  for (CPoint target : targets) {
    // ClientToScreen overwrites its argument, so it gets a copy. The paste command carries no
    // position of its own and goes by the real cursor, which must therefore be moved there, in
    // screen coordinates, before the command is sent.
    CPoint screen = target;
    m_view->ClientToScreen(&screen);
    ASSERT_TRUE(::SetCursorPos(screen.x, screen.y));
    m_view->SendMessage(WM_COMMAND, ID_EDIT_PASTE);
  }
  ASSERT_EQ(3, Set().m_objects.GetCount());
  POSITION pos = Set().m_objects.GetHeadPosition();
  // Steps over the original at the head. The pasted objects follow in the order they were pasted,
  // so the loop can walk the targets and the list side by side.
  Set().m_objects.GetNext(pos);
  for (CPoint target : targets) {
    CAnnObj* pPasted = static_cast<CAnnObj*>(Set().m_objects.GetNext(pos));
    EXPECT_NE(pOriginal, pPasted);
    EXPECT_TRUE(pPasted->IsKindOf(RUNTIME_CLASS(CAnnRect)));
    EXPECT_EQ(Doc(target.x, target.y), pPasted->m_ptAnchor);
    EXPECT_EQ(pOriginal->m_crColour, pPasted->m_crColour);
    EXPECT_EQ(pOriginal->m_nLayerId, pPasted->m_nLayerId);
  }
  EXPECT_TRUE(Set().m_bModified);
  EXPECT_TRUE(AnnHasClipboardObject()) << "pasting leaves the clipboard's data";
}

TEST_F(AnnToolsTest, AnnotationsReappearAfterCloseAndReopen) {
  m_view->SwitchTool(CTool::idAnnLine);
  Drag(30, 40, 90, 40);
  // Kept by value because the object goes with its document when that is closed.
  const CPoint anchor = Last()->m_ptAnchor;
  g_nAnswer = IDYES;
  // The document's close asks about the changed annotations.
  m_doc->OnCloseDocument();
  Pump(20);
  // Exactly one question, and it names the drawing. The answer Yes writes the side file that the
  // next Open reads.
  ASSERT_EQ(1u, g_messages.size());
  EXPECT_NE(std::string::npos, g_messages[0].find(m_drawing)) << g_messages[0];
  Open();
  ASSERT_EQ(1, Set().m_objects.GetCount());
  EXPECT_TRUE(Last()->IsKindOf(RUNTIME_CLASS(CAnnLine)));
  EXPECT_EQ(anchor, Last()->m_ptAnchor);
  // Reading annotations back in must not count as a change, or a drawing merely looked at would
  // ask to be saved.
  EXPECT_FALSE(Set().m_bModified);
}

// Reads a result dialog when it shows: its value texts, then again after the unit list is set
// to metres; then closes it.
struct DialogReading {
  // The window title to look for. A test sets it, with an empty texts list, before the dialog can
  // open.
  std::string title;
  // The values in the order read. A list that is not empty also tells the timer that the dialog
  // has been dealt with.
  std::vector<std::string> texts;
};
DialogReading g_reading;

// The mouse message that opens a result dialog does not return until the dialog closes, so the
// test cannot act on it in line. A timer can: its calls are dispatched by the dialog's own message
// loop.
void CALLBACK ReadResultDialog(HWND, UINT, UINT_PTR, DWORD) {
  HWND dlg = ::FindWindowA(nullptr, g_reading.title.c_str());
  // The timer goes on firing, before the dialog is up and perhaps after it was read, so both cases
  // leave at once.
  if (!dlg || !g_reading.texts.empty()) return;
  const int kUnit = 1401;
  auto readAll = [dlg]() {
    // A dialog need not have all three fields; those missing or empty are skipped. The length
    // dialog thus gives one text for each reading, the area dialog two.
    for (int id : {1402, 1403, 1404}) {
      char text[128] = {};
      if (::GetDlgItem(dlg, id) && ::GetDlgItemTextA(dlg, id, text, sizeof text) > 0) g_reading.texts.push_back(text);
    }
  };
  readAll();
  ::SendDlgItemMessageA(dlg, kUnit, CB_SETCURSEL, 3, 0);
  ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(kUnit, CBN_SELCHANGE), (LPARAM)::GetDlgItem(dlg, kUnit));
  // Selecting a list entry by message sends the dialog no notification, so the CBN_SELCHANGE
  // before this is sent by hand. Without it the texts would still be in the first unit.
  readAll();
  ::SendMessageA(dlg, WM_COMMAND, IDOK, 0);
}

TEST_F(AnnToolsTest, LengthInTrueMillimetresThroughTheScale) {
  // With no decimals the texts are whole numbers, which the test can work out by plain rounding.
  GetVLRApp()->m_pConfig->m_nDecimals = 0;
  Set().m_dScaleSecond = 100.0;  // 1 : 100
  m_view->SwitchTool(CTool::idLength);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 100, 100);
  Send(WM_LBUTTONUP, 0, 100, 100);
  Send(WM_MOUSEMOVE, 0, 200, 100);
  const CString status = static_cast<CMainFrame*>(m_app->m_pMainWnd)->m_wndStatusBar.GetPaneText(0);
  // With one point set, no section is finished: the total is still 0, and the way to the mouse
  // counts as the current length.
  EXPECT_EQ(0, status.Find("Total length: 0 mm, Current length: ")) << (LPCSTR)status;
  for (CPoint p : {CPoint(300, 100)}) {
    Send(WM_LBUTTONDOWN, MK_LBUTTON, p.x, p.y);
    Send(WM_LBUTTONUP, 0, p.x, p.y);
  }
  // Across a zoom and back the measurement goes on.
  m_view->SwitchTool(CTool::idZoomGlass);
  m_view->SwitchTool(CTool::idLength);
  const CMeasureTool* tool = static_cast<const CMeasureTool*>(m_view->GetTool());
  // The pointer is taken after the switch back, from the tool now current. Both points set before
  // the zoom have to be there.
  EXPECT_EQ(2, tool->GetPoints().GetSize());
  g_reading = {"Length", {}};
  // The timer must run before the double click, whose message returns only after the dialog has
  // been closed.
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &ReadResultDialog);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 300, 100);  // the double click's first click
  Send(WM_LBUTTONUP, 0, 300, 100);
  Send(WM_LBUTTONDBLCLK, MK_LBUTTON, 300, 100);
  ::KillTimer(nullptr, timer);
  ASSERT_EQ(2u, g_reading.texts.size());
  // 200 client pixels in 100 dpi image pixels, 0.254 mm each, times 100.
  const double dMm = 200.0 * m_view->GetGraph()->GetFactorX() / 2540.0 * 25.4;
  char expected[32];
  // Where a client pixel is one image pixel, dMm is 200 x 25.4 = 5080: the first text is "5080
  // mm", and the second, from 5.08 rounded to a whole number, is "5 m".
  std::snprintf(expected, sizeof expected, "%d mm", (int)(dMm + 0.5));
  EXPECT_EQ(expected, g_reading.texts[0]);
  std::snprintf(expected, sizeof expected, "%d m", (int)(dMm / 1000.0 + 0.5));
  EXPECT_EQ(expected, g_reading.texts[1]);
  EXPECT_EQ(0, GetVLRApp()->m_pConfig->m_nUnit) << "the list changes only the display";
  EXPECT_EQ(0, tool->GetPoints().GetSize()) << "cleared after the result";
}

TEST_F(AnnToolsTest, AreaNeedsThreePoints) {
  GetVLRApp()->m_pConfig->m_nDecimals = 0;
  m_view->SwitchTool(CTool::idArea);
  // The same steps run first with two points, where no dialog may come, and then with three. The
  // first round would mean nothing if the steps themselves could not open the dialog, which the
  // second round shows they can.
  for (int round = 0; round < 2; ++round) {
    g_reading = {"Area", {}};
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &ReadResultDialog);
    const std::vector<CPoint> points = round == 0 ? std::vector<CPoint>{{50, 50}, {150, 50}}
                                                  : std::vector<CPoint>{{50, 50}, {150, 50}, {150, 150}};
    for (CPoint p : points) {
      Send(WM_LBUTTONDOWN, MK_LBUTTON, p.x, p.y);
      Send(WM_LBUTTONUP, 0, p.x, p.y);
    }
    Send(WM_LBUTTONDOWN, MK_LBUTTON, points.back().x, points.back().y);
    Send(WM_LBUTTONDBLCLK, MK_LBUTTON, points.back().x, points.back().y);
    // In the first round no dialog loop runs the timer, so messages are pumped here to let it
    // fire. Otherwise the list would be empty just because nobody had looked.
    Pump(120);
    ::KillTimer(nullptr, timer);
    if (round == 0) {
      EXPECT_TRUE(g_reading.texts.empty()) << "two points give no area";
    } else {
      // Two values, each read in millimetres and then in metres: entries 0 and 2 are the area in
      // either unit, entry 1 is a length.
      ASSERT_EQ(4u, g_reading.texts.size());
      EXPECT_NE(std::string::npos, g_reading.texts[0].find(" mm\xB2")) << g_reading.texts[0];
      EXPECT_NE(std::string::npos, g_reading.texts[1].find(" mm")) << g_reading.texts[1];
      EXPECT_NE(std::string::npos, g_reading.texts[2].find(" m\xB2")) << g_reading.texts[2];
    }
  }
}

// Answers the distance dialog when it shows: first with a distance too small to take (the dialog
// must stay), then with the text of g_distanceText in metres. Takes the scale shown for review.
std::string g_distanceText;
// Counts the timer calls that found the distance dialog: call 0 types the distance that is too
// small, call 1 the real one, and later calls type nothing.
int g_nDialogRounds = 0;
// Set when the dialog is found again after OK was pressed on the small distance, which proves that
// the press did not close it.
bool g_bStayedOpen = false;
bool g_bReviewed = false;

// Runs from a timer while the scale tool's click is held up in its dialogs. The window with the
// stored scale comes after the distance has been accepted, and must be closed here too, or the
// click would never return.
void CALLBACK AnswerDistanceDialog(HWND, UINT, UINT_PTR, DWORD) {
  if (HWND review = ::FindWindowA(nullptr, "Original scale")) {
    g_bReviewed = true;
    ::SendMessageA(review, WM_COMMAND, IDOK, 0);
    return;
  }
  HWND dlg = ::FindWindowA(nullptr, "Enter the distance between the points");
  if (!dlg) return;
  const int kEdit = 1400, kUnit = 1401;
  if (g_nDialogRounds == 0) {
    ::SetDlgItemTextA(dlg, kEdit, "0,00001");
    ::SendMessageA(dlg, WM_COMMAND, IDOK, 0);
  } else if (g_nDialogRounds == 1) {
    g_bStayedOpen = true;
    ::SetDlgItemTextA(dlg, kEdit, g_distanceText.c_str());
    ::SendDlgItemMessageA(dlg, kUnit, CB_SETCURSEL, 3, 0);
    ::SendMessageA(dlg, WM_COMMAND, IDOK, 0);
  }
  ++g_nDialogRounds;
}

TEST_F(AnnToolsTest, ScaleCheckOffersAndStoresTheScale) {
  GetVLRApp()->m_pConfig->m_nDecimals = 0;
  // The tool that the scale check is to go back to at its end.
  m_view->SwitchTool(CTool::idAnnLine);
  m_view->SwitchTool(CTool::idScaleCheck);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 100, 100);
  Send(WM_LBUTTONUP, 0, 100, 100);
  Send(WM_MOUSEMOVE, 0, 300, 100);
  const CString status = static_cast<CMainFrame*>(m_app->m_pMainWnd)->m_wndStatusBar.GetPaneText(0);
  EXPECT_EQ(0, status.Find("Length: ")) << (LPCSTR)status;
  // 200 client pixels on the sheet (100 dpi image pixels of 0.254 mm); a true distance 100 times
  // that, typed in metres with a decimal comma.
  const double dSheetMm = 200.0 * m_view->GetGraph()->GetFactorX() / 2540.0 * 0.254;
  // Where a client pixel is one image pixel, the sheet length is 50.8 mm. The text is then 50.8 x
  // 100 / 1000 = 5.08 metres, typed as "5,080000", and the tool should arrive at 5080 / 50.8 =
  // 100.
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", dSheetMm * 100.0 / 1000.0);
  g_distanceText = text;
  for (char& ch : g_distanceText)
    if (ch == '.') ch = ',';
  g_nDialogRounds = 0;
  g_bStayedOpen = false;
  g_bReviewed = false;
  g_messages.clear();
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &AnswerDistanceDialog);
  // The second point opens the distance dialog, and this call comes back only after the timer has
  // answered each window.
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 300, 100);
  ::KillTimer(nullptr, timer);
  EXPECT_TRUE(g_bStayedOpen) << "a distance of 0,00001 is not taken";
  // Only the question about the scale is a message box; refusing the small distance shows none.
  // The hook's Yes lets the new scale be stored.
  ASSERT_EQ(1u, g_messages.size());
  EXPECT_EQ("The scale was calculated to 1 : 100, it is currently 1 : 1.\nDo you want to change the scale to the "
            "calculated value?",
            g_messages[0]);
  EXPECT_EQ(1.0, Set().m_dScaleFirst);
  // The typed distance was rounded to six decimals, so the scale calculated from it may differ
  // slightly from 100.
  EXPECT_NEAR(100.0, Set().m_dScaleSecond, 0.01);
  EXPECT_EQ(0, Set().m_nScaleUnit);
  EXPECT_TRUE(Set().m_bModified);
  EXPECT_TRUE(g_bReviewed) << "the stored scale is shown in the scale dialog";
  EXPECT_EQ(CTool::idAnnLine, m_view->GetTool()->GetToolId()) << "the tool ends";
}

TEST_F(AnnToolsTest, MeasuringCommandsOfTheView) {
  m_view->SwitchTool(CTool::idArea);
  for (CPoint p : {CPoint(50, 50), CPoint(150, 50), CPoint(150, 150)}) {
    Send(WM_LBUTTONDOWN, MK_LBUTTON, p.x, p.y);
    Send(WM_LBUTTONUP, 0, p.x, p.y);
  }
  const CMeasureTool* tool = static_cast<const CMeasureTool*>(m_view->GetTool());
  // Undo takes back the last point only, leaving 2 of 3, while cancel drops them all. Both leave
  // the tool current, so the pointer taken above stays good.
  m_view->SendMessage(WM_COMMAND, ID_MEASURE_UNDO);
  EXPECT_EQ(2, tool->GetPoints().GetSize());
  m_view->SendMessage(WM_COMMAND, ID_MEASURE_CANCEL);
  EXPECT_EQ(0, tool->GetPoints().GetSize());

  g_messages.clear();
  // The command explains itself in a message box before it switches to the scale check, so the
  // answer has to be OK.
  g_nAnswer = IDOK;
  m_view->SendMessage(WM_COMMAND, ID_TOOLS_CHECKSCALE);
  ASSERT_EQ(1u, g_messages.size());
  EXPECT_EQ(0u, g_messages[0].find("To let the computer calculate the scale"));
  EXPECT_EQ(CTool::idScaleCheck, m_view->GetTool()->GetToolId());
}

// Drives the layer dialogs by a list of steps: each step waits for its window (the list, or the
// dialog of one layer) and then posts a button press, naming the layer first when it is one.
struct LayerStep {
  // The title of the window the step waits for: kList or kEditor.
  const char* window;
  int nButton;
  // Null for steps that only press a button, as those in the list do.
  const char* name;
};
std::vector<LayerStep> g_steps;
size_t g_nStep = 0;

void CALLBACK DriveLayerDialogs(HWND, UINT, UINT_PTR, DWORD) {
  if (g_nStep >= g_steps.size()) return;
  const LayerStep& step = g_steps[g_nStep];
  HWND editor = ::FindWindowA(nullptr, "Create/Edit Annotation layers");
  HWND dlg = ::FindWindowA(nullptr, step.window);
  // While the layer editor is open, the list behind it can still be found by its title. A step
  // meant for the list has to wait until the editor has gone.
  if (!dlg || (editor && dlg != editor)) return;
  if (step.name) ::SetDlgItemTextA(dlg, IDC_ANN_NAME, step.name);
  ::PostMessageA(dlg, WM_COMMAND, step.nButton, 0);
  // The press above is posted, not sent, so this line runs at once. A sent press that opens the
  // editor would not return until the editor closed, and the timer, firing meanwhile, would take
  // the same step again.
  ++g_nStep;
}

// The dialog is modal, so this returns only when a step closes the list. The last step must
// therefore press OK or Cancel there.
void RunLayerDialog(CVlr& set, std::vector<LayerStep> steps) {
  g_steps = std::move(steps);
  g_nStep = 0;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 40, &DriveLayerDialogs);
  AnnEditLayers(set, AfxGetMainWnd());
  ::KillTimer(nullptr, timer);
}

const char* const kList = "Annotation layers";
const char* const kEditor = "Create/Edit Annotation layers";

TEST_F(AnnToolsTest, LayersCreatedInOneSessionGetDistinctIds) {
  RunLayerDialog(Set(), {{kList, IDC_ANN_NEW, nullptr},
                         {kEditor, IDOK, "A"},
                         {kList, IDC_ANN_NEW, nullptr},
                         {kEditor, IDOK, "B"},
                         {kList, IDOK, nullptr}});
  // All five steps were used, so both editors and the final OK were really reached.
  EXPECT_EQ(5u, g_nStep);
  // Layer 0 and the two new ones. B is created while A is known only to the open dialog, so its id
  // must allow for the dialog's own layers, not just those of the set. The layer created last
  // becomes the current one.
  ASSERT_EQ(3, Set().m_layers.GetCount());
  EXPECT_STREQ("A", Set().GetLayer(1)->m_strName);
  EXPECT_STREQ("B", Set().GetLayer(2)->m_strName);
  EXPECT_EQ(2, Set().m_nCurrentLayer);
  EXPECT_TRUE(Set().m_bModified);
}

TEST_F(AnnToolsTest, HideAllAndCancel) {
  RunLayerDialog(Set(), {{kList, IDC_ANN_HIDE_ALL, nullptr}, {kList, IDCANCEL, nullptr}});
  EXPECT_EQ(1u, Set().GetLayer(0)->m_nVisible) << "Cancel undoes the dialog's edits";
  EXPECT_FALSE(Set().m_bModified);
  // Layer 0 is the only one, so Remove is refused with a message and the layer is still there to
  // be hidden. This time OK stores the edit that Cancel dropped above.
  RunLayerDialog(Set(), {{kList, IDC_ANN_REMOVE, nullptr}, {kList, IDC_ANN_HIDE_ALL, nullptr}, {kList, IDOK, nullptr}});
  EXPECT_EQ(0u, Set().GetLayer(0)->m_nVisible);
  ASSERT_EQ(1u, g_messages.size());
  EXPECT_EQ("The last layer can not be deleted!", g_messages[0]);
}

TEST_F(AnnToolsTest, TextHeightFromADraggedLine) {
  GetVLRApp()->m_pConfig->m_nDecimals = 0;
  m_view->SwitchTool(CTool::idAnnTextHeight);
  g_messages.clear();
  Drag(100, 100, 100, 150);
  // The line's length on the sheet is kept; reported as 50 client pixels in 100 dpi image pixels
  // of 0.254 mm, at 1 : 1.
  EXPECT_EQ(-(Doc(100, 150).y - Doc(100, 100).y), GetVLRApp()->m_pConfig->m_nTextHeight);
  // Where a client pixel is one image pixel, this is 50 x 0.254 = 12.7 mm, reported as 13. The
  // height itself is kept as a negative number: the sign marks a length on the sheet, and a
  // positive height is in true millimetres.
  const int nMm = (int)(50.0 * m_view->GetGraph()->GetFactorY() / 2540.0 * 0.254 + 0.5);
  ASSERT_EQ(1u, g_messages.size());
  EXPECT_EQ("The text height is now set to " + std::to_string(nMm) + " mm.", g_messages[0]);
  EXPECT_EQ(0, Set().m_objects.GetCount());
}

// A text placed now keeps its size on the sheet when the scale is calibrated afterwards; a text
// of an older side file, in true millimetres, is drawn through the scale of the moment as before.
TEST_F(AnnToolsTest, CalibratingLeavesPlacedTextsAlone) {
  AnnLogFont font{};
  std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "Arial");
  font.lfWeight = 400;
  // The drawing's 100 dpi in document units. It makes the height of -254000 below 254000 / 2540 =
  // 100 image pixels, which is 25.4 mm.
  ASSERT_EQ(2540.0, m_view->GetGraph()->GetImageScale());
  // 100 pixels of 100 dpi: 25.4 mm at 1 : 1, both.
  CAnnText* pPlaced = new CAnnText(Doc(50, 50), "Placed", font, -254000, 0, 0);
  CAnnText* pOlder = new CAnnText(Doc(50, 200), "Older", font, 25, 0, 0);
  Set().Add(pPlaced);
  Set().Add(pOlder);
  // m_rcLast holds the rectangle of the last drawing, so the view must be painted at once before
  // the heights are read.
  auto drawnHeights = [&] {
    m_view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Pump(20);
    return std::make_pair(pPlaced->m_rcLast.Height(), pOlder->m_rcLast.Height());
  };
  const auto atOne = drawnHeights();
  // The comparisons below allow two or three pixels, which would say little about texts only a few
  // pixels high.
  ASSERT_GT(atOne.first, 4);
  EXPECT_NEAR(atOne.first, atOne.second * 25.4 / 25, 2) << "25.4 and 25 mm";
  Set().m_dScaleSecond = 0.5;  // calibrated: one millimetre of the sheet is half a real one
  const auto calibrated = drawnHeights();
  EXPECT_EQ(atOne.first, calibrated.first) << "the placed text keeps its size";
  // At 1 : 0.5 a true height of 25 mm takes 50 mm on the sheet, so the older text is drawn twice
  // as high.
  EXPECT_NEAR(2 * atOne.second, calibrated.second, 3) << "the older text grows with the scale, as it did";
  EXPECT_EQ(-254000, pPlaced->m_nHeight) << "no conversion stored back";
  EXPECT_EQ(25, pOlder->m_nHeight);
  // The rectangle left by drawing is in client pixels, and a point just inside its corner must
  // find the text.
  EXPECT_EQ(pPlaced, Set().HitTest(*m_view->GetGraph(), pPlaced->m_rcLast.left + 1, pPlaced->m_rcLast.top + 1));
}

// Drives modal windows by a list of steps: each step waits until a window of its class and title
// is up and enabled (not behind a dialog of its own) and then acts on it.
struct WindowStep {
  const char* className;  // null for any
  const char* title;      // null for any
  // Called once with the window found. It may capture a test's local variables by reference, since
  // RunWindows waits for the steps before it returns.
  std::function<void(HWND)> act;
};
std::vector<WindowStep> g_windowSteps;
size_t g_nWindowStep = 0;

void CALLBACK DriveWindows(HWND, UINT, UINT_PTR, DWORD) {
  if (g_nWindowStep >= g_windowSteps.size()) return;
  const WindowStep& step = g_windowSteps[g_nWindowStep];
  HWND hWnd = ::FindWindowA(step.className, step.title);
  // A window with a modal dialog of its own is disabled. Without this test, a step for the outer
  // dialog could act while the inner one is still open.
  if (!hWnd || !::IsWindowEnabled(hWnd)) return;
  // Counted before acting: the action may send a message that runs a message loop, in which the
  // timer fires again and would otherwise start the same step twice.
  ++g_nWindowStep;
  step.act(hWnd);
}

// Runs the action (which opens the windows) with the steps driving them; the number of steps
// taken.
size_t RunWindows(const std::function<void()>& action, std::vector<WindowStep> steps) {
  g_windowSteps = std::move(steps);
  g_nWindowStep = 0;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 40, &DriveWindows);
  action();
  // Commands of a context menu arrive after the menu has closed.
  vvtest::PumpUntil([] { return g_nWindowStep >= g_windowSteps.size(); }, 60000);
  // The last step usually posts its press, so the messages it sets off are given time to be
  // handled before the caller looks at the result.
  Pump(40);
  ::KillTimer(nullptr, timer);
  // If a window never shows, the wait above runs to its limit and the count stays below the number
  // of steps. Callers compare it, even with 0 where no window may open.
  return g_nWindowStep;
}

// The buffer starts out zeroed, so a control that is not there gives an empty string; longer texts
// are cut at 255 characters.
std::string ItemText(HWND hDlg, int nId) {
  char text[256] = {};
  ::GetDlgItemTextA(hDlg, nId, text, sizeof text);
  return text;
}

// Posted so that the step returns before the dialog closes or opens another window. Texts set by
// the step are sent directly, so they are in place when the press is handled.
void Press(HWND hDlg, int nId) { ::PostMessageA(hDlg, WM_COMMAND, nId, 0); }

const char* const kTextDialog = "Enter annotation text";
const char* const kPropsDialog = "Annotation properties";

TEST_F(AnnToolsTest, TextToolPlacesTheTextOfTheDialog) {
  CConfig* config = GetVLRApp()->m_pConfig;
  config->m_nDecimals = 0;
  config->m_nUnit = 1;  // cm
  // A positive height is in millimetres: 12 mm is 1.2 cm, which without decimals shows as "1 cm".
  config->m_nTextHeight = 12;
  m_view->SwitchTool(CTool::idAnnText);
  std::string shownHeight, shownFont;
  const size_t nSteps = RunWindows([&] { Send(WM_LBUTTONDOWN, MK_LBUTTON, 120, 80); },
                                   {{nullptr, kTextDialog,
                                     [&](HWND dlg) {
                                       shownHeight = ItemText(dlg, IDC_ANN_HEIGHT);
                                       shownFont = ItemText(dlg, IDC_ANN_FONT_NAME);
                                       Press(dlg, IDOK);  // no text yet: the dialog stays
                                     }},
                                    {nullptr, kTextDialog, [](HWND dlg) {
                                       ::SetDlgItemTextA(dlg, IDC_ANN_TEXT, "Gate\r\nNorth");
                                       ::SetDlgItemTextA(dlg, IDC_ANN_HEIGHT, "2,5");
                                       // Typed without a unit, "2,5" is read in the default unit,
                                       // centimetres, which makes 25 mm. The comma serves as the
                                       // decimal point.
                                       Press(dlg, IDOK);
                                     }}});
  EXPECT_EQ(2u, nSteps);
  EXPECT_EQ("1 cm", shownHeight) << "the default height in the default unit";
  EXPECT_EQ("Arial Regular", shownFont);
  ASSERT_EQ(1, Set().m_objects.GetCount());
  CAnnText* pText = static_cast<CAnnText*>(Last());
  ASSERT_TRUE(pText->IsKindOf(RUNTIME_CLASS(CAnnText)));
  EXPECT_STREQ("Gate\r\nNorth", pText->m_strText);
  // Holds what the height conversions need to know of this view, so the expected height comes from
  // the same scale as the stored one.
  AnnTextMeasure m;
  ASSERT_TRUE(AnnTextMeasureOf(m_view, m));
  // 2,5 cm typed, kept as that length on the sheet at 1 : 1.
  EXPECT_EQ(AnnTextHeightOnDrawing(25, m), pText->m_nHeight);
  EXPECT_NEAR(25.0, AnnTextHeightMm(pText->m_nHeight, m), 0.01);
  EXPECT_STREQ("Arial", pText->GetFaceName());
  EXPECT_EQ(400, pText->m_logFont.lfWeight);
  EXPECT_EQ(0x000000FFu, pText->m_crColour) << "the layer's colour";
  EXPECT_EQ(Set().m_nCurrentLayer, pText->m_nLayerId);
  EXPECT_EQ(Doc(120, 80), pText->m_ptAnchor);
  EXPECT_EQ(pText->m_nHeight, config->m_nTextHeight) << "the next text starts from this height";
  EXPECT_EQ(CTool::idAnnText, m_view->GetTool()->GetToolId());
}

TEST_F(AnnToolsTest, CancelledTextDialogEndsTheTextTool) {
  CConfig* config = GetVLRApp()->m_pConfig;
  config->m_nDecimals = 0;
  config->m_nUnit = 3;  // m: each press of the spin is a metre
  config->m_nTextHeight = 12;
  m_view->SwitchTool(CTool::idAnnLine);
  m_view->SwitchTool(CTool::idAnnText);
  std::vector<std::string> shown;
  const size_t nSteps = RunWindows([&] { Send(WM_LBUTTONDOWN, MK_LBUTTON, 120, 80); },
                                   {{nullptr, kTextDialog, [&](HWND dlg) {
                                       shown.push_back(ItemText(dlg, IDC_ANN_HEIGHT));
                                       ::SendDlgItemMessageA(dlg, IDC_ANN_HEIGHT, WM_KEYDOWN, VK_UP, 0);
                                       // 12 mm and one press upwards are 1012 mm, shown as "1 m".
                                       // Of the two presses downwards that follow, the second
                                       // would go below zero, and the height stops at its least
                                       // value.
                                       shown.push_back(ItemText(dlg, IDC_ANN_HEIGHT));
                                       ::SendDlgItemMessageA(dlg, IDC_ANN_HEIGHT, WM_KEYDOWN, VK_DOWN, 0);
                                       ::SendDlgItemMessageA(dlg, IDC_ANN_HEIGHT, WM_KEYDOWN, VK_DOWN, 0);
                                       shown.push_back(ItemText(dlg, IDC_ANN_HEIGHT));
                                       Press(dlg, IDCANCEL);
                                     }}});
  EXPECT_EQ(1u, nSteps);
  EXPECT_EQ((std::vector<std::string>{"0 m", "1 m", "0 m"}), shown) << "12 mm, 1012 mm, then the least height";
  EXPECT_EQ(0, Set().m_objects.GetCount());
  // The dialog's height was changed by the spin, yet Cancel leaves the default for new texts as it
  // was.
  EXPECT_EQ(12, config->m_nTextHeight);
  EXPECT_EQ(CTool::idAnnLine, m_view->GetTool()->GetToolId()) << "back to the tool before";
}

// The dialog may not be shown yet when it is found, so the controls' own style tells.
bool HasVisibleStyle(HWND hDlg, int nId) {
  const HWND hItem = ::GetDlgItem(hDlg, nId);
  // IsWindowVisible would also ask whether the parent is visible, so only the control's own style
  // bit is read. A control that does not exist counts as hidden.
  return hItem && (::GetWindowLongA(hItem, GWL_STYLE) & WS_VISIBLE) != 0;
}

TEST_F(AnnToolsTest, FontDialogOfTheTextOffersNoSize) {
  GetVLRApp()->m_pConfig->m_nTextHeight = 12;
  m_view->SwitchTool(CTool::idAnnText);
  // Both start with the value that would fail the test, so a step that never ran cannot pass for a
  // good result.
  bool bSizeShown = true, bFaceShown = false;
  const size_t nSteps =
      RunWindows([&] { Send(WM_LBUTTONDOWN, MK_LBUTTON, 120, 80); },
                 {{nullptr, kTextDialog, [](HWND dlg) { Press(dlg, IDC_ANN_SELECT_FONT); }},
                  {nullptr, "Font",
                   [&](HWND dlg) {
                     bSizeShown = HasVisibleStyle(dlg, cmb3) || HasVisibleStyle(dlg, stc3);
                     bFaceShown = HasVisibleStyle(dlg, cmb1);
                     Press(dlg, IDOK);
                   }},
                  {nullptr, kTextDialog, [&](HWND dlg) { Press(dlg, IDCANCEL); }}});
  EXPECT_EQ(3u, nSteps);
  EXPECT_FALSE(bSizeShown) << "a text's size comes from its height";
  EXPECT_TRUE(bFaceShown);
  EXPECT_EQ(0, Set().m_objects.GetCount());
}

// A rectangle from (100, 100) to (200, 160) and a line from (250, 50) to (350, 50), the rectangle
// selected with the select tool current.
class AnnEditTest : public AnnToolsTest {
 protected:
  void SetUp() override {
    AnnToolsTest::SetUp();
    m_view->SwitchTool(CTool::idAnnRect);
    Drag(100, 100, 200, 160);
    m_view->SwitchTool(CTool::idAnnLine);
    Drag(250, 50, 350, 50);
    ASSERT_EQ(2, Set().m_objects.GetCount());
    // Objects stand in the order they were drawn: the rectangle at the head, the line at the tail.
    m_rect = static_cast<CAnnObj*>(Set().m_objects.GetHead());
    m_line = Last();
    m_view->SwitchTool(CTool::idAnnSelect);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 100, 130);
    Send(WM_LBUTTONUP, 0, 100, 130);
    ASSERT_EQ(m_rect, Set().m_pSelected);
    // Drawing the two objects set the flag; it is cleared so that a test sees only the changes of
    // its own commands.
    Set().m_bModified = FALSE;
  }

  // Sent, not posted: it returns when the handler is done. A command that opens a dialog therefore
  // has to run inside RunWindows.
  void Command(UINT nId) { m_view->SendMessage(WM_COMMAND, nId); }

  // The set owns both objects. Once a test has deleted one, its pointer must not be followed.
  CAnnObj* m_rect = nullptr;
  CAnnObj* m_line = nullptr;
};

TEST_F(AnnEditTest, PropertiesDialogStoresColourAndFillOnOkOnly) {
  bool bFrameChecked = false;
  RunWindows([&] { Command(ID_ANNOTATION_PROPERTIES); },
             {{nullptr, kPropsDialog, [&](HWND dlg) {
                 bFrameChecked = ::IsDlgButtonChecked(dlg, IDC_ANN_FILL_FIRST) == BST_CHECKED;
                 ::SendDlgItemMessageA(dlg, IDC_ANN_FILL_LAST, BM_CLICK, 0, 0);
                 // The last fill was chosen just before, so Cancel has a real edit to throw away.
                 Press(dlg, IDCANCEL);
               }}});
  EXPECT_TRUE(bFrameChecked) << "style -2 is the first radio";
  EXPECT_EQ(CAnnObj::fillFrame, m_rect->m_nFillStyle);
  EXPECT_FALSE(Set().m_bModified) << "Cancel changes nothing";

  // The system's colour dialog takes the colour by its red, green and blue fields.
  const size_t nSteps = RunWindows([&] { Command(ID_ANNOTATION_PROPERTIES); },
                                   {{nullptr, kPropsDialog, [](HWND dlg) {
                                       ::SendDlgItemMessageA(dlg, IDC_ANN_FILL_LAST, BM_CLICK, 0, 0);
                                       // Opens the system's colour dialog on top of this one. The
                                       // third step then waits until the properties dialog is
                                       // enabled again before it presses OK.
                                       Press(dlg, IDC_ANN_SELECT_COLOUR);
                                     }},
                                    {"#32770", "Color", [](HWND dlg) {
                                       ::SetDlgItemTextA(dlg, 706, "0");
                                       ::SetDlgItemTextA(dlg, 707, "128");
                                       ::SetDlgItemTextA(dlg, 708, "255");
                                       Press(dlg, IDOK);
                                     }},
                                    {nullptr, kPropsDialog, [](HWND dlg) { Press(dlg, IDOK); }}});
  EXPECT_EQ(3u, nSteps);
  EXPECT_EQ(5, m_rect->m_nFillStyle) << "\"Diagonal cr&osses\"";
  EXPECT_EQ((DWORD)RGB(0, 128, 255), m_rect->m_crColour);
  EXPECT_TRUE(Set().m_bModified) << "an edited object is saved or asked about at close";
}

TEST_F(AnnEditTest, LineHasNoFillToChoose) {
  Set().m_pSelected = m_line;
  bool bAnyEnabled = false;
  RunWindows([&] { Command(ID_ANNOTATION_PROPERTIES); },
             {{nullptr, kPropsDialog, [&](HWND dlg) {
                 // All the fill choices are looked at, since a single enabled one would let a line
                 // take a fill.
                 for (int nId = IDC_ANN_FILL_FIRST; nId <= IDC_ANN_FILL_LAST; ++nId)
                   bAnyEnabled = bAnyEnabled || ::IsWindowEnabled(::GetDlgItem(dlg, nId));
                 Press(dlg, IDOK);
               }}});
  EXPECT_FALSE(bAnyEnabled);
  EXPECT_EQ(CAnnObj::fillFrame, m_line->m_nFillStyle);
  // OK counts as a change even though nothing was edited here.
  EXPECT_TRUE(Set().m_bModified);
}

// The right button over an object selects it and opens the menu; its items are the view's
// commands, picked here by their mnemonics.
TEST_F(AnnEditTest, ContextMenuDeletesAndEditsTheObjectUnderTheMouse) {
  // Filled by the menu step and read after it. It is outside the lambda because each picked menu
  // overwrites the same list.
  std::vector<std::string> items;
  auto pick = [&items](char key) {
    // "#32768" is the system's window class for menus. Such a window has no title to search by,
    // and it gives its menu handle in answer to MN_GETHMENU. The posted character then picks the
    // item by its mnemonic, as a key press would.
    return WindowStep{"#32768", nullptr, [&items, key](HWND menu) {
                        HMENU hMenu = (HMENU)::SendMessageA(menu, 0x01E1 /* MN_GETHMENU */, 0, 0);
                        items.clear();
                        for (int i = 0; i < ::GetMenuItemCount(hMenu); ++i) {
                          char text[64] = {};
                          ::GetMenuStringA(hMenu, i, text, sizeof text, MF_BYPOSITION);
                          items.push_back(text);
                        }
                        ::PostMessageA(menu, WM_CHAR, key, 0);
                      }};
  };
  EXPECT_EQ(2u, RunWindows([&] { Send(WM_RBUTTONUP, 0, 300, 50); },
                           {pick('p'), {nullptr, kPropsDialog, [](HWND dlg) {
                              ::SendDlgItemMessageA(dlg, IDC_ANN_FILL_FIRST, BM_CLICK, 0, 0);
                              Press(dlg, IDOK);
                            }}}));
  // The empty entry is the separator, which has no text.
  EXPECT_EQ((std::vector<std::string>{"&Delete", "&Properties", "", "&Copy", "P&aste"}), items);
  EXPECT_EQ(m_line, Set().m_pSelected) << "the object under the mouse";
  EXPECT_TRUE(Set().m_bModified);

  // (150, 100) lies on the rectangle's top edge while the line is still selected, so the right
  // button has to move the selection before Delete acts.
  EXPECT_EQ(1u, RunWindows([&] { Send(WM_RBUTTONUP, 0, 150, 100); }, {pick('d')}));
  ASSERT_EQ(1, Set().m_objects.GetCount());
  EXPECT_EQ(m_line, Set().m_objects.GetHead()) << "the rectangle under the mouse went";
  EXPECT_EQ(nullptr, Set().m_pSelected);

  // Beside every object with none selected there is no menu.
  EXPECT_EQ(0u, RunWindows([&] { Send(WM_RBUTTONUP, 0, 500, 400); }, {pick('d')}));
  EXPECT_EQ(1, Set().m_objects.GetCount());
}

// What a menu item shows after the view's update handler.
class CRecordedCmdUI : public CCmdUI {
 public:
  void Enable(BOOL bOn) override {
    m_bEnabled = bOn;
    // The base class is not called, as there is no menu or button behind this object. The flag
    // tells DoUpdate that a handler has decided.
    m_bEnableChanged = TRUE;
  }
  // Starts as enabled, so a handler that never calls Enable is read as leaving the command on.
  BOOL m_bEnabled = TRUE;
};

TEST_F(AnnEditTest, EditDeleteOnlyWithTheSelectToolAndTextOnlyWithAHeight) {
  struct Case {
    UINT nCommand;
    int nTool;
    bool bSelected;
    int nTextHeight;
    bool bEnabled;
  } const cases[] = {
      {ID_EDIT_DELETE, CTool::idAnnSelect, true, 0, true},
      {ID_EDIT_DELETE, CTool::idAnnSelect, false, 0, false},
      {ID_EDIT_DELETE, CTool::idAnnLine, true, 0, false},
      {ID_REDLINE_TEXT, CTool::idAnnSelect, true, 0, false},
      {ID_REDLINE_TEXT, CTool::idAnnSelect, true, 5, true},
      {ID_REDLINE_TEXT, CTool::idAnnSelect, true, -3000, true},
  };
  for (const Case& c : cases) {
    m_view->SwitchTool(c.nTool);
    // Set after the switch of tools, so that the selection is the case's own whatever the switch
    // does to it.
    Set().m_pSelected = c.bSelected ? m_rect : nullptr;
    GetVLRApp()->m_pConfig->m_nTextHeight = c.nTextHeight;
    CRecordedCmdUI state;
    state.m_nID = c.nCommand;
    // Routes the command to the view's update handler. FALSE means that a command without a
    // handler is not disabled on its own account, so a disabled state comes from the handler.
    state.DoUpdate(m_view, FALSE);
    EXPECT_EQ(c.bEnabled, state.m_bEnabled != FALSE) << c.nCommand << " tool " << c.nTool;
  }

  // The command itself keeps to the same rule: the Delete key of another tool deletes nothing.
  m_view->SwitchTool(CTool::idAnnLine);
  // The selection is there, so only the tool can be the reason why nothing is deleted.
  Set().m_pSelected = m_rect;
  Command(ID_EDIT_DELETE);
  EXPECT_EQ(2, Set().m_objects.GetCount());
  m_view->SwitchTool(CTool::idAnnSelect);
  Command(ID_EDIT_DELETE);
  ASSERT_EQ(1, Set().m_objects.GetCount());
  EXPECT_EQ(m_line, Set().m_objects.GetHead());
  EXPECT_TRUE(Set().m_bModified);
}

TEST_F(AnnEditTest, EditedTextKeepsItsHeightAsTheDefault) {
  AnnLogFont font{};
  std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "Arial");
  font.lfWeight = 400;
  // The height of 10 is positive, so this is a text of the older kind, in true millimetres.
  // Editing it should turn the height into a length on the sheet.
  CAnnText* pText = new CAnnText(Doc(50, 250), "Old", font, 10, 0, 0);
  Set().Add(pText);
  Set().m_pSelected = pText;
  GetVLRApp()->m_pConfig->m_nDecimals = 0;
  GetVLRApp()->m_pConfig->m_nUnit = 0;
  std::string shownText;
  RunWindows([&] { Command(ID_ANNOTATION_PROPERTIES); },
             {{nullptr, kTextDialog, [&](HWND dlg) {
                 shownText = ItemText(dlg, IDC_ANN_TEXT);
                 ::SetDlgItemTextA(dlg, IDC_ANN_TEXT, "New");
                 ::SetDlgItemTextA(dlg, IDC_ANN_HEIGHT, "14 mm");
                 Press(dlg, IDOK);
               }}});
  EXPECT_EQ("Old", shownText);
  EXPECT_STREQ("New", pText->m_strText);
  AnnTextMeasure m;
  ASSERT_TRUE(AnnTextMeasureOf(m_view, m));
  EXPECT_EQ(AnnTextHeightOnDrawing(14, m), pText->m_nHeight) << "a new height is a length on the sheet";
  EXPECT_TRUE(pText->m_bGrown) << "taller: the whole view repaints";
  EXPECT_EQ(pText->m_nHeight, GetVLRApp()->m_pConfig->m_nTextHeight);
}

TEST(AnnToolFactory, NumbersMakeTheirTools) {
  const struct {
    int nId;
    const char* className;
  } cases[] = {{4, "CAnnSelectTool"}, {5, "CAnnPenTool"},     {6, "CAnnLineTool"}, {7, "CAnnCircTool"},
               {8, "CAnnRectTool"},   {9, "CAnnPolygonTool"}, {12, "CLengthTool"}, {13, "CAreaTool"},
               {10, "CAnnTextTool"},   {11, "CAnnTextHTool"},   {14, "CScaleCheckTool"},
               {1, "CRasArrowTool"},   {2, "CRasPolygonTool"}};
  for (const auto& c : cases) {
    // The caller owns the tool, here and for the object created by name below, and deletes it.
    CTool* pTool = CTool::Create(c.nId);
    EXPECT_STREQ(c.className, pTool->GetRuntimeClass()->m_lpszClassName);
    EXPECT_EQ(c.nId, pTool->GetToolId());
    delete pTool;
    CObject* pByName = CRuntimeClass::CreateObject(c.className);
    EXPECT_NE(nullptr, pByName) << "creatable by class name";
    delete pByName;
  }
}

TEST_F(AnnToolsTest, PasteTwiceGivesTwoObjectsAtTheirAnchors) {
  // An earlier test or program may have left an annotation on the clipboard. It is emptied so that
  // the first paste really has nothing to take.
  ASSERT_TRUE(::OpenClipboard(nullptr));
  ::EmptyClipboard();
  ::CloseClipboard();
  EXPECT_FALSE(AnnPasteFromClipboard(Set(), 0, 0)) << "no annotation on the clipboard";

  CAnnLayer* layer = Set().GetLayer(0);
  // Lives on the stack of the test: copying takes its data and not the object, so each paste makes
  // an object of its own.
  CAnnRect rect(RECT{100, 200, 400, 600}, layer, 0);
  rect.m_nFillStyle = 3;
  ASSERT_TRUE(AnnCopyToClipboard(rect));
  ASSERT_TRUE(AnnPasteFromClipboard(Set(), 1000, 2000));
  ASSERT_TRUE(AnnPasteFromClipboard(Set(), 5000, 7000)) << "the clipboard still holds it";
  ASSERT_EQ(2, Set().m_objects.GetCount());
  CAnnRect* first = static_cast<CAnnRect*>(Set().m_objects.GetHead());
  CAnnRect* second = static_cast<CAnnRect*>(Set().m_objects.GetTail());
  ASSERT_NE(first, second);
  ASSERT_TRUE(second->IsKindOf(RUNTIME_CLASS(CAnnRect)));
  EXPECT_EQ(CPoint(1000, 2000), first->m_ptAnchor);
  EXPECT_EQ(CPoint(5000, 7000), second->m_ptAnchor);
  // Pasting moves the anchor to the given point and keeps the size: the width is still 400 - 100 =
  // 300.
  EXPECT_EQ(300, second->m_nDx);
  EXPECT_EQ(3, second->m_nFillStyle);
  EXPECT_TRUE(Set().m_bModified);
}

}  // namespace
