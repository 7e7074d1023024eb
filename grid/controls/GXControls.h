// The grid's cell controls as a library: the chief header that brings every control, and the
// installation that makes the control factory create them by control id and register their user
// attributes.
// Not for: the engine (grid/core).
#ifndef GRID_CONTROLS_GXCONTROLS_H
#define GRID_CONTROLS_GXCONTROLS_H

#include "GXButton.h"
#include "GXCheckBox.h"
#include "GXCheckListComboBox.h"
#include "GXBCalculator.h"
#include "GXBCalendar.h"
#include "GXComboBox.h"
#include "GXCurrencyEdit.h"
#include "GXBCurrencyEdit.h"
#include "GXCurrencyFormat.h"
#include "GXDaoBitmap.h"
#include "GXBDateTimeCtrl.h"
#include "GXDateTimeCtrl.h"
#include "GXDateTimeFields.h"
#include "GXEditControl.h"
#include "GXEditVariants.h"
#include "GXListBox.h"
#include "GXMaskControl.h"
#include "GXMaskData.h"
#include "GXOleObjectData.h"
#include "GXProgressCtrl.h"
#include "GXPushbutton.h"
#include "GXRadioButton.h"
#include "GXRichText.h"
#include "GXStatic.h"
#include "GXTabbedList.h"

// The control a control id makes (the factory has already turned unknown ids into the edit cell's).
CGXControl* GXCreateCellControl(UINT nID, CGXGridCore* pGrid);
// The Windows build's controls over system windows (the windowed combo boxes, the rich edit cell),
// asked first: nullptr
// leaves the id to the portable controls.
void GXSetCreateWindowedControlProc(GX_CREATECONTROL_PROC pfn);
// The user attributes of every control, into a styles map.
void GXRegisterCellControlAttributes(CGXStylesMap* pStylesMap);
// Makes the control factory create the cell controls and register their attributes; the Windows build
// also installs the drop-down list window and the double-byte lead-byte test.
void GXInstallCellControls();

#ifdef _WIN32
#include "GXComboBoxWnd.h"
#include "GXListBoxWnd.h"
#include "GXRichEditCtrl.h"
#include "GXTabbedComboBoxWnd.h"

// The window class of an open combo list's pop-up window.
const char* GXComboListClassName();
// The window class of an open calculator's pop-up window.
const char* GXCalculatorClassName();
// The window class of an open calendar's pop-up window.
const char* GXCalendarClassName();
#endif

#endif  // GRID_CONTROLS_GXCONTROLS_H
