// The pens and brushes a drawing pass's colour slots give up, kept by colour number until the
// pass ends, for the next slot that takes that colour again. A drawing whose entities run through
// more colours than the slots hold (tens of thousands of layers, each of its own colour) would
// otherwise make and delete a pen and a brush for nearly every entity.
// Not for: the slots' choice of colours (DwgPenSlots), which stays as it is.
#pragma once

#include "FrameworkWin.h"

#include <cstdint>

#include "vector/model/AciPalette.h"

class DwgKeptPens {
 public:
  DwgKeptPens() = default;
  ~DwgKeptPens() { DeleteAll(); }
  DwgKeptPens(const DwgKeptPens&) = delete;
  DwgKeptPens& operator=(const DwgKeptPens&) = delete;

  // The slot gives up its pen and brush, of colour number `from`, and takes those of colour
  // number `to`: the ones kept for it, else new ones of the colours and width given. Only what a
  // refill made is kept (a slot's pen made otherwise, as at the pass's start, may be of another
  // width or colour than a refill makes for its number); neither may be selected anywhere.
  void Refill(int slot, CPen*& pen, CBrush*& brush, uint16_t from, uint16_t to, COLORREF penColour,
              int width, COLORREF brushColour);
  // The slot's pen and brush were made anew outside a refill.
  void Forget(int slot) {
    if (slot >= 0 && slot < DwgPenSlots::kSlots) m_refilled[slot] = false;
  }
  // Deletes every kept pen and brush; no slot's are taken for kept.
  void DeleteAll();

 private:
  CPen* m_pens[256] = {};
  CBrush* m_brushes[256] = {};
  bool m_refilled[DwgPenSlots::kSlots] = {};
};
