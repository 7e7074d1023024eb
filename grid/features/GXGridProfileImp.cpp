// Saved grid state in the profile (GXGridProfileImp.h).
#include "GXGridProfileImp.h"

#include "GXGridState.h"
#include "GXProfileText.h"
#include "GXSerializeImp.h"
#include "GXUserAttribute.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Turns base styles, fonts and grid properties into text under the keys of a profile store, and
// reads that text back. WriteProfile and ReadProfile walk a styles map and hand each style to
// WriteStyle or ReadStyle, which use one key table and a pair of opposite conversions, StyleValue
// and SetStyleValue. Properties go through a table of member pointers instead. The methods that
// reach the profile fetch this shared pointer at each call, so a store has to be set beforehand;
// without one, writers return at once and readers return FALSE.
CGXProfileStore* g_pStore = nullptr;

// The unsigned form keeps a value with its top bit set positive in the text: 0x80000000 gives
// "2147483648", which strtoul reads back when colours are loaded.
CString Number(unsigned long n) {
  CString s;
  s.Format("%lu", n);
  return s;
}

// Switches use the signed form because one of them is a LONG: -1 is kept as "-1", which atol reads
// back.
CString Signed(long n) {
  CString s;
  s.Format("%ld", n);
  return s;
}

// The style keys in their order (the border sides and the user attributes follow them).
enum StyleKey {
  // Each value is also the row number in kStyleKeys, so both lists must keep the same order. A new
  // key needs its row at the same place and a case in both StyleValue and SetStyleValue; keyCount
  // stays last, since it sizes the table and ends the loops.
  keyHAlign, keyVAlign, keyReadOnly, keyFloatCell, keyFloodCell, keyMergeCell, key3dFrame, keyControl,
  keyMaxLength, keyVertScroll, keyBaseStyle, keyTextColor, keyWrapText, keyAutoSize, keyAllowEnter, keyEnabled,
  keyTriState, keyValue, keyInterior, keyFormat, keyPlaces, keyChoices, keyFont, keyBorders, keyCount
};

// The key texts are the saved format: once one is changed, values kept under the old text are no
// longer found. The flag is what WriteStyle asks the style about to choose between writing and
// deleting the key.
const struct {
  const char* pszKey;
  int nFlag;
} kStyleKeys[keyCount] = {
    {"HorizontalAlignment", CGXStyle::gxHAlign}, {"VerticalAlignment", CGXStyle::gxVAlign},
    {"ReadOnly", CGXStyle::gxReadOnly},          {"FloatCell", CGXStyle::gxFloatCell},
    {"FloodCell", CGXStyle::gxFloodCell},        {"MergeCell", CGXStyle::gxMergeCell},
    {"Draw3dFrame", CGXStyle::gxDraw3dFrame},    {"ControlId", CGXStyle::gxControl},
    {"MaxLength", CGXStyle::gxMaxLength},        {"VerticalScrollbar", CGXStyle::gxVertScroll},
    {"BaseStyle", CGXStyle::gxBaseStyle},        {"TextColor", CGXStyle::gxTextColor},
    {"WrapText", CGXStyle::gxWrapText},          {"AutoSize", CGXStyle::gxAutoSize},
    {"AllowEnter", CGXStyle::gxAllowEnter},      {"Enabled", CGXStyle::gxEnabled},
    {"TriState", CGXStyle::gxTriState},          {"Value", CGXStyle::gxValue},
    {"Interior", CGXStyle::gxInterior},          {"Format", CGXStyle::gxFormat},
    {"Places", CGXStyle::gxPlaces},              {"ChoicesList", CGXStyle::gxChoiceList},
    {"Font", CGXStyle::gxFont},                  {"Borders", CGXStyle::gxBorders},
};

// The index is the side number given to GetBorders and SetBorders, so side 0 is kept under "Top"
// and side 3 under "Right".
const char* const kSideKeys[4] = {"Top", "Left", "Bottom", "Right"};

// WriteStyle calls this only for an attribute the style includes. An empty result still writes the
// key, with empty text; only a null pointer deletes it.
CString StyleValue(const CGXStyle& style, int nKey, const CGXStylesMap* pMap) {
  switch (nKey) {
    case keyHAlign: return Number(style.GetHAlign());
    case keyVAlign: return Number(style.GetVerticalAlignment());
    case keyReadOnly: return Number(style.GetReadOnly());
    case keyFloatCell: return Number(style.GetFloatCell());
    case keyFloodCell: return Number(style.GetFloodCell());
    case keyMergeCell: return Number(style.GetMergeCell());
    case key3dFrame: return Number(style.GetDraw3dFrame());
    case keyControl: return Number(style.GetControl());
    case keyMaxLength: return Number(style.GetMaxLength());
    case keyVertScroll: return Number(style.GetVertScrollBar());
    // The base style is kept by string id or name, not by its number in the map, and is looked up
    // again on reading. An entry with string id 120 gives "#120". With no map or no such entry the
    // text is empty.
    case keyBaseStyle: {
      GXBaseStyleEntry* pEntry = pMap != nullptr ? pMap->GetEntry(style.GetBaseStyle()) : nullptr;
      if (pEntry == nullptr)
        return CString();
      return pEntry->nResourceId > 0 ? "#" + Number(pEntry->nResourceId) : pEntry->sName;
    }
    case keyTextColor: {
      const DWORD c = style.GetTextColor();
      CString s;
      // The lowest byte comes first: 0x00FF8000 is written as "0 128 255".
      s.Format("%d %d %d", (int)(c & 0xFF), (int)((c >> 8) & 0xFF), (int)((c >> 16) & 0xFF));
      return s;
    }
    case keyWrapText: return Number(style.GetWrapText());
    case keyAutoSize: return Number(style.GetAutoSize());
    case keyAllowEnter: return Number(style.GetAllowEnter());
    case keyEnabled: return Number(style.GetEnabled());
    case keyTriState: return Number(style.GetTriState());
    case keyValue: return style.GetValue();
    case keyInterior: return GXInteriorDescription(style.GetInterior());
    case keyFormat: return Number(style.GetNumberFormat());
    case keyPlaces: return Number(style.GetDecimalPlaces());
    case keyChoices: return GXEscapeChoiceList(style.GetChoiceList());
    case keyFont: return GXFontDescription(style.GetFont());
    // Only a mark that borders are included. The lines themselves go under the four side keys, and
    // ReadStyle passes over this one.
    case keyBorders: return "1";
    default: return CString();
  }
}

// The reverse of StyleValue. The number is parsed once for all the numeric cases; text that does
// not start with a number counts as 0, which turns a switch off. The text cases use s itself and
// ignore n.
void SetStyleValue(CGXStyle& style, int nKey, const CString& s, const CGXStylesMap* pMap) {
  const long n = std::atol(s);
  switch (nKey) {
    case keyHAlign: style.SetHAlign((UINT)n); break;
    case keyVAlign: style.SetVerticalAlignment((UINT)n); break;
    case keyReadOnly: style.SetReadOnly(n != 0); break;
    case keyFloatCell: style.SetFloatCell(n != 0); break;
    case keyFloodCell: style.SetFloodCell(n != 0); break;
    // The mask keeps the low three bits, so the result lies between 0 and 7 whatever the profile
    // holds: 9 becomes 1.
    case keyMergeCell: style.SetMergeCell((UINT)n & 7); break;
    case key3dFrame: style.SetDraw3dFrame((UINT)n & 3); break;
    case keyControl: style.SetControl((WORD)n); break;
    case keyMaxLength: style.SetMaxLength((WORD)n); break;
    case keyVertScroll: style.SetVertScrollBar(n != 0); break;
    case keyBaseStyle: {
      WORD nId = 0;
      // "#" followed by at least one character is taken as a string id; a lone "#" is looked up as
      // a name. Without a map neither lookup runs and bFound is FALSE.
      BOOL bFound = s.GetLength() > 1 && s[0] == '#'
                        ? pMap != nullptr && pMap->LookupBaseStyleIdFromResId((UINT)std::atol((LPCTSTR)s + 1), nId)
                        : pMap != nullptr && pMap->LookupBaseStyleId(s, nId);
      // An unknown base style leaves the style's present one as it is.
      if (bFound)
        style.SetBaseStyle(nId);
      break;
    }
    case keyTextColor: {
      // Starting from zeros gives a defined colour even when the text holds fewer than three
      // numbers: "255 128" leaves the third part 0.
      long rgb[3] = {0, 0, 0};
      std::sscanf(s, "%ld %ld %ld", &rgb[0], &rgb[1], &rgb[2]);
      // Each part is cut to its low byte before shifting, so a number above 255 cannot spill into
      // its neighbour. "0 128 255" gives 0x00FF8000 again.
      style.SetTextColor((DWORD)(rgb[0] & 0xFF) | ((DWORD)(rgb[1] & 0xFF) << 8) | ((DWORD)(rgb[2] & 0xFF) << 16));
      break;
    }
    case keyWrapText: style.SetWrapText(n != 0); break;
    case keyAutoSize: style.SetAutoSize(n != 0); break;
    case keyAllowEnter: style.SetAllowEnter(n != 0); break;
    case keyEnabled: style.SetEnabled(n != 0); break;
    case keyTriState: style.SetTriState(n != 0); break;
    case keyValue: style.SetValue(s); break;
    case keyInterior: {
      CGXInteriorFill fill;
      // Text that cannot be parsed leaves the style's interior unchanged.
      if (GXParseInteriorDescription(s, fill))
        style.SetInterior(fill);
      break;
    }
    // The low five bits are kept, giving 0 to 31; the decimal places below keep four, giving 0 to
    // 15, so 18 becomes 2.
    case keyFormat: style.SetNumberFormat((UINT)n & 31); break;
    case keyPlaces: style.SetDecimalPlaces((UINT)n & 15); break;
    case keyChoices: style.SetChoiceText(GXUnescapeChoiceList(s)); break;
    case keyFont: {
      // The text is parsed into a new font, not into the one the style already has.
      CGXFont font;
      GXParseFontDescription(s, font);
      style.SetFont(font);
      break;
    }
    default: break;
  }
}

// The properties' switches under their keys, in their order.
struct SwitchKey {
  // A row sets exactly one of the three member pointers, the one matching the property's type.
  // GetSwitch and SetSwitch test the first two and take the third without a test, so a row with
  // none set would go through a null member pointer.
  const char* pszKey;
  LONG CGXProperties::*pLong;
  BOOL CGXProperties::*pBool;
  DWORD CGXProperties::*pDWord;
};
const SwitchKey kSwitchKeys[] = {
    {"VerticalLines", nullptr, &CGXProperties::m_bVerticalLines, nullptr},
    {"HorizontalLines", nullptr, &CGXProperties::m_bHorizontalLines, nullptr},
    {"3dHeader", nullptr, &CGXProperties::m_b3dHeader, nullptr},
    {"MarkRowHeader", nullptr, &CGXProperties::m_bMarkRowHeader, nullptr},
    {"MarkColumnHeader", nullptr, &CGXProperties::m_bMarkColHeader, nullptr},
    {"Page Order", nullptr, nullptr, &CGXProperties::m_nPageOrder},
    {"Print Vertical Lines", nullptr, &CGXProperties::m_bPrintVertLines, nullptr},
    {"Print Horizontal Lines", nullptr, &CGXProperties::m_bPrintHorzLines, nullptr},
    {"Print Only Black&White", nullptr, &CGXProperties::m_bBlackWhite, nullptr},
    {"Print Row Headers", nullptr, &CGXProperties::m_bPrintRowHeaders, nullptr},
    {"Print Column Headers", nullptr, &CGXProperties::m_bPrintColHeaders, nullptr},
    {"Center Vertical", nullptr, &CGXProperties::m_bCenterVertical, nullptr},
    {"Center Horizontal", nullptr, &CGXProperties::m_bCenterHorizontal, nullptr},
    {"Print Frame", nullptr, &CGXProperties::m_bPrintFrame, nullptr},
    {"Start Page Numbering", &CGXProperties::m_nFirstPage, nullptr, nullptr},
};

// Brings the three types to one long, so that WriteProperties and ReadProperties need a single
// text form.
long GetSwitch(const CGXProperties& p, const SwitchKey& k) {
  return k.pLong != nullptr ? p.*k.pLong : k.pBool != nullptr ? (long)(p.*k.pBool) : (long)(p.*k.pDWord);
}

// A BOOL property becomes 1 for any number but 0, so "5" is stored as 1; the other two types take
// the number itself.
void SetSwitch(CGXProperties& p, const SwitchKey& k, long n) {
  if (k.pLong != nullptr)
    p.*k.pLong = n;
  else if (k.pBool != nullptr)
    p.*k.pBool = n != 0;
  else
    p.*k.pDWord = (DWORD)n;
}

// Writing and reading both build the key here, so that they agree: id 7 gives "UA7".
CString UserAttributeKey(WORD nId) {
  CString s;
  s.Format("UA%u", (unsigned)nId);
  return s;
}

// The section of one style of a styles map: a sub-section in the registry, a section of its own
// beside the map's in a file.
CString StyleSection(CGXProfileStore* pStore, const CString& sMapSection, const CString& sProfileName) {
  // Writing, clearing and reading all go through this one form. For the section "Styles" and the
  // name "Header" it gives "Styles\Header" in the registry and "Styles.Header" in a file.
  return sMapSection + (pStore->IsRegistry() ? "\\" : ".") + sProfileName;
}

// The margins in the order the profile value holds them.
const int kMarginOrder[4] = {2, 1, 0, 3};

CString ProfileName(const GXBaseStyleEntry& entry) {
  if (entry.nResourceId > 0) {
    CString s;
    s.Format("#%lu", (unsigned long)entry.nResourceId);
    // The longest text, "#4294967295", has 11 characters, so the cut to 99 never shortens it.
    return s.Left(99);
  }
  return entry.sName;
}

}  // namespace

// Only the pointer is kept, so the store must live as long as it is set. A change takes effect at
// the next call of a profile method.
void GXSetProfileStore(CGXProfileStore* pStore) { g_pStore = pStore; }
CGXProfileStore* GXGetProfileStore() { return g_pStore; }

void CGXGridProfileImp::WriteProfile(const CGXStylesMap& map) {
  CGXProfileStore* pStore = GXGetProfileStore();
  if (pStore == nullptr)
    return;
  // The styles kept before go with their sections, so that no removed style comes back.
  CStringArray old;
  // In the registry the sub-sections themselves are the list of styles, and only they are deleted
  // below; the map's own section stays.
  if (pStore->IsRegistry()) {
    pStore->GetSubSectionNames(map.m_sSection, old);
  } else {
    // The names must be fetched before the section goes, because in a file its keys are the only
    // list of the style sections to delete.
    pStore->GetKeyNames(map.m_sSection, old);
    pStore->DeleteSection(map.m_sSection);
  }
  for (int i = 0; i < old.GetSize(); ++i)
    pStore->DeleteSection(StyleSection(pStore, map.m_sSection, old[i]));
  for (POSITION pos = map.GetStartPosition(); pos != nullptr;) {
    WORD nId;
    CString sName;
    UINT nResourceId;
    const CGXStyle* pStyle;
    map.GetNextStyle(pos, nId, sName, nResourceId, pStyle);
    // The entry is fetched by id because ProfileName and the style's text need its string id or
    // name.
    const GXBaseStyleEntry* pEntry = map.GetEntry(nId);
    if (pEntry == nullptr || pStyle == nullptr)
      continue;
    const CString sProfileName = ProfileName(*pEntry);
    // In a file this key is what lists the style. ReadProfile looks only at the key's name, never
    // at the "1".
    if (!pStore->IsRegistry())
      pStore->WriteString(map.m_sSection, sProfileName, "1");
    WriteStyle(*pStyle, StyleSection(pStore, map.m_sSection, sProfileName), &map);
  }
}

void CGXGridProfileImp::WriteFont(const CGXFont& font, LPCTSTR pszSection, LPCTSTR pszKey) {
  if (CGXProfileStore* pStore = GXGetProfileStore())
    pStore->WriteString(pszSection, pszKey, GXFontDescription(font));
}

void CGXGridProfileImp::WriteStyle(const CGXStyle& style, LPCTSTR pszSection, const CGXStylesMap* pMap) {
  CGXProfileStore* pStore = GXGetProfileStore();
  if (pStore == nullptr)
    return;
  for (int nKey = 0; nKey < keyCount; ++nKey) {
    const BOOL bIncluded = style.GetInclude(kStyleKeys[nKey].nFlag);
    // The null for an attribute not included deletes its key, so a style written over an older one
    // leaves none of these keys behind. The temporary string lives until the call ends, which
    // keeps the pointer valid.
    pStore->WriteString(pszSection, kStyleKeys[nKey].pszKey,
                        bIncluded ? (LPCTSTR)StyleValue(style, nKey, pMap) : nullptr);
  }
  for (int nSide = 0; nSide < 4; ++nSide) {
    const CGXBorderLine line = style.GetBorders(nSide);
    // A side needs both the borders attribute and a set line; otherwise its key is deleted.
    const BOOL bSet = style.GetInclude(CGXStyle::gxBorders) && line.IsSet();
    pStore->WriteString(pszSection, kSideKeys[nSide], bSet ? (LPCTSTR)GXBorderLineDescription(line) : nullptr);
  }
  if (const CGXUserAttributeMap* pAttributes = style.GetUserAttributeMap()) {
    for (int i = 0; i < pAttributes->GetSize(); ++i) {
      const CGXAbstractUserAttribute* pAttribute = pAttributes->GetAttributeAt(i);
      pStore->WriteString(pszSection, UserAttributeKey(pAttribute->m_nId), pAttribute->GetValue());
    }
  }
}

void CGXGridProfileImp::WriteProperties(const CGXProperties& p) {
  CGXProfileStore* pStore = GXGetProfileStore();
  if (pStore == nullptr)
    return;
  const CString& sSection = p.m_sSection;
  for (const SwitchKey& k : kSwitchKeys)
    pStore->WriteString(sSection, k.pszKey, Signed(GetSwitch(p, k)));
  CString s;
  // Margins of 10, 20, 30 and 40 at indexes 0 to 3 are written as "30,20,10,40".
  s.Format("%ld,%ld,%ld,%ld", (long)p.m_nMargins[kMarginOrder[0]], (long)p.m_nMargins[kMarginOrder[1]],
           (long)p.m_nMargins[kMarginOrder[2]], (long)p.m_nMargins[kMarginOrder[3]]);
  pStore->WriteString(sSection, "Margins", s);
  s.Format("%ld,%ld", (long)p.m_nDistances[0], (long)p.m_nDistances[1]);
  pStore->WriteString(sSection, "Distances", s);
  // Names and colours are paired by index, and the shorter array ends the loop.
  for (int i = 0; i < p.m_colorNames.GetSize() && i < p.m_colors.GetSize(); ++i)
    pStore->WriteString(sSection, p.m_colorNames[i], Number(p.m_colors[i]));
  for (POSITION pos = p.m_userProperties.GetStartPosition(); pos != nullptr;) {
    WORD nId;
    void* pValue;
    p.m_userProperties.GetNextAssoc(pos, nId, pValue);
    const GXUserPropertyEntry* pEntry = static_cast<const GXUserPropertyEntry*>(pValue);
    // A user property whose style includes no value is passed over.
    if (pEntry->pStyle != nullptr && pEntry->pStyle->GetInclude(CGXStyle::gxValue)) {
      s.Format("UP%u", (unsigned)nId);
      pStore->WriteString(sSection, s, pEntry->pStyle->GetValue());
    }
  }
}

BOOL CGXGridProfileImp::ReadProfile(CGXStylesMap& map) {
  CGXProfileStore* pStore = GXGetProfileStore();
  if (pStore == nullptr)
    return FALSE;
  CStringArray names;
  if (pStore->IsRegistry())
    pStore->GetSubSectionNames(map.m_sSection, names);
  else
    pStore->GetKeyNames(map.m_sSection, names);
  // Every name is known before any style is read, so that a style finds its base style whichever
  // comes first in the profile (the registry lists its keys in its own order).
  auto isResId = [](const CString& sName) { return sName.GetLength() > 1 && sName[0] == '#'; };
  for (int i = 0; i < names.GetSize(); ++i) {
    const CString& sName = names[i];
    WORD nKnown;
    if (isResId(sName)) {
      const UINT nResId = (UINT)std::strtoul((LPCTSTR)sName + 1, nullptr, 10);
      // A style the map already has is left alone in this pass; only missing names get an empty
      // style to hold their place.
      if (!map.LookupBaseStyleIdFromResId(nResId, nKnown))
        map.RegisterStyleFromResId(nResId, CGXStyle());
    } else if (!map.LookupBaseStyleId(sName, nKnown)) {
      map.RegisterStyle(sName, CGXStyle());
    }
  }
  for (int i = 0; i < names.GetSize(); ++i) {
    const CString& sName = names[i];
    // This style belongs to the loop and is deleted after registration. The map is passed to
    // ReadStyle so that base style names and user attributes can be resolved.
    CGXStyle* pStyle = map.CreateStyle();
    ReadStyle(*pStyle, StyleSection(pStore, map.m_sSection, sName), &map);
    if (isResId(sName))
      map.RegisterStyleFromResId((UINT)std::strtoul((LPCTSTR)sName + 1, nullptr, 10), *pStyle);
    else
      map.RegisterStyle(sName, *pStyle);
    delete pStyle;
  }
  // TRUE means that the profile listed at least one name, even if that style's own section held no
  // keys.
  return names.GetSize() > 0;
}

BOOL CGXGridProfileImp::ReadFont(CGXFont& font, LPCTSTR pszSection, LPCTSTR pszKey) {
  CGXProfileStore* pStore = GXGetProfileStore();
  CString s;
  // On FALSE the caller's font is untouched, so it can hold a default beforehand.
  if (pStore == nullptr || !pStore->GetString(pszSection, pszKey, s))
    return FALSE;
  GXParseFontDescription(s, font);
  return TRUE;
}

BOOL CGXGridProfileImp::ReadStyle(CGXStyle& style, LPCTSTR pszSection, const CGXStylesMap* pMap) {
  CGXProfileStore* pStore = GXGetProfileStore();
  if (pStore == nullptr)
    return FALSE;
  BOOL bAny = FALSE;
  CString s;
  for (int nKey = 0; nKey < keyCount; ++nKey) {
    // The borders key is skipped because the side keys alone tell which lines exist.
    if (nKey != keyBorders && pStore->GetString(pszSection, kStyleKeys[nKey].pszKey, s)) {
      SetStyleValue(style, nKey, s, pMap);
      bAny = TRUE;
    }
  }
  for (int nSide = 0; nSide < 4; ++nSide) {
    if (pStore->GetString(pszSection, kSideKeys[nSide], s)) {
      style.SetBorders(nSide, GXParseBorderLine(s));
      bAny = TRUE;
    }
  }
  // The attributes to look for come from the ids registered in the map, so without a map no user
  // attribute is read.
  if (pMap != nullptr) {
    for (POSITION pos = pMap->GetCustomAttrMap().GetStartPosition(); pos != nullptr;) {
      WORD nId;
      void* pValue;
      pMap->GetCustomAttrMap().GetNextAssoc(pos, nId, pValue);
      if (pStore->GetString(pszSection, UserAttributeKey(nId), s)) {
        style.SetCustomAttr(nId, CGXUserAttribute(s));
        bAny = TRUE;
      }
    }
  }
  return bAny;
}

BOOL CGXGridProfileImp::ReadProperties(CGXProperties& p) {
  CGXProfileStore* pStore = GXGetProfileStore();
  if (pStore == nullptr)
    return FALSE;
  const CString sSection = p.m_sSection;
  // This check tells a profile never saved, which gives FALSE, from one that merely lacks some
  // keys.
  if (!pStore->HasSection(sSection))
    return FALSE;
  CString s;
  for (const SwitchKey& k : kSwitchKeys)
    if (pStore->GetString(sSection, k.pszKey, s))
      SetSwitch(p, k, std::atol(s));
  long n[4];
  // All four numbers must parse before any margin is set, so a damaged value leaves the old
  // margins whole. "30,20,10,40" puts 30 at index 2, 20 at 1, 10 at 0 and 40 at 3.
  if (pStore->GetString(sSection, "Margins", s) && std::sscanf(s, "%ld,%ld,%ld,%ld", &n[0], &n[1], &n[2], &n[3]) == 4)
    for (int i = 0; i < 4; ++i)
      p.m_nMargins[kMarginOrder[i]] = n[i];
  // The first two places of n are used again; here too both numbers must parse.
  if (pStore->GetString(sSection, "Distances", s) && std::sscanf(s, "%ld,%ld", &n[0], &n[1]) == 2)
    for (int i = 0; i < 2; ++i)
      p.m_nDistances[i] = n[i];
  for (int i = 0; i < p.m_colorNames.GetSize() && i < p.m_colors.GetSize(); ++i)
    if (pStore->GetString(sSection, p.m_colorNames[i], s))
      p.m_colors[i] = (DWORD)std::strtoul(s, nullptr, 10);
  // Only user properties already registered are looked up, so they must be registered before the
  // properties are read.
  for (POSITION pos = p.m_userProperties.GetStartPosition(); pos != nullptr;) {
    WORD nId;
    void* pValue;
    p.m_userProperties.GetNextAssoc(pos, nId, pValue);
    GXUserPropertyEntry* pEntry = static_cast<GXUserPropertyEntry*>(pValue);
    CString sKey;
    sKey.Format("UP%u", (unsigned)nId);
    if (pEntry->pStyle != nullptr && pStore->GetString(sSection, sKey, s))
      pEntry->pStyle->SetValue(s);
  }
  // TRUE means that the section was there, not that any value changed.
  return TRUE;
}

void InstallGridProfileImp() {
  GX_GRID_STATE* pState = GXGetAppState();
  // An object already in place is kept, so a repeated call creates nothing.
  if (pState->m_pGridProfileImp != nullptr)
    return;
  pState->m_pGridProfileImp = new CGXGridProfileImp;
  pState->AddAppAutoDelete(pState->m_pGridProfileImp);
}
