// Drawing a vector drawing into a device context: the pass (CDwg::Draw), its cached screen
// bitmap, the installation of the display callbacks, and the callbacks that put lines, filled
// polygons and colours on the device.
#include "vector/Dwg.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "toolkit/core/blob.h"
#include "toolkit/core/display_block.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/error.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/object.h"
#include "toolkit/core/symtab.h"
#include "toolkit/display/image_frame.h"
#include "toolkit/display/plot_style.h"
#include "toolkit/display/regen.h"
#include "toolkit/display/vec_output.h"
#include "vector/DwgDrawContext.h"
#include "vector/DwgFillBands.h"
#include "vector/DwgPostScript.h"
#include "vector/PenTable.h"
#include "vector/TrueTypeLocator.h"
#include "vector/VectorResource.h"
#include "vector/model/LocatorPaths.h"
#include "vector/model/TrueTypeText.h"

DwgDrawContext g_dwgContext;

namespace {

DwgSettings Settings() {
  DwgHost* host = GetDwgHost();
  return host ? host->Settings() : DwgSettings();
}

void ShowProgress(int percent) {
  if (DwgHost* host = GetDwgHost()) host->SetProgress(percent);
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A pass on the screen runs as long as the drawing takes, on the window's thread: it looks at the
// queue as it goes (CDwg::AskStopDuringPass), and once it has run this long it shows its progress
// and, every so often, what it has drawn.
constexpr ULONGLONG kShowAfterMs = 500;
constexpr ULONGLONG kShowEveryMs = 250;

// The pass under way for a drawing's view, while there is one.
struct ScreenPass {
  CDwg* dwg = nullptr;    // borrowed: the drawing drawn
  CDC* target = nullptr;  // borrowed: the pass's bitmap, null when it draws straight to the window
  HWND view = nullptr;
  RECT rect = {0, 0, 0, 0};  // the drawing's rectangle in the view's client area
  RECT clip = {0, 0, 0, 0};  // what the paint that started the pass was to paint
  ULONGLONG start = 0, last_shown = 0;
  DWORD began = 0;  // the system's tick count at the start (input is stamped with it)
  int percent = 0;
  bool active = false;
  bool progress_shown = false;
  bool stopped = false;
};
ScreenPass g_pass;

class ScreenPassScope {
 public:
  ScreenPassScope(CDwg* dwg, CWnd* view, CDC* target, const RECT& rect, const RECT& clip) {
    g_pass = ScreenPass();
    g_pass.dwg = dwg;
    g_pass.target = target;
    g_pass.view = view ? view->m_hWnd : nullptr;
    g_pass.rect = rect;
    g_pass.clip = clip;
    g_pass.start = g_pass.last_shown = DwgPassClockMs();
    g_pass.began = ::GetTickCount();
    g_pass.active = true;
  }
  ~ScreenPassScope() { g_pass = ScreenPass(); }
  ScreenPassScope(const ScreenPassScope&) = delete;
  ScreenPassScope& operator=(const ScreenPassScope&) = delete;
};

}  // namespace

// --- pens --------------------------------------------------------------------------------------------

void CDwg::RefillSlot(int slot, COLORREF colour, int width) {
  m_keptPens.Forget(slot);
  delete m_pens[slot];
  delete m_brushes[slot];
  m_pens[slot] = new CPen(PS_SOLID, width, colour);
  m_brushes[slot] = new CBrush(colour);
}

void CDwg::CreatePens() {
  for (int i = 0; i < DwgPenSlots::kSlots; ++i) RefillSlot(i, m_palette[i], 0);
  m_slots.Reset();
}

void CDwg::DeletePens() {
  m_keptPens.DeleteAll();
  for (int i = 0; i < DwgPenSlots::kSlots; ++i) {
    delete m_pens[i];
    delete m_brushes[i];
    m_pens[i] = nullptr;
    m_brushes[i] = nullptr;
  }
}

namespace {

// Memory that runs out in one of this program's callbacks ends the pass for memory there, told:
// no exception goes back through the toolkit's walk, which would leave the buffers it holds and
// the state it changed for the entity it draws behind.
template <auto F>
struct Guarded;
template <typename R, typename... A, R (*F)(A...)>
struct Guarded<F> {
  static R Call(A... a) {
    try {
      return F(a...);
    } catch (CMemoryException* e) {
      e->Delete();
    } catch (const std::bad_alloc&) {
    }
    regen_end_pass_for_memory(TK_ERR_REGEN_BLOCK);
    return R();
  }
};

}  // namespace

void CDwg::InstallDisplayCallbacks() {
  tk_set_moveto_callback(&Guarded<&DwgMoveToCallback>::Call);
  tk_set_lineto_callback(&Guarded<&DwgLineToCallback>::Call);
  tk_set_fill_polygon_callback(&Guarded<&DwgFillPolygonCallback>::Call);
  tk_set_fill_loops_callback(&Guarded<&DwgFillLoopsCallback>::Call);
  tk_set_color_callback(&Guarded<&DwgSetColorCallback>::Call);
  tk_set_lineweight_callback(&Guarded<&DwgSetLineweightCallback>::Call);
  tk_set_progress_callback(&Guarded<&DwgProgressCallback>::Call);
  tk_set_poll_callback(&Guarded<&DwgPollCallback>::Call);
  tk_set_find_xref_callback(&Guarded<&DwgFindXrefCallback>::Call);
  tk_set_find_shape_font_callback(&Guarded<&DwgFindShapeFontCallback>::Call);
  tk_set_text_hook(&Guarded<&DwgTextEntityHook>::Call);
  tk_set_begin_xref_callback(&Guarded<&DwgBeginXrefCallback>::Call);
  tk_set_xref_name_callback(&Guarded<&DwgNoteXrefNameCallback>::Call);
  tk_set_end_xref_callback(nullptr);
  tk_set_draw_truetype_text_callback(&Guarded<&DwgDrawTrueTypeText>::Call);
  tk_set_find_truetype_font_callback(&Guarded<&DwgFindTrueTypeFontCallback>::Call);
  tk_set_draw_image_callback(&Guarded<&CDwg::DrawImageCallback>::Call);
  tk_set_draw_pixels_callback(&Guarded<&CDwg::DrawPixelsCallback>::Call);
  tk_set_plot_style_path_callback(&Guarded<&DwgFindPlotStyleCallback>::Call);
  if (tk_display_callbacks)
    for (size_t i = 0; i < TK_COLOUR_MAP_SIZE; ++i) tk_display_callbacks->colour_map[i] = int16_t(i);
  // The slots' pens and brushes live for a pass only (the pass makes them): an open drawing
  // between paints holds none, where its 32 objects made a few hundred drawings open at once use
  // up the process's GDI objects.
  DeletePens();
  m_slots.Reset();
}

void CDwg::ReinstallAndDraw() {
  // No reference bookkeeping and no rewritten texts in a pass that draws nothing.
  tk_set_begin_xref_callback(nullptr);
  // The screen's pass records the display lists the first paint then replays, instead of
  // reading the whole drawing a second time; its text hook gathers the snap geometry the
  // replay lacks and watches for what would make the lists unlike a paint's. A print copy's
  // pass draws nothing and keeps nothing.
  const bool screen = m_pKeptDrawing == nullptr;
  tk_set_text_hook(screen ? &Guarded<&DwgTextEntityHook>::Call : nullptr);
  tk_set_xref_name_callback(screen ? &Guarded<&DwgNoteXrefSeenCallback>::Call : nullptr);
  m_bExtentsPass = screen;
  m_bCopyExtentsPass = !screen;
  m_bExtentsListsUnlike = false;
  const RECT drawingRect = {0, 0, 10000, 10000};
  const RECT clientRect = {0, 0, int(m_nDeviceWidth + 0.5), int(m_nDeviceHeight + 0.5)};
  // Nothing of the pass is drawn: once the drawing proves larger than its window, it stops
  // recording what the window could not show and goes on for the extents alone.
  if (m_pDrawing) vec_set_extents_pass(m_pDrawing, screen ? 1 : 0);
  // The pass's device is finer than any window that will show what it records (a third of its
  // view, on a screen of at most this many pixels): what is smaller than a pixel of the screen
  // there is drawn as the screen would show it. A paint that shows it larger draws it again.
  const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
  if (screen && screenWidth > 0)
    regen_summary_pixel = std::max(1.0, drawingRect.right / (3.0 * screenWidth));
  Draw(nullptr, drawingRect, clientRect, nullptr, FALSE);
  regen_summary_pixel = 1.0;
  if (m_pDrawing) vec_set_extents_pass(m_pDrawing, 0);
  m_bExtentsPass = false;
  m_bCopyExtentsPass = false;
  if (m_pDrawing && (!screen || m_bExtentsListsUnlike)) tk_display_invalidate(m_pDrawing);
  tk_set_text_hook(&Guarded<&DwgTextEntityHook>::Call);
  tk_set_begin_xref_callback(&Guarded<&DwgBeginXrefCallback>::Call);
  tk_set_xref_name_callback(&Guarded<&DwgNoteXrefNameCallback>::Call);
}

void CDwg::DiscardCachedBitmap(BOOL clearPending) {
  ForgetCachedBitmap();
  if (clearPending && m_pDrawing) {
    tk_display_clear_pending(m_pDrawing);
    // What is drawn changed (layers, settings, the kind of view): the display lists go too.
    tk_display_invalidate(m_pDrawing);
  }
}

// --- the pass ------------------------------------------------------------------------------------------

int CDwg::s_nPasses = 0;
std::vector<HWND> CDwg::s_repaintAfterPass;
std::vector<CDwg*> CDwg::s_bitmapHolders;

namespace {

// A cached bitmap is the size of its view (3 to 8 MB for a maximised window): kept by every open
// drawing, a list of a thousand drawings held gigabytes for pictures nobody sees behind the
// window in front. The drawings painted last keep theirs; the others paint again from their
// display lists when they are shown.
const size_t kCachedBitmapsKept = 8;

}  // namespace

void CDwg::KeepCachedBitmap(CBitmap* bitmap, const RECT& drawingRect, const RECT& clientRect) {
  ForgetCachedBitmap();
  m_pCachedBitmap = bitmap;
  m_rcCachedDrawing = drawingRect;
  m_rcCachedClient = clientRect;
  s_bitmapHolders.push_back(this);
  while (s_bitmapHolders.size() > kCachedBitmapsKept) s_bitmapHolders.front()->ForgetCachedBitmap();
}

void CDwg::ForgetCachedBitmap() {
  delete m_pCachedBitmap;
  m_pCachedBitmap = nullptr;
  s_bitmapHolders.erase(std::remove(s_bitmapHolders.begin(), s_bitmapHolders.end(), this), s_bitmapHolders.end());
}

CDwg::PassScope::~PassScope() {
  if (--s_nPasses > 0) return;
  RepaintHeldViews();
}

void CDwg::RepaintHeldViews() {
  if (s_nPasses > 0) return;
  std::vector<HWND> windows;
  windows.swap(s_repaintAfterPass);
  for (HWND window : windows)
    if (::IsWindow(window)) ::InvalidateRect(window, nullptr, FALSE);
}

namespace {

void PaintCachedBitmap(CDC* dc, CBitmap* bitmap, const RECT& drawingRect) {
  CDC memory;
  memory.CreateCompatibleDC(dc);
  CBitmap* old = memory.SelectObject(bitmap);
  dc->BitBlt(drawingRect.left, drawingRect.top, drawingRect.right - drawingRect.left,
             drawingRect.bottom - drawingRect.top, &memory, drawingRect.left, drawingRect.top, SRCCOPY);
  memory.SelectObject(old);
}

}  // namespace

// A paint handed in while a pass runs, by the pass's own looks at the queue or by the loop of a
// box or dialog that the pass shows (a missing reference): a second pass would reset the one
// drawing context under the pass that uses it, in a toolkit that is not re-entrant. The view
// whose pass runs shows what it has drawn so far; another shows what it showed last, when the
// cache still holds just that; each is painted again once the pass is over.
void CDwg::PaintDuringPass(CDC* dc, const RECT& drawingRect, const RECT& clientRect, CWnd* pView) {
  if (dc && !dc->IsPrinting() && g_pass.active && g_pass.dwg == this && g_pass.target &&
      SameRect(drawingRect, g_pass.rect)) {
    // The view whose pass runs: what it has drawn so far, and the whole picture once it is over.
    DwgFlushLines();
    dc->BitBlt(drawingRect.left, drawingRect.top, drawingRect.right - drawingRect.left,
               drawingRect.bottom - drawingRect.top, g_pass.target, drawingRect.left, drawingRect.top, SRCCOPY);
  } else if (dc && !dc->IsPrinting() && m_pCachedBitmap && SameRect(drawingRect, m_rcCachedDrawing) &&
             SameRect(clientRect, m_rcCachedClient)) {
    PaintCachedBitmap(dc, m_pCachedBitmap, drawingRect);
    return;
  }
  if (!pView || !pView->m_hWnd) return;
  if (std::find(s_repaintAfterPass.begin(), s_repaintAfterPass.end(), pView->m_hWnd) == s_repaintAfterPass.end())
    s_repaintAfterPass.push_back(pView->m_hWnd);
}

void CDwg::Draw(CDC* dc, RECT drawingRect, RECT clientRect, CWnd* pView, BOOL direct) {
  const bool printer = dc && dc->IsPrinting();
  // A page is not drawn until its pass has drawn it whole: one that never runs, fails, throws or
  // is stopped says so.
  if (printer) m_nPrintedInPart = kPrintFailed;
  if (!m_pDrawing || !m_pHeader || m_dScale <= 0) return;
  // A paint handed in by a look of an open (its read, a plot's conversion) is no pass either:
  // the toolkit under the look is not re-entrant.
  if (s_nPasses > 0 || (dc && s_nPaintsInWork > 0)) {
    PaintDuringPass(dc, drawingRect, clientRect, pView);
    return;
  }
  PassScope pass;
  BusyScope busy;
  if (printer) DiscardCachedBitmap(TRUE);

  TkViewDesc view;
  if (!tk_display_get_view(m_pDrawing, &view)) return;
  if (view.direction[0] == 0 && view.direction[1] == 0 && view.direction[2] == 1) {
    view.target[0] = ((clientRect.left + clientRect.right) / 2) / m_dScale + m_dWindowX;
    view.target[1] = m_nDeviceHeight / m_dScale - ((clientRect.top + clientRect.bottom) / 2) / m_dScale +
                     m_dWindowY;
  } else {
    DiscardCachedBitmap(TRUE);
  }
  view.width = (clientRect.right - clientRect.left) / m_dScale;
  view.height = (clientRect.bottom - clientRect.top) / m_dScale;

  ShowProgress(0);
  HCURSOR before = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
  const DwgSettings settings = Settings();

  CBitmap* spare = nullptr;
  if (dc && m_pCachedBitmap && !printer && !direct) {
    if (SameRect(drawingRect, m_rcCachedDrawing) && SameRect(clientRect, m_rcCachedClient)) {
      PaintCachedBitmap(dc, m_pCachedBitmap, drawingRect);
      ::SetCursor(before);
      return;
    }
    // A pan or a zoom keeps the drawing rectangle: its bitmap, of the same size, is drawn
    // into again instead of a new one (whose memory the system would first have to supply).
    const bool sameDrawing = SameRect(drawingRect, m_rcCachedDrawing);
    if (sameDrawing) std::swap(spare, m_pCachedBitmap);
    DiscardCachedBitmap(!sameDrawing);
  }

  CreatePens();
  DwgDrawContext& c = g_dwgContext;
  c = DwgDrawContext();
  c.snap_reset = true;
  c.snap = &m_snap;
  c.scale = m_dScale;
  c.lower_left[0] = m_dWindowX;
  c.lower_left[1] = m_dWindowY;
  c.device_height_f = m_nDeviceHeight;
  c.drawing = m_pDrawing;
  c.header = m_pHeader;
  c.black_white = settings.black_white != 0;
  c.dlp = settings.dlp;
  c.dark = dc && !printer && settings.dark;
  c.shx_dir = settings.use_shx && !settings.shx_dir.IsEmpty() ? settings.shx_dir : CString();

  // Screen drawings go through a bitmap that later paints of the same rectangles reuse.
  CDC memory;
  CBitmap* bitmap = nullptr;
  CBitmap* oldBitmap = nullptr;
  if (dc) {
    SetBackgroundEntries(m_palette, !printer && settings.dark);
    RefillSlot(0, m_palette[0], 0);
    RefillSlot(7, m_palette[7], 0);
    if (printer || direct) {
      c.target = dc;
      // Straight into pixels (a copy as a bitmap, a picture of the view) dots are as on the
      // screen's bitmap; a metafile's or a printer's are kept for whoever draws them.
      const DWORD kind = ::GetObjectType(dc->m_hDC);
      c.dots_unseen = !printer && (kind == OBJ_MEMDC || kind == OBJ_DC);
      c.metafile = kind == OBJ_METADC;
    } else {
      bitmap = spare ? spare : new CBitmap;
      spare = nullptr;
      if (memory.CreateCompatibleDC(dc) &&
          (bitmap->m_hObject ||
           bitmap->CreateCompatibleBitmap(dc, drawingRect.right > 0 ? drawingRect.right : 1,
                                          drawingRect.bottom > 0 ? drawingRect.bottom : 1))) {
        oldBitmap = memory.SelectObject(bitmap);
        const COLORREF paper = settings.dark ? RGB(0, 0, 0) : RGB(255, 255, 255);
        memory.FillSolidRect(&drawingRect, paper);
        c.target = &memory;
        c.dots_unseen = true;
        c.own_bitmap = true;
      } else {
        // No bitmap to be had: draw straight into the context.
        delete bitmap;
        bitmap = nullptr;
        c.target = dc;
        c.metafile = ::GetObjectType(dc->m_hDC) == OBJ_METADC;
      }
    }
    c.target->SetPolyFillMode(WINDING);
    const int mm = printer ? dc->GetDeviceCaps(HORZSIZE) : 0;
    c.dots_per_mm = mm > 0 ? double(dc->GetDeviceCaps(HORZRES)) / mm : dc->GetDeviceCaps(LOGPIXELSX) / 25.4;
  }
  c.lineweights_shown = m_pHeader->lwdisplay != 0 || m_bPlotStylesShown;
  // The slots' pens are replaced during and after the pass: none of them may stay selected.
  HGDIOBJ oldPen = c.target ? ::SelectObject(c.target->m_hDC, ::GetStockObject(BLACK_PEN)) : nullptr;

  c.device_height = drawingRect.bottom + drawingRect.top;
  m_rcDisplay = drawingRect;
  const int32_t rect[4] = {drawingRect.left, drawingRect.top, drawingRect.right, drawingRect.bottom};
  tk_display_set_view(m_pDrawing, &view, rect);

  if (printer) {
    c.join_at_start = true;
    c.postscript = DwgPostScriptTarget(dc->m_hDC, &c.postscript_offset);
    c.postscript_prolog = c.postscript;
    c.black_pens = settings.pen_type != 0;
    if (!c.black_pens) c.black_white = false;
    CPenTable table;
    if (settings.pen_width) {
      c.pen_widths = true;
      const int mm = dc->GetDeviceCaps(HORZSIZE);
      const double k = mm > 0 ? double(dc->GetDeviceCaps(HORZRES)) / mm : 1.0;
      table.Init("ProgramDefault", k * 0.01);
      for (int i = 0; i < CPenTable::PenCount; ++i) c.widths[i] = table.GetWidth(i);
    }
    for (int i = 1; i < DwgPenSlots::kSlots; ++i)
      RefillSlot(i, c.black_pens ? RGB(0, 0, 0) : m_palette[i], c.pen_widths ? c.widths[i - 1] : 0);
  }

  c.pens = m_pens;
  c.brushes = m_brushes;
  c.kept_pens = &m_keptPens;
  c.slots = &m_slots;
  c.palette = m_palette;
  c.fill = uint16_t(m_pHeader->fillmode);
  c.display = m_rcDisplay;
  c.drawing_path = m_strPath;
  c.user_layer_states = &m_userLayerStates;
  c.xref_paths = &m_xrefPaths;
  c.picture_reasons = &m_pictureReasons;
  c.thumbnail = settings.thumbnail;
  c.xref_missing_warning = settings.xref_missing_warning;
  c.xref_show_text = settings.xref_show_text;
  c.watch_only = m_bExtentsPass;

  // Attributes show as the drawing shows them in a view; a pass without a view (the extents)
  // takes every attribute in. The drawing's own value stays what it was.
  const int16_t attmode = m_pHeader->attmode;
  if (!pView) m_pHeader->attmode = 1;

  tk_set_user_data(m_pDrawing, 0);
  // A line of no length that goes on from the last is no ink here: the replay need not hand
  // it over (at a view of a whole drawing most strokes of small text are such lines).
  vec_set_dots_unseen(m_pDrawing, c.dots_unseen ? 1 : 0);
  // On paper (a printer, a preview's page, the print copy's extents) no bound of the screen ends
  // the pass: it draws the whole drawing however long it takes, and the printing box's Cancel
  // (through the poll), Esc or memory alone stop it.
  const bool paper = printer || m_bCopyExtentsPass;
  regen_on_paper = paper ? 1 : 0;
  regen_runs_joined_at_start = c.join_at_start ? 1 : 0;
  int16_t drawn = 0;
  bool outOfMemory = false;
  bool thrown = false;
  // A view's paint: the pass answers the user as it goes and shows what it has drawn.
  const bool forView = dc && !printer && !direct && pView && pView->m_hWnd;
  bool stopped = false;
  {
    RECT clip = drawingRect;
    if (forView) dc->GetClipBox(&clip);
    ScreenPassScope shown(forView ? this : nullptr, pView, forView && bitmap ? &memory : nullptr, drawingRect,
                          clip);
    if (!forView) g_pass.active = false;
    // The toolkit ends a pass whose memory runs out itself; memory that runs out in this
    // program's own callbacks comes here, and ends the pass just as well: drawn or printed in
    // part, and told, and the program goes on.
    try {
      drawn = regen_drawing(m_pDrawing);
    } catch (CMemoryException* e) {
      e->Delete();
      outOfMemory = true;
    } catch (CException* e) {
      e->Delete();
      thrown = true;
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    } catch (...) {
      thrown = true;
    }
    stopped = g_pass.stopped;
  }
  // A pass left by a throw left the toolkit's walk marked busy: no later pass would run.
  if ((thrown || outOfMemory) && tk_display_callbacks) tk_display_callbacks->regen_busy = 0;
  regen_on_paper = 0;
  regen_runs_joined_at_start = 0;
  outOfMemory = outOfMemory || regen_out_of_memory();
  // A view whose pass ran out of memory keeps what it drew and says so as a stopped one does
  // (F5 tries again); it is no drawing too complex to draw.
  if (forView) m_bPassStopped = stopped || outOfMemory;
  if (!paper) {
    if (regen_too_complex() || (outOfMemory && !forView)) m_bTooComplex = true;
  } else if (thrown || outOfMemory || !drawn || regen_too_complex()) {
    m_nPrintedInPart = kPrintFailed;
  } else {
    m_nPrintedInPart = regen_continue ? 0 : kPrintStopped;
  }
  // A pass that stopped short counted less; a replay counts nothing.
  if (regen_too_deep() > m_nTooDeep) m_nTooDeep = regen_too_deep();
  if (regen_cells_unplaced() > m_nCellsUnplaced) m_nCellsUnplaced = regen_cells_unplaced();
  if (regen_dimensions_unblocked() > m_nDimsUnblocked) m_nDimsUnblocked = regen_dimensions_unblocked();
  vec_set_dots_unseen(m_pDrawing, 0);
  m_pHeader->attmode = attmode;
  // Such a pass recorded the attributes a view of this drawing does not show, or left out those
  // it does: a paint must not replay its lists.
  if (!pView && attmode != 1) c.lists_unlike_paint = true;
  DwgFlushLines();

  if (c.snap_reset && m_snapScale > 0 && c.scale > 0) {
    // No entity was read (the view was redrawn from the display lists): the snap geometry of
    // the last regeneration is carried over to this view when it is next asked for, once for
    // any number of pans and zooms.
    m_snapPending = true;
  } else {
    m_snapScale = c.scale;
    m_snapLowerLeft[0] = c.lower_left[0];
    m_snapLowerLeft[1] = c.lower_left[1];
    m_snapHeight = c.device_height_f;
    m_snapPending = false;
  }
  m_viewScale = c.scale;
  m_viewLowerLeft[0] = c.lower_left[0];
  m_viewLowerLeft[1] = c.lower_left[1];
  m_viewHeight = c.device_height_f;
  if (DwgHost* host = GetDwgHost()) host->SetStatusText("");
  ShowProgress(0);
  // A chain still open at the end of the pass is a polyline like any other.
  if (c.chain.size() > 1) m_snap.polygons.push_back(c.chain);

  if (c.target) ::SelectObject(c.target->m_hDC, oldPen);
  delete c.weight_pen;
  c.weight_pen = nullptr;
  // A pass that read the drawing knows whether a table is shown; a replay reads no table.
  if (!c.snap_reset || c.plot_styles_seen) m_bPlotStylesShown = c.plot_styles_seen;
  if (bitmap) {
    memory.SelectObject(oldBitmap);
    PaintCachedBitmap(dc, bitmap, drawingRect);
    KeepCachedBitmap(bitmap, drawingRect, clientRect);
  }
  if (m_bExtentsPass) m_bExtentsListsUnlike = c.lists_unlike_paint;
  c = DwgDrawContext();
  InstallDisplayCallbacks();
  ::SetCursor(before);
}

void CDwg::CarrySnapGeometry() const {
  if (!m_snapPending) return;
  m_snapPending = false;
  // The geometry is kept in document units: most views share them, and carrying then only
  // rounds each point again.
  if (m_snapScale == m_viewScale && m_snapLowerLeft[0] == m_viewLowerLeft[0] &&
      m_snapLowerLeft[1] == m_viewLowerLeft[1] && m_snapHeight == m_viewHeight)
    return;
  auto carry = [&](CPoint& p) {
    const double x = p.x / m_snapScale + m_snapLowerLeft[0];
    const double y = (m_snapHeight - p.y) / m_snapScale + m_snapLowerLeft[1];
    int32_t q[2];
    SnapDevicePoint(x, y, m_viewLowerLeft[0], m_viewLowerLeft[1], m_viewScale, m_viewHeight, q);
    p = CPoint(q[0], q[1]);
  };
  for (CPoint& p : m_snap.points) carry(p);
  for (auto& chain : m_snap.polygons)
    for (CPoint& p : chain) carry(p);
  m_snapScale = m_viewScale;
  m_snapLowerLeft[0] = m_viewLowerLeft[0];
  m_snapLowerLeft[1] = m_viewLowerLeft[1];
  m_snapHeight = m_viewHeight;
}

// --- the callbacks -----------------------------------------------------------------------------------

// GDI coordinates hold 16 bits on some systems: a deep zoom must not wrap a line across the
// window, so segments are cut to this square around the origin before they are narrowed.
constexpr int64_t kDeviceLimit = 32000;

bool DwgClipToDevice(int64_t* x0, int64_t* y0, int64_t* x1, int64_t* y1) {
  const int64_t lo = -kDeviceLimit, hi = kDeviceLimit;
  auto code = [&](int64_t x, int64_t y) {
    return (x < lo ? 1 : 0) | (x > hi ? 2 : 0) | (y < lo ? 4 : 0) | (y > hi ? 8 : 0);
  };
  int ca = code(*x0, *y0), cb = code(*x1, *y1);
  while (ca | cb) {
    if (ca & cb) return false;
    const int c = ca ? ca : cb;
    const double ax = double(*x0), ay = double(*y0), bx = double(*x1), by = double(*y1);
    double x, y;
    if (c & 8) {
      y = double(hi);
      x = ax + (bx - ax) * (y - ay) / (by - ay);
    } else if (c & 4) {
      y = double(lo);
      x = ax + (bx - ax) * (y - ay) / (by - ay);
    } else if (c & 2) {
      x = double(hi);
      y = ay + (by - ay) * (x - ax) / (bx - ax);
    } else {
      x = double(lo);
      y = ay + (by - ay) * (x - ax) / (bx - ax);
    }
    if (c == ca) {
      *x0 = int64_t(std::llround(x));
      *y0 = int64_t(std::llround(y));
      ca = code(*x0, *y0);
    } else {
      *x1 = int64_t(std::llround(x));
      *y1 = int64_t(std::llround(y));
      cb = code(*x1, *y1);
    }
  }
  return true;
}

namespace {

// A cosmetic pen leaves out a segment's last pixel: one pixel long, it marks its first.
void PutPendingDot() {
  DwgDrawContext& c = g_dwgContext;
  if (!c.dot_pending) return;
  c.dot_pending = false;
  const POINT a = c.dot, b = {c.dot.x + 1, c.dot.y};
  // Small text at a distant view gives many dots on one pixel, one after another.
  const size_t n = c.line_points.size();
  if (!c.line_counts.empty() && c.line_counts.back() == 2 && c.line_points[n - 2].x == a.x &&
      c.line_points[n - 2].y == a.y && c.line_points[n - 1].x == b.x && c.line_points[n - 1].y == b.y)
    return;
  c.line_points.push_back(a);
  c.line_points.push_back(b);
  c.line_counts.push_back(2);
}

}  // namespace

namespace {

// Whether the pass's target takes a slot's runs as a cosmetic pen on pixels: one pixel wide,
// copied, one logical unit a pixel. Its marks then cover the target's pixels.
bool InkedPixelsKept(DwgDrawContext& c) {
  if (c.inked_state >= 0) return c.inked_state == 1;
  c.inked_state = 0;
  if (!c.target || !c.dots_unseen || c.metafile || c.postscript || c.join_at_start || c.pen_widths)
    return false;
  const HDC dc = c.target->m_hDC;
  if (::GetROP2(dc) != R2_COPYPEN || ::GetMapMode(dc) != MM_TEXT ||
      ::GetGraphicsMode(dc) != GM_COMPATIBLE)
    return false;
  RECT area = c.display;
  if (area.right <= area.left || area.bottom <= area.top) {
    BITMAP bitmap{};
    const HGDIOBJ held = ::GetCurrentObject(dc, OBJ_BITMAP);
    if (!held || !::GetObject(held, sizeof bitmap, &bitmap)) return false;
    area = {0, 0, bitmap.bmWidth, bitmap.bmHeight};
  }
  // (A picture of print size goes without: its marks would take more memory than they save.)
  const int64_t pixels = int64_t(area.right - area.left) * (area.bottom - area.top);
  if (pixels <= 0 || pixels > (int64_t(1) << 24)) return false;
  try {
    c.inked.assign(size_t(pixels), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  c.inked_area = area;
  c.inked_mark = 1;
  c.inked_state = 1;
  return true;
}

// The mark of a pixel (null: outside the area).
uint16_t* InkedMark(DwgDrawContext& c, const POINT& p) {
  const RECT& a = c.inked_area;
  if (p.x < a.left || p.x >= a.right || p.y < a.top || p.y >= a.bottom) return nullptr;
  return &c.inked[size_t(p.y - a.top) * size_t(a.right - a.left) + size_t(p.x - a.left)];
}

// Leaves out of the held runs those that would ink only marked pixels, and marks the first
// pixel of every segment of those that stay (a cosmetic pen always inks it).
void DropInkedRuns(DwgDrawContext& c) {
  std::vector<POINT>& points = c.line_points;
  std::vector<DWORD>& counts = c.line_counts;
  size_t from = 0, to = 0, runs = 0;
  for (const DWORD count : counts) {
    const POINT* run = points.data() + from;
    bool adds = false;
    for (DWORD k = 0; k + 1 < count && !adds; ++k) {
      const LONG dx = run[k + 1].x - run[k].x, dy = run[k + 1].y - run[k].y;
      const uint16_t* mark = InkedMark(c, run[k]);
      adds = dx < -1 || dx > 1 || dy < -1 || dy > 1 || (dx == 0 && dy == 0) || !mark ||
             *mark != c.inked_mark;
    }
    if (adds) {
      for (DWORD k = 0; k + 1 < count; ++k)
        if (uint16_t* mark = InkedMark(c, run[k])) *mark = c.inked_mark;
      if (to != from) std::copy(run, run + count, points.begin() + to);
      to += count;
      counts[runs++] = count;
    }
    from += count;
  }
  points.resize(to);
  counts.resize(runs);
}

// Hands the held runs to the target.
void FlushRuns() {
  DwgDrawContext& c = g_dwgContext;
  PutPendingDot();
  if (c.line_counts.empty()) return;
  if (c.target) {
    HDC dc = c.target->m_hDC;
    // Where a LineTo would have left the context's position.
    const POINT end = c.line_points.back();
    if (c.postscript && DwgStrokePostScript(dc, c.line_points.data(), c.line_counts.data(), c.line_counts.size(),
                                            c.postscript_offset, c.postscript_prolog)) {
      c.postscript_prolog = false;
    } else if (c.metafile) {
      // A 16-bit metafile has no record for several polylines at once.
      const POINT* run = c.line_points.data();
      for (DWORD count : c.line_counts) {
        ::Polyline(dc, run, int(count));
        run += count;
      }
    } else {
      if (c.selected_slot >= 0 && c.lineweight_width == 0 && InkedPixelsKept(c)) DropInkedRuns(c);
      if (!c.line_counts.empty())
        ::PolyPolyline(dc, c.line_points.data(), c.line_counts.data(), DWORD(c.line_counts.size()));
    }
    if (!c.own_bitmap) c.target->MoveTo(end);
  }
  c.line_points.clear();
  c.line_counts.clear();
}

}  // namespace

void DwgMoveToCallback(int32_t x, int32_t y, TkUserData) {
  DwgDrawContext& c = g_dwgContext;
  PutPendingDot();
  if (c.line_points.size() >= 4096) FlushRuns();
  c.stroke_fresh = true;
  c.pen[0] = x;
  c.pen[1] = int64_t(c.device_height) - y;
}

void DwgFlushLines() {
  DwgDrawContext& c = g_dwgContext;
  FlushRuns();
  // Whatever comes next (another pen, a fill, pixels) may draw over the marked pixels.
  if (c.inked_state == 1 && ++c.inked_mark == 0) {
    std::fill(c.inked.begin(), c.inked.end(), uint16_t(0));
    c.inked_mark = 1;
  }
}

void DwgLineToCallback(int32_t x, int32_t y, TkUserData) {
  DwgDrawContext& c = g_dwgContext;
  int64_t x0 = c.pen[0], y0 = c.pen[1], x1 = x, y1 = int64_t(c.device_height) - y;
  c.pen[0] = x1;
  c.pen[1] = y1;
  const bool fresh = c.stroke_fresh;
  c.stroke_fresh = false;
  if (!c.target || !DwgClipToDevice(&x0, &y0, &x1, &y1)) return;
  const POINT a = {LONG(x0), LONG(y0)}, b = {LONG(x1), LONG(y1)};
  auto same = [](const POINT& p, const POINT& q) { return p.x == q.x && p.y == q.y; };
  // A line of no length that begins a stroke is a dot (of a sand or dotted pattern, a dotted
  // linetype, a point). A page whose lines the system turns into pixels (the preview's page, a
  // raster printer, a printer whose driver draws through the system) leaves out a cosmetic line's
  // last pixel, which is its first, as the screen's bitmap does: the dot goes there as the
  // screen's does, one pixel long. A metafile keeps it for whoever plays it, and the PostScript
  // of our own draws it with round caps. Dots closer than a pixel there (a fine dotted linetype,
  // a dense sand) come one after another on one pixel, the later ones going on from the pen with
  // no move: they keep the stroke's dot waiting, as on the screen, rather than end it unpainted.
  const bool dotsOnPaper =
      !c.dots_unseen && !c.metafile && !c.postscript && (fresh || (c.dot_pending && same(a, c.dot)));
  if ((c.dots_unseen || dotsOnPaper) && same(a, b)) {
    if (fresh) {
      c.dot_pending = true;
      c.dot = a;
    }
    return;
  }
  c.dot_pending = false;
  if (c.join_at_start && !c.line_counts.empty() && !same(c.line_points.back(), a) && !same(a, b)) {
    // Strokes of text and hatches often go back to where the last one began.
    const size_t first = c.line_points.size() - c.line_counts.back();
    if (same(c.line_points[first], a)) std::reverse(c.line_points.begin() + first, c.line_points.end());
  }
  if (!c.line_counts.empty() && same(c.line_points.back(), a)) {
    // A segment that ends where the run already is adds no ink (small curves and text at
    // printer resolution round to many of them); a run that is still only a dot moves on.
    if (same(a, b)) return;
    const POINT& before = c.line_points[c.line_points.size() - 2];
    if (c.line_counts.back() == 2 && same(before, a)) {
      c.line_points.back() = b;
      return;
    }
    // Going on straight ahead moves the run's end: the same path with a point less (rounded
    // curves and text step along rows and columns of device pixels).
    const int64_t dx0 = int64_t(a.x) - before.x, dy0 = int64_t(a.y) - before.y;
    const int64_t dx1 = int64_t(b.x) - a.x, dy1 = int64_t(b.y) - a.y;
    if (dx0 * dy1 == dy0 * dx1 && dx0 * dx1 + dy0 * dy1 > 0) {
      c.line_points.back() = b;
      return;
    }
    c.line_points.push_back(b);
    ++c.line_counts.back();
  } else {
    c.line_points.push_back(a);
    c.line_points.push_back(b);
    c.line_counts.push_back(2);
  }
  if (c.line_points.size() >= 4096) FlushRuns();
}

void DwgFillPolygonCallback(const int16_t range[2], const int32_t* points, TkUserData) {
  DwgDrawContext& c = g_dwgContext;
  DwgFlushLines();
  if (!c.target || range[1] < range[0] || range[0] < 0) return;
  // The working points are kept from call to call: a fill by rows hands over millions of
  // quadrilaterals, each of which would otherwise take two allocations of the heap.
  static std::vector<int32_t> flipped;
  flipped.clear();
  for (int i = range[0]; i <= range[1]; ++i) {
    flipped.push_back(points[2 * i]);
    const int64_t y = int64_t(c.device_height) - points[2 * i + 1];
    flipped.push_back(int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, y))));
  }
  // The outline is cut to what GDI coordinates hold, as lines are.
  static std::vector<int32_t> clipped;
  const int32_t limit[4] = {-int32_t(kDeviceLimit), -int32_t(kDeviceLimit), int32_t(kDeviceLimit),
                            int32_t(kDeviceLimit)};
  const int32_t n = vec_clip_fill_polygon(int32_t(flipped.size() / 2), flipped.data(), limit, &clipped);
  if (n < 3) return;
  static std::vector<POINT> device;
  device.clear();
  for (int32_t i = 0; i < n; ++i) device.push_back({clipped[2 * size_t(i)], clipped[2 * size_t(i) + 1]});
  HGDIOBJ brush = c.fill == 1 && c.brushes && c.slots && c.brushes[c.slots->current]
                      ? c.brushes[c.slots->current]->m_hObject
                      : ::GetStockObject(NULL_BRUSH);
  HGDIOBJ old = ::SelectObject(c.target->m_hDC, brush);
  // A filled shape keeps its outline: a lineweight widens lines, not areas.
  HGDIOBJ widePen = c.lineweight_width > 0 && c.pens && c.slots && c.pens[c.slots->current]
                        ? ::SelectObject(c.target->m_hDC, c.pens[c.slots->current]->m_hObject)
                        : nullptr;
  c.target->Polygon(device.data(), int(device.size()));
  if (widePen) ::SelectObject(c.target->m_hDC, widePen);
  ::SelectObject(c.target->m_hDC, old);
  if (c.dlp == 0) {
    const POINT last = {flipped[flipped.size() - 2], flipped.back()};
    c.pen[0] = last.x;
    c.pen[1] = last.y;
    if (std::abs(last.x) <= kDeviceLimit && std::abs(last.y) <= kDeviceLimit) c.target->MoveTo(last);
  }
}

namespace {

// Points of a parity fill GDI is handed between two looks at the queue: some tens of
// milliseconds of its work under the program's road.
constexpr size_t kFillBandPoints = 131072;

// How far beyond a loop's points the selected pen may paint, in device units; -1 when its
// width cannot be read (the fill then goes whole).
int SelectedPenReach(HDC dc) {
  HGDIOBJ pen = ::GetCurrentObject(dc, OBJ_PEN);
  LOGPEN log{};
  if (pen && ::GetObject(pen, sizeof log, &log) == sizeof log) return int(log.lopnWidth.x) + 2;
  EXTLOGPEN ext{};
  if (pen && ::GetObject(pen, sizeof ext, &ext) >= int(offsetof(EXTLOGPEN, elpNumEntries)))
    return int(ext.elpWidth) + 2;
  return -1;
}

// Between two bands of a fill: the entity's progress as far as its rows are painted (a plate of
// a hundred thousand holes is most of its page's work), then the pass's look.
BOOL LookBetweenBands(LONG rowsDone, LONG rows) {
  if (rowsDone > 0 && rows > 0) regen_progress_tell(uint64_t(rowsDone), uint64_t(rows));
  return CDwg::LookDuringPicture();
}

}  // namespace

void DwgFillLoopsCallback(const int32_t* points, const int32_t* counts, int32_t loops, TkUserData) {
  DwgDrawContext& c = g_dwgContext;
  DwgFlushLines();
  if (!c.target || loops <= 0) return;
  // Each loop is cut to what GDI coordinates hold on its own: inside that square every point
  // keeps its parity, so the set fills as it would whole.
  static std::vector<int32_t> flipped, clipped;
  static std::vector<POINT> device;
  static std::vector<INT> sizes;
  device.clear();
  sizes.clear();
  const int32_t limit[4] = {-int32_t(kDeviceLimit), -int32_t(kDeviceLimit), int32_t(kDeviceLimit),
                            int32_t(kDeviceLimit)};
  size_t at = 0, sinceLook = 0;
  for (int32_t k = 0; k < loops; ++k) {
    const int32_t n = counts[k] > 0 ? counts[k] : 0;
    // Taking a hundred thousand islands to GDI's coordinates is a step of its own.
    sinceLook += size_t(n);
    if (sinceLook >= kFillBandPoints) {
      sinceLook = 0;
      if (CDwg::LookDuringPicture()) return;
    }
    flipped.clear();
    for (int32_t i = 0; i < n; ++i, ++at) {
      flipped.push_back(points[2 * at]);
      const int64_t y = int64_t(c.device_height) - points[2 * at + 1];
      flipped.push_back(int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, y))));
    }
    const int32_t kept = n >= 3 ? vec_clip_fill_polygon(n, flipped.data(), limit, &clipped) : 0;
    if (kept < 3) continue;
    for (int32_t i = 0; i < kept; ++i) device.push_back({clipped[2 * size_t(i)], clipped[2 * size_t(i) + 1]});
    sizes.push_back(INT(kept));
  }
  if (sizes.empty()) return;
  HGDIOBJ brush = c.fill == 1 && c.brushes && c.slots && c.brushes[c.slots->current]
                      ? c.brushes[c.slots->current]->m_hObject
                      : ::GetStockObject(NULL_BRUSH);
  HDC dc = c.target->m_hDC;
  HGDIOBJ old = ::SelectObject(dc, brush);
  HGDIOBJ widePen = c.lineweight_width > 0 && c.pens && c.slots && c.pens[c.slots->current]
                        ? ::SelectObject(dc, c.pens[c.slots->current]->m_hObject)
                        : nullptr;
  // Holes and crossings are the device's to fill, by parity; many loops in bands of rows, with
  // the pass's look at its queue between them.
  const int oldMode = ::SetPolyFillMode(dc, ALTERNATE);
  const int reach = SelectedPenReach(dc);
  DwgPaintLoopsInBands(dc, device.data(), sizes.data(), int(sizes.size()), reach,
                       reach < 0 ? SIZE_MAX : kFillBandPoints, &LookBetweenBands);
  if (oldMode) ::SetPolyFillMode(dc, oldMode);
  if (widePen) ::SelectObject(dc, widePen);
  ::SelectObject(dc, old);
}

namespace {

// Selects the slot's pen, or one of its colour at the current lineweight.
void SelectSlotPen(uint16_t slot) {
  DwgDrawContext& c = g_dwgContext;
  if (!c.target || !c.pens || !c.pens[slot]) return;
  CPen* pen = c.pens[slot];
  LOGPEN log{};
  // A printer's pen table gives each colour its least width; a heavier lineweight wins over it.
  if (c.lineweight_width > 0 && ::GetObject(pen->m_hObject, sizeof log, &log) &&
      c.lineweight_width > log.lopnWidth.x) {
    if (!c.weight_pen || c.weight_colour != log.lopnColor || c.weight_width != c.lineweight_width) {
      ::SelectObject(c.target->m_hDC, ::GetStockObject(BLACK_PEN));
      delete c.weight_pen;
      c.weight_pen = new CPen(PS_SOLID, c.lineweight_width, log.lopnColor);
      c.weight_colour = log.lopnColor;
      c.weight_width = c.lineweight_width;
    }
    pen = c.weight_pen;
  }
  c.selected_slot = slot;
  // Straight to GDI: the pen it gives back is not wanted, and wrapping it costs a lookup.
  ::SelectObject(c.target->m_hDC, pen->m_hObject);
}

}  // namespace

void DwgSetColorCallback(int16_t index, TkUserData) {
  DwgDrawContext& c = g_dwgContext;
  if (!c.slots || !c.pens || !c.kept_pens) {
    DwgFlushLines();
    return;
  }
  bool refill = false;
  // A refill takes the next reusable slot: the colour it gives up.
  const uint16_t displaced = c.slots->colours[c.slots->next_reusable];
  const uint16_t slot = c.slots->Select(index, c.black_white, &refill);
  // The toolkit sets the colour for every entity; most keep the pen the run is drawn with.
  if (!refill && int(slot) == c.selected_slot && c.pens[slot]) return;
  DwgFlushLines();
  c.selected_slot = -1;
  if (refill) {
    const COLORREF colour = c.palette[index];
    const bool tableWidth = c.pen_widths && index != 0;
    const int width = tableWidth ? c.widths[(index - 1) % CPenTable::PenCount] : 0;
    const COLORREF penColour = tableWidth && c.black_pens ? RGB(0, 0, 0) : colour;
    // The pen going may be the one selected.
    if (c.target) ::SelectObject(c.target->m_hDC, ::GetStockObject(BLACK_PEN));
    c.kept_pens->Refill(slot, c.pens[slot], c.brushes[slot], displaced, uint16_t(index), penColour, width,
                        colour);
  }
  SelectSlotPen(slot);
}

void DwgSetLineweightCallback(int16_t lineweight, TkUserData) {
  DwgDrawContext& c = g_dwgContext;
  if (pstyle_state.table) c.plot_styles_seen = true;
  int width = 0;
  // Printed as shown: the printer's pen table does not take the lineweights away (the pen
  // chosen is the wider of the two).
  if ((c.lineweights_shown || pstyle_state.table) && lineweight > 0 && c.dots_per_mm > 0)
    width = int(lineweight * c.dots_per_mm / 100.0 + 0.5);
  if (width <= 1) width = 0;
  if (width == c.lineweight_width) return;
  DwgFlushLines();
  c.lineweight_width = width;
  if (c.selected_slot >= 0) SelectSlotPen(uint16_t(c.selected_slot));
}

void DwgProgressCallback(int16_t percent, TkUserData) {
  // A pass that ends within half a second shows no progress: the bar would only flicker. (An
  // open's passes belong to its own run of progress, shown from its start.)
  if (!DwgScreenPassUnderWay() || g_pass.progress_shown) ShowProgress(percent);
  g_pass.percent = percent;
  CDwg::AskStopDuringPass();
}

void DwgPollCallback(TkUserData) { CDwg::AskStopDuringPass(); }

BOOL CDwg::LookDuringPicture() {
  AskStopDuringPass();
  return regen_continue == 0;
}

namespace {
double g_clockSpeed = 1.0;
}  // namespace

void CDwg::SetClockSpeedForTests(double speed) { g_clockSpeed = speed > 0 ? speed : 1.0; }

ULONGLONG DwgPassClockMs() {
  const ULONGLONG now = ::GetTickCount64();
  return g_clockSpeed == 1.0 ? now : ULONGLONG(double(now) * g_clockSpeed);
}

bool DwgScreenPassUnderWay() { return g_pass.active; }

DWORD DwgScreenPassBegan() { return g_pass.began; }

void DwgNotePassStopped() {
  if (g_pass.active) g_pass.stopped = true;
}

void DwgShowPassSoFar(ULONGLONG now) {
  ScreenPass& p = g_pass;
  if (!p.active || now - p.start < kShowAfterMs) return;
  if (!p.progress_shown) {
    p.progress_shown = true;
    ShowProgress(p.percent > 0 ? p.percent : 1);
  }
  // The paints other windows wait for (the status bar's progress, a window uncovered): a paint
  // of a drawing's view meanwhile shows what the pass has drawn so far, or that view's last
  // picture, and starts no pass (CDwg::PaintDuringPass). A window that does not take its paint
  // would come back at once: a few rounds at most. The look names paints alone; what the system
  // hands in to any look (messages sent from other threads and programs) is kept by the windows
  // for after the pass where it could close or change a drawing (CMainFrame::WaitForTheDrawing).
  MSG msg;
  for (int i = 0; i < 16 && ::PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE | PM_QS_PAINT); ++i)
    ::DispatchMessageA(&msg);
  if (now - p.last_shown < kShowEveryMs || !p.target || !p.view || !::IsWindow(p.view)) return;
  p.last_shown = now;
  // Only where the paint was to go: the rest of the window shows what it showed (a pan keeps
  // most of the window and draws the strip it uncovered).
  RECT r;
  if (!::IntersectRect(&r, &p.rect, &p.clip)) return;
  DwgFlushLines();
  if (HDC window = ::GetDC(p.view)) {
    ::BitBlt(window, r.left, r.top, r.right - r.left, r.bottom - r.top, p.target->m_hDC, r.left, r.top, SRCCOPY);
    ::ReleaseDC(p.view, window);
  }
}

// --- raster images ------------------------------------------------------------------------------

void CDwg::DrawImageCallback(const TkImageDefData* definition, TkBlob** picture, TkUserData) {
  DwgDrawContext& c = g_dwgContext;
  *picture = nullptr;
  if (!definition || !definition->path[0]) return;
  DwgHost* host = GetDwgHost();
  if (!host) return;
  const CString path(definition->path);
  CString format;
  if (!format.LoadString(IDS_READING_RASTER)) format = "Reading raster image '%1'...";
  CString status = format;
  status.Replace("%1", path);
  host->SetStatusText(status);
  // The picture goes to the display as a Windows bitmap, whatever the file's own format: the
  // imaging library reads it and writes it again into a temporary file.
  char dir[MAX_PATH], temp[MAX_PATH];
  if (!::GetTempPathA(sizeof dir, dir) || !::GetTempFileNameA(dir, "VLR", 0, temp)) {
    host->SetStatusText("");
    return;
  }
  // The path as stored, else the file of that name beside the drawing.
  const auto missing = [](const char* file) { return ::GetFileAttributesA(file) == INVALID_FILE_ATTRIBUTES; };
  bool notFound = missing(path);
  int result = host->ResaveRasterAsBitmap(path, temp);
  // A read the pass's stop ended (Esc during the decode) is neither tried again beside the
  // drawing nor named in the note: the picture is asked for at the next pass that shows it.
  const auto stopped = [] { return regen_continue == 0; };
  if (result < 0 && !stopped() && !c.drawing_path.IsEmpty()) {
    CString name = path;
    const int cut = std::max(name.ReverseFind('\\'), name.ReverseFind('/'));
    if (cut >= 0) name = name.Mid(cut + 1);
    CString folder = c.drawing_path;
    const int slash = std::max(folder.ReverseFind('\\'), folder.ReverseFind('/'));
    folder = slash >= 0 ? folder.Left(slash + 1) : CString();
    notFound = notFound && missing(folder + name);
    result = host->ResaveRasterAsBitmap(folder + name, temp);
  }
  FILE* f = result >= 0 ? std::fopen(temp, "rb") : nullptr;
  if (!f) {
    ::DeleteFileA(temp);
    host->SetStatusText("");
    // Why, for the load note: a file found neither where the drawing says nor beside it is
    // missing; one found has the imaging library's reason.
    if (c.picture_reasons && result < 0 && !stopped()) {
      CString why = host->RasterErrorText(result);
      if (why.IsEmpty()) why = "it could not be read";
      if (notFound) why = "the file was not found";
      c.picture_reasons->SetAt(path, why);
    }
    return;
  }
  TkBlob* blob = blob_alloc(TK_BLOB_CHUNK_SIZE);
  TkBlob* w = blob ? blob_create(blob) : nullptr;
  bool ok = w != nullptr;
  // The bitmap of a large scan is hundreds of megabytes: it is read in large pieces, with the
  // pass's look between them, and a stop lets it go (the next pass asks for the picture again).
  std::vector<uint8_t> piece(size_t(1) << 20);
  size_t n;
  while (ok && (n = std::fread(piece.data(), 1, piece.size(), f)) > 0) {
    ok = blob_write(w, piece.data(), n) != 0;
    if (ok && LookDuringPicture()) ok = false;
  }
  std::fclose(f);
  ::DeleteFileA(temp);
  if (w && !blob_close_write(w)) ok = false;
  if (ok && blob_length(blob) > 0)
    *picture = blob;
  else
    blob_free(blob);
  host->SetStatusText("");
}

namespace {

// A row of a raster picture on a bitmap of the screen's goes in as pixels, not as a rectangle a
// run of one colour: a photo has few runs longer than a pixel, and a view of 3840 x 3072 of one
// took ten million fills (40 s under Wine). The band the row covers is read from the bitmap,
// the row's runs are written into it exactly where their rectangles would go, and the band goes
// back: paper left undrawn keeps what lies under it, and the picture is the fills' to the pixel.
class RowBand {
 public:
  ~RowBand() { Release(); }
  // The target's bitmap in the target's own units, when it has one and draws at the bitmap's
  // pixels (no mapping: at most an origin moved); empty otherwise.
  static RECT Surface(HDC target) {
    RECT none = {0, 0, 0, 0};
    if (!target || ::GetObjectType(target) != OBJ_MEMDC || ::GetMapMode(target) != MM_TEXT ||
        ::GetGraphicsMode(target) != GM_COMPATIBLE)
      return none;
    POINT window, viewport;
    if (!::GetWindowOrgEx(target, &window) || !::GetViewportOrgEx(target, &viewport)) return none;
    BITMAP b;
    HGDIOBJ bitmap = ::GetCurrentObject(target, OBJ_BITMAP);
    if (!bitmap || ::GetObjectA(bitmap, sizeof b, &b) != sizeof b || b.bmBitsPixel < 24) return none;
    const LONG dx = viewport.x - window.x, dy = viewport.y - window.y;
    RECT r = {-dx, -dy, b.bmWidth - dx, b.bmHeight - dy};
    return r;
  }
  // Pixels of at least w x h, top-down, a 32-bit word each; null when they cannot be had.
  uint32_t* Take(HDC like, int w, int h) {
    if (w > m_w || h > m_h) {
      Release();
      BITMAPINFO info = {};
      info.bmiHeader.biSize = sizeof info.bmiHeader;
      info.bmiHeader.biWidth = w;
      info.bmiHeader.biHeight = -h;
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      info.bmiHeader.biCompression = BI_RGB;
      void* bits = nullptr;
      m_dc = ::CreateCompatibleDC(like);
      m_bitmap = m_dc ? ::CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
      if (!m_bitmap) {
        Release();
        return nullptr;
      }
      m_old = ::SelectObject(m_dc, m_bitmap);
      m_bits = static_cast<uint32_t*>(bits);
      m_w = w;
      m_h = h;
    }
    return m_bits;
  }
  HDC Dc() const { return m_dc; }
  int Stride() const { return m_w; }
  // A tall band (a picture zoomed far in) is not kept past its row.
  void Trim() {
    if (int64_t(m_w) * m_h > (int64_t(1) << 20)) Release();
  }

 private:
  void Release() {
    if (m_dc && m_old) ::SelectObject(m_dc, m_old);
    if (m_bitmap) ::DeleteObject(m_bitmap);
    if (m_dc) ::DeleteDC(m_dc);
    m_dc = nullptr;
    m_bitmap = nullptr;
    m_old = nullptr;
    m_bits = nullptr;
    m_w = m_h = 0;
  }
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
  uint32_t* m_bits = nullptr;
  int m_w = 0, m_h = 0;
};

RowBand g_rowBand;

struct PixelRun {
  int64_t l, r;
  COLORREF colour;
};

}  // namespace

void CDwg::DrawPixelsCallback(const uint8_t* p, int32_t length, TkUserData) {
  DwgFlushLines();
  DwgDrawContext& c = g_dwgContext;
  if (!c.target || !p || length <= 0) return;
  auto i32 = [&](int32_t at) {
    int32_t v;
    std::memcpy(&v, p + at, 4);
    return v;
  };
  auto f64 = [&](int32_t at) {
    double v;
    std::memcpy(&v, p + at, 8);
    return v;
  };
  // Paper and ink: a bitonal picture is drawn in the ink colour of the view (white on a dark
  // screen), and what is paper is not drawn at all, so that the drawing under it shows.
  const COLORREF background = c.dark ? RGB(0, 0, 0) : RGB(255, 255, 255);
  const COLORREF foreground = c.dark ? RGB(255, 255, 255) : RGB(0, 0, 0);
  const RECT& view = c.display;
  const RECT surface = RowBand::Surface(c.target->m_hDC);
  std::vector<PixelRun> runs;
  // The runs of a level row into the screen's bitmap, all from row t to row b, written as pixels
  // over what the band held; false when the band's pixels could not be had.
  auto PutRowBand = [&c](const std::vector<PixelRun>& list, int64_t t, int64_t b, const RECT& bounds) {
    int64_t left = list[0].l, right = list[0].r;
    for (const PixelRun& run : list) {
      left = std::min(left, run.l);
      right = std::max(right, run.r);
    }
    left = std::max<int64_t>(left, bounds.left);
    right = std::min<int64_t>(right, bounds.right);
    t = std::max<int64_t>(t, bounds.top);
    b = std::min<int64_t>(b, bounds.bottom);
    if (right <= left || b <= t) return true;  // off the bitmap: the fills would draw nothing either
    const int w = int(right - left), h = int(b - t);
    if (int64_t(w) * h > (int64_t(1) << 24)) return false;
    HDC target = c.target->m_hDC;
    uint32_t* bits = g_rowBand.Take(target, w, h);
    if (!bits) return false;
    if (!::BitBlt(g_rowBand.Dc(), 0, 0, w, h, target, int(left), int(t), SRCCOPY)) return false;
    ::GdiFlush();
    const int stride = g_rowBand.Stride();
    for (const PixelRun& run : list) {
      const int64_t from = std::max(run.l, left) - left, to = std::min(run.r, right) - left;
      if (to <= from) continue;
      const uint32_t word = uint32_t(GetRValue(run.colour)) << 16 | uint32_t(GetGValue(run.colour)) << 8 |
                            GetBValue(run.colour);
      for (int y = 0; y < h; ++y) std::fill(bits + size_t(y) * stride + from, bits + size_t(y) * stride + to, word);
    }
    return ::BitBlt(target, int(left), int(t), w, h, g_rowBand.Dc(), 0, 0, SRCCOPY) != FALSE;
  };
  int32_t at = 0;
  int32_t& mode = c.pixel_kind;
  while (at + 4 <= length) {
    const int32_t kind = i32(at) >> 24;
    if (kind == 1) {
      if (at + 16 > length) return;
      mode = i32(at + 12);
      c.row_height = 0;
      at += 16;
      continue;
    }
    if (kind != 2) {
      at += 4;
      continue;
    }
    if (at + 120 > length) return;
    const double x0 = f64(at + 4), y0 = f64(at + 12);
    const double x1 = f64(at + 52), y1 = f64(at + 60);
    const int32_t count = i32(at + 100);
    const double sx = f64(at + 104), sy = f64(at + 112);
    const uint8_t* first_rgb = p + at + 44;
    at += 120;
    const int64_t bytes = mode == 2 ? (int64_t(count) + 7) / 8 : int64_t(count) * 3;
    if (count <= 0 || bytes > length - at) return;
    const uint8_t* row = p + at;
    at += int32_t(bytes);
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(sx) || !std::isfinite(sy)) continue;
    // Rows follow each other by the image's own height per pixel: the distance between the
    // starts of two rows, or the pixel's width before the second row.
    if (c.last_row_y != y0 && c.row_height == 0) c.row_height = std::fabs(c.last_row_y - y0);
    c.last_row_y = y0;
    // With "Dlp" a row wholly off one side of the view is passed over, and of the others only
    // the pixels within the view's columns are drawn.
    const double wy0 = double(c.device_height) - y0, wy1 = double(c.device_height) - y1;
    if (c.dlp && ((wy0 > view.bottom && wy1 > view.bottom) || (wy0 < view.top && wy1 < view.top) ||
                  (x0 > view.right && x1 > view.right) || (x0 < view.left && x1 < view.left)))
      continue;
    // Set bits are paper. A picture whose palette has them the other way round says so by the
    // colour the toolkit gives its first pixel.
    bool set_is_paper = true;
    if (mode == 2) {
      const int first_bit = row[0] >> 7 & 1;
      const int light = first_rgb[0] + first_rgb[1] + first_rgb[2] >= 384;
      set_is_paper = first_bit == light;
    }
    auto colour_of = [&](int32_t i) -> COLORREF {
      if (mode != 2) return RGB(row[3 * i], row[3 * i + 1], row[3 * i + 2]);
      const bool set = (row[i / 8] >> (7 - i % 8)) & 1;
      return set == set_is_paper ? background : foreground;
    };
    const double along = std::hypot(sx, sy);
    const double height = c.row_height > 0 && c.row_height < 4 * along + 4 ? c.row_height : along;
    // A level row onto the screen's bitmap collects its runs' rectangles (all of one height) and
    // writes them as pixels (RowBand); elsewhere each run is a rectangle filled.
    const bool banded = sy == 0 && surface.right > surface.left && surface.bottom > surface.top;
    runs.clear();
    int64_t band_t = 0, band_b = 0;
    // Runs of one colour go out as one rectangle.
    for (int32_t i = 0; i < count;) {
      int32_t j = i + 1;
      const COLORREF colour = colour_of(i);
      while (j < count && colour_of(j) == colour) ++j;
      if (colour == background) {
        i = j;
        continue;
      }
      const double ax = x0 + i * sx, ay = y0 + i * sy, bx = x0 + j * sx, by = y0 + j * sy;
      double left = std::min(ax, bx), right = std::max(ax, bx);
      double bottom = std::min(ay, by), top = std::max(ay, by);
      if (std::fabs(sy) < 1e-9) {
        bottom -= height / 2;
        top += height / 2;
      } else if (std::fabs(sx) < 1e-9) {
        left -= height / 2;
        right += height / 2;
      }
      int64_t l = int64_t(std::floor(left)), r = int64_t(std::ceil(right));
      int64_t t = int64_t(c.device_height) - int64_t(std::ceil(top));
      int64_t b = int64_t(c.device_height) - int64_t(std::floor(bottom));
      if (r <= l) r = l + 1;
      if (b <= t) b = t + 1;
      if (c.dlp) {
        l = std::max<int64_t>(l, view.left);
        r = std::min<int64_t>(r, int64_t(view.right) + 1);
      }
      l = std::max(l, -kDeviceLimit);
      t = std::max(t, -kDeviceLimit);
      r = std::min(r, kDeviceLimit);
      b = std::min(b, kDeviceLimit);
      if (r > l && b > t) {
        if (banded) {
          runs.push_back({l, r, colour});
          band_t = t;
          band_b = b;
        } else {
          c.target->FillSolidRect(int(l), int(t), int(r - l), int(b - t), colour);
        }
      }
      i = j;
    }
    if (banded && !runs.empty() && !PutRowBand(runs, band_t, band_b, surface))
      for (const PixelRun& run : runs)
        c.target->FillSolidRect(int(run.l), int(band_t), int(run.r - run.l), int(band_b - band_t), run.colour);
  }
  g_rowBand.Trim();
}
