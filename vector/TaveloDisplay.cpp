// Drawing a plot-file converter's drawing into a device context: the view over the drawing's
// extents, the fitted pass, and the wrapper's display callbacks over GDI.
#include "vector/TaveloDisplay.h"

#include <io.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "toolkit/core/blob.h"
#include "toolkit/core/display_block.h"
#include "toolkit/core/display_state.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/object.h"
#include "toolkit/core/symtab.h"
#include "toolkit/display/regen.h"
#include "vector/DwgDrawContext.h"
#include "vector/ToolkitSession.h"
#include "vector/model/AciPalette.h"
#include "vector/model/LocatorPaths.h"

namespace {

// The larger side of the view spans this many units and the other side fewer: a 400 by 200 drawing
// gets 25,000 units a drawing unit, so its view is 10,000,000 by 5,000,000.
constexpr double kViewUnits = 10000000.0;  // view units over the larger side of the view

CTaveloDisplay* From(TkUserData user) { return reinterpret_cast<CTaveloDisplay*>(user); }

// Mode 0 asks for existence alone, so a directory passes as well as a file.
bool Exists(const char* path) { return path && path[0] && _access(path, 0) == 0; }

// The sign is dropped and the mask keeps the index within 0..255: -7 reads entry 7, and 256 reads
// entry 0.
COLORREF PaletteColour(int colour) { return AciRgbPalette[std::abs(colour) & 0xff]; }

// Fills are drawn lighter than their outlines: each channel times 1.8, at most 255.
COLORREF FillColour(COLORREF c) {
  // A channel of 100 becomes 180 and one of 200 stops at 255; a zero channel stays zero, so black
  // fills stay black.
  auto lighter = [](int v) { return std::min(255, int(v * 1.8)); };
  return RGB(lighter(GetRValue(c)), lighter(GetGValue(c)), lighter(GetBValue(c)));
}

// The face and flags a TrueType style keeps in its extended data; false for a style without.
bool TrueTypeStyle(const TkTextStyleRecord& style, std::string* face, uint32_t* flags) {
  if (!style.xdata) return false;
  TkBlob* r = blob_open_read(style.xdata);
  if (!r) return false;
  // One item is reused by all calls and overwritten by each read, so whatever is needed must be
  // copied out before the next one.
  static TkXdataItem item;
  bool found = false;
  *flags = 0;
  while (xdata_read_item(r, &item)) {
    // A later string replaces an earlier one. Flags without a string still end in false, because
    // only the string sets found.
    if (item.code == 1000) {
      face->assign(reinterpret_cast<const char*>(item.value),
                   strnlen(reinterpret_cast<const char*>(item.value), sizeof item.value));
      found = true;
    } else if (item.code == 1071) {
      std::memcpy(flags, item.value, 4);
    }
  }
  blob_close(r);
  return found;
}

}  // namespace

CTaveloDisplay::CTaveloDisplay(CTavelo* drawing, const std::string& shapeDir,
                               const std::string& penSection)
    : m_owner(drawing), m_drawing(drawing ? drawing->Drawing() : nullptr) {
  // At scale 1.0 the table's widths stay in the lists' own unit.
  m_penTable.Init(CString(penSection.c_str()), 1.0);
  if (!shapeDir.empty())
    m_shapeDir = shapeDir.back() == '\\' ? shapeDir : shapeDir + "\\";
  // Without a drawing m_open stays false, so Draw returns at once and no GDI objects are made.
  if (!m_drawing) return;
  InstallCallbacks();
  CreateGdiObjects();
  SetSpace(0);
}

void CTaveloDisplay::SetSpace(int space) {
  TkHeader* h = m_drawing ? tk_get_header(m_drawing) : nullptr;
  if (!h) return;
  m_space = space;
  // This also makes the next Draw use the rectangle it is given instead of moving a view that
  // belonged to the former space.
  m_pan = TaveloPanState();  // a new view: the next draw is no pan
  h->tilemode = space == 2 ? 0 : 1;
  if (m_open) tk_display_close(m_drawing);
  m_open = tk_display_open(m_drawing, nullptr, 10000, 10000, nullptr) != 0;
  double width, height;
  if (space == 1) {
    m_viewOrigin[0] = h->limmin[0];
    // The origin is the top-left corner, hence the smallest x with the largest y; view y grows
    // downward from it.
    m_viewOrigin[1] = h->limmax[1];
    width = h->limmax[0] - h->limmin[0];
    height = h->limmax[1] - h->limmin[1];
    // Written as a negated comparison so that a NaN is replaced too, as well as zero and negative
    // sizes. The division for m_scale below needs a positive side.
    if (!(width > 0)) width = 1.0;
    if (!(height > 0)) height = 1.0;
  } else {
    // Empty or absurd extents get a 1000 by 1000 view.
    const double* lo = space == 2 ? h->pextmin : h->extmin;
    const double* hi = space == 2 ? h->pextmax : h->extmax;
    width = hi[0] - lo[0];
    height = hi[1] - lo[1];
    // Extents running from 1e20 to -1e20 are caught here: the origin becomes 0, 0, the negative
    // sizes become 1000, and the scale is 10,000.
    const bool distant = std::fabs(lo[0]) > 1e9;
    m_viewOrigin[0] = distant ? 0 : lo[0];
    m_viewOrigin[1] = distant ? 0 : hi[1];
    if (!(width > 0) || width > 1e9) width = 1000.0;
    if (!(height > 0) || height > 1e9) height = 1000.0;
  }
  m_scale = kViewUnits / std::max(width, height);
}

CTaveloDisplay::~CTaveloDisplay() {
  // The drawing is asked of the owner again rather than taken from m_drawing, which can point at a
  // reference's drawing; when the owner has none, the toolkit calls are skipped.
  if (TkDrawing* drawing = m_owner ? m_owner->Drawing() : nullptr) {
    // The callbacks may stay installed: they find no display and do nothing.
    tk_set_user_data(drawing, 0);
    if (m_open) tk_display_close(drawing);
  }
  DeleteGdiObjects();
}

// The setters name no drawing, so the callbacks are shared by all drawings and the last set
// installed wins. That is why Draw installs them again before each pass.
void CTaveloDisplay::InstallCallbacks() {
  tk_set_moveto_callback(&MoveTo);
  tk_set_lineto_callback(&LineTo);
  tk_set_fill_polygon_callback(&FillPolygon);
  tk_set_fill_loops_callback(&FillLoops);
  tk_set_color_callback(&SetColour);
  tk_set_progress_callback(&Progress);
  // Esc stops this pass as it stops the vector drawing object's.
  tk_set_poll_callback(&DwgPollCallback);
  tk_set_find_xref_callback(&FindXref);
  tk_set_find_shape_font_callback(&FindShapeFont);
  tk_set_text_hook(&TextHook);
  tk_set_begin_xref_callback(&BeginXref);
  tk_set_end_xref_callback(&EndXref);
  // The vector drawing object's other callbacks work on its own pass's context, which does not
  // exist during this pass: TrueType texts are drawn by the hook, pictures not at all.
  tk_set_xref_name_callback(nullptr);
  tk_set_draw_truetype_text_callback(nullptr);
  tk_set_find_truetype_font_callback(nullptr);
  tk_set_draw_image_callback(nullptr);
  tk_set_draw_pixels_callback(nullptr);
  // An identity map, so that colour numbers are not changed on the way to SetColour.
  if (tk_display_callbacks)
    for (size_t i = 0; i < TK_COLOUR_MAP_SIZE; ++i) tk_display_callbacks->colour_map[i] = int16_t(i);
}

// The old pen and brush must not be selected in a device context here, since GDI does not delete a
// selected object. Width 0 makes the pen one pixel wide at any scale.
void CTaveloDisplay::RefillSlot(int slot, int colour) {
  if (m_pens[slot]) ::DeleteObject(m_pens[slot]);
  if (m_brushes[slot]) ::DeleteObject(m_brushes[slot]);
  m_pens[slot] = ::CreatePen(PS_SOLID, 0, PaletteColour(colour));
  m_brushes[slot] = ::CreateSolidBrush(FillColour(PaletteColour(colour)));
}

void CTaveloDisplay::CreateGdiObjects() {
  for (int slot = 0; slot < 16; ++slot) RefillSlot(slot, slot);
  // The slot table and the GDI objects describe the same sixteen colours, so they are reset
  // together; changing one alone would draw in wrong colours.
  m_slots = TaveloColourSlots();
}

void CTaveloDisplay::DeleteGdiObjects() {
  for (int slot = 0; slot < 16; ++slot) {
    if (m_pens[slot]) ::DeleteObject(m_pens[slot]);
    if (m_brushes[slot]) ::DeleteObject(m_brushes[slot]);
    // Cleared handles let a later delete or refill skip them instead of deleting twice.
    m_pens[slot] = nullptr;
    m_brushes[slot] = nullptr;
  }
}

// Uses the fit stored by the last Draw, so the result changes with each draw; DrawTrueTypeText
// relies on Draw having set m_fit before the regeneration starts.
TaveloPoint CTaveloDisplay::WorldToDevice(double x, double y) const {
  return TaveloWorldToDevice(x, y, m_viewOrigin, m_scale,
                             {m_owner->OriginX(), m_owner->OriginY()}, m_fit);
}

// Stores the context, fit and device origin in members, then lets regen_drawing call back into the
// static functions, which read them through the user data. Since m_dc is set only while this runs,
// Live() turns the drawing callbacks off at other times.
void CTaveloDisplay::Draw(HDC dc, const RECT& deviceRect, const RECT& viewRect) {
  if (!m_open || !dc || deviceRect.right == deviceRect.left || deviceRect.bottom == deviceRect.top)
    return;
  // Another drawing may have drawn since: the pass needs this display's callbacks.
  InstallCallbacks();
  m_dc = dc;
  ::SetPolyFillMode(dc, WINDING);
  if (m_clearBackground)
    ::BitBlt(dc, deviceRect.left, deviceRect.top, deviceRect.right - deviceRect.left,
             deviceRect.bottom - deviceRect.top, nullptr, 0, 0, BLACKNESS);
  // The client rectangle of the context's window, or the device's when it has none.
  RECT client = deviceRect;
  if (HWND window = ::WindowFromDC(dc)) ::GetClientRect(window, &client);
  const TaveloRect device = {deviceRect.left, deviceRect.top, deviceRect.right, deviceRect.bottom};
  const TaveloRect asked = {viewRect.left, viewRect.top, viewRect.right, viewRect.bottom};
  // On a pan this differs from viewRect, so the fit and the view below must both be taken from
  // drawnView; mixing the two would put GDI texts out of place against the lines.
  const TaveloRect drawnView = TaveloPanView(
      &m_pan, device, asked, {client.left, client.top, client.right, client.bottom}, &m_panned);
  tk_display_clear_pending(m_drawing);
  m_fit = TaveloFitScale(device, drawnView, 1.0);
  // Toolkit y grows upward from the bottom edge and GDI y downward, so the callbacks add x and
  // subtract y: with left 0 and bottom 600, the point (10, 20) lands at (10, 580).
  m_deviceOrigin = {deviceRect.left, deviceRect.bottom};
  // A plan view looking along z with y up. The target is the centre of drawnView turned back into
  // drawing units: at 25,000 units a drawing unit, a view from 0 to 10,000,000 across is 400 wide
  // and centred 200 right of the origin, if the wrapper's offset is 0.
  TkViewDesc view{};
  view.direction[2] = 1;
  view.up[1] = 1;
  // The wrapper's view offset moves the drawing by that many view units on the device.
  view.target[0] = m_viewOrigin[0] +
                   ((double(drawnView.left) + drawnView.right) / 2.0 - m_owner->OriginX()) / m_scale;
  view.target[1] = m_viewOrigin[1] -
                   ((double(drawnView.top) + drawnView.bottom) / 2.0 - m_owner->OriginY()) / m_scale;
  view.width = (double(drawnView.right) - drawnView.left) / m_scale;
  view.height = (double(drawnView.bottom) - drawnView.top) / m_scale;
  const int32_t rect[4] = {deviceRect.left, deviceRect.top, deviceRect.right, deviceRect.bottom};
  // No slot's pen may stay selected while the slots are re-created.
  HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
  HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
  // If the view cannot be set, nothing is regenerated, but the restoring and the final progress
  // call below still happen.
  if (tk_display_set_view(m_drawing, &view, rect)) {
    tk_set_user_data(m_drawing, reinterpret_cast<TkUserData>(this));
    regen_drawing(m_drawing);
  }
  ::SelectObject(dc, oldPen);
  ::SelectObject(dc, oldBrush);
  // Must come before m_firstDraw is cleared, or a quiet first draw would never report its end.
  if (m_progress && (!m_quietRedraw || m_firstDraw)) m_progress(0);
  m_firstDraw = false;
  m_dc = nullptr;
}

void CTaveloDisplay::MoveTo(int32_t x, int32_t y, TkUserData user) {
  CTaveloDisplay* d = From(user);
  if (!d || !d->Live()) return;
  ::MoveToEx(d->m_dc, d->m_deviceOrigin.x + x, d->m_deviceOrigin.y - y, nullptr);
}

void CTaveloDisplay::LineTo(int32_t x, int32_t y, TkUserData user) {
  CTaveloDisplay* d = From(user);
  if (!d || !d->Live()) return;
  ::LineTo(d->m_dc, d->m_deviceOrigin.x + x, d->m_deviceOrigin.y - y);
}

// Both ends of range are indices of points and are included: 0 to 3 means four points, or eight
// numbers. The check refuses an empty range, so device.back() below has a point to read.
void CTaveloDisplay::FillPolygon(const int16_t range[2], const int32_t* points, TkUserData user) {
  CTaveloDisplay* d = From(user);
  if (!d || !d->Live() || range[0] < 0 || range[1] < range[0]) return;
  std::vector<POINT> device;
  device.reserve(size_t(range[1] - range[0] + 1));
  for (int i = range[0]; i <= range[1]; ++i)
    device.push_back({d->m_deviceOrigin.x + points[2 * i], d->m_deviceOrigin.y - points[2 * i + 1]});
  const TkHeader* h = tk_get_header(d->m_drawing);
  // With fill mode off the null brush leaves just the outline, which Polygon draws with the
  // selected pen. Polygon does not move the current position, so it is set to the last vertex
  // afterwards for a following LineTo.
  HGDIOBJ brush = h && h->fillmode == 1 ? d->m_brushes[d->m_currentSlot]
                                         : ::GetStockObject(NULL_BRUSH);
  HGDIOBJ old = ::SelectObject(d->m_dc, brush);
  ::Polygon(d->m_dc, device.data(), int(device.size()));
  ::SelectObject(d->m_dc, old);
  ::MoveToEx(d->m_dc, device.back().x, device.back().y, nullptr);
}

void CTaveloDisplay::FillLoops(const int32_t* points, const int32_t* counts, int32_t loops,
                               TkUserData user) {
  CTaveloDisplay* d = From(user);
  if (!d || !d->Live() || loops <= 0) return;
  std::vector<POINT> device;
  std::vector<INT> sizes;
  // The points of all loops lie end to end, so even a loop that is dropped must be walked to reach
  // the next. Counts of 4, 2 and 3 leave seven points in device and the sizes 4 and 3.
  for (int32_t k = 0; k < loops; ++k) {
    const int32_t n = counts[k] > 0 ? counts[k] : 0;
    for (int32_t i = 0; i < n; ++i, points += 2)
      device.push_back({d->m_deviceOrigin.x + points[0], d->m_deviceOrigin.y - points[1]});
    if (n >= 3)
      sizes.push_back(INT(n));
    else
      device.resize(device.size() - size_t(n));
  }
  if (sizes.empty()) return;
  const TkHeader* h = tk_get_header(d->m_drawing);
  HGDIOBJ brush = h && h->fillmode == 1 ? d->m_brushes[d->m_currentSlot]
                                         : ::GetStockObject(NULL_BRUSH);
  HGDIOBJ old = ::SelectObject(d->m_dc, brush);
  // Draw sets WINDING, under which a hole running the same way as its outer loop would be filled;
  // ALTERNATE goes by parity. A result of 0 means the call failed, so there is no mode to restore.
  const int mode = ::SetPolyFillMode(d->m_dc, ALTERNATE);
  ::PolyPolygon(d->m_dc, device.data(), sizes.data(), int(sizes.size()));
  if (mode) ::SetPolyFillMode(d->m_dc, mode);
  ::SelectObject(d->m_dc, old);
}

void CTaveloDisplay::SetColour(int16_t colour, TkUserData user) {
  CTaveloDisplay* d = From(user);
  if (!d || !d->Live()) return;
  bool recreate = false;
  const int slot = d->m_slots.Select(colour, &recreate);
  // The slot being refilled may hold the pen now selected, so a stock pen takes its place before
  // the delete. Brushes need no such step, as the fill callbacks put the old one back before
  // returning.
  if (recreate) {
    ::SelectObject(d->m_dc, ::GetStockObject(BLACK_PEN));
    d->RefillSlot(slot, colour);
  }
  // The fill callbacks take their brush from this slot, so it must follow the pen.
  d->m_currentSlot = slot;
  ::SelectObject(d->m_dc, d->m_pens[slot]);
}

void CTaveloDisplay::Progress(int16_t percent, TkUserData user) {
  CTaveloDisplay* d = From(user);
  // Tests the suppress flag instead of Live(), because reporting a percentage needs no device
  // context.
  if (!d || d->m_suppressDrawing || !d->m_progress) return;
  if (!d->m_quietRedraw || d->m_firstDraw) d->m_progress(percent);
}

// Tries the path as the drawing gives it, then the same file name in m_shapeDir, then falls back
// to one of the session's two fonts. The buffer behind out must hold kShapeFontPathSize
// characters.
void CTaveloDisplay::FindShapeFont(const char* name, char* out, TkUserData user) {
  CTaveloDisplay* d = From(user);
  char path[kShapeFontPathSize];
  if (!JoinPath(path, sizeof path, {name ? name : ""})) path[0] = 0;
  ToBackslashes(path);
  if (Exists(path) && JoinPath(out, kShapeFontPathSize, {path})) return;
  // Only the file name is kept, so the directory recorded in the drawing does not matter here. The
  // candidate is built in out itself and overwritten below if it does not exist.
  if (d && !d->m_shapeDir.empty() &&
      JoinPath(out, kShapeFontPathSize, {d->m_shapeDir.c_str(), FileNamePart(path)}) &&
      Exists(out))
    return;
  // While a reference is drawn this is the reference's header, so its own code page picks the
  // font. Without a display or header the code page counts as 0 and the OEM font is taken.
  const TkHeader* h = d && d->m_drawing ? tk_get_header(d->m_drawing) : nullptr;
  const int16_t codepage = h ? h->dwgcodepage : 0;
  const CToolkitSession& session = GetToolkitSession();
  const CString& font = codepage == 0 || codepage == 12 ? session.GetOemFontPath()
                                                        : session.GetAnsiFontPath();
  JoinPath(out, kShapeFontPathSize, {font});
}

// With a display, its owner locates the reference, using Exists as the file test; without one, the
// name is tried as it stands. When nothing is found or the path does not fit, out gets the empty
// substitute's path.
void CTaveloDisplay::FindXref(const char* name, char* out, TkUserData user) {
  CTaveloDisplay* d = From(user);
  std::string found;
  if (d && d->m_owner &&
      d->m_owner->LocateXref(name, [](const char* p) { return Exists(p); }, &found) &&
      JoinPath(out, kXrefPathSize, {found.c_str()}))
    return;
  if (!d && Exists(name) && JoinPath(out, kXrefPathSize, {name})) return;
  JoinPath(out, kXrefPathSize, {EmptySubstitute()});
}

void CTaveloDisplay::BeginXref(TkDrawing* child, TkUserData user) {
  CTaveloDisplay* d = From(user);
  if (!d || !child) return;
  // From here the header, style and layer lookups of the callbacks go to the child, until EndXref
  // puts the parent back. The child gets the same user data so that its callbacks find this
  // display.
  d->m_savedDrawing = d->m_drawing;
  d->m_drawing = child;
  tk_set_user_data(child, user);
}

void CTaveloDisplay::EndXref(TkDrawing*, TkUserData user) {
  CTaveloDisplay* d = From(user);
  // An end without a saved parent changes nothing.
  if (!d || !d->m_savedDrawing) return;
  d->m_drawing = d->m_savedDrawing;
  d->m_savedDrawing = nullptr;
}

void CTaveloDisplay::TextHook(TkEntityHeader* header, TkEntityData* data, TkUserData user) {
  CTaveloDisplay* d = From(user);
  if (!d || !d->Live() || !header || !data) return;
  if (header->kind == TK_MTEXT) {
    // The older display reads a height change at the very start as text: two spaces go first.
    char* text = tk_data_text(data, TK_MTEXT_STRING);
    const size_t room = TK_ENTITY_DATA_SIZE - TK_MTEXT_STRING;
    // One byte of the room is kept for the closing zero; the edited text is cut to the same length
    // when the added spaces make it too long.
    std::string s(text, strnlen(text, room - 1));
    if (size_t at = s.find("{\\H"); at != std::string::npos) s.insert(at, "  ");
    // Removes the character after the first caret and keeps the caret: "a^Jb" becomes "a^b". Later
    // carets are left as they are.
    if (size_t caret = s.find('^'); caret != std::string::npos && caret + 1 < s.size())
      s.erase(caret + 1, 1);
    std::memcpy(text, s.data(), std::min(s.size(), room - 1));
    text[std::min(s.size(), room - 1)] = 0;
    return;
  }
  // Multiline texts were only edited in place above and are still drawn by the display; from here
  // on a text is drawn in GDI.
  if (header->kind != TK_TEXT) return;
  static TkTextStyleRecord style;
  const TkHandle styleHandle = tk_data_get<TkHandle>(data, TK_TEXT_ATTRS + 56);
  // Each early return from here on leaves the text unchanged, so it stays with the display.
  if (!tk_style_get(d->m_drawing, &styleHandle, &style)) return;
  std::string face;
  uint32_t flags = 0;
  if (!TrueTypeStyle(style, &face, &flags)) return;
  // The layer is looked up in the drawing being drawn, which is a reference's while one is.
  int16_t on = 0, frozen = 0, vpFrozen = 0, locked = 0;
  if (!tk_layer_get_state(d->m_drawing, &header->layer, &on, &frozen, &vpFrozen, &locked) || !on)
    return;
  d->DrawTrueTypeText(*header, *data, face, flags);
  // Drawn here: the pass's own copy of the text is emptied so that the display does not draw
  // it a second time in a shape font.
  tk_data_text(data, TK_TEXT_STRING)[0] = 0;
}

void CTaveloDisplay::DrawTrueTypeText(const TkEntityHeader& header, const TkEntityData& data,
                                      const std::string& face, uint32_t flags) {
  const double x = tk_data_get<double>(&data, 0), y = tk_data_get<double>(&data, 8);
  const double height = tk_data_get<double>(&data, TK_TEXT_ATTRS);
  const double rotation = tk_data_get<double>(&data, TK_TEXT_ATTRS + 8);
  // The font's cell is 1.399449 text heights tall; its top stands 0.904 cells above the
  // insertion point, at right angles to the rotation.
  const double cellHeight = height * 1.399449;
  const double above = cellHeight * 0.904;
  // For height 10 the cell is 13.99 and the top 12.65 above the insertion point. At rotation 0
  // that is straight up; at a quarter turn the sine is 1 and it lies to the left.
  const TaveloPoint top =
      WorldToDevice(x - std::sin(rotation) * above, y + std::cos(rotation) * above);
  const TaveloPoint base = WorldToDevice(x, y), raised = WorldToDevice(x, y + cellHeight);
  // Measuring two converted points brings both the view scale and the fit into the font size. At
  // least 1 is kept because GDI reads a height of 0 as its default size.
  const int cell = std::max(1, std::abs(raised.y - base.y));
  LOGFONTA font{};
  font.lfHeight = -cell;
  // Radians to tenths of a degree, which GDI expects: the factor is 1800 / pi, so a quarter turn
  // gives 900.
  font.lfEscapement = font.lfOrientation = int(std::lround(rotation * 572.9577951308232));
  font.lfWeight = TaveloFlagsBold(flags) ? 700 : 400;
  font.lfItalic = TaveloFlagsItalic(flags) ? 1 : 0;
  font.lfCharSet = DEFAULT_CHARSET;
  // Longer face names are cut to fit the fixed array, with its closing zero.
  std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", face.c_str());
  HFONT made = ::CreateFontIndirectA(&font);
  if (!made) return;
  int colour = int16_t(header.colour);
  static TkLayerRecord layer;
  // Colour 256 stands for the layer's colour. If the layer cannot be read it stays 256, which
  // PaletteColour maps to entry 0.
  if (colour == 256 && tk_layer_get(m_drawing, &header.layer, &layer)) colour = layer.color;
  // The former font has to be selected again before the new one can be deleted at the end.
  HGDIOBJ old = ::SelectObject(m_dc, made);
  ::SetTextColor(m_dc, PaletteColour(colour));
  ::SetBkMode(m_dc, TRANSPARENT);
  // Makes TextOut take px, py as the top-left corner, matching top, and leaves the current
  // position alone.
  const UINT align = ::SetTextAlign(m_dc, TA_LEFT | TA_TOP);
  // Lines follow one cell apart at right angles to the rotation.
  const char* text = tk_data_text(&data, TK_TEXT_STRING);
  const std::string all(text, strnlen(text, TK_ENTITY_DATA_SIZE - TK_TEXT_STRING));
  size_t begin = 0;
  for (int line = 0; begin <= all.size(); ++line) {
    size_t end = all.find('\r', begin);
    if (end == std::string::npos) end = all.size();
    const double down = double(line) * cell;
    // At rotation 0 the next line goes straight down; at a quarter turn it goes to the right,
    // since device y grows downward.
    const int px = top.x + int(std::lround(std::sin(rotation) * down));
    const int py = top.y + int(std::lround(std::cos(rotation) * down));
    ::TextOutA(m_dc, px, py, all.data() + begin, int(end - begin));
    begin = end + 1;
    if (begin < all.size() && all[begin] == '\n') ++begin;
  }
  ::SetTextAlign(m_dc, align);
  ::SelectObject(m_dc, old);
  ::DeleteObject(made);
}
