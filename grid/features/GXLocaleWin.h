// The window system's locale for the grid's dates, times and numbers (GXLocale.h).
#ifndef GRID_FEATURES_GXLOCALEWIN_H
#define GRID_FEATURES_GXLOCALEWIN_H

#include "Framework.h"

// Installs the system's locale calls as the grid's locale (the feature library's start-up does).
void GXInstallWinLocale();
// The locale those calls are made for: the user's default (LOCALE_USER_DEFAULT) unless another is
// named.
void GXSetGridLocaleId(DWORD nLocale);
DWORD GXGetGridLocaleId();

#endif  // GRID_FEATURES_GXLOCALEWIN_H
