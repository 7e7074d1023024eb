// The pens and brushes a drawing pass took out of its colour slots, kept by colour and width
// until the pass ends, for the next slot that takes that colour again. A drawing whose entities
// run through more colours than the slots hold (tens of thousands of layers, each of its own
// colour) would otherwise make and delete a pen and a brush for nearly every entity, most of a
// zoom's time under some systems' GDI.
// Not for: the slots' choice of colours (DwgPenSlots), which stays as it is.
#pragma once

#include "FrameworkWin.h"

#include <cstdint>
#include <unordered_map>

class DwgKeptPens {
 public:
  DwgKeptPens() = default;
  ~DwgKeptPens() { DeleteAll(); }
  DwgKeptPens(const DwgKeptPens&) = delete;
  DwgKeptPens& operator=(const DwgKeptPens&) = delete;

  // Gives the slot's pen a solid pen of the colour and width, and its brush a solid brush of
  // `brushColour`: each from those kept when there is one, else made anew; what the slot held
  // before is kept in their place. Neither may be selected into a context that is deleted
  // before DeleteAll.
  void Refill(CPen*& pen, CBrush*& brush, COLORREF penColour, int width, COLORREF brushColour);
  // A solid pen of the colour and width for `pen`, whose former handle is kept.
  void Swap(CPen*& pen, COLORREF colour, int width);
  // Deletes every kept object (none of them may be selected anywhere).
  void DeleteAll();
  size_t Kept() const { return m_pens.size() + m_brushes.size(); }

 private:
  static uint64_t Key(COLORREF colour, int width) { return uint64_t(uint32_t(width)) << 32 | colour; }
  void KeepPen(HGDIOBJ pen);
  void KeepBrush(HGDIOBJ brush);
  std::unordered_map<uint64_t, HGDIOBJ> m_pens;
  std::unordered_map<COLORREF, HGDIOBJ> m_brushes;
};
