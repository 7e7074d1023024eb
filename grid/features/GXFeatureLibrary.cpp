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
#include "GXLocaleWin.h"
#include "GXPrintDeviceImp.h"
#endif
#include "GXResizeToFitImp.h"
#include "GXSortImp.h"
#include "GXUpdateHintImp.h"

// Each of the first four functions creates its feature object only while the engine has none of
// that kind, so an object set earlier stays in place and a second call changes nothing.
// GXInstallFeatureLibrary sets up the application-wide objects and registers
// GXAttachFeatureLibraryImps as the hook, which runs these functions on one engine together with
// the exchange and user features.
void CGXGridCore::AttachSortImp() {
  if (GetSortImp() == nullptr)
    SetSortImp(new CGXGridSortImp);
}

void CGXGridCore::AttachFindReplaceImp() {
  if (GetFindReplaceImp() == nullptr)
    SetFindReplaceImp(new CGXGridFindReplaceImp);
}

void CGXGridCore::AttachResizeToFitImp() {
  if (GetResizeToFitImp() == nullptr)
    SetResizeToFitImp(new CGXGridResizeToFitImp);
}

void CGXGridCore::AttachPrintImp() {
  if (GetPrintImp() == nullptr)
    SetPrintImp(new CGXGridPrintImp);
}

void CGXGridCore::AttachUpdateHintImp() { GXAttachUpdateHintImp(this); }

void GXAttachFeatureLibraryImps(CGXGridCore* pGrid) {
  pGrid->AttachSortImp();
  pGrid->AttachFindReplaceImp();
  pGrid->AttachResizeToFitImp();
  pGrid->AttachPrintImp();
  pGrid->AttachUpdateHintImp();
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
  GXInstallWinLocale();
  InstallPrintDeviceImp();
  // A profile store set before the start-up is kept; the application's own store is the fallback
  // when there is none.
  if (GXGetProfileStore() == nullptr)
    GXSetProfileStore(GXGetAppProfileStore());
#endif
  GXInstallExchangeFeatures();
  GXSetAttachGridFeaturesProc(&GXAttachFeatureLibraryImps);
}
