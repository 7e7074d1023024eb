// The text exchange format (GXTextDataExchangeImp.h).
#include "GXTextDataExchangeImp.h"

#include "GXExchangeFeatures.h"
#include "GXGridState.h"
#include "GXLongOperationImp.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns cells into separated text and such text back into cells. The copy builds one line at a
// time from GetCellTextForCopy, escapes it with GXAppendTextForCopy and writes it to the file. The
// paste scans the buffer once, cuts a field at each delimiter, undoes the escapes and hands the
// field to StoreCellTextForPaste, growing the grid as it goes. GXCalcTextDimension measures a
// block by the same delimiter rules without a grid. All scans step by whole characters, so that
// half of a double-byte character is not taken for a delimiter.
const char* const kCopyingText = "Copying text format ...";
const char* const kPastingText = "Pasting data from clipboard...";
const char* const kPasteUndoText = "Paste.";

// The zero byte is excluded because strchr also finds the terminator of the separator string and
// would report it as a separator.
BOOL IsSeparator(const CString& sSeparators, char c) {
  if (sSeparators.IsEmpty())
    return c == '\t';
  return c != '\0' && std::strchr(sSeparators, c) != nullptr;
}

// The length of the character at p (2 for a lead byte followed by its trail byte within n).
size_t CharLength(const char* p, size_t n) { return n >= 2 && GXIsLeadByte((BYTE)p[0]) ? 2 : 1; }

// Percent and abort check of a long operation: TRUE when the user aborted.
BOOL StepLongOperation(CGXLongOperation& op, unsigned long long nDone, unsigned long long nTotal) {
  GX_LONGOP_STATE* pLong = GXGetLongOperationState();
  // The percentage is written only while the operation's level is within the limit, so nested
  // operations do not overwrite it. The lower bound of 1 avoids a division by zero.
  if (pLong->nTextLevelLimit == -1 || pLong->nLevel - 1 <= pLong->nTextLevelLimit)
    pLong->nPercent = (int)std::min<unsigned long long>(100, nDone * 100 / std::max<unsigned long long>(1, nTotal));
  BOOL bAbort = FALSE;
  return op.CheckAbort(&bAbort) && bAbort;
}

}  // namespace

void GXAppendTextForCopy(CString& sOut, const CString& sText, BOOL bEscape) {
  const char* p = sText;
  const size_t n = (size_t)sText.GetLength();
  for (size_t i = 0; i < n;) {
    const size_t nChar = CharLength(p + i, n - i);
    if (nChar == 2) {
      sOut += CString(p + i, 2);
      i += 2;
      continue;
    }
    const char c = p[i++];
    // A tab is escaped in both modes, since written raw it would read as the default field
    // separator.
    if (c == '\t') {
      sOut += "\\t";
    } else if (c == '\r' || c == '\n') {
      if (bEscape) {
        sOut += c == '\r' ? "\\r" : "\\n";
      } else {
        sOut += ' ';
        // Skips the LF of a pair, so "a\r\nb" gives "a b" with one space and not two.
        if (c == '\r' && i < n && p[i] == '\n')
          ++i;
      }
    } else {
      sOut += c;
    }
  }
}

CString GXTextFromPastedField(const char* p, size_t n, BOOL bUnescape) {
  CString s;
  for (size_t i = 0; i < n;) {
    const size_t nChar = CharLength(p + i, n - i);
    // Only a single-byte backslash starts an escape: in some code pages, such as Shift-JIS, the
    // trail byte of a character can have the backslash's value. A backslash as the last byte of
    // the field has no partner and is kept.
    if (nChar == 1 && bUnescape && p[i] == '\\' && i + 1 < n &&
        (p[i + 1] == 'r' || p[i + 1] == 'n' || p[i + 1] == 't')) {
      s += p[i + 1] == 'r' ? '\r' : p[i + 1] == 'n' ? '\n' : '\t';
      i += 2;
      continue;
    }
    s += CString(p + i, (int)nChar);
    i += nChar;
  }
  return s;
}

void GXCalcTextDimension(const char* pszText, DWORD nSize, const CString& sSeparators, ROWCOL& nRows,
                         ROWCOL& nCols) {
  // Empty text measures 0 rows by 1 column. Trace of "a\tb\r\nc": the tab makes nFields 1 and
  // nCols 2, the CR LF makes nRows 1, and the trailing "c" adds the second row.
  nRows = 0;
  nCols = 1;
  ROWCOL nFields = 0;
  BOOL bText = FALSE;  // bytes since the last delimiter
  size_t i = 0;
  while (i < nSize) {
    const char c = pszText[i];
    if (c == '\0')
      break;
    if (IsSeparator(sSeparators, c)) {
      ++nFields;
      // nFields counts the separators passed in this line, so the line has one column more.
      nCols = std::max(nCols, nFields + 1);
      bText = FALSE;
      ++i;
    } else if (c == '\r' || c == '\n') {
      nCols = std::max(nCols, nFields + 1);
      ++nRows;
      nFields = 0;
      bText = FALSE;
      i += (c == '\r' && i + 1 < nSize && pszText[i + 1] == '\n') ? 2 : 1;
      if (i < nSize && pszText[i] == '\0')
        return;
    } else {
      bText = TRUE;
      i += CharLength(pszText + i, nSize - i);
    }
  }
  // The last line ends at a zero byte or at the end of the block alike.
  if (bText)
    ++nFields;
  // A line end resets both nFields and bText, so text that closes with one gets no extra row,
  // while a last line holding just a separator still counts.
  if (nFields != 0)
    ++nRows;
}

BOOL CGXGridTextDataExchangeImp::CopyTextToFile(CGXGridCore* pGrid, CFile& file, const CGXRangeList& list) {
  CDWordArray rowFirsts, rowLasts, colFirsts, colLasts;
  list.GetRowSpans(pGrid->GetRowCount(), rowFirsts, rowLasts, TRUE);
  list.GetColSpans(pGrid->GetColCount(), colFirsts, colLasts, TRUE);
  unsigned long long nRowsCovered = 0, nColsCovered = 0;
  for (int i = 0; i < rowFirsts.GetSize(); ++i)
    nRowsCovered += (unsigned long long)rowLasts[i] - rowFirsts[i] + 1;
  for (int i = 0; i < colFirsts.GetSize(); ++i)
    nColsCovered += (unsigned long long)colLasts[i] - colFirsts[i] + 1;
  // Used only for the percentage.
  const unsigned long long nTotal = nRowsCovered * nColsCovered;

  CGXLongOperation op;
  op.SetStatusText(GXExchangeText(gxTextCopyingText, kCopyingText));
  const CString sSeparator = pGrid->m_sCopySeparator.IsEmpty() ? CString("\t") : pGrid->m_sCopySeparator;
  const BOOL bEscape = (pGrid->m_nClipboardFlags & GX_CLIPESCAPE) != 0;
  BOOL bNonEmpty = FALSE, bAborted = FALSE;
  ROWCOL nRowsWritten = 0, nCellsInRow = 0;
  unsigned long long nDone = 0;
  CString sLine;
  for (int rs = 0; rs < rowFirsts.GetSize() && !bAborted; ++rs) {
    for (ROWCOL r = rowFirsts[rs]; r <= rowLasts[rs] && !bAborted; ++r) {
      sLine.Empty();
      // The line break goes before each row but the first, so whether the text ends with one can
      // be decided after the loop.
      if (nRowsWritten != 0)
        sLine = "\r\n";
      nCellsInRow = 0;
      for (int cs = 0; cs < colFirsts.GetSize() && !bAborted; ++cs) {
        for (ROWCOL c = colFirsts[cs]; c <= colLasts[cs]; ++c) {
          if (nCellsInRow != 0)
            sLine += sSeparator;
          const CString sText = pGrid->GetCellTextForCopy(r, c);
          if (!sText.IsEmpty())
            bNonEmpty = TRUE;
          GXAppendTextForCopy(sLine, sText, bEscape);
          ++nCellsInRow;
          if (StepLongOperation(op, ++nDone, nTotal)) {
            bAborted = TRUE;
            break;
          }
          // Leaves before the increment: if the last column were the largest value of the type,
          // the counter would wrap and the loop condition would stay true. The row loop does the
          // same.
          if (c == colLasts[cs])
            break;
        }
      }
      // Also runs after an abort, so the cells gathered so far in the row are still written.
      file.Write((const char*)sLine, (UINT)sLine.GetLength());
      ++nRowsWritten;
      if (r == rowLasts[rs])
        break;
    }
  }
  // A single cell is written as its bare text; anything larger ends with a line break.
  if (nRowsWritten > 1 || nCellsInRow >= 2)
    file.Write("\r\n", 2);
  pGrid->m_nLastCopyRows = nRowsWritten;
  pGrid->m_nLastCopyCols = nCellsInRow;
  // A block of nothing but empty cells counts as not copied, even though separators were written.
  return !bAborted && bNonEmpty;
}

CString CGXGridTextDataExchangeImp::GetCellTextForCopy(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol) {
  CGXStyle style;
  pGrid->ComposeStyleRowCol(nRow, nCol, style);
  CGXControl* pControl = pGrid->GetRegisteredControl(style);
  // The control registered for the style decides how the cell reads as text; without one the raw
  // value serves.
  return pControl != nullptr ? pControl->GetControlText(nRow, nCol, style) : style.GetValue();
}

BOOL CGXGridTextDataExchangeImp::StoreCellTextForPaste(CGXGridCore* pGrid, ROWCOL nRow, ROWCOL nCol,
                                                       const CString& sText, UINT flags, const CGXStyle* pStyle) {
  CGXStyle composed;
  // The paste passes the style it has already composed, which saves doing it again here.
  if (pStyle == nullptr) {
    pGrid->ComposeStyleRowCol(nRow, nCol, composed);
    pStyle = &composed;
  }
  CGXControl* pControl = pGrid->GetRegisteredControl(*pStyle);
  if (pControl != nullptr)
    return pControl->SetControlText(nRow, nCol, sText, flags, pStyle);
  return pGrid->SetValueRange(CGXCellRange(nRow, nCol, nRow, nCol), sText, flags);
}

BOOL CGXGridTextDataExchangeImp::CalcBufferDimension(CGXGridCore* pGrid, const char* pszText, DWORD nSize,
                                                     ROWCOL& nRows, ROWCOL& nCols) {
  GXCalcTextDimension(pszText, nSize, pGrid->m_sPasteSeparators, nRows, nCols);
  return TRUE;
}

BOOL CGXGridTextDataExchangeImp::PasteTextFromBuffer(CGXGridCore* pGrid, const char* pszText, DWORD nSize,
                                                     const CGXCellRange& target) {
  CGXGridParam* pParam = pGrid->GetParam();
  if (pParam == nullptr || pszText == nullptr || !target.IsValid())
    return FALSE;
  CGXLongOperation op;
  op.SetStatusText(GXExchangeText(gxTextPasting, kPastingText));
  GX_LONGOP_STATE* pLong = GXGetLongOperationState();
  pLong->bRollbackOffered = TRUE;
  pLong->bRollbackRequested = FALSE;
  // With no limit set, this operation's own level becomes the limit. StepLongOperation still
  // passes its test here, while an operation at a higher level fails it and leaves the percentage
  // alone.
  if (pLong->nTextLevelLimit == -1)
    pLong->nTextLevelLimit = pLong->nLevel - 1;
  const CString& sSeparators = pGrid->m_sPasteSeparators;
  // Done before BeginTrans, so the commit lies outside the paste's transaction.
  pGrid->CommitCurrentCell(TRUE, 2, TRUE);
  pGrid->BeginTrans(GXExchangeText(gxTextPaste, kPasteUndoText));

  const DWORD flags = pGrid->m_nClipboardFlags;
  const BOOL bUnescape = (flags & GX_CLIPESCAPE) != 0;
  ROWCOL nRow = target.top, nCol = target.left, nMaxCol = target.left;
  // The former state is saved, not assumed, since the caller may already hold the lock.
  const BOOL bOldLock = pParam->m_bLockUpdate;
  pParam->m_bLockUpdate = TRUE;
  BOOL bAborted = FALSE, bStop = FALSE;
  size_t nStart = 0, i = 0;
  while (!bAborted && !bStop && i < nSize) {
    const char c = pszText[i];
    const BOOL bDelimiter = c == '\0' || c == '\r' || c == '\n' || IsSeparator(sSeparators, c);
    if (!bDelimiter) {
      i += CharLength(pszText + i, nSize - i);
      // At the end of the block the code falls through with bDelimiter still FALSE, so the last
      // field is stored without a delimiter after it.
      if (i < nSize)
        continue;
    }
    // A field ends here (or at the end of the block).
    const size_t nEnd = std::min<size_t>(i, nSize);
    // Rows are added one at a time, when a field for them arrives. If the grid cannot grow, the
    // paste ends and keeps what it has stored.
    if (nRow > pGrid->GetRowCount() &&
        ((flags & GX_CLIPNOADDROWS) != 0 || !pGrid->SetRowCount(nRow, GX_UPDATENOW))) {
      break;
    }
    // A column the grid cannot take: the field is left out, and the line goes on to its end.
    const BOOL bColumnFits =
        nCol <= pGrid->GetColCount() || ((flags & GX_CLIPNOADDCOLS) == 0 && pGrid->SetColCount(nCol, GX_UPDATENOW));
    // nCol moves on even when the field is left out, so the fields of a line keep their column
    // positions.
    if (bColumnFits) {
      const CString sField = GXTextFromPastedField(pszText + nStart, nEnd - nStart, bUnescape);
      CGXStyle style;
      pGrid->ComposeStyleRowCol(nRow, nCol, style);
      if (!pGrid->StoreCellTextForPaste(nRow, nCol, sField, GX_INVALIDATE, &style)) {
        bAborted = TRUE;
        break;
      }
      nMaxCol = std::max(nMaxCol, nCol);
    }
    if (!bDelimiter || c == '\0')
      break;
    if (c == '\r' || c == '\n') {
      ++nRow;
      nCol = target.left;
      i += (c == '\r' && i + 1 < nSize && pszText[i + 1] == '\n') ? 2 : 1;
      // A line end that closes the text opens no further row. With "a\r\nb\r\n" pasted at row 3,
      // nRow ends at 5 and bStop makes 4 the last row to redraw.
      if (i >= nSize || pszText[i] == '\0')
        bStop = TRUE;
    } else {
      ++nCol;
      ++i;
    }
    nStart = i;
    if (StepLongOperation(op, i, nSize))
      bAborted = TRUE;
  }
  // An abort alone keeps the cells stored so far; they are taken back only when a rollback was
  // requested as well.
  if (bAborted && pLong->bRollbackRequested)
    pGrid->Rollback();
  else
    pGrid->CommitTrans();
  // The lock must be released before the redraw calls that follow.
  pParam->m_bLockUpdate = bOldLock;
  const ROWCOL nLastRow = std::max(target.top, bStop ? nRow - 1 : nRow);
  pGrid->RedrawRowCol(CGXCellRange(target.top, target.left, nLastRow, nMaxCol), GX_UPDATENOW);
  pGrid->Redraw(GX_INVALIDATE);
  return !bAborted;
}
