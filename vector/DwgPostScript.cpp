// The lines of a printing pass sent to a PostScript printer as PostScript of our own.
#include "vector/DwgPostScript.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "vector/model/PostScriptLines.h"

namespace {

// The clip of dc in device units, as rectangles; none when dc clips nothing.
std::vector<PostScriptClipRect> ClipRects(HDC dc) {
  std::vector<PostScriptClipRect> rects;
  HRGN region = ::CreateRectRgn(0, 0, 0, 0);
  if (!region) return rects;
  if (::GetClipRgn(dc, region) == 1) {
    const DWORD size = ::GetRegionData(region, 0, nullptr);
    std::vector<uint8_t> bytes(size);
    RGNDATA* data = reinterpret_cast<RGNDATA*>(bytes.data());
    if (size >= sizeof(RGNDATAHEADER) && ::GetRegionData(region, size, data) == size) {
      const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
      const DWORD count = std::min<DWORD>(data->rdh.nCount, DWORD((size - sizeof(RGNDATAHEADER)) / sizeof(RECT)));
      for (DWORD i = 0; i < count; ++i)
        rects.push_back({int32_t(r[i].left), int32_t(r[i].top), int32_t(r[i].right - r[i].left),
                         int32_t(r[i].bottom - r[i].top)});
    }
    // An empty clip lets nothing through: one empty rectangle says so.
    if (rects.empty()) rects.push_back({0, 0, 0, 0});
  }
  ::DeleteObject(region);
  return rects;
}

// Sends text to the printer in pieces the escape can carry (a 16-bit count before each), cut
// at line ends. False when the printer took none of it.
bool Send(HDC dc, const std::string& text) {
  constexpr size_t kPiece = 32000;
  std::vector<char> buffer;
  size_t at = 0;
  bool sent = false;
  while (at < text.size()) {
    size_t n = std::min(kPiece, text.size() - at);
    if (at + n < text.size()) {
      const size_t end = text.rfind('\n', at + n - 1);
      if (end != std::string::npos && end >= at) n = end + 1 - at;
    }
    buffer.resize(n + 2);
    const WORD count = WORD(n);
    std::memcpy(buffer.data(), &count, 2);
    std::memcpy(buffer.data() + 2, text.data() + at, n);
    if (::ExtEscape(dc, PASSTHROUGH, int(buffer.size()), buffer.data(), 0, nullptr) <= 0) return sent;
    sent = true;
    at += n;
  }
  return sent;
}

}  // namespace

bool DwgPostScriptTarget(HDC dc, POINT* offset) {
  // A metafile made for a printer says the printer's technology, but what it records is shown
  // on the screen, where PostScript draws nothing.
  if (!dc || ::GetObjectType(dc) != OBJ_DC || ::GetDeviceCaps(dc, TECHNOLOGY) != DT_RASPRINTER) return false;
  // The passthrough escape alone does not say the printer speaks PostScript (drivers of other
  // languages take it for their own): only a PostScript driver knows its PostScript variant.
  for (int escape : {POSTSCRIPT_PASSTHROUGH, PASSTHROUGH})
    if (::ExtEscape(dc, QUERYESCSUPPORT, sizeof escape, reinterpret_cast<LPCSTR>(&escape), 0, nullptr) <= 0)
      return false;
  // Points go out moved, never scaled or turned: other mappings stay with GDI.
  if (::GetMapMode(dc) != MM_TEXT || ::GetGraphicsMode(dc) != GM_COMPATIBLE) return false;
  POINT origin = {0, 0};
  if (!::LPtoDP(dc, &origin, 1)) return false;
  *offset = origin;
  return true;
}

bool DwgStrokePostScript(HDC dc, const POINT* points, const DWORD* counts, size_t polylines, POINT offset,
                         bool prolog) {
  HGDIOBJ object = ::GetCurrentObject(dc, OBJ_PEN);
  LOGPEN logPen;
  if (!object || ::GetObjectA(object, 0, nullptr) != int(sizeof logPen) ||
      ::GetObjectA(object, sizeof logPen, &logPen) != int(sizeof logPen) || logPen.lopnStyle != PS_SOLID)
    return false;
  PostScriptPen pen;
  pen.red = GetRValue(logPen.lopnColor);
  pen.green = GetGValue(logPen.lopnColor);
  pen.blue = GetBValue(logPen.lopnColor);
  pen.width = logPen.lopnWidth.x;
  static_assert(sizeof(POINT) == 2 * sizeof(int32_t) && sizeof(DWORD) == sizeof(uint32_t),
                "points go to the text as pairs of 32-bit numbers");
  std::string text;
  if (prolog) text = PostScriptLinesProlog();
  AppendPostScriptLines(&text, reinterpret_cast<const int32_t*>(points), reinterpret_cast<const uint32_t*>(counts),
                        polylines, offset.x, offset.y, pen, ClipRects(dc));
  return Send(dc, text);
}
