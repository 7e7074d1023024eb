// The deep assignment of the parameter object, its named base styles and its properties: the
// application-wide parameter copy feature, which the classes' assignment operators reach.
#include "GXGridParam.h"
#include "GXGridState.h"

namespace {

// Makes one parameter object, styles map or properties object equal to another without sharing
// what the source owns. CopyParam drops the destination's parts, copies the plain settings and
// then attaches the parts: an owned one is duplicated, a borrowed one is shared and stays
// borrowed. Duplicating the styles map or the properties goes through their assignment operators,
// which lead back to the other two methods here. Those empty the destination first and then
// rebuild it entry by entry. A single instance, held in the application state, serves all the
// copies.
class CGXGridParamCopyOperatorImp : public CGXAbstractGridParamCopyOperatorImp {
 public:
  void CopyParam(CGXGridParam& dest, const CGXGridParam& src) override;
  void CopyStylesMap(CGXStylesMap& dest, const CGXStylesMap& src) override;
  void CopyProperties(CGXProperties& dest, const CGXProperties& src) override;
};

// Returns the source pointer itself when the part is only borrowed or null, so the caller must
// pass the same ownership flag on with the result. Otherwise the caller gets a new object; it is
// deleted here if the assignment throws, since nobody else knows it yet.
template <class T>
T* CopyPart(T* pSrc, BOOL bOwned) {
  if (pSrc == nullptr || !bOwned)
    return pSrc;
  T* pCopy = new T;
  try {
    *pCopy = *pSrc;
  } catch (...) {
    delete pCopy;
    throw;
  }
  return pCopy;
}

// The cell store is copied as an object of the source's own class (a formula sheet stays one).
CGXData* CopyData(CGXData* pSrc, BOOL bOwned) {
  if (pSrc == nullptr || !bOwned)
    return pSrc;
  CObject* pObject = pSrc->GetRuntimeClass()->CreateObject();
  // The cast yields null both when the runtime class could not create an object and when the
  // object is no CGXData. Deleting a null pointer is harmless, so both cases end with a plain
  // CGXData.
  CGXData* pCopy = dynamic_cast<CGXData*>(pObject);
  if (pCopy == nullptr) {
    delete pObject;
    pCopy = new CGXData;
  }
  try {
    *pCopy = *pSrc;
  } catch (...) {
    delete pCopy;
    throw;
  }
  return pCopy;
}

void CGXGridParamCopyOperatorImp::CopyParam(CGXGridParam& d, const CGXGridParam& s) {
  // Without this test, assigning an object to itself would drop its parts before they could be
  // copied.
  if (&d == &s)
    return;
  // The old parts go before anything is copied. If a duplication below throws, the parts not yet
  // reached are null and not left over from the earlier state.
  d.SetStylesMap(nullptr);
  d.SetData(nullptr);
  d.SetProperties(nullptr);
  d.SetPrintDevice(nullptr);
  d.m_bNumberedRowHeaders = s.m_bNumberedRowHeaders;
  d.m_bNumberedColHeaders = s.m_bNumberedColHeaders;
  d.m_nPercent = s.m_nPercent;
  d.m_bFocusOnClick = s.m_bFocusOnClick;
  d.m_bTransparentBackground = s.m_bTransparentBackground;
  d.m_nCount1 = s.m_nCount1;
  d.m_nCount2 = s.m_nCount2;
  d.m_nActivateFlags = s.m_nActivateFlags;
  d.m_nAllowSelection = s.m_nAllowSelection;
  d.m_bColDrag = s.m_bColDrag;
  d.m_bRowDrag = s.m_bRowDrag;
  d.m_nAllowResizeRow = s.m_nAllowResizeRow;
  d.m_nAllowResizeCol = s.m_nAllowResizeCol;
  d.m_nSpecialMode = s.m_nSpecialMode;
  d.m_bSwitch1 = s.m_bSwitch1;
  d.m_bLockReadOnly = s.m_bLockReadOnly;
  d.m_bOptimizedResize = s.m_bOptimizedResize;
  d.m_bNoZoom = s.m_bNoZoom;
  d.m_bZoomAllViews = s.m_bZoomAllViews;
  d.m_nInvertCurrentCell = s.m_nInvertCurrentCell;
  d.m_nPreload = s.m_nPreload;
  d.m_nHeaderRows = s.m_nHeaderRows;
  d.m_nHeaderCols = s.m_nHeaderCols;
  d.m_bLockFirstScrolled = s.m_bLockFirstScrolled;
  d.m_sText = s.m_sText;
  d.m_nFrozenRows = s.m_nFrozenRows;
  d.m_nFrozenCols = s.m_nFrozenCols;
  d.m_bRestoreCurrentCell = s.m_bRestoreCurrentCell;
  d.m_nCurrentRow = s.m_nCurrentRow;
  d.m_nCurrentCol = s.m_nCurrentCol;
  d.m_nMaxUndo = s.m_nMaxUndo;
  d.m_nEnterDirection = s.m_nEnterDirection;
  d.m_bReadOnly = s.m_bReadOnly;
  d.m_nOptionWord = s.m_nOptionWord;
  d.m_bUndoEnabled = s.m_bUndoEnabled;
  d.m_hiddenRows.Copy(s.m_hiddenRows);
  d.m_hiddenCols.Copy(s.m_hiddenCols);
  d.m_rowHeights = s.m_rowHeights;
  d.m_colWidths = s.m_colWidths;
  d.m_nDefaultRowHeight = s.m_nDefaultRowHeight;
  d.m_nDefaultColWidth = s.m_nDefaultColWidth;
  d.m_bLockUpdate = s.m_bLockUpdate;
  d.m_bGridLinesRightBottom = s.m_bGridLinesRightBottom;
  d.m_nGridLineStyle = s.m_nGridLineStyle;
  d.m_bSelectionFollowsCurrentCell = s.m_bSelectionFollowsCurrentCell;
  d.m_bSpreadsheetFill = s.m_bSpreadsheetFill;
  d.m_bMarking = s.m_bMarking;
  d.m_bCutMarking = s.m_bCutMarking;

  // The flag travels with the pointer: the destination deletes only what was duplicated for it. A
  // borrowed map, cell store or properties object is then used by both params and must outlive
  // both.
  d.SetStylesMap(CopyPart(s.m_pStylesMap, s.m_bOwnStylesMap), s.m_bOwnStylesMap);
  d.SetData(CopyData(s.m_pData, s.m_bOwnData), s.m_bOwnData);
  d.SetProperties(CopyPart(s.m_pProperties, s.m_bOwnProperties), s.m_bOwnProperties);
  // An owned device is duplicated; a borrowed one, or none at all, is passed on as not owned.
  if (s.m_pPrintDevice != nullptr && s.m_bOwnPrintDevice) {
    CGXPrintDevice* pDevice = new CGXPrintDevice;
    *pDevice = *s.m_pPrintDevice;
    d.SetPrintDevice(pDevice, TRUE);
  } else {
    d.SetPrintDevice(s.m_pPrintDevice, FALSE);
  }

  d.m_selection = s.m_selection;
  d.m_coveredCells = s.m_coveredCells;
  d.m_markedRanges = s.m_markedRanges;
  // Comes after the covered ranges have been replaced, so that it meets the new list and not the
  // old one.
  d.SyncCoveredCellPool();
  d.m_nFloatCellsMode = s.m_nFloatCellsMode;
  d.m_nMergeCellsMode = s.m_nMergeCellsMode;
  // The span pools are worked out anew by the features that own them.
  for (CObject*& p : d.m_pSpan) {
    delete p;
    p = nullptr;
  }
}

void CGXGridParamCopyOperatorImp::CopyStylesMap(CGXStylesMap& d, const CGXStylesMap& s) {
  // Emptying the destination would otherwise empty the source as well.
  if (&d == &s)
    return;
  d.RemoveStyles();
  d.m_resourceIds.RemoveAll();
  d.m_sSection = s.m_sSection;
  d.m_nStandardStyleId = s.m_nStandardStyleId;
  d.m_nColHeaderStyleId = s.m_nColHeaderStyleId;
  d.m_nRowHeaderStyleId = s.m_nRowHeaderStyleId;
  d.m_nNextId = s.m_nNextId;
  d.m_pStyleClass = s.m_pStyleClass;
  // Entries are handed to SetEntry field by field, the style by reference, instead of the entry
  // pointer being stored; the source's entries remain its own.
  for (POSITION pos = s.m_baseStyles.GetStartPosition(); pos != nullptr;) {
    WORD nId;
    void* p;
    s.m_baseStyles.GetNextAssoc(pos, nId, p);
    const GXBaseStyleEntry* pEntry = static_cast<const GXBaseStyleEntry*>(p);
    d.SetEntry(pEntry->nId, pEntry->nResourceId, pEntry->sName, *pEntry->pStyle, pEntry->nFlags);
  }
  for (POSITION pos = s.m_names.GetStartPosition(); pos != nullptr;) {
    CString sName;
    void* p;
    s.m_names.GetNextAssoc(pos, sName, p);
    // The stored value is taken over as it stands; nothing is cloned for it.
    d.m_names[sName] = p;
  }
  for (POSITION pos = s.m_resourceIds.GetStartPosition(); pos != nullptr;) {
    void* pKey;
    WORD nId;
    s.m_resourceIds.GetNextAssoc(pos, pKey, nId);
    d.m_resourceIds[pKey] = nId;
  }
  for (POSITION pos = s.m_controls.GetStartPosition(); pos != nullptr;) {
    WORD nId;
    void* p;
    s.m_controls.GetNextAssoc(pos, nId, p);
    // The map holds pointers, so every id gets a new string, and neither map depends on the
    // lifetime of the other's.
    d.m_controls[nId] = new CString(*static_cast<CString*>(p));
  }
  d.RemoveUserAttributeNames();
  for (POSITION pos = s.m_userAttributeNames.GetStartPosition(); pos != nullptr;) {
    WORD nId;
    void* p;
    s.m_userAttributeNames.GetNextAssoc(pos, nId, p);
    d.SetUserAttributeName(nId, *static_cast<CString*>(p));
  }
  for (POSITION pos = s.m_userAttributes.GetStartPosition(); pos != nullptr;) {
    WORD nId;
    void* p;
    s.m_userAttributes.GetNextAssoc(pos, nId, p);
    const GXUserAttributeEntry* pEntry = static_cast<const GXUserAttributeEntry*>(p);
    // An attribute may have a name without a style, and then null is passed on. A style that
    // exists is cloned.
    d.SetUserAttributeEntry(nId, pEntry->sName, pEntry->pStyle != nullptr ? pEntry->pStyle->Clone() : nullptr);
  }
}

void CGXGridParamCopyOperatorImp::CopyProperties(CGXProperties& d, const CGXProperties& s) {
  // RemoveAll would otherwise wipe the values about to be read.
  if (&d == &s)
    return;
  d.RemoveAll();
  d.m_bVerticalLines = s.m_bVerticalLines;
  d.m_bHorizontalLines = s.m_bHorizontalLines;
  d.m_b3dHeader = s.m_b3dHeader;
  d.m_bMarkRowHeader = s.m_bMarkRowHeader;
  d.m_bMarkColHeader = s.m_bMarkColHeader;
  d.m_sSection = s.m_sSection;
  d.m_nValue = s.m_nValue;
  d.m_colorNames.Copy(s.m_colorNames);
  d.m_colors.Copy(s.m_colors);
  for (POSITION pos = s.m_userProperties.GetStartPosition(); pos != nullptr;) {
    WORD nId;
    void* p;
    s.m_userProperties.GetNextAssoc(pos, nId, p);
    const GXUserPropertyEntry* pEntry = static_cast<const GXUserPropertyEntry*>(p);
    // The style is cloned, so later changes to one object's user properties do not show in the
    // other.
    d.SetUserPropertyEntry(nId, pEntry->sName, pEntry->pStyle->Clone());
  }
  d.m_nPageOrder = s.m_nPageOrder;
  d.m_bPrintVertLines = s.m_bPrintVertLines;
  d.m_bPrintHorzLines = s.m_bPrintHorzLines;
  d.m_bPrintRowHeaders = s.m_bPrintRowHeaders;
  d.m_bPrintColHeaders = s.m_bPrintColHeaders;
  d.m_bBlackWhite = s.m_bBlackWhite;
  d.m_bCenterHorizontal = s.m_bCenterHorizontal;
  d.m_bCenterVertical = s.m_bCenterVertical;
  for (int i = 0; i < 4; ++i)
    d.m_nMargins[i] = s.m_nMargins[i];
  d.m_bPrintFrame = s.m_bPrintFrame;
  d.m_nDistances[0] = s.m_nDistances[0];
  d.m_nDistances[1] = s.m_nDistances[1];
  d.m_nFirstPage = s.m_nFirstPage;
  d.m_footer = s.m_footer;
  d.m_header = s.m_header;
}

}  // namespace

void InstallGridParamCopyOperatorImp() {
  GX_GRID_STATE* pState = GXGetAppState();
  // A second call finds the field set and does nothing, so the object is created and registered
  // for deletion once.
  if (pState->m_pParamCopyOperatorImp == nullptr) {
    pState->m_pParamCopyOperatorImp = new CGXGridParamCopyOperatorImp;
    pState->AddAppAutoDelete(pState->m_pParamCopyOperatorImp);
  }
}
