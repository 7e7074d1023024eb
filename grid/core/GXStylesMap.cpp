// Named base styles: registering by name and by string id, lookups, the three standard styles,
// registered controls and user attributes.
#include "GXStylesMap.h"

#include "GXGridState.h"

// Keeps base styles in heap entries it owns, keyed by a WORD id, with separate indexes that lead
// from a name or a string resource id to that id. Registering finds or allocates the id and stores
// a clone, while lookups hand out the map's own pointers, which last only until the style is
// replaced or removed. Control names and user attributes live in tables of their own. Copying,
// serialising and profiles are passed to feature objects in the application state and do nothing
// when the feature is absent.
IMPLEMENT_SERIAL(CGXStylesMap, CObject, 0)

CGXStylesMap::CGXStylesMap(CRuntimeClass* pStyleClass)
    : m_pStyleClass(pStyleClass != nullptr ? pStyleClass : RUNTIME_CLASS(CGXStyle)) {}

// Only the style class is taken over directly; the contents come through the assignment, so
// without the copy feature the new map starts empty.
CGXStylesMap::CGXStylesMap(const CGXStylesMap& other) : CObject(), m_pStyleClass(other.m_pStyleClass) {
  *this = other;
}

CGXStylesMap::~CGXStylesMap() {
  RemoveAll();
}

CGXStylesMap& CGXStylesMap::operator=(const CGXStylesMap& other) {
  if (&other != this) {
    if (CGXAbstractGridParamCopyOperatorImp* p = GXGetAppState()->m_pParamCopyOperatorImp)
      p->CopyStylesMap(*this, other);
  }
  return *this;
}

void CGXStylesMap::Serialize(CArchive& ar) {
  if (CGXAbstractGridDocSerializeImp* p = GXGetAppState()->m_pGridDocSerializeImp)
    p->SerializeStylesMap(this, ar);
}

// The profile is the grid profile feature's, which this library does not carry.
void CGXStylesMap::WriteProfile() const {
  // The cast yields null both for a missing feature and for one of another type, so a single test
  // covers the two cases.
  if (auto* p = dynamic_cast<CGXAbstractGridProfileImp*>(GXGetAppState()->m_pGridProfileImp))
    p->WriteProfile(*this);
}

BOOL CGXStylesMap::ReadProfile() {
  auto* p = dynamic_cast<CGXAbstractGridProfileImp*>(GXGetAppState()->m_pGridProfileImp);
  return p != nullptr && p->ReadProfile(*this);
}

// The caller owns the result. If the runtime class yields no object, or one that is not a
// CGXStyle, a plain CGXStyle takes its place.
CGXStyle* CGXStylesMap::CreateStyle() const {
  CObject* p = m_pStyleClass->CreateObject();
  CGXStyle* pStyle = dynamic_cast<CGXStyle*>(p);
  if (pStyle == nullptr) {
    delete p;
    pStyle = new CGXStyle;
  }
  return pStyle;
}

GXBaseStyleEntry* CGXStylesMap::GetEntry(WORD nId) const {
  void* p = nullptr;
  return m_baseStyles.Lookup(nId, p) ? static_cast<GXBaseStyleEntry*>(p) : nullptr;
}

GXBaseStyleEntry* CGXStylesMap::SetEntry(WORD nId, UINT nResourceId, LPCTSTR pszName, const CGXStyle& style,
                                         DWORD nFlags) {
  // The clone is made before the old style is deleted, because style may be the very object this
  // entry holds, and so that a failing clone leaves the entry intact.
  CGXStyle* pClone = style.Clone();
  GXBaseStyleEntry* pEntry = GetEntry(nId);
  // For a known id only the style changes; the entry keeps the name, resource id and flags of its
  // first registration.
  if (pEntry != nullptr) {
    delete pEntry->pStyle;
    pEntry->pStyle = pClone;
    return pEntry;
  }
  pEntry = new GXBaseStyleEntry;
  pEntry->nId = nId;
  pEntry->nResourceId = nResourceId;
  pEntry->sName = pszName;
  pEntry->pStyle = pClone;
  pEntry->nFlags = nFlags;
  m_baseStyles[nId] = pEntry;
  return pEntry;
}

// Registering a known name again keeps its id, so styles that refer to the id pick up the new
// definition at their next lookup. nFlags then has no effect.
WORD CGXStylesMap::RegisterStyle(LPCTSTR pszName, const CGXStyle& style, DWORD nFlags) {
  WORD nId;
  if (!LookupBaseStyleId(pszName, nId)) {
    nId = AllocateId();
    // The id itself is stored in the pointer value; it points to no memory, so removing names
    // frees nothing.
    m_names[pszName] = (void*)(UINT_PTR)nId;
  }
  SetEntry(nId, 0, pszName, style, nFlags);
  return nId;
}

WORD CGXStylesMap::RegisterStyleFromResId(UINT nResourceId, const CGXStyle& style, DWORD nFlags) {
  CString sName;
  // A missing string still gives a usable name: resource id 300 becomes "UA300".
  if (!GXLoadString(nResourceId, sName))
    sName.Format("UA%u", nResourceId);
  WORD nId;
  if (!LookupBaseStyleIdFromResId(nResourceId, nId)) {
    nId = AllocateId();
    MapResourceId(nResourceId, nId);
  }
  // The name is entered on each call, even for a known resource id, so a name that led to another
  // id now leads to this one.
  m_names[sName] = (void*)(UINT_PTR)nId;
  SetEntry(nId, nResourceId, sName, style, nFlags);
  return nId;
}

void CGXStylesMap::MapResourceId(UINT nResourceId, WORD nId) {
  m_resourceIds[(void*)(UINT_PTR)nResourceId] = nId;
}

BOOL CGXStylesMap::LookupBaseStyleId(LPCTSTR pszName, WORD& nId) const {
  void* p = nullptr;
  if (!m_names.Lookup(pszName, p))
    return FALSE;
  nId = (WORD)(UINT_PTR)p;
  return TRUE;
}

WORD CGXStylesMap::GetBaseStyleId(LPCTSTR pszName) const {
  WORD nId = 0;
  return LookupBaseStyleId(pszName, nId) ? nId : 0;
}

BOOL CGXStylesMap::LookupBaseStyleIdFromResId(UINT nResourceId, WORD& nId) const {
  return m_resourceIds.Lookup((void*)(UINT_PTR)nResourceId, nId);
}

WORD CGXStylesMap::GetBaseStyleIdFromResId(UINT nResourceId) const {
  WORD nId = 0;
  return LookupBaseStyleIdFromResId(nResourceId, nId) ? nId : 0;
}

// The returned pointer refers to the name inside the entry and lasts only as long as the entry. An
// unknown id gives null and a resource id of 0.
LPCTSTR CGXStylesMap::GetStyleName(WORD nId, UINT& nResourceId) const {
  GXBaseStyleEntry* pEntry = GetEntry(nId);
  if (pEntry == nullptr) {
    nResourceId = 0;
    return nullptr;
  }
  nResourceId = pEntry->nResourceId;
  return pEntry->sName;
}

// An unknown id leaves pStyle untouched; CGXStyleComposer::RefreshBaseStyles relies on that and
// sets its pointers to null first.
BOOL CGXStylesMap::LookupStyle(WORD nId, const CGXStyle*& pStyle) const {
  GXBaseStyleEntry* pEntry = GetEntry(nId);
  if (pEntry == nullptr)
    return FALSE;
  pStyle = pEntry->pStyle;
  return TRUE;
}

// The pointer gives write access to the registered style itself, so a change through it reaches
// every later lookup of the id.
BOOL CGXStylesMap::LookupStyle(WORD nId, CGXStyle*& pStyle) {
  GXBaseStyleEntry* pEntry = GetEntry(nId);
  if (pEntry == nullptr)
    return FALSE;
  pStyle = pEntry->pStyle;
  return TRUE;
}

// Walks the names, not the entries, so a style registered under two names comes up twice. A name
// whose id has no entry gives a null style and a resource id of 0.
void CGXStylesMap::GetNextStyle(POSITION& pos, WORD& nId, CString& sName, UINT& nResourceId,
                                const CGXStyle*& pStyle) const {
  void* pValue;
  m_names.GetNextAssoc(pos, sName, pValue);
  nId = (WORD)(UINT_PTR)pValue;
  GXBaseStyleEntry* pEntry = GetEntry(nId);
  nResourceId = pEntry != nullptr ? pEntry->nResourceId : 0;
  pStyle = pEntry != nullptr ? pEntry->pStyle : nullptr;
}

// One scratch style serves all three registrations, which works because registering stores a
// clone.
void CGXStylesMap::CreateStandardStyles() {
  CGXStyle* pStyle = CreateStyle();
  try {
    pStyle->SetDefaultStandard();
    CGXFont font;
    font.SetFaceName("Arial");
    font.SetSize(8);
    pStyle->SetFont(font);
    m_nStandardStyleId = RegisterStyleFromResId(GX_IDS_STYLE_STANDARD, *pStyle);

    // 254 - 15 is 239, which lies in the 65..254 range that marks a system colour, so this packs
    // index 15, the button face, and follows the system's colour scheme.
    const DWORD kBtnFace = (DWORD)(254 - 15) << 24;
    // Clears the standard attributes first: a header style holds just what sets it apart, and the
    // composer fills the rest from the standard style.
    pStyle->Free();
    CGXFont bold;
    bold.SetWeight(700);
    pStyle->SetFont(bold);
    pStyle->SetInterior(kBtnFace);
    pStyle->SetHAlign(1);
    pStyle->SetVerticalAlignment(4);
    pStyle->SetControl(52520);
    m_nColHeaderStyleId = RegisterStyleFromResId(GX_IDS_STYLE_COLHEADER, *pStyle);

    // The bold font and the alignment go too, so row headers take theirs from other styles when
    // composed.
    pStyle->Free();
    pStyle->SetControl(52520);
    pStyle->SetInterior(kBtnFace);
    m_nRowHeaderStyleId = RegisterStyleFromResId(GX_IDS_STYLE_ROWHEADER, *pStyle);
  } catch (...) {
    delete pStyle;
    throw;
  }
  delete pStyle;
}

// An id already registered is left alone. A missing name string throws before anything is stored.
void CGXStylesMap::AddControl(WORD nControlId) {
  if (IsControlRegistered(nControlId))
    return;
  CString sName;
  if (!GXLoadString(nControlId, sName))
    AfxThrowResourceException();
  m_controls[nControlId] = new CString(sName);
}

BOOL CGXStylesMap::IsControlRegistered(WORD nControlId) const {
  void* p;
  return m_controls.Lookup(nControlId, p);
}

CString CGXStylesMap::GetControlName(WORD nControlId) const {
  void* p = nullptr;
  return m_controls.Lookup(nControlId, p) ? *static_cast<CString*>(p) : CString();
}

void CGXStylesMap::SetUserAttributeName(WORD nId, LPCTSTR pszName) {
  void* p = nullptr;
  if (m_userAttributeNames.Lookup(nId, p)) {
    *static_cast<CString*>(p) = pszName;
    return;
  }
  m_userAttributeNames[nId] = new CString(pszName);
}

// Unlike SetUserAttributeName, this keeps a name already present. Only the low 16 bits of the id
// count, so 65537 means string 1 under key 1.
void CGXStylesMap::AddUserAttributeName(UINT nResourceId) {
  void* p;
  if (m_userAttributeNames.Lookup((WORD)nResourceId, p))
    return;
  CString sName;
  if (!GXLoadString(nResourceId & 0xFFFF, sName))
    AfxThrowResourceException();
  SetUserAttributeName((WORD)nResourceId, sName);
}

// Takes ownership of pStyle, which is deleted when a later call replaces it or when RemoveAll
// runs.
void CGXStylesMap::SetUserAttributeEntry(WORD nId, LPCTSTR pszName, CGXStyle* pStyle) {
  void* p = nullptr;
  if (m_userAttributes.Lookup(nId, p)) {
    GXUserAttributeEntry* pEntry = static_cast<GXUserAttributeEntry*>(p);
    delete pEntry->pStyle;
    pEntry->pStyle = pStyle;
    pEntry->sName = pszName;
    return;
  }
  GXUserAttributeEntry* pEntry = new GXUserAttributeEntry;
  pEntry->nId = nId;
  pEntry->sName = pszName;
  pEntry->pStyle = pStyle;
  m_userAttributes[nId] = pEntry;
}

void CGXStylesMap::AddUserAttribute(UINT nResourceId, const CGXStyle* pDefault) {
  void* p;
  if (m_userAttributes.Lookup((WORD)nResourceId, p))
    return;
  CString sName;
  if (!GXLoadString(nResourceId, sName))
    AfxThrowResourceException();
  CGXStyle* pStyle = CreateStyle();
  // Until SetUserAttributeEntry takes the style over, this method owns it and must free it if
  // copying the default throws.
  try {
    if (pDefault != nullptr)
      *pStyle = *pDefault;
  } catch (...) {
    delete pStyle;
    throw;
  }
  SetUserAttributeEntry((WORD)nResourceId, sName, pStyle);
}

// Removes the registered controls along with the base styles, but leaves user attributes and their
// names. Style pointers handed out earlier are invalid afterwards.
void CGXStylesMap::RemoveStyles() {
  for (POSITION pos = m_baseStyles.GetStartPosition(); pos != nullptr;) {
    WORD nId;
    void* p;
    // GetNextAssoc moves pos on before the entry is deleted, and the table's own nodes stay until
    // RemoveAll below, so deleting inside the loop does not disturb the walk.
    m_baseStyles.GetNextAssoc(pos, nId, p);
    GXBaseStyleEntry* pEntry = static_cast<GXBaseStyleEntry*>(p);
    delete pEntry->pStyle;
    delete pEntry;
  }
  m_baseStyles.RemoveAll();
  m_names.RemoveAll();
  for (POSITION pos = m_controls.GetStartPosition(); pos != nullptr;) {
    WORD nId;
    void* p;
    m_controls.GetNextAssoc(pos, nId, p);
    delete static_cast<CString*>(p);
  }
  m_controls.RemoveAll();
  m_nNextId = 0;
}

void CGXStylesMap::RemoveUserAttributeNames() {
  for (POSITION pos = m_userAttributeNames.GetStartPosition(); pos != nullptr;) {
    WORD nId;
    void* p;
    m_userAttributeNames.GetNextAssoc(pos, nId, p);
    delete static_cast<CString*>(p);
  }
  m_userAttributeNames.RemoveAll();
}

// The tables hold plain void pointers and free nothing themselves, so each entry and its default
// style are deleted before the table is emptied.
void CGXStylesMap::RemoveAll() {
  RemoveStyles();
  RemoveUserAttributeNames();
  for (POSITION pos = m_userAttributes.GetStartPosition(); pos != nullptr;) {
    WORD nId;
    void* p;
    m_userAttributes.GetNextAssoc(pos, nId, p);
    GXUserAttributeEntry* pEntry = static_cast<GXUserAttributeEntry*>(p);
    delete pEntry->pStyle;
    delete pEntry;
  }
  m_userAttributes.RemoveAll();
}
