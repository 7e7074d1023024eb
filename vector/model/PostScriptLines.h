// PostScript text for the lines of a drawing pass sent straight to a PostScript printer: the
// polylines that a pass would give GDI in one PolyPolyline call, written as the printer's own
// language with relative steps in whole device units, so that the printer driver does not write
// each point as a call of its own. What a PostScript printer driver does with the same call is
// the model: the same colour, line width, round ends and joins, device coordinates and clip, so
// that the page is inked the same.
// Not for: deciding whether a printer takes PostScript, or sending it (DwgPostScript.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A rectangle of the clip in device units: left, top and its size.
struct PostScriptClipRect {
  int32_t x, y, width, height;
};

// The pen the polylines are stroked with.
struct PostScriptPen {
  uint8_t red = 0, green = 0, blue = 0;
  int32_t width = 0;  // device units; 0 the thinnest line the device draws
};

// The short procedures the blocks use, defined once on a page (again is harmless): a block
// written before them on a page would stop the job.
std::string PostScriptLinesProlog();

// Appends one block that strokes the polylines (counts[i] points each, in order in xy as x, y
// pairs of device units, the offset added to each) with the pen, inside the clip when there is
// one, and leaves the printer's graphics state as it found it. Polylines of fewer than two
// points draw nothing, as in GDI.
void AppendPostScriptLines(std::string* out, const int32_t* xy, const uint32_t* counts, size_t polylines,
                           int32_t dx, int32_t dy, const PostScriptPen& pen,
                           const std::vector<PostScriptClipRect>& clip);
