// The grid library's process-wide state and system-colour table: construction, the portable half
// of the start-up, the engine registry, freeing at exit, and the long-operation bracket.
#include "GXGridState.h"

#include "GXControlFactory.h"
#include "GXTextLayout.h"

// The window-system half of the start-up (GXGridStateWin.cpp, or nothing natively).
void GXInitWindowSystem(GX_GRID_STATE* pState);

// Keeps two process-wide objects, the grid state and the system colour table, each built on first
// use. Resources, date parsing, colours and colour bitmaps come from the platform through function
// pointers, and each has a fallback while its pointer is unset. Init ties the parts together: it
// takes over the control factory, has it install features, loads the texts, runs the window-system
// half and refreshes the colours. The state also records which grids are registered for a data
// object, and long operations are bracketed through it.
const UINT GXStateTextIds[gxTextCount] = {
    20139, 20140, 20141, 20142, 20143, 20144, 20145, 20146, 20162, 20163, 20164, 20165, 20147, 20148, 20150,
    20180, 20151, 20152, 20154, 20155, 20156, 20157, 20172, 20173, 20169, 20168, 20174, 20175, 20178, 20179};

GX_GRID_STATE::GX_GRID_STATE() = default;

// The features are deleted from the head of the list, which is newest first because
// AddAppAutoDelete adds at the head. Of the grid registry only the lists are deleted; the grids in
// them are not owned.
GX_GRID_STATE::~GX_GRID_STATE() {
  delete m_pControlFactory;
  m_pControlFactory = nullptr;
  for (POSITION pos = m_appAutoDelete.GetHeadPosition(); pos != nullptr;)
    delete static_cast<CGXAbstractFeature*>(m_appAutoDelete.GetNext(pos));
  m_appAutoDelete.RemoveAll();
  for (POSITION pos = m_dataToGrids.GetStartPosition(); pos != nullptr;) {
    void* pKey;
    void* pList;
    m_dataToGrids.GetNextAssoc(pos, pKey, pList);
    delete static_cast<CPtrList*>(pList);
  }
  m_dataToGrids.RemoveAll();
}

GX_GRID_STATE* GXGetAppState() {
  // Built on first use, freed at exit with what it owns.
  static GX_GRID_STATE s_state;
  return &s_state;
}

// Takes the layout of the Windows GetVersion result: major version in the lowest byte, minor in
// the next, top bit set when not NT. The two bytes are swapped so that versions compare as
// numbers: 0x0A03 is stored as 0x030A. For 0x80000004 m_bNotNT and m_bWin4 are set, and m_bWin32s
// is not, since the major version is 4.
void GX_GRID_STATE::SetVersion(DWORD dwVersion) {
  DWORD nMajor = dwVersion & 0xFF;
  DWORD nMinor = (dwVersion >> 8) & 0xFF;
  m_dwVersion = (nMajor << 8) + nMinor;
  m_bNotNT = (dwVersion & 0x80000000) != 0;
  m_bWin4 = nMajor >= 4;
  m_bBeforeWin4 = nMajor < 4;
  m_bWin32s = m_bNotNT && nMajor < 4;
}

void GX_GRID_STATE::LoadTexts() {
  // Text i comes from id i of the table, so the ids must stay in the order of the text indexes,
  // although they do not ascend. A text that cannot be loaded becomes empty.
  for (int i = 0; i < gxTextCount; ++i)
    GXLoadString(GXStateTextIds[i], m_sText[i]);
  static const UINT kLongOperationTextIds[4] = {20075, 20076, 20077, 20081};
  for (int i = 0; i < 4; ++i)
    GXLoadString(kLongOperationTextIds[i], m_sLongOperationText[i]);
}

// Takes ownership of the factory. Passing the current one again keeps it and installs its features
// once more; passing null deletes the current one and installs nothing.
void GX_GRID_STATE::Init(int /*nValue*/, CGXAbstractControlFactory* pFactory, int /*a*/, int /*b*/) {
  if (pFactory != m_pControlFactory) {
    delete m_pControlFactory;
    m_pControlFactory = pFactory;
  }
  if (m_pControlFactory != nullptr)
    m_pControlFactory->InstallLibraryFeatures();
  LoadTexts();
  // The pattern table: a hatch value per fill pattern (none of them is a system hatch) and the
  // pattern's bitmap, which the window-system half makes.
  m_patternHatches.assign(GX_PATTERN_COUNT, 0);
  // Runs after the pattern table has its size and before the colours are read, so a colour source
  // set up in this call is already used by the refresh.
  GXInitWindowSystem(this);
  // On first use the constructor has just filled the colours without the bitmaps, and this call
  // does both.
  GXGetSysColorState()->Refresh();
  m_bInitDone = TRUE;
}

void GX_GRID_STATE::AddAppAutoDelete(CGXAbstractFeature* pFeature) {
  m_appAutoDelete.AddHead(pFeature);
}

// The object's address serves only as a key and is never dereferenced here. A grid registered
// twice for one object is listed twice.
void GX_GRID_STATE::RegisterGridForData(const void* pObject, CGXGridCore* pGrid) {
  void* pList = nullptr;
  if (!m_dataToGrids.Lookup(const_cast<void*>(pObject), pList)) {
    pList = new CPtrList(10);
    m_dataToGrids[const_cast<void*>(pObject)] = pList;
  }
  static_cast<CPtrList*>(pList)->AddTail(pGrid);
}

// Takes the grid out of the lists of all data objects, repeating the search within each so that
// double entries go too. Objects left without a grid lose their list and key, so GetGridsOfData
// gives null for them.
void GX_GRID_STATE::UnregisterGrid(CGXGridCore* pGrid) {
  CPtrList emptied;
  for (POSITION pos = m_dataToGrids.GetStartPosition(); pos != nullptr;) {
    void* pKey;
    void* pValue;
    m_dataToGrids.GetNextAssoc(pos, pKey, pValue);
    CPtrList* pList = static_cast<CPtrList*>(pValue);
    POSITION posGrid;
    while ((posGrid = pList->Find(pGrid)) != nullptr)
      pList->RemoveAt(posGrid);
    if (pList->IsEmpty())
      emptied.AddTail(pKey);
  }
  // Keys are removed after the walk, which must not see its map change.
  for (POSITION pos = emptied.GetHeadPosition(); pos != nullptr;) {
    void* pKey = emptied.GetNext(pos);
    void* pValue = nullptr;
    m_dataToGrids.Lookup(pKey, pValue);
    delete static_cast<CPtrList*>(pValue);
    m_dataToGrids.RemoveKey(pKey);
  }
}

// The list still belongs to the state. Unregistering its last grid deletes it, so a caller that
// may cause this must not go on using the pointer.
CPtrList* GX_GRID_STATE::GetGridsOfData(const void* pObject) const {
  void* pList = nullptr;
  if (!m_dataToGrids.Lookup(const_cast<void*>(pObject), pList))
    return nullptr;
  return static_cast<CPtrList*>(pList);
}

void GX_GRID_STATE::AddTabWindow(void* pTabWnd) {
  if (m_tabWindows.Find(pTabWnd) == nullptr)
    m_tabWindows.AddTail(pTabWnd);
}

CGXGridCore* GX_GRID_STATE::GetFirstGridOfData(const void* pObject) const {
  CPtrList* pList = GetGridsOfData(pObject);
  if (pList == nullptr || pList->IsEmpty())
    return nullptr;
  return static_cast<CGXGridCore*>(pList->GetHead());
}

namespace {
GX_FINDRESOURCE_PROC g_pfnFindResource = nullptr;
GX_PARSE_DATE_PROC g_pfnParseDate = nullptr;
}  // namespace

void GXSetParseDateProc(GX_PARSE_DATE_PROC pfn) { g_pfnParseDate = pfn; }

// The result is zeroed first, so it has a defined value even when no parser is installed or the
// text is null.
BOOL GXParseDateText(LPCTSTR pszText, double& dSerial) {
  dSerial = 0;
  return g_pfnParseDate != nullptr && pszText != nullptr && g_pfnParseDate(pszText, dSerial);
}

void GXSetFindResourceProc(GX_FINDRESOURCE_PROC pfn) {
  g_pfnFindResource = pfn;
}

GX_FINDRESOURCE_PROC GXGetFindResourceProc() { return g_pfnFindResource; }

const BYTE* GXFindResource(LPCTSTR pszName, LPCTSTR pszType, UINT* pnSize) {
  *pnSize = 0;
  // The size was set to 0 beforehand, so a caller gets null and 0 together when no finder is
  // installed. pnSize itself must not be null.
  return g_pfnFindResource != nullptr ? g_pfnFindResource(pszName, pszType, pnSize) : nullptr;
}

BOOL GXLoadString(UINT nID, CString& s) {
  if (s.LoadString(nID))
    return TRUE;
  // Emptied so that a failed load does not leave the string's former text in place.
  s.Empty();
  return FALSE;
}

// --- system colours -----------------------------------------------------------------------------

namespace {

// The classic Windows colours (0x00BBGGRR), answered where no platform is installed.
const DWORD kClassicSysColors[] = {
    0xC0C0C0, 0x808000, 0x800000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000000, 0x000000,
    0x000000, 0xFFFFFF, 0xC0C0C0, 0xC0C0C0, 0x808080, 0x800000, 0xFFFFFF, 0xC0C0C0,
    0x808080, 0x808080, 0x000000, 0xC0C0C0, 0xFFFFFF, 0x000000, 0xC0C0C0, 0x000000,
    0xE1FFFF, 0xC0C0C0, 0xFF0000, 0xD08410, 0xB5B5B5, 0x800000, 0xC0C0C0};

GX_SYSCOLOR_PROC g_pfnSysColor = nullptr;
GX_SYSCOLOR_BITMAPS_PROC g_pfnSysColorBitmaps = nullptr;

}  // namespace

void GXSetSysColorProc(GX_SYSCOLOR_PROC pfn) {
  g_pfnSysColor = pfn;
}

void GXSetSysColorBitmapsProc(GX_SYSCOLOR_BITMAPS_PROC pfn) {
  g_pfnSysColorBitmaps = pfn;
}

GX_SYSCOLOR_PROC GXGetSysColorProc() {
  return g_pfnSysColor;
}

// An installed platform source answers for every index. Without one, index 24 gives 0xE1FFFF from
// the table, and an index outside the table gives 0.
DWORD GXGetSysColorFromPlatform(int nIndex) {
  if (g_pfnSysColor != nullptr)
    return g_pfnSysColor(nIndex);
  if (nIndex >= 0 && nIndex < (int)(sizeof(kClassicSysColors) / sizeof(kClassicSysColors[0])))
    return kClassicSysColors[nIndex];
  return 0;
}

// The bitmap hook is taken out during construction and put back afterwards. A hook that called
// GXGetSysColorState from here would re-enter the building of the same static object.
GX_SYSCOLOR_STATE::GX_SYSCOLOR_STATE() {
  // The colours only: the window system's bitmaps read the finished table (Refresh does both).
  const GX_SYSCOLOR_BITMAPS_PROC pfn = g_pfnSysColorBitmaps;
  g_pfnSysColorBitmaps = nullptr;
  Refresh();
  g_pfnSysColorBitmaps = pfn;
}

// Rereads the whole table, so it must be called again after a change of colours or of m_bWin4,
// which is copied here and sets the border to 2 or 1.
void GX_SYSCOLOR_STATE::Refresh() {
  m_nColorCount = 24;
  m_colors.SetSize(m_nColorCount);
  for (int i = 0; i < m_nColorCount; ++i)
    m_colors[i] = GXGetSysColorFromPlatform(i);
  // COLOR_BTNFACE, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_WINDOWFRAME, COLOR_3DLIGHT,
  // COLOR_3DDKSHADOW, COLOR_WINDOWTEXT, COLOR_WINDOW, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT.
  m_clrBtnFace = GXGetSysColorFromPlatform(15);
  m_clrBtnShadow = GXGetSysColorFromPlatform(16);
  m_clrBtnHilite = GXGetSysColorFromPlatform(20);
  m_clrWindowFrame = GXGetSysColorFromPlatform(6);
  m_clr3DLight = GXGetSysColorFromPlatform(22);
  m_clr3DDkShadow = GXGetSysColorFromPlatform(21);
  m_clrWindowText = GXGetSysColorFromPlatform(8);
  m_clrWindow = GXGetSysColorFromPlatform(5);
  m_clrHighlight = GXGetSysColorFromPlatform(13);
  m_clrHighlightText = GXGetSysColorFromPlatform(14);
  m_bWin4 = GXGetAppState()->m_bWin4;
  m_nBorderX = m_nBorderY = m_bWin4 ? 2 : 1;
  // The cached arrows carry the former colours in their tables; clearing them makes GetArrowDib
  // build them again on demand.
  for (std::vector<BYTE>& dib : m_arrowDibs)
    dib.clear();
  // Comes last so that the hook finds the colours and border sizes already filled in.
  if (g_pfnSysColorBitmaps != nullptr)
    g_pfnSysColorBitmaps(this);
}

// Gives the arrow bitmap from a cache with one entry per state. A missing or unreadable resource
// gives an empty vector, and as empty also means not yet made, the next call tries again. The
// bytes behind the returned reference last until the next Refresh.
const std::vector<BYTE>& GX_SYSCOLOR_STATE::GetArrowDib(BOOL bDisabled) {
  std::vector<BYTE>& dib = m_arrowDibs[bDisabled ? 1 : 0];
  if (!dib.empty())
    return dib;
  UINT nSize = 0;
  const BYTE* p = GXFindResource(reinterpret_cast<LPCTSTR>((UINT_PTR)(bDisabled ? 20211 : 20028)),
                                 reinterpret_cast<LPCTSTR>(2), &nSize);
  GXDIBLAYOUT layout;
  if (p == nullptr || !GXGetDibLayout(p, nSize, layout))
    return dib;
  // The colours are mapped in a copy, which leaves the resource bytes as they are and keeps the
  // offset from the layout valid.
  dib.assign(p, p + nSize);
  GXMapSysColorTable(dib.data() + layout.nColorTableOffset, layout.nColors,
                     [](int n) { return GXGetSysColorState()->GetColor(n); });
  return dib;
}

// The cached table covers indexes 0 to 23; others, such as 24, are asked for directly each time.
DWORD GX_SYSCOLOR_STATE::GetColor(int nIndex) const {
  if (nIndex >= 0 && nIndex < m_colors.GetSize())
    return m_colors[nIndex];
  return GXGetSysColorFromPlatform(nIndex);
}

// The constructor calls GXGetAppState, so the grid state is complete before this object is and is
// destroyed after it.
GX_SYSCOLOR_STATE* GXGetSysColorState() {
  static GX_SYSCOLOR_STATE s_state;
  return &s_state;
}

// --- long operations ----------------------------------------------------------------------------

CGXLongOperation::CGXLongOperation() {
  // Without the feature only the nesting level is counted, and the destructor takes the same
  // branch to lower it. The feature must therefore not be installed or removed while an operation
  // is open, or Begin and End, or the two counts, no longer pair up.
  GX_GRID_STATE* pState = GXGetAppState();
  if (pState->m_pLongOperationImp != nullptr)
    pState->m_pLongOperationImp->Begin(this);
  else
    ++pState->m_nLongOperationLevel;
}

CGXLongOperation::~CGXLongOperation() {
  GX_GRID_STATE* pState = GXGetAppState();
  if (pState->m_pLongOperationImp != nullptr)
    pState->m_pLongOperationImp->End(this);
  else
    --pState->m_nLongOperationLevel;
}

void CGXLongOperation::FreeStatusText() {
  if (CGXAbstractLongOperationImp* p = GXGetAppState()->m_pLongOperationImp)
    p->FreeStatusText(this);
}

// Without the feature the text is ignored and the result is FALSE, so callers can set a status
// text unconditionally.
BOOL CGXLongOperation::SetStatusText(LPCTSTR pszText, BOOL bCopy) {
  CGXAbstractLongOperationImp* p = GXGetAppState()->m_pLongOperationImp;
  return p != nullptr ? p->SetStatusText(this, pszText, bCopy) : FALSE;
}

// The flag is cleared before the feature is asked, so a caller that reads it afterwards sees no
// abort when none is installed. A null pointer is accepted here.
BOOL CGXLongOperation::CheckAbort(BOOL* pbAbort) {
  if (pbAbort != nullptr)
    *pbAbort = FALSE;
  CGXAbstractLongOperationImp* p = GXGetAppState()->m_pLongOperationImp;
  return p != nullptr ? p->CheckAbort(this, pbAbort) : FALSE;
}

BOOL CGXLongOperation::ShowProgress() {
  CGXAbstractLongOperationImp* p = GXGetAppState()->m_pLongOperationImp;
  return p != nullptr ? p->ShowProgress(this) : FALSE;
}

void CGXLongOperation::ProcessMessages() {
  if (CGXAbstractLongOperationImp* p = GXGetAppState()->m_pLongOperationImp)
    p->ProcessMessages(this);
}
