// PostScript text for the lines of a pass sent straight to a PostScript printer.
#include "vector/model/PostScriptLines.h"

#include <charconv>
#include <cstdio>

namespace {

// The procedures live in a dictionary of their own, so that no name of the driver's prolog is
// taken; made after the page's save, the page's restore takes it away.
const char kProlog[] =
    "/VVlines where {pop} {/VVlines 3 dict def VVlines begin\n"
    "/m /moveto load def /r /rmoveto load def /l /rlineto load def end} ifelse\n";

// Steps written on one line at most, so that lines stay well within what readers of PostScript
// accept (255 characters).
constexpr int kStepsPerLine = 12;

// Two numbers and the operator that takes them: a million points of a large drawing go through
// here, so without the parsing of a format.
void AppendNumbers(std::string* out, int64_t a, int64_t b, char op) {
  char text[48];
  char* end = std::to_chars(text, text + 20, a).ptr;
  *end++ = ' ';
  end = std::to_chars(end, end + 20, b).ptr;
  *end++ = ' ';
  *end++ = op;
  out->append(text, size_t(end - text));
}

}  // namespace

std::string PostScriptLinesProlog() { return kProlog; }

void AppendPostScriptLines(std::string* out, const int32_t* xy, const uint32_t* counts, size_t polylines,
                           int32_t dx, int32_t dy, const PostScriptPen& pen,
                           const std::vector<PostScriptClipRect>& clip) {
  bool any = false;
  for (size_t i = 0; i < polylines && !any; ++i) any = counts[i] >= 2;
  if (!any) return;
  size_t points = 0;
  for (size_t i = 0; i < polylines; ++i) points += counts[i];
  out->reserve(out->size() + 256 + 16 * clip.size() + 12 * points);
  out->append("gsave VVlines begin\n");
  if (clip.size() == 1) {
    char text[96];
    const PostScriptClipRect& r = clip[0];
    std::snprintf(text, sizeof text, "%d %d %d %d rectclip\n", r.x, r.y, r.width, r.height);
    out->append(text);
  } else if (clip.size() > 1) {
    out->append("[");
    for (const PostScriptClipRect& r : clip) {
      char text[96];
      std::snprintf(text, sizeof text, "%d %d %d %d\n", r.x, r.y, r.width, r.height);
      out->append(text);
    }
    out->append("] rectclip\n");
  }
  // Colour as two-decimal fractions and the width in device units, as the driver sets its pens:
  // the same values give the same ink.
  char state[160];
  std::snprintf(state, sizeof state,
                "%.2f %.2f %.2f setrgbcolor %d setlinewidth 1 setlinejoin 1 setlinecap [] 0 setdash\nnewpath\n",
                pen.red / 255.0, pen.green / 255.0, pen.blue / 255.0, pen.width);
  out->append(state);
  // Each polyline starts with a step from where the last one ended: after the first, no
  // coordinate needs more than the page's size.
  bool first = true;
  int64_t x = 0, y = 0;
  const int32_t* p = xy;
  for (size_t i = 0; i < polylines; ++i) {
    const uint32_t n = counts[i];
    if (n < 2) {
      p += 2 * size_t(n);
      continue;
    }
    const int64_t x0 = int64_t(p[0]) + dx, y0 = int64_t(p[1]) + dy;
    if (first)
      AppendNumbers(out, x0, y0, 'm');
    else
      AppendNumbers(out, x0 - x, y0 - y, 'r');
    first = false;
    x = x0;
    y = y0;
    for (uint32_t k = 1; k < n; ++k) {
      const int64_t xk = int64_t(p[2 * size_t(k)]) + dx, yk = int64_t(p[2 * size_t(k) + 1]) + dy;
      out->push_back(k % kStepsPerLine == 0 ? '\n' : ' ');
      AppendNumbers(out, xk - x, yk - y, 'l');
      x = xk;
      y = yk;
    }
    out->push_back('\n');
    p += 2 * size_t(n);
  }
  out->append("stroke end grestore\n");
}
