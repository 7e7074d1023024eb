// The feature library's start-up (GXFeatureLibrary.h).
#include "GXFeatureLibrary.h"

#include "GXControlFactory.h"
#include "GXDateTimeImp.h"
#include "GXDrawRotatedTextImp.h"
#include "GXExchangeFeatures.h"
#include "GXFindReplaceImp.h"
#include "GXGridPrintImp.h"
#include "GXGridProfileImp.h"
#include "GXNumberFormattingImp.h"
#ifdef _WIN32
#include "GXPrintDeviceImp.h"
#endif
#include "GXResizeToFitImp.h"
#include "GXSortImp.h"
#include "GXUpdateHintImp.h"

void GXAttachFeatureLibraryImps(CGXGridCore* pGrid) {
  if (pGrid->GetSortImp() == nullptr)
    pGrid->SetSortImp(new CGXGridSortImp);
  if (pGrid->GetFindReplaceImp() == nullptr)
    pGrid->SetFindReplaceImp(new CGXGridFindReplaceImp);
  if (pGrid->GetResizeToFitImp() == nullptr)
    pGrid->SetResizeToFitImp(new CGXGridResizeToFitImp);
  if (pGrid->GetPrintImp() == nullptr)
    pGrid->SetPrintImp(new CGXGridPrintImp);
  GXAttachUpdateHintImp(pGrid);
  GXAttachExchangeImps(pGrid);
  GXAttachUserFeatureImps(pGrid);
}

void GXInstallFeatureLibrary() {
  InstallNumberFormattingImp();
  InstallOleDateTimeImp();
  // Stays out: the OLE one is in.
  InstallNoOleDateTimeImp();
  InstallGridSortMoveDataImp();
  InstallDrawRotatedTextImp();
  InstallGridProfileImp();
#ifdef _WIN32
  InstallPrintDeviceImp();
  if (GXGetProfileStore() == nullptr)
    GXSetProfileStore(GXGetAppProfileStore());
#endif
  GXInstallExchangeFeatures();
  GXSetAttachGridFeaturesProc(&GXAttachFeatureLibraryImps);
}
