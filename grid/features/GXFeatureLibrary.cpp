// The feature library's start-up (GXFeatureLibrary.h).
#include "GXFeatureLibrary.h"

#include "GXDateTimeImp.h"
#include "GXNumberFormattingImp.h"
#include "GXSortImp.h"

void GXInstallFeatureLibrary() {
  InstallNumberFormattingImp();
  InstallOleDateTimeImp();
  InstallGridSortMoveDataImp();
}
