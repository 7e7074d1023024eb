// Grid properties: the defaults, named colours, user properties and page tokens.
#include "GXProperties.h"

#include "GXGridCore.h"
#include "GXGridState.h"

// Builds a grid's display and print settings, and hands copying, archiving, the profile and the
// page header and footer to feature objects. Those features are looked up at the time of the call,
// through the application state or through the first grid that shows these properties; without
// one, a method does nothing or returns an empty value, zero or FALSE. Colour names and colour
// values are parallel arrays sharing one index, and the user-property map holds plain pointers to
// entries that must be freed by hand.
IMPLEMENT_SERIAL(CGXProperties, CObject, 0)

namespace {

const UINT kFrameTextIds[5] = {51006, 51007, 51008, 51009, 20059};

}  // namespace

// Leaves the members as their initialisers set them, so the copy constructor has no default
// colours or texts to replace.
CGXProperties::CGXProperties(NoDefaults) : m_pAppState(GXGetAppState()) {}

CGXProperties::CGXProperties() : m_pAppState(GXGetAppState()) {
  for (int i = 0; i < 5; ++i)
    GXLoadString(kFrameTextIds[i], m_sFrameTexts[i]);
  // The order must follow the enum colorGridLines to colorBackground, since the index AddColor
  // returns is what GetColor takes. A top byte of 254 - n stands for system colour n: for 17 it is
  // 237, giving 0xED000000.
  AddColor(52232, (DWORD)(254 - 17) << 24);  // "Grid Lines": COLOR_GRAYTEXT
  AddColor(52233, (DWORD)(254 - 2) << 24);   // "Fixed Lines": COLOR_ACTIVECAPTION
  AddColor(52234, 0x0000FF);                 // "Tracking Line": red
  AddColor(52236, 0x0000FF);                 // "Dragging Line": red
  AddColor(52235, (DWORD)(254 - 15) << 24);  // "Background": COLOR_BTNFACE
  // The casts cut fractions: a base unit of 5 gives margins of 7 and 5 and distances of 2.
  double g = m_pAppState->m_nBaseUnit;
  m_nMargins[0] = (LONG)(g * 1.5);
  m_nMargins[1] = (LONG)g;
  m_nMargins[2] = (LONG)(g * 1.5);
  m_nMargins[3] = (LONG)g;
  m_nDistances[0] = m_nDistances[1] = (LONG)(g * 0.4);
  for (LPCTSTR pszToken : {"$F", "$A", "$P", "$N", "$D", "$R"})
    AddToken(pszToken);

  CGXStyle style;
  m_header.SetColCount(3);
  m_header.SetRowCount(10);
  CGXFont bold;
  bold.SetWeight(700);
  bold.SetSize(16);
  style.SetValue("$R");
  style.SetFont(bold);
  m_header.StoreStyleRowCol(1, 2, &style, CGXStyle::modeCopy, 0);
  m_footer.SetColCount(3);
  m_footer.SetRowCount(10);
  // The style is used again for the footer; without Free the bold font would go there too.
  style.Free();
  style.SetValue("$D");
  m_footer.StoreStyleRowCol(1, 1, &style, CGXStyle::modeCopy, 0);
  style.SetValue("$P/$N");
  m_footer.StoreStyleRowCol(1, 3, &style, CGXStyle::modeCopy, 0);
}

// The delegated constructor has finished before the assignment starts, so the destructor still
// runs if copying throws.
CGXProperties::CGXProperties(const CGXProperties& other) : CGXProperties(NoDefaults()) {
  *this = other;
}

CGXProperties::~CGXProperties() {
  RemoveAll();
}

CGXProperties& CGXProperties::operator=(const CGXProperties& other) {
  if (&other != this) {
    if (CGXAbstractGridParamCopyOperatorImp* p = m_pAppState->m_pParamCopyOperatorImp)
      p->CopyProperties(*this, other);
  }
  return *this;
}

// Without the feature no byte is read or written, so an archive must be loaded with the feature
// present if it was stored with it.
void CGXProperties::Serialize(CArchive& ar) {
  if (CGXAbstractGridDocSerializeImp* p = m_pAppState->m_pGridDocSerializeImp)
    p->SerializeProperties(this, ar);
}

void CGXProperties::AddDefaultUserProperties() {
  CString sChoices;
  for (int i = 0; i < 5; ++i) {
    if (i > 0)
      sChoices += '\n';
    // The separator goes between texts, not after the last, so the list has exactly five choices;
    // the first one becomes the initial value.
    sChoices += m_sFrameTexts[i];
  }
  CGXStyle style;
  style.SetControl(52529);
  style.SetChoiceText(sChoices);
  style.SetValue(m_sFrameTexts[0]);
  AddUserProperty(kCurrentCellFramePropertyId, style);
}

// The profile is the grid profile feature's, which this library does not carry.
void CGXProperties::WriteProfile() const {
  // The cast gives null both for a missing feature and for one of another class.
  if (auto* p = dynamic_cast<CGXAbstractGridProfileImp*>(GXGetAppState()->m_pGridProfileImp))
    p->WriteProperties(*this);
}

BOOL CGXProperties::ReadProfile() {
  auto* p = dynamic_cast<CGXAbstractGridProfileImp*>(GXGetAppState()->m_pGridProfileImp);
  return p != nullptr && p->ReadProperties(*this);
}
namespace {

// Null if no grid shows these properties or that grid has no print feature, so callers test the
// result.
CGXAbstractGridPrintImp* PrintImpOf(const CGXProperties* pProperties) {
  CGXGridCore* pGrid = GXGetAppState()->GetFirstGridOfData(pProperties);
  return pGrid != nullptr ? pGrid->GetPrintImp() : nullptr;
}

}  // namespace

CString CGXProperties::GetPageText(LPCTSTR pszText) {
  CGXAbstractGridPrintImp* pImp = PrintImpOf(this);
  return pImp != nullptr && pszText != nullptr ? pImp->ExpandPageText(*this, pszText) : CString();
}

CString CGXProperties::GetPageTextRange(int nToken, LPCTSTR pszArgument) {
  CGXAbstractGridPrintImp* pImp = PrintImpOf(this);
  return pImp != nullptr ? pImp->GetPageTokenText(*this, nToken, pszArgument != nullptr ? pszArgument : "")
                         : CString();
}

void CGXProperties::LayoutHeaderFooter(CGXGridSurface& surface, const CRect& rectExtent, CRect& rectDraw,
                                       const GXPageTokenValues& values) const {
  if (CGXAbstractGridPrintImp* pImp = PrintImpOf(this))
    pImp->LayoutHeaderFooter(surface, *this, rectExtent, rectDraw, values);
}

int CGXProperties::MeasureHeaderFooterBlock(CGXGridSurface& surface, const CGXData& block,
                                            const GXPageTokenValues& values) const {
  CGXAbstractGridPrintImp* pImp = PrintImpOf(this);
  return pImp != nullptr ? pImp->MeasureHeaderFooterBlock(surface, *this, block, values) : 0;
}

void CGXProperties::DrawHeaderFooterBlock(CGXGridSurface& surface, const CGXData& block, const CRect& rect,
                                          const GXPageTokenValues& values) const {
  if (CGXAbstractGridPrintImp* pImp = PrintImpOf(this))
    pImp->DrawHeaderFooterBlock(surface, *this, block, rect, values);
}

CString CGXProperties::GetTokenArgument(CString& sRest) const {
  CGXAbstractGridPrintImp* pImp = PrintImpOf(this);
  return pImp != nullptr ? pImp->GetTokenArgument(sRest) : CString();
}

// Returns the index of the name. A name already present keeps its old colour and dwColor is
// dropped.
int CGXProperties::AddColor(UINT nNameId, DWORD dwColor) {
  CString sName;
  if (!GXLoadString(nNameId, sName))
    sName.Format("COLOR%u", nNameId);
  for (int i = 0; i < m_colorNames.GetSize(); ++i)
    if (m_colorNames[i] == sName)
      return i;
  int i = m_colorNames.Add(sName);
  m_colors.SetAtGrow(i, dwColor);
  return i;
}

// An index outside either array gives 0, which cannot be told from a stored black.
DWORD CGXProperties::GetColor(int nIndex) const {
  if (nIndex < 0 || nIndex >= m_colors.GetSize() || nIndex >= m_colorNames.GetSize())
    return 0;
  return m_colors[nIndex];
}

// Takes ownership of pStyle, which must not be the style already stored, since that one is deleted
// first. An existing entry keeps its name and pszName is ignored.
void CGXProperties::SetUserPropertyEntry(WORD nId, LPCTSTR pszName, CGXStyle* pStyle) {
  void* p = nullptr;
  if (m_userProperties.Lookup(nId, p)) {
    GXUserPropertyEntry* pEntry = static_cast<GXUserPropertyEntry*>(p);
    delete pEntry->pStyle;
    pEntry->pStyle = pStyle;
    return;
  }
  GXUserPropertyEntry* pEntry = new GXUserPropertyEntry;
  pEntry->nId = nId;
  pEntry->sName = pszName;
  pEntry->pStyle = pStyle;
  m_userProperties[nId] = pEntry;
}

void CGXProperties::AddUserProperty(WORD nId, const CGXStyle& style) {
  CString sName;
  void* p = nullptr;
  // The name is looked up just for a new id, because an existing entry would not take it.
  if (!m_userProperties.Lookup(nId, p) && !GXLoadString(nId, sName))
    sName.Format("USERPROP%u", (unsigned)nId);
  SetUserPropertyEntry(nId, sName, style.Clone());
}

// The style pointer is followed untested, so entries need a non-null style. The reference lasts
// until the entry is replaced or removed.
const CGXStyle& CGXProperties::GetUserProperty(WORD nId) const {
  void* p = nullptr;
  if (m_userProperties.Lookup(nId, p))
    return *static_cast<GXUserPropertyEntry*>(p)->pStyle;
  return m_defaultUserProperty;
}

int CGXProperties::AddToken(LPCTSTR pszToken) {
  return m_tokens.Add(pszToken);
}

// Clears colours and user properties; tokens, header, footer and switches stay.
void CGXProperties::RemoveAll() {
  m_colorNames.RemoveAll();
  m_colors.RemoveAll();
  for (POSITION pos = m_userProperties.GetStartPosition(); pos != nullptr;) {
    WORD nId;
    void* p;
    m_userProperties.GetNextAssoc(pos, nId, p);
    GXUserPropertyEntry* pEntry = static_cast<GXUserPropertyEntry*>(p);
    delete pEntry->pStyle;
    delete pEntry;
  }
  // Drops the pointers to the entries just deleted, as the object may live on after this call.
  m_userProperties.RemoveAll();
}
