// DwgDrawContext: the one process-wide record a drawing pass of a vector drawing works on. The
// toolkit's display callbacks get no object, so CDwg::Draw fills this record before the pass and
// the callbacks (DwgDraw.cpp, DwgLocators.cpp) read it; it is valid only during a pass.
// Not for: anything that outlives a pass (that stays in the CDwg).
#pragma once

#include "FrameworkWin.h"

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/KeyedHash.h"
#include "toolkit/core/handle.h"
#include "toolkit/core/state.h"
#include "vector/DwgKeptPens.h"
#include "vector/model/AciPalette.h"
#include "vector/model/DwgSnap.h"

struct TkDrawing;
struct TkHeader;
struct TkEntityHeader;
struct TkEntityData;
struct TkXrefOrigin;
struct TkTrueTypeRequest;

struct DwgDrawContext {
  CDC* target = nullptr;  // null: a pass without output
  // The target is a 16-bit metafile (no record for several polylines at once).
  bool metafile = false;
  // The target is the pass's own bitmap, whose pen position nobody reads: the position a
  // LineTo would have left is not kept up after each run of lines.
  bool own_bitmap = false;
  int32_t device_height = 0;  // callbacks flip y as device_height - y
  double scale = 0;
  double lower_left[2] = {0, 0};
  double device_height_f = 0;
  TkDrawing* drawing = nullptr;
  TkHeader* header = nullptr;
  RECT display = {0, 0, 0, 0};
  // The object's pen slots, borrowed for the pass.
  CPen** pens = nullptr;
  CBrush** brushes = nullptr;
  DwgKeptPens* kept_pens = nullptr;  // the object's: what the slots gave up in this pass
  DwgPenSlots* slots = nullptr;
  const uint32_t* palette = nullptr;
  uint16_t fill = 1;
  bool black_white = false;
  bool black_pens = false;
  bool pen_widths = false;
  int32_t widths[254] = {};  // device units by pen (colour - 1)
  int dlp = 1;
  // "DarkDWG" on a screen target: raster pixels are drawn white on black.
  bool dark = false;
  CString shx_dir;
  CString drawing_path;
  CMapStringToString* user_layer_states = nullptr;
  CMapStringToString* xref_paths = nullptr;
  CMapStringToString* picture_reasons = nullptr;  // the drawing's (CDwg::m_pictureReasons)
  int thumbnail = 0;
  int xref_missing_warning = 1;
  int xref_show_text = 1;
  // Snap geometry gathered by the text hook.
  bool snap_reset = false;
  DwgSnapGeometry* snap = nullptr;
  std::vector<CPoint> chain;
  // Snap points gathered by this pass (lines' ends and chains' vertices): they stop at a bound,
  // since a few nested blocks read their lines millions of times over.
  size_t snap_points = 0;
  // The layers the hook looked up in one drawing, by handle, and whether each is among them:
  // drawings often put entity after entity on another of a few dozen layers.
  TkDrawing* layer_answers_drawing = nullptr;
  std::unordered_map<uint64_t, bool, CKeyedHasher> layer_answers;
  CString current_xref;
  // The extents pass of the screen (which keeps its display lists for the first paint): the text
  // hook gathers snap geometry but rewrites no text, and notes when it would have (or when a
  // reference was drawn, whose layers a paint sets from the user's states), since the lists then
  // differ from what a paint draws.
  bool watch_only = false;
  bool lists_unlike_paint = false;
  // The pen where the toolkit left it, before clipping to what GDI coordinates hold.
  int64_t pen[2] = {0, 0};
  // Segments held back so that a run of them goes to GDI in one call (a call into the system
  // costs more than the segment it draws): the points, and how many points each polyline of
  // them has (segments that meet end to start continue one polyline).
  std::vector<POINT> line_points;
  std::vector<DWORD> line_counts;
  // The slot whose pen the target holds (-1: none of them). A colour that keeps the pen keeps
  // the run going: one call and one stroke for a whole layer of lines, not one per entity.
  int selected_slot = -1;
  // A printer strokes with round ends and joins, so a run may be turned round to go on from
  // its start (a screen's cosmetic pen leaves out the last pixel, which would move).
  bool join_at_start = false;
  // On the screen's bitmap (and any other context of pixels) a segment of no length is no ink (a cosmetic pen leaves out its last
  // pixel, which is its first): at a view of the whole drawing most strokes of small text round
  // to one, and they are not handed to GDI at all. A metafile or a printer keeps them (a dot
  // that begins a stroke goes to a page drawn through the system one pixel long, as below).
  bool dots_unseen = false;
  // ...but a dot that is all its stroke draws (a POINT entity is one): the stroke's first
  // segment of no length waits here until the stroke ends, and becomes a pixel of ink unless
  // the stroke went on to draw more.
  bool stroke_fresh = false;
  bool dot_pending = false;
  POINT dot = {0, 0};
  // A printer that takes PostScript straight gets the runs as PostScript of our own (with the
  // short procedures before the first on its page), moved by the offset from logical units.
  bool postscript = false;
  bool postscript_prolog = false;
  POINT postscript_offset = {0, 0};
  // Rows of an image being drawn: the pixel kind its image record gave (the display hands a
  // long image over in several calls, only the first with that record), where the last span
  // started, for the row height.
  // Lineweights are drawn where the drawing asks for them: with LWDISPLAY on, or while its
  // layout shows a plot style table (the table's lineweights are the point of showing it).
  // Widths of one device unit or less keep the slots' cosmetic pens.
  bool lineweights_shown = false;
  bool plot_styles_seen = false;  // a table was in effect during the pass
  double dots_per_mm = 0;
  int lineweight_width = 0;  // device units; 0: the slots' own pens
  CPen* weight_pen = nullptr;  // owned by the pass: the current colour at that width
  COLORREF weight_colour = 0;
  int weight_width = 0;
  int32_t pixel_kind = 0;
  double last_row_y = 0;
  double row_height = 0;
  // On a context of pixels drawn with a slot's cosmetic pen (the screen's bitmap): the pixels
  // runs of that pen have inked since the pen last changed or anything else was drawn, each
  // marked with `inked_mark` in `inked` over `inked_area`. A run of one-pixel steps inks the
  // pixel each step starts from and nothing else, so a run whose every such pixel is marked
  // adds nothing and is not handed to GDI: small text at the view of a whole drawing makes
  // millions of such runs over a few hundred thousand pixels. (-1: not looked at yet, 0: not
  // such a context.)
  int8_t inked_state = -1;
  uint16_t inked_mark = 0;
  RECT inked_area = {0, 0, 0, 0};
  std::vector<uint16_t> inked;
};

extern DwgDrawContext g_dwgContext;

// The callbacks of a pass (the toolkit's signatures).
void DwgMoveToCallback(int32_t x, int32_t y, TkUserData user);
// Draws the segments held back; every other output to the target calls it first, so that what
// is drawn keeps the toolkit's order.
void DwgFlushLines();
void DwgLineToCallback(int32_t x, int32_t y, TkUserData user);
void DwgFillPolygonCallback(const int16_t range[2], const int32_t* points, TkUserData user);
// A set of loops filled by their parity (holes and crossings) in one call.
void DwgFillLoopsCallback(const int32_t* points, const int32_t* counts, int32_t loops, TkUserData user);
void DwgSetColorCallback(int16_t index, TkUserData user);
void DwgProgressCallback(int16_t percent, TkUserData user);
// The toolkit's poll (every hundred units of work, in blocks nested however deep): a stop the
// user asks for ends the pass.
void DwgPollCallback(TkUserData user);
// The clock a screen pass keeps its looks at the queue, its progress and its showings by
// (milliseconds; a test may make it run faster, and no picture may change for that).
ULONGLONG DwgPassClockMs();
// Whether the pass under way draws for a window (not paper, not a pass that draws nothing).
bool DwgScreenPassUnderWay();
// The system's tick count when it began.
DWORD DwgScreenPassBegan();
// The user stopped the pass under way.
void DwgNotePassStopped();
// At a look at the queue during a screen pass: once it has run half a second, what it has drawn
// so far goes to its window now and then, and the paints other windows wait for are done.
void DwgShowPassSoFar(ULONGLONG now);
// Lineweight in hundredths of a millimetre, sent on change.
void DwgSetLineweightCallback(int16_t lineweight, TkUserData user);
// Clips the segment to the coordinates GDI carries (16 bits): false when nothing is left.
bool DwgClipToDevice(int64_t* x0, int64_t* y0, int64_t* x1, int64_t* y1);
void DwgFindShapeFontCallback(const char* name, char* result, TkUserData user);
void DwgFindXrefCallback(const char* name, char* result, TkUserData user);
// The file of the plot style table a layout names (a 512-character result; empty: none).
void DwgFindPlotStyleCallback(const char* name, char* result, TkUserData user);
// The empty drawing put in place of a missing reference (EMPTXREF.DWG in the temporary folder),
// made on first need; both reference locators give it.
CString EmptySubstitute();
void DwgNoteXrefNameCallback(const char* path, const TkXrefOrigin* origin, TkUserData user);
void DwgBeginXrefCallback(TkDrawing* xref, TkUserData user);
// In the extents pass: notes that a reference was drawn.
void DwgNoteXrefSeenCallback(const char* path, const TkXrefOrigin* origin, TkUserData user);
void DwgTextEntityHook(TkEntityHeader* header, TkEntityData* data, TkUserData user);
