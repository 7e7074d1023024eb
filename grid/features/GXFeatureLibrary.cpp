// The feature library's start-up (GXFeatureLibrary.h).
#include "GXFeatureLibrary.h"

#include "GXControlFactory.h"
#include "GXDateTimeImp.h"
#include "GXFindReplaceImp.h"
#include "GXNumberFormattingImp.h"
#include "GXResizeToFitImp.h"
#include "GXSortImp.h"

void GXAttachFeatureLibraryImps(CGXGridCore* pGrid) {
  if (pGrid->GetSortImp() == nullptr)
    pGrid->SetSortImp(new CGXGridSortImp);
  if (pGrid->GetFindReplaceImp() == nullptr)
    pGrid->SetFindReplaceImp(new CGXGridFindReplaceImp);
  if (pGrid->GetResizeToFitImp() == nullptr)
    pGrid->SetResizeToFitImp(new CGXGridResizeToFitImp);
  GXAttachUserFeatureImps(pGrid);
}

void GXInstallFeatureLibrary() {
  InstallNumberFormattingImp();
  InstallOleDateTimeImp();
  InstallGridSortMoveDataImp();
  GXSetAttachGridFeaturesProc(&GXAttachFeatureLibraryImps);
}
