#include "DwgKeptPens.h"

namespace {

HGDIOBJ Take(std::unordered_map<uint64_t, HGDIOBJ>& kept, uint64_t key) {
  auto it = kept.find(key);
  if (it == kept.end()) return nullptr;
  HGDIOBJ h = it->second;
  kept.erase(it);
  return h;
}

}  // namespace

void DwgKeptPens::KeepPen(HGDIOBJ pen) {
  LOGPEN log{};
  // A pen of another kind (none is made here) or a second of one colour and width goes.
  if (!::GetObject(pen, sizeof log, &log) || log.lopnStyle != PS_SOLID ||
      !m_pens.emplace(Key(log.lopnColor, log.lopnWidth.x), pen).second)
    ::DeleteObject(pen);
}

void DwgKeptPens::KeepBrush(HGDIOBJ brush) {
  LOGBRUSH log{};
  if (!::GetObject(brush, sizeof log, &log) || log.lbStyle != BS_SOLID ||
      !m_brushes.emplace(log.lbColor, brush).second)
    ::DeleteObject(brush);
}

void DwgKeptPens::Swap(CPen*& pen, COLORREF colour, int width) {
  if (!pen) pen = new CPen;
  if (HGDIOBJ old = pen->Detach()) KeepPen(old);
  HGDIOBJ h = Take(m_pens, Key(colour, width));
  if (!h) h = ::CreatePen(PS_SOLID, width, colour);
  pen->Attach(h);
}

void DwgKeptPens::Refill(CPen*& pen, CBrush*& brush, COLORREF penColour, int width,
                         COLORREF brushColour) {
  Swap(pen, penColour, width);
  if (!brush) brush = new CBrush;
  if (HGDIOBJ old = brush->Detach()) KeepBrush(old);
  auto it = m_brushes.find(brushColour);
  HGDIOBJ h = nullptr;
  if (it != m_brushes.end()) {
    h = it->second;
    m_brushes.erase(it);
  } else {
    h = ::CreateSolidBrush(brushColour);
  }
  brush->Attach(h);
}

void DwgKeptPens::DeleteAll() {
  for (auto& entry : m_pens) ::DeleteObject(entry.second);
  for (auto& entry : m_brushes) ::DeleteObject(entry.second);
  m_pens.clear();
  m_brushes.clear();
}
