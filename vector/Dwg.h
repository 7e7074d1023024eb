// CDwg: the vector drawing of one document. It opens a DWG or DXF file through the toolkit (or
// takes a drawing a plot-file converter built), fits it into a device space whose larger side is
// 10,000,000 units, switches between model space (extents or limits) and paper space, draws
// itself into a device context through the toolkit's display callbacks with a cached screen
// bitmap, snaps points to what it drew, makes a print copy, and keeps its layer states.
// The arithmetic lives in model/ (DwgFit, DwgSnap, AciPalette); this is the Windows side.
// Not for: the layer and properties dialogs, the plot-file converters.
#pragma once

#include "FrameworkWin.h"

#include <cstdint>
#include <vector>

#include "toolkit/core/display_state.h"
#include "toolkit/core/state.h"
#include "vector/DwgKeptPens.h"
#include "vector/model/AciPalette.h"
#include "vector/model/DwgFit.h"
#include "vector/model/DwgSnap.h"
#include "vector/model/LayerDialogModel.h"
#include "vector/model/LoadReport.h"
#include "toolkit/core/handle.h"

struct TkDrawing;
struct TkHeader;
class CLayerList;
struct TkBlob;
struct TkImageDefData;

// The program's settings that drawing reads, with their defaults.
struct DwgSettings {
  int dlp = 1;
  int dark = 0;            // "DarkDWG"
  int black_white = 0;     // "BWDWG"
  CString shx_dir;         // "SHXDir", ending in "\" when not empty
  int use_shx = 1;
  int xref_missing_warning = 1;
  int xref_show_text = 1;
  int use_prev_lset = 0;
  CString llset;           // "LLSet"
  int dwg_local = 1;       // "DWGLocal" of "Options"
  int pen_type = 0;        // "PenType" of "PaperHead"
  int pen_width = 1;       // "PenWidth" of "PaperHead"
  int thumbnail = 0;       // set while the shell's thumbnail command runs
  int view_dwg = 0;        // "ViewDwg": the view mode a drawing saved in model space opens in
};

// What a drawing needs of the program around it: its settings, the status bar's progress control
// and text pane. The program installs one; without it the defaults hold and nothing is shown.
class DwgHost {
 public:
  virtual ~DwgHost() = default;
  virtual DwgSettings Settings() = 0;
  virtual void SetProgress(int percent) = 0;
  // Whether the user asked for the open under way to stop (Esc). Asked at the steps of the open's
  // passes; an answer of true is final for that open.
  virtual bool StopRequested() { return false; }
  // Whether a click on a menu of the program's main window waits for the work; one that does is
  // taken, to run once the work is over. Asked, after StopRequested, by the looks of an open's
  // passes alone (the drawing is read whole by then): the open then stops as for Esc, the
  // drawing kept, and the menu opens once it is over.
  virtual bool MenuClicked() { return false; }
  // Whether the print job under way was cancelled (its box's Cancel, or Esc in it), its box's
  // messages taken first; false where no print job is under way.
  virtual bool PrintCancelled() { return false; }
  // Whether the user has asked the program for something else since `since` (the system's tick
  // count at which the pass under way on the screen began): a button pressed or the wheel turned
  // in one of its windows, a key other than Esc. Such a pass ends there, and what was asked runs
  // after it.
  virtual bool OtherInputWaits(DWORD since) {
    (void)since;
    return false;
  }
  virtual void SetStatusText(const char* text) = 0;
  // Files that the program keeps beside itself (DWG_OEM.SHX, DWG_ANSI.SHX).
  virtual CString ProgramFile(const char* name) = 0;
  // The font substitution list: requested font, file used, in pairs.
  virtual CStringArray* FontSubstitutions() = 0;
  // The program's one-line text entry, owned by pParent: caption above, text proposed and
  // returned. FALSE when the user cancels.
  // A number as the program's settings format numbers (the properties dialog's sizes).
  virtual CString FormatNumber(double value) {
    CString s;
    s.Format("%g", value);
    return s;
  }
  // An IMAGE entity's raster file (any format the imaging library reads) saved again as a
  // Windows bitmap (the library's format 1) to target, which the display then reads. The
  // library's result: negative when the file could not be read or written.
  virtual int ResaveRasterAsBitmap(const char* path, const char* target) {
    (void)path;
    (void)target;
    return -1;
  }
  // The imaging library's words for a result ResaveRasterAsBitmap gave; empty when it has none.
  virtual CString RasterErrorText(int error) {
    (void)error;
    return CString();
  }
  virtual BOOL AskText(CWnd* pParent, const char* caption, CString& text) {
    (void)pParent;
    (void)caption;
    (void)text;
    return FALSE;
  }
};
void SetDwgHost(DwgHost* host);  // borrowed; null removes it
DwgHost* GetDwgHost();

class CDwg : public CObject {
  DECLARE_DYNCREATE(CDwg)
 public:
  CDwg();
  // localPath null: the object decides on a local copy itself.
  CDwg(const char* path, const char* localPath);
  CDwg(TkDrawing* drawing, const char* path);
  ~CDwg() override;
  CDwg(const CDwg&) = delete;
  CDwg& operator=(const CDwg&) = delete;

  void SetViewMode(int mode);
  void GetExtentsRect(RECT* out) const { *out = m_rcDevice; }
  CString GetVersionText() const;
  // What the load left out or mended, in the program's words; empty for a drawing read whole.
  CString GetLoadNote() const;
  // The toolkit's error number of an open that failed (0 when it loaded), and whether the
  // toolkit took the file for a DWG or DXF file at all (else it is for the other readers).
  int GetOpenError() const { return m_nOpenError; }
  BOOL WasRecognised() const;
  // The user stopped the open: the drawing was loaded and has been let go again, and nothing is
  // to be said of it.
  BOOL WasStopped() const { return m_bOpenStopped ? TRUE : FALSE; }
  // The user stopped the open while its pass looked for what the drawing covers: the drawing,
  // read whole, is kept, its view fitted to what the pass had found, and the load note says so.
  BOOL WasMeasureStopped() const { return m_bMeasureStopped ? TRUE : FALSE; }
  // Called at every progress step of a pass: while a drawing opens, a stop the user asks for
  // ends the pass under way and the open.
  static void AskStopDuringOpen();
  // Called at the looks of a plot file's conversion, before the drawing it becomes exists: the
  // conversion's progress in percent (none when negative), and the user's stop (Esc), asked of
  // the queue as during an open, some dozens of times a second at most. True once the user asked
  // for the stop; the conversion then ends and its drawing is let go, as a stopped open's is.
  static bool LookDuringConversion(int percent);
  // Called at the looks of a drawing's read and of a plot's conversion, before any pass runs:
  // the windows that wait for paint (the toolbar, the frame, the status bar, a view) are painted
  // there. A drawing's view shows its last picture or the background and starts no pass; it is
  // painted again once the work is over.
  static void PaintDuringWork();
  // Paints again, once no pass runs, the views that asked for paint while a read, a conversion
  // or a pass ran.
  static void RepaintHeldViews();
  // Called at the toolkit's polls and progress steps of every pass: a stop the user asks for
  // (Esc) ends the pass under way, and, while the drawing opens, the open.
  static void AskStopDuringPass();
  // Called at the steps of the decode of a picture a pass shows (an IMAGE's raster file): the
  // pass's own look (Esc, paints, shell requests and what else stops a pass, the open's stop while
  // the drawing opens). TRUE once the pass under way was stopped: the decode ends then, and the
  // picture is asked for again at the next pass that shows it.
  static BOOL LookDuringPicture();
  // True once per drawing, after the first pass that left part of the drawing out for what it
  // holds (a hatch boundary of more points than a boundary may have): the drawing was drawn in
  // part. Whoever shows the drawing tells the user, once.
  BOOL TakeTooComplexNotice();
  BOOL WasTooComplex() const { return m_bTooComplex ? TRUE : FALSE; }
  // The last pass on the screen was stopped by the user before its end: what it drew is what the
  // window shows, and the view says so until a pass runs whole. Redraw draws the view again from
  // the drawing, in the drawing's order, as a paint does (from the display lists where they hold
  // the view).
  BOOL WasPassStopped() const { return m_bPassStopped ? TRUE : FALSE; }
  void Redraw();
  // Once after a pass for paper (a printed page, a preview's page, a print copy's extents) that
  // did not draw the whole drawing: kPrintFailed when it could not (it did not run, memory ran
  // out, a part of it failed or threw), kPrintStopped when the user stopped it; 0 after a whole
  // pass. What the page shows is then only part of the drawing, and whoever printed it tells the
  // user. A bound of the screen never ends such a pass.
  enum { kPrintFailed = 1, kPrintStopped = 2 };
  int TakePrintedInPartNotice();
  // What the passes left out of what the drawing holds, the most one pass counted: insertions
  // nested deeper than the toolkit's walk goes, and insertions or array cells that stand at no
  // place. True once per drawing, after the first pass that left something out; whoever shows
  // the drawing tells the user, once.
  BOOL TakeLeftOutNotice();
  // True once after a pass that left out the picture of a raster image not told yet (its file
  // missing, unreadable, too large, or past the memory kept for pictures): GetLoadNote names
  // each such image and why, and whoever shows the note shows it again.
  BOOL TakePicturesLeftOutNotice();
  uint32_t GetInsertionsTooDeep() const { return m_nTooDeep; }
  uint64_t GetCellsUnplaced() const { return m_nCellsUnplaced; }
  uint32_t GetDimensionsUnblocked() const { return m_nDimsUnblocked; }
  // The words for it, a sentence a line, the drawing named by title; empty when nothing was.
  CString GetLeftOutNote(const char* title) const;
  BOOL HasViewports() const;
  void CloseDrawing();
  // Whether a drawing is being read or a pass runs. Messages can be handed in while it does
  // (the check for Esc lets through what another program sends; a dialog a pass shows runs a
  // loop of its own): a command that changes a drawing must wait until it has returned.
  static BOOL IsBusy() { return s_nBusy > 0 ? TRUE : FALSE; }
  // Whether a pass runs (a read alone does not count).
  static BOOL IsPassRunning() { return s_nPasses > 0 ? TRUE : FALSE; }
  // Makes the clock a pass keeps time by run `speed` times as fast, so that a test can hold that
  // no picture depends on how fast the machine is.
  static void SetClockSpeedForTests(double speed);

  // Building a drawing for a plot-file converter (DwgBuild.cpp): an empty drawing, then lines
  // in model space (colour < 0 keeps the default, BYLAYER); each widens the header's extents.
  BOOL NewDrawing();
  BOOL AddLine(double x1, double y1, double x2, double y2, int16_t colour);
  // Saves the drawing: version the toolkit's version index (6 = AC1014), dwg nonzero a DWG file,
  // zero a DXF file. FALSE without a drawing or when the toolkit's save fails.
  BOOL SaveAs(const char* path, int32_t version, int32_t dwg);

  // Drawing (the view, printing, copying).
  void Draw(CDC* dc, RECT drawingRect, RECT clientRect, CWnd* view, BOOL direct);
  void DiscardCachedBitmap(BOOL clearPending);
  void InstallDisplayCallbacks();
  void ReinstallAndDraw();
  // Raster images: the picture of an image definition read from its file (display slot 15),
  // and the spans of pixels the toolkit sends for it (slots 16 and 25).
  static void DrawImageCallback(const TkImageDefData* definition, TkBlob** picture, TkUserData user);
  static void DrawPixelsCallback(const uint8_t* commands, int32_t length, TkUserData user);

  // Snapping, print copy, layer states.
  BOOL SnapToNearestPoint(int x, int y, CPoint* out) const;
  CPoint SnapToNearestSegment(int x, int y, RECT search) const;
  void ReloadForPrinting();
  void RestoreAfterPrinting();
  void ApplyLayerStates();
  void ApplyDefaultLayerList();
  void RestoreLayerStates();

  TkDrawing* GetDrawing() const { return m_pDrawing; }
  TkDrawing* GetKeptDrawing() const { return m_pKeptDrawing; }
  CLayerList* GetLayerLists() const { return m_pLayerLists; }
  const DwgSnapGeometry& GetSnapGeometry() const {
    CarrySnapGeometry();
    return m_snap;
  }

  CString m_strCurrentLayerList;
  CMapStringToString m_userLayerStates;  // layer name to "ON"/"OFF"
  CMapStringToString m_xrefPaths;        // reference name to chosen path ("" declined)
  // Why the program could not give a raster image's picture, by the path the drawing names.
  CMapStringToString m_pictureReasons;
  int32_t m_bFromHpgl = 0;
  int32_t m_bFromCalcomp = 0;
  int32_t m_bDisplayOpen = 0;
  CString m_strPath;
  CString m_strLocalCopy;
  int32_t m_nDeviceWidth = 0;
  int32_t m_nDeviceHeight = 0;
  double m_dScale = 0;
  int32_t m_nViewMode = 0;
  TkViewDesc m_view = {};
  double m_dWindowX = 0, m_dWindowY = 0;          // lower-left, drawing units
  double m_dWindowWidth = 0, m_dWindowHeight = 0;  // as construction fitted them
  // Three values the annotation set keeps in its side file for the drawing, exchanged with it
  // when the document opens.
  double m_dViewValues[3] = {0, 0, 0};

 private:
  DwgLoadReport m_loadReport;
  int m_nOpenError = 0;
  bool m_bOpenStopped = false;
  bool m_bMeasureStopped = false;
  // A pass left part of the drawing out for what it holds; the user has been told so.
  bool m_bTooComplex = false;
  bool m_bPassStopped = false;
  bool m_bTooComplexTold = false;
  // How the last pass for paper ended short (kPrintFailed, kPrintStopped) since the notice was
  // last taken; 0 when it drew the whole drawing.
  int m_nPrintedInPart = 0;
  uint32_t m_nTooDeep = 0;
  uint64_t m_nCellsUnplaced = 0;
  uint32_t m_nDimsUnblocked = 0;
  bool m_bLeftOutTold = false;
  size_t m_nPicturesTold = 0;  // pictures left out that the load note has named
  CString PicturesLeftOutNote() const;
  friend struct DwgPass;
  static int s_nBusy;  // reads and passes under way, nested ones included
  static int s_nPasses;  // passes under way: 0 or 1, since a pass never starts inside another
  // Paints handed in by a look of a read or a conversion under way: none of them starts a pass.
  static int s_nPaintsInWork;
  // Windows that asked for paint while a pass ran, to be painted again once it is over.
  static std::vector<HWND> s_repaintAfterPass;
  struct PassScope {
    PassScope() { ++s_nPasses; }
    ~PassScope();
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;
  };
  void PaintDuringPass(CDC* dc, const RECT& drawingRect, const RECT& clientRect, CWnd* pView);
  // The drawings that hold a cached bitmap, the one painted last at the end; at most
  // kCachedBitmapsKept of them keep it.
  static std::vector<CDwg*> s_bitmapHolders;
  void KeepCachedBitmap(CBitmap* bitmap, const RECT& drawingRect, const RECT& clientRect);
  void ForgetCachedBitmap();
  struct BusyScope {
    BusyScope() { ++s_nBusy; }
    ~BusyScope() { --s_nBusy; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
  };
  void Open(const char* openPath);
  void Fit();
  void Finish();
  BOOL OpenDisplay();
  void CreatePens();
  void DeletePens();
  void RefillSlot(int slot, COLORREF colour, int width);
  DwgHeaderBoxes HeaderBoxes() const;
  void KeepInFrame(int mode, const DwgWindow& shown);
  void NoteViewportLink();
  void SetLayerOn(const TkHandle& handle, bool on);

  CLayerList* m_pLayerLists = nullptr;  // owned
  RECT m_rcDevice = {0, 0, 0, 0};
  // The document units every view mode of the drawing is shown in (set by the first mode), and
  // how model and paper space meet through the drawing's main viewport, once paper space was
  // shown (the same units in both where no viewport links them).
  DwgFrame m_frame;
  DwgSpaceLink m_modelToPaper;
  TkDrawing* m_pDrawing = nullptr;       // owned
  TkDrawing* m_pKeptDrawing = nullptr;   // owned while a print copy is open
  // The shown drawing's window and device space while its print copy stands in: a copy that
  // takes the view's mode again must not leave its own numbers to the drawing shown after.
  struct KeptFit {
    double scale = 0, window_x = 0, window_y = 0;
    int32_t device_width = 0, device_height = 0;
    RECT device = {0, 0, 0, 0};
    TkViewDesc view = {};
  };
  KeptFit m_keptFit;
  CBitmap* m_pCachedBitmap = nullptr;    // owned
  RECT m_rcCachedDrawing = {0, 0, 0, 0};
  RECT m_rcCachedClient = {0, 0, 0, 0};
  CPen* m_pens[DwgPenSlots::kSlots] = {};      // owned
  CBrush* m_brushes[DwgPenSlots::kSlots] = {};  // owned
  DwgPenSlots m_slots = {};
  DwgKeptPens m_keptPens;  // a pass's pens out of the slots, deleted with the slots' own
  uint32_t m_palette[256] = {};  // entries 0 and 7 follow the background
  TkHeader* m_pHeader = nullptr;  // the drawing's
  RECT m_rcDisplay = {0, 0, 10000, 10000};
  // Brings the snap geometry into the view of the last pass when passes redrawn from the
  // display lists moved the view since it was gathered.
  void CarrySnapGeometry() const;
  mutable DwgSnapGeometry m_snap;
  // The view the snap geometry is in: a pass redrawn from the toolkit's display lists reads no
  // entity, and the geometry is carried over to the new view (m_snapPending) when next used.
  mutable double m_snapScale = 0;
  mutable double m_snapLowerLeft[2] = {0, 0};
  mutable double m_snapHeight = 0;
  mutable bool m_snapPending = false;
  double m_viewScale = 0;  // the view of the last pass
  double m_viewLowerLeft[2] = {0, 0};
  double m_viewHeight = 0;
  // The screen's extents pass is running (its text hook only watches), and what it found: the
  // lists it recorded are unlike a paint's.
  bool m_bExtentsPass = false;
  bool m_bExtentsListsUnlike = false;
  // The extents pass of a print copy, which runs on paper as the copy's pages do.
  bool m_bCopyExtentsPass = false;
  // A plot style table was in effect in the last regeneration: a redraw from the display lists
  // (which loads no table) still shows its lineweights.
  bool m_bPlotStylesShown = false;
};

// The layers of a toolkit drawing in its order, read once: what the layer dialog and the layer
// lists switch.
class DwgToolkitLayers : public DwgLayerAccess {
 public:
  explicit DwgToolkitLayers(TkDrawing* drawing);  // borrowed
  int Count() override { return static_cast<int>(m_layers.size()); }
  CString Name(int index) override { return m_layers[static_cast<size_t>(index)].name; }
  DwgLayerState State(int index) override;
  void SetState(int index, const DwgLayerState& state) override;

 private:
  struct Layer {
    CString name;
    TkHandle handle;
  };
  TkDrawing* m_pDrawing;
  std::vector<Layer> m_layers;
};

// Empties the name of the external reference being entered (DwgLocators.cpp).
void DwgForgetCurrentXref();
