// What start-up and the documents need of their neighbours: the grid library's start-up entry and
// the CALS header editor.
#pragma once

#include "CalsHeaderDlg.h"
#include "FrameworkWin.h"
#include "GXControlFactory.h"  // InitGridLibrary
