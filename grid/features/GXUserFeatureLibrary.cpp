// Attaches the selecting, resizing, frame, covered, merged and floating cells and cell-by-cell
// drawing features to an engine (GXFeatureLibrary.h); each only where the engine has none yet.
#include "GXCoveredCellsImp.h"
#include "GXExcelLikeFrameImp.h"
#include "GXFeatureLibrary.h"
#include "GXFloatCellsImp.h"
#include "GXMergeCellsImp.h"
#include "GXOldDrawingImp.h"
#include "GXUserDragSelectRangeImp.h"
#include "GXUserResizeCellsImp.h"
#include "GXUserSelectRangeImp.h"

#ifdef _WIN32
CGXResizeLinePainter* GXGetWindowResizeLinePainter();
#endif

void GXAttachUserFeatureImps(CGXGridCore* pGrid) {
  InstallCoveredCellPoolImp();
#ifdef _WIN32
  if (GXGetResizeLinePainter() == nullptr)
    GXSetResizeLinePainter(GXGetWindowResizeLinePainter());
#endif
  if (pGrid->GetCoveredCellsImp() == nullptr)
    pGrid->SetCoveredCellsImp(new CGXGridCoveredCellsImp);
  if (pGrid->GetUserSelectRangeImp() == nullptr)
    pGrid->SetUserSelectRangeImp(new CGXGridUserSelectRangeImp);
  if (pGrid->GetExcelLikeFrameImp() == nullptr)
    pGrid->SetExcelLikeFrameImp(new CGXGridExcelLikeFrameImp);
  if (pGrid->GetFloatCellsImp() == nullptr)
    pGrid->SetFloatCellsImp(new CGXGridFloatCellsImp);
  if (pGrid->GetMergeCellsImp() == nullptr)
    pGrid->SetMergeCellsImp(new CGXGridMergeCellsImp);
  if (pGrid->GetUserDragSelectRangeImp() == nullptr)
    pGrid->SetUserDragSelectRangeImp(new CGXGridUserDragSelectRangeImp);
  if (pGrid->GetUserResizeCellsImp() == nullptr)
    pGrid->SetUserResizeCellsImp(new CGXGridUserResizeCellsImp);
  if (pGrid->GetOldDrawingImp() == nullptr)
    pGrid->SetOldDrawingImp(new CGXGridOldDrawingImp);
}
