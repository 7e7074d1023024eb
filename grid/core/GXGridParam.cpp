// The grid parameter object: construction, ownership of its parts, and loading stored layouts.
#include "GXGridParam.h"

#include "GXGridState.h"
#include "GXGridUserFeatureImps.h"

#include <memory>

// Sets up a parameter object with its defaults, keeps its replaceable parts beside flags that tell
// whether it owns them, and rebuilds an object from stored bytes. Serializing, copying and the
// covered-cell pool are handed to features found in the process-wide state, and without the
// feature such a call does nothing. The loaders form a chain: a resource is found as bytes, the
// bytes are wrapped in a memory file, and the file is read through an archive that yields one new
// object or null.
IMPLEMENT_SERIAL(CGXGridParam, CObject, 1)

CGXGridParam::CGXGridParam() : m_pAppState(GXGetAppState()) {
  // The tables are sized before the first key goes in, which is the order the MFC maps require.
  m_rowHeights.InitHashTable(1021, FALSE);
  m_colWidths.InitHashTable(257, FALSE);
  m_rowHeights[0] = 1400;
  m_colWidths[0] = 6000;
  // Copied once at construction; a later change in the process-wide state does not reach parameter
  // objects that already exist.
  m_bGridLinesRightBottom = m_pAppState->m_bGridLinesRightBottom;
  m_nGridLineStyle = m_pAppState->m_nGridLineStyle;
  CreateCoveredCellPool();
}

// The undo and redo commands go first, while the styles, properties and data are still there.
// Passing null to the setters deletes a part only if it is owned, so borrowed parts survive.
CGXGridParam::~CGXGridParam() {
  ClearUndoList();
  ClearRedoList();
  delete m_pCoveredCellPool;
  for (CObject*& p : m_pSpan) {
    delete p;
    p = nullptr;
  }
  GXDeleteAllObjects(m_choiceKeyMaps);
  GXDeleteAllObjects(m_choiceTextMaps);
  SetStylesMap(nullptr);
  SetProperties(nullptr);
  SetData(nullptr);
  SetPrintDevice(nullptr);
}

void CGXGridParam::Serialize(CArchive& ar) {
  if (CGXAbstractGridDocSerializeImp* p = m_pAppState->m_pGridDocSerializeImp)
    p->SerializeParam(this, ar);
}

CGXGridParam& CGXGridParam::operator=(const CGXGridParam& other) {
  if (&other != this) {
    if (CGXAbstractGridParamCopyOperatorImp* p = m_pAppState->m_pParamCopyOperatorImp)
      p->CopyParam(*this, other);
  }
  return *this;
}

// The former object is deleted only if it was owned and is really being replaced. Passing the same
// pointer again keeps the object but takes the new bOwned, so SetProperties(p, FALSE) gives up
// ownership of p without deleting it. The three setters below follow the same rule.
void CGXGridParam::SetProperties(CGXProperties* pProperties, BOOL bOwned) {
  if (m_bOwnProperties && m_pProperties != pProperties)
    delete m_pProperties;
  m_pProperties = pProperties;
  m_bOwnProperties = pProperties != nullptr && bOwned;
}

void CGXGridParam::SetStylesMap(CGXStylesMap* pStylesMap, BOOL bOwned) {
  if (m_bOwnStylesMap && m_pStylesMap != pStylesMap)
    delete m_pStylesMap;
  m_pStylesMap = pStylesMap;
  m_bOwnStylesMap = pStylesMap != nullptr && bOwned;
}

void CGXGridParam::SetData(CGXData* pData, BOOL bOwned) {
  if (m_bOwnData && m_pData != pData)
    delete m_pData;
  m_pData = pData;
  m_bOwnData = pData != nullptr && bOwned;
}

void CGXGridParam::SetPrintDevice(CGXPrintDevice* pDevice, BOOL bOwned) {
  if (m_bOwnPrintDevice && m_pPrintDevice != pDevice)
    delete m_pPrintDevice;
  m_pPrintDevice = pDevice;
  m_bOwnPrintDevice = pDevice != nullptr && bOwned;
}

void CGXGridParam::ClearRedoList() {
  GXDeleteAllObjects(m_redoList);
}

void CGXGridParam::ClearUndoList() {
  GXDeleteAllObjects(m_undoList);
}

// The covered-cell pool is made and refilled by the pool feature when one is installed; without
// it the list alone serves.
void CGXGridParam::CreateCoveredCellPool() {
  auto* pImp = dynamic_cast<CGXAbstractCoveredCellPoolImp*>(GXGetAppState()->m_pCoveredCellPoolImp);
  if (pImp == nullptr || m_pCoveredCellPool != nullptr)
    return;
  m_pCoveredCellPool = pImp->CreatePool();
  SyncCoveredCellPool();
}

// Code that changes m_coveredCells directly must call this afterwards, as the row and column move
// does, or the pool keeps the former ranges.
void CGXGridParam::SyncCoveredCellPool() {
  auto* pImp = dynamic_cast<CGXAbstractCoveredCellPoolImp*>(GXGetAppState()->m_pCoveredCellPoolImp);
  if (pImp != nullptr && m_pCoveredCellPool != nullptr)
    pImp->RefillPool(m_pCoveredCellPool, m_coveredCells);
}

// The number is passed in the place of a name pointer, the Windows form for numbered resources.
// The downcast relies on the loader having been given this class to check against.
CGXGridParam* CGXGridParam::CreateFromResource(UINT nID) {
  return static_cast<CGXGridParam*>(
      LoadObjectFromResource((LPCTSTR)(UINT_PTR)nID, "GXLAYOUT", RUNTIME_CLASS(CGXGridParam)));
}

namespace {

// The caller receives the new object and must delete it. Framework exceptions end here as null;
// exceptions of other types pass through.
CObject* ReadObjectFrom(CFile* pFile, const CRuntimeClass* pClass) {
  CObject* pObject = nullptr;
  try {
    CArchive ar(pFile, CArchive::load | CArchive::bNoFlushOnDelete, 4096);
    // A stored object of another class is refused before anything of it is built.
    pObject = ar.ReadNewObject(pClass);
    ar.Abort();
  } catch (CException* e) {
    // MFC exceptions caught by pointer must be released with Delete, not with the delete operator.
    e->Delete();
    return nullptr;
  }
  return pObject;
}

}  // namespace

CObject* ReadObjectFromFile(CFile* pFile, const CRuntimeClass* pClass) {
  return ReadObjectFrom(pFile, pClass);
}

CObject* ReadObjectFromBytes(const BYTE* pBytes, UINT nSize, const CRuntimeClass* pClass) {
  // Attached without growing, so that the file holds the bytes (a growing memory file starts empty).
  CMemFile file(const_cast<BYTE*>(pBytes), nSize, 0);
  return ReadObjectFrom(&file, pClass);
}

CObject* LoadObjectFromResource(LPCTSTR pszName, LPCTSTR pszType, const CRuntimeClass* pClass) {
  UINT nSize = 0;
  const BYTE* pBytes = GXFindResource(pszName, pszType, &nSize);
  if (pBytes == nullptr)
    return nullptr;
  return ReadObjectFromBytes(pBytes, nSize, pClass);
}
