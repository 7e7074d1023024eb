// The grid engine's frame, counts and origin, geometry, styles and values, scrolling, and the structural
// operations. The current cell, keys and mouse are in GXGridCoreCell.cpp, drawing in GXGridCoreDraw.cpp.
#include "GXGridCore.h"

#include "GXControlFactory.h"
#include "GXFreezeMenuHelperImp.h"
#include "GXGridState.h"

#include <algorithm>
#include <cstdlib>
#include <new>

// --- frame ------------------------------------------------------------------------------------------

CGXGridCore::CGXGridCore(void* pGridWnd, void* pDocument, BOOL bFlag) : m_pGridWnd(pGridWnd), m_pDocument(pDocument) {
  (void)bFlag;
  // Optional features are attached by the factory. Without one nothing is attached here, which is
  // why code such as IsRowHidden and MoveRows tests its feature pointer for null and falls back or
  // answers FALSE.
  if (CGXAbstractControlFactory* pFactory = GXGetAppState()->m_pControlFactory)
    pFactory->AttachGridFeatures(this);
}

// The controls and an owned parameter object go first, while the feature objects still exist. The
// grid leaves the application state's registry last, after everything it held has been released.
CGXGridCore::~CGXGridCore() {
  DeleteStyleObjects();
  FreeObjects();
  SetUndoFeature(nullptr);
  delete m_pFreezeMenuHelperImp;
  FreeFeatureLibraryImps();
  FreeEngineFeatureImps();
  FreeExchangeImps();
  FreeUserFeatureImps();
  GXGetAppState()->UnregisterGrid(this);
}

// Deletes the controls, which the grid owns, but the parameter object only when m_bOwnParam says
// it belongs to this grid; a shared one is merely let go. The composer must drop its pointer too,
// or it would keep one to a deleted object. A second call finds nothing left to delete.
void CGXGridCore::FreeObjects() {
  for (auto& entry : m_controls)
    delete entry.second;
  m_controls.clear();
  m_pCurrentControl = nullptr;
  m_pDefaultControl = nullptr;
  if (m_bOwnParam)
    delete m_pParam;
  m_pParam = nullptr;
  m_bOwnParam = FALSE;
  m_composer.SetParam(nullptr);
  m_bActiveCell = FALSE;
}

// Null asks for a fresh parameter object, which the grid then owns whatever bOwned said. A
// previously owned object is deleted before the new one takes its place, and the composer is
// pointed at the new one.
void CGXGridCore::AttachParam(CGXGridParam* pParam, BOOL bOwned) {
  if (pParam == nullptr) {
    pParam = new CGXGridParam;
    bOwned = TRUE;
  }
  // Attaching the object already in use changes just the ownership flag. Going on would delete the
  // very object that is being attached when the grid owns it.
  if (pParam == m_pParam) {
    m_bOwnParam = bOwned;
    return;
  }
  if (m_bOwnParam)
    delete m_pParam;
  m_pParam = pParam;
  m_bOwnParam = bOwned;
  m_composer.SetParam(m_pParam);
}

// Fills in whichever of the parameter object, properties, base styles and data is missing and
// keeps those that are there, so a grid can be set up on an existing parameter object. Each part
// is registered for this grid as soon as it exists.
void CGXGridCore::InitialSetUp() {
  GX_GRID_STATE* pState = GXGetAppState();
  if (m_pParam == nullptr)
    AttachParam(new CGXGridParam, TRUE);
  pState->RegisterGridForData(m_pParam, this);
  // New properties and base styles take what the user saved in the profile (nothing without the
  // profile feature or a saved section).
  if (m_pParam->GetProperties() == nullptr) {
    CGXProperties* pProperties = new CGXProperties;
    pProperties->ReadProfile();
    m_pParam->SetProperties(pProperties, TRUE);
  }
  pState->RegisterGridForData(m_pParam->GetProperties(), this);
  if (m_pParam->GetStylesMap() == nullptr) {
    CGXStylesMap* pMap = new CGXStylesMap(RUNTIME_CLASS(CGXStyle));
    pMap->CreateStandardStyles();
    pMap->ReadProfile();
    m_pParam->SetStylesMap(pMap, TRUE);
  }
  pState->RegisterGridForData(m_pParam->GetStylesMap(), this);
  if (m_pParam->GetData() == nullptr) {
    CGXData* pData = new CGXData;
    m_pParam->SetData(pData, TRUE);
    pData->InitParam(m_pParam);
  }
  pState->RegisterGridForData(m_pParam->GetData(), this);
  m_composer.SetParam(m_pParam);
  m_pParam->m_bInitialized = TRUE;
  // A stored zoom of zero or below counts as 100 percent, as the sizes computed next are scaled by
  // it.
  m_nZoom = (int)m_pParam->m_nPercent;
  if (m_nZoom <= 0)
    m_nZoom = 100;
  ComputeDefaultSizes();
  // Must be set before the end of the method: UpdateScrollState returns at once while it is false,
  // as do ScrollCellInView and HandleScroll.
  m_bInitDone = TRUE;
  // The origin may not lie in the frozen part. With two frozen rows the first scrollable row is 3,
  // so a top row of 1 becomes 3, while a larger one is kept.
  m_nTopRow = std::max(m_nTopRow, GetFrozenRows() + 1);
  m_nLeftCol = std::max(m_nLeftCol, GetFrozenCols() + 1);
  // The remembered current cell is restored only if it still lies within the present counts; a
  // table that has shrunk since then starts without an active cell.
  if (m_pParam->m_bRestoreCurrentCell && m_pParam->m_nCurrentRow <= GetRowCount() &&
      m_pParam->m_nCurrentCol <= GetColCount()) {
    SetActiveCellState(TRUE, m_pParam->m_nCurrentRow, m_pParam->m_nCurrentCol);
    RefreshStatusHooks();
  }
  ResetVisibleCache();
  UpdateScrollState(TRUE, FALSE);
}

// Uses the rectangle given to SetGridRect if one is set, else the whole client area. An inverted
// rectangle is turned into an empty one, so the geometry code does not have to deal with negative
// extents.
void CGXGridCore::GetGridRect(CRect& rect) const {
  if (m_bGridRectSet)
    rect = m_rectGrid;
  else
    WndGetClientRect(rect);
  if (rect.right < rect.left || rect.bottom < rect.top)
    rect.SetRectEmpty();
}

void CGXGridCore::SetGridRect(BOOL bSet, const CRect& rect) {
  m_bGridRectSet = bSet;
  m_rectGrid = rect;
  ResetVisibleCache();
}

BOOL CGXGridCore::SetReadOnly(BOOL bReadOnly) {
  if (m_pParam != nullptr)
    m_pParam->m_bReadOnly = bReadOnly;
  if (IsSendingHints())
    m_pUpdateHintImp->HintUpdateReadOnly(this, bReadOnly);
  return TRUE;
}

// --- the window without a window --------------------------------------------------------------------

void CGXGridCore::WndInvalidateRect(const CRect* pRect, BOOL bErase) {
  (void)pRect;
  (void)bErase;
  // There is nothing to paint here, so the counter is the trace a request leaves.
  ++m_nInvalidations;
}

void CGXGridCore::ScrollWindowContents(int dx, int dy, const CRect& rect) {
  // The fill outline is drawn by inverting: moved with the window's contents it would no longer
  // be where the next move erases it, so it comes off first.
  if ((dx != 0 || dy != 0) && (m_nMouseTrackFlags & 0x200) && m_pParam != nullptr && m_pParam->m_bSpreadsheetFill &&
      m_pExcelLikeFillImp != nullptr)
    m_pExcelLikeFillImp->EraseFillOutline(this);
  WndScrollWindow(dx, dy, rect);
}

void CGXGridCore::WndScrollWindow(int dx, int dy, const CRect& rect) {
  (void)dx;
  (void)dy;
  // With no pixels to move, a scroll has to repaint the whole area instead.
  WndInvalidateRect(&rect, TRUE);
}

BOOL CGXGridCore::WndGetScrollInfo(int nBar, GXSCROLLINFO& info) const {
  // Index 1 is the vertical bar and index 0 stands for anything else, so callers pass one bar at a
  // time, not GX_SBBOTH. The mask chooses which fields are filled; the others keep what the caller
  // put there.
  const HeadlessScrollBar& bar = m_headlessScroll[nBar == GX_SBVERT];
  if (info.fMask & GX_SIF_RANGE) {
    info.nMin = bar.nMin;
    info.nMax = bar.nMax;
  }
  if (info.fMask & GX_SIF_PAGE)
    info.nPage = bar.nPage;
  if (info.fMask & GX_SIF_POS)
    info.nPos = bar.nPos;
  // No separate position is kept for a thumb being dragged, so the track position is the ordinary
  // one.
  if (info.fMask & GX_SIF_TRACKPOS)
    info.nTrackPos = bar.nPos;
  return TRUE;
}

BOOL CGXGridCore::WndSetScrollInfo(int nBar, const GXSCROLLINFO& info, BOOL bRedraw) {
  (void)bRedraw;
  HeadlessScrollBar& bar = m_headlessScroll[nBar == GX_SBVERT];
  if (info.fMask & GX_SIF_RANGE) {
    bar.nMin = info.nMin;
    bar.nMax = info.nMax;
  }
  if (info.fMask & GX_SIF_PAGE)
    bar.nPage = info.nPage;
  if (info.fMask & GX_SIF_POS)
    bar.nPos = info.nPos;
  return TRUE;
}

void CGXGridCore::WndSetScrollRange(int nBar, int nMin, int nMax, BOOL bRedraw) {
  (void)bRedraw;
  HeadlessScrollBar& bar = m_headlessScroll[nBar == GX_SBVERT];
  bar.nMin = nMin;
  bar.nMax = nMax;
}

void CGXGridCore::WndGetScrollRange(int nBar, int& nMin, int& nMax) const {
  const HeadlessScrollBar& bar = m_headlessScroll[nBar == GX_SBVERT];
  nMin = bar.nMin;
  nMax = bar.nMax;
}

void CGXGridCore::WndSetScrollPos(int nBar, int nPos, BOOL bRedraw) {
  (void)bRedraw;
  m_headlessScroll[nBar == GX_SBVERT].nPos = nPos;
}

void CGXGridCore::WndShowScrollBar(int nBar, BOOL bShow) {
  if (nBar == GX_SBBOTH || nBar == GX_SBHORZ)
    m_headlessScroll[0].bShown = bShow;
  if (nBar == GX_SBBOTH || nBar == GX_SBVERT)
    m_headlessScroll[1].bShown = bShow;
}

int CGXGridCore::WndMessageBox(LPCTSTR pszText) {
  // Keeps the text and answers straight away, without waiting for anyone.
  m_sLastMessageBox = pszText;
  return 1;
}

BOOL CGXGridCore::WndIsKeyDown(UINT nVirtKey) const {
  switch (nVirtKey) {
    case GX_VK_SHIFT:
      return (m_nHeadlessKeys & GX_MK_SHIFT) != 0;
    case GX_VK_CONTROL:
      return (m_nHeadlessKeys & GX_MK_CONTROL) != 0;
    case GX_VK_MENU:
      return (m_nHeadlessKeys & 0x10000) != 0;
    default:
      return FALSE;
  }
}

// --- counts, frozen rows and columns, origin --------------------------------------------------------

ROWCOL CGXGridCore::GetRowCount() const {
  // A grid without a parameter or data object counts as empty, so loops over its rows simply do
  // not run.
  return m_pParam != nullptr && m_pParam->GetData() != nullptr ? m_pParam->GetData()->GetRowCount() : 0;
}

ROWCOL CGXGridCore::GetColCount() const {
  return m_pParam != nullptr && m_pParam->GetData() != nullptr ? m_pParam->GetData()->GetColCount() : 0;
}

BOOL CGXGridCore::SetRowCount(ROWCOL nRows, UINT flags) { return SetLineCount(gxRowAxis, nRows, flags); }

BOOL CGXGridCore::SetColCount(ROWCOL nCols, UINT flags) { return SetLineCount(gxColAxis, nCols, flags); }

// Turns a new count into an insertion or removal at the end, so that sizes, selection, covered
// cells and undo follow. Going from 8 rows to 5 removes rows 6..8; going from 8 to 10 inserts 2 at
// row 9. An unchanged count succeeds without doing anything.
BOOL CGXGridCore::SetLineCount(GXAxis a, ROWCOL nLines, UINT flags) {
  const ROWCOL nOld = AxisCount(a);
  if (nLines < nOld)
    return a == gxRowAxis ? RemoveRows(nLines + 1, nOld, flags) : RemoveCols(nLines + 1, nOld, flags);
  if (nLines > nOld)
    return a == gxRowAxis ? InsertRows(nOld + 1, nLines - nOld, flags) : InsertCols(nOld + 1, nLines - nOld, flags);
  return TRUE;
}

BOOL CGXGridCore::StoreRowCount(ROWCOL nRows) { return StoreLineCount(gxRowAxis, nRows); }

BOOL CGXGridCore::StoreColCount(ROWCOL nCols) { return StoreLineCount(gxColAxis, nCols); }

// Writes just the count to the data object: no undo command, no redraw and no shifting of sizes,
// unlike SetLineCount. It is refused while the grid is read-only and that lock is on.
BOOL CGXGridCore::StoreLineCount(GXAxis a, ROWCOL nLines) {
  if (m_pParam == nullptr || m_pParam->GetData() == nullptr || (m_pParam->m_bLockReadOnly && IsReadOnly()))
    return FALSE;
  CGXData* pData = m_pParam->GetData();
  if (!(a == gxRowAxis ? pData->SetRowCount(nLines) : pData->SetColCount(nLines)))
    return FALSE;
  SetModified(TRUE);
  return TRUE;
}

// A printout without its column (row) headers repeats no frozen rows (columns) on each page either.
ROWCOL CGXGridCore::GetFrozenRows() const {
  const CGXProperties* pProps = m_pParam != nullptr ? m_pParam->GetProperties() : nullptr;
  if (m_pParam == nullptr || (m_bPrinting && pProps != nullptr && !pProps->m_bPrintColHeaders))
    return 0;
  return m_pParam->m_nFrozenRows;
}

ROWCOL CGXGridCore::GetFrozenCols() const {
  const CGXProperties* pProps = m_pParam != nullptr ? m_pParam->GetProperties() : nullptr;
  if (m_pParam == nullptr || (m_bPrinting && pProps != nullptr && !pProps->m_bPrintRowHeaders))
    return 0;
  return m_pParam->m_nFrozenCols;
}

BOOL CGXGridCore::StoreFrozenRows(ROWCOL nFrozen, ROWCOL nHeader) {
  return StoreFrozenLines(gxRowAxis, nFrozen, nHeader);
}

BOOL CGXGridCore::StoreFrozenCols(ROWCOL nFrozen, ROWCOL nHeader) {
  return StoreFrozenLines(gxColAxis, nFrozen, nHeader);
}

// Stores the frozen and the header count together, without drawing or undo; SetFrozenLines adds
// those. There is no check of the counts against the size of the table.
BOOL CGXGridCore::StoreFrozenLines(GXAxis a, ROWCOL nFrozen, ROWCOL nHeader) {
  if (m_pParam == nullptr || (m_pParam->m_bLockReadOnly && IsReadOnly()))
    return FALSE;
  (a == gxRowAxis ? m_pParam->m_nFrozenRows : m_pParam->m_nFrozenCols) = nFrozen;
  (a == gxRowAxis ? m_pParam->m_nHeaderRows : m_pParam->m_nHeaderCols) = nHeader;
  SetModified(TRUE);
  return TRUE;
}

BOOL CGXGridCore::SetFrozenRows(ROWCOL nFrozen, ROWCOL nHeader, UINT flags, int nCmdMode) {
  return SetFrozenLines(gxRowAxis, nFrozen, nHeader, flags, nCmdMode);
}

BOOL CGXGridCore::SetFrozenCols(ROWCOL nFrozen, ROWCOL nHeader, UINT flags, int nCmdMode) {
  return SetFrozenLines(gxColAxis, nFrozen, nHeader, flags, nCmdMode);
}

BOOL CGXGridCore::SetFrozenLines(GXAxis a, ROWCOL nFrozen, ROWCOL nHeader, UINT flags, int nCmdMode) {
  const BOOL bRows = a == gxRowAxis;
  // Both old counts are read before the store overwrites them. The screen update needs them to
  // know what was frozen, and the undo command puts them back.
  const ROWCOL nOldFrozen = AxisFrozen(a), nOldHeader = bRows ? GetHeaderRows() : GetHeaderCols();
  if (!(bRows ? StoreFrozenRows(nFrozen, nHeader) : StoreFrozenCols(nFrozen, nHeader)))
    return FALSE;
  if (bRows)
    UpdateFrozenRows(nOldFrozen, nOldHeader, flags, TRUE);
  else
    UpdateFrozenCols(nOldFrozen, nOldHeader, flags, TRUE);
  if (IsRecordingUndo(nCmdMode))
    RecordCommand(bRows ? m_pUndoImp->CreateSetFrozenRowsCmd(nOldFrozen, nOldHeader)
                        : m_pUndoImp->CreateSetFrozenColsCmd(nOldFrozen, nOldHeader),
                  nCmdMode, 0, 0);
  return TRUE;
}

void CGXGridCore::SetTopRow(ROWCOL nRow, UINT flags) { SetOrigin(gxRowAxis, nRow, flags); }

void CGXGridCore::SetLeftCol(ROWCOL nCol, UINT flags) { SetOrigin(gxColAxis, nCol, flags); }

// Brings the line into range first: past the end becomes the last line, 0 becomes 1, and with 3
// frozen rows a request for row 2 becomes row 4. With GX_UPDATENOW or GX_SMART the work goes to
// ScrollToOrigin, which limits it further and moves the pixels; otherwise the origin is set
// directly, unless the changing hook refuses.
void CGXGridCore::SetOrigin(GXAxis a, ROWCOL nLine, UINT flags) {
  nLine = std::min(nLine, AxisCount(a));
  if (nLine == 0)
    nLine = 1;
  ResetVisibleCache();
  nLine = std::max(nLine, AxisFrozen(a) + 1);
  if (flags & (GX_UPDATENOW | GX_SMART)) {
    ScrollToOrigin(a, nLine);
    if (flags & GX_UPDATENOW)
      WndUpdateWindow();
    return;
  }
  if (!(a == gxRowAxis ? OnTopRowChanging(nLine) : OnLeftColChanging(nLine)))
    return;
  AxisOrigin(a) = nLine;
  if (flags & GX_INVALIDATE) {
    UpdateScrollState(FALSE, FALSE);
    CRect r = GetGridRect();
    WndInvalidateRect(&r, TRUE);
  }
  if (a == gxRowAxis)
    OnTopRowChanged();
  else
    OnLeftColChanged();
}

namespace {

// The shift between a visible index past the frozen part and its row (column).
ROWCOL OriginShift(ROWCOL nOrigin, ROWCOL nFrozen) { return nOrigin >= nFrozen + 2 ? nOrigin - nFrozen : 1; }

}  // namespace

ROWCOL CGXGridCore::GetRow(ROWCOL nIndex) const { return IndexToLine(gxRowAxis, nIndex); }

ROWCOL CGXGridCore::GetCol(ROWCOL nIndex) const { return IndexToLine(gxColAxis, nIndex); }

// Turns a position on the screen into a line. With 2 frozen rows and top row 10, indexes 0..2 are
// rows 0..2 and index 3 is 3 + (10 - 2) - 1 = 10. The largest ROWCOL value is passed through,
// since adding to it would wrap round.
ROWCOL CGXGridCore::IndexToLine(GXAxis a, ROWCOL nIndex) const {
  const ROWCOL f = AxisFrozen(a);
  if (nIndex > f && nIndex != (ROWCOL)-1)
    return nIndex + OriginShift(AxisOrigin(a), f) - 1;
  return nIndex;
}

ROWCOL CGXGridCore::RowToVisibleIndex(ROWCOL nRow) const { return LineToVisibleIndex(gxRowAxis, nRow); }

ROWCOL CGXGridCore::ColToVisibleIndex(ROWCOL nCol) const { return LineToVisibleIndex(gxColAxis, nCol); }

// The reverse of IndexToLine: with 2 frozen rows and top row 10, row 10 gives 10 - 8 + 1 = 3. Rows
// 3..9 are scrolled out and give 0, which is also the index of row 0, so a caller that may meet
// such rows has to rule them out first, as RangeToClientRect does.
ROWCOL CGXGridCore::LineToVisibleIndex(GXAxis a, ROWCOL nLine) const {
  const ROWCOL f = AxisFrozen(a), nOrigin = AxisOrigin(a);
  if (nLine > f && nLine < nOrigin)
    return 0;
  if (nLine > f && nLine != (ROWCOL)-1)
    return nLine - OriginShift(nOrigin, f) + 1;
  return nLine;
}

// --- row heights and column widths ------------------------------------------------------------------

int CGXGridCore::StoredToPixels(LONG nStored, int nUnit) const {
  // Stored sizes are relative to the character size, so they grow with the font and the zoom. With
  // a unit of 15 the divisor is 1000 / 15 = 66 and a stored 1320 is 20 pixels; with a unit of 30
  // the divisor is 33 and the same 1320 is 40 pixels. A unit above 1000 gives divisor 0, and the
  // stored number is then taken as pixels.
  const LONG nPer = 1000 / std::max(1, nUnit);
  return nPer > 0 ? (int)(nStored / nPer) : (int)nStored;
}

LONG CGXGridCore::PixelsToStored(int nPixels, int nUnit) const {
  // Uses the same whole-number factor as StoredToPixels, so a size read back with the same unit is
  // exactly the one stored: 20 pixels with a unit of 15 become 66 * 20 = 1320. The factor is at
  // least 1, matching the case there where the number is taken as it is.
  const LONG nPer = 1000 / std::max(1, nUnit);
  return std::max<LONG>(1, nPer) * nPixels;
}

BOOL CGXGridCore::IsRowHidden(ROWCOL nRow) const {
  return m_pHideCellsImp != nullptr && m_pHideCellsImp->IsRowHidden(const_cast<CGXGridCore*>(this), nRow);
}

BOOL CGXGridCore::IsColHidden(ROWCOL nCol) const {
  return m_pHideCellsImp != nullptr && m_pHideCellsImp->IsColHidden(const_cast<CGXGridCore*>(this), nCol);
}

BOOL CGXGridCore::HideRows(ROWCOL nFrom, ROWCOL nTo, BOOL bHide, UINT flags) {
  return HideRowsEx(nFrom, nTo, bHide, nullptr, flags, gxDo);
}

BOOL CGXGridCore::HideCols(ROWCOL nFrom, ROWCOL nTo, BOOL bHide, UINT flags) {
  return HideColsEx(nFrom, nTo, bHide, nullptr, flags, gxDo);
}

namespace {

// The size of a per-row (per-column) array that undo saves; 0 when the span is beyond what undo keeps.
size_t UndoSpan(ROWCOL nFrom, ROWCOL nTo) {
  // The count is unsigned: a span from 0 to the largest ROWCOL wraps to 0 and is refused here as
  // well. The limit is 0x100000, or 1048576 lines.
  const ROWCOL n = nTo - nFrom + 1;
  return nTo < nFrom || n == 0 || n > 0x100000 ? 0 : (size_t)n;
}

}  // namespace

BOOL CGXGridCore::HideRowsEx(ROWCOL nFrom, ROWCOL nTo, BOOL bHide, const BYTE* pHidden, UINT flags, int nCmdMode) {
  // Hiding is wholly the feature's work, so without it nothing is hidden and the answer is FALSE.
  return m_pHideCellsImp != nullptr && m_pHideCellsImp->HideRows(this, nFrom, nTo, bHide, pHidden, flags, nCmdMode);
}

BOOL CGXGridCore::HideColsEx(ROWCOL nFrom, ROWCOL nTo, BOOL bHide, const BYTE* pHidden, UINT flags, int nCmdMode) {
  return m_pHideCellsImp != nullptr && m_pHideCellsImp->HideCols(this, nFrom, nTo, bHide, pHidden, flags, nCmdMode);
}

// A printout leaves out the column headers (the header rows) or the row headers (the header
// columns) when its switches say so.
static BOOL HeaderLeftOffPrintout(const CGXGridCore& grid, const CGXGridParam* pParam, BOOL bRow, ROWCOL n) {
  const CGXProperties* pProps = pParam->GetProperties();
  if (!grid.IsPrinting() || pProps == nullptr || n > (bRow ? grid.GetHeaderRows() : grid.GetHeaderCols()))
    return FALSE;
  return bRow ? !pProps->m_bPrintColHeaders : !pProps->m_bPrintRowHeaders;
}

// Hidden rows and headers left off a printout come first and give 0 even if the row has a height
// of its own; that height stays in the map and counts again once the row is shown. Next comes the
// row's own height, then the default.
int CGXGridCore::GetRowHeight(ROWCOL nRow) const {
  if (m_pParam == nullptr || IsRowHidden(nRow) || HeaderLeftOffPrintout(*this, m_pParam, TRUE, nRow))
    return 0;
  LONG nStored;
  if (m_pParam->m_rowHeights.Lookup(nRow, nStored))
    return StoredToPixels(nStored, GetFontHeight());
  return GetDefaultRowHeight();
}

int CGXGridCore::GetColWidth(ROWCOL nCol) const {
  if (m_pParam == nullptr || IsColHidden(nCol) || HeaderLeftOffPrintout(*this, m_pParam, FALSE, nCol))
    return 0;
  LONG nStored;
  if (m_pParam->m_colWidths.Lookup(nCol, nStored))
    return StoredToPixels(nStored, GetFontWidth());
  return GetDefaultColWidth();
}

int CGXGridCore::GetDefaultRowHeight() const {
  return m_pParam != nullptr ? StoredToPixels(m_pParam->m_nDefaultRowHeight, GetFontHeight()) : 0;
}

int CGXGridCore::GetDefaultColWidth() const {
  return m_pParam != nullptr ? StoredToPixels(m_pParam->m_nDefaultColWidth, GetFontWidth()) : 0;
}

BOOL CGXGridCore::StoreRowHeight(ROWCOL nRow, int nHeight) {
  if (m_pParam == nullptr)
    return FALSE;
  // A negative height takes away the row's own height so that it follows the default again. Zero
  // is a real height and is stored, so it is not the same as removing.
  if (nHeight < 0)
    m_pParam->m_rowHeights.RemoveKey(nRow);
  else
    m_pParam->m_rowHeights.SetAt(nRow, PixelsToStored(nHeight, GetFontHeight()));
  ResetVisibleCache();
  return TRUE;
}

BOOL CGXGridCore::StoreColWidth(ROWCOL nCol, int nWidth) {
  if (m_pParam == nullptr)
    return FALSE;
  if (nWidth < 0)
    m_pParam->m_colWidths.RemoveKey(nCol);
  else
    m_pParam->m_colWidths.SetAt(nCol, PixelsToStored(nWidth, GetFontWidth()));
  ResetVisibleCache();
  return TRUE;
}

BOOL CGXGridCore::StoreDefaultRowHeight(int nHeight) {
  // Unlike the height of a single row, a default must be above zero; anything else is refused and
  // the old default stays.
  if (m_pParam == nullptr || nHeight <= 0)
    return FALSE;
  m_pParam->m_nDefaultRowHeight = PixelsToStored(nHeight, GetFontHeight());
  ResetVisibleCache();
  return TRUE;
}

BOOL CGXGridCore::StoreDefaultColWidth(int nWidth) {
  if (m_pParam == nullptr || nWidth <= 0)
    return FALSE;
  m_pParam->m_nDefaultColWidth = PixelsToStored(nWidth, GetFontWidth());
  ResetVisibleCache();
  return TRUE;
}

BOOL CGXGridCore::SetRowHeight(ROWCOL nFrom, ROWCOL nTo, int nHeight, UINT flags) {
  return SetRowHeights(nFrom, nTo, nHeight, nullptr, flags, gxDo);
}

BOOL CGXGridCore::SetColWidth(ROWCOL nFrom, ROWCOL nTo, int nWidth, UINT flags) {
  return SetColWidths(nFrom, nTo, nWidth, nullptr, flags, gxDo);
}

namespace {

// The sizes of from..to as the map stores them (-1: none), for undo; null when the span is too large
// or memory runs out.
LONG* SaveStoredSizes(const CGXMapDWordToLong& map, ROWCOL nFrom, ROWCOL nTo) {
  // Keeps stored units, not pixels, so a zoom change between saving and restoring does not distort
  // the sizes. The caller owns the array until an undo command has taken it.
  const size_t nSpan = UndoSpan(nFrom, nTo);
  LONG* pOld = nSpan != 0 ? new (std::nothrow) LONG[nSpan] : nullptr;
  for (size_t i = 0; pOld != nullptr && i < nSpan; ++i) {
    LONG n = -1;
    pOld[i] = map.Lookup(nFrom + (DWORD)i, n) ? n : -1;
  }
  return pOld;
}

void RestoreStoredSizes(CGXMapDWordToLong& map, ROWCOL nFrom, ROWCOL nTo, const LONG* pStored) {
  // The end is tested after the body, because a test of n <= nTo would hold for every n if nTo
  // were the largest ROWCOL. The array must hold nTo - nFrom + 1 entries, where a negative one
  // means the line had no size of its own.
  for (ROWCOL n = nFrom;; ++n) {
    if (pStored[n - nFrom] < 0)
      map.RemoveKey(n);
    else
      map.SetAt(n, pStored[n - nFrom]);
    if (n == nTo)
      break;
  }
}

}  // namespace

BOOL CGXGridCore::SetRowHeights(ROWCOL nFrom, ROWCOL nTo, int nHeight, const LONG* pStored, UINT flags,
                                int nCmdMode) {
  return SetLineSizes(gxRowAxis, nFrom, nTo, nHeight, pStored, flags, nCmdMode);
}

BOOL CGXGridCore::SetColWidths(ROWCOL nFrom, ROWCOL nTo, int nWidth, const LONG* pStored, UINT flags,
                               int nCmdMode) {
  return SetLineSizes(gxColAxis, nFrom, nTo, nWidth, pStored, flags, nCmdMode);
}

// Gives every line of the span one size, or, when pStored is given, puts back saved sizes line by
// line, which is what undo needs. The old sizes are taken twice before anything changes: in stored
// units for the undo command and in pixels for the screen update.
BOOL CGXGridCore::SetLineSizes(GXAxis a, ROWCOL nFrom, ROWCOL nTo, int nSize, const LONG* pStored, UINT flags,
                               int nCmdMode) {
  if (m_pParam == nullptr)
    return FALSE;
  const BOOL bRows = a == gxRowAxis;
  CGXMapDWordToLong& sizes = bRows ? m_pParam->m_rowHeights : m_pParam->m_colWidths;
  // An end of 0, or one before the start, means the single line nFrom.
  if (nTo == 0 || nTo < nFrom)
    nTo = nFrom;
  LONG* pOld = IsRecordingUndo(nCmdMode) ? SaveStoredSizes(sizes, nFrom, nTo) : nullptr;
  const std::vector<int> oldPixels = VisibleLineSizes(a, nFrom, nTo);
  BOOL bChanged = FALSE;
  if (pStored != nullptr) {
    RestoreStoredSizes(sizes, nFrom, nTo, pStored);
    ResetVisibleCache();
    bChanged = TRUE;
  } else {
    for (ROWCOL n = nFrom;; ++n) {
      bChanged |= bRows ? StoreRowHeight(n, nSize) : StoreColWidth(n, nSize);
      if (n == nTo)
        break;
    }
  }
  // Nothing was stored, so the saved sizes are of no use and no command is filed.
  if (!bChanged) {
    delete[] pOld;
    return FALSE;
  }
  // Lends the old pixel sizes to AfterLineSizesChanged for the length of the call. The pointer
  // leads into a local vector, so it has to be null again before the method returns.
  m_pOldLineSizes = oldPixels.data();
  NotifyLineSizesChanged(a, nFrom, nTo, flags);
  m_pOldLineSizes = nullptr;
  if (IsSendingHints())
    bRows ? m_pUpdateHintImp->HintChangedRowHeights(this, nFrom, nTo, flags)
          : m_pUpdateHintImp->HintChangedColWidths(this, nFrom, nTo, flags);
  if (pOld != nullptr) {
    CGXCommand* pCmd = bRows ? m_pUndoImp->CreateSetRowHeightCmd(nFrom, nTo, pOld)
                             : m_pUndoImp->CreateSetColWidthCmd(nFrom, nTo, pOld);
    // A command that was created holds the array from then on; without one it has to be freed
    // here.
    if (pCmd == nullptr)
      delete[] pOld;
    RecordCommand(pCmd, nCmdMode, AxisRow(a, nFrom, m_nTopRow), AxisCol(a, nFrom, m_nLeftCol));
  }
  return TRUE;
}

BOOL CGXGridCore::SetDefaultRowHeight(int nHeight, UINT flags, int nCmdMode) {
  return SetDefaultRowHeightEx(nHeight, flags, nCmdMode);
}

BOOL CGXGridCore::SetDefaultColWidth(int nWidth, UINT flags, int nCmdMode) {
  return SetDefaultColWidthEx(nWidth, flags, nCmdMode);
}

BOOL CGXGridCore::SetDefaultLineSize(GXAxis a, int nSize, UINT flags, int nCmdMode) {
  const BOOL bRows = a == gxRowAxis;
  // Read in pixels before the store replaces it, for the undo command.
  const int nOld = bRows ? GetDefaultRowHeight() : GetDefaultColWidth();
  if (!(bRows ? StoreDefaultRowHeight(nSize) : StoreDefaultColWidth(nSize)))
    return FALSE;
  // Every line without a size of its own changed: spans are worked out anew everywhere.
  if (m_pMergeCellsImp != nullptr)
    m_pMergeCellsImp->DelayMergeCells(this, CGXCellRange().SetTable(), (ROWCOL)-1, (ROWCOL)-1);
  if (m_pFloatCellsImp != nullptr)
    m_pFloatCellsImp->DelayFloatCells(this, CGXCellRange().SetTable(), (ROWCOL)-1);
  NotifyLineSizesChanged(a, 1, AxisCount(a), flags);
  if (IsRecordingUndo(nCmdMode))
    RecordCommand(bRows ? m_pUndoImp->CreateSetDefaultRowHeightCmd(nOld)
                        : m_pUndoImp->CreateSetDefaultColWidthCmd(nOld),
                  nCmdMode, 0, 0);
  return TRUE;
}

void CGXGridCore::OnRowHeightsChanged(ROWCOL nFrom, ROWCOL nTo, UINT flags) {
  AfterLineSizesChanged(gxRowAxis, nFrom, nTo, flags);
}

void CGXGridCore::OnColWidthsChanged(ROWCOL nFrom, ROWCOL nTo, UINT flags) {
  AfterLineSizesChanged(gxColAxis, nFrom, nTo, flags);
}

void CGXGridCore::NotifyLineSizesChanged(GXAxis a, ROWCOL nFrom, ROWCOL nTo, UINT flags) {
  if (a == gxRowAxis)
    OnRowHeightsChanged(nFrom, nTo, flags);
  else
    OnColWidthsChanged(nFrom, nTo, flags);
}

// The cached last visible line depends on the sizes, so it goes first. If the first changed line
// now has no size and the current cell lies in the span, its edit is flushed, even under the
// redraw lock; the lock holds back just the screen update that follows.
void CGXGridCore::AfterLineSizesChanged(GXAxis a, ROWCOL nFrom, ROWCOL nTo, UINT flags) {
  ResetVisibleCache();
  const ROWCOL nCurrent = AxisCurrent(a);
  if (AxisSize(a, nFrom) == 0 && m_bActiveCell && nCurrent >= nFrom && nCurrent <= nTo)
    FlushCurrentCellEdit(TRUE);
  if (m_pParam == nullptr || m_pParam->m_bLockUpdate)
    return;
  if (a == gxRowAxis)
    UpdateChangedRowHeights(nFrom, nTo, m_pOldLineSizes, flags);
  else
    UpdateChangedColWidths(nFrom, nTo, m_pOldLineSizes, flags);
}

// The pixel sizes of lines from..to up to the first that starts below the grid rectangle (lines
// scrolled out above count for nothing, the ones past the window are never looked at).
std::vector<int> CGXGridCore::VisibleLineSizes(GXAxis a, ROWCOL nFrom, ROWCOL nTo) const {
  // Entry i belongs to line nFrom + i, and the list may be shorter than the span. With an extent
  // of 100 and lines of 40 pixels, the sums 40, 80 and 120 end it after three entries. It has to
  // be taken before the sizes change or the lines go.
  std::vector<int> sizes;
  const int nExtent = GridExtent(a);
  const ROWCOL nFrozen = AxisFrozen(a), nOrigin = AxisOrigin(a);
  LONG nSum = 0;
  for (ROWCOL n = nFrom; n <= nTo && nSum <= nExtent; ++n) {
    const BOOL bAbove = n > nFrozen && n < nOrigin;
    sizes.push_back(bAbove ? 0 : AxisSize(a, n));
    nSum += sizes.back();
    if (n == nTo)
      break;
  }
  return sizes;
}

// Works out the default character size from the font of the standard style, and so must run again
// whenever that style or the zoom changes. Without a font or a measurer it takes 15 by 10 pixels
// at 100 percent, or 30 by 20 at 200. Neither side may fall to 0: at 5 percent, 15 * 5 / 100 is 0
// and becomes 1.
void CGXGridCore::ComputeDefaultSizes() {
  const CGXStyle* pStandard = m_composer.GetStandardStyle();
  const CGXFont* pFont =
      pStandard != nullptr && pStandard->GetInclude(CGXStyle::gxFont) ? &pStandard->GetFont() : nullptr;
  CGXTextMeasurer* pMeasurer = pFont != nullptr ? WndGetMeasurer(pFont) : nullptr;
  if (pMeasurer != nullptr) {
    int nWidth = 0, nHeight = 0;
    CalcDefaultCharSize(*pMeasurer, nWidth, nHeight);
    m_nDefaultCharHeight = std::max(1, nHeight);
    m_nDefaultCharWidth = std::max(1, nWidth);
  } else {
    const int nZoom = GetZoom();
    m_nDefaultCharHeight = std::max(1, 15 * nZoom / 100);
    m_nDefaultCharWidth = std::max(1, 10 * nZoom / 100);
  }
  ResetVisibleCache();
}

BOOL CGXGridCore::SetZoom(int nPercent, UINT flags) {
  // The old percentage has to be read before StoreZoom replaces it, since the update needs it.
  const int nOld = GetZoom();
  if (!StoreZoom(nPercent, TRUE))
    return FALSE;
  UpdateZoom(nOld, flags, TRUE);
  return TRUE;
}

int CGXGridCore::GetZoom() const {
  // Printing, or switching zoom off, reports 100 without touching m_nZoom, so the screen zoom is
  // back as soon as that state ends.
  if (m_bPrinting || m_pParam == nullptr || m_pParam->m_bNoZoom)
    return 100;
  return m_nZoom;
}

// --- geometry ---------------------------------------------------------------------------------------

LONG CGXGridCore::SumRowHeights(ROWCOL nFrom, ROWCOL nTo, LONG nLimit) const {
  return SumLineSizes(gxRowAxis, nFrom, nTo, nLimit);
}

LONG CGXGridCore::SumColWidths(ROWCOL nFrom, ROWCOL nTo, LONG nLimit) const {
  return SumLineSizes(gxColAxis, nFrom, nTo, nLimit);
}

// A limit above 0 ends the sum once it has gone past the limit, which saves walking a huge table:
// with a limit of 50 and lines of 20 the result is 60, not 40. Callers can therefore rely only on
// the result being beyond the limit, not on its amount. A limit of 0 sums the whole span.
LONG CGXGridCore::SumLineSizes(GXAxis a, ROWCOL nFrom, ROWCOL nTo, LONG nLimit) const {
  LONG nSum = 0;
  for (ROWCOL n = nFrom; n <= nTo; ++n) {
    if (nLimit > 0 && nSum > nLimit)
      break;
    nSum += AxisSize(a, n);
    // Without this an end at the largest ROWCOL would wrap n to 0 and the loop would not stop.
    if (n == (ROWCOL)-1)
      break;
  }
  return nSum;
}

LONG CGXGridCore::SumClientRowHeights(ROWCOL nFrom, ROWCOL nTo, LONG nLimit) const {
  return SumClientLineSizes(gxRowAxis, nFrom, nTo, nLimit);
}

LONG CGXGridCore::SumClientColWidths(ROWCOL nFrom, ROWCOL nTo, LONG nLimit) const {
  return SumClientLineSizes(gxColAxis, nFrom, nTo, nLimit);
}

// Here nFrom and nTo are positions on the screen, not lines. Each is turned into its line first,
// so lines scrolled out between the frozen part and the origin add nothing.
LONG CGXGridCore::SumClientLineSizes(GXAxis a, ROWCOL nFrom, ROWCOL nTo, LONG nLimit) const {
  LONG nSum = 0;
  for (ROWCOL n = nFrom; n <= nTo; ++n) {
    if (nLimit > 0 && nSum > nLimit)
      break;
    nSum += AxisSize(a, AxisLine(a, n));
  }
  return nSum;
}

int CGXGridCore::CalcTopFromClientRow(ROWCOL nIndex) const {
  // Index 0 is handled apart, because nIndex - 1 would wrap to the largest ROWCOL.
  return GetGridRect().top + (nIndex == 0 ? 0 : (int)SumClientRowHeights(0, nIndex - 1));
}

int CGXGridCore::CalcLeftFromClientCol(ROWCOL nIndex) const {
  return GetGridRect().left + (nIndex == 0 ? 0 : (int)SumClientColWidths(0, nIndex - 1));
}

int CGXGridCore::CalcClientRowFromY(int y, int* pTop) const { return CalcClientLineFromPos(gxRowAxis, y, pTop); }

int CGXGridCore::CalcClientColFromX(int x, int* pLeft) const { return CalcClientLineFromPos(gxColAxis, x, pLeft); }

// Finds the screen index of the line under a pixel by adding up sizes from the grid's edge. A
// position before the grid gives 0 and one past the last line gives -1. Lines without size cannot
// be hit. With lines of 20 pixels from 0, position 20 belongs to index 1, which starts at 20.
int CGXGridCore::CalcClientLineFromPos(GXAxis a, int nPos, int* pStart) const {
  const CRect grid = GetGridRect();
  const ROWCOL nCount = AxisCount(a);
  const int nGridStart = a == gxRowAxis ? grid.top : grid.left;
  int nEdge = nGridStart;
  if (pStart != nullptr)
    *pStart = nEdge;
  if (nPos < nGridStart)
    return 0;
  for (ROWCOL i = 0;; ++i) {
    const ROWCOL nLine = AxisLine(a, i);
    if (nLine > nCount)
      return -1;
    const int nSize = AxisSize(a, nLine);
    if (nEdge + nSize > nPos) {
      if (pStart != nullptr)
        *pStart = nEdge;
      return (int)i;
    }
    nEdge += nSize;
  }
}

ROWCOL CGXGridCore::CalcBottomRowFromRect(const CRect& rect, BOOL* pPast) const {
  return CalcLastLineFromRect(gxRowAxis, rect, pPast);
}

ROWCOL CGXGridCore::CalcRightColFromRect(const CRect& rect, BOOL* pPast) const {
  return CalcLastLineFromRect(gxColAxis, rect, pPast);
}

// Returns the first line whose end reaches the end of the rectangle, counting from the grid's
// edge. With a grid top of 0 and rows of 20, a bottom of 40 gives row 1, which ends exactly there.
// If the lines run out first, the last line is returned and *pPast tells the caller that space is
// left over.
ROWCOL CGXGridCore::CalcLastLineFromRect(GXAxis a, const CRect& rect, BOOL* pPast) const {
  const CRect grid = GetGridRect();
  const ROWCOL nCount = AxisCount(a);
  const int nEnd = a == gxRowAxis ? rect.bottom : rect.right;
  if (pPast != nullptr)
    *pPast = FALSE;
  int nEdge = a == gxRowAxis ? grid.top : grid.left;
  for (ROWCOL i = 0;; ++i) {
    const ROWCOL nLine = AxisLine(a, i);
    if (nLine > nCount)
      break;
    nEdge += AxisSize(a, nLine);
    if (nEdge >= nEnd)
      return nLine;
  }
  if (pPast != nullptr)
    *pPast = TRUE;
  return nCount;
}

ROWCOL CGXGridCore::GetLastVisibleRow(BOOL* pPartial) const { return GetLastVisibleLine(gxRowAxis, pPartial); }

ROWCOL CGXGridCore::GetLastVisibleCol(BOOL* pPartial) const { return GetLastVisibleLine(gxColAxis, pPartial); }

// The result is kept in m_nLastVisibleRow or m_nLastVisibleCol, where the largest ROWCOL means it
// has to be worked out. Asking for pPartial recalculates each time, because whether the lines
// ended early is not kept. Code that changes sizes, counts or the origin must reset the cache
// first.
ROWCOL CGXGridCore::GetLastVisibleLine(GXAxis a, BOOL* pPartial) const {
  const CRect grid = GetGridRect();
  BOOL bPast = FALSE;
  ROWCOL& nLast = a == gxRowAxis ? m_nLastVisibleRow : m_nLastVisibleCol;
  if (nLast == (ROWCOL)-1 || pPartial != nullptr)
    nLast = CalcLastLineFromRect(a, grid, &bPast);
  if (pPartial != nullptr) {
    const CRect r = RangeToClientRect(AxisRow(a, nLast, 0), AxisCol(a, nLast, 0), AxisRow(a, nLast, 0),
                                      AxisCol(a, nLast, 0));
    *pPartial = !bPast && (a == gxRowAxis ? r.bottom > grid.bottom : r.right > grid.right);
  }
  return nLast;
}

// Turns lines into window pixels. A range wholly inside the scrolled-out part gives an empty
// rectangle; otherwise only its parts on the screen count. With 2 frozen columns and left column
// 10, columns 1..5 end at frozen column 2, and columns 5..12 begin at column 10, that is at
// indexes 3 to 5.
CRect CGXGridCore::RangeToClientRect(ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight, BOOL bUnclipped) const {
  if (nTop > nBottom)
    std::swap(nTop, nBottom);
  if (nLeft > nRight)
    std::swap(nLeft, nRight);
  const ROWCOL fr = GetFrozenRows(), fc = GetFrozenCols();
  if ((nLeft > fc && nRight < m_nLeftCol) || (nTop > fr && nBottom < m_nTopRow))
    return CRect();
  ROWCOL l = (nLeft > fc && nLeft < m_nLeftCol) ? ColToVisibleIndex(m_nLeftCol) : ColToVisibleIndex(nLeft);
  ROWCOL t = (nTop > fr && nTop < m_nTopRow) ? RowToVisibleIndex(m_nTopRow) : RowToVisibleIndex(nTop);
  ROWCOL r = (nRight > fc && nRight < m_nLeftCol) ? fc : ColToVisibleIndex(nRight);
  ROWCOL b = (nBottom > fr && nBottom < m_nTopRow) ? fr : RowToVisibleIndex(nBottom);
  const CRect grid = GetGridRect();
  // Unless bUnclipped is set, adding up stops once past twice the grid's right or bottom edge.
  // This keeps a range that reaches to the end of a large table cheap, but the far edges are then
  // just somewhere off the window and not exact.
  const LONG nMaxX = 2L * grid.right, nMaxY = 2L * grid.bottom;
  LONG x = grid.left, y = grid.top;
  ROWCOL i = 0;
  for (; i < l && (bUnclipped || x <= nMaxX); ++i)
    x += GetColWidth(GetCol(i));
  const LONG nLeftEdge = x;
  for (; i <= r && (bUnclipped || x <= nMaxX); ++i)
    x += GetColWidth(GetCol(i));
  for (i = 0; i < t && (bUnclipped || y <= nMaxY); ++i)
    y += GetRowHeight(GetRow(i));
  const LONG nTopEdge = y;
  for (; i <= b && (bUnclipped || y <= nMaxY); ++i)
    y += GetRowHeight(GetRow(i));
  return CRect((int)nLeftEdge, (int)nTopEdge, (int)x, (int)y);
}

CRect CGXGridCore::CalcRectFromRowCol(ROWCOL nRow, ROWCOL nCol) const {
  // The range starts as the cell itself, which is what remains when no covered area holds it.
  CGXCellRange range(nRow, nCol, nRow, nCol);
  GetCoveredCellsRange(nRow, nCol, range);
  return RangeToClientRect(range.top, range.left, range.bottom, range.right);
}

CRect CGXGridCore::GetRectBelowRow(ROWCOL nRow) const {
  CRect rect = GetGridRect();
  // Row 0 stands at the top of the grid, so its height alone is enough; any other row needs the
  // sum of the rows shown above it.
  if (nRow == 0)
    rect.top += GetRowHeight(0);
  else
    rect.top = CalcTopFromClientRow(RowToVisibleIndex(nRow)) + GetRowHeight(nRow);
  return rect;
}

CRect CGXGridCore::GetRectRightOfCol(ROWCOL nCol) const {
  CRect rect = GetGridRect();
  if (nCol == 0)
    rect.left += GetColWidth(0);
  else
    rect.left = CalcLeftFromClientCol(ColToVisibleIndex(nCol)) + GetColWidth(nCol);
  return rect;
}

// Tells whether a point in a cell touches the selection's frame. It first finds the range the cell
// belongs to, then tests just those sides of the cell that are also sides of the range, so inner
// cells do not answer.
int CGXGridCore::HitTestSelectionFrame(ROWCOL nRow, ROWCOL nCol, CPoint point, const CRect& cell) const {
  const CGXGridParam* p = m_pParam;
  if (p == nullptr || (!p->m_bExcelLikeFrame && !p->m_bSpreadsheetFill))
    return GX_NOHIT;
  const int kZone = 5;
  const ROWCOL nRows = GetRowCount(), nCols = GetColCount();
  const ROWCOL hr = GetHeaderRows(), hc = GetHeaderCols();
  // The range the cell's frame belongs to: the selection's range that holds it, else (nothing
  // selected) the current cell's own area.
  CGXCellRange range;
  const CGXRangeList& sel = p->m_selection;
  const POSITION at = sel.FindRange(nRow, nCol);
  if (at != nullptr) {
    range = *sel.GetRangeAt(at);
  } else {
    if (!sel.IsEmpty() || !IsCurrentCell(nRow, nCol))
      return GX_NOHIT;
    if (!GetSpannedCellsRange(nRow, nCol, range))
      range = CGXCellRange(nRow, nCol, nRow, nCol);
  }
  if (range.IsTable()) {
    // The whole table: only the corner header cell shows the frame, by its left and top edges.
    const BOOL bEdge = nRow == 0 && nCol == 0 && (point.x - cell.left < kZone || point.y - cell.top < kZone);
    return bEdge ? GX_SELEDGEHIT : GX_NOHIT;
  }
  // A range of whole columns has no rows of its own: its frame runs from the first row below the
  // headers to the last row. Whole rows are treated the same way across the columns.
  const ROWCOL nTop = range.IsCols() ? hr + 1 : range.top;
  const ROWCOL nBottom = range.IsCols() ? nRows : range.bottom;
  const ROWCOL nLeft = range.IsRows() ? hc + 1 : range.left;
  const ROWCOL nRight = range.IsRows() ? nCols : range.right;
  // The right and bottom edges of a cell are exclusive, hence < on one side and <= on the other.
  // In a cell from 0 to 20 the left zone is 0..4 and the right zone 15..19, five pixels each.
  const BOOL bLeft = nCol == nLeft && point.x - cell.left < kZone;
  const BOOL bRight = nCol == nRight && cell.right - point.x <= kZone;
  const BOOL bTop = nRow == nTop && point.y - cell.top < kZone;
  const BOOL bBottom = nRow == nBottom && cell.bottom - point.y <= kZone;
  // The fill handle's corner lies inside both the right and the bottom zone, so it has to be
  // tested before the edges.
  if (p->m_bSpreadsheetFill && bRight && bBottom)
    return GX_FILLHANDLEHIT;
  return (bLeft || bRight || bTop || bBottom) ? GX_SELEDGEHIT : GX_NOHIT;
}

// Looks in a fixed order: column borders, then row borders, then the selection frame, and last
// plain cells and headers. Where a column and a row border meet, the column border wins. The row,
// column and rectangle handed back may be those of the line before the point, since a border
// belongs to the line it ends.
int CGXGridCore::HitTest(CPoint point, ROWCOL* pRow, ROWCOL* pCol, CRect* pRect) const {
  const CRect grid = GetGridRect();
  const BOOL bInside = grid.PtInRect(point);
  // Points slightly left of or above the window are pulled to 0, so a mouse at (-3, 10) is tested
  // as (0, 10). A point that is still outside the grid after that hits nothing.
  point.x = std::max(0, (int)point.x);
  point.y = std::max(0, (int)point.y);
  if (!bInside && !grid.PtInRect(point))
    return GX_NOHIT;
  const int t = m_nResizeZone;
  int nTop = 0, nLeft = 0;
  const int ri = CalcClientRowFromY(point.y, &nTop);
  const int ci = CalcClientColFromX(point.x, &nLeft);
  // An index of -1 means the point is past the last line. The caller then gets the count plus one,
  // a line that does not exist, or 0 if the point is close to the window's start.
  ROWCOL nRow = ri >= 0 ? GetRow((ROWCOL)ri) : (point.y > t / 2 + 1 ? GetRowCount() + 1 : 0);
  ROWCOL nCol = ci >= 0 ? GetCol((ROWCOL)ci) : (point.x > t / 2 + 1 ? GetColCount() + 1 : 0);
  CRect rect;
  if (ri >= 0 && ci >= 0)
    rect.SetRect(nLeft, nTop, nLeft + GetColWidth(nCol), nTop + GetRowHeight(nRow));
  const ROWCOL hr = GetHeaderRows(), hc = GetHeaderCols();
  int nHit = GX_NOHIT;
  const CGXGridParam* p = m_pParam;
  if (p != nullptr && ci >= 0 && p->IsColResizeAllowed(3) && ((ri >= 0 && nRow <= hr) || p->IsColResizeAllowed(4))) {
    const int nRight = nLeft + GetColWidth(nCol);
    // The end of the column's own width belongs to the column itself, the start of it to the
    // column before. With a resize zone of 8, the last 4 pixels resize this column and pixels 0..4
    // from its left edge the previous one.
    if (nRight - point.x <= t / 2) {
      if (!(nCol <= hc && p->IsColResizeAllowed(8)))
        nHit = GX_VERTLINE;
    } else if (point.x - nLeft <= t / 2 && ci > 0) {
      ROWCOL nBefore = GetCol((ROWCOL)ci - 1);
      if (!(nBefore <= hc && p->IsColResizeAllowed(8))) {
        // When the column before is hidden, the zone is shared. With a resize zone of 8, pixels
        // 3..4 report the hidden column itself, so that it can be pulled open, while pixels 0..2
        // go on to the nearest column with a width.
        if (point.x - nLeft > t / 4 && GetColWidth(nBefore) == 0) {
          nHit = GX_HIDDENCOLHIT;
          nCol = nBefore;
        } else {
          // Goes back over columns without width to the one whose border is really seen here. The
          // rectangle is then moved to that column, so that it matches the column reported.
          ROWCOL i = (ROWCOL)ci - 1;
          while (i > 0 && GetColWidth(GetCol(i)) == 0)
            --i;
          nCol = GetCol(i);
          nHit = GX_VERTLINE;
          rect.right = nLeft;
          rect.left = nLeft - GetColWidth(nCol);
        }
      }
    }
  }
  // Tried only when no column border was hit. The rules are those of the columns, turned to rows
  // and their heights.
  if (nHit == GX_NOHIT && p != nullptr && ri >= 0 && p->IsRowResizeAllowed(3) &&
      ((ci >= 0 && nCol <= hc) || p->IsRowResizeAllowed(4))) {
    const int nBottom = nTop + GetRowHeight(nRow);
    if (nBottom - point.y <= t / 2) {
      if (!(nRow <= hr && p->IsRowResizeAllowed(8)))
        nHit = GX_HORZLINE;
    } else if (point.y - nTop <= t / 2 && ri > 0) {
      ROWCOL nBefore = GetRow((ROWCOL)ri - 1);
      if (!(nBefore <= hr && p->IsRowResizeAllowed(8))) {
        if (point.y - nTop > t / 4 && GetRowHeight(nBefore) == 0) {
          nHit = GX_HIDDENROWHIT;
          nRow = nBefore;
        } else {
          ROWCOL i = (ROWCOL)ri - 1;
          while (i > 0 && GetRowHeight(GetRow(i)) == 0)
            --i;
          nRow = GetRow(i);
          nHit = GX_HORZLINE;
          rect.bottom = nTop;
          rect.top = nTop - GetRowHeight(nRow);
        }
      }
    }
  }
  // No border was hit and the point lies on a real cell. The selection frame comes first, because
  // its zones lie within cells that would otherwise count as plain hits.
  if (nHit == GX_NOHIT && ri >= 0 && ci >= 0) {
    nHit = HitTestSelectionFrame(nRow, nCol, point, rect);
    if (nHit == GX_NOHIT)
      nHit = (nCol > hc && nRow > hr) ? GX_CELLHIT : GX_HEADERHIT;
  }
  if (pRow != nullptr)
    *pRow = nRow;
  if (pCol != nullptr)
    *pCol = nCol;
  if (pRect != nullptr)
    *pRect = rect;
  return nHit;
}

// --- covered cells ----------------------------------------------------------------------------------

BOOL CGXGridCore::SetCoveredCellsRowCol(ROWCOL nTop, ROWCOL nLeft, ROWCOL nBottom, ROWCOL nRight, UINT flags,
                                        int nCmdMode) {
  // When the feature is attached it does the whole job, its undo included; what follows is the
  // engine's own simple list.
  if (m_pCoveredCellsImp != nullptr)
    return m_pCoveredCellsImp->SetCoveredCellsRowCol(this, nTop, nLeft, nBottom, nRight, flags, nCmdMode);
  if (m_pParam == nullptr || nBottom < nTop || nRight < nLeft)
    return FALSE;
  // The reverse puts back the span that held the top-left cell (or none).
  CGXCellRange old(nTop, nLeft, nTop, nLeft);
  GetCoveredCellsRange(nTop, nLeft, old);
  CGXRangeList& list = m_pParam->m_coveredCells;
  // A new covered area replaces the areas it meets.
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
    // The position is stepped on before the deletion, because the deleted entry cannot lead to the
    // next one.
    POSITION cur = pos;
    CGXCellRange* p = list.GetRangeAt(pos);
    list.GetNext(pos);
    CGXCellRange cut;
    if (cut.IntersectRanges(*p, CGXCellRange(nTop, nLeft, nBottom, nRight)))
      list.DeleteAt(cur);
  }
  // A single cell is not stored as a covered area. Setting a range of one cell therefore just
  // removes the areas that met it, and that is how undo restores a cell that was not covered
  // before.
  if (nBottom > nTop || nRight > nLeft)
    list.AddRange(CGXCellRange(nTop, nLeft, nBottom, nRight));
  RedrawRowCol(CGXCellRange(nTop, nLeft, nBottom, nRight), flags);
  if (IsRecordingUndo(nCmdMode))
    RecordCommand(m_pUndoImp->CreateSetCoveredCellsCmd(old.top, old.left, old.bottom, old.right), nCmdMode, nTop,
                  nLeft);
  return TRUE;
}

// Answers FALSE when no area holds the cell. On the engine's own path the range is then left as
// the caller filled it, so callers that want the plain cell set it up beforehand.
BOOL CGXGridCore::GetCoveredCellsRange(ROWCOL nRow, ROWCOL nCol, CGXCellRange& range) const {
  if (m_pCoveredCellsImp != nullptr)
    return m_pCoveredCellsImp->GetCoveredRange(const_cast<CGXGridCore*>(this), nRow, nCol, range) != nullptr;
  if (m_pParam == nullptr || m_pParam->m_coveredCells.IsEmpty())
    return FALSE;
  POSITION pos = m_pParam->m_coveredCells.FindRange(nRow, nCol);
  if (pos == nullptr)
    return FALSE;
  range = *m_pParam->m_coveredCells.GetRangeAt(pos);
  return TRUE;
}

// --- styles and values ------------------------------------------------------------------------------

BOOL CGXGridCore::ComposeStyleRowCol(ROWCOL nRow, ROWCOL nCol, CGXStyle& style) const {
  return m_composer.ComposeStyleRowCol(nRow, nCol, style, TRUE);
}

BOOL CGXGridCore::StoreStyleRowCol(ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle, int nMode, int nType) {
  if (m_pParam == nullptr || m_pParam->GetData() == nullptr || (m_pParam->m_bLockReadOnly && IsReadOnly()))
    return FALSE;
  // A composed style kept from before the store would show the old one.
  FreeObjectCache();
  return m_pParam->GetData()->StoreStyleRowCol(nRow, nCol, pStyle, nMode, nType);
}

BOOL CGXGridCore::SetStyleRange(const CGXCellRange& range, const CGXStyle& style, int nMode, UINT flags) {
  return SetStyleRangeEx(range, &style, nMode, 0, nullptr, flags, gxDo);
}

namespace {

// The cells (rows, columns, the table) a range stores styles in, in the order undo saves them; the
// walk ends early when fn answers FALSE.
template <class FN>
void ForEachStoredSlot(const CGXCellRange& range, FN fn) {
  // Whole rows, whole columns and the table keep one style each, in column 0, in row 0 and in cell
  // (0, 0), and are called with type -1; cells use type 0. Rows 2..3 by columns 1..2 are visited
  // as (2,1), (2,2), (3,1), (3,2). Saving and restoring both depend on this order staying the
  // same.
  if (range.IsTable()) {
    fn(0, 0, -1);
  } else if (range.IsRows()) {
    for (ROWCOL r = range.top; r <= range.bottom && fn(r, 0, -1); ++r)
      if (r == (ROWCOL)-1)
        break;
  } else if (range.IsCols()) {
    for (ROWCOL c = range.left; c <= range.right && fn(0, c, -1); ++c)
      if (c == (ROWCOL)-1)
        break;
  } else {
    for (ROWCOL r = range.top; r <= range.bottom; ++r) {
      for (ROWCOL c = range.left; c <= range.right; ++c) {
        if (!fn(r, c, 0))
          return;
        if (c == (ROWCOL)-1)
          break;
      }
      if (r == (ROWCOL)-1)
        break;
    }
  }
}

}  // namespace

// Takes either one style for every slot of the range or, from undo, a list with one entry per
// slot, where null means the slot had no style. The old styles are copied first, then the slots
// are written, and after that come the update, the recalculation, the hints and the undo command.
BOOL CGXGridCore::SetStyleRangeEx(const CGXCellRange& rangeIn, const CGXStyle* pStyle, int nMode, int nType,
                                  const CObArray* pSaved, UINT flags, int nCmdMode) {
  if (m_pParam == nullptr || !rangeIn.IsValid() || (pStyle == nullptr && pSaved == nullptr))
    return FALSE;
  const CGXCellRange range = rangeIn;
  BOOL bRecord = IsRecordingUndo(nCmdMode);
  // A block of cells too large for undo needs the user's consent. With it the change goes on but
  // nothing is recorded; without it nothing is changed.
  if (bRecord && range.IsCells() && !GXRangeFitsUndo(range.bottom - range.top + 1, range.right - range.left + 1)) {
    if (!WndAskOkCancel("Operation is too large for the undo buffer. Do you want to continue?"))
      return FALSE;
    bRecord = FALSE;
  }
  CObArray* pOld = nullptr;
  if (bRecord) {
    pOld = new CObArray;
    ForEachStoredSlot(range, [&](ROWCOL r, ROWCOL c, int nSlotType) {
      CGXStyle style;
      // A slot without a style still adds a null, so that the position in the list keeps matching
      // the slot when the list is played back.
      pOld->Add(GetStyleRowCol(r, c, style, CGXStyle::modeCopy, nSlotType) ? style.Clone() : nullptr);
      return TRUE;
    });
  }
  // The data object's own recording is switched just for the time of the store, and its previous
  // state is put back afterwards.
  const BOOL bPrevDataUndo = EnableUndoCellsInfo(bRecord);
  BOOL bChanged = FALSE;
  int nIndex = 0;
  ForEachStoredSlot(range, [&](ROWCOL r, ROWCOL c, int nSlotType) {
    if (pStyle != nullptr) {
      // A cell takes the value as typed when SetValueRange stores it (value kind 1).
      bChanged |= StoreCellThroughControl(r, c, pStyle, nMode, nSlotType == 0 ? m_nStoreValueKind : nSlotType);
      return TRUE;
    }
    // A list shorter than the range ends the walk, and the remaining slots stay as they are.
    if (nIndex >= pSaved->GetSize())
      return FALSE;
    const CGXStyle* pOldStyle = static_cast<const CGXStyle*>(pSaved->GetAt(nIndex++));
    bChanged |= StoreCellThroughControl(r, c, pOldStyle, CGXStyle::modeCopy, nSlotType);
    return TRUE;
  });
  EnableUndoCellsInfo(bPrevDataUndo);
  // Nothing was stored, so the saved styles and whatever the data object recorded are thrown away
  // rather than left for the next command.
  if (!bChanged) {
    GXFreeStyleArray(pOld);
    if (bRecord)
      DropUndoCellsInfo();
    return FALSE;
  }
  SetModified(TRUE);
  UpdateStyleRange(range, flags);
  RecalcAfterChange(flags);
  if (IsSendingHints())
    m_pUpdateHintImp->HintUpdateStyleRange(this, range, flags);
  if (pOld != nullptr) {
    CGXCommand* pCmd = m_pUndoImp->CreateSetStyleRangeCmd(range, nType, pOld);
    // The list belongs to the command once there is one; otherwise it is freed here.
    if (pCmd == nullptr)
      GXFreeStyleArray(pOld);
    const BOOL bCells = range.IsCells();
    RecordCommand(pCmd, nCmdMode, bCells ? range.top : 0, bCells ? range.left : 0);
  }
  return TRUE;
}

// A cell's style goes through the control that will show it (the new style's, else the cell's), so
// that a control can turn the style into its own form (a rich text cell keeps its formatting in the
// value) and bring its editor up to date; rows, columns and the table go straight to the data object.
BOOL CGXGridCore::StoreCellThroughControl(ROWCOL nRow, ROWCOL nCol, const CGXStyle* pStyle, int nMode, int nType) {
  if (nRow == 0 || nCol == 0 || nType == -1)
    return StoreStyleRowCol(nRow, nCol, pStyle, nMode, nType);
  // The composed style is taken before the store, so the control sees the cell as it was. It comes
  // from CreateStyle and has to go back through RecycleStyle.
  CGXStyle* pCellStyle = CreateStyle();
  ComposeStyleRowCol(nRow, nCol, *pCellStyle);
  const BOOL bOwnId = pStyle != nullptr && pStyle->GetInclude(CGXStyle::gxControl);
  CGXControl* pControl = GetRegisteredControl(bOwnId ? *pStyle : *pCellStyle);
  const BOOL bStored = pControl != nullptr ? pControl->StoreStyle(nRow, nCol, pStyle, nMode, nType, pCellStyle)
                                           : StoreStyleRowCol(nRow, nCol, pStyle, nMode, nType);
  RecycleStyle(pCellStyle);
  if (IsCurrentCell(nRow, nCol))
    FreeCurrentCellStyle();
  return bStored;
}

void CGXGridCore::UpdateStyleRange(const CGXCellRange& range, UINT flags) {
  // Changed values may make or break merged cells there and next to it.
  DelayMergeCells(range);
  RefreshFloatCells(range);
  // Only the drawing is skipped for a locked or invisible grid. The merged and floating cells were
  // already told of the change above, so their spans are right when drawing resumes.
  if (m_pParam != nullptr && !m_pParam->m_bLockUpdate && WndIsVisible())
    RedrawRowCol(range, flags);
}

BOOL CGXGridCore::GetStyleRowCol(ROWCOL nRow, ROWCOL nCol, CGXStyle& style, int nMode, int nType) const {
  return m_pParam != nullptr && m_pParam->GetData() != nullptr &&
         m_pParam->GetData()->GetStyleRowCol(nRow, nCol, style, nMode, nType);
}

CString CGXGridCore::ReadStoredCellValue(ROWCOL nRow, ROWCOL nCol) const {
  // Asks the data object directly and does not go through the composer as GetValueRowCol does, so
  // nothing from row, column or base styles is mixed in here.
  CGXStyle style;
  GetStyleRowCol(nRow, nCol, style, CGXStyle::modeOverride, 0);
  return style.GetValue();
}

// Copies the cells row by row, with null for a cell that has no style, so the position alone tells
// the cell. A range beyond the undo limit gives an empty list. The copies belong to the caller.
std::vector<CGXStyle*> CGXGridCore::CopyStyleRange(const CGXCellRange& range) const {
  std::vector<CGXStyle*> styles;
  if (!GXRangeFitsUndo(range.bottom - range.top + 1, range.right - range.left + 1))
    return styles;
  for (ROWCOL r = range.top; r <= range.bottom; ++r)
    for (ROWCOL c = range.left; c <= range.right; ++c) {
      CGXStyle style;
      styles.push_back(GetStyleRowCol(r, c, style) ? style.Clone() : nullptr);
    }
  return styles;
}

// The reverse command copies the old contents before the change and is filed after it, so that a
// command that cannot be filed can still take the change back.
BOOL CGXGridCore::ChangeStylesMap(const CGXStylesMap& map, UINT flags, int nCmdMode) {
  if (m_pParam == nullptr || m_pParam->GetStylesMap() == nullptr || (m_pParam->m_bLockReadOnly && IsReadOnly()))
    return FALSE;
  CGXCommand* pCmd =
      IsRecordingUndo(nCmdMode) ? m_pUndoImp->CreateChangeStylesMapCmd(*m_pParam->GetStylesMap()) : nullptr;
  *m_pParam->GetStylesMap() = map;
  SetModified(TRUE);
  UpdateStylesMap(flags);
  if (IsSendingHints())
    m_pUpdateHintImp->HintUpdateStylesMap(this, flags);
  RecordCommand(pCmd, nCmdMode, 0, 0);
  return TRUE;
}

BOOL CGXGridCore::ChangeProperties(const CGXProperties& properties, UINT flags, int nCmdMode) {
  if (m_pParam == nullptr || m_pParam->GetProperties() == nullptr || (m_pParam->m_bLockReadOnly && IsReadOnly()))
    return FALSE;
  // Made before the assignment below, since it has to copy the old properties. It is null when
  // nothing is being recorded, and RecordCommand is called in that case too.
  CGXCommand* pCmd =
      IsRecordingUndo(nCmdMode) ? m_pUndoImp->CreateChangePropertiesCmd(*m_pParam->GetProperties()) : nullptr;
  *m_pParam->GetProperties() = properties;
  SetModified(TRUE);
  UpdateProperties(flags);
  if (IsSendingHints())
    m_pUpdateHintImp->HintUpdateProperties(this, flags);
  RecordCommand(pCmd, nCmdMode, 0, 0);
  return TRUE;
}

void CGXGridCore::UpdateStylesMap(UINT flags) {
  // The base styles come first: ComputeDefaultSizes reads the standard style's font from the
  // composer and would otherwise measure the old one.
  m_composer.RefreshBaseStyles();
  ComputeDefaultSizes();
  Redraw(flags);
}

void CGXGridCore::UpdateProperties(UINT flags) { Redraw(flags); }

// Merges into the style object that is in the map, so everything that refers to this base style
// sees the change without being rewritten. The lookup comes first: an unknown id fails before
// anything is recorded or changed.
BOOL CGXGridCore::ChangeBaseStyle(WORD nId, const CGXStyle& style, int nMode, UINT flags, int nCmdMode) {
  if (m_pParam == nullptr || m_pParam->GetStylesMap() == nullptr || (m_pParam->m_bLockReadOnly && IsReadOnly()))
    return FALSE;
  CGXStyle* pBase = nullptr;
  if (!m_pParam->GetStylesMap()->LookupStyle(nId, pBase) || pBase == nullptr)
    return FALSE;
  CGXCommand* pCmd = nullptr;
  if (IsRecordingUndo(nCmdMode) && m_bInitDone) {
    UINT nResourceId = 0;
    LPCTSTR pszName = m_pParam->GetStylesMap()->GetStyleName(nId, nResourceId);
    // Copies the base style as it is before the merge, together with its name, or an empty name if
    // the map has none.
    pCmd = m_pUndoImp->CreateChangeBaseStyleCmd(nId, *pBase, pszName != nullptr ? pszName : "");
  }
  pBase->MergeStyle(style, nMode);
  SetModified(TRUE);
  UpdateBaseStyle(nId, flags);
  if (IsSendingHints())
    m_pUpdateHintImp->HintUpdateBaseStyle(this, nId, flags);
  RecordCommand(pCmd, nCmdMode, 0, 0);
  return TRUE;
}

void CGXGridCore::UpdateBaseStyle(WORD nId, UINT flags) {
  (void)nId;
  // Before the set-up is done there is nothing to refresh; InitialSetUp hands the parameter object
  // to the composer and computes the sizes itself.
  if (!m_bInitDone)
    return;
  m_composer.RefreshBaseStyles();
  ComputeDefaultSizes();
  Redraw(flags);
}

// A reference cannot stand for a missing style, so an unknown id or a missing map throws. The
// reference leads into the styles map, so a later ChangeBaseStyle shows through it.
const CGXStyle& CGXGridCore::GetBaseStyle(WORD nId) const {
  const CGXStyle* pStyle = nullptr;
  if (m_pParam == nullptr || m_pParam->GetStylesMap() == nullptr ||
      !m_pParam->GetStylesMap()->LookupStyle(nId, pStyle) || pStyle == nullptr)
    AfxThrowNotSupportedException();
  return *pStyle;
}

const CGXStyle& CGXGridCore::GetStandardStyle() const {
  if (m_pParam == nullptr || m_pParam->GetStylesMap() == nullptr)
    AfxThrowNotSupportedException();
  return GetBaseStyle(m_pParam->GetStylesMap()->m_nStandardStyleId);
}

// The grid owns the controls: one that is replaced under its id is deleted here, and the rest in
// FreeObjects. As FreeObjects deletes entry by entry, the same object must not be registered under
// two ids. The first control registered becomes the default even without bDefault.
void CGXGridCore::RegisterControl(UINT nId, CGXControl* pControl, BOOL bDefault) {
  auto it = m_controls.find(nId);
  if (it != m_controls.end() && it->second != pControl) {
    if (m_pCurrentControl == it->second)
      m_pCurrentControl = nullptr;
    delete it->second;
  }
  if (it != m_controls.end() && m_pDefaultControl == it->second)
    m_pDefaultControl = nullptr;
  m_controls[nId] = pControl;
  if (bDefault || m_pDefaultControl == nullptr)
    m_pDefaultControl = pControl;
}

BOOL CGXGridCore::SetValueRange(const CGXCellRange& range, LPCTSTR pszValue, UINT flags) {
  CGXStyle style;
  style.SetValue(pszValue);
  // Puts the value kind back on every way out, also when the store throws. SetStyleRangeEx reads
  // m_nStoreValueKind for each cell, so a kind left at 1 would change how later, ordinary style
  // changes are stored.
  struct ValueKindScope {
    int& n;
    int nOld;
    ~ValueKindScope() { n = nOld; }
  } scope{m_nStoreValueKind, m_nStoreValueKind};
  m_nStoreValueKind = 1;
  return SetStyleRange(range, style, CGXStyle::modeOverride, flags);
}

CString CGXGridCore::GetValueRowCol(ROWCOL nRow, ROWCOL nCol) const { return m_composer.ReadCellValue(nRow, nCol); }

// --- redrawing --------------------------------------------------------------------------------------

void CGXGridCore::Redraw(UINT flags) {
  // The caches are dropped even if the flags ask for no drawing, so a call with 0 still makes the
  // next drawing start afresh. The scroll bars are brought up to date before the grid is
  // invalidated.
  ResetVisibleCache();
  FreeObjectCache();
  if (flags & (GX_INVALIDATE | GX_UPDATENOW | GX_SMART)) {
    UpdateScrollState(FALSE, FALSE);
    CRect r = GetGridRect();
    WndInvalidateRect(&r, TRUE);
    if (flags & GX_UPDATENOW)
      WndUpdateWindow();
  }
}

void CGXGridCore::RecalcAfterChange(UINT flags) {
  CGXData* pData = m_pParam != nullptr ? m_pParam->GetData() : nullptr;
  if (pData == nullptr)
    return;
  // The recalculation always runs once there is data; a lock or an invisible window only stops the
  // redraw that follows. That redraw looks at the cells on the screen alone and not at the whole
  // table.
  pData->Recalc(FALSE);
  if (m_pParam->m_bLockUpdate || !WndIsVisible() || GetRowCount() == 0 || GetColCount() == 0)
    return;
  // The frozen rows (columns) and the scrolled ones from the top row (left column) on.
  std::vector<ROWCOL> rows, cols;
  const ROWCOL nLastRow = std::min(GetLastVisibleRow(), GetRowCount());
  const ROWCOL nLastCol = std::min(GetLastVisibleCol(), GetColCount());
  // With 2 frozen rows, top row 10 and last visible row 20 the list holds rows 1, 2 and 10..20.
  // Rows 3..9 are scrolled out and are not asked for.
  for (ROWCOL r = 1; r <= GetFrozenRows() && r <= nLastRow; ++r)
    rows.push_back(r);
  for (ROWCOL r = std::max(m_nTopRow, GetFrozenRows() + 1); r <= nLastRow; ++r)
    rows.push_back(r);
  for (ROWCOL c = 1; c <= GetFrozenCols() && c <= nLastCol; ++c)
    cols.push_back(c);
  for (ROWCOL c = std::max(m_nLeftCol, GetFrozenCols() + 1); c <= nLastCol; ++c)
    cols.push_back(c);
  // Repaints cell by cell just what the data object flags as updated by the recalculation.
  for (ROWCOL r : rows)
    for (ROWCOL c : cols)
      if (pData->GetUpdateFlag(r, c))
        RedrawRowCol(CGXCellRange(r, c, r, c), flags);
}

void CGXGridCore::RedrawRowCol(const CGXCellRange& rangeIn, UINT flags) {
  if (!(flags & (GX_INVALIDATE | GX_UPDATENOW | GX_SMART)))
    return;
  CGXCellRange range = rangeIn;
  const ROWCOL nRows = GetRowCount(), nCols = GetColCount();
  if (range.IsRows() || range.IsTable()) {
    range.left = 0;
    range.right = nCols;
  }
  if (range.IsCols() || range.IsTable()) {
    range.top = 0;
    range.bottom = nRows;
  }
  // Covered areas the range meets are drawn whole.
  if (m_pParam != nullptr) {
    for (POSITION pos = m_pParam->m_coveredCells.GetHeadPosition(); pos != nullptr;) {
      const CGXCellRange* p = m_pParam->m_coveredCells.GetRangeAt(pos);
      m_pParam->m_coveredCells.GetNext(pos);
      CGXCellRange cut;
      const CGXCellRange cells(range.top, range.left, range.bottom, range.right);
      if (cut.IntersectRanges(*p, cells))
        range.UnionRanges(cells, *p);
    }
  }
  // The end is limited to the real counts and the result cut to the grid. A range that is scrolled
  // out gives an empty rectangle, and then nothing is invalidated.
  CRect rect = RangeToClientRect(range.top, range.left, std::min(range.bottom, nRows), std::min(range.right, nCols));
  const CRect grid = GetGridRect();
  rect.IntersectRect(&rect, &grid);
  if (!rect.IsRectEmpty()) {
    WndInvalidateRect(&rect, FALSE);
    if (flags & GX_UPDATENOW)
      WndUpdateWindow();
  }
}

// --- scrolling --------------------------------------------------------------------------------------

ROWCOL CGXGridCore::CalcLastTopRow() const { return CalcLastOrigin(gxRowAxis); }

ROWCOL CGXGridCore::CalcLastLeftCol() const { return CalcLastOrigin(gxColAxis); }

// The furthest line the view can start with while the last line ends a full page. If at most one
// line can scroll, that is simply the first one after the frozen part.
ROWCOL CGXGridCore::CalcLastOrigin(GXAxis a) const {
  const ROWCOL nCount = AxisCount(a), f = AxisFrozen(a);
  if (nCount <= f + 1)
    return f + 1;
  return FirstLineOfPageEndingAt(a, nCount, f + 1);
}

// The first line of a page of the scrolling part that ends with nLast, no earlier than nFirst.
ROWCOL CGXGridCore::FirstLineOfPageEndingAt(GXAxis a, ROWCOL nLast, ROWCOL nFirst) const {
  const LONG nAvail = GridExtent(a) - SumLineSizes(a, 0, AxisFrozen(a));
  ROWCOL n = nLast;
  LONG nSum = AxisSize(a, nLast);
  while (n > nFirst && nSum + AxisSize(a, n - 1) <= nAvail) {
    --n;
    nSum += AxisSize(a, n);
  }
  return n;
}

BOOL CGXGridCore::ScrollToTopRow(ROWCOL nRow) { return ScrollToOrigin(gxRowAxis, nRow); }

BOOL CGXGridCore::ScrollToLeftCol(ROWCOL nCol) { return ScrollToOrigin(gxColAxis, nCol); }

// All scrolling ends here. It limits the line, asks the changing hook, moves the origin, shifts or
// repaints the pixels, sets the scroll bar and calls the scrolled hook. FALSE means that the
// origin did not move.
BOOL CGXGridCore::ScrollToOrigin(GXAxis a, ROWCOL nLine) {
  const BOOL bRows = a == gxRowAxis;
  const ROWCOL f = AxisFrozen(a);
  ROWCOL& nOrigin = AxisOrigin(a);
  nLine = std::max(nLine, f + 1);
  // The upper limit is the last origin or the present one, whichever is further. With a last
  // origin of 9 and a present one of 12, a request for 15 becomes 12 and nothing happens, instead
  // of a scroll forward jumping back.
  nLine = std::min(nLine, std::max(CalcLastOrigin(a), nOrigin));
  if (nLine == nOrigin)
    return FALSE;
  SpareYOperationJ(0, 0, 1, 0);
  if (!(bRows ? OnTopRowChanging(nLine) : OnLeftColChanging(nLine)))
    return FALSE;
  ResetVisibleCache();
  // A copy is needed, because nOrigin is a reference to the member that is overwritten below,
  // while the direction is still to be worked out.
  const ROWCOL nOld = nOrigin;
  const LONG nDistance =
      nLine > nOld ? SumLineSizes(a, nOld, nLine - 1, 0x7FFFFFF) : SumLineSizes(a, nLine, nOld - 1, 0x7FFFFFF);
  CRect area = GetGridRect();
  if (bRows)
    area.top = std::min(area.bottom, area.top + (int)SumLineSizes(a, 0, f));
  else
    area.left = std::min(area.right, area.left + (int)SumLineSizes(a, 0, f));
  // An active editor is hidden before the pixels move, so that its window is not carried along.
  if (m_bActiveCell && m_pCurrentControl != nullptr && m_pCurrentControl->IsActive())
    m_pCurrentControl->HideWindowForUpdate();
  // A frame handle that does not sit at the range's bottom-right corner comes off before the
  // pixels move and goes back on once they have.
  HideExcelLikeFrame();
  nOrigin = nLine;
  // If part of the old picture stays visible it is shifted: going from row 5 to row 8 with rows of
  // 20 moves the contents by -60. From a full area's distance on nothing can be reused, and the
  // area is repainted.
  if (nDistance < (bRows ? area.Height() : area.Width())) {
    const int nShift = nLine > nOld ? -(int)nDistance : (int)nDistance;
    ScrollWindowContents(bRows ? 0 : nShift, bRows ? nShift : 0, area);
  } else {
    WndInvalidateRect(&area, TRUE);
  }
  SetScrollPos(bRows ? GX_SBVERT : GX_SBHORZ, nLine, TRUE);
  // Back at the first scrollable line, a bar shown only when needed may have to go.
  if ((GetScrollBarMode(bRows ? GX_SBVERT : GX_SBHORZ) & GX_SBAUTOMATIC) && nLine == f + 1)
    UpdateScrollState(TRUE, FALSE);
  if (bRows)
    OnRowsScrolled();
  else
    OnColsScrolled();
  HideExcelLikeFrame();
  return TRUE;
}

BOOL CGXGridCore::DoScroll(int nDirection, ROWCOL nCount) {
  // The cached last visible line is dropped before the distance is worked out. The window is
  // updated at once only if something moved, and an unknown direction answers FALSE.
  ResetVisibleCache();
  BOOL bScrolled = FALSE;
  switch (nDirection) {
    case GX_UP:
    case GX_LEFT:
      bScrolled = ScrollLinesBack(nDirection == GX_UP ? gxRowAxis : gxColAxis, nCount);
      break;
    case GX_DOWN:
    case GX_RIGHT:
      bScrolled = ScrollLinesForward(nDirection == GX_DOWN ? gxRowAxis : gxColAxis, nCount);
      break;
    default:
      break;
  }
  if (bScrolled)
    WndUpdateWindow();
  return bScrolled;
}

// Hidden lines are passed over and not counted.
BOOL CGXGridCore::ScrollLinesBack(GXAxis a, ROWCOL nCount) {
  // From top row 10 with row 8 hidden, going back 2 counts row 9, passes row 8 and counts row 7,
  // so the new top row is 7. The walk ends at the first scrollable line even if the count is not
  // used up.
  const ROWCOL f = AxisFrozen(a);
  ROWCOL n = AxisOrigin(a);
  while (nCount > 0 && n > f + 1) {
    --n;
    if (AxisSize(a, n) > 0)
      --nCount;
  }
  return ScrollToOrigin(a, n);
}

BOOL CGXGridCore::ScrollLinesForward(GXAxis a, ROWCOL nCount) {
  // Counts the lines that leave the view. From top row 5 with row 6 hidden, a count of 1 is used
  // up by row 5; the second loop then steps over row 6, so that the view starts with row 7, a row
  // that can be seen.
  const ROWCOL nLast = CalcLastOrigin(a);
  ROWCOL n = AxisOrigin(a);
  while (nCount > 0 && n < nLast) {
    if (AxisSize(a, n) > 0)
      --nCount;
    ++n;
  }
  while (n < nLast && AxisSize(a, n) == 0)
    ++n;
  return ScrollToOrigin(a, n);
}

BOOL CGXGridCore::ScrollCellInView(ROWCOL nRow, ROWCOL nCol, UINT flags, BOOL bWithFloated) {
  if (!m_bInitDone)
    return FALSE;
  const ROWCOL fr = GetFrozenRows(), fc = GetFrozenCols();
  // A frozen cell whose span reaches into the scrolling part is brought in by that part's first line.
  auto keepSpanInView = [&](const CGXCellRange& span) {
    if (span.bottom > fr && nRow <= fr)
      nRow = fr + 1;
    if (span.right > fc && nCol <= fc)
      nCol = fc + 1;
  };
  CGXCellRange covered;
  if (GetCoveredCellsRange(nRow, nCol, covered))
    keepSpanInView(covered);
  CGXCellRange floated;
  if (bWithFloated && GetFloatedCells(nRow, nCol, floated) != nullptr)
    keepSpanInView(floated);
  // Both axes are scrolled in any case: |= evaluates its right side even when the first call
  // already moved something, where || would skip it.
  BOOL bScrolled = ScrollLineInView(gxRowAxis, nRow);
  bScrolled |= ScrollLineInView(gxColAxis, nCol);
  if (flags & (GX_UPDATENOW | GX_SMART))
    WndUpdateWindow();
  return bScrolled;
}

// Scrolls as little as needed. Frozen lines and lines past the end need nothing. A line before the
// origin becomes the origin, and one after the last visible line becomes the end of the page. A
// last line that is only partly visible counts as out of view.
BOOL CGXGridCore::ScrollLineInView(GXAxis a, ROWCOL nLine) {
  const ROWCOL f = AxisFrozen(a);
  if (nLine <= f || nLine > AxisCount(a))
    return FALSE;
  if (nLine < AxisOrigin(a))
    return ScrollToOrigin(a, nLine);
  BOOL bPartial = FALSE;
  const ROWCOL nLast = GetLastVisibleLine(a, &bPartial);
  if (nLine < nLast || (nLine == nLast && !bPartial))
    return FALSE;
  return ScrollToOrigin(a, FirstLineOfPageEndingAt(a, nLine, std::max<ROWCOL>(f + 1, 2)));
}

int CGXGridCore::GetScrollBarMode(int nBar) const {
  if (nBar == GX_SBVERT)
    return m_nVScrollMode;
  if (nBar == GX_SBHORZ)
    return m_nHScrollMode;
  // Asking for both bars at once gives 0, as each has its own mode. A mode of 0 also means that
  // SetScrollRange and SetScrollPos leave the bar alone.
  return 0;
}

void CGXGridCore::SetScrollBarMode(int nBar, int nMode, BOOL bUpdate) {
  if (nBar == GX_SBVERT || nBar == GX_SBBOTH)
    m_nVScrollMode = nMode;
  if (nBar == GX_SBHORZ || nBar == GX_SBBOTH)
    m_nHScrollMode = nMode;
  if (!bUpdate)
    return;
  // Mode 0 hides the bar and GX_SBALWAYS shows it right away. For an automatic bar the decision
  // depends on the counts and the origin, so it is left to UpdateScrollState.
  if (nMode == 0)
    ShowScrollBar(nBar, FALSE);
  else if (nMode & GX_SBALWAYS)
    ShowScrollBar(nBar, TRUE);
  else if (nMode & GX_SBAUTOMATIC)
    UpdateScrollState(TRUE, FALSE);
}

void CGXGridCore::SetScrollRange(int nBar, int nMin, ROWCOL nMax, BOOL bRedraw) {
  const int nMode = GetScrollBarMode(nBar);
  if (nMode == 0)
    return;
  GXSCROLLINFO info;
  info.fMask = GX_SIF_ALL;
  const BOOL bRead = WndGetScrollInfo(nBar, info);
  // Scales large tables down so that the bar's end stays within 32767: an end of 100000 gives the
  // factor 100000 / 32767 + 1 = 4 and a bar that ends at 25000. The factor is kept per bar,
  // because the positions have to be scaled back by it.
  const ROWCOL nFactor = nMax / 32767 + 1;
  (nBar == GX_SBVERT ? m_nVScrollFactor : m_nHScrollFactor) = nFactor;
  // A proportional bar runs to the last line, its thumb as long as the lines a page past the last
  // origin holds. A bar without scroll information has no page to show it with.
  UINT nPage = 0;
  if ((nMode & GX_SBPROPORTIONAL) && bRead) {
    const ROWCOL nCount = nBar == GX_SBVERT ? GetRowCount() : GetColCount();
    // With 100 rows and a last origin of 91 the page is 101 - 91 = 10 and the bar's end is raised
    // to 100. A window's scroll bar lets the thumb go as far as end - page + 1, which is 91 again.
    nPage = nCount + 1 > nMax ? (UINT)((nCount + 1 - nMax) / nFactor) : 0;
    nMax = std::max(nCount, nMax);
  }
  info.fMask = GX_SIF_RANGE | GX_SIF_PAGE;
  info.nMax = (int)(nMax / nFactor);
  info.nMin = nMin;
  info.nPage = nPage;
  // An end before the start would be an invalid range, so it shrinks to a single position.
  if (info.nMax < info.nMin) {
    info.nMin = info.nMax;
    info.nPage = 1;
  }
  // A bar that gives or takes no scroll information gets the plain range call, which knows nothing
  // of a page.
  if (!bRead || !WndSetScrollInfo(nBar, info, bRedraw))
    WndSetScrollRange(nBar, info.nMin, info.nMax, bRedraw);
}

int CGXGridCore::SetScrollPos(int nBar, ROWCOL nPos, BOOL bRedraw) {
  if (GetScrollBarMode(nBar) == 0)
    return 0;
  const ROWCOL nFactor = GetScrollFactor(nBar);
  const int nOld = WndGetScrollPos(nBar);
  WndSetScrollPos(nBar, (int)((nPos < nFactor ? 0 : nPos) / nFactor), bRedraw);
  return (int)((ROWCOL)nOld * nFactor);
}

ROWCOL CGXGridCore::GetScrollPos(int nBar) const { return (ROWCOL)WndGetScrollPos(nBar) * GetScrollFactor(nBar); }

void CGXGridCore::GetScrollRange(int nBar, ROWCOL& nMin, ROWCOL& nMax) const {
  int nLo = 0, nHi = 0;
  WndGetScrollRange(nBar, nLo, nHi);
  // A bar's ends are never below 0 as the engine sets them; one that a window reports below it
  // counts as 0 rather than wrapping round to a huge row.
  const ROWCOL nFactor = GetScrollFactor(nBar);
  nMin = (ROWCOL)std::max(nLo, 0) * nFactor;
  nMax = (ROWCOL)std::max(nHi, 0) * nFactor;
}

void CGXGridCore::UpdateScrollState(BOOL bRedrawNow, BOOL bOnlyIfCountsChanged) {
  // Does nothing before the set-up is done, under either lock, or when called from within itself.
  // The last case matters because showing or hiding a bar changes the client area, which can lead
  // back here.
  if (!m_bInitDone || m_bInUpdateScroll || m_nLockScroll != 0 || m_pParam == nullptr || m_pParam->m_bLockUpdate)
    return;
  if (m_nVScrollMode == 0 && m_nHScrollMode == 0)
    return;
  CRect client;
  WndGetClientRect(client);
  if (client.IsRectEmpty())
    return;
  const ROWCOL nRows = m_nVScrollMode != 0 ? GetRowCount() : 0, nCols = m_nHScrollMode != 0 ? GetColCount() : 0;
  // Compares with the counts kept at the end of the last full run, so a caller can cheaply ask for
  // an update only when lines have come or gone.
  if (bOnlyIfCountsChanged && nRows == m_nScrollBarRows && nCols == m_nScrollBarCols)
    return;
  ResetVisibleCache();
  const ROWCOL fr = GetFrozenRows() + 1, fc = GetFrozenCols() + 1;
  // A proportional bar has no room for an origin past the last one that fills the window (the
  // window grew, or lines went): the origin comes back to it.
  if ((m_nVScrollMode & GX_SBPROPORTIONAL) && fr < m_nTopRow && CalcLastTopRow() < m_nTopRow) {
    SetTopRow(CalcLastTopRow(), GX_UPDATENOW);
    WndUpdateWindow();
  }
  if ((m_nHScrollMode & GX_SBPROPORTIONAL) && fc < m_nLeftCol && CalcLastLeftCol() < m_nLeftCol) {
    SetLeftCol(CalcLastLeftCol(), GX_UPDATENOW);
    WndUpdateWindow();
  }
  m_bInUpdateScroll = TRUE;
  // The proportional flag is taken out of the modes here, because it says how the thumb looks and
  // not whether the bar is shown; SetScrollRange reads it from the full mode by itself.
  struct Bar {
    int nBar;
    int nMode;
    ROWCOL nFirst, nLast, nPos;
  } bars[2] = {{GX_SBVERT, m_nVScrollMode & ~GX_SBPROPORTIONAL, fr, CalcLastTopRow(), m_nTopRow},
               {GX_SBHORZ, m_nHScrollMode & ~GX_SBPROPORTIONAL, fc, CalcLastLeftCol(), m_nLeftCol}};
  for (const Bar& b : bars) {
    if (b.nMode == 0) {
      ShowScrollBar(b.nBar, FALSE);
      continue;
    }
    SetScrollRange(b.nBar, (int)b.nFirst, b.nLast, b.nMode == GX_SBDISABLE);
    SetScrollPos(b.nBar, b.nPos, b.nMode == GX_SBDISABLE);
    // An automatic bar goes away only when the view starts at the first scrollable line and there
    // is nowhere to scroll. With first and last origin 1 it is hidden at position 1 but kept at
    // position 3, so that the user can still get back.
    if (b.nMode & GX_SBALWAYS)
      ShowScrollBar(b.nBar, TRUE);
    else if (b.nMode & GX_SBAUTOMATIC)
      ShowScrollBar(b.nBar, !(b.nPos == b.nFirst && b.nLast <= b.nFirst));
  }
  if (!bRedrawNow)
    WndUpdateWindow();
  m_bInUpdateScroll = FALSE;
  m_nScrollBarRows = nRows;
  m_nScrollBarCols = nCols;
}

BOOL CGXGridCore::HandleVerticalScroll(UINT nCode, UINT nPos) { return HandleScroll(gxRowAxis, nCode, nPos); }

BOOL CGXGridCore::HandleHorizontalScroll(UINT nCode, UINT nPos) { return HandleScroll(gxColAxis, nCode, nPos); }

BOOL CGXGridCore::HandleScroll(GXAxis a, UINT nCode, UINT nPos) {
  if (!m_bInitDone)
    return FALSE;
  const BOOL bRows = a == gxRowAxis;
  const ROWCOL nCount = AxisCount(a), f = AxisFrozen(a);
  // With at most one scrollable line there is nothing to do, but the message still counts as
  // handled.
  if (nCount == 0 || nCount <= f + 1)
    return TRUE;
  const int nBack = bRows ? GX_UP : GX_LEFT, nForward = bRows ? GX_DOWN : GX_RIGHT;
  switch (nCode) {
    case GX_SB_LINEUP:
      DoScroll(nBack, 1);
      break;
    case GX_SB_LINEDOWN:
      DoScroll(nForward, 1);
      break;
    case GX_SB_PAGEUP: {
      // Counts the lines before the origin that fit whole into the scrolling part: with 100 pixels
      // and rows of 30 the sums are 30, 60, 90 and 120, so 3 rows. If not even one fits, it still
      // goes back by one, so that a very tall line cannot block paging.
      const LONG nAvail = GridExtent(a) - SumLineSizes(a, 0, f);
      ROWCOL n = 0;
      LONG nSum = 0;
      for (ROWCOL nLine = AxisOrigin(a); nLine > f + 1;) {
        --nLine;
        nSum += AxisSize(a, nLine);
        if (nSum > nAvail)
          break;
        ++n;
      }
      DoScroll(nBack, std::max<ROWCOL>(n, 1));
      break;
    }
    case GX_SB_PAGEDOWN: {
      // The last line on the screen, perhaps cut off, becomes the first of the next page, so
      // nothing is skipped. At least one line is gained, since a line that fills the whole page
      // would otherwise become its own successor.
      const ROWCOL nLast = CalcLastLineFromRect(a, GetGridRect());
      const ROWCOL nOrigin = AxisOrigin(a);
      if (nLast >= nOrigin)
        ScrollToOrigin(a, std::max(nLast, nOrigin + 1));
      break;
    }
    case GX_SB_THUMBTRACK:
      // While the thumb is dragged the view follows only if m_bThumbTrack is set; otherwise it
      // moves once, when the thumb is let go.
      if (!m_bThumbTrack)
        break;
      [[fallthrough]];
    case GX_SB_THUMBPOSITION: {
      const ROWCOL nFirst = f + 1;
      ScrollToOrigin(a, (std::max<ROWCOL>(nPos, nFirst) - nFirst) * GetScrollFactor(bRows ? GX_SBVERT : GX_SBHORZ) +
                            nFirst);
      break;
    }
    case GX_SB_TOP:
      // The two ends rely on the limits in ScrollToOrigin: 1 becomes the first line after the
      // frozen part, and the line count further down becomes the last origin that fills the page.
      ScrollToOrigin(a, 1);
      break;
    case GX_SB_BOTTOM:
      ScrollToOrigin(a, nCount);
      break;
    default:
      break;
  }
  return TRUE;
}

// --- inserting, removing and moving -----------------------------------------------------------------

BOOL CGXGridCore::StoreInsertRows(ROWCOL nAt, ROWCOL nCount) { return StoreInsertLines(gxRowAxis, nAt, nCount); }

BOOL CGXGridCore::StoreInsertCols(ROWCOL nAt, ROWCOL nCount) { return StoreInsertLines(gxColAxis, nAt, nCount); }

// Changes the data first and stops if that fails, so that nothing else is shifted for lines that
// do not exist. Then hidden states, sizes, selection and covered cells move along with their
// lines. There is neither undo nor drawing here; InsertLines adds both.
BOOL CGXGridCore::StoreInsertLines(GXAxis a, ROWCOL nAt, ROWCOL nCount) {
  if (m_pParam == nullptr || m_pParam->GetData() == nullptr || (m_pParam->m_bLockReadOnly && IsReadOnly()))
    return FALSE;
  const BOOL bRows = a == gxRowAxis;
  CGXData* pData = m_pParam->GetData();
  if (!(bRows ? pData->InsertRows(nAt, nCount) : pData->InsertCols(nAt, nCount)))
    return FALSE;
  SetModified(TRUE);
  FreeObjectCache();
  CGXGridParam& p = *m_pParam;
  if (m_pHideCellsImp != nullptr)
    bRows ? m_pHideCellsImp->InsertRows(this, nAt, nCount) : m_pHideCellsImp->InsertCols(this, nAt, nCount);
  (bRows ? p.m_rowHeights : p.m_colWidths).InsertKeys(nAt, nCount);
  if (bRows) {
    p.m_selection.InsertRows(nAt, nCount);
    p.m_coveredCells.InsertRows(nAt, nCount);
  } else {
    p.m_selection.InsertCols(nAt, nCount);
    p.m_coveredCells.InsertCols(nAt, nCount);
  }
  p.SyncCoveredCellPool();
  return TRUE;
}

BOOL CGXGridCore::StoreRemoveRows(ROWCOL nFrom, ROWCOL nTo) { return StoreRemoveLines(gxRowAxis, nFrom, nTo); }

BOOL CGXGridCore::StoreRemoveCols(ROWCOL nFrom, ROWCOL nTo) { return StoreRemoveLines(gxColAxis, nFrom, nTo); }

BOOL CGXGridCore::StoreRemoveLines(GXAxis a, ROWCOL nFrom, ROWCOL nTo) {
  if (m_pParam == nullptr || m_pParam->GetData() == nullptr || (m_pParam->m_bLockReadOnly && IsReadOnly()))
    return FALSE;
  const BOOL bRows = a == gxRowAxis;
  CGXData* pData = m_pParam->GetData();
  if (!(bRows ? pData->RemoveRows(nFrom, nTo) : pData->RemoveCols(nFrom, nTo)))
    return FALSE;
  SetModified(TRUE);
  FreeObjectCache();
  CGXGridParam& p = *m_pParam;
  if (m_pHideCellsImp != nullptr)
    bRows ? m_pHideCellsImp->RemoveRows(this, nFrom, nTo) : m_pHideCellsImp->RemoveCols(this, nFrom, nTo);
  (bRows ? p.m_rowHeights : p.m_colWidths).RemoveKeys(nFrom, nTo);
  // Read after the data object has removed the lines, so the selection and the covered areas are
  // given the new count and not the old one.
  const ROWCOL nCount = AxisCount(a);
  if (bRows) {
    p.m_selection.RemoveRows(nFrom, nTo, nCount);
    p.m_coveredCells.RemoveRows(nFrom, nTo, nCount);
  } else {
    p.m_selection.RemoveCols(nFrom, nTo, nCount);
    p.m_coveredCells.RemoveCols(nFrom, nTo, nCount);
  }
  p.SyncCoveredCellPool();
  return TRUE;
}

BOOL CGXGridCore::StoreMoveRows(ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest) {
  // Moving is the feature's work alone; without it the answer is FALSE and nothing moves.
  return m_pMoveRowsColsImp != nullptr && m_pMoveRowsColsImp->StoreMoveRows(this, nFrom, nTo, nDest, FALSE);
}

BOOL CGXGridCore::StoreMoveCols(ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest) {
  return m_pMoveRowsColsImp != nullptr && m_pMoveRowsColsImp->StoreMoveCols(this, nFrom, nTo, nDest, FALSE);
}

BOOL CGXGridCore::InsertRows(ROWCOL nAt, ROWCOL nCount, UINT flags, int nCmdMode, const CGXRemovedCells* pSaved) {
  return InsertLines(gxRowAxis, nAt, nCount, flags, nCmdMode, pSaved);
}

BOOL CGXGridCore::InsertCols(ROWCOL nAt, ROWCOL nCount, UINT flags, int nCmdMode, const CGXRemovedCells* pSaved) {
  return InsertLines(gxColAxis, nAt, nCount, flags, nCmdMode, pSaved);
}

// Inserts empty lines or, when undo passes pSaved, brings removed lines back with their sizes,
// cell styles and line styles. The saved contents go in before the update, so that the first
// drawing already shows them.
BOOL CGXGridCore::InsertLines(GXAxis a, ROWCOL nAt, ROWCOL nCount, UINT flags, int nCmdMode,
                              const CGXRemovedCells* pSaved) {
  // A value still being edited is stored first, while its cell has its old position. If that
  // fails, nothing is inserted.
  if (m_pParam == nullptr || nCount == 0 || !CommitCurrentCell())
    return FALSE;
  const BOOL bRows = a == gxRowAxis;
  const ExcelLikeFrameGuard frameGuard(this);
  CGXLongOperation op;
  op.SetStatusText(GXGetAppState()->m_sText[bRows ? gxTextInsertRows : gxTextInsertCols], FALSE);
  const BOOL bRecord = IsRecordingUndo(nCmdMode);
  CObject* pInfo = nullptr;
  // The data object's undo information, if there is any, sits right behind the saved cells. For 2
  // removed rows with nOtherCount 4 the cells take entries 0..7 and the information is entry 8;
  // RemoveLines puts it there.
  if (pSaved != nullptr && pSaved->pCellStyles != nullptr &&
      pSaved->pCellStyles->GetSize() > (int)(nCount * pSaved->nOtherCount))
    pInfo = pSaved->pCellStyles->GetAt((int)(nCount * pSaved->nOtherCount));
  // The information is applied in two passes, here before the lines exist and again once they do;
  // the last argument tells the passes apart.
  if (pInfo != nullptr && m_pUndoImp != nullptr)
    ApplyUndoCellsInfo(pInfo, nCmdMode != gxRollback, 1);
  const BOOL bPrevDataUndo = EnableUndoCellsInfo(bRecord);
  const BOOL bStored = bRows ? StoreInsertRows(nAt, nCount) : StoreInsertCols(nAt, nCount);
  EnableUndoCellsInfo(bPrevDataUndo);
  if (!bStored) {
    if (bRecord)
      DropUndoCellsInfo();
    return FALSE;
  }
  if (pInfo != nullptr && m_pUndoImp != nullptr)
    ApplyUndoCellsInfo(pInfo, nCmdMode != gxRollback, 0);
  if (pSaved != nullptr) {
    if (pSaved->pSizes != nullptr)
      RestoreStoredSizes(bRows ? m_pParam->m_rowHeights : m_pParam->m_colWidths, nAt, nAt + nCount - 1,
                         pSaved->pSizes);
    // Cell j of line i is entry i * nOtherCount + j, so with 4 per line, cell 2 of the second line
    // is entry 6. Null entries were cells without a style and are left empty.
    for (ROWCOL i = 0; pSaved->pCellStyles != nullptr && i < nCount; ++i)
      for (ROWCOL j = 0; j < pSaved->nOtherCount; ++j) {
        const int nIndex = (int)(i * pSaved->nOtherCount + j);
        if (nIndex < pSaved->pCellStyles->GetSize() && pSaved->pCellStyles->GetAt(nIndex) != nullptr)
          StoreStyleRowCol(AxisRow(a, nAt + i, j), AxisCol(a, nAt + i, j),
                           static_cast<CGXStyle*>(pSaved->pCellStyles->GetAt(nIndex)), CGXStyle::modeCopy, 0);
      }
    // The styles of the lines themselves are kept apart, one per line, and are stored at position
    // 0 of the other axis with type -1.
    for (ROWCOL i = 0; pSaved->pLineStyles != nullptr && i < nCount && (int)i < pSaved->pLineStyles->GetSize(); ++i)
      if (pSaved->pLineStyles->GetAt((int)i) != nullptr)
        StoreStyleRowCol(AxisRow(a, nAt + i, 0), AxisCol(a, nAt + i, 0),
                         static_cast<CGXStyle*>(pSaved->pLineStyles->GetAt((int)i)), CGXStyle::modeCopy, -1);
  }
  if (bRows)
    UpdateInsertRows(nAt, nCount, flags);
  else
    UpdateInsertCols(nAt, nCount, flags);
  if (IsSendingHints())
    bRows ? m_pUpdateHintImp->HintInsertedRows(this, nAt, nCount, flags)
          : m_pUpdateHintImp->HintInsertedCols(this, nAt, nCount, flags);
  // The reverse of an insertion is the removal of the same lines: 3 rows inserted at 5 are undone
  // by removing rows 5..7.
  if (bRecord)
    RecordCommand(bRows ? m_pUndoImp->CreateRemoveRowsCmd(nAt, nAt + nCount - 1)
                        : m_pUndoImp->CreateRemoveColsCmd(nAt, nAt + nCount - 1),
                  nCmdMode, AxisRow(a, nAt, m_nTopRow), AxisCol(a, nAt, m_nLeftCol));
  return TRUE;
}

BOOL CGXGridCore::RemoveRows(ROWCOL nFrom, ROWCOL nTo, UINT flags, int nCmdMode) {
  return RemoveLines(gxRowAxis, nFrom, nTo, flags, nCmdMode);
}

BOOL CGXGridCore::RemoveCols(ROWCOL nFrom, ROWCOL nTo, UINT flags, int nCmdMode) {
  return RemoveLines(gxColAxis, nFrom, nTo, flags, nCmdMode);
}

// A removal whose store fails reports the failure and takes back the undo transaction it opened, so the
// undo list never holds a step that did nothing.
BOOL CGXGridCore::RemoveLines(GXAxis a, ROWCOL nFrom, ROWCOL nTo, UINT flags, int nCmdMode) {
  if (m_pParam == nullptr || nTo < nFrom || !CommitCurrentCell())
    return FALSE;
  const BOOL bRows = a == gxRowAxis;
  const ExcelLikeFrameGuard frameGuard(this);
  CGXLongOperation op;
  op.SetStatusText(GXGetAppState()->m_sText[gxTextGenUndo], FALSE);
  const BOOL bRecord = IsRecordingUndo(nCmdMode);
  const ROWCOL nCount = nTo - nFrom + 1;
  CGXRemovedCells saved;
  if (bRecord) {
    saved.nOtherCount = AxisCount(bRows ? gxColAxis : gxRowAxis) + 1;
    try {
      const BOOL bSaved =
          bRows ? m_pUndoImp->SaveRemovedRowCells(this, nFrom, nCount, saved.nOtherCount, &saved.pCellStyles,
                                                  &saved.pLineStyles, op)
                : m_pUndoImp->SaveRemovedColCells(this, nFrom, nCount, saved.nOtherCount, &saved.pCellStyles,
                                                  &saved.pLineStyles, op);
      if (!bSaved) {
        GXFreeStyleArray(saved.pCellStyles);
        GXFreeStyleArray(saved.pLineStyles);
        return FALSE;
      }
    } catch (CUserException* e) {
      // The user stopped the saving: the removal is abandoned.
      e->Delete();
      GXFreeStyleArray(saved.pCellStyles);
      GXFreeStyleArray(saved.pLineStyles);
      return FALSE;
    } catch (...) {
      // Anything else (memory running out) goes on to the caller, without what was saved so far.
      GXFreeStyleArray(saved.pCellStyles);
      GXFreeStyleArray(saved.pLineStyles);
      throw;
    }
    // Taken after the saving that can be stopped or throw, so the handlers above have no sizes to
    // free.
    saved.pSizes = SaveStoredSizes(bRows ? m_pParam->m_rowHeights : m_pParam->m_colWidths, nFrom, nTo);
  }
  // Opened only after the saving, so a removal given up there leaves no transaction to take back.
  // Other command modes open none, and for the same reason neither roll back nor commit one below.
  if (nCmdMode == gxDo)
    BeginTrans(GXGetAppState()->m_sText[bRows ? gxTextRemovingRows : gxTextRemovingCols]);
  const BOOL bPrevDataUndo = EnableUndoCellsInfo(bRecord);
  // The pixel sizes have to be read while the lines are still there; the update needs them to know
  // how far the rest moves up.
  const std::vector<int> oldPixels = VisibleLineSizes(a, nFrom, nTo);
  const BOOL bStored = bRows ? StoreRemoveRows(nFrom, nTo) : StoreRemoveCols(nFrom, nTo);
  EnableUndoCellsInfo(bPrevDataUndo);
  if (!bStored) {
    delete[] saved.pSizes;
    GXFreeStyleArray(saved.pCellStyles);
    GXFreeStyleArray(saved.pLineStyles);
    if (bRecord)
      DropUndoCellsInfo();
    if (nCmdMode == gxDo)
      Rollback();
    return FALSE;
  }
  // Lent to UpdateRemoveLines for the call and cleared after it, as the vector is local.
  m_pOldLineSizes = oldPixels.data();
  if (bRows)
    UpdateRemoveRows(nFrom, nTo, flags);
  else
    UpdateRemoveCols(nFrom, nTo, flags);
  m_pOldLineSizes = nullptr;
  if (IsSendingHints())
    bRows ? m_pUpdateHintImp->HintRemovedRows(this, nFrom, nTo, flags)
          : m_pUpdateHintImp->HintRemovedCols(this, nFrom, nTo, flags);
  if (bRecord) {
    // The data object's undo info rides behind the saved cells.
    if (CObject* pInfo = TakeUndoCellsInfo()) {
      if (saved.pCellStyles != nullptr) {
        // The array is set to exactly one more than the cells, and the information goes to the
        // place where InsertLines looks for it. Without a cell array nobody would hold it, so it
        // is deleted.
        saved.pCellStyles->SetSize((int)(nCount * saved.nOtherCount) + 1);
        saved.pCellStyles->SetAt((int)(nCount * saved.nOtherCount), pInfo);
      } else {
        delete pInfo;
      }
    }
    CGXCommand* pCmd = bRows ? m_pUndoImp->CreateInsertRowsCmd(nFrom, nCount, saved)
                             : m_pUndoImp->CreateInsertColsCmd(nFrom, nCount, saved);
    // Without a command nobody has taken over the saved contents, so they are freed here.
    if (pCmd == nullptr) {
      delete[] saved.pSizes;
      GXFreeStyleArray(saved.pCellStyles);
      GXFreeStyleArray(saved.pLineStyles);
    }
    RecordCommand(pCmd, nCmdMode, AxisRow(a, nFrom, m_nTopRow), AxisCol(a, nFrom, m_nLeftCol));
  }
  if (nCmdMode == gxDo)
    CommitTrans();
  return TRUE;
}

BOOL CGXGridCore::MoveRows(ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags, int nCmdMode) {
  return m_pMoveRowsColsImp != nullptr && m_pMoveRowsColsImp->MoveRows(this, nFrom, nTo, nDest, flags, nCmdMode);
}

BOOL CGXGridCore::MoveCols(ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags, int nCmdMode) {
  return m_pMoveRowsColsImp != nullptr && m_pMoveRowsColsImp->MoveCols(this, nFrom, nTo, nDest, flags, nCmdMode);
}

void CGXGridCore::UpdateInsertRows(ROWCOL nAt, ROWCOL nCount, UINT flags) {
  UpdateInsertLines(gxRowAxis, nAt, nCount, flags);
}

void CGXGridCore::UpdateInsertCols(ROWCOL nAt, ROWCOL nCount, UINT flags) {
  UpdateInsertLines(gxColAxis, nAt, nCount, flags);
}

void CGXGridCore::UpdateInsertLines(GXAxis a, ROWCOL nAt, ROWCOL nCount, UINT flags) {
  ResetVisibleCache();
  ROWCOL& nCurrent = AxisCurrent(a);
  // A current cell at or after the insertion keeps its contents by moving along: current row 5
  // becomes 7 when 2 rows are inserted at 3. nCurrent is a reference to the grid's own member, and
  // SyncCurrentLine passes the new value on.
  if (m_bActiveCell && nCurrent >= nAt) {
    nCurrent += nCount;
    SyncCurrentLine(a);
  }
  // An origin equal to the frozen count would start the scrolling part on a frozen line, so it
  // moves on by one. With the optimized update feature attached the origin is left alone here.
  if (m_pOptimizedUpdateImp == nullptr) {
    ROWCOL& nOrigin = AxisOrigin(a);
    if (nOrigin == AxisFrozen(a))
      ++nOrigin;
  }
  if (!m_pParam->m_bLockUpdate) {
    if (a == gxRowAxis)
      UpdateInsertedRows(nAt, nCount, flags);
    else
      UpdateInsertedCols(nAt, nCount, flags);
  }
}

void CGXGridCore::UpdateRemoveRows(ROWCOL nFrom, ROWCOL nTo, UINT flags) {
  UpdateRemoveLines(gxRowAxis, nFrom, nTo, flags);
}

void CGXGridCore::UpdateRemoveCols(ROWCOL nFrom, ROWCOL nTo, UINT flags) {
  UpdateRemoveLines(gxColAxis, nFrom, nTo, flags);
}

void CGXGridCore::UpdateRemoveLines(GXAxis a, ROWCOL nFrom, ROWCOL nTo, UINT flags) {
  ResetVisibleCache();
  ROWCOL& nCurrent = AxisCurrent(a);
  // If the current line itself was removed, there is no active cell any more and its control is
  // reset. A later one moves up by the number of lines removed: with rows 3..4 gone, current row 8
  // becomes 6.
  if (m_bActiveCell && nCurrent >= nFrom) {
    if (nCurrent <= nTo) {
      SetActiveCellState(FALSE, 0, 0);
      if (m_pCurrentControl != nullptr)
        m_pCurrentControl->Reset();
    } else {
      nCurrent -= nTo - nFrom + 1;
      SyncCurrentLine(a);
    }
  }
  if (m_pOptimizedUpdateImp == nullptr) {
    ROWCOL& nOrigin = AxisOrigin(a);
    // Keeps the origin on an existing line after the frozen ones. With 5 rows left and 1 frozen,
    // an origin of 9 becomes 5; with no rows left it becomes the first line after the frozen part.
    nOrigin = std::max(std::min(nOrigin, std::max<ROWCOL>(AxisCount(a), 1)), AxisFrozen(a) + 1);
  }
  if (!m_pParam->m_bLockUpdate) {
    if (a == gxRowAxis)
      UpdateRemovedRows(nFrom, nTo, m_pOldLineSizes, flags);
    else
      UpdateRemovedCols(nFrom, nTo, m_pOldLineSizes, flags);
  }
}

void CGXGridCore::UpdateMoveRows(ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags) {
  if (m_pMoveRowsColsImp != nullptr)
    m_pMoveRowsColsImp->UpdateMoveRows(this, nFrom, nTo, nDest, flags, FALSE);
}

void CGXGridCore::UpdateMoveCols(ROWCOL nFrom, ROWCOL nTo, ROWCOL nDest, UINT flags) {
  if (m_pMoveRowsColsImp != nullptr)
    m_pMoveRowsColsImp->UpdateMoveCols(this, nFrom, nTo, nDest, flags, FALSE);
}

// The parameter object and the cell's control follow the current cell the engine moved along the axis.
void CGXGridCore::SyncCurrentLine(GXAxis a) {
  (a == gxRowAxis ? m_pParam->m_nCurrentRow : m_pParam->m_nCurrentCol) = AxisCurrent(a);
  // Init must come after the current line has changed, because the control is given the grid's
  // present row and column.
  if (m_pCurrentControl != nullptr)
    m_pCurrentControl->Init(m_nCurrentRow, m_nCurrentCol);
}
