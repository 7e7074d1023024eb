// Cell styles: construction and copying, setters, merging by mode, the base-style chain, the
// standard style, and the interior fill, border line and colour records.
#include "GXStyle.h"

#include "GXGridState.h"
#include "GXStylesMap.h"

#include <cstdio>
#include <set>

// --- colours ------------------------------------------------------------------------------------

void GXEncodeColor(DWORD dwColor, DWORD& nKind, DWORD& nValue) {
  // A high byte of 65 to 254 marks a system colour and gives its index as 254 minus that byte:
  // 0xF9000000 has 249, so it is stored as kind 3, value 5. The low 24 bits are dropped in that
  // case.
  DWORD nHigh = dwColor >> 24;
  if (nHigh >= 65 && nHigh <= 254) {
    nKind = 3;
    nValue = 254 - nHigh;
  } else {
    nKind = nHigh & 3;
    nValue = dwColor & 0xFFFFFF;
  }
}

// Turns a stored kind and value back into a tagged colour. For a system colour the low 24 bits
// carry its present RGB, and the high byte carries the index, so encoding the result again gives
// the same kind and value.
DWORD GXDecodeColor(DWORD nKind, DWORD nValue) {
  nValue &= 0xFFFFFF;
  if (nKind == 3) {
    // The clamp keeps the tag byte at 65 or more (254 - 189), the lowest value that GXEncodeColor
    // and GXResolveColor read as a system colour.
    DWORD nIndex = nValue > 189 ? 189 : nValue;
    return (GXGetSysColorState()->GetColor((int)nIndex) & 0xFFFFFF) | ((254 - nIndex) << 24);
  }
  return nValue | ((nKind & 3) << 24);
}

// Gives a plain RGB without a tag. A system colour is looked up anew by its index, so RGB bits
// that came with the tag are ignored.
DWORD GXResolveColor(DWORD dwColor) {
  DWORD nHigh = dwColor >> 24;
  if (nHigh >= 65 && nHigh <= 254)
    return GXGetSysColorState()->GetColor((int)(254 - nHigh)) & 0xFFFFFF;
  return dwColor & 0xFFFFFF;
}

// --- interior fill ------------------------------------------------------------------------------

CGXInteriorFill& CGXInteriorFill::SetColor(DWORD dwColor) {
  DWORD nKind, nValue;
  GXEncodeColor(dwColor, nKind, nValue);
  // The mask keeps bits 0-3 and 6-7, which include the hatch and the background kind. The colour
  // kind goes to bits 4-5 and its 24-bit value to bits 8-31.
  m_w0 = (m_w0 & 0xCFu) | (nKind << 4) | (nValue << 8);
  return *this;
}

CGXInteriorFill& CGXInteriorFill::SetBackColor(DWORD dwColor) {
  DWORD nKind, nValue;
  GXEncodeColor(dwColor, nKind, nValue);
  m_w0 = (m_w0 & ~0xC0u) | (nKind << 6);
  // Only the low 24 bits are replaced, because the top byte holds the pattern index (bits 24-29)
  // and the brush style (bits 30-31).
  m_w1 = (m_w1 & 0xFF000000) | nValue;
  return *this;
}

CGXInteriorFill& CGXInteriorFill::SetBrushStyle(UINT nStyle) {
  m_w1 = (m_w1 & 0x3FFFFFFF) | ((DWORD)(nStyle & 3) << 30);
  return *this;
}

CGXInteriorFill& CGXInteriorFill::SetHatch(UINT nHatch) {
  m_w0 = (m_w0 & ~7u) | (nHatch & 7);
  return *this;
}

// Replaces style, colour and hatch and resets the background, but the pattern index in bits 24-29
// of the second word stays as it was.
CGXInteriorFill& CGXInteriorFill::SetInterior(UINT nBrushStyle, DWORD dwColor, UINT nHatch) {
  SetBrushStyle(nBrushStyle);
  SetColor(dwColor);
  SetHatch(nHatch);
  // No background colour.
  m_w0 &= ~0xC0u;
  // Together with the cleared kind bits this leaves the background as kind 0, value 0xFFFFFF.
  m_w1 |= 0xFFFFFF;
  return *this;
}

// Stores a six-bit index, so 64 wraps to 0. The hatch is taken from the application's pattern
// table, or is 0 when the index lies past its end, and the brush style becomes 3.
CGXInteriorFill& CGXInteriorFill::SetPattern(UINT nIndex) {
  nIndex &= 0x3F;
  m_w1 = (m_w1 & ~(0x3Fu << 24)) | (nIndex << 24);
  const GX_GRID_STATE* pState = GXGetAppState();
  SetHatch(nIndex < pState->m_patternHatches.size() ? pState->m_patternHatches[nIndex] : 0);
  return SetBrushStyle(3);
}

DWORD CGXInteriorFill::GetColor() const {
  return GXResolveColor(GetColorTagged());
}

DWORD CGXInteriorFill::GetBackColor() const {
  return GXResolveColor(GetBackColorTagged());
}

GXLOGBRUSH CGXInteriorFill::GetLogBrush() const {
  GXLOGBRUSH lb{GetBrushStyle(), GetColor(), GetHatch()};
  // For brush style 3 the hatch member carries the pattern's bitmap instead of the hatch number.
  // An index with no pattern behind it falls back to style 1.
  if (lb.lbStyle == 3) {
    const GX_GRID_STATE* pState = GXGetAppState();
    if ((int)GetPattern() >= pState->GetPatternCount())
      lb.lbStyle = 1;
    else
      lb.lbHatch = pState->m_patternBitmaps[GetPattern()];
  }
  return lb;
}

// --- border line --------------------------------------------------------------------------------

CGXBorderLine::CGXBorderLine(UINT nStyle, UINT nWidth, DWORD dwColor) : m_w0(0), m_w1(0) {
  SetStyle(nStyle);
  SetWidth(nWidth);
  SetColor(dwColor);
}

// Style 7 stands for a line that is not there. Including a line that is already set keeps its
// style; otherwise it starts with style 0.
CGXBorderLine& CGXBorderLine::SetIncluded(BOOL b) {
  if (!b)
    SetStyle(7);
  else if (!IsSet())
    SetStyle(0);
  return *this;
}

CGXBorderLine& CGXBorderLine::SetColor(DWORD dwColor) {
  DWORD nKind, nValue;
  GXEncodeColor(dwColor, nKind, nValue);
  // The colour is split: its kind sits in bits 19-20 of the first word, beside the other line
  // fields, and its value takes the whole second word.
  m_w0 = (m_w0 & ~(3u << 19)) | (nKind << 19);
  m_w1 = nValue;
  return *this;
}

DWORD CGXBorderLine::GetColor() const {
  return GXResolveColor(GetColorTagged());
}

GXLOGPEN CGXBorderLine::GetLogPen() const {
  // Value initialisation zeroes the members not assigned below, such as the y part of the width.
  GXLOGPEN lp{};
  lp.lopnStyle = GetStyle();
  lp.lopnWidth.x = (LONG)GetWidth();
  lp.lopnColor = GetColor();
  return lp;
}

// --- include bits -------------------------------------------------------------------------------

namespace {

// Exchanges bits 21 and 22 and leaves the rest alone: 0x200000 becomes 0x400000. Applying it twice
// restores the input, so the same function serves for reading and writing the stored form.
DWORD SwapFloodFloat(DWORD dw) {
  DWORD b21 = (dw >> 21) & 1, b22 = (dw >> 22) & 1;
  return (dw & ~(3u << 21)) | (b21 << 22) | (b22 << 21);
}

// Bits 0 to 25, the ones SetStored may change.
const DWORD kAttributeBits = 0x3FFFFFF;

}  // namespace

DWORD CGXStyleIncludeBits::GetStored() const {
  return SwapFloodFloat(m_bits);
}

void CGXStyleIncludeBits::SetStored(DWORD dwStored) {
  // The upper six bits of m_bits are kept; whatever the stored value has there is ignored.
  m_bits = (m_bits & ~kAttributeBits) | (SwapFloodFloat(dwStored) & kAttributeBits);
}

// --- the style ----------------------------------------------------------------------------------

IMPLEMENT_SERIAL(CGXStyle, CObject, 0)

CGXStyle::CGXStyle() = default;

CGXStyle::CGXStyle(const CGXStyle& other) : CObject() {
  try {
    CopyFrom(other);
  } catch (...) {
    // C++ does not run the destructor of an object whose constructor throws, so parts already
    // allocated by CopyFrom must be released here.
    Free();
    throw;
  }
}

CGXStyle::~CGXStyle() {
  Free();
}

// Resets the members without releasing anything: the pointers are simply overwritten. It is for a
// style that owns no borders, font or attribute map; use Free for one that does.
void CGXStyle::Construct() {
  m_include.m_bits = 0;
  m_nMaxLength = 0;
  m_interior = CGXInteriorFill();
  m_nControl = 0;
  m_nSwitches = m_nColor = m_nFormat = 0;
  m_pBorders = nullptr;
  m_pFont = nullptr;
  m_pUserAttributes = nullptr;
  m_dwItemData = 0;
}

// Leaves the gxBorders include bit alone, so the caller must bring it into line.
void CGXStyle::FreeBorders() {
  delete[] m_pBorders;
  m_pBorders = nullptr;
}

// Releases the owned parts and clears the include bits. The packed words, control and interior
// keep their old contents, which no longer count because their bits are off.
void CGXStyle::Free() {
  FreeBorders();
  delete m_pFont;
  m_pFont = nullptr;
  delete m_pUserAttributes;
  m_pUserAttributes = nullptr;
  m_sValue.Empty();
  m_sChoices.Empty();
  m_include.m_bits = 0;
  m_dwItemData = 0;
}

void CGXStyle::CopyFrom(const CGXStyle& other) {
  if (&other == this)
    return;
  // The include bits and packed fields are copied whole, whether included or not. The strings,
  // borders and font below are copied only when the source includes them, and are otherwise
  // emptied or freed here.
  m_include = other.m_include;
  m_interior = other.m_interior;
  m_nMaxLength = other.m_nMaxLength;
  m_nControl = other.m_nControl;
  m_nSwitches = other.m_nSwitches;
  m_nColor = other.m_nColor;
  m_nFormat = other.m_nFormat;
  m_dwItemData = other.m_dwItemData;
  if (other.GetInclude(gxValue))
    m_sValue = other.m_sValue;
  else
    m_sValue.Empty();
  if (other.GetInclude(gxChoiceList))
    m_sChoices = other.m_sChoices;
  else
    m_sChoices.Empty();
  // The attribute map is judged by its contents, not by the gxUserAttr bit. An existing map is
  // reused, and an empty source removes it.
  if (other.m_pUserAttributes != nullptr && !other.m_pUserAttributes->IsEmpty()) {
    if (m_pUserAttributes == nullptr)
      m_pUserAttributes = new CGXUserAttributeMap;
    m_pUserAttributes->ChangeMap(other.m_pUserAttributes, modeCopy);
  } else {
    delete m_pUserAttributes;
    m_pUserAttributes = nullptr;
  }
  if (other.GetInclude(gxBorders) && other.m_pBorders != nullptr) {
    EnsureBorders();
    for (int i = 0; i < 4; ++i)
      m_pBorders[i] = other.m_pBorders[i];
  } else {
    FreeBorders();
  }
  if (other.GetInclude(gxFont) && other.m_pFont != nullptr) {
    if (m_pFont == nullptr)
      m_pFont = new CGXFont(*other.m_pFont);
    else
      *m_pFont = *other.m_pFont;
  } else {
    delete m_pFont;
    m_pFont = nullptr;
  }
}

// The caller owns the new style.
CGXStyle* CGXStyle::Clone() const {
  return new CGXStyle(*this);
}

CGXStyle& CGXStyle::operator=(const CGXStyle& other) {
  if (&other == this)
    return *this;
  // An empty source needs no copying; releasing what this style holds is enough.
  if (other.IsEmpty())
    Free();
  else
    CopyFrom(other);
  return *this;
}

void CGXStyle::Serialize(CArchive& ar) {
  Serialize(ar, 0);
}

void CGXStyle::Serialize(CArchive& ar, int /*nSchema*/) {
  // The format belongs to the installed serialize feature. Without one, the archive is neither
  // read nor written.
  if (CGXAbstractStyleSerializeImp* p = GXGetAppState()->m_pStyleSerializeImp)
    p->SerializeStyle(this, ar, nullptr);
}

BOOL CGXStyle::CompareSubset(const CGXStyle& other) const {
  CGXAbstractStyleCompareSubsetImp* p = GXGetAppState()->m_pStyleCompareSubsetImp;
  // FALSE is also the answer when no compare feature is installed, so it does not prove that the
  // styles differ.
  return p != nullptr ? p->IsSubSet(this, &other) : FALSE;
}

// The profile is the grid profile feature's, which this library does not carry.
void CGXStyle::WriteProfile(LPCTSTR pszSection, const CGXStylesMap* pStylesMap) const {
  // The cast gives null both for an empty slot and for a feature object of another type, and the
  // call then does nothing.
  if (auto* p = dynamic_cast<CGXAbstractGridProfileImp*>(GXGetAppState()->m_pGridProfileImp))
    p->WriteStyle(*this, pszSection, pStylesMap);
}

BOOL CGXStyle::ReadProfile(LPCTSTR pszSection, const CGXStylesMap* pStylesMap) {
  auto* p = dynamic_cast<CGXAbstractGridProfileImp*>(GXGetAppState()->m_pGridProfileImp);
  return p != nullptr && p->ReadStyle(*this, pszSection, pStylesMap);
}

CGXStyle& CGXStyle::SetHAlign(UINT nAlign) {
  // Values other than 1 and 2 become 0. The result is held in two bits of the switches, starting
  // at bit 14.
  DWORD v = nAlign == 1 ? 1 : nAlign == 2 ? 2 : 0;
  return SetSwitch(gxHAlign, 14, 3, v);
}

CGXStyle& CGXStyle::SetVerticalAlignment(UINT nAlign) {
  // The caller's values 4 and 8 do not fit the two-bit field, so they are stored as 1 and 2;
  // GetVerticalAlignment maps them back.
  DWORD v = nAlign == 4 ? 1 : nAlign == 8 ? 2 : 0;
  return SetSwitch(gxVAlign, 16, 3, v);
}

UINT CGXStyle::GetHAlign() const {
  return GetHAlignValue() == 1 ? 1 : GetHAlignValue() == 2 ? 2 : 0;
}

UINT CGXStyle::GetVerticalAlignment() const {
  return GetVAlignValue() == 1 ? 4 : GetVAlignValue() == 2 ? 8 : 0;
}

CGXStyle& CGXStyle::SetInterior(DWORD dwColor) {
  CGXInteriorFill fill;
  fill.SetInterior(0, dwColor, 0);
  return SetInterior(fill);
}

CGXStyle& CGXStyle::SetTextColor(DWORD dwColor) {
  DWORD nKind, nValue;
  GXEncodeColor(dwColor, nKind, nValue);
  // The top byte of m_nColor holds the base style id and must survive. The colour kind has no room
  // here and goes to bits 18-19 of the switches.
  m_nColor = (m_nColor & 0xFF000000) | nValue;
  m_nSwitches = (m_nSwitches & ~(3u << 18)) | (nKind << 18);
  SetInclude(gxTextColor, TRUE);
  return *this;
}

DWORD CGXStyle::GetTextColorTagged() const {
  return GXDecodeColor(GetTextColorKind(), GetTextColorValue());
}

DWORD CGXStyle::GetTextColor() const {
  return GXResolveColor(GetTextColorTagged());
}

CGXStyle& CGXStyle::SetNumberFormat(UINT nFormat) {
  // The format number takes bits 0-4 and the decimal places bits 5-8, so each setter clears only
  // its own field. Larger numbers are cut: format 33 is stored as 1.
  m_nFormat = (m_nFormat & ~0x1Fu) | (nFormat & 0x1F);
  SetInclude(gxFormat, TRUE);
  return *this;
}

CGXStyle& CGXStyle::SetDecimalPlaces(UINT nPlaces) {
  m_nFormat = (m_nFormat & ~(0xFu << 5)) | ((nPlaces & 0xF) << 5);
  SetInclude(gxPlaces, TRUE);
  return *this;
}

CGXStyle& CGXStyle::SetValue(LPCTSTR pszValue) {
  m_sValue = pszValue;
  SetValueType(valueText);
  SetInclude(gxValue, TRUE);
  return *this;
}

CGXStyle& CGXStyle::SetValueUnsigned(DWORD n) {
  // The largest 32-bit value has ten digits, so 16 characters leave room for the terminator.
  char sz[16];
  std::snprintf(sz, sizeof(sz), "%lu", (unsigned long)n);
  m_sValue = sz;
  SetValueType(valueNumber);
  SetInclude(gxValue, TRUE);
  return *this;
}

CGXStyle& CGXStyle::SetIncludeValue(BOOL b) {
  // The text goes with the bit, so an excluded value leaves no old text behind.
  if (!b)
    m_sValue.Empty();
  SetInclude(gxValue, b);
  return *this;
}

CGXStyle& CGXStyle::SetChoiceText(LPCTSTR pszText) {
  m_sChoices = pszText;
  SetInclude(gxChoiceList, TRUE);
  return *this;
}

CGXStyle& CGXStyle::SetBaseStyle(WORD nId) {
  // Only the low eight bits of the id are kept, so ids run from 0 to 255; the text colour below
  // them is preserved.
  m_nColor = (m_nColor & 0xFFFFFF) | ((DWORD)(nId & 0xFF) << 24);
  SetInclude(gxBaseStyle, TRUE);
  return *this;
}

void CGXStyle::EnsureBorders() {
  if (m_pBorders == nullptr)
    m_pBorders = new CGXBorderLine[4];
}

// Derives the gxBorders bit from the lines: it is on when at least one of the four is set. The
// array itself stays even when none is.
void CGXStyle::UpdateBordersFlag() {
  BOOL bAny = FALSE;
  if (m_pBorders != nullptr)
    for (int i = 0; i < 4; ++i)
      bAny = bAny || m_pBorders[i].IsSet();
  SetInclude(gxBorders, bAny);
}

// Null removes the borders; otherwise pLines must point to four lines in side order.
CGXStyle& CGXStyle::SetBorderBlock(const CGXBorderLine* pLines) {
  if (pLines == nullptr) {
    FreeBorders();
    SetInclude(gxBorders, FALSE);
    return *this;
  }
  EnsureBorders();
  for (int i = 0; i < 4; ++i)
    m_pBorders[i] = pLines[i];
  SetInclude(gxBorders, TRUE);
  return *this;
}

CGXStyle& CGXStyle::SetBorders(int nSide, const CGXBorderLine& line) {
  EnsureBorders();
  for (int i = 0; i < 4; ++i)
    if (nSide == sideAll || nSide == i)
      m_pBorders[i] = line;
  SetInclude(gxBorders, TRUE);
  return *this;
}

CGXStyle& CGXStyle::SetBorderIncluded(int nSide, BOOL b) {
  EnsureBorders();
  for (int i = 0; i < 4; ++i)
    if (nSide == sideAll || nSide == i)
      m_pBorders[i].SetIncluded(b);
  // Excluding a side may have removed the last set line, so the bit is worked out again.
  UpdateBordersFlag();
  return *this;
}

CGXBorderLine CGXStyle::GetBorders(int nSide) const {
  if (m_pBorders == nullptr || nSide < 0 || nSide > 3)
    return CGXBorderLine();
  return m_pBorders[nSide];
}

// Removing takes parts out of the font held and does nothing when there is none. In other modes a
// style without a font takes a full copy, and one with a font merges by the mode.
CGXStyle& CGXStyle::SetFont(const CGXFont& font, int nMode) {
  if (nMode == modeRemove) {
    if (m_pFont != nullptr) {
      m_pFont->MergeFont(font, modeRemove);
      SetInclude(gxFont, !m_pFont->IsEmpty());
    }
    return *this;
  }
  if (m_pFont == nullptr)
    m_pFont = new CGXFont(font);
  else
    m_pFont->MergeFont(font, nMode);
  SetInclude(gxFont, TRUE);
  return *this;
}

const CGXFont& CGXStyle::GetFont() const {
  // One shared empty font stands in when the style has none, so callers get a valid reference in
  // either case.
  static const CGXFont s_empty;
  return m_pFont != nullptr ? *m_pFont : s_empty;
}

// Takes ownership of pFont, which must come from new and must not be the font already held, since
// that one is deleted first. Null removes the font.
void CGXStyle::AttachFont(CGXFont* pFont) {
  delete m_pFont;
  m_pFont = pFont;
  SetInclude(gxFont, pFont != nullptr);
}

CGXStyle& CGXStyle::SetUserAttributes(const CGXUserAttributeMap* pMap) {
  if (pMap == nullptr || pMap->IsEmpty()) {
    delete m_pUserAttributes;
    m_pUserAttributes = nullptr;
    SetInclude(gxUserAttr, FALSE);
    return *this;
  }
  if (m_pUserAttributes == nullptr)
    m_pUserAttributes = new CGXUserAttributeMap;
  // The given attributes are merged over those already held, not put in place of the whole map;
  // null or an empty map is the way to clear it.
  m_pUserAttributes->ChangeMap(pMap, modeOverride);
  SetInclude(gxUserAttr, TRUE);
  return *this;
}

// Takes ownership under the same conditions as AttachFont. An empty map is kept, but its include
// bit stays off.
void CGXStyle::AttachUserAttributeMap(CGXUserAttributeMap* pMap) {
  delete m_pUserAttributes;
  m_pUserAttributes = pMap;
  SetInclude(gxUserAttr, pMap != nullptr && !pMap->IsEmpty());
}

CGXStyle& CGXStyle::SetCustomAttr(WORD nId, const CGXAbstractUserAttribute& attribute) {
  if (m_pUserAttributes == nullptr)
    m_pUserAttributes = new CGXUserAttributeMap;
  m_pUserAttributes->SetAttribute(nId, attribute);
  SetInclude(gxUserAttr, TRUE);
  return *this;
}

CGXStyle& CGXStyle::SetCustomAttr(WORD nId, LPCTSTR pszValue) {
  return SetCustomAttr(nId, CGXUserAttribute(pszValue));
}

BOOL CGXStyle::HasUserAttribute(WORD nId) const {
  return m_pUserAttributes != nullptr && m_pUserAttributes->GetAttribute(nId) != nullptr;
}

// A missing attribute gives a shared empty one; HasUserAttribute tells the two cases apart.
const CGXAbstractUserAttribute& CGXStyle::GetCustomAttr(WORD nId) const {
  static const CGXUserAttribute s_empty;
  const CGXAbstractUserAttribute* p = m_pUserAttributes != nullptr ? m_pUserAttributes->GetAttribute(nId) : nullptr;
  return p != nullptr ? *p : s_empty;
}

CGXStyle& CGXStyle::MergeStyle(const CGXStyle& other, int nMode) {
  if (&other == this)
    return *this;
  // Merging into an empty style copies; removing from an empty style leaves it empty.
  if (nMode == modeCopy || (IsEmpty() && nMode != modeRemove))
    return *this = other;
  if (other.IsEmpty())
    return *this;
  auto inc = [&](int f) { return other.GetInclude(f); };
  if (nMode == modeRemove) {
    // Borders, font and user attributes are made of parts, so they are skipped here and handled
    // below: only the matching parts go, and the include bit then follows from what is left.
    for (int f = 0; f < gxFlagCount; ++f)
      if (f != gxBorders && f != gxFont && f != gxUserAttr && inc(f))
        SetInclude(f, FALSE);
    if (inc(gxValue))
      m_sValue.Empty();
    if (inc(gxBorders) && other.m_pBorders != nullptr && m_pBorders != nullptr) {
      for (int i = 0; i < 4; ++i)
        if (other.m_pBorders[i].IsSet())
          m_pBorders[i].SetIncluded(FALSE);
      UpdateBordersFlag();
    }
    if (inc(gxFont) && other.m_pFont != nullptr)
      SetFont(*other.m_pFont, modeRemove);
    if (inc(gxUserAttr) && m_pUserAttributes != nullptr) {
      m_pUserAttributes->ChangeMap(other.m_pUserAttributes, modeRemove);
      SetInclude(gxUserAttr, !m_pUserAttributes->IsEmpty());
    }
    return *this;
  }
  // Decides for an attribute that is taken whole: the other style must include it, and this one
  // must lack it unless the mode is modeOverride.
  auto take = [&](int f) { return inc(f) && (nMode == modeOverride || !GetInclude(f)); };
  // Copies one packed field of the switches by its shift and mask: (11, 7), for instance, moves
  // bits 11-13.
  auto takeSwitch = [&](int f, int nShift, DWORD nMask) {
    if (take(f))
      SetSwitch(f, nShift, nMask, (other.m_nSwitches >> nShift) & nMask);
  };
  takeSwitch(gxHAlign, 14, 3);
  takeSwitch(gxVAlign, 16, 3);
  takeSwitch(gxReadOnly, 2, 1);
  takeSwitch(gxFloatCell, 10, 1);
  takeSwitch(gxFloodCell, 9, 1);
  takeSwitch(gxMergeCell, 11, 7);
  takeSwitch(gxDraw3dFrame, 0, 3);
  if (take(gxMaxLength))
    SetMaxLength(other.m_nMaxLength);
  takeSwitch(gxVertScroll, 3, 1);
  if (take(gxTextColor)) {
    // The text colour is copied in two steps because it lives in two words. The top byte stays,
    // since it is the base style id, which is merged separately below.
    m_nColor = (m_nColor & 0xFF000000) | (other.m_nColor & 0xFFFFFF);
    SetSwitch(gxTextColor, 18, 3, other.GetTextColorKind());
  }
  takeSwitch(gxWrapText, 4, 1);
  takeSwitch(gxAutoSize, 8, 1);
  takeSwitch(gxAllowEnter, 5, 1);
  takeSwitch(gxEnabled, 6, 1);
  takeSwitch(gxTriState, 7, 1);
  if (take(gxControl))
    SetControl(other.m_nControl);
  if (take(gxInterior))
    SetInterior(other.m_interior);
  // Uses inc and not take, because borders merge line by line: a style with only a top line can
  // still gain the other three sides from the other style.
  if (inc(gxBorders) && other.m_pBorders != nullptr) {
    EnsureBorders();
    for (int i = 0; i < 4; ++i)
      if (other.m_pBorders[i].IsSet() && (nMode == modeOverride || !m_pBorders[i].IsSet()))
        m_pBorders[i] = other.m_pBorders[i];
    UpdateBordersFlag();
  }
  if (inc(gxFont) && other.m_pFont != nullptr)
    SetFont(*other.m_pFont, nMode);
  if (take(gxValue)) {
    m_sValue = other.m_sValue;
    // The type must travel with the text, or a number would be read under the old value's type.
    SetValueType(other.GetValueType());
    SetInclude(gxValue, TRUE);
  }
  if (take(gxFormat))
    SetNumberFormat(other.GetNumberFormat());
  if (take(gxPlaces))
    SetDecimalPlaces(other.GetDecimalPlaces());
  if (take(gxBaseStyle))
    SetBaseStyle(other.GetBaseStyle());
  if (take(gxChoiceList))
    SetChoiceText(other.m_sChoices);
  if (inc(gxUserAttr) && other.m_pUserAttributes != nullptr) {
    if (m_pUserAttributes == nullptr)
      m_pUserAttributes = new CGXUserAttributeMap;
    m_pUserAttributes->ChangeMap(other.m_pUserAttributes, nMode);
    SetInclude(gxUserAttr, !m_pUserAttributes->IsEmpty());
  }
  if (take(gxItemData))
    SetItemData(other.m_dwItemData);
  return *this;
}

// Fills the attributes this style lacks from its base style, then from that one's base, and so on.
// Returns the last style reached, which is this style itself when no base was found; the result is
// not a copy.
const CGXStyle* CGXStyle::LoadBaseStyles(const CGXStylesMap& stylesMap) {
  const CGXStyle* pReached = this;
  // A chain that leads back to a style already visited ends there.
  std::set<WORD> visited;
  // Follows the base id of the style just reached, not of this one, whose own id does not change.
  // With this style on 3, 3 on 7 and 7 on 3, styles 3 and 7 are merged, the second 3 ends the
  // walk, and style 7 is returned.
  while (pReached->GetInclude(gxBaseStyle)) {
    WORD nId = pReached->GetBaseStyle();
    if (!visited.insert(nId).second)
      break;
    const CGXStyle* pBase = nullptr;
    if (!stylesMap.LookupStyle(nId, pBase) || pBase == nullptr || pBase == this)
      break;
    // Adding only what is missing, nearest style first, lets a nearer style win over a farther
    // one.
    MergeStyle(*pBase, modeAddMissing);
    pReached = pBase;
  }
  return pReached;
}

// Starts from an emptied style, so no base style or user attributes remain, and then sets the
// standard attributes one by one.
CGXStyle& CGXStyle::SetDefaultStandard() {
  Free();
  SetHAlign(0);
  SetVerticalAlignment(0);
  SetReadOnly(FALSE);
  SetControl(52512);
  CGXInteriorFill fill;
  // The tag byte is 249, which SetColor stores as system colour index 5; the text colour below
  // gets index 8 in the same way.
  fill.SetInterior(0, (DWORD)(254 - 5) << 24, 0);
  SetInterior(fill);
  SetInclude(gxBorders, FALSE);
  SetVertScrollBar(FALSE);
  SetDraw3dFrame(0);
  SetMaxLength(0);
  SetTextColor((DWORD)(254 - 8) << 24);
  SetWrapText(TRUE);
  SetAllowEnter(FALSE);
  SetEnabled(TRUE);
  SetTriState(FALSE);
  SetAutoSize(FALSE);
  CGXFont font;
  font.SetDefault();
  SetFont(font, modeCopy);
  SetValue("");
  SetChoiceText("");
  SetItemData(0);
  SetFloatCell(TRUE);
  SetFloodCell(TRUE);
  SetMergeCell(0);
  // Setting 0 is not the same as leaving the format out: the include bit goes on, so a later
  // modeAddMissing merge does not replace it.
  SetNumberFormat(0);
  SetDecimalPlaces(13);
  return *this;
}

// The pointer passed in is overwritten, not deleted, so it must not be the only one to a style
// still owned.
CArchive& ReadStyleFromArchive(CArchive& ar, CGXStyle*& pStyle) {
  pStyle = static_cast<CGXStyle*>(ar.ReadNewObject(RUNTIME_CLASS(CGXStyle)));
  return ar;
}

CArchive& SerializeInteriorFill(CArchive& ar, CGXInteriorFill& fill) {
  // Without the serialize feature the fill and the archive are left as they are, and the archive
  // is still returned for chaining.
  if (CGXAbstractStyleSerializeImp* p = GXGetAppState()->m_pStyleSerializeImp)
    return p->SerializeInterior(&fill, ar);
  return ar;
}

// pBytes must point to eight bytes. They are written one at a time in memory order, and
// ReadBytes8FromArchive reads them back in the same order.
void WriteBytes8ToArchive(CArchive& ar, const BYTE* pBytes) {
  for (int i = 0; i < 8; ++i)
    ar << pBytes[i];
}

void ReadBytes8FromArchive(CArchive& ar, BYTE* pBytes) {
  for (int i = 0; i < 8; ++i)
    ar >> pBytes[i];
}
