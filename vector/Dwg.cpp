// The vector drawing object: opening, fitting, view modes, version text, snapping, the print
// copy and layer states. Drawing passes are DwgDraw.cpp's.
#include "vector/Dwg.h"

#include <cmath>

#include "toolkit/core/display_block.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/load.h"
#include "toolkit/core/matrix.h"
#include "toolkit/core/object.h"
#include "toolkit/core/symtab.h"
#include "toolkit/display/image_frame.h"
#include "toolkit/display/regen.h"
#include "toolkit/display/vec_output.h"
#include "vector/DwgDrawContext.h"
#include "vector/model/LayerList.h"
#include "vector/model/TrueTypeText.h"
#include "vector/VectorResource.h"

IMPLEMENT_DYNCREATE(CDwg, CObject)

namespace {

DwgHost* g_host = nullptr;

// Screen passes work at this detail; a print copy at 1.
constexpr double kScreenDetail = 20.0;

// A network or CD-ROM drive: the root up to the first "\" (or "/").
bool IsNetworkOrCdDrive(const char* path) {
  CString root(path);
  int slash = root.Find('\\');
  if (slash < 0) slash = root.Find('/');
  if (slash < 0) return false;
  root = root.Left(slash + 1);
  UINT type = ::GetDriveTypeA(root);
  return type == DRIVE_REMOTE || type == DRIVE_CDROM;
}

CString LocalCopyOf(const char* path) {
  char dir[MAX_PATH];
  char name[MAX_PATH];
  if (!::GetTempPathA(sizeof dir, dir) || !::GetTempFileNameA(dir, "VLR", 0, name)) return CString();
  if (::CopyFileA(path, name, FALSE)) return CString(name);
  ::DeleteFileA(name);
  return CString();
}

// The display lists of one pass may take an eighth of the machine's memory, within the
// toolkit's default and a floor that every drawing a user opens stays below.
uint64_t RegenListLimit() {
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof status;
  if (!::GlobalMemoryStatusEx(&status)) return TK_REGEN_DEFAULT_LIST_LIMIT;
  const uint64_t floor = uint64_t(64) << 20;
  const uint64_t share = status.ullTotalPhys / 8;
  return share < floor ? floor : share > TK_REGEN_DEFAULT_LIST_LIMIT ? TK_REGEN_DEFAULT_LIST_LIMIT : share;
}

}  // namespace

int CDwg::s_nBusy = 0;

void SetDwgHost(DwgHost* host) { g_host = host; }
DwgHost* GetDwgHost() { return g_host; }

namespace {

DwgSettings Settings() { return g_host ? g_host->Settings() : DwgSettings(); }

void ShowProgress(int percent) {
  if (g_host) g_host->SetProgress(percent);
}

// The drawing whose open the user may still stop: set while its file is read and its first
// passes run.
CDwg* g_stoppable = nullptr;

// When the user's queue was last looked at for a stop, and whether it was during this open. It
// is looked at some dozens of times a second at most: a load reports progress at every block
// the drawing defines, and there may be thousands.
DWORD g_lastAsked = 0;
bool g_askedYet = false;

struct Stoppable {
  explicit Stoppable(CDwg* dwg) : before(g_stoppable) {
    g_stoppable = dwg;
    g_askedYet = false;
  }
  ~Stoppable() {
    g_stoppable = before;
    if (!before) CDwg::RepaintHeldViews();
  }
  CDwg* before;
};

// The file's reading shows its progress as the passes do, and may be stopped the same way.
void LoadProgress(int16_t percent, TkUserData) {
  ShowProgress(percent);
  CDwg::AskStopDuringOpen();
}

// The print copy's read is the first step of a print's preparation, and as long as the drawing's
// own read: it shows its share where the print shows its progress (the printing box's line) and
// looks at the box's Cancel, some dozens of times a second at most. A read stopped so leaves no
// copy, and the cancelled job never starts (CView::PrintJob).
DWORD g_copyLastAsked = 0;

void CopyLoadProgress(int16_t percent, TkUserData) {
  ShowProgress(percent);
  const DWORD now = ::GetTickCount();
  if (now - g_copyLastAsked < 25) return;
  g_copyLastAsked = now;
  if (g_host && g_host->PrintCancelled()) tk_stop_load();
}

}  // namespace

void CDwg::AskStopDuringOpen() {
  CDwg* dwg = g_stoppable;
  if (!dwg || dwg->m_bOpenStopped || !g_host) return;
  const DWORD now = ::GetTickCount();
  if (g_askedYet && now - g_lastAsked < 25) return;
  g_askedYet = true;
  g_lastAsked = now;
  // A click on the menu stops the open's passes alone: the drawing, read whole by then, is kept.
  // One that comes during the read waits for its end, so that the menu never costs the user the
  // drawing they opened.
  if (!g_host->StopRequested() && !(IsPassRunning() && g_host->MenuClicked())) {
    PaintDuringWork();
    return;
  }
  dwg->m_bOpenStopped = true;
  // The load or the pass under way ends at its next check, a pass leaving its lists invalid;
  // the open lets the drawing go when it returns.
  tk_stop_load();
  regen_continue = 0;
}

bool CDwg::LookDuringConversion(int percent) {
  if (percent >= 0) ShowProgress(percent);
  if (!g_host) return false;
  static DWORD lastAsked = 0;
  static bool askedYet = false;
  const DWORD now = ::GetTickCount();
  if (askedYet && now - lastAsked < 25) return false;
  askedYet = true;
  lastAsked = now;
  if (g_host->StopRequested()) return true;
  PaintDuringWork();
  return false;
}

int CDwg::s_nPaintsInWork = 0;

void CDwg::PaintDuringWork() {
  // The look names paints alone, as a pass's does (DwgShowPassSoFar): a window that does not
  // take its paint would come back at once, so a few rounds at most.
  ++s_nPaintsInWork;
  MSG msg;
  for (int i = 0; i < 16 && ::PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE | PM_QS_PAINT); ++i)
    ::DispatchMessageA(&msg);
  --s_nPaintsInWork;
}

void CDwg::AskStopDuringPass() {
  if (g_stoppable) {
    AskStopDuringOpen();
    return;
  }
  if (!g_host) return;
  // As during an open: the queue is looked at some dozens of times a second at most, however
  // often the toolkit polls.
  static ULONGLONG lastAsked = 0;
  const ULONGLONG now = DwgPassClockMs();
  if (now - lastAsked < 25) return;
  lastAsked = now;
  // The pass ends at its next check, its display lists left invalid; what it drew stays.
  if (g_host->StopRequested() || (DwgScreenPassUnderWay() && g_host->OtherInputWaits(DwgScreenPassBegan()))) {
    regen_continue = 0;
    DwgNotePassStopped();
    return;
  }
  DwgShowPassSoFar(now);
}

void CDwg::Redraw() {
  // The view drawn again as a paint draws it: from its display lists where they hold the view
  // (their replay hands the records over in the order the pass drew them, so it draws the pass's
  // picture), else anew from the drawing (a stopped pass leaves no lists). The picture kept of the
  // view goes.
  ForgetCachedBitmap();
}

BOOL CDwg::TakeTooComplexNotice() {
  if (!m_bTooComplex || m_bTooComplexTold) return FALSE;
  m_bTooComplexTold = true;
  return TRUE;
}

int CDwg::TakePrintedInPartNotice() {
  const int how = m_nPrintedInPart;
  m_nPrintedInPart = 0;
  return how;
}

BOOL CDwg::TakeLeftOutNotice() {
  if ((!m_nTooDeep && !m_nCellsUnplaced && !m_nDimsUnblocked) || m_bLeftOutTold) return FALSE;
  m_bLeftOutTold = true;
  return TRUE;
}

CString CDwg::GetLeftOutNote(const char* title) const {
  CString tooDeep =
      "'%1' nests blocks more than %2 deep; what lies deeper was left out (insertions: %3).";
  CString unplaced =
      "'%1' places block insertions or array cells at no real position (a point, spacing, scale "
      "or rotation beyond any number); they were left out (count: %2).";
  CString unblocked =
      "'%1' has dimensions whose block, which draws them, is missing; they were left out "
      "(count: %2).";
  CString s;
  if (s.LoadString(IDS_DWG_TOO_DEEP)) tooDeep = s;
  if (s.LoadString(IDS_DWG_CELLS_UNPLACED)) unplaced = s;
  if (s.LoadString(IDS_DWG_DIMS_UNBLOCKED)) unblocked = s;
  CString note, number;
  if (m_nTooDeep) {
    s = tooDeep;
    s.Replace("%1", title);
    number.Format("%d", TK_REGEN_MAX_DEPTH);
    s.Replace("%2", number);
    number.Format("%lu", static_cast<unsigned long>(m_nTooDeep));
    s.Replace("%3", number);
    note += s;
  }
  if (m_nCellsUnplaced) {
    s = unplaced;
    s.Replace("%1", title);
    number.Format("%llu", static_cast<unsigned long long>(m_nCellsUnplaced));
    s.Replace("%2", number);
    if (!note.IsEmpty()) note += "\n";
    note += s;
  }
  if (m_nDimsUnblocked) {
    s = unblocked;
    s.Replace("%1", title);
    number.Format("%lu", static_cast<unsigned long>(m_nDimsUnblocked));
    s.Replace("%2", number);
    if (!note.IsEmpty()) note += "\n";
    note += s;
  }
  return note;
}

// --- construction --------------------------------------------------------------------------------

CDwg::CDwg() {
  for (int i = 0; i < 256; ++i) m_palette[i] = AciRgbPalette[i];
  // Until the first drawing the copy is set for a dark screen.
  SetBackgroundEntries(m_palette, true);
  m_pLayerLists = new CLayerList(ProfileLayerListStore());
  m_pLayerLists->Load();
  ResetTrueTypeFaceCache();
  InstallDisplayCallbacks();
  ShowProgress(0);
  if (tk_display_callbacks) tk_display_callbacks->detail = kScreenDetail;
  tk_set_regen_limits(0, RegenListLimit());
}

CDwg::CDwg(const char* path, const char* localPath) : CDwg() {
  m_strPath = path;
  if (localPath) {
    m_strLocalCopy = localPath;
  } else if (Settings().dwg_local == 1 && IsNetworkOrCdDrive(path)) {
    m_strLocalCopy = LocalCopyOf(path);
  }
  Open(m_strLocalCopy.IsEmpty() ? path : (const char*)m_strLocalCopy);
}

CDwg::CDwg(TkDrawing* drawing, const char* path) : CDwg() {
  m_strPath = path;
  m_pDrawing = drawing;
  if (!m_pDrawing) return;
  // What the conversion left out (a plot cut short) is told as a load's losses are.
  m_loadReport = DwgLoadReportFinish(m_pDrawing);
  // The converter left a display state on its drawing: it is replaced by ours.
  m_bDisplayOpen = 1;
  Finish();
}

void CDwg::Open(const char* openPath) {
  BusyScope busy;
  Stoppable stoppable(this);
  DwgLoadReportStart();
  tk_set_load_progress_callback(&LoadProgress);
  m_pDrawing = tk_open_drawing(openPath, 1, 1);
  tk_set_load_progress_callback(nullptr);
  // A stopped load's error is that of the step it stopped in: nothing the user is to be told.
  m_nOpenError = m_pDrawing || m_bOpenStopped ? 0 : tk_get_last_error();
  m_loadReport = DwgLoadReportFinish(m_pDrawing);
  if (m_pDrawing) Finish();
}

CString CDwg::GetLoadNote() const {
  CString leftOut = "%1 objects could not be read and were left out";
  CString repaired = "The drawing had faults that were mended when it was read";
  CString damaged =
      "The file is damaged at byte %1: the drawing shows what was read before it and may lack "
      "what stands after it";
  CString s;
  if (s.LoadString(IDS_DWG_LEFT_OUT)) leftOut = s;
  if (s.LoadString(IDS_DWG_REPAIRED)) repaired = s;
  if (s.LoadString(IDS_DWG_DAMAGED)) damaged = s;
  CString cutShort =
      "Only the first %1% of the plot file was converted: the rest draws far more than a file of "
      "its size can hold";
  if (s.LoadString(IDS_PLOT_CUT_SHORT)) cutShort = s;
  CString note = DwgPlotCutShortText(m_loadReport, cutShort);
  if (note.IsEmpty()) note = DwgLoadReportText(m_loadReport, leftOut, repaired, damaged);
  if (m_bMeasureStopped) {
    CString measured =
        "The open was stopped before it had found all that the drawing covers: the view is fitted "
        "to the part it found";
    if (s.LoadString(IDS_DWG_OPEN_STOPPED)) measured = s;
    note += note.IsEmpty() ? measured : ". " + measured;
  }
  const CString pictures = PicturesLeftOutNote();
  if (!pictures.IsEmpty()) note += note.IsEmpty() ? pictures : ". " + pictures;
  return note;
}

BOOL CDwg::TakePicturesLeftOutNotice() {
  const size_t count = image_pictures_left_out(m_pDrawing).size();
  if (count <= m_nPicturesTold) return FALSE;
  m_nPicturesTold = count;
  return TRUE;
}

CString CDwg::PicturesLeftOutNote() const {
  const std::vector<TkPictureNote> notes = image_pictures_left_out(m_pDrawing);
  if (notes.empty()) return CString();
  CString text = "Raster images not shown:";
  const uint16_t defClass = m_pDrawing->class_numbers[TK_CLASS_IMAGEDEF];
  for (size_t i = 0; i < notes.size(); ++i) {
    TkObjectHeader oh;
    TkObjectData od;
    CString path = "?";
    if (defClass && tk_object_get(m_pDrawing, &notes[i].definition, &oh, &od) && oh.type == defClass)
      path = od.imagedef.path;
    CString why;
    switch (notes[i].why) {
      case TK_PICTURE_NOT_GIVEN:
        if (!m_pictureReasons.Lookup(path, why)) why = "it could not be read";
        break;
      case TK_PICTURE_TOO_LARGE: why = "it is larger than the program opens"; break;
      case TK_PICTURE_OVER_BUDGET: why = "the pictures shown with it take all the memory kept for pictures"; break;
      default: why = "it is damaged or of a kind that is not drawn"; break;
    }
    CString item;
    item.Format("%s '%s' (%s)", i ? "," : "", (const char*)path, (const char*)why);
    text += item;
  }
  return text;
}

BOOL CDwg::WasRecognised() const {
  // A file the toolkit could not open, or whose first bytes are neither a DWG's nor a DXF's,
  // is not a drawing of its kind; any other failure is a drawing that is damaged or of a
  // release the toolkit does not read.
  return m_nOpenError != 0 && m_nOpenError != TK_ERR_FILE_TYPE && m_nOpenError != TK_ERR_OPEN_FILE;
}

void CDwg::Finish() {
  BusyScope busy;
  m_pHeader = tk_get_header(m_pDrawing);
  tk_set_draw_enabled(Settings().dlp != 0);
  if (m_bDisplayOpen) tk_display_close(m_pDrawing);
  m_bDisplayOpen = 0;
  if (!m_pHeader || !OpenDisplay()) {
    tk_close_drawing(m_pDrawing);
    m_pDrawing = nullptr;
    m_pHeader = nullptr;
    return;
  }
  Stoppable stoppable(this);
  AskStopDuringOpen();
  // The rasters of the drawing's images are read by the passes that show them (the first of
  // them here, with the open's progress and its Esc between entities), not ahead of them: a
  // picture on a frozen layer, or a definition no image uses, is never read.
  if (!m_bOpenStopped) {
    ApplyDefaultLayerList();
    ApplyLayerStates();
    Fit();
  }
  if (m_bOpenStopped) CloseDrawing();
}

BOOL CDwg::OpenDisplay() {
  m_rcDisplay = {0, 0, 10000, 10000};
  if (!tk_display_open(m_pDrawing, nullptr, m_rcDisplay.right, m_rcDisplay.bottom, nullptr)) return FALSE;
  // The screen view keeps display lists: pans and zooms inside what was recorded are redrawn
  // from them without reading the drawing again.
  tk_display_set_recording(m_pDrawing, 1);
  m_bDisplayOpen = 1;
  return TRUE;
}

DwgHeaderBoxes CDwg::HeaderBoxes() const {
  DwgHeaderBoxes b = {};
  if (!m_pHeader) return b;
  for (int i = 0; i < 2; ++i) {
    b.extmin[i] = m_pHeader->extmin[i];
    b.extmax[i] = m_pHeader->extmax[i];
    b.pextmin[i] = m_pHeader->pextmin[i];
    b.pextmax[i] = m_pHeader->pextmax[i];
    b.limmin[i] = m_pHeader->limmin[i];
    b.limmax[i] = m_pHeader->limmax[i];
  }
  return b;
}

void CDwg::Fit() {
  const DwgViewMode mode = InitialViewMode(tk_is_pre_ac1009(m_pDrawing, m_pHeader->tilemode));
  m_nViewMode = mode;
  // The document units are those of the view the drawing's own TILEMODE opens: side files
  // written before the setting below had any effect were drawn in them.
  m_frame = DwgFrame();
  m_modelToPaper = DwgSpaceLink();
  SetViewMode(mode);
  if (!m_pDrawing || !m_bDisplayOpen || m_bOpenStopped) return;
  // The window the mode took, which the properties dialog shows as the drawing's size.
  tk_display_get_view(m_pDrawing, &m_view);
  double dw = 0, dh = 0;
  tk_display_get_extents_size(m_pDrawing, &dw, &dh);
  const DwgViewBox box = {{m_view.target[0], m_view.target[1]}, {m_view.width, m_view.height}};
  const DwgWindow w = OpeningWindow(box, dw, dh, mode, HeaderBoxes());
  m_dWindowWidth = w.width;
  m_dWindowHeight = w.height;
  const DwgViewMode opening = OpeningViewMode(mode, Settings().view_dwg, HasViewports() != FALSE);
  // An open the user stopped runs no further pass: the drawing shows in the mode measured.
  if (opening != mode && !m_bMeasureStopped) SetViewMode(opening);
}

// --- view modes ------------------------------------------------------------------------------------

void CDwg::SetViewMode(int mode) {
  // A mode that is none of the three changes nothing: closing the display for it would leave a
  // drawing whose flag says its display is open when it is not.
  if (!m_pDrawing || mode < kDwgModelExtents || mode > kDwgPaperSpace) return;
  m_nViewMode = mode;
  DiscardCachedBitmap(TRUE);
  m_pHeader->tilemode = 1;
  if (m_bDisplayOpen) tk_display_close(m_pDrawing);
  m_bDisplayOpen = 0;
  const DwgHeaderBoxes header = HeaderBoxes();
  DwgWindow taken;
  auto take = [this, &taken](const DwgWindow& w) {
    taken = w;
    m_dWindowX = w.x;
    m_dWindowY = w.y;
    const DwgFit fit = FitScale(w.width, w.height);
    m_dScale = fit.scale;
    m_nDeviceWidth = fit.device_width;
    m_nDeviceHeight = fit.device_height;
  };
  if (mode == kDwgModelLimits) {
    take(LimitsWindow(header));
    OpenDisplay();
  } else if (mode == kDwgModelExtents || mode == kDwgPaperSpace) {
    if (mode == kDwgPaperSpace) m_pHeader->tilemode = 0;
    if (!OpenDisplay()) return;
    // One pass without output lets the display find what the drawing covers; its full view is
    // then the view the window is taken from. The display records only what falls inside the
    // pass's window, and header extents are often stale: the pass looks at three times the
    // start window, centred on it.
    DwgWindow start = StartWindow(header);
    // Without header extents the start window is a guess, and a drawing elsewhere or larger is
    // recorded in part or not at all: the first paint would read the whole drawing again. Once
    // the pass has found what the drawing covers, the recording pass is made over that instead,
    // as if the header had held it, and the first paint replays the lists.
    bool guessed = StartWindowIsGuess(header);
    TkViewDesc full;
    // What the guess's pass found whole: the pass over it, cut short by its bound, may find
    // only the part it reached before its time ran out.
    TkViewDesc whole;
    double whole_size[2] = {0, 0};
    bool have_whole = false;
    for (;;) {
      start.x -= start.width;
      start.y -= start.height;
      start.width *= 3;
      start.height *= 3;
      take(start);
      ReinstallAndDraw();
      const bool stopped = m_bOpenStopped;
      // Esc during an open's pass: the drawing has been read whole, and is kept, fitted to
      // what the pass had found of it (GetLoadNote says so). Another pass (a mode switched to)
      // has nothing to keep.
      if (stopped && g_stoppable != this) return;
      const bool found = tk_display_full_view(m_pDrawing, &full) != 0;
      TkDisplayState* state = m_pDrawing->display;
      if (state && found) {
        whole = full;
        whole_size[0] = state->extents_width;
        whole_size[1] = state->extents_height;
        have_whole = true;
      } else if (state && have_whole) {
        full = whole;
        state->extents_width = whole_size[0];
        state->extents_height = whole_size[1];
      }
      if (stopped) {
        m_bOpenStopped = false;
        m_bMeasureStopped = true;
        // Its lists hold part of the drawing: the first paint draws it from the drawing.
        tk_display_invalidate(m_pDrawing);
        // Nothing found yet: the window the pass looked at.
        if (!found && !have_whole) tk_display_get_view(m_pDrawing, &full);
        break;
      }
      // Only lists that stand and miss the drawing call for the second pass: without them (a
      // pass cut short, lists unlike a paint's) the first paint reads the drawing either way.
      // A pass that gave its lists up because the drawing reached beyond them counts as such
      // lists.
      const bool lists = state && state->recording &&
                         (state->lists_valid ||
                          (vec_recording_overran(m_pDrawing) && !m_bExtentsListsUnlike));
      // A pass that ended at its bound is not run again over the extents it found: the next
      // would end there too.
      if (!guessed || !found || !lists || regen_too_complex() ||
          !vec_view_needs_regen(m_pDrawing, &full))
        break;
      guessed = false;
      double fw = 0, fh = 0;
      tk_display_get_extents_size(m_pDrawing, &fw, &fh);
      const DwgViewBox found_box = {{full.target[0], full.target[1]}, {full.width, full.height}};
      start = WindowOfView(found_box, fw, fh, false);
      // A drawing of a point or a line along an axis leaves a side of no size: the pass over
      // the guess stands.
      if (!(start.width > 0 && start.height > 0)) break;
    }
    const int32_t rect[4] = {m_rcDisplay.left, m_rcDisplay.top, m_rcDisplay.right, m_rcDisplay.bottom};
    // The full view is the box about the drawing's extents, square: on a drawing much taller
    // than wide, or wider than tall, it reaches past the space the pass recorded (three times
    // the start window), so that taken for the display's device it gave the pass's lists up and
    // the first paint read the whole drawing again. Where the lists stand the view is only
    // noted: the first paint takes it for its window (a box about the extents) and replays them
    // where they serve that, as any later paint does. Paper space takes its view for the device,
    // for the link of its viewports to model space.
    TkDisplayState* shown = m_pDrawing->display;
    if (mode != kDwgPaperSpace && shown && shown->recording && shown->lists_valid)
      tk_display_note_view(m_pDrawing, &full);
    else
      tk_display_set_view(m_pDrawing, &full, rect);
    tk_display_get_view(m_pDrawing, &m_view);
    double dw = 0, dh = 0;
    tk_display_get_extents_size(m_pDrawing, &dw, &dh);
    const DwgViewBox box = {{m_view.target[0], m_view.target[1]}, {m_view.width, m_view.height}};
    // The window the drawing opened in, margin and all, whichever mode it comes back to: what
    // lies on the high edges (the right and bottom sides of a sheet's frame) is kept only by
    // the margin, and a print after a switch is the print of the drawing opened fresh.
    take(OpeningWindow(box, dw, dh, DwgViewMode(mode), header));
    if (mode == kDwgPaperSpace) NoteViewportLink();
  }
  // The flag says what is so: set by OpenDisplay only when the display state exists, so that it
  // is never closed twice.
  KeepInFrame(mode, taken);
}

// The mode's window is shown in the drawing's document units, not in units of its own: a
// red-line marks one place of the drawing in every mode, and the view's extent becomes where
// the mode's window lies in those units.
void CDwg::KeepInFrame(int mode, const DwgWindow& shown) {
  const bool paper = mode == kDwgPaperSpace;
  if (!m_frame.set) {
    m_frame = FrameOf(paper, m_dScale, m_dWindowX, m_dWindowY, m_nDeviceWidth, m_nDeviceHeight);
    m_rcDevice = {0, 0, m_nDeviceWidth, m_nDeviceHeight};
    return;
  }
  DwgSpaceLink link;
  if (paper && !m_frame.paper) link = InverseLink(m_modelToPaper);
  if (!paper && m_frame.paper) link = m_modelToPaper;
  const DwgPlacement p = PlaceInFrame(m_frame, shown, link);
  m_dScale = p.scale;
  m_dWindowX = p.window_x;
  m_dWindowY = p.window_y;
  m_nDeviceWidth = p.device_width;
  m_nDeviceHeight = p.device_height;
  m_rcDevice = {p.rect[0], p.rect[1], p.rect[2], p.rect[3]};
}

// A place of the model is a place of the sheet where the sheet's main viewport (the largest
// that is on) shows it. Read from the display's viewports after a paper-space pass.
void CDwg::NoteViewportLink() {
  m_modelToPaper = DwgSpaceLink();
  const TkDisplayState* s = m_pDrawing ? m_pDrawing->display : nullptr;
  if (!s || !s->paper_space) return;
  auto onDevice = [](const double m[16], double out[6]) {
    const double at[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int i = 0; i < 3; ++i) {
      double q[4] = {at[i][0], at[i][1], 0, 1};
      tk_matrix_transform_point4(q, m, q);
      const double w = q[3] != 0 ? q[3] : 1;
      out[2 * i] = q[0] / w;
      out[2 * i + 1] = q[1] / w;
    }
  };
  double paper[6];
  onDevice(s->viewports[0].matrix, paper);
  double largest = 0;
  for (int v = 1; v < s->viewport_count && v < TK_MAX_VIEWPORTS; ++v) {
    const TkViewportEntry& e = s->viewports[v];
    const double area = std::fabs(e.paper_width * e.paper_height);
    if (e.status == 0 || !(area > largest)) continue;
    double model[6];
    onDevice(e.matrix, model);
    DwgSpaceLink link;
    if (!LinkOfViewport(model, paper, &link)) continue;
    largest = area;
    m_modelToPaper = link;
  }
}

CString CDwg::GetVersionText() const {
  return VersionTextOf(m_pDrawing != nullptr, m_bFromHpgl != 0, m_bFromCalcomp != 0,
                       m_pHeader ? m_pHeader->acadver : "")
      .text;
}

BOOL CDwg::HasViewports() const { return m_pDrawing && tk_has_viewport_entities(m_pDrawing); }

void CDwg::CloseDrawing() {
  if (!m_pDrawing) return;
  if (m_bDisplayOpen) tk_display_close(m_pDrawing);
  m_bDisplayOpen = 0;
  tk_close_drawing(m_pDrawing);
  m_pDrawing = nullptr;
  m_pHeader = nullptr;
}

CDwg::~CDwg() {
  ForgetCachedBitmap();
  CloseDrawing();
  // A print copy still open leaves the displayed drawing kept: it goes too.
  if (m_pKeptDrawing) {
    tk_close_drawing(m_pKeptDrawing);
    m_pKeptDrawing = nullptr;
  }
  FreeTrueTypeFaceCache();
  DeletePens();
  if (!m_strLocalCopy.IsEmpty()) ::DeleteFileA(m_strLocalCopy);
  delete m_pLayerLists;
}

// --- snapping --------------------------------------------------------------------------------------

BOOL CDwg::SnapToNearestPoint(int x, int y, CPoint* out) const {
  CarrySnapGeometry();
  return ::SnapToNearestPoint(m_snap, x, y, out) ? TRUE : FALSE;
}

CPoint CDwg::SnapToNearestSegment(int x, int y, RECT search) const {
  CarrySnapGeometry();
  return ::SnapToNearestSegment(m_snap, x, y, search);
}

// --- print copy ------------------------------------------------------------------------------------

void CDwg::ReloadForPrinting() {
  BusyScope busy;
  if (!m_pDrawing || m_pKeptDrawing) return;
  DiscardCachedBitmap(TRUE);
  ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
  TkDrawing* shown = m_pDrawing;
  TkHeader* shownHeader = m_pHeader;
  const RECT shownDisplay = m_rcDisplay;
  ShowProgress(0);
  if (tk_display_callbacks) tk_display_callbacks->detail = 1.0;
  tk_set_draw_enabled(0);
  g_copyLastAsked = ::GetTickCount();
  tk_set_load_progress_callback(&CopyLoadProgress);
  TkDrawing* copy = tk_open_drawing(m_strPath, 1, 1);
  tk_set_load_progress_callback(nullptr);
  TkHeader* copyHeader = copy ? tk_get_header(copy) : nullptr;
  if (copy && copyHeader &&
      tk_display_open(copy, nullptr, 10000, 10000, nullptr)) {
    // The copy becomes the drawing; the shown one is kept, display state and all, untouched.
    m_keptFit.scale = m_dScale;
    m_keptFit.window_x = m_dWindowX;
    m_keptFit.window_y = m_dWindowY;
    m_keptFit.device_width = m_nDeviceWidth;
    m_keptFit.device_height = m_nDeviceHeight;
    m_keptFit.device = m_rcDevice;
    m_keptFit.view = m_view;
    m_pKeptDrawing = shown;
    m_pDrawing = copy;
    // The copy's images show the files the shown drawing's show: it draws from the pictures
    // already decoded instead of reading each again for every print.
    copy->pictures = shown->pictures;
    copy->pictures_free = shown->pictures_free;
    shown->pictures = nullptr;
    m_pHeader = copyHeader;
    m_rcDisplay = {0, 0, 10000, 10000};
    ApplyLayerStates();
    RestoreLayerStates();
    tk_display_get_view(m_pDrawing, &m_view);
    const int own = InitialViewMode(tk_is_pre_ac1009(m_pDrawing, m_pHeader->tilemode));
    if (m_nViewMode != own) {
      // SetViewMode works on the display flag of the drawing in hand: the copy's is open.
      const int32_t kept = m_bDisplayOpen;
      m_bDisplayOpen = 1;
      SetViewMode(m_nViewMode);
      m_bDisplayOpen = kept;
    }
  } else {
    // A copy that cannot be opened leaves the shown drawing in place; printing goes on with it.
    if (copy) tk_close_drawing(copy);
    m_pDrawing = shown;
    m_pHeader = shownHeader;
    m_rcDisplay = shownDisplay;
    if (tk_display_callbacks) tk_display_callbacks->detail = kScreenDetail;
    tk_set_draw_enabled(Settings().dlp != 0);
  }
  ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
}

void CDwg::RestoreAfterPrinting() {
  if (!m_pDrawing || !m_pKeptDrawing) return;
  tk_display_close(m_pDrawing);
  if (!m_pKeptDrawing->pictures) {
    m_pKeptDrawing->pictures = m_pDrawing->pictures;
    m_pKeptDrawing->pictures_free = m_pDrawing->pictures_free;
    m_pDrawing->pictures = nullptr;
  }
  tk_close_drawing(m_pDrawing);
  m_pDrawing = m_pKeptDrawing;
  m_pKeptDrawing = nullptr;
  m_pHeader = tk_get_header(m_pDrawing);
  m_dScale = m_keptFit.scale;
  m_dWindowX = m_keptFit.window_x;
  m_dWindowY = m_keptFit.window_y;
  m_nDeviceWidth = m_keptFit.device_width;
  m_nDeviceHeight = m_keptFit.device_height;
  m_rcDevice = m_keptFit.device;
  m_view = m_keptFit.view;
  m_rcDisplay = {0, 0, 10000, 10000};
  if (tk_display_callbacks) tk_display_callbacks->detail = kScreenDetail;
  tk_set_draw_enabled(Settings().dlp != 0);
}

// --- layer states ------------------------------------------------------------------------------

void CDwg::SetLayerOn(const TkHandle& handle, bool on) {
  int16_t isOn = 0, frozen = 0, vpFrozen = 0, locked = 0;
  if (!tk_layer_get_state(m_pDrawing, &handle, &isOn, &frozen, &vpFrozen, &locked)) return;
  tk_layer_set_state(m_pDrawing, &handle, on ? 1 : 0, 0, vpFrozen, locked);
}

DwgToolkitLayers::DwgToolkitLayers(TkDrawing* drawing) : m_pDrawing(drawing) {
  if (!drawing) return;
  TkLayerRecord layer;
  tk_layer_list_rewind(drawing);
  // Made during an open too (the layer setting applied): the open looks at its queue meanwhile.
  while (tk_layer_list_next(drawing, &layer)) {
    if (m_layers.size() % kLayersPerLook == kLayersPerLook - 1) CDwg::AskStopDuringOpen();
    m_layers.push_back(Layer{CString(layer.name), layer.handle});
  }
}

DwgLayerState DwgToolkitLayers::State(int index) {
  DwgLayerState s;
  tk_layer_get_state(m_pDrawing, &m_layers[static_cast<size_t>(index)].handle, &s.on, &s.frozen, &s.vp_frozen,
                     &s.locked);
  return s;
}

void DwgToolkitLayers::SetState(int index, const DwgLayerState& s) {
  tk_layer_set_state(m_pDrawing, &m_layers[static_cast<size_t>(index)].handle, s.on, s.frozen, s.vp_frozen, s.locked);
}

void CDwg::ApplyLayerStates() {
  if (!m_pDrawing) return;
  DwgToolkitLayers layers(m_pDrawing);
  ApplyLayerList(*m_pLayerLists, layers, &CDwg::AskStopDuringOpen);
}

void CDwg::ApplyDefaultLayerList() {
  if (!m_pDrawing) return;
  const DwgSettings s = Settings();
  CString name = s.use_prev_lset && !s.llset.IsEmpty() ? s.llset : CString(CLayerList::kStandard);
  m_strCurrentLayerList = name;
  m_pLayerLists->SelectList(name);
  TkLayerRecord layer;
  tk_layer_list_rewind(m_pDrawing);
  // Part of the open: a drawing of tens of thousands of layers looks at the queue meanwhile.
  for (int n = 0; tk_layer_list_next(m_pDrawing, &layer); ++n) {
    if (n % kLayersPerLook == kLayersPerLook - 1) AskStopDuringOpen();
    int16_t on = 0, frozen = 0, vpFrozen = 0, locked = 0;
    if (!tk_layer_get_state(m_pDrawing, &layer.handle, &on, &frozen, &vpFrozen, &locked)) continue;
    m_pLayerLists->SetStandardState(layer.name, on && !frozen);
  }
}

void CDwg::RestoreLayerStates() {
  if (!m_pDrawing) return;
  TkLayerRecord layer;
  tk_layer_list_rewind(m_pDrawing);
  while (tk_layer_list_next(m_pDrawing, &layer)) {
    CString value;
    if (m_userLayerStates.Lookup(layer.name, value)) SetLayerOn(layer.handle, value == "ON");
  }
  DwgForgetCurrentXref();
}
