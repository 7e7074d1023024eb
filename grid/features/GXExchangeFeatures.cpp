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
CGXClipboard* GXGetSystemClipboard();
CGXFillOutlinePainter* GXGetWindowFillOutlinePainter();
#endif

void GXInstallExchangeFeatures() {
  InstallDataCopyMoveCellsImp();
#ifdef _WIN32
  GXSetClipboard(GXGetSystemClipboard());
  GXSetFillOutlinePainter(GXGetWindowFillOutlinePainter());
#endif
}

void GXAttachExchangeImps(CGXGridCore* pGrid) {
  if (pGrid->GetCutPasteImp() == nullptr)
    pGrid->SetCutPasteImp(new CGXGridCutPasteImp);
  if (pGrid->GetTextDataExchangeImp() == nullptr)
    pGrid->SetTextDataExchangeImp(new CGXGridTextDataExchangeImp);
  if (pGrid->GetStyleDataExchangeImp() == nullptr)
    pGrid->SetStyleDataExchangeImp(new CGXGridStyleDataExchangeImp);
  if (pGrid->GetDirectCopyMoveCellsImp() == nullptr)
    pGrid->SetDirectCopyMoveCellsImp(new CGXGridDirectCopyMoveCellsImp);
  if (pGrid->GetClearCellsImp() == nullptr)
    pGrid->SetClearCellsImp(new CGXGridClearCellsImp);
  if (pGrid->GetExcelLikeFillImp() == nullptr)
    pGrid->SetExcelLikeFillImp(new CGXGridExcelLikeFillImp);
}

CString GXExchangeText(GXStateText nText, LPCTSTR pszDefault) {
  const CString& s = GXGetAppState()->m_sText[nText];
  return s.IsEmpty() ? CString(pszDefault) : s;
}
