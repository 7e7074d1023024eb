// The cell controls' installation with the control factory.
#include "GXControls.h"

#include "GXControlFactory.h"
#include "GXOleObjectData.h"
#include "GXStylesMap.h"

namespace {

// Turns a control id into a newly allocated cell control and plugs that mapping into the control
// factory. Creation asks the hook held in this pointer first and falls through to the switch when
// the hook is unset or answers nullptr. GXInstallCellControls hands the factory the creation and
// registration functions, then runs the platform half, which on Windows sets the hook. The native
// half is empty, so there the pointer stays null and the switch decides alone.
GX_CREATECONTROL_PROC g_pfnCreateWindowedControl = nullptr;

}  // namespace

// Replaces whatever hook was set before; nullptr goes back to the portable controls alone.
void GXSetCreateWindowedControlProc(GX_CREATECONTROL_PROC pfn) { g_pfnCreateWindowedControl = pfn; }

CGXControl* GXCreateCellControl(UINT nID, CGXGridCore* pGrid) {
  // The hook has to come before the switch because some ids are known to both.
  // GX_IDS_CTRL_LISTBOX, for example, becomes a CGXListBoxWnd on a grid that is a CWnd, and the
  // CGXListBox below on one that is not.
  if (g_pfnCreateWindowedControl != nullptr) {
    if (CGXControl* p = g_pfnCreateWindowedControl(nID, pGrid))
      return p;
  }
  switch (nID) {
    case GX_IDS_CTRL_STATIC:
      return new CGXStatic(pGrid);
    case GX_IDS_CTRL_HEADER:
      return new CGXHeader(pGrid);
    case GX_IDS_CTRL_PUSHBTN:
      return new CGXPushbutton(pGrid);
    case GX_IDS_CTRL_RADIOBTN:
      return new CGXRadioButton(pGrid, FALSE);
    case GX_IDS_CTRL_RADIOBTN3D:
      return new CGXRadioButton(pGrid, TRUE);
    case GX_IDS_CTRL_RADIOBTNEX:
      return new CGXRadioButtonEx(pGrid, FALSE);
    case GX_IDS_CTRL_RADIOBTN3DEX:
      return new CGXRadioButtonEx(pGrid, TRUE);
    case GX_IDS_CTRL_CHECKBOX:
      return new CGXCheckBox(pGrid, FALSE);
    case GX_IDS_CTRL_CHECKBOX3D:
      return new CGXCheckBox(pGrid, TRUE);
    case GX_IDS_CTRL_CHECKBOXEX:
      return new CGXCheckBoxEx(pGrid, FALSE);
    case GX_IDS_CTRL_CHECKBOX3DEX:
      return new CGXCheckBoxEx(pGrid, TRUE);
    case GX_IDS_CTRL_COMBOBOX:
      return new CGXComboBox(pGrid, nID, nID, GXComboNoTextFit);
    case GX_IDS_CTRL_ZEROBASED:
      return new CGXComboBox(pGrid, nID, nID, GXComboZeroBased);
    case GX_IDS_CTRL_ONEBASED:
      return new CGXComboBox(pGrid, nID, nID, GXComboOneBased);
    case GX_IDS_CTRL_TEXTFIT:
      return new CGXComboBox(pGrid, nID, nID, GXComboTextFit);
    case GX_IDS_CTRL_ONEBASED_EX:
      return new CGXComboBox(pGrid, nID, nID, GXComboDisplayChoice | GXComboOneBased);
    case GX_IDS_CTRL_ZEROBASED_EX:
      return new CGXComboBox(pGrid, nID, nID, GXComboDisplayChoice | GXComboZeroBased);
    // Without a window (the native build, a windowless grid) the windowed combo boxes edit through the
    // drop-down combo cell: free text for the drop-down kind, a choice of the list for the other.
    case GX_IDS_CTRL_CBS_DROPDOWN:
      return new CGXComboBox(pGrid, nID, nID, GXComboNoTextFit);
    case GX_IDS_CTRL_CBS_DROPDOWNLIST:
      return new CGXComboBox(pGrid, nID, nID, GXComboTextFit);
    case GX_IDS_CTRL_TABBED_DROPDOWN:
    case GX_IDS_CTRL_TABBED_DROPDOWNLIST: {
      auto* p = new CGXTabbedComboBox(pGrid, nID, nID);
      // Set for these two ids only: GX_IDS_CTRL_TABBED_COMBO makes the same class but keeps its
      // default for this flag.
      p->m_bValueByPrefix = TRUE;
      return p;
    }
    case GX_IDS_CTRL_TABBED_COMBO:
      return new CGXTabbedComboBox(pGrid, nID, nID);
    case GX_IDS_CTRL_CHECKLIST_COMBOBOX:
      return new CGXCheckListComboBox(pGrid, 0, 0);
    case GX_IDS_CTRL_LISTBOX:
      return new CGXListBox(pGrid, nID);
    case GX_IDS_CTRL_MASKEDIT:
      return new CGXMaskControl(pGrid, nID);
    case GX_IDS_CTRL_HOTSPOT:
      return new CGXHotSpotEdit(pGrid, nID);
    case GX_IDS_CTRL_SPINEDIT:
      return new CGXSpinEdit(pGrid, nID);
    case GX_IDS_CTRL_SCROLLEDIT:
      return new CGXVScrollEdit(pGrid, nID);
    case GX_IDS_CTRL_PASSWORD:
      return new CGXPasswordControl(pGrid, nID);
    case GX_IDS_CTRL_PROGRESS:
      return new CGXProgressCtrl(pGrid);
    case GX_IDS_CTRL_DATETIME:
      return new CGXDateTimeCtrl(pGrid, nID, TRUE);
    case GX_IDS_CTRL_DATETIMENOCAL:
      return new CGXDateTimeCtrl(pGrid, nID, FALSE);
    case GX_IDS_CTRL_CURRENCY:
      return new CGXCurrencyEdit(pGrid, nID);
    case GX_IDS_CTRL_DAOBITMAP:
      return new CGXDaoBitmap(pGrid);
    // Also catches ids that only the hook knows: when it declines GX_IDS_CTRL_RICHEDIT, the cell
    // becomes a plain edit control that still carries that id. Because of this branch the function
    // does not return nullptr.
    default:
      return new CGXEditControl(pGrid, nID);
  }
}

// Each class adds its own attributes to the map, so a new control with user attributes needs its
// call here as well as a case in the switch above. The map is used unchecked and must not be null.
void GXRegisterCellControlAttributes(CGXStylesMap* pStylesMap) {
  CGXControl::AddUserAttributes(pStylesMap);
  CGXCheckBox::AddUserAttributes(pStylesMap);
  CGXRadioButtonEx::AddUserAttributes(pStylesMap);
  CGXSpinEdit::AddUserAttributes(pStylesMap);
  CGXProgressCtrl::AddUserAttributes(pStylesMap);
  CGXDaoBitmap::AddUserAttributes(pStylesMap);
  // These two ids are added directly, not through a control class's AddUserAttributes.
  pStylesMap->AddUserAttribute(GX_IDS_UA_OLEVIEWER);
  pStylesMap->AddUserAttribute(GX_IDS_UA_PUSHBTN_FACECOLOR);
  CGXTabbedComboBox::AddUserAttributes(pStylesMap);
  GXAddCurrencyUserAttributes(pStylesMap);
  CGXMaskControl::AddUserAttributes(pStylesMap);
  CGXDateTimeCtrl::AddUserAttributes(pStylesMap);
}

// The Windows build's half (the list window, the lead-byte test); nothing natively.
void GXInstallCellControlWindows();

// Creates no control itself. Which body the last call reaches, the empty native one or the Windows
// one, depends on the source file built in.
void GXInstallCellControls() {
  GXSetCreateControlProc(&GXCreateCellControl);
  GXSetRegisterControlAttributesProc(&GXRegisterCellControlAttributes);
  GXInstallCellControlWindows();
}
