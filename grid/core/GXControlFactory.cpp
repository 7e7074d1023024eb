// The control factory's portable half (control ids, registering controls and user attributes,
// installing the application-wide features) and the library's start-up entry.
#include "GXControlFactory.h"

#include "GXControl.h"
#include "GXGridCore.h"
#include "GXGridState.h"
#include "GXLongOperationImp.h"
#include "GXSpanCellPool.h"
#include "GXStylesMap.h"

// Turns control ids into cell controls and prepares styles maps and grids, reaching the code
// outside the core through procedure pointers set at run time. CreateControl resolves the id
// against this table, calls the creation hook and then may attach a cell tip; RegisterControls
// walks the same table in its order. The hooks are plain globals read at the moment of the call,
// so a control asked for before its hook is installed comes back null. InitGridLibrary hands a new
// factory to the application state, which CreateControl also reads.
const WORD GXRegisteredControlIds[37] = {
    52512, 52520, 52527, 52517, 52526, 52525, 52531, 52532, 52528, 52529, 52522, 52513, 52514,
    52515, 52524, 52516, 52523, 20130, 20131, 20137, 20136, 52535, 52536, 52537, 52539, 52540,
    52541, 52534, 52542, 52519, 52518, 52521, 52543, 52544, 52545, 20128, 20132};

namespace {

GX_CREATECONTROL_PROC g_pfnCreateControl = nullptr;
GX_ATTACHFEATURES_PROC g_pfnAttachFeatures = nullptr;
GX_REGISTERATTRIBUTES_PROC g_pfnRegisterAttributes = nullptr;
GX_ATTACHGRIDWND_PROC g_pfnAttachGridWnd = nullptr;

const UINT kTooltipTextId = 51022;
const UINT kEllipsisTypeId = 52792;
const UINT kEllipsisChoicesId = 20126;

}  // namespace

void GXSetCreateControlProc(GX_CREATECONTROL_PROC pfn) { g_pfnCreateControl = pfn; }
void GXSetAttachGridFeaturesProc(GX_ATTACHFEATURES_PROC pfn) { g_pfnAttachFeatures = pfn; }
void GXSetAttachGridWndProc(GX_ATTACHGRIDWND_PROC pfn) { g_pfnAttachGridWnd = pfn; }
GX_ATTACHGRIDWND_PROC GXGetAttachGridWndProc() { return g_pfnAttachGridWnd; }
void GXSetRegisterControlAttributesProc(GX_REGISTERATTRIBUTES_PROC pfn) { g_pfnRegisterAttributes = pfn; }

// The Win32s test has to come before the table search, because 52539 and 52540 are in the table
// too: 52539 gives 52512 with bWin32s set and 52539 without it. An id outside the table, such as
// 0, falls through to the edit control.
UINT GXResolveControlId(UINT nID, BOOL bWin32s) {
  if (bWin32s && (nID == 52539 || nID == 52540))
    return GX_IDS_CTRL_EDIT;
  for (WORD nKnown : GXRegisteredControlIds)
    if (nKnown == nID)
      return nID;
  return GX_IDS_CTRL_EDIT;
}

// Works by exclusion, so an id that is not listed gets TRUE, even an unknown one. Pass the
// resolved id: under Win32s 52539 is created as 52512, which has a tip, while the raw id would
// answer FALSE.
BOOL GXControlHasCellTip(UINT nID) {
  // Buttons, check boxes, windowed combo boxes and list-like controls draw their own content.
  static const WORD kWithoutTip[] = {52528, 52529, 52515, 52524, 52516, 52523, 20130, 20131, 20137,
                                     20136, 52536, 52539, 52540, 52534, 52521, 20128, 20132};
  for (WORD nWithout : kWithoutTip)
    if (nWithout == nID)
      return FALSE;
  return TRUE;
}

CGXControl* CGXControlFactory::CreateControl(UINT nID, CGXGridCore* pGrid) {
  if (g_pfnCreateControl == nullptr)
    return nullptr;
  // Resolved once, so that the hook and the tip decision below work with the same id.
  const UINT nResolved = GXResolveControlId(nID, GXGetAppState()->m_bWin32s);
  CGXControl* pControl = g_pfnCreateControl(nResolved, pGrid);
  if (pControl != nullptr && GXControlHasCellTip(nResolved))
    pControl->AttachCellTip();
  return pControl;
}

void CGXControlFactory::RegisterControls(CGXStylesMap* pStylesMap) {
  for (WORD nId : GXRegisteredControlIds)
    pStylesMap->AddControl(nId);
}

void CGXControlFactory::RegisterUserAttributes(CGXStylesMap* pStylesMap) {
  // The hook is optional; the two attributes below are registered with or without it.
  if (g_pfnRegisterAttributes != nullptr)
    g_pfnRegisterAttributes(pStylesMap);
  CGXStyle tooltip;
  tooltip.SetWrapText(TRUE);
  tooltip.SetAutoSize(TRUE);
  pStylesMap->AddUserAttribute(kTooltipTextId, &tooltip);
  CGXStyle ellipsis;
  ellipsis.SetControl(GX_IDS_CTRL_CBS_DROPDOWNLIST);
  CString sChoices;
  GXLoadString(kEllipsisChoicesId, sChoices);
  ellipsis.SetChoiceText(sChoices);
  pStylesMap->AddUserAttribute(kEllipsisTypeId, &ellipsis);
}

void CGXControlFactory::AttachGridFeatures(CGXGridCore* pGrid) {
  pGrid->AttachCommandFactory();
  pGrid->AttachFreezeMenuHelperImp();
  pGrid->AttachOptimizedUpdateImp();
  pGrid->AttachMarkEditHeaderImp();
  pGrid->AttachHideCellsImp();
  pGrid->AttachMoveRowsColsImp();
  pGrid->AttachCalcSizeImp();
  pGrid->AttachDrawSpannedCellsImp();
  // Runs last, so the hook finds the core's own features already attached to the grid.
  if (g_pfnAttachFeatures != nullptr)
    g_pfnAttachFeatures(pGrid);
}

// The application-wide features this library carries, in the factory's order; the others belong
// to the feature library and install themselves there.
void CGXControlFactory::InstallLibraryFeatures() {
  InstallStyleCompareSubsetImp();
  InstallStyleSerializeImp();
  InstallGridDocSerializeImp();
  InstallSerializeCR5CompatibleImp();
  InstallGridParamCopyOperatorImp();
  InstallLongOperationImp();
  InstallSpanCellPoolImp();
  InstallDelayedRangePoolImp();
}

// The Windows build registers the window classes (GXGridStateWin.cpp); natively there are none.
void GXRegisterGridWindowClasses(void* hInstance);
void GXUnregisterGridWindowClasses(void* hInstance);

void CGXControlFactory::RegisterWindowClasses(void* hInstance) {
  GXRegisterGridWindowClasses(hInstance);
}

void CGXControlFactory::UnregisterWindowClasses(void* hInstance) {
  GXUnregisterGridWindowClasses(hInstance);
}

void InitGridLibrary(int nValue, int a, int b) {
  // The factory is allocated here and no pointer to it is kept on this side; from now on it is
  // reached through the application state.
  GXGetAppState()->Init(nValue, new CGXControlFactory, a, b);
}
