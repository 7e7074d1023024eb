// What the toolkit told while a drawing loaded (repairs it made on the way, records it passed
// over) and the sentence the program says about it in the status bar and the properties.
// The toolkit has one error callback per process and loads one drawing at a time: the counts are
// process-wide, started before each open and read after it.
// Not for: showing the sentence (the document and the properties dialog do).
#pragma once

#include <cstdint>

#include "Str.h"

struct TkDrawing;

struct DwgLoadReport {
  uint32_t passed_over = 0;  // records that could not be read and were left out
  int repairs = 0;           // things the toolkit mended so the drawing could load
  bool damaged = false;      // the load stopped short at damage (a file cut short)
  uint32_t damaged_at = 0;   // the file position of that damage
  // A plot file converted only in part (it asked for more than its size allows): the share of
  // the file that was read, in percent; -1 when the drawing holds all of it.
  int plot_percent_read = -1;
  // What else the toolkit told of the load, in its own sentences: records of unknown kinds
  // passed over, damaged names and table places it mended, entities given made layers.
  CString toolkit_note;
};

// The toolkit's error callback: counts what a load reports.
void DwgLoadReportOnToolkitError(int16_t code);
// Forgets what the previous load reported.
void DwgLoadReportStart();
// The plot being converted stopped after that share of its file (percent).
void DwgLoadReportPlotCutShort(int percentRead);
// What was reported since the start, with the drawing's count of records passed over (none
// without a drawing).
DwgLoadReport DwgLoadReportFinish(const TkDrawing* drawing);

// The sentence for a report: the damaged pattern (its %1 the file position) when the load met
// damage it could not read past, which says most, else the left-out pattern (its %1 the number)
// when records were left out, else the repaired text when something was mended, else empty;
// the toolkit's own note follows it (after ". " when the sentence has no full stop).
CString DwgLoadReportText(const DwgLoadReport& report, const CString& leftOutPattern,
                          const CString& repairedText, const CString& damagedPattern = CString());
// The sentence for a plot converted only in part (the pattern's %1 the percentage read), else
// empty; it goes before any other, since the drawing lacks what the rest of the file held.
CString DwgPlotCutShortText(const DwgLoadReport& report, const CString& pattern);
