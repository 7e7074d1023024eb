// The delayed-range pool and the span-cell pool, with their feature objects.
#include "GXSpanCellPool.h"

#include "GXGridState.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

// Tracks two things for a grid: cell ranges still pending, row by row, and the spans that cells
// belong to. AddRange records a pending range; CollectPending cuts the entries at the asked
// columns through SplitAt, marks the shared rows done and hands back a column extent for each row.
// The span pool works with a store per row and a store per column, where an entry holds the index
// at which its span starts. Inserting, removing or moving rows or columns therefore changes the
// line list of one store and the entries of the other. The feature objects forward to the pools.
IMPLEMENT_SERIAL(CGXDelayedRange, CObject, 0)
IMPLEMENT_SERIAL(CGXDelayedRangePool, CObject, 0)
IMPLEMENT_SERIAL(CGXDWordArrayPtrArray, CPtrArray, 0)
IMPLEMENT_SERIAL(CGXSpanCellPool, CObject, 0)

namespace {

// Serves in three places: an entry outside any span in the stores, the mark that ends an archived
// store, and a row without pending columns in CollectPending. It can't clash with an index, as
// rows and columns from 2^31 on are refused by the span pool.
const DWORD kNone = 0xFFFFFFFF;
// The largest store an archive may ask for: 1,048,576 entries (8 MB of pointers). A count read
// from a file sizes the store before any entry is read, so a few damaged bytes must not make the
// load allocate and walk hundreds of megabytes.
const DWORD kMaxStoredEntries = 0x100000;
// Rows and columns from 2^31 on are not kept.
const ROWCOL kFirstTooLarge = 0x80000000u;

// Ends a load whose data breaks the format. It does not return, so the checks that call it need no
// return of their own.
[[noreturn]] void Damaged(CArchive& ar) {
  AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
}

// Both ends of a range are inclusive, so ranges that share just an edge row or column meet: rows
// 1-3 and 3-5 do, rows 1-3 and 4-5 do not.
bool Meets(const CGXCellRange& a, const CGXCellRange& b) {
  return a.top <= b.bottom && b.top <= a.bottom && a.left <= b.right && b.left <= a.right;
}

bool Contains(const CGXCellRange& outer, const CGXCellRange& inner) {
  return outer.top <= inner.top && inner.bottom <= outer.bottom && outer.left <= inner.left &&
         inner.right <= outer.right;
}

bool ContainsCell(const CGXCellRange& r, ROWCOL nRow, ROWCOL nCol) {
  return nRow >= r.top && nRow <= r.bottom && nCol >= r.left && nCol <= r.right;
}

}  // namespace

// --- a delayed range -------------------------------------------------------------------------

void CGXDelayedRange::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    WriteRangeToArchive(ar, m_range);
    m_rowStarts.Serialize(ar);
    m_rowEnds.Serialize(ar);
    return;
  }
  // The read order mirrors the write order above; the two lists are parallel, with start i and end
  // i forming one span of done rows.
  ReadRangeFromArchive(ar, m_range);
  m_rowStarts.Serialize(ar);
  m_rowEnds.Serialize(ar);
  if (m_rowStarts.GetSize() != m_rowEnds.GetSize())
    Damaged(ar);
  // MarkRowsDone merges in a single pass and relies on sorted spans that do not overlap. Spans 2-4
  // and 5-6 pass here; 2-4 and 4-6 are refused, as is a span that ends before it starts.
  for (int i = 0; i < m_rowStarts.GetSize(); ++i)
    if (m_rowStarts[i] > m_rowEnds[i] || (i > 0 && m_rowStarts[i] <= m_rowEnds[i - 1]))
      Damaged(ar);
  m_bDone = FALSE;
}

// The row lists are inserted in front of those already held, so the target needs empty lists; both
// callers here pass a newly made object.
void CGXDelayedRange::CopyFrom(const CGXDelayedRange& other) {
  if (&other == this)
    return;
  m_bDone = other.m_bDone;
  m_range = other.m_range;
  m_rowStarts.InsertAt(0, &other.m_rowStarts);
  m_rowEnds.InsertAt(0, &other.m_rowEnds);
}

// Adds a span of rows to the done list and returns FALSE when one existing span already covers it,
// which tells CollectPending that the entry has nothing new. The ends may come in either order.
// With 2-4 and 8-9 done, adding 5-7 first grows to 2-7, then to 2-9, and a single span is left.
BOOL CGXDelayedRange::MarkRowsDone(ROWCOL nFirst, ROWCOL nLast) {
  if (nLast < nFirst)
    std::swap(nFirst, nLast);
  std::vector<std::pair<DWORD, DWORD>> spans;
  for (int i = 0; i < m_rowStarts.GetSize(); ++i) {
    if (m_rowStarts[i] <= nFirst && m_rowEnds[i] >= nLast)
      return FALSE;  // done already
    spans.push_back({m_rowStarts[i], m_rowEnds[i]});
  }
  // The new span joins every span it overlaps or touches; the list stays sorted.
  std::vector<std::pair<DWORD, DWORD>> merged;
  std::pair<DWORD, DWORD> add{nFirst, nLast};
  bool placed = false;
  for (const auto& s : spans) {
    // The sums are made in 64 bits, because adding 1 to a row of 0xFFFFFFFF would wrap to 0 and
    // the touch test would give the wrong answer.
    bool touches = (uint64_t)s.first <= (uint64_t)add.second + 1 && (uint64_t)s.second + 1 >= (uint64_t)add.first;
    if (touches) {
      add.first = std::min(add.first, s.first);
      add.second = std::max(add.second, s.second);
    } else if (s.first > add.second) {
      // The spans are sorted, so the first one that lies wholly beyond the new span proves that it
      // can grow no more; it goes in just before that one, and once only.
      if (!placed) {
        merged.push_back(add);
        placed = true;
      }
      merged.push_back(s);
    } else {
      merged.push_back(s);
    }
  }
  // Reached unplaced when no span lies beyond the new one, including the case of an empty list.
  if (!placed)
    merged.push_back(add);
  m_rowStarts.SetSize((int)merged.size());
  m_rowEnds.SetSize((int)merged.size());
  for (size_t i = 0; i < merged.size(); ++i) {
    m_rowStarts[(int)i] = merged[i].first;
    m_rowEnds[(int)i] = merged[i].second;
  }
  // Touching spans have been joined, so full coverage shows up as exactly one span reaching from
  // the top to the bottom of the range. Two spans mean that a row between them is still pending.
  if (merged.size() == 1 && merged[0].first <= m_range.top && merged[0].second >= m_range.bottom)
    m_bDone = TRUE;
  return TRUE;
}

// --- the delayed-range pool ------------------------------------------------------------------

CGXDelayedRangePool::~CGXDelayedRangePool() {
  for (int i = 0; i < m_entries.GetSize(); ++i)
    delete m_entries[i];
}

void CGXDelayedRangePool::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount((DWORD)m_entries.GetSize());
    for (int i = 0; i < m_entries.GetSize(); ++i)
      ar.WriteObject(m_entries[i]);
    return;
  }
  // Loading replaces the contents. The pool owns its entries, so they are deleted before the
  // pointers go; if the load fails later on, the entries read so far stay in the pool and its
  // destructor frees them.
  for (int i = 0; i < m_entries.GetSize(); ++i)
    delete m_entries[i];
  m_entries.RemoveAll();
  DWORD n = ar.ReadCount();
  for (DWORD i = 0; i < n; ++i) {
    CObject* p = ar.ReadNewObject(RUNTIME_CLASS(CGXDelayedRange));
    if (p == nullptr)
      Damaged(ar);
    // Until Add succeeds nobody owns the object, so a failing Add must delete it here.
    try {
      m_entries.Add(p);
    } catch (...) {
      delete p;
      throw;
    }
  }
}

void CGXDelayedRangePool::CopyFrom(const CGXDelayedRangePool& other) {
  if (&other == this)
    return;
  RemoveDone();
  for (int i = 0; i < other.GetCount(); ++i) {
    auto* p = new CGXDelayedRange;
    try {
      p->CopyFrom(*other.GetAt(i));
      m_entries.Add(p);
    } catch (...) {
      delete p;
      throw;
    }
  }
}

void CGXDelayedRangePool::AddRange(const CGXCellRange& range) {
  try {
    int nReuse = -1;
    for (int i = 0; i < GetCount(); ++i) {
      CGXDelayedRange* e = GetAt(i);
      // The first finished entry is remembered so that its object can take the new range without
      // an allocation.
      if (e->m_bDone) {
        if (nReuse < 0)
          nReuse = i;
        continue;
      }
      // A pending entry inside the new range is redundant. It is marked done and becomes a
      // candidate for reuse, and its row lists are emptied because they belong to the old range.
      if (Contains(range, e->m_range)) {
        e->m_bDone = TRUE;
        e->m_rowStarts.RemoveAll();
        e->m_rowEnds.RemoveAll();
        if (nReuse < 0)
          nReuse = i;
        continue;
      }
      // An entry with some rows done can't stand in for the new range, as those rows would count
      // as handled already. Just untouched entries may absorb it.
      if (e->m_rowStarts.GetSize() == 0) {
        if (e->m_range.right + 1 == range.left)
          e->m_range.right = range.right;
        if (e->m_range.bottom + 1 == range.top)
          e->m_range.bottom = range.bottom;
        if (ContainsCell(e->m_range, range.top, range.left) && ContainsCell(e->m_range, range.bottom, range.right))
          return;  // absorbed
      }
    }
    if (nReuse >= 0) {
      CGXDelayedRange* e = GetAt(nReuse);
      e->m_bDone = FALSE;
      e->m_range = range;
      e->m_rowStarts.RemoveAll();
      e->m_rowEnds.RemoveAll();
      return;
    }
    auto* p = new CGXDelayedRange;
    p->m_range = range;
    try {
      m_entries.InsertAt(0, p);
    } catch (...) {
      delete p;
      throw;
    }
  } catch (CMemoryException* e) {
    e->Delete();
  }
}

// Cuts pending entries at the left and right edges of the range, so that marking rows done later
// affects the asked columns alone. An entry over columns 1-10 and a range over 4-6 give new
// entries for 1-3 and 7-10, while the old one keeps 4-6. Rows are not cut, since the done lists
// keep track of them; each piece takes a copy of those lists.
void CGXDelayedRangePool::SplitAt(const CGXCellRange& range) {
  try {
    // The count is fixed before the loop: the pieces appended below lie outside the range's
    // columns and need no visit.
    const int n = GetCount();
    for (int i = 0; i < n; ++i) {
      CGXDelayedRange* e = GetAt(i);
      if (e->m_bDone || !Meets(e->m_range, range))
        continue;
      if (e->m_range.left < range.left) {
        auto* p = new CGXDelayedRange;
        try {
          p->CopyFrom(*e);
          p->m_range.right = range.left - 1;
          m_entries.Add(p);
        } catch (...) {
          delete p;
          throw;
        }
        // The entry is narrowed after its piece is in the pool, so a failed allocation loses no
        // pending columns.
        e->m_range.left = range.left;
      }
      if (e->m_range.right > range.right) {
        auto* p = new CGXDelayedRange;
        try {
          p->CopyFrom(*e);
          p->m_range.left = range.right + 1;
          m_entries.Add(p);
        } catch (...) {
          delete p;
          throw;
        }
        e->m_range.right = range.right;
      }
    }
  } catch (CMemoryException* e) {
    e->Delete();
  }
}

// Returns for each row of the range the first and last pending column and marks those rows done,
// so asking again for the same cells gives FALSE until they are added anew. Index k stands for row
// top + k: in a range starting at row 3, row 5 is at index 2. A row with nothing pending has
// 0xFFFFFFFF as its first column and 0 as its last.
BOOL CGXDelayedRangePool::CollectPending(const CGXCellRange& range, CDWordArray& firstCols, CDWordArray& lastCols) {
  // The two arrays get one element per row, so the height is limited before they are sized. A
  // refused range leaves both arrays as they were.
  if (range.bottom < range.top || range.bottom - range.top >= kMaxStoredEntries)
    return FALSE;
  const int n = (int)(range.bottom - range.top + 1);
  firstCols.SetSize(n);
  lastCols.SetSize(n);
  for (int i = 0; i < n; ++i) {
    firstCols[i] = kNone;
    lastCols[i] = 0;
  }
  SplitAt(range);
  BOOL bAny = FALSE;
  for (int i = 0; i < GetCount(); ++i) {
    CGXDelayedRange* e = GetAt(i);
    if (e->m_bDone || !Meets(e->m_range, range))
      continue;
    const ROWCOL nTop = std::max(e->m_range.top, range.top), nBottom = std::min(e->m_range.bottom, range.bottom);
    if (!e->MarkRowsDone(nTop, nBottom))
      continue;
    for (ROWCOL r = nTop; r <= nBottom; ++r) {
      const int k = (int)(r - range.top);
      // Several entries may share a row; the result is one extent around them all. Columns 1-2 and
      // 5-6 give 1-6, including the gap.
      firstCols[k] = firstCols[k] == kNone ? e->m_range.left : std::min<DWORD>(firstCols[k], e->m_range.left);
      lastCols[k] = std::max<DWORD>(lastCols[k], e->m_range.right);
      // Leaving here rather than by the loop condition keeps the loop finite when the last row is
      // 0xFFFFFFFF, where ++r would wrap to 0.
      if (r == nBottom)
        break;
    }
    bAny = TRUE;
  }
  if (bAny)
    RemoveDone();
  return bAny;
}

void CGXDelayedRangePool::RemoveDone() {
  for (int i = GetCount() - 1; i >= 0; --i) {
    if (GetAt(i)->m_bDone) {
      delete m_entries[i];
      m_entries.RemoveAt(i);
    }
  }
}

// --- arrays of 32-bit values -----------------------------------------------------------------

CGXDWordArrayPtrArray::~CGXDWordArrayPtrArray() {
  DeleteAll();
}

void CGXDWordArrayPtrArray::DeleteAll() {
  for (int i = 0; i < GetSize(); ++i)
    delete static_cast<CDWordArray*>(GetAt(i));
  RemoveAll();
}

// Deletes the arrays as well as their places, so the later lines move up. A start outside the
// store does nothing, and a count that runs past the end is cut.
void CGXDWordArrayPtrArray::RemoveArrays(int nFrom, int nCount) {
  if (nFrom < 0 || nFrom >= GetSize() || nCount <= 0)
    return;
  nCount = std::min(nCount, GetSize() - nFrom);
  for (int i = nFrom; i < nFrom + nCount; ++i)
    delete static_cast<CDWordArray*>(GetAt(i));
  RemoveAt(nFrom, nCount);
}

// Null lines take no room in the record: it holds the version, the line count, then an index and
// array for each line present, and the end mark. Five lines with arrays at 1 and 3 are written as
// 1, 5, 1, array, 3, array, 0xFFFFFFFF.
void CGXDWordArrayPtrArray::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << (WORD)1 << (DWORD)GetSize();
    for (int i = 0; i < GetSize(); ++i) {
      if (CDWordArray* p = GetArray(i)) {
        ar << (DWORD)i;
        p->Serialize(ar);
      }
    }
    ar << kNone;
    return;
  }
  WORD nVersion;
  ar >> nVersion;
  if (nVersion != 1)
    AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName);
  DWORD nCount;
  ar >> nCount;
  if (nCount > kMaxStoredEntries)
    Damaged(ar);
  // The old contents go after the version and count have passed, so a record refused by those
  // checks leaves the store intact.
  DeleteAll();
  SetSize((int)nCount);
  int64_t nPrevious = -1;
  for (;;) {
    DWORD nIndex;
    ar >> nIndex;
    if (nIndex == kNone)
      break;
    // Indexes must rise strictly. A repeated one would overwrite a pointer and leak its array, and
    // one at or past the count would fall outside the store. Starting from -1 in 64 bits lets
    // index 0 come first.
    if ((int64_t)nIndex <= nPrevious || nIndex >= nCount)
      Damaged(ar);
    nPrevious = nIndex;
    auto* p = new CDWordArray;
    // The array is put in the store before it is read, so that the store already owns it if
    // reading throws.
    SetAt((int)nIndex, p);
    p->Serialize(ar);
  }
}

void CGXDWordArrayPtrArray::CopyFrom(const CGXDWordArrayPtrArray& other) {
  if (&other == this)
    return;
  DeleteAll();
  SetSize(other.GetSize());
  for (int i = 0; i < other.GetSize(); ++i) {
    // A null line in the source becomes an empty array here; SpanIn finds no span in either.
    auto* p = new CDWordArray;
    SetAt(i, p);
    if (const CDWordArray* q = other.GetArray(i))
      p->Copy(*q);
  }
}

// --- the span-cell pool ----------------------------------------------------------------------

void CGXSpanCellPool::Serialize(CArchive& ar) {
  // Rows come before columns in the record, for loading and storing alike; swapping the calls
  // would exchange the two stores of existing archives.
  m_rowStore.Serialize(ar);
  m_colStore.Serialize(ar);
}

namespace {

// The extent of the entries equal to the one at (i, j) from j on: TRUE with [first, last] when
// there is one.
bool SpanIn(const CGXDWordArrayPtrArray& store, ROWCOL i, ROWCOL j, ROWCOL& nFirst, ROWCOL& nLast) {
  const CDWordArray* p = store.GetArray((int)i);
  if (p == nullptr || (int64_t)j >= p->GetSize() || (*p)[(int)j] == kNone)
    return false;
  const DWORD v = (*p)[(int)j];
  int k = (int)j;
  // The start index identifies a span, so neighbouring spans differ in value and the walk stops
  // between them. With entries 2-4 holding 2 and entry 5 holding 5, asking at 3 gives 2 to 4.
  while (k + 1 < p->GetSize() && (*p)[k + 1] == v)
    ++k;
  nFirst = v;
  nLast = (ROWCOL)k;
  return true;
}

// One direction of SetSpan: for each line i of [i1, i2], entries j1..j2 hold j1 (set) or the span
// starting there is cleared.
bool SetIn(CGXDWordArrayPtrArray& store, ROWCOL i1, ROWCOL i2, ROWCOL j1, ROWCOL j2, BOOL bSet) {
  bool changed = false;
  for (ROWCOL i = i1; i <= i2; ++i) {
    CDWordArray* p = store.GetArray((int)i);
    if (bSet) {
      if (p == nullptr) {
        // The store grows before the array is allocated, so nothing can fail between creating the
        // array and handing it over.
        if ((int64_t)i >= store.GetSize())
          store.SetSize((int)i + 1);
        p = new CDWordArray;
        store.SetAt((int)i, p);
      }
      // The old value is taken before the entries are overwritten. When 2-5 is set over a span
      // 2-8, entries 6-8 still hold 2 and SpanIn would join them to the new span, so the loop
      // below clears them.
      const DWORD old = (int64_t)j1 < p->GetSize() ? (*p)[(int)j1] : kNone;
      while ((int64_t)p->GetSize() <= (int64_t)j2)
        p->Add(kNone);
      for (ROWCOL j = j1; j <= j2; ++j) {
        if ((*p)[(int)j] != j1)
          changed = true;
        (*p)[(int)j] = j1;
      }
      // What remains of the span that was there past the new end is no span any more.
      if (old != kNone)
        for (int k = (int)j2 + 1; k < p->GetSize() && (*p)[k] == old; ++k) {
          (*p)[k] = kNone;
          changed = true;
        }
    } else {
      if (p == nullptr || (int64_t)j1 >= p->GetSize() || (*p)[(int)j1] == kNone)
        continue;
      // The extent to clear comes from the entries themselves and not from j2: every following
      // entry with the same value goes.
      const DWORD v = (*p)[(int)j1];
      for (int k = (int)j1; k < p->GetSize() && (*p)[k] == v; ++k) {
        (*p)[k] = kNone;
        changed = true;
      }
    }
    if (i == i2)
      break;
  }
  return changed;
}

// Lines [at, at + count) get null arrays (only inside the store).
void InsertLines(CGXDWordArrayPtrArray& store, ROWCOL nAt, ROWCOL nCount) {
  if ((int64_t)nAt < store.GetSize())
    store.InsertAt((int)nAt, nullptr, (int)nCount);
}

// Every line that reaches position at gets count entries at it: -1 where no span continues
// across, else the value of the span that now covers them.
void InsertEntries(CGXDWordArrayPtrArray& store, ROWCOL nAt, ROWCOL nCount) {
  for (int i = 0; i < store.GetSize(); ++i)
    if (CDWordArray* p = store.GetArray(i))
      if ((int64_t)nAt < p->GetSize()) {
        p->InsertAt((int)nAt, kNone, (int)nCount);
        // The spans that start after the new entries start that much later.
        for (int k = (int)(nAt + nCount); k < p->GetSize(); ++k)
          if ((*p)[k] != kNone && (*p)[k] >= nAt)
            (*p)[k] += nCount;
      }
}

// Every line loses its entries from..to; the spans after them start that much earlier, and one
// that began among them now begins at from.
void RemoveEntries(CGXDWordArrayPtrArray& store, ROWCOL nFrom, ROWCOL nTo) {
  const uint64_t nRemoved = (uint64_t)nTo - nFrom + 1;
  for (int i = 0; i < store.GetSize(); ++i)
    if (CDWordArray* p = store.GetArray(i))
      if ((int64_t)nFrom < p->GetSize()) {
        // A line may end before the removed block does, so the number taken out is cut to what the
        // line has, while the starts after the block still shift by the full width.
        int nCount = (int)std::min<int64_t>((int64_t)nRemoved, p->GetSize() - (int64_t)nFrom);
        p->RemoveAt((int)nFrom, nCount);
        // Removing 3-4 turns a span 6-8 into 4-6 with start 4. A span 4-6 loses its first entry,
        // and the remaining two, now at 3 and 4, get start 3. Starts before the block stay as they
        // are.
        for (int k = (int)nFrom; k < p->GetSize(); ++k)
          if ((*p)[k] != kNone && (*p)[k] >= nFrom)
            (*p)[k] = (*p)[k] > nTo ? (DWORD)((*p)[k] - nRemoved) : (DWORD)nFrom;
      }
}

// Works on a store of line pointers and on a line of values alike. The destination counts places
// after the block has been taken out, so it is the final index of the first moved item: item 2
// sent to 5 ends up at 5. For a store, the arrays must survive the move, hence RemoveAt, which
// drops just the pointers, and not RemoveArrays, which deletes them.
template <class T>
void MoveBlock(T& a, int nFrom, int nCount, int nDest) {
  if (nFrom < 0 || nFrom >= a.GetSize() || nCount <= 0 || nDest == nFrom)
    return;
  nCount = std::min(nCount, a.GetSize() - nFrom);
  std::vector<typename std::remove_reference<decltype(a[0])>::type> block;
  for (int i = 0; i < nCount; ++i)
    block.push_back(a[nFrom + i]);
  a.RemoveAt(nFrom, nCount);
  if (nDest > a.GetSize())
    a.SetSize(nDest);
  for (int i = 0; i < nCount; ++i)
    a.InsertAt(nDest + i, block[(size_t)i]);
}

}  // namespace

BOOL CGXSpanCellPool::GetSpan(ROWCOL nRow, ROWCOL nCol, CGXCellRange& range) const {
  // The stores are indexed by int, so larger values have to be turned away before SpanIn casts
  // them.
  if (nRow >= kFirstTooLarge || nCol >= kFirstTooLarge)
    return FALSE;
  // Each direction starts as the cell itself, so a span found in one store alone stays one row or
  // one column wide. For rows 2-3 and columns 4-6, cell (3, 5) finds 4 to 6 in its row's line and
  // 2 to 3 in its column's line.
  ROWCOL nLeft = nCol, nRight = nCol, nTop = nRow, nBottom = nRow;
  bool bRow = SpanIn(m_rowStore, nRow, nCol, nLeft, nRight);
  bool bCol = SpanIn(m_colStore, nCol, nRow, nTop, nBottom);
  if (!bRow && !bCol)
    return FALSE;
  range.SetCells(nTop, nLeft, nBottom, nRight);
  return TRUE;
}

// Returns TRUE when an entry changed, so setting the same span twice gives FALSE the second time.
// A span of several columns in one row goes to the row store alone, and a single cell to neither.
// Clearing visits both stores.
BOOL CGXSpanCellPool::SetSpan(ROWCOL nRow, ROWCOL nCol, ROWCOL nToRow, ROWCOL nToCol, BOOL bSet) {
  if (nToRow >= kFirstTooLarge || nToCol >= kFirstTooLarge || nRow > nToRow || nCol > nToCol)
    return FALSE;
  try {
    bool a = false, b = false;
    // A span one column wide is no span of a row.
    if (!(bSet && nCol == nToCol))
      a = SetIn(m_rowStore, nRow, nToRow, nCol, nToCol, bSet);
    if (!(bSet && nRow == nToRow))
      b = SetIn(m_colStore, nCol, nToCol, nRow, nToRow, bSet);
    return a || b;
  } catch (CMemoryException* e) {
    e->Delete();
    return FALSE;
  }
}

namespace {

// Rows and columns change alike: the store of the lines that change (one array per line) and the
// other store (whose arrays hold entries per line of this kind) are handed over in that order.
BOOL InsertInStores(CGXDWordArrayPtrArray& lines, CGXDWordArrayPtrArray& cross, ROWCOL nAt, ROWCOL nCount) {
  // The end of the inserted block must fit an int, and the sum is made in 64 bits so that it can't
  // wrap past the test. TRUE means the request was accepted, even when no span lay there to shift.
  if (nCount == 0 || (uint64_t)nAt + nCount > 0x7FFFFFFF)
    return FALSE;
  InsertLines(lines, nAt, nCount);
  InsertEntries(cross, nAt, nCount);
  return TRUE;
}

BOOL RemoveFromStores(CGXDWordArrayPtrArray& lines, CGXDWordArrayPtrArray& cross, ROWCOL nFrom, ROWCOL nTo) {
  if (nTo < nFrom || nFrom >= kFirstTooLarge)
    return FALSE;
  lines.RemoveArrays((int)nFrom, (int)std::min<ROWCOL>(nTo - nFrom + 1, 0x7FFFFFFF));
  RemoveEntries(cross, nFrom, nTo);
  return TRUE;
}

BOOL MoveInStores(CGXDWordArrayPtrArray& lines, CGXDWordArrayPtrArray& cross, ROWCOL nFrom, ROWCOL nTo,
                  ROWCOL nDest) {
  if (nTo < nFrom || nTo >= kFirstTooLarge || nDest >= kFirstTooLarge)
    return FALSE;
  MoveBlock(lines, (int)nFrom, (int)(nTo - nFrom + 1), (int)nDest);
  for (int i = 0; i < cross.GetSize(); ++i)
    if (CDWordArray* p = cross.GetArray(i))
      MoveBlock(*p, (int)nFrom, (int)(nTo - nFrom + 1), (int)nDest);
  return TRUE;
}

}  // namespace

// For rows, the row store loses or gains whole lines and the column store changes inside its
// lines. The column operations pass the same two stores the other way round.
BOOL CGXSpanCellPool::InsertRows(ROWCOL nAt, ROWCOL nCount) {
  return InsertInStores(m_rowStore, m_colStore, nAt, nCount);
}

BOOL CGXSpanCellPool::RemoveRows(ROWCOL nFrom, ROWCOL nTo) {
  return RemoveFromStores(m_rowStore, m_colStore, nFrom, nTo);
}

BOOL CGXSpanCellPool::MoveRows(ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest) {
  return MoveInStores(m_rowStore, m_colStore, nFrom, nTo, nDest);
}

BOOL CGXSpanCellPool::InsertCols(ROWCOL nAt, ROWCOL nCount) {
  return InsertInStores(m_colStore, m_rowStore, nAt, nCount);
}

BOOL CGXSpanCellPool::RemoveCols(ROWCOL nFrom, ROWCOL nTo) {
  return RemoveFromStores(m_colStore, m_rowStore, nFrom, nTo);
}

BOOL CGXSpanCellPool::MoveCols(ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest) {
  return MoveInStores(m_colStore, m_rowStore, nFrom, nTo, nDest);
}

void CGXSpanCellPool::CopyFrom(const CGXSpanCellPool& other) {
  if (&other == this)
    return;
  m_colStore.CopyFrom(other.m_colStore);
  m_rowStore.CopyFrom(other.m_rowStore);
}

// --- the feature objects -----------------------------------------------------------------------

namespace {

// A new pool holding what the source holds (empty without one); nothing is left behind when the
// copy fails.
template <class Pool>
Pool* NewCopyOf(const Pool* pSource) {
  auto* p = new Pool;
  if (pSource != nullptr) {
    try {
      p->CopyFrom(*pSource);
    } catch (...) {
      delete p;
      throw;
    }
  }
  return p;
}

}  // namespace

CGXDelayedRangePool* CGXDelayedRangePoolImp::CreateCopy(const CGXDelayedRangePool* pSource) {
  return NewCopyOf(pSource);
}

// Does nothing without a source, so the target keeps its contents; CreateCopy, by contrast,
// answers a null source with an empty pool.
void CGXDelayedRangePoolImp::CopyPool(CGXDelayedRangePool* pTarget, const CGXDelayedRangePool* pSource) {
  if (pTarget != nullptr && pSource != nullptr)
    pTarget->CopyFrom(*pSource);
}

CGXSpanCellPool* CGXSpanCellPoolImp::CreateCopy(const CGXSpanCellPool* pSource) { return NewCopyOf(pSource); }

void CGXSpanCellPoolImp::CopyPool(CGXSpanCellPool* pTarget, const CGXSpanCellPool* pSource) {
  if (pTarget != nullptr && pSource != nullptr)
    pTarget->CopyFrom(*pSource);
}

// A grid without a span pool passes null, which makes this and the five operations below do
// nothing. The pool's BOOL result is dropped.
void CGXSpanCellPoolImp::InsertRows(CGXSpanCellPool* p, ROWCOL a, ROWCOL n) {
  if (p != nullptr)
    p->InsertRows(a, n);
}
void CGXSpanCellPoolImp::RemoveRows(CGXSpanCellPool* p, ROWCOL a, ROWCOL b) {
  if (p != nullptr)
    p->RemoveRows(a, b);
}
void CGXSpanCellPoolImp::MoveRows(CGXSpanCellPool* p, ROWCOL a, ROWCOL b, ROWCOL d) {
  if (p != nullptr)
    p->MoveRows(a, b, d);
}
void CGXSpanCellPoolImp::InsertCols(CGXSpanCellPool* p, ROWCOL a, ROWCOL n) {
  if (p != nullptr)
    p->InsertCols(a, n);
}
void CGXSpanCellPoolImp::RemoveCols(CGXSpanCellPool* p, ROWCOL a, ROWCOL b) {
  if (p != nullptr)
    p->RemoveCols(a, b);
}
void CGXSpanCellPoolImp::MoveCols(CGXSpanCellPool* p, ROWCOL a, ROWCOL b, ROWCOL d) {
  if (p != nullptr)
    p->MoveCols(a, b, d);
}

// May be called repeatedly: a filled slot is left alone, so the object is created and registered
// for deletion once.
void InstallDelayedRangePoolImp() {
  GX_GRID_STATE* pState = GXGetAppState();
  if (pState->m_pDelayedRangePoolImp != nullptr)
    return;
  pState->m_pDelayedRangePoolImp = new CGXDelayedRangePoolImp;
  pState->AddAppAutoDelete(pState->m_pDelayedRangePoolImp);
}

void InstallSpanCellPoolImp() {
  GX_GRID_STATE* pState = GXGetAppState();
  if (pState->m_pSpanCellPoolImp != nullptr)
    return;
  pState->m_pSpanCellPoolImp = new CGXSpanCellPoolImp;
  pState->AddAppAutoDelete(pState->m_pSpanCellPoolImp);
}

// Gives the typed pool, or null when the slot is empty or holds an object of another class. The
// class check has to come before the static_cast, which checks nothing itself.
CGXSpanCellPool* GXSpanCellPoolIn(CObject* pSlot) {
  return pSlot != nullptr && pSlot->IsKindOf(RUNTIME_CLASS(CGXSpanCellPool)) ? static_cast<CGXSpanCellPool*>(pSlot)
                                                                              : nullptr;
}

CGXDelayedRangePool* GXDelayedRangePoolIn(CObject* pSlot) {
  return pSlot != nullptr && pSlot->IsKindOf(RUNTIME_CLASS(CGXDelayedRangePool))
             ? static_cast<CGXDelayedRangePool*>(pSlot)
             : nullptr;
}
