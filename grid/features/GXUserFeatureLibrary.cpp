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
// Sets up the user features of an engine: GXAttachUserFeatureImps first does the installations
// that take no engine, then runs the attach methods one after another on the engine it is given.
// Each attach method looks only at its own slot, so they can also be called singly. The drag-line
// painter is one global pointer that both resizing and drag selecting draw through.
CGXResizeLinePainter* GXGetWindowResizeLinePainter();
#endif

void CGXGridCore::AttachCoveredCellsImp() {
  // Without this test a second call would replace the feature already in use.
  if (GetCoveredCellsImp() == nullptr)
    SetCoveredCellsImp(new CGXGridCoveredCellsImp);
}

void CGXGridCore::AttachUserSelectRangeImp() {
  if (GetUserSelectRangeImp() == nullptr)
    SetUserSelectRangeImp(new CGXGridUserSelectRangeImp);
}

void CGXGridCore::AttachExcelLikeFrameImp() {
  if (GetExcelLikeFrameImp() == nullptr)
    SetExcelLikeFrameImp(new CGXGridExcelLikeFrameImp);
}

void CGXGridCore::AttachFloatCellsImp() {
  if (GetFloatCellsImp() == nullptr)
    SetFloatCellsImp(new CGXGridFloatCellsImp);
}

void CGXGridCore::AttachMergeCellsImp() {
  if (GetMergeCellsImp() == nullptr)
    SetMergeCellsImp(new CGXGridMergeCellsImp);
}

void CGXGridCore::AttachUserDragSelectRangeImp() {
  if (GetUserDragSelectRangeImp() == nullptr)
    SetUserDragSelectRangeImp(new CGXGridUserDragSelectRangeImp);
}

void CGXGridCore::AttachUserResizeCellsImp() {
  if (GetUserResizeCellsImp() == nullptr)
    SetUserResizeCellsImp(new CGXGridUserResizeCellsImp);
}

void CGXGridCore::AttachOldDrawingImp() {
  if (GetOldDrawingImp() == nullptr)
    SetOldDrawingImp(new CGXGridOldDrawingImp);
}

// pGrid must not be null. Features set on the engine beforehand are kept.
void GXAttachUserFeatureImps(CGXGridCore* pGrid) {
  InstallCoveredCellPoolImp();
#ifdef _WIN32
  // A painter installed earlier stays; with none at all, drags still work but show no line.
  if (GXGetResizeLinePainter() == nullptr)
    GXSetResizeLinePainter(GXGetWindowResizeLinePainter());
#endif
  pGrid->AttachCoveredCellsImp();
  pGrid->AttachUserSelectRangeImp();
  pGrid->AttachExcelLikeFrameImp();
  pGrid->AttachFloatCellsImp();
  pGrid->AttachMergeCellsImp();
  pGrid->AttachUserDragSelectRangeImp();
  pGrid->AttachUserResizeCellsImp();
  pGrid->AttachOldDrawingImp();
}
