// Helpers of the feature tests: the feature library installed over the started grid library, as
// the program installs it.
#ifndef TESTS_GRID_FEATURES_FEATURETESTSUPPORT_H
#define TESTS_GRID_FEATURES_FEATURETESTSUPPORT_H

#include "GXFeatureLibrary.h"
#include "GXGridState.h"
#include "GridTestSupport.h"

// Installing is idempotent; every test calls it first, whatever order the environments run in.
inline GX_GRID_STATE* FeatureState() {
  GXInstallFeatureLibrary();
  return GXGetAppState();
}

#endif  // TESTS_GRID_FEATURES_FEATURETESTSUPPORT_H
