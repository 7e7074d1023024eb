// The start-up of the cell exchange features (GXExchangeFeatures.h).
#include "GXExchangeFeatures.h"

#include "GXClearCellsImp.h"
#include "GXClipboard.h"
#include "GXCutPasteImp.h"
#include "GXDirectCopyMoveCellsImp.h"
#include "GXExcelLikeFillImp.h"
#include "GXStyleDataExchangeImp.h"
#include "GXTextDataExchangeImp.h"

#ifdef _WIN32
// Connects the exchange features to the program and to single grids. GXInstallExchangeFeatures
// does the program-wide part, while GXAttachExchangeImps gives one grid its six feature objects.
// Each attach method fills its slot only when that is empty, so repeated calls change nothing and
// an object set beforehand stays in place.
CGXClipboard* GXGetSystemClipboard();
CGXFillOutlinePainter* GXGetWindowFillOutlinePainter();
#endif

void GXInstallExchangeFeatures() {
  InstallDataCopyMoveCellsImp();
#ifdef _WIN32
  // Other platforms skip both calls, so no fill outline is drawn there unless a painter is set
  // elsewhere.
  GXSetClipboard(GXGetSystemClipboard());
  GXSetFillOutlinePainter(GXGetWindowFillOutlinePainter());
#endif
}

void CGXGridCore::AttachCutPasteImp() {
  // To use a different implementation, set it before this call, since an occupied slot is kept.
  if (GetCutPasteImp() == nullptr)
    SetCutPasteImp(new CGXGridCutPasteImp);
}

void CGXGridCore::AttachTextDataExchangeImp() {
  if (GetTextDataExchangeImp() == nullptr)
    SetTextDataExchangeImp(new CGXGridTextDataExchangeImp);
}

void CGXGridCore::AttachStyleDataExchangeImp() {
  if (GetStyleDataExchangeImp() == nullptr)
    SetStyleDataExchangeImp(new CGXGridStyleDataExchangeImp);
}

void CGXGridCore::AttachDirectCopyMoveCellsImp() {
  if (GetDirectCopyMoveCellsImp() == nullptr)
    SetDirectCopyMoveCellsImp(new CGXGridDirectCopyMoveCellsImp);
}

void CGXGridCore::AttachClearCellsImp() {
  if (GetClearCellsImp() == nullptr)
    SetClearCellsImp(new CGXGridClearCellsImp);
}

void CGXGridCore::AttachExcelLikeFillImp() {
  if (GetExcelLikeFillImp() == nullptr)
    SetExcelLikeFillImp(new CGXGridExcelLikeFillImp);
}

void GXAttachExchangeImps(CGXGridCore* pGrid) {
  pGrid->AttachCutPasteImp();
  pGrid->AttachTextDataExchangeImp();
  pGrid->AttachStyleDataExchangeImp();
  pGrid->AttachDirectCopyMoveCellsImp();
  pGrid->AttachClearCellsImp();
  pGrid->AttachExcelLikeFillImp();
}

CString GXExchangeText(GXStateText nText, LPCTSTR pszDefault) {
  // nText must be a valid index into m_sText. An empty entry counts as not set, so the default
  // takes its place.
  const CString& s = GXGetAppState()->m_sText[nText];
  return s.IsEmpty() ? CString(pszDefault) : s;
}
