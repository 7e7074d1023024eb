// The Calcomp converter over the vector drawing object: the decoder's lines go into a new drawing
// through CDwg::AddLine and the drawing is saved with CDwg::SaveAs.
#include "vector/Calcomp2Dwg.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "toolkit/core/state.h"
#include "vector/Dwg.h"
#include "vector/model/Calcomp.h"
#include "vector/model/DrawingBuild.h"

namespace {

class DwgLines : public CalcompOutput {
 public:
  explicit DwgLines(CDwg* dwg) : m_pDwg(dwg) {}
  bool AddLine(double x1, double y1, double x2, double y2, int16_t colour) override {
    return m_pDwg->AddLine(x1, y1, x2, y2, colour) != FALSE;
  }

 private:
  CDwg* m_pDwg;  // borrowed
};

bool g_stopAskedDuringWrite = false;

void LookDuringWrite(int16_t, TkUserData) {
  if (!g_stopAskedDuringWrite && CDwg::LookDuringConversion(-1)) g_stopAskedDuringWrite = true;
}

}  // namespace

CCalcomp2Dwg::CCalcomp2Dwg(const char* path) : m_strPath(path) {}

CCalcomp2Dwg::~CCalcomp2Dwg() = default;

long CCalcomp2Dwg::FindDataStart(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return 0;
  static const char kFirstLine[] = "&&&&CALCOMP DEVICE CONTROL";
  std::vector<uint8_t> bytes(sizeof kFirstLine - 1);
  size_t start = 0;
  // Only a file that begins with the preamble is read on, once, to find where the preamble ends.
  if (std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size() &&
      std::memcmp(bytes.data(), kFirstLine, bytes.size()) == 0) {
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    start = CalcompFindDataStart(bytes.data(), bytes.size());
  }
  std::fclose(f);
  return long(start);
}

BOOL CCalcomp2Dwg::Convert() {
  // The wait cursor is the application's; the converter also runs without one (in tests).
  std::unique_ptr<CWaitCursor> wait;
  if (AfxGetApp()) wait.reset(new CWaitCursor);
  m_converted = 0;
  m_bStopped = FALSE;
  // Most files that come here are no Calcomp plot: they are refused before a drawing is made.
  if (FindDataStart(m_strPath) == 0) return FALSE;
  CDwg* dwg = new CDwg;
  BOOL ok = FALSE;
  if (dwg->NewDrawing()) {
    CalcompResult result;
    {
      PooledEntityRecords pooled(dwg->GetDrawing());
      DwgLines lines(dwg);
      result = DecodeCalcompPath(m_strPath, lines, nullptr, &CDwg::LookDuringConversion);
    }
    m_bStopped = result == kCalcompStopped;
    if (result == kCalcompConverted) {
      // The drawing's write reports its progress every twentieth of it: the queue is looked at
      // there too. A stop asked for meanwhile cannot end the write; it ends the conversion after
      // it, and the file goes.
      g_stopAskedDuringWrite = false;
      tk_set_load_progress_callback(&LookDuringWrite);
      ok = dwg->SaveAs(m_strOutPath, 6, 1);
      tk_set_load_progress_callback(nullptr);
      if (ok && g_stopAskedDuringWrite) {
        ::DeleteFileA(m_strOutPath);
        ok = FALSE;
        m_bStopped = TRUE;
      }
    }
  }
  delete dwg;  // closes the drawing
  m_converted = ok ? 1 : 0;
  return ok;
}
