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

}  // namespace

void DwgLoadReportOnToolkitError(int16_t code) {
  if (code == kRepaired || code == kBadLength) ++g_repairs;
}

void DwgLoadReportStart() { g_repairs = 0; }

DwgLoadReport DwgLoadReportFinish(const TkDrawing* drawing) {
  DwgLoadReport report;
  report.repairs = g_repairs;
  report.passed_over = tk_passed_over_count(drawing);
  g_repairs = 0;
  return report;
}

CString DwgLoadReportText(const DwgLoadReport& report, const CString& leftOutPattern,
                          const CString& repairedText) {
  if (report.passed_over > 0) {
    char number[16];
    std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(report.passed_over));
    CString out;
    for (int i = 0; i < leftOutPattern.GetLength(); ++i) {
      if (leftOutPattern[i] == '%' && i + 1 < leftOutPattern.GetLength() &&
          leftOutPattern[i + 1] == '1') {
        out += number;
        ++i;
      } else {
        out += leftOutPattern[i];
      }
    }
    return out;
  }
  if (report.repairs > 0) return repairedText;
  return CString();
}
