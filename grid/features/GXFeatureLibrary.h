// The start-up of the feature library: installs its application-wide feature objects and hooks
// its per-grid ones into the control factory, once the grid library itself has started.
// Not for: the core's own features, which the control factory installs.
#ifndef GRID_FEATURES_GXFEATURELIBRARY_H
#define GRID_FEATURES_GXFEATURELIBRARY_H

class CGXGridCore;

void GXInstallFeatureLibrary();
// Gives an engine the feature library's per-grid features (sorting, find and replace, resize to
// fit); the control factory calls it for every engine created after GXInstallFeatureLibrary.
void GXAttachFeatureLibraryImps(CGXGridCore* pGrid);
// Gives an engine the selecting, resizing, frame, covered and merged cells features.
void GXAttachUserFeatureImps(CGXGridCore* pGrid);

#endif  // GRID_FEATURES_GXFEATURELIBRARY_H
