// Counting what the toolkit reports during a load, and the sentence about it.
#include "vector/model/LoadReport.h"

#include <cstdio>

#include "toolkit/core/load.h"

namespace {

// Error callback codes: 6 is a repair (a renumbered duplicate handle, a reference that named
// nothing, a viewport without its settings), 5 a length in the file that could not be right.
constexpr int16_t kRepaired = 6;
constexpr int16_t kBadLength = 5;

int g_repairs = 0;
int g_plotPercentRead = -1;

// The pattern with its %1 replaced by the number.
CString WithNumber(const CString& pattern, long long value) {
  char number[24];
  std::snprintf(number, sizeof number, "%lld", value);
  LPCSTR arg = number;
  CString out;
  AfxFormatStrings(out, pattern, &arg, 1);
  return out;
}

}  // namespace

void DwgLoadReportOnToolkitError(int16_t code) {
  if (code == kRepaired || code == kBadLength) ++g_repairs;
}

void DwgLoadReportStart() {
  g_repairs = 0;
  g_plotPercentRead = -1;
}

void DwgLoadReportPlotCutShort(int percentRead) { g_plotPercentRead = percentRead; }

DwgLoadReport DwgLoadReportFinish(const TkDrawing* drawing) {
  DwgLoadReport report;
  report.repairs = g_repairs;
  report.passed_over = tk_passed_over_count(drawing);
  report.plot_percent_read = g_plotPercentRead;
  uint32_t at = 0;
  report.damaged = tk_damage_position(drawing, &at) != 0;
  report.damaged_at = report.damaged ? at : 0;
  char note[1024];
  tk_load_note_text(drawing, note, sizeof note);
  report.toolkit_note = note;
  g_repairs = 0;
  g_plotPercentRead = -1;
  return report;
}

namespace {

CString MainSentence(const DwgLoadReport& report, const CString& leftOutPattern,
                     const CString& repairedText, const CString& damagedPattern) {
  if (report.damaged && !damagedPattern.IsEmpty()) return WithNumber(damagedPattern, report.damaged_at);
  if (report.passed_over > 0) return WithNumber(leftOutPattern, report.passed_over);
  if (report.repairs > 0) return repairedText;
  return CString();
}

}  // namespace

CString DwgLoadReportText(const DwgLoadReport& report, const CString& leftOutPattern,
                          const CString& repairedText, const CString& damagedPattern) {
  CString text = MainSentence(report, leftOutPattern, repairedText, damagedPattern);
  if (report.toolkit_note.IsEmpty()) return text;
  if (text.IsEmpty()) return report.toolkit_note;
  const int length = text.GetLength();
  text += length > 0 && text[length - 1] == '.' ? " " : ". ";
  text += report.toolkit_note;
  return text;
}

CString DwgPlotCutShortText(const DwgLoadReport& report, const CString& pattern) {
  if (report.plot_percent_read < 0) return CString();
  return WithNumber(pattern, report.plot_percent_read);
}
