// The document's open road and its raster commands.
#include "VLRDoc.h"

#include <dde.h>

#include <cstring>
#include <vector>

#include "AnnotateWin.h"
#include "EnterText.h"
#include "NeighbourServices.h"
#include "Units.h"
#include "MainFrm.h"
#include "PointArray.h"
#include "PrintJob.h"
#include "Raster.h"
#include "RasterPropertiesDlg.h"
#include "RotateDlg.h"
#include "SaveRaster.h"
#include "ScaleDlg.h"
#include "Vlr.h"
#include "VLRApp.h"
#include "VLRSrvrItem.h"
#include "zeri8v98.h"
#include "vector/DWGLayers.h"
#include "vector/DWGProperties.h"
#include "vector/Calcomp2Dwg.h"
#include "vector/Dwg.h"
#include "vector/ToolkitSession.h"
#include "vector/model/Tavelo.h"
#include "vector/VectorResource.h"
#include "toolkit/core/error.h"
#include "resource.h"

IMPLEMENT_DYNCREATE(CVLRDoc, COleServerDoc)

namespace {

// What vector drawings read of the program: the settings record, the main frame's status bar,
// the files beside the program and the font substitution list.
class CDocDwgHost : public DwgHost {
 public:
  DwgSettings Settings() override {
    DwgSettings s;
    CVLRApp* app = GetVLRApp();
    const CConfig* c = app ? app->m_pConfig : nullptr;
    if (!c) return s;
    s.dlp = c->m_nDlp;
    s.dark = c->m_nDarkDWG;
    s.black_white = c->m_nBWDWG;
    s.shx_dir = c->m_strSHXDir;
    s.use_shx = c->m_nUseShx;
    s.xref_missing_warning = c->m_nXrefMissingWarning;
    s.xref_show_text = c->m_nXrefShowText;
    s.use_prev_lset = c->m_nUsePrevLSet;
    s.llset = c->m_strLLSet;
    s.dwg_local = int(app->GetProfileInt("Options", "DWGLocal", 1));
    s.pen_type = c->m_nPenType;
    s.pen_width = c->m_nPenWidth;
    s.thumbnail = app->m_nThumbnail;
    s.view_dwg = c->m_nViewDwg;
    return s;
  }
  void SetProgress(int percent) override {
    if (CMainFrame* frame = MainFrame()) frame->ShowWhileStarting();
    // A page printed or recorded for the preview shows its progress where the user looks then
    // (the printing box, the preview's page line): nothing paints the status bar meanwhile.
    if (AfxPrintPageProgress(percent)) return;
    if (CMainFrame* frame = MainFrame()) frame->StepProgress(percent);
  }
  void SetStatusText(const char* text) override {
    if (CMainFrame* frame = MainFrame()) frame->SetStatusText(text);
  }
  // Esc pressed since the open began, taken from the thread's queue. Only posted and input
  // messages are asked for, yet the look still hands over what another thread or program sent
  // meanwhile: closes and commands that come so wait until the work is over (CMainFrame). The
  // queue shows only its first key message to a look, and a key pressed before the Esc (Shift, an
  // arrow) would hide it for the whole open: the key messages are taken out in turn, and all but
  // the Esc wait with the main frame, in the order they came, to be handled once the work is
  // over; a shortcut among them waits as its command, and a key typed into another window of the
  // program (a modeless dialog) goes to that window at once (CMainFrame::KeepKey).
  bool StopRequested() override {
    // The shell's request that started the work is answered at its first look. One that comes
    // meanwhile is posted: it would wait unanswered in the queue for as long as the work lasts (a
    // printed page's drawing included), and its client gives up after some seconds. Taken here,
    // the main frame answers it at once and keeps it until the work is over
    // (CMainFrame::KeepShellRequest). Only the shell's posted messages are taken: the initiate is
    // sent, and the system hands it in to any look.
    if (CMainFrame* frame = CMainFrame::TheMainFrame()) frame->AnswerShellRequestsUnderWay();
    MSG msg;
    while (CMainFrame::MustWait() &&
           ::PeekMessageA(&msg, nullptr, WM_DDE_FIRST, WM_DDE_LAST, PM_REMOVE | PM_QS_POSTMESSAGE))
      ::DispatchMessageA(&msg);
    // A page printed: the printing box's Cancel (or Esc in it) stops the page's drawing, and
    // nothing else does: a key meant for another window (one typed before the job began) would
    // print the page in part and the job on as if whole.
    if (AfxPrintJobUnderWay()) return AfxPrintJobCancelled() != FALSE;
    const UINT only = PM_QS_INPUT | PM_QS_POSTMESSAGE;
    CMainFrame* frame = CMainFrame::TheMainFrame();
    if (frame) frame->ShowWhileStarting();
    std::vector<MSG> keys;
    bool escape = false;
    DWORD escapeTime = 0;
    // An Esc typed after the shell's request was answered and before its work began.
    if (frame && frame->TakeKeptEscape(&escapeTime)) escape = true;
    // A key typed into the preview while it draws a page is the page's: its Esc stops it.
    const HWND preview = AfxPreviewPageWindow();
    while (::PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE | only)) {
      // An Esc typed into another window of the program (a modeless dialog) is that window's.
      const bool own = !frame || frame->IsOwnKey(msg.hwnd) ||
                       (preview && (msg.hwnd == preview || ::IsChild(preview, msg.hwnd)));
      if (!escape && own && msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
        escape = true;
        escapeTime = msg.time;
        continue;
      }
      // A key pressed for itself (not Shift, Ctrl or Alt held for the next) asks for something.
      if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.wParam != VK_SHIFT &&
          msg.wParam != VK_CONTROL && msg.wParam != VK_MENU)
        m_keyKeptAt = msg.time, m_bKeyKept = true;
      // Taken as the key comes, while the thread's key state is the one it was pressed with.
      if (frame)
        frame->KeepKey(msg);
      else
        keys.push_back(msg);
    }
    for (const MSG& key : keys) ::PostMessageA(key.hwnd, key.message, key.wParam, key.lParam);
    // During the shell's list of files the Esc stops the list too, not only the read under way:
    // a list's opens take nearly all of its time, so that the list went on past nearly every press.
    CVLRApp* app = GetVLRApp();
    if (escape && app) app->AskShellListStop(escapeTime);
    // The session ends once the work has returned: an open or a pass stops for it, as for Esc.
    return escape || (frame && frame->SessionEndWaits());
  }
  // A click on a menu of the main window (its menu bar, where a maximised drawing's window menu
  // sits too, or its system menu) waiting in the queue. The user asks for the menu, which the
  // open's passes kept from them for as long as they lasted (seconds to minutes, or for ever on
  // some nests): the open stops as for Esc, the drawing (read whole) kept with its note, and a
  // shell list stops with it, as for Esc, so that no file of it goes untold. The menu's loop must
  // not run under the open (it hands in whatever is posted meanwhile): the click is taken out of
  // the queue and waits with what else waits for the work, and the menu opens once the open is
  // over. A print job's box and a modal question leave the main window disabled: no click
  // reaches it then.
  bool MenuClicked() override {
    CMainFrame* frame = CMainFrame::TheMainFrame();
    if (!frame || AfxPrintJobUnderWay()) return false;
    MSG msg;
    if (!::PeekMessageA(&msg, nullptr, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_NOREMOVE | PM_QS_INPUT)) return false;
    const bool menu = msg.wParam == HTMENU || msg.wParam == HTSYSMENU;
    if (!menu || !msg.hwnd || ::GetAncestor(msg.hwnd, GA_ROOT) != frame->m_hWnd) return false;
    if (!CMainFrame::KeepInputUntilWorkIsOver(TRUE, msg.hwnd, msg.message, msg.wParam, msg.lParam)) return false;
    ::PeekMessageA(&msg, nullptr, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_REMOVE | PM_QS_INPUT);
    if (CVLRApp* app = GetVLRApp()) app->AskShellListStop(msg.time);
    return true;
  }
  bool PrintCancelled() override { return AfxPrintJobUnderWay() && AfxPrintJobCancelled(); }
  // A key kept, or a press of a button or a turn of the wheel waiting in the queue, that came at
  // `since` (the system's tick count) or later. A button's release is not asked for: the click
  // that started the pass (a zoom) leaves its own release behind it.
  bool OtherInputWaits(DWORD since) override {
    const auto after = [since](DWORD time) { return DWORD(time - since) < 0x80000000u; };
    if (m_bKeyKept && after(m_keyKeptAt)) return true;
    // A close, the session's end or a shell request for a drawing that waits for the pass.
    CMainFrame* frame = CMainFrame::TheMainFrame();
    if (frame && frame->StopAskedSince(since)) return true;
    static const UINT kPresses[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN,   WM_MBUTTONDOWN,   WM_MOUSEWHEEL,
                                    WM_LBUTTONDBLCLK, WM_NCLBUTTONDOWN, WM_NCRBUTTONDOWN};
    MSG msg;
    for (UINT press : kPresses)
      if (::PeekMessageA(&msg, nullptr, press, press, PM_NOREMOVE | PM_QS_INPUT) && after(msg.time)) return true;
    // Closes posted to the program's windows wait in the queue for the pass (a destroy posted to
    // the document area is taken as a close too): the pass stops so that they run.
    static const UINT kCloses[] = {WM_CLOSE, WM_ENDSESSION, WM_MDIDESTROY};
    for (UINT close : kCloses)
      if (::PeekMessageA(&msg, nullptr, close, close, PM_NOREMOVE | PM_QS_POSTMESSAGE) &&
          (close != WM_ENDSESSION || msg.wParam))
        return true;
    if (::PeekMessageA(&msg, nullptr, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_NOREMOVE | PM_QS_POSTMESSAGE) &&
        (msg.wParam & 0xFFF0) == SC_CLOSE)
      return true;
    return false;
  }
  CString ProgramFile(const char* name) override { return GetModuleRelativePath(name); }
  CStringArray* FontSubstitutions() override { return &m_substitutions; }
  CString FormatNumber(double value) override { return FormatValue(value, FALSE, -1); }
  int ResaveRasterAsBitmap(const char* path, const char* target) override {
    // The picture is read within the pass that shows it, and looks at the queue as the pass does.
    CRaster::CLoadLook look([] { return CDwg::LookDuringPicture(); });
    CRaster raster(path);
    if (!raster.IsValid()) return raster.m_hImage < 0 ? raster.m_hImage : -1;
    return raster.Save(target, 1);
  }
  CString RasterErrorText(int error) override { return ImgGetErrorText(error); }
  BOOL AskText(CWnd* pParent, const char* caption, CString& text) override {
    CEnterText dlg(pParent);
    dlg.m_strCaption = caption;
    dlg.m_strText = text;
    if (dlg.DoModal() != IDOK) return FALSE;
    text = dlg.m_strText;
    return TRUE;
  }

 private:
  static CMainFrame* MainFrame() {
    CVLRApp* app = GetVLRApp();
    CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
    return frame && frame->IsKindOf(RUNTIME_CLASS(CMainFrame)) ? frame : nullptr;
  }
  CStringArray m_substitutions;  // lives with the process
  bool m_bKeyKept = false;
  DWORD m_keyKeptAt = 0;  // the last such key's time
};

CDocDwgHost g_dwgHost;

// The end of an open maximises the frames of the document's views (hint -2). Maximised before
// the load, while they show nothing, they cost Wine 20 to 30 ms instead of 50 to 60 after it.
// Only where that cannot change how another document's window stands should the open fail and
// its frame go: when the frame is the only one, or the active one is maximised already.
void MaximiseFramesBeforeLoad(CDocument* doc) {
  for (POSITION pos = doc->GetFirstViewPosition(); pos;) {
    CView* view = doc->GetNextView(pos);
    CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
    if (!frame || !frame->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)) || ::IsZoomed(frame->m_hWnd)) continue;
    CMDIChildWnd* child = static_cast<CMDIChildWnd*>(frame);
    CMDIFrameWnd* main = child->GetMDIFrame();
    if (!main) continue;
    BOOL maximized = FALSE;
    main->MDIGetActive(&maximized);
    const HWND first = ::GetWindow(main->m_hWndMDIClient, GW_CHILD);
    const bool alone = first == child->m_hWnd && !::GetWindow(first, GW_HWNDNEXT);
    if (maximized || alone) child->MDIMaximize();
  }
}

// The document is at work from the start of its open to its end, the questions the open asks
// after the read included (a side file found by its name alone, a damaged index), and while the
// question about its changed annotations stands: nothing may close it or run a command
// meanwhile, and should its windows go all the same, the document stays until the work is over
// (CDocument::OnCloseDocument). At the end, what waited runs, unless other work goes on.
class CDocumentWork {
 public:
  explicit CDocumentWork(CDocument* doc) : m_pDoc(doc) { m_pDoc->BeginWork(); }
  ~CDocumentWork() {
    m_pDoc->EndWork();
    if (CMainFrame* frame = CMainFrame::TheMainFrame()) frame->ReleaseWaiting();
  }
  CDocumentWork(const CDocumentWork&) = delete;
  CDocumentWork& operator=(const CDocumentWork&) = delete;

 private:
  CDocument* m_pDoc;  // borrowed: the document at work
};

// The document a question is about stands in front while it is asked: at the program's exit the
// question would otherwise stand over whichever drawing was active.
void BringForward(CDocument* doc) {
  POSITION pos = doc->GetFirstViewPosition();
  CView* view = pos ? doc->GetNextView(pos) : nullptr;
  CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
  if (!frame || !frame->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)) || !::IsWindowVisible(frame->m_hWnd)) return;
  CMDIChildWnd* child = static_cast<CMDIChildWnd*>(frame);
  CMDIFrameWnd* main = child->GetMDIFrame();
  if (main && main->MDIGetActive() == child && !::IsIconic(child->m_hWnd)) return;
  if (::IsIconic(child->m_hWnd)) child->MDIRestore();
  child->MDIActivate();
  child->UpdateWindow();
}

// The status bar's one run of progress for one open (see CMainFrame::BeginProgressRun): it ends
// at once when the open fails, else after the first paint, whose regeneration belongs to it.
class COpenProgressRun {
 public:
  COpenProgressRun() : m_pFrame(dynamic_cast<CMainFrame*>(AfxGetMainWnd())) {
    if (m_pFrame) m_pFrame->BeginProgressRun();
  }
  ~COpenProgressRun() { End(true); }
  COpenProgressRun(const COpenProgressRun&) = delete;
  COpenProgressRun& operator=(const COpenProgressRun&) = delete;
  void End(bool afterPaint) {
    if (!m_pFrame) return;
    if (afterPaint) m_pFrame->EndProgressRunAfterPaint();
    else m_pFrame->EndProgressRun();
    m_pFrame = nullptr;
  }

 private:
  CMainFrame* m_pFrame;  // borrowed; null once the run has ended
};

}  // namespace

BEGIN_MESSAGE_MAP(CVLRDoc, COleServerDoc)
  // The raster dialogs. Save As comes first: a raster is saved through its own dialog, never
  // through the framework's save, which would write the document's archive over the drawing.
  ON_COMMAND(ID_FILE_SAVE_AS, OnSaveRasterAs)
  ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, OnUpdateRaster)
  ON_COMMAND(ID_VIEW_ROTATE, OnRotate)
  ON_COMMAND(ID_FILE_PROPERTIES, OnProperties)
  ON_COMMAND(ID_VIEW_INVERT, OnViewInvert)
  ON_UPDATE_COMMAND_UI(ID_VIEW_INVERT, OnUpdateRaster)
  ON_COMMAND(ID_ROTATE_270, OnRotate270)
  ON_COMMAND(ID_ROTATE_90, OnRotate90)
  ON_COMMAND(ID_VIEW_MIRROR_X, OnMirrorX)
  ON_COMMAND(ID_VIEW_MIRROR_Y, OnMirrorY)
  ON_COMMAND(ID_VIEW_NEXTPAGE, OnNextPage)
  ON_UPDATE_COMMAND_UI(ID_VIEW_NEXTPAGE, OnUpdateNextPage)
  ON_COMMAND(ID_VIEW_PREVPAGE, OnPrevPage)
  ON_UPDATE_COMMAND_UI(ID_VIEW_PREVPAGE, OnUpdatePrevPage)
  ON_COMMAND(ID_TOOLS_LAUNCH, OnLaunchApp)
  ON_COMMAND(ID_VIEW_ANNOTATIONLAYER, OnAnnotationLayers)
  ON_UPDATE_COMMAND_UI(ID_TOOLS_LAUNCH, OnUpdateLaunchApp)
  ON_COMMAND(ID_TOOLS_SCALE, OnToolsScale)
  ON_UPDATE_COMMAND_UI(ID_TOOLS_SCALE, OnUpdateToolsScale)
  ON_COMMAND(ID_VIEW_DWGLAYERS, OnDwgLayers)
  ON_UPDATE_COMMAND_UI(ID_VIEW_DWGLAYERS, OnUpdateVector)
  ON_COMMAND(ID_VIEW_DARKDWG, OnDarkDwg)
  ON_UPDATE_COMMAND_UI(ID_VIEW_DARKDWG, OnUpdateDarkDwg)
  ON_COMMAND(ID_VIEW_BWDWG, OnBwDwg)
  ON_UPDATE_COMMAND_UI(ID_VIEW_BWDWG, OnUpdateBwDwg)
  ON_COMMAND(ID_VIEW_SHXMAPPING, OnShxMapping)
  ON_UPDATE_COMMAND_UI(ID_VIEW_SHXMAPPING, OnUpdateShxMapping)
  ON_COMMAND(ID_SAVE_ANNOTATIONS, OnSaveAnnotations)
  ON_UPDATE_COMMAND_UI(ID_SAVE_ANNOTATIONS, OnUpdateSaveAnnotations)
  ON_COMMAND(ID_TOOLS_CALSHEADER, OnCalsHeader)
  ON_UPDATE_COMMAND_UI(ID_TOOLS_CALSHEADER, OnUpdateCalsHeader)
END_MESSAGE_MAP()

CVLRDoc::CVLRDoc() {
  EnableAutomation();
  // Every document keeps the program running while a container holds it.
  AfxOleLockApp();
}

CVLRDoc::~CVLRDoc() {
  DeleteDrawing();
  AfxOleUnlockApp();
}

COleServerItem* CVLRDoc::OnGetEmbeddedItem() { return new CVLRSrvrItem(this); }

void CVLRDoc::DeleteDrawing() {
  delete m_pRaster;
  m_pRaster = nullptr;
  delete m_pVlr;
  m_pVlr = nullptr;
  delete m_pDwg;
  m_pDwg = nullptr;
  delete m_pThird;
  m_pThird = nullptr;
  DeleteRasterSelection();
}

void CVLRDoc::SetRasterSelection(CPolyPolygon* pSelection) {
  if (pSelection == m_pRasterSelection) return;
  delete m_pRasterSelection;
  m_pRasterSelection = pSelection;
}

BOOL CVLRDoc::IsRaster() const { return m_pRaster && m_pRaster->m_hImage >= 0; }

BOOL CVLRDoc::IsVector() const { return m_pDwg && m_pDwg->GetDrawing(); }

BOOL CVLRDoc::OnNewDocument() {
  if (CWnd* main = AfxGetMainWnd()) main->UpdateWindow();
  if (!CDocument::OnNewDocument()) return FALSE;
  DeleteDrawing();
  m_pRaster = new CRaster;
  return m_pRaster->m_hImage >= 0;
}

BOOL CVLRDoc::OnOpenDocument(LPCSTR lpszPathName) {
  CDocumentWork work(this);
  // Making the drawing's window, maximising it and painting the frame each take a good part of a
  // tenth of a second of the program's time under some window systems, before the read's first
  // look at the queue: what was sent to the thread meanwhile is handed in between them. Nothing
  // posted is taken: keys wait for the read's looks, and the shell's request under way is
  // answered by them, so that one whose work never looks (a thumbnail of a file that does not
  // open) is answered with its work done.
  MSG sent;
  ::PeekMessageA(&sent, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  MaximiseFramesBeforeLoad(this);
  ::PeekMessageA(&sent, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  // Repaint the frame before the load, which may take a while.
  if (CWnd* main = AfxGetMainWnd()) main->UpdateWindow();
  ::PeekMessageA(&sent, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  COpenProgressRun progressRun;
  DeleteDrawing();
  {
    // A picture's decode looks at the queue as a drawing's open does: Esc stops it, the shell's
    // requests are answered and kept.
    SetDwgHost(&g_dwgHost);
    CRaster::CLoadLook look([] { return BOOL(CDwg::LookDuringConversion(-1)); });
    m_pRaster = new CRaster(lpszPathName);
  }
  BOOL accepted = m_pRaster->m_hImage >= 0;
  // The toolkit's error for a file it took for a DWG or DXF drawing but could not load (damaged,
  // cut short, a later release): 0 while no reader has recognised the file.
  int drawingError = 0;
  // The user stopped the open (Esc), a picture's or a drawing's: no other reader is tried and
  // nothing is said.
  bool stopped = m_pRaster->WasLoadStopped() != FALSE;
  if (!accepted && !stopped) {
    // The imaging library refused it: a DWG or DXF file opens through the toolkit.
    SetDwgHost(&g_dwgHost);
    m_pDwg = new CDwg(lpszPathName, nullptr);
    accepted = m_pDwg->GetDrawing() != nullptr;
    if (!accepted) {
      if (m_pDwg->WasRecognised()) drawingError = m_pDwg->GetOpenError();
      stopped = m_pDwg->WasStopped() != FALSE;
      delete m_pDwg;
      m_pDwg = nullptr;
    }
  }
  // A Calcomp plot file converts into a temporary DWG file that opens as the drawing; the
  // drawing object deletes that file with itself, so one that does not load leaves nothing.
  bool refused = false;
  char temporary[MAX_PATH] = "";
  if (!accepted && !stopped) {
    char folder[MAX_PATH];
    const DWORD n = ::GetTempPathA(sizeof folder, folder);
    if (n > 0 && n < sizeof folder && ::GetTempFileNameA(folder, "VLR", 0, temporary)) {
      ::DeleteFileA(temporary);
      CCalcomp2Dwg* calcomp = new CCalcomp2Dwg(lpszPathName);
      calcomp->m_strOutPath = temporary;
      const BOOL converted = calcomp->Convert();
      stopped = calcomp->m_bStopped != FALSE;
      delete calcomp;
      if (converted) {
        m_pDwg = new CDwg(lpszPathName, temporary);
        accepted = m_pDwg->GetDrawing() != nullptr;
        if (accepted) {
          m_pDwg->m_bFromCalcomp = 1;
          m_pDwg->m_bFromHpgl = 0;
        } else {
          stopped = m_pDwg->WasStopped() != FALSE;
          delete m_pDwg;
          m_pDwg = nullptr;
          refused = true;
        }
      }
    }
  }
  if (!accepted && !refused && !stopped) {
    // No reader took it: an HP-GL plot file converts into a drawing, under the wait cursor and
    // with the conversion's progress in the status bar; it looks at the queue as a drawing's open
    // does, and Esc stops it as it stops that open.
    CWaitCursor wait;
    CMainFrame* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    HpglProgressFn progress;
    if (frame) progress = [frame](int percent) { frame->StepProgress(percent); };
    int status = 0;
    TkDrawing* converted =
        ConvertHpglFile(lpszPathName, progress, &status, [] { return CDwg::LookDuringConversion(-1); });
    stopped = status == kHpglStopped;
    if (frame) frame->SetProgress(0);
    if (temporary[0]) ::DeleteFileA(temporary);
    if (converted) {
      m_pDwg = new CDwg(converted, lpszPathName);
      m_pDwg->m_bFromCalcomp = 0;
      m_pDwg->m_bFromHpgl = 1;
      accepted = m_pDwg->GetDrawing() != nullptr;
      if (!accepted) {
        stopped = m_pDwg->WasStopped() != FALSE;
        delete m_pDwg;
        m_pDwg = nullptr;
      }
    }
  }
  // The views painted while a plot converted showed what they could: they show it whole now.
  CDwg::RepaintHeldViews();
  // An open that failed leaves the bar before it says why.
  if (!accepted) progressRun.End(false);
  if (stopped) {
    // The bar stood where the stop came.
    if (CMainFrame* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) frame->SetProgress(0);
    // The callers that pass a file no document took on to the quick viewer leave it alone.
    if (CVLRApp* app = GetVLRApp()) app->m_strOpenFailureShown = lpszPathName;
  }

  // A drawing that did not load says why in the toolkit's words: the quick viewer could not
  // show it either, and saying nothing would leave the user guessing.
  if (!accepted && drawingError != 0) {
    CString text;
    AfxFormatString2(text, IDS_DWG_NOT_LOADED, lpszPathName, tk_error_text(drawingError));
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    if (CVLRApp* app = GetVLRApp()) app->m_strOpenFailureShown = lpszPathName;
  }
  // A picture of a format the imaging library knows but could not read: its reason, as a
  // drawing's. Handing it to the quick viewer would only say that viewer is missing.
  const int32_t rasterError = m_pRaster ? m_pRaster->GetLoadError() : 0;
  if (!accepted && !stopped && drawingError == 0 && rasterError != 0) {
    CString text;
    AfxFormatString2(text, IDS_RASTER_NOT_LOADED, lpszPathName, ImgGetErrorText(rasterError));
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    if (CVLRApp* app = GetVLRApp()) app->m_strOpenFailureShown = lpszPathName;
  }
  // A file of pages that lost some of them opens with those it has, and says what is missing.
  if (accepted && IsRaster() && (m_pRaster->m_nPagesDamaged > 0 || m_pRaster->m_bPagesCut)) {
    CString text, line, number, total;
    if (m_pRaster->m_nPagesDamaged > 0) {
      number.Format("%d", m_pRaster->m_nPagesDamaged);
      total.Format("%d", m_pRaster->m_nPages);
      CString format;
      format.LoadString(IDS_RASTER_PAGES_LOST);
      LPCSTR args[] = {lpszPathName, number, total};
      AfxFormatStrings(text, format, args, 3);
    }
    if (m_pRaster->m_bPagesCut) {
      number.Format("%d", m_pRaster->m_nPages);
      AfxFormatString2(line, IDS_RASTER_PAGES_CUT, lpszPathName, number);
      if (!text.IsEmpty()) text += "\n";
      text += line;
    }
    AfxMessageBox(text, MB_ICONEXCLAMATION);
  }
  // Files the shell sent together open next, each inside this open, whether this file opened or
  // not: one file that no reader takes must not strand the ones after it.
  if (CVLRApp* app = GetVLRApp()) app->OpenNextPendingFile();
  if (!accepted) return FALSE;

  m_pVlr = AnnCreateSet(lpszPathName);
  // The annotation set and the drawing share three values: a side file that was read gives
  // them to the drawing, a new set takes the drawing's.
  if (m_pVlr) {
    if (!IsVector()) {
      m_pVlr->m_nScaleUnit = 0;
    } else if (m_pVlr->m_bPresent) {
      for (int i = 0; i < 3; ++i) m_pDwg->m_dViewValues[i] = m_pVlr->m_dStored[i];
    } else {
      for (int i = 0; i < 3; ++i) m_pVlr->m_dStored[i] = m_pDwg->m_dViewValues[i];
    }
  }
  // A drawing that lost or had mended records on the way in says so in the status bar.
  m_strLoadNote = IsVector() ? m_pDwg->GetLoadNote() : CString();
  UpdateAllViews(nullptr, -2, nullptr);
  return TRUE;
}

void CVLRDoc::OnAnnotationLayers() {
  if (!m_pVlr) return;
  AnnEditLayers(*m_pVlr, AfxGetMainWnd());
  Refresh();
}

void CVLRDoc::OnToolsScale() {
  if (!m_pVlr || (!IsRaster() && !IsVector())) return;
  // A raster's base is its pixels at their resolution: its scale has no unit.
  const BOOL bRaster = !IsVector();
  CScale dlg(AfxGetMainWnd());
  dlg.m_dFirst = m_pVlr->m_dScaleFirst;
  dlg.m_dSecond = m_pVlr->m_dScaleSecond;
  dlg.m_nUnit = bRaster ? -1 : m_pVlr->m_nScaleUnit;
  if (dlg.DoModal() != IDOK) return;
  m_pVlr->m_dScaleFirst = dlg.m_dFirst;
  m_pVlr->m_dScaleSecond = dlg.m_dSecond;
  m_pVlr->m_nScaleUnit = (short)(bRaster ? 0 : dlg.m_nUnit);
  m_pVlr->SetModified();
}

void CVLRDoc::OnUpdateToolsScale(CCmdUI* pCmdUI) { pCmdUI->Enable(IsRaster() || IsVector()); }

BOOL CVLRDoc::HasUnsavedWork() const { return m_pVlr && m_pVlr->m_bModified; }

BOOL CVLRDoc::SaveUnsavedWork(BOOL bOfferCancel) {
  if (!HasUnsavedWork() || m_bWorkLetGo) return TRUE;
  BringForward(this);
  CDocumentWork work(this);
  switch (AnnAskSaveChanges(m_pVlr->m_strDrawingPath, bOfferCancel)) {
    case IDCANCEL:
      return FALSE;
    case IDYES:
      return AnnSaveSet(*m_pVlr, TRUE, TRUE) != kAnnSaveFailed;
    default:
      // The annotations stay changed: a session's end or an exit called off after this answer
      // leaves the drawing as it was, and its next close asks again (TakeBackLetGo).
      m_bWorkLetGo = TRUE;
      return TRUE;
  }
}

BOOL CVLRDoc::SaveModified() { return SaveUnsavedWork(TRUE) && COleServerDoc::SaveModified(); }

void CVLRDoc::OnCloseDocument() {
  // Kept for its work (see CDocumentWork): the framework's close only marks it, and the document
  // is asked and closed once the work is over.
  if (IsAtWork()) {
    CDocument::OnCloseDocument();
    return;
  }
  // A close that comes while this one's question stands does nothing.
  if (IsClosing()) return;
  BeginClosing();
  const BOOL save = SaveUnsavedWork(FALSE);
  EndClosing();
  if (!save) return;
  COleServerDoc::OnCloseDocument();
}

// --- raster commands -------------------------------------------------------------------------

void CVLRDoc::OnViewInvert() {
  if (!IsRaster()) return;
  m_pRaster->Invert();
  Refresh();
}

void CVLRDoc::OnRotate() {
  if (!IsRaster()) return;
  CRotate dlg;
  dlg.m_nAngle = 9000;
  if (dlg.DoModal() != IDOK) return;
  m_pRaster->Rotate(dlg.m_nAngle);
  Refresh(-1);
}

void CVLRDoc::OnRotate270() {
  if (!IsRaster()) return;
  m_pRaster->Rotate(27000);
  Refresh(-1);
}

void CVLRDoc::OnRotate90() {
  if (!IsRaster()) return;
  m_pRaster->Rotate(9000);
  Refresh(-1);
}

void CVLRDoc::OnMirrorX() {
  if (!IsRaster()) return;
  m_pRaster->MirrorX();
  Refresh();
}

void CVLRDoc::OnMirrorY() {
  if (!IsRaster()) return;
  m_pRaster->MirrorY();
  Refresh();
}

void CVLRDoc::OnNextPage() {
  if (!IsRaster()) return;
  m_pRaster->LoadPage(m_pRaster->m_nCurPage + 1);
  Refresh(-3);
}

void CVLRDoc::OnPrevPage() {
  if (!IsRaster()) return;
  m_pRaster->LoadPage(m_pRaster->m_nCurPage - 1);
  Refresh(-3);
}

// --- raster dialogs --------------------------------------------------------------------------

void CVLRDoc::OnProperties() {
  if (IsVector()) {
    CDWGProperties dlg(AfxGetMainWnd());
    dlg.m_strFileType = m_pDwg->GetVersionText();
    dlg.m_dWidth = m_pDwg->m_dWindowWidth;
    dlg.m_dHeight = m_pDwg->m_dWindowHeight;
    dlg.m_strAnnotations = m_pVlr ? m_pVlr->m_strAnnotationPath : CString();
    dlg.m_strFileName = GetPathName();
    dlg.m_strLoadNote = m_strLoadNote;
    dlg.DoModal();
    return;
  }
  if (!IsRaster()) return;
  CRasterProperties dlg(m_pRaster, m_pVlr ? static_cast<LPCSTR>(m_pVlr->m_strAnnotationPath) : "");
  dlg.DoModal();
}

void CVLRDoc::OnSaveRasterAs() {
  if (!IsRaster()) return;
  CSaveRaster save;
  save.SaveAs(m_pRaster);
}

void CVLRDoc::OnUpdateRaster(CCmdUI* pCmdUI) { pCmdUI->Enable(IsRaster()); }

void CVLRDoc::OnUpdateNextPage(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsRaster() && m_pRaster->m_nPages >= 2 && m_pRaster->m_nCurPage + 1 < m_pRaster->m_nPages);
}

void CVLRDoc::OnUpdatePrevPage(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsRaster() && m_pRaster->m_nPages >= 2 && m_pRaster->m_nCurPage > 0);
}

// --- vector drawing commands -----------------------------------------------------------------

void CVLRDoc::OnDwgLayers() {
  if (!IsVector()) return;
  CDWGLayers dlg(m_pDwg, AfxGetMainWnd());
  const INT_PTR result = dlg.DoModal();
  if (result == IDOK) {
    CVLRApp* app = GetVLRApp();
    if (app && app->m_pConfig) app->m_pConfig->m_strLLSet = dlg.m_strChosenSetting;
    Refresh();
  } else if (dlg.m_bCancelRestoredLayers) {
    // The dialog had switched layers on the drawing and put them back: its picture is redrawn.
    Refresh();
  }
}

void CVLRDoc::OnUpdateVector(CCmdUI* pCmdUI) { pCmdUI->Enable(IsVector()); }

namespace {

// Toggles one of the settings of vector drawings; every vector document draws anew.
void ToggleDwgSetting(int CConfig::*setting) {
  CVLRApp* app = GetVLRApp();
  if (!app || !app->m_pConfig) return;
  CConfig& config = *app->m_pConfig;
  config.*setting = config.*setting ? 0 : 1;
  POSITION tpos = app->GetFirstDocTemplatePosition();
  while (tpos) {
    CDocTemplate* pTemplate = app->GetNextDocTemplate(tpos);
    POSITION dpos = pTemplate->GetFirstDocPosition();
    while (dpos) {
      CVLRDoc* doc = dynamic_cast<CVLRDoc*>(pTemplate->GetNextDoc(dpos));
      if (!doc || !doc->IsVector()) continue;
      doc->m_pDwg->DiscardCachedBitmap(TRUE);
      doc->Refresh();
    }
  }
}

int ConfigValue(int CConfig::*setting) {
  CVLRApp* app = GetVLRApp();
  return app && app->m_pConfig ? app->m_pConfig->*setting : 0;
}

}  // namespace

void CVLRDoc::OnDarkDwg() { ToggleDwgSetting(&CConfig::m_nDarkDWG); }

void CVLRDoc::OnUpdateDarkDwg(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsVector());
  pCmdUI->SetCheck(ConfigValue(&CConfig::m_nDarkDWG) ? 1 : 0);
}

void CVLRDoc::OnBwDwg() { ToggleDwgSetting(&CConfig::m_nBWDWG); }

void CVLRDoc::OnUpdateBwDwg(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsVector());
  pCmdUI->SetCheck(ConfigValue(&CConfig::m_nBWDWG) ? 1 : 0);
}

void CVLRDoc::OnShxMapping() {
  CShxMapDlg dlg(AfxGetMainWnd());
  dlg.DoModal();
}

void CVLRDoc::OnUpdateShxMapping(CCmdUI* pCmdUI) { pCmdUI->Enable(g_dwgHost.FontSubstitutions()->GetSize() > 0); }

void CVLRDoc::OnSaveAnnotations() {
  if (m_pVlr && (IsRaster() || IsVector())) AnnSaveSet(*m_pVlr, TRUE, FALSE);
}

void CVLRDoc::OnUpdateSaveAnnotations(CCmdUI* pCmdUI) { pCmdUI->Enable(m_pVlr && (IsRaster() || IsVector())); }

void CVLRDoc::OnCalsHeader() { ShowCalsHeaderDialog(this); }

void CVLRDoc::OnUpdateCalsHeader(CCmdUI* pCmdUI) {
  CVLRApp* app = GetVLRApp();
  pCmdUI->SetCheck(app && app->m_pCalsHeaderDlg ? 1 : 0);
}

// --- outside program -------------------------------------------------------------------------

CString CVLRDoc::LaunchCommandLine(LPCSTR lpszLaunchApp) const {
  CString command = lpszLaunchApp ? lpszLaunchApp : "";
  if (command.Find("%1") < 0) return command;
  CString result;
  LPCSTR path = GetPathName();
  AfxFormatStrings(result, command, &path, 1);
  return result;
}

void CVLRDoc::OnLaunchApp() {
  CVLRApp* app = GetVLRApp();
  if (!app || !app->m_pConfig || app->m_pConfig->m_strLaunchApp.IsEmpty()) return;
  CString command = LaunchCommandLine(app->m_pConfig->m_strLaunchApp);
  STARTUPINFOA si;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  memset(&pi, 0, sizeof pi);
  std::vector<char> buffer(command.GetLength() + 1);
  memcpy(buffer.data(), (LPCSTR)command, buffer.size());
  if (::CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return;
  }
  char* text = nullptr;
  ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, ::GetLastError(), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                   reinterpret_cast<LPSTR>(&text), 0, nullptr);
  CString message;
  AfxFormatString2(message, IDS_LAUNCH_FAILED, command, text ? text : "");
  if (text) ::LocalFree(text);
  AfxMessageBox(message, MB_ICONSTOP);
}

void CVLRDoc::OnUpdateLaunchApp(CCmdUI* pCmdUI) {
  CVLRApp* app = GetVLRApp();
  pCmdUI->Enable(app && app->m_pConfig && !app->m_pConfig->m_strLaunchApp.IsEmpty());
}
