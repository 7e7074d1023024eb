/*
 * Moves pens and brushes between the slots and two tables indexed by colour number, each object
 * owned by one side at a time.
 */
#include "DwgKeptPens.h"

void DwgKeptPens::Refill(int slot, CPen*& pen, CBrush*& brush, uint16_t from, uint16_t to,
                         COLORREF penColour, int width, COLORREF brushColour) {
  const bool mine = slot >= 0 && slot < DwgPenSlots::kSlots && m_refilled[slot];
  if (mine && from < 256 && !m_pens[from] && !m_brushes[from]) {
    m_pens[from] = pen;
    m_brushes[from] = brush;
  } else {
    // Also reached when `from` already has a kept pair: storing over it would leak that one.
    delete pen;
    delete brush;
  }
  pen = nullptr;
  brush = nullptr;
  if (to < 256) {
    pen = m_pens[to];
    brush = m_brushes[to];
    // Cleared, or DeleteAll would delete what the slot now holds.
    m_pens[to] = nullptr;
    m_brushes[to] = nullptr;
  }
  // `width` and `penColour` count only here; a kept pen returns as it was made.
  if (!pen) pen = new CPen(PS_SOLID, width, penColour);
  if (!brush) brush = new CBrush(brushColour);
  if (slot >= 0 && slot < DwgPenSlots::kSlots) m_refilled[slot] = true;
}

void DwgKeptPens::DeleteAll() {
  for (int i = 0; i < 256; ++i) {
    delete m_pens[i];
    delete m_brushes[i];
    m_pens[i] = nullptr;
    m_brushes[i] = nullptr;
  }
  for (bool& refilled : m_refilled) refilled = false;
}
