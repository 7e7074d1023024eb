// The lines of a printing pass sent to a PostScript printer as PostScript of our own: a printer
// driver that writes each point of a PolyPolyline call as a call of its own spends most of the
// time of a large drawing's print on it. Only the lines go this way; fills, text and images keep
// going through GDI, and so does every printer that does not take PostScript straight.
// Not for: the text itself (vector/model/PostScriptLines.h).
#pragma once

#include <windows.h>

#include <cstddef>

// True when dc is a PostScript printer that takes data straight (the PASSTHROUGH escape) and its
// logical units are the device's moved by an offset, which *offset then holds (logical + offset =
// device).
bool DwgPostScriptTarget(HDC dc, POINT* offset);

// Strokes the polylines with the pen selected in dc as PolyPolyline would, with the short
// procedures first when prolog is true (once on each page). False when nothing was sent: the
// pen is not a plain solid one, or the printer refused the data; GDI draws them then.
bool DwgStrokePostScript(HDC dc, const POINT* points, const DWORD* counts, size_t polylines, POINT offset,
                         bool prolog);
