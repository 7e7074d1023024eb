// The archive forms of the grid model, little-endian as CArchive writes them. Every record that
// begins with a schema word refuses a schema newer than it knows (CArchiveException::badSchema).
// Counts read from an archive are never trusted for an allocation: arrays are sized within a cap
// and a budget per load, and an index beyond its array's stored size is refused.
#include "GXSerializeImp.h"

#include "GXBrowseParam.h"
#include "GXGridParam.h"
#include "GXGridState.h"
#include "GXSpanCellPool.h"
#include "GXUserAttribute.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Stores and loads a grid's parameter object and everything below it: styles map, cell store,
// properties, styles, fonts and borders. SerializeParam is the outermost step; the parts it owns
// go through the archive as objects, and cell stores break down into rows, style arrays and single
// styles. Fields carry no tags, so each reading branch must follow its writing branch field by
// field, with schema tests guarding what later schemas added. Three function-level statics connect
// the nested calls: the load budget, the current styles map and the list of base-style references
// still to be resolved. Scope objects put them back when a load ends or throws, and the styles map
// must be read before the cells whose styles refer to it.
const WORD kParamSchema = 10;
const WORD kDataSchema = 1;
const WORD kArraySchema = 1;
const WORD kStylesMapSchema = 2;
const WORD kPropertiesSchema = 4;
const WORD kStyleSchema = 6;
const WORD kFontSchema = 2;
// Ends the index and element pairs of an array. It cannot be mistaken for an index, because stored
// sizes stop at kMaxArraySize.
const DWORD kEndMark = 0xFFFFFFFF;

// The largest stored array size a load accepts, and the pointer slots all arrays of one load may
// take together.
const DWORD kMaxArraySize = 1u << 20;
// 4194304 slots, which is four arrays of the largest accepted size.
const uint64_t kLoadBudget = 1u << 22;

// Does not return, so code after a failed check can rely on the condition having held.
[[noreturn]] void Fail(CArchive& ar, int nCause) {
  AfxThrowArchiveException(nCause, ar.m_strFileName);
}

// Accepts the known schema and anything below it. Callers that need an exact schema or a lowest
// one test that themselves.
void CheckSchema(CArchive& ar, WORD wSchema, WORD wKnown) {
  if (wSchema > wKnown)
    Fail(ar, CArchiveException::badSchema);
}

// Any non-zero value is stored as 1, so a field with more than two states must not be written
// through this.
void WriteFlag(CArchive& ar, BOOL b) { ar << (BYTE)(b ? 1 : 0); }
// Returns the byte as read, not reduced to 0 or 1; the spreadsheet fill mode relies on this to get
// its 2 back.
BOOL ReadFlag(CArchive& ar) {
  BYTE b;
  ar >> b;
  return b;
}
WORD ReadWord(CArchive& ar) {
  WORD w;
  ar >> w;
  return w;
}
DWORD ReadDword(CArchive& ar) {
  DWORD dw;
  ar >> dw;
  return dw;
}
// A number the record keeps in 16 bits; one that does not fit is refused, not cut.
void WriteWordValue(CArchive& ar, DWORD dw) {
  // Cutting 70000 to 16 bits would quietly store 4464.
  if (dw > 0xFFFF)
    Fail(ar, CArchiveException::generic);
  ar << (WORD)dw;
}

// The allocations of one load (a param, a cell store, or an array read on its own).
struct LoadScope {
  // Counts the scopes that are open. A param load opens one, and the cell store and arrays inside
  // it open more.
  static int& Depth() {
    static int s_nDepth = 0;
    return s_nDepth;
  }
  static uint64_t& Used() {
    static uint64_t s_nUsed = 0;
    return s_nUsed;
  }
  // The outermost scope alone resets the count, so all arrays nested in one load draw on the same
  // budget.
  LoadScope() {
    if (Depth()++ == 0)
      Used() = 0;
  }
  // Runs during an exception as well, so a failed load does not leave the depth raised and the
  // next load still starts from zero.
  ~LoadScope() { --Depth(); }
  // Must be called before the array is sized. The sum is made in 64 bits, so it cannot wrap round:
  // after four arrays of 1048576 slots the budget is used up exactly, and a fifth that is not
  // empty fails.
  static void Take(CArchive& ar, DWORD nSize) {
    if (nSize > kMaxArraySize || Used() + nSize > kLoadBudget)
      Fail(ar, CArchiveException::generic);
    Used() += nSize;
  }
};

// The styles map that styles written or read inside a param find their base styles in.
const CGXStylesMap*& CurrentStylesMap() {
  // Returned by reference so that the scope below and GXSetArchiveStylesMap can assign it. Null
  // means no map: a style then stores an empty base-style name, and on loading goes without its
  // base style.
  static const CGXStylesMap* s_pMap = nullptr;
  return s_pMap;
}

// Remembers the map that was current and puts it back on leaving, also when an exception passes
// through, so a param handled inside another one does not disturb the outer map.
struct StylesMapScope {
  const CGXStylesMap* pSaved;
  explicit StylesMapScope(const CGXStylesMap* pMap) : pSaved(CurrentStylesMap()) { CurrentStylesMap() = pMap; }
  ~StylesMapScope() { CurrentStylesMap() = pSaved; }
};

// While a styles map loads, its styles may name base styles that come later in the archive: their
// references wait here until the whole map is read.
struct PendingBaseStyle {
  // Not owned. It is set to null or redirected when the style it points to is about to go.
  CGXStyle* pStyle;
  DWORD nResourceId;
  CString sName;
};
// Non-null while a styles map is reading its base styles; SerializeStyle takes that as the sign to
// postpone a reference instead of looking it up.
std::vector<PendingBaseStyle>*& PendingBaseStyles() {
  static std::vector<PendingBaseStyle>* s_pPending = nullptr;
  return s_pPending;
}

// A zero resource id means the style is known by name alone. Otherwise the id is tried first and
// then the text of that string resource. On FALSE the callers leave the style without a base
// style.
BOOL FindBaseStyle(const CGXStylesMap& map, DWORD nResourceId, const CString& sName, WORD& nId) {
  if (nResourceId == 0)
    return map.LookupBaseStyleId(sName, nId);
  if (map.LookupBaseStyleIdFromResId(nResourceId, nId))
    return TRUE;
  // A name stored without its string id may still be one of the registered names.
  CString sResName;
  return GXLoadString(nResourceId, sResName) && map.LookupBaseStyleId(sResName, nId);
}

// The result may be null, and it belongs to the caller.
CGXStyle* ReadStyleObject(CArchive& ar) {
  return static_cast<CGXStyle*>(ar.ReadNewObject(RUNTIME_CLASS(CGXStyle)));
}

}  // namespace

// Reads an object slot that must be empty. ReadClass returns no class both for a null object and
// for a reference back to an earlier one; the tag tells them apart, being 0 for null alone.
void GXReadNullObject(CArchive& ar) {
  UINT nSchema;
  DWORD obTag = 0;
  CRuntimeClass* pClass = ar.ReadClass(nullptr, &nSchema, &obTag);
  if (pClass != nullptr || obTag != 0)
    Fail(ar, CArchiveException::badClass);
}

// --- colours and text forms ---------------------------------------------------------------------

DWORD GXColorToWord(DWORD nKind, DWORD nValue) {
  // Kind 3 is an index into the system colours. Its word holds the present colour in the low 24
  // bits and 254 - index in the top byte, so index 17 gives 237. The limit of 189 keeps that byte
  // at 65 or more, clear of the values 0 to 2 that the other kinds put there.
  if (nKind == 3) {
    DWORD nIndex = nValue & 0xFFFFFF;
    if (nIndex > 189)
      nIndex = 189;
    return (GXGetSysColorState()->GetColor((int)nIndex) & 0xFFFFFF) | ((254 - nIndex) << 24);
  }
  return (nValue & 0xFFFFFF) | ((nKind & 3) << 24);
}

void GXColorFromWord(DWORD dwWord, DWORD& nKind, DWORD& nValue) {
  GXEncodeColor(dwWord, nKind, nValue);
}

// Writes six decimal numbers: style, width, the three colour bytes from the lowest up, and the top
// byte of the colour word. Style 1, width 2 and colour 0x0000FF of kind 0 become "1 2 255 0 0 0".
// GXParseBorderLine reads this form back.
CString GXBorderLineDescription(const CGXBorderLine& line) {
  DWORD w = GXColorToWord((line.m_w0 >> 19) & 3, line.m_w1);
  CString s;
  s.Format("%lu %ld %d %d %d %d", (unsigned long)line.GetStyle(), (long)line.GetWidth(), (int)(w & 0xFF),
           (int)((w >> 8) & 0xFF), (int)((w >> 16) & 0xFF), (int)(w >> 24));
  return s;
}

// Reads up to six numbers parted by spaces or tabs and stops at the first thing that is not a
// number. The text must not be null.
CGXBorderLine GXParseBorderLine(LPCTSTR pszText) {
  long n[6] = {0, 0, 0, 0, 0, 0};
  int nCount = 0;
  const char* p = pszText;
  while (nCount < 6) {
    while (*p == ' ' || *p == '\t')
      ++p;
    if (*p == '\0')
      break;
    char* pEnd;
    long v = std::strtol(p, &pEnd, 10);
    // strtol leaves pEnd at p if it finds no digits; without this test the loop would fill the
    // remaining slots with zeros.
    if (pEnd == p)
      break;
    n[nCount++] = v;
    p = pEnd;
  }
  CGXBorderLine line;
  // Style, width and three colour bytes are the least that makes a line. Anything shorter gives
  // style 7, which SerializeBorderLine also uses for a line that is not set.
  if (nCount < 5) {
    line.SetStyle(7);
    line.SetColor(0);
    return line;
  }
  line.SetStyle((UINT)n[0]);
  line.SetWidth((UINT)n[1]);
  line.SetIncluded(TRUE);
  // The sixth number is optional, and a missing one counts as 0. Each number is masked to 8 bits
  // so that it cannot spill into the next colour byte.
  DWORD top = nCount == 6 ? (DWORD)(n[5] & 0xFF) : 0;
  line.SetColor((DWORD)(n[2] & 0xFF) | ((DWORD)(n[3] & 0xFF) << 8) | ((DWORD)(n[4] & 0xFF) << 16) | (top << 24));
  return line;
}

// --- fonts, interiors, border lines and styles --------------------------------------------------

void CGXStyleSerializeImp::SerializeFont(CGXFont* pFont, CArchive& ar) {
  // In the mask, bits 1, 2 and 4 say that italic, underline and strikeout count, and 8, 16 and 32
  // hold their values. Bits 64 to 512 announce the fields that follow. An included italic that is
  // on, with a weight of 700, gives 1 + 8 + 64 = 73 and then the word 700.
  if (ar.IsStoring()) {
    DWORD mask = 0;
    if (pFont->GetIncludeItalic())
      mask |= 1;
    if (pFont->GetIncludeUnderline())
      mask |= 2;
    if (pFont->GetIncludeStrikeOut())
      mask |= 4;
    if (pFont->GetItalic())
      mask |= 8;
    if (pFont->GetUnderline())
      mask |= 16;
    if (pFont->GetStrikeOut())
      mask |= 32;
    if (pFont->GetIncludeWeight())
      mask |= 64;
    if (pFont->GetIncludeSize())
      mask |= 128;
    if (pFont->GetIncludeOrientation())
      mask |= 256;
    // The face is stored by name, as its index belongs to the running program's face table. If the
    // index has no entry, bit 512 stays off and a load expects no name.
    const GXFaceEntry* pFace = pFont->GetIncludeFaceName() ? CGXFont::GetFaceEntry(pFont->GetFaceIndex()) : nullptr;
    if (pFace != nullptr)
      mask |= 512;
    ar << kFontSchema << mask;
    if (mask & 64)
      ar << (WORD)pFont->GetWeight();
    // Sizes are stored in tenths of a point: 16 points are 64 quarters, stored as 160. Quarter
    // steps lose a little, since 33 quarters are stored as 82 and come back as 8.2 points.
    if (mask & 128)
      ar << (WORD)(pFont->GetSizeQuarterPoints() * 10 / 4);
    if (mask & 256)
      ar << (WORD)pFont->GetOrientation();
    if (mask & 512)
      ar << CString(pFace->szName) << pFace->nCharSet << pFace->nPitchAndFamily;
    return;
  }
  WORD wSchema = ReadWord(ar);
  CheckSchema(ar, wSchema, kFontSchema);
  // Clearing first leaves attributes absent from the mask not included, whatever the font held
  // before.
  pFont->Clear();
  if (wSchema >= 2) {
    DWORD mask = ReadDword(ar);
    if (mask & 1)
      pFont->SetItalic((mask & 8) != 0);
    if (mask & 2)
      pFont->SetUnderline((mask & 16) != 0);
    if (mask & 4)
      pFont->SetStrikeOut((mask & 32) != 0);
    if (mask & 64)
      pFont->SetWeight(ReadWord(ar));
    if (mask & 128)
      pFont->SetSize(ReadWord(ar) * 0.1);
    if (mask & 256)
      pFont->SetOrientation(ReadWord(ar));
    if (mask & 512) {
      CString sFace;
      BYTE nCharSet, nPitch;
      ar >> sFace >> nCharSet >> nPitch;
      pFont->SetFaceIndex(GXGetFaceNameTable()->LookupFaceName(sFace, nPitch, nCharSet));
    }
    return;
  }
  // The older layout: a LOGFONT's fields, then which of them count.
  GXLOGFONT lf{};
  // Declarators in one declaration are evaluated from left to right, so the height is read before
  // the weight. As operands of one function call the two reads would have no fixed order.
  DWORD nHeight = ReadDword(ar), nWeight = ReadDword(ar);
  BYTE bItalic, bUnderline, bStrike;
  CString sFace;
  ar >> bItalic >> bUnderline >> bStrike >> sFace;
  lf.lfHeight = (int32_t)nHeight;
  lf.lfWeight = (int32_t)nWeight;
  lf.lfItalic = bItalic;
  lf.lfUnderline = bUnderline;
  lf.lfStrikeOut = bStrike;
  // The structure starts zero-filled and the copy stops one short of the array, so the face name
  // stays terminated even if the stored one is too long.
  std::strncpy(lf.lfFaceName, sFace, sizeof(lf.lfFaceName) - 1);
  pFont->SetLogFont(lf);
  DWORD mask = ReadDword(ar);
  CGXFont keep;
  keep.MergeFont(*pFont, CGXStyle::modeCopy);
  // The mask follows the values in this layout, so the font is filled completely first and the
  // attributes whose bit is clear are then taken out. A mask of 19 (1 + 2 + 16) keeps weight,
  // italic and size, and removes underline, strikeout and face.
  CGXFont drop;
  if (!(mask & 1))
    drop.SetWeight(400);
  if (!(mask & 2))
    drop.IncludeItalic(TRUE);
  if (!(mask & 4))
    drop.IncludeUnderline(TRUE);
  if (!(mask & 8))
    drop.IncludeStrikeOut(TRUE);
  if (!(mask & 16))
    drop.SetSize(1);
  if (!(mask & 32))
    drop.SetFaceIndex(0);
  pFont->MergeFont(drop, CGXStyle::modeRemove);
  // The angle is in the archive just when bit 64 is set, so reading it without the test would
  // shift everything after it.
  if (mask & 64)
    pFont->SetOrientation((LONG)ReadDword(ar));
}

// Stores five 32-bit values: brush style, foreground, hatch, pattern and background. The kinds of
// the two colours sit in bits 4-5 and 6-7 of m_w0; their values are in the upper 24 bits of m_w0
// and the lower 24 bits of m_w1.
CArchive& CGXStyleSerializeImp::SerializeInterior(CGXInteriorFill* pFill, CArchive& ar) {
  if (ar.IsStoring()) {
    ar << (DWORD)pFill->GetBrushStyle() << GXColorToWord((pFill->m_w0 >> 4) & 3, pFill->m_w0 >> 8)
       << (DWORD)pFill->GetHatch() << (DWORD)pFill->GetPattern()
       << GXColorToWord((pFill->m_w0 >> 6) & 3, pFill->m_w1 & 0xFFFFFF);
    return ar;
  }
  DWORD nStyle = ReadDword(ar), dwFore = ReadDword(ar), nHatch = ReadDword(ar), nPattern = ReadDword(ar),
        dwBack = ReadDword(ar);
  CGXInteriorFill fill;
  DWORD nKind, nValue;
  GXColorFromWord(dwFore, nKind, nValue);
  fill.m_w0 = (nKind << 4) | (nValue << 8);
  GXColorFromWord(dwBack, nKind, nValue);
  fill.m_w0 |= nKind << 6;
  fill.m_w1 = nValue | ((nPattern & 0x3F) << 24);
  // The setters come after the raw words are put together, because the assignment to m_w0 above
  // replaces the whole word.
  fill.SetHatch(nHatch);
  fill.SetBrushStyle(nStyle);
  // For brush style 3 the hatch comes from the running application's pattern table, not from the
  // archive. A pattern outside that table falls back to brush style 1. The test against 0x3F is
  // needed as well, since 64 masked to six bits would pass as pattern 0.
  if ((nStyle & 3) == 3) {
    const GX_GRID_STATE* pState = GXGetAppState();
    if ((int)(nPattern & 0x3F) >= pState->GetPatternCount() || nPattern > 0x3F)
      fill.SetBrushStyle(1);
    else
      fill.SetHatch(pState->m_patternHatches[nPattern]);
  }
  *pFill = fill;
  return ar;
}

// The binary form of a line, with the colour as one word. SerializeStyle does not use it for its
// borders, which it stores as text through GXBorderLineDescription.
void CGXStyleSerializeImp::SerializeBorderLine(CGXBorderLine* pLine, CArchive& ar) {
  if (ar.IsStoring()) {
    ar << (DWORD)pLine->GetStyle() << (WORD)pLine->GetWidth() << (WORD)(pLine->IsSet() ? 1 : 0)
       << GXColorToWord((pLine->m_w0 >> 19) & 3, pLine->m_w1);
    return;
  }
  DWORD nStyle = ReadDword(ar);
  WORD nWidth = ReadWord(ar), bSet = ReadWord(ar);
  DWORD dwColor = ReadDword(ar);
  CGXBorderLine line;
  // A line stored as not set gets style 7 whatever its stored style was; width and colour are
  // still read, and kept.
  line.SetStyle(bSet ? nStyle : 7);
  line.SetWidth(nWidth);
  DWORD nKind, nValue;
  GXColorFromWord(dwColor, nKind, nValue);
  // Clears the two kind bits before setting them, leaving the style and width set above as they
  // are.
  line.m_w0 = (line.m_w0 & ~(3u << 19)) | (nKind << 19);
  line.m_w1 = nValue;
  *pLine = line;
}

// Returns the map that was current, so the caller can put it back. Unlike StylesMapScope, nothing
// does so by itself.
const CGXStylesMap* GXSetArchiveStylesMap(const CGXStylesMap* pMap) {
  const CGXStylesMap* pOld = CurrentStylesMap();
  CurrentStylesMap() = pMap;
  return pOld;
}

// Stores the include mask and then the included attributes in a fixed order. The same mask steers
// the load, so an attribute added or moved on one side must be changed at the same place on the
// other. A null pStylesMap means the map set by the surrounding param.
void CGXStyleSerializeImp::SerializeStyle(CGXStyle* pStyle, CArchive& ar, const CGXStylesMap* pStylesMap) {
  if (pStylesMap == nullptr)
    pStylesMap = CurrentStylesMap();
  CGXStyle& s = *pStyle;
  auto inc = [&](int f) { return s.GetInclude(f); };
  if (ar.IsStoring()) {
    ar << kStyleSchema << s.m_include.GetStored();
    if (inc(CGXStyle::gxHAlign))
      ar << (DWORD)s.GetHAlignValue();
    if (inc(CGXStyle::gxVAlign))
      ar << (DWORD)s.GetVerticalAlignment();
    if (inc(CGXStyle::gxReadOnly))
      WriteFlag(ar, s.GetReadOnly());
    if (inc(CGXStyle::gxControl))
      ar << (DWORD)s.GetControl();
    if (inc(CGXStyle::gxInterior))
      SerializeInterior(&s.m_interior, ar);
    if (inc(CGXStyle::gxTextColor)) {
      // A system colour is kept as the plain colour it has now.
      DWORD dw = s.GetTextColorKind() == 3 ? GXResolveColor(s.GetTextColorTagged())
                                           : GXColorToWord(s.GetTextColorKind(), s.GetTextColorValue());
      ar << dw;
    }
    if (inc(CGXStyle::gxWrapText))
      WriteFlag(ar, s.GetWrapText());
    if (inc(CGXStyle::gxAllowEnter))
      WriteFlag(ar, s.GetAllowEnter());
    if (inc(CGXStyle::gxFont))
      ar.WriteObject(s.GetFontPtr());
    if (inc(CGXStyle::gxValue))
      ar << s.GetValue();
    if (inc(CGXStyle::gxChoiceList))
      ar << s.GetChoiceList();
    if (inc(CGXStyle::gxVertScroll))
      WriteFlag(ar, s.GetVertScrollBar());
    if (inc(CGXStyle::gxMaxLength))
      ar << s.GetMaxLength();
    if (inc(CGXStyle::gxEnabled))
      WriteFlag(ar, s.GetEnabled());
    if (inc(CGXStyle::gxTriState))
      WriteFlag(ar, s.GetTriState());
    if (inc(CGXStyle::gxDraw3dFrame))
      ar << (BYTE)s.GetDraw3dFrame();
    if (inc(CGXStyle::gxAutoSize))
      WriteFlag(ar, s.GetAutoSize());
    const CGXBorderLine* pBorders = s.GetBorderBlock();
    // This word is written whether or not borders are included, and the load goes by the word
    // instead of the include bit. Within a block each side has its own word, so unset sides take
    // no text.
    if (inc(CGXStyle::gxBorders) && pBorders != nullptr) {
      ar << (WORD)1;
      for (int i = 0; i < 4; ++i) {
        if (pBorders[i].IsSet())
          ar << (WORD)1 << GXBorderLineDescription(pBorders[i]);
        else
          ar << (WORD)0;
      }
    } else {
      ar << (WORD)0;
    }
    // The base style is stored by string resource id or, if it has none, by name. Its numeric id
    // is left out, and the load finds it again in the map it is given.
    if (inc(CGXStyle::gxBaseStyle)) {
      UINT nResourceId = 0;
      LPCTSTR pszName = pStylesMap != nullptr ? pStylesMap->GetStyleName(s.GetBaseStyle(), nResourceId) : nullptr;
      ar << (DWORD)nResourceId;
      if (nResourceId == 0)
        ar << CString(pszName);
    }
    // An object is written in every case, null for an empty map, so the load can read one without
    // testing a bit.
    const CGXUserAttributeMap* pMap = s.GetUserAttributeMap();
    ar.WriteObject(pMap != nullptr && !pMap->IsEmpty() ? pMap : nullptr);
    if (inc(CGXStyle::gxFloatCell))
      WriteFlag(ar, s.GetFloatCell());
    if (inc(CGXStyle::gxFloodCell))
      WriteFlag(ar, s.GetFloodCell());
    if (inc(CGXStyle::gxMergeCell))
      ar << (BYTE)s.GetMergeCell();
    if (inc(CGXStyle::gxItemData))
      ar << s.GetItemData();
    if (inc(CGXStyle::gxFormat))
      ar << (BYTE)s.GetNumberFormat();
    if (inc(CGXStyle::gxPlaces))
      ar << (BYTE)s.GetDecimalPlaces();
    // The type of the value comes last, apart from the value's text further up; both hang on the
    // same include bit.
    if (inc(CGXStyle::gxValue))
      ar << (BYTE)s.GetValueType();
    return;
  }

  WORD wSchema = ReadWord(ar);
  CheckSchema(ar, wSchema, kStyleSchema);
  s.Free();
  s.m_nSwitches = s.m_nColor = s.m_nFormat = 0;
  // Tests below use this copy of the stored mask, not the style's own bits, which change as the
  // setters run.
  CGXStyleIncludeBits stored;
  stored.SetStored(ReadDword(ar));
  const DWORD bits = stored.m_bits;
  auto has = [&](int f) { return (bits >> f) & 1; };
  // The stored alignments are the text-drawing flags the setters take.
  if (has(CGXStyle::gxHAlign))
    s.SetHAlign(ReadDword(ar));
  if (has(CGXStyle::gxVAlign))
    s.SetVerticalAlignment(ReadDword(ar));
  if (has(CGXStyle::gxReadOnly))
    s.SetReadOnly(ReadFlag(ar));
  if (has(CGXStyle::gxControl))
    s.SetControl((WORD)ReadDword(ar));
  if (has(CGXStyle::gxInterior)) {
    CGXInteriorFill fill;
    SerializeInterior(&fill, ar);
    s.SetInterior(fill);
  }
  if (has(CGXStyle::gxTextColor))
    s.SetTextColor(ReadDword(ar));
  if (has(CGXStyle::gxWrapText))
    s.SetWrapText(ReadFlag(ar));
  if (has(CGXStyle::gxAllowEnter))
    s.SetAllowEnter(ReadFlag(ar));
  if (has(CGXStyle::gxFont)) {
    CGXFont* pFont = static_cast<CGXFont*>(ar.ReadNewObject(RUNTIME_CLASS(CGXFont)));
    s.AttachFont(pFont);
  }
  if (has(CGXStyle::gxValue)) {
    CString sValue;
    ar >> sValue;
    s.SetValue(sValue);
  }
  if (has(CGXStyle::gxChoiceList)) {
    CString sChoices;
    ar >> sChoices;
    s.SetChoiceText(sChoices);
  }
  if (has(CGXStyle::gxVertScroll))
    s.SetVertScrollBar(ReadFlag(ar));
  if (has(CGXStyle::gxMaxLength))
    s.SetMaxLength(ReadWord(ar));
  if (has(CGXStyle::gxEnabled))
    s.SetEnabled(ReadFlag(ar));
  if (has(CGXStyle::gxTriState))
    s.SetTriState(ReadFlag(ar));
  if (has(CGXStyle::gxDraw3dFrame)) {
    BYTE b;
    ar >> b;
    s.SetDraw3dFrame(b);
  }
  if (has(CGXStyle::gxAutoSize))
    s.SetAutoSize(ReadFlag(ar));
  // Sides marked 0 keep the default line of the local array.
  if (ReadWord(ar) != 0) {
    CGXBorderLine lines[4];
    for (CGXBorderLine& line : lines) {
      if (ReadWord(ar) != 0) {
        CString sLine;
        ar >> sLine;
        line = GXParseBorderLine(sLine);
      }
    }
    s.SetBorderBlock(lines);
  }
  if (has(CGXStyle::gxBaseStyle)) {
    DWORD nResourceId = ReadDword(ar);
    CString sName;
    if (nResourceId == 0)
      ar >> sName;
    WORD nId = 0;
    // During a styles map load the reference waits, as its base style may come later. The list
    // keeps the style's address, so SerializeStylesMap must update it if that style is replaced or
    // copied.
    if (pStylesMap != nullptr && PendingBaseStyles() != nullptr)
      PendingBaseStyles()->push_back({pStyle, nResourceId, sName});
    // An unknown base style is left out, not taken for the standard style.
    else if (pStylesMap != nullptr && FindBaseStyle(*pStylesMap, nResourceId, sName, nId))
      s.SetBaseStyle(nId);
  }
  // Schemas up to 4 hold user attributes in a form that the compatibility feature reads. Without
  // that feature the load stops here, as the length of the data is not known and the next fields
  // could not be found.
  if (wSchema <= 4) {
    CGXAbstractSerializeCR5CompatibleImp* pOld = GXGetAppState()->m_pSerializeCR5CompatibleImp;
    if (pOld == nullptr)
      Fail(ar, CArchiveException::badSchema);
    pOld->ReadOldUserAttributes(pStyle, ar);
  } else {
    CGXUserAttributeMap* pMap =
        static_cast<CGXUserAttributeMap*>(ar.ReadNewObject(RUNTIME_CLASS(CGXUserAttributeMap)));
    s.AttachUserAttributeMap(pMap);
  }
  if (wSchema >= 2) {
    if (has(CGXStyle::gxFloatCell))
      s.SetFloatCell(ReadFlag(ar));
    if (has(CGXStyle::gxFloodCell))
      s.SetFloodCell(ReadFlag(ar));
    if (has(CGXStyle::gxMergeCell)) {
      BYTE b;
      ar >> b;
      s.SetMergeCell(b);
    }
  }
  if (wSchema >= 3 && has(CGXStyle::gxItemData))
    s.SetItemData(ReadDword(ar));
  // From schema 6 the decimal places have an include bit of their own. In schemas 4 and 5 the
  // format bit brings both bytes, so format and places are read together there.
  if (wSchema >= 6) {
    if (has(CGXStyle::gxFormat)) {
      BYTE b;
      ar >> b;
      s.SetNumberFormat(b);
    }
    if (has(CGXStyle::gxPlaces)) {
      BYTE b;
      ar >> b;
      s.SetDecimalPlaces(b);
    }
    if (has(CGXStyle::gxValue)) {
      BYTE b;
      ar >> b;
      s.SetValueType(b);
    }
  } else if (wSchema >= 4) {
    if (has(CGXStyle::gxFormat)) {
      BYTE nFormat, nPlaces;
      ar >> nFormat >> nPlaces;
      s.SetNumberFormat(nFormat);
      s.SetDecimalPlaces(nPlaces);
    }
    if (has(CGXStyle::gxValue)) {
      BYTE b;
      ar >> b;
      s.SetValueType(b);
    }
  }
}

// --- style arrays, the cell store ---------------------------------------------------------------

namespace {

// Reads a sparse array: schema, size, pairs of index and element, end mark. Size 5 with elements
// at 1 and 3 is stored as 5, 1, element, 3, element, end mark; slots not named stay empty.
// readElement must return an object the array may own, or null.
template <class ARRAY, class READ>
void LoadIndexedArray(CArchive& ar, ARRAY& array, READ readElement) {
  LoadScope scope;
  WORD wSchema = ReadWord(ar);
  if (wSchema != kArraySchema)
    Fail(ar, CArchiveException::badSchema);
  array.DeleteAll();
  DWORD nSize = ReadDword(ar);
  LoadScope::Take(ar, nSize);
  array.SetSize((int)nSize);
  for (;;) {
    DWORD nIndex = ReadDword(ar);
    // Has to come before the range test, which would refuse the end mark as an index.
    if (nIndex == kEndMark)
      break;
    if (nIndex >= nSize)
      Fail(ar, CArchiveException::badIndex);
    auto* pElement = readElement();
    // An index may occur twice; the later element replaces the earlier one, which is freed here.
    // The cast gives delete the element's real class.
    delete static_cast<decltype(pElement)>(array.GetAt((int)nIndex));
    array.SetAt((int)nIndex, pElement);
  }
}

}  // namespace

// Stores just the slots that hold a style, each with its index, so a wide row with few styles
// stays small.
void CGXGridDocSerializeImp::SerializeStyleArray(CGXStylePtrArray* pArray, CArchive& ar) {
  if (ar.IsStoring()) {
    ar << kArraySchema << (DWORD)pArray->GetSize();
    for (int i = 0; i < pArray->GetSize(); ++i) {
      if (const CGXStyle* p = pArray->GetStyle(i)) {
        ar << (DWORD)i;
        ar.WriteObject(p);
      }
    }
    ar << kEndMark;
    return;
  }
  LoadIndexedArray(ar, *pArray, [&ar]() { return ReadStyleObject(ar); });
}

void CGXGridDocSerializeImp::SerializeCellRows(CGXStylePtrArrayPtrArray* pRows, CArchive& ar) {
  if (ar.IsStoring()) {
    ar << kArraySchema << (DWORD)pRows->GetSize();
    for (int i = 0; i < pRows->GetSize(); ++i) {
      if (CGXStylePtrArray* pRow = pRows->GetRow(i)) {
        ar << (DWORD)i;
        // Rows are written in place, without an object header, which is why the load creates the
        // row array itself instead of asking the archive for an object.
        SerializeStyleArray(pRow, ar);
      }
    }
    ar << kEndMark;
    return;
  }
  LoadIndexedArray(ar, *pRows, [this, &ar]() {
    CGXStylePtrArray* pRow = new CGXStylePtrArray;
    // Until it is returned, the row belongs to nobody else, so it is freed here if one of its
    // styles cannot be read.
    try {
      SerializeStyleArray(pRow, ar);
    } catch (...) {
      delete pRow;
      throw;
    }
    return pRow;
  });
}

void CGXGridDocSerializeImp::SerializeData(CGXData* pData, CArchive& ar) {
  if (ar.IsStoring()) {
    ar << kDataSchema << (DWORD)pData->m_nRows << (DWORD)pData->m_nCols;
    SerializeCellRows(&pData->m_cells, ar);
    SerializeStyleArray(&pData->m_rowStyles, ar);
    SerializeStyleArray(&pData->m_colStyles, ar);
    return;
  }
  // For a cell store read on its own this is the outermost scope, so cells, row styles and column
  // styles share one budget. Inside a param it just adds a level.
  LoadScope scope;
  WORD wSchema = ReadWord(ar);
  if (wSchema != kDataSchema)
    Fail(ar, CArchiveException::badSchema);
  // Comes after the schema test, so a store with a refused schema leaves the present contents
  // alone.
  pData->FreeAll();
  pData->m_nRows = ReadDword(ar);
  pData->m_nCols = ReadDword(ar);
  SerializeCellRows(&pData->m_cells, ar);
  SerializeStyleArray(&pData->m_rowStyles, ar);
  SerializeStyleArray(&pData->m_colStyles, ar);
}

// --- named base styles --------------------------------------------------------------------------

void CGXGridDocSerializeImp::SerializeStylesMap(CGXStylesMap* pMap, CArchive& ar) {
  CGXStyleSerializeImp styles;
  if (ar.IsStoring()) {
    ar << kStylesMapSchema << pMap->m_sSection;
    const CMapWordToPtr& names = pMap->GetUserAttributeNames();
    // The count goes into 16 bits, so it is checked before the cast, here and for the three maps
    // below.
    GXCheckWordCount(ar, names.GetCount());
    ar << (WORD)names.GetCount();
    for (POSITION pos = names.GetStartPosition(); pos != nullptr;) {
      WORD nId;
      void* p;
      names.GetNextAssoc(pos, nId, p);
      ar << (DWORD)nId << *static_cast<CString*>(p);
    }
    GXCheckWordCount(ar, pMap->m_names.GetCount());
    ar << (WORD)pMap->m_names.GetCount();
    for (POSITION pos = pMap->m_names.GetStartPosition(); pos != nullptr;) {
      CString sName;
      void* p;
      pMap->m_names.GetNextAssoc(pos, sName, p);
      // The map keeps the id itself in its pointer value, hence the cast through an integer.
      ar << (WORD)(UINT_PTR)p << sName;
    }
    GXCheckWordCount(ar, pMap->m_baseStyles.GetCount());
    ar << (WORD)pMap->m_baseStyles.GetCount();
    for (POSITION pos = pMap->m_baseStyles.GetStartPosition(); pos != nullptr;) {
      WORD nId;
      void* p;
      pMap->m_baseStyles.GetNextAssoc(pos, nId, p);
      GXBaseStyleEntry* pEntry = static_cast<GXBaseStyleEntry*>(p);
      ar << pEntry->nId << (DWORD)pEntry->nResourceId << pEntry->sName << (BYTE)pEntry->nFlags;
      styles.SerializeStyle(pEntry->pStyle, ar, pMap);
    }
    WriteWordValue(ar, pMap->m_nNextId);
    const CMapWordToPtr& attributes = pMap->GetCustomAttrMap();
    GXCheckWordCount(ar, attributes.GetCount());
    ar << (WORD)attributes.GetCount();
    for (POSITION pos = attributes.GetStartPosition(); pos != nullptr;) {
      WORD nId;
      void* p;
      attributes.GetNextAssoc(pos, nId, p);
      GXUserAttributeEntry* pEntry = static_cast<GXUserAttributeEntry*>(p);
      ar << (DWORD)pEntry->nId;
      styles.SerializeStyle(pEntry->pStyle, ar, pMap);
    }
    return;
  }

  WORD wSchema = ReadWord(ar);
  if (wSchema < 1)
    Fail(ar, CArchiveException::badSchema);
  CheckSchema(ar, wSchema, kStylesMapSchema);
  pMap->RemoveStyles();
  ar >> pMap->m_sSection;
  WORD nNames = ReadWord(ar);
  for (WORD i = 0; i < nNames; ++i) {
    DWORD nId = ReadDword(ar);
    CString sName;
    ar >> sName;
    pMap->SetUserAttributeName((WORD)nId, sName);
  }
  // The stored name index is read to get past it and then dropped. The names are registered again
  // from the base styles below, so they agree with the entries read.
  WORD nIndex = ReadWord(ar);
  for (WORD i = 0; i < nIndex; ++i) {
    ReadWord(ar);
    CString sIgnored;
    ar >> sIgnored;
  }
  std::vector<PendingBaseStyle> pending;
  std::vector<PendingBaseStyle>* pSavedPending = PendingBaseStyles();
  PendingBaseStyles() = &pending;
  // Puts the outer list back if reading throws; otherwise the static would go on pointing at the
  // local vector after it is gone.
  struct RestorePending {
    std::vector<PendingBaseStyle>* pSaved;
    ~RestorePending() { PendingBaseStyles() = pSaved; }
  } restore{pSavedPending};
  WORD nStyles = ReadWord(ar);
  for (WORD i = 0; i < nStyles; ++i) {
    WORD nId = ReadWord(ar);
    DWORD nResourceId = ReadDword(ar);
    CString sName;
    BYTE nFlags;
    ar >> sName >> nFlags;
    CGXStyle* pStyle = pMap->CreateStyle();
    try {
      styles.SerializeStyle(pStyle, ar, pMap);
      // A style with a resource id takes its name from the running program's string table, so the
      // stored name gives way to that text, or to "STYLE" and the number if there is no such
      // string.
      if (nResourceId != 0) {
        if (!GXLoadString(nResourceId, sName))
          sName.Format("STYLE%u", (unsigned)nResourceId);
        pMap->MapResourceId(nResourceId, nId);
      }
      pMap->m_names[sName] = (void*)(UINT_PTR)nId;
      // A second entry of one id replaces the first, whose style goes.
      if (GXBaseStyleEntry* pOld = pMap->GetEntry(nId))
        for (PendingBaseStyle& p : pending)
          if (p.pStyle == pOld->pStyle)
            p.pStyle = nullptr;
      // The old entry's style had to be struck from the pending list before this call, while its
      // address could still be compared. SetEntry works from a copy, so the temporary style is
      // deleted below.
      GXBaseStyleEntry* pEntry = pMap->SetEntry(nId, nResourceId, sName, *pStyle, nFlags);
      pEntry->nResourceId = nResourceId;
      pEntry->sName = sName;
      pEntry->nFlags = nFlags;
      // The entry keeps a copy: its pending reference goes with it.
      for (PendingBaseStyle& p : pending)
        if (p.pStyle == pStyle)
          p.pStyle = pEntry->pStyle;
    } catch (...) {
      delete pStyle;
      throw;
    }
    delete pStyle;
  }
  // Postponing ends here: all base styles are in the map now, so the attribute styles below find
  // theirs at once.
  PendingBaseStyles() = pSavedPending;
  pMap->m_nNextId = ReadWord(ar);
  if (wSchema >= 2) {
    WORD nAttributes = ReadWord(ar);
    for (WORD i = 0; i < nAttributes; ++i) {
      DWORD nId = ReadDword(ar);
      CGXStyle* pStyle = pMap->CreateStyle();
      try {
        styles.SerializeStyle(pStyle, ar, pMap);
      } catch (...) {
        delete pStyle;
        throw;
      }
      CString sName;
      if (!GXLoadString(nId, sName))
        sName.Format("UA%u", (unsigned)nId);
      // This style goes to the map and is not freed here, unlike the temporaries of the base
      // styles above.
      pMap->SetUserAttributeEntry((WORD)nId, sName, pStyle);
    }
  }
  // The base styles named by the map's own styles, now that every one is there.
  for (PendingBaseStyle& p : pending) {
    WORD nBase;
    // A null style was replaced by a later entry of the same id. A reference that is still not
    // found leaves its style without a base style.
    if (p.pStyle != nullptr && FindBaseStyle(*pMap, p.nResourceId, p.sName, nBase))
      p.pStyle->SetBaseStyle(nBase);
  }
  WORD nId;
  // The ids of the three built-in styles are found again by resource id, since those in the
  // archive may differ. If one is missing, the member keeps its value.
  if (pMap->LookupBaseStyleIdFromResId(GX_IDS_STYLE_STANDARD, nId))
    pMap->m_nStandardStyleId = nId;
  if (pMap->LookupBaseStyleIdFromResId(GX_IDS_STYLE_COLHEADER, nId))
    pMap->m_nColHeaderStyleId = nId;
  if (pMap->LookupBaseStyleIdFromResId(GX_IDS_STYLE_ROWHEADER, nId))
    pMap->m_nRowHeaderStyleId = nId;
}

// --- properties ---------------------------------------------------------------------------------

void CGXGridDocSerializeImp::SerializeProperties(CGXProperties* pProperties, CArchive& ar) {
  CGXProperties& p = *pProperties;
  if (ar.IsStoring()) {
    ar << kPropertiesSchema;
    p.m_colors.Serialize(ar);
    CStringArray empty;
    // Holds the place of a string array that the load reads and drops. Colour names are not
    // stored, just the values in index order.
    empty.Serialize(ar);
    WriteFlag(ar, p.m_bVerticalLines);
    WriteFlag(ar, p.m_bHorizontalLines);
    WriteFlag(ar, p.m_b3dHeader);
    WriteFlag(ar, p.m_bMarkRowHeader);
    WriteFlag(ar, p.m_bMarkColHeader);
    ar << p.m_sSection << p.m_nValue;
    for (POSITION pos = p.m_userProperties.GetStartPosition(); pos != nullptr;) {
      WORD nId;
      void* pv;
      p.m_userProperties.GetNextAssoc(pos, nId, pv);
      GXUserPropertyEntry* pEntry = static_cast<GXUserPropertyEntry*>(pv);
      // Id 0 ends the list, so an entry with that id would cut off the ones after it.
      if (pEntry->nId == 0)
        continue;
      ar << (DWORD)pEntry->nId << pEntry->sName;
      ar.WriteObject(pEntry->pStyle);
    }
    ar << (DWORD)0;
    // Fifteen 32-bit values, which the load reads into d[0] to d[14]. The margins go in the order
    // 2, 1, 3, 0.
    ar << (DWORD)p.m_bPrintVertLines << (DWORD)p.m_bPrintHorzLines << p.m_nPageOrder << (DWORD)p.m_bBlackWhite
       << (DWORD)p.m_bPrintRowHeaders << (DWORD)p.m_bCenterVertical << (DWORD)p.m_bCenterHorizontal
       << (DWORD)p.m_nMargins[2] << (DWORD)p.m_nMargins[1] << (DWORD)p.m_nMargins[3] << (DWORD)p.m_nMargins[0]
       << (DWORD)p.m_bPrintFrame << (DWORD)p.m_nDistances[0] << (DWORD)p.m_nDistances[1] << (DWORD)p.m_nFirstPage;
    ar << (WORD)0 << (WORD)0;
    p.m_array1.Serialize(ar);
    p.m_array2.Serialize(ar);
    // The footer goes first. Both stores have the same form, so exchanging them on one side would
    // swap them without an error.
    SerializeData(&p.m_footer, ar);
    SerializeData(&p.m_header, ar);
    ar << (DWORD)p.m_bPrintColHeaders;
    return;
  }

  WORD wSchema = ReadWord(ar);
  CheckSchema(ar, wSchema, kPropertiesSchema);
  p.m_colors.Serialize(ar);
  CStringArray ignored;
  ignored.Serialize(ar);
  // Fits the colours to the names this object has: with five names, three stored colours are
  // filled up with two zeros, and a seventh colour is dropped.
  p.m_colors.SetSize(p.m_colorNames.GetSize());
  p.m_bVerticalLines = ReadFlag(ar);
  p.m_bHorizontalLines = ReadFlag(ar);
  p.m_b3dHeader = ReadFlag(ar);
  p.m_bMarkRowHeader = ReadFlag(ar);
  p.m_bMarkColHeader = ReadFlag(ar);
  ar >> p.m_sSection >> p.m_nValue;
  for (;;) {
    DWORD nId = ReadDword(ar);
    if (nId == 0)
      break;
    // Ids are 16 bits wide; cut to that, 65536 would turn into 0.
    if (nId > 0xFFFF)
      Fail(ar, CArchiveException::generic);
    CString sName;
    ar >> sName;
    CGXStyle* pStyle = ReadStyleObject(ar);
    // GetUserProperty follows the style pointer without a test, so a null one is replaced by an
    // empty style.
    if (pStyle == nullptr)
      pStyle = new CGXStyle;
    p.SetUserPropertyEntry((WORD)nId, sName, pStyle);
  }
  DWORD d[15];
  for (DWORD& dw : d)
    dw = ReadDword(ar);
  p.m_bPrintVertLines = d[0];
  p.m_bPrintHorzLines = d[1];
  p.m_nPageOrder = d[2];
  p.m_bBlackWhite = d[3];
  p.m_bPrintRowHeaders = d[4];
  p.m_bCenterVertical = d[5];
  p.m_bCenterHorizontal = d[6];
  p.m_nMargins[2] = (LONG)d[7];
  p.m_nMargins[1] = (LONG)d[8];
  p.m_nMargins[3] = (LONG)d[9];
  p.m_nMargins[0] = (LONG)d[10];
  p.m_bPrintFrame = d[11];
  p.m_nDistances[0] = (LONG)d[12];
  p.m_nDistances[1] = (LONG)d[13];
  p.m_nFirstPage = (LONG)d[14];
  ReadWord(ar);
  ReadWord(ar);
  // Schemas below 3 do not have the two arrays and go straight on to the footer.
  if (wSchema >= 3) {
    p.m_array1.Serialize(ar);
    p.m_array2.Serialize(ar);
  }
  SerializeData(&p.m_footer, ar);
  SerializeData(&p.m_header, ar);
  p.m_bPrintColHeaders = ReadDword(ar);
}

// --- the parameter object -----------------------------------------------------------------------
//
// The switches of the record, as flag bytes in this order: 1 row numbers in the row header,
// 2 column letters in the column header, 3 focus on click, 4 undo, 5 transparent background,
// 6 row drag, 7 focus on click again, 8 column letters again, 9 column drag, 10 the first of the
// three switches, 11-14 whether the param owns its cell data, print device, properties and styles
// map, 15 the read-only lock, 16 optimised resizing, 17 read-only, 18 no zoom. Then the
// selection, row-resize and column-resize permission words; frozen rows and columns, header rows
// and columns; the text; the two 16-bit counts; the percentage and the undo limit (16 bits); the
// activation word; the default row height and column width.
// The later schemas add: (2) lock at the first scrolled row; (3) restore the current cell,
// selection follows the current cell, the stored current row and column, the direction after
// Enter; (4) the special modes; (5) spreadsheet-like fill, the current-cell inversion mode and the
// option word; (6) marking, grid lines at the right and bottom, the update lock, and two reserved
// flags, the float-cells mode and its two span objects, the merge-cells mode and its three span
// objects, the preload switch; (8) three reserved flags; (9) the grid-line style; (10) a reserved
// flag.

namespace {

template <class T>
T* ReadPart(CArchive& ar, BOOL bOwned, CRuntimeClass* pClass) {
  // A part the param did not own was not written, so nothing may be read for it; the null then
  // goes to the setter.
  return bOwned ? static_cast<T*>(ar.ReadNewObject(pClass)) : nullptr;
}

}  // namespace

void CGXGridDocSerializeImp::SerializeParam(CGXGridParam* pParam, CArchive& ar) {
  CGXGridParam& p = *pParam;
  if (ar.IsStoring()) {
    // Brings the list of covered ranges and its pool into step before the list is written; the
    // load does the same after reading it.
    p.SyncCoveredCellPool();
    ar << kParamSchema;
    // Focus on click and column letters occur twice, and the load takes the second of each,
    // flags[6] and flags[7]. The ownership flags also need a non-null pointer, so a set flag
    // promises an object in the archive.
    BOOL flags[18] = {p.m_bNumberedRowHeaders, p.m_bNumberedColHeaders, p.m_bFocusOnClick, p.m_bUndoEnabled,
                      p.m_bTransparentBackground, p.m_bRowDrag, p.m_bFocusOnClick, p.m_bNumberedColHeaders,
                      p.m_bColDrag, p.m_bSwitch1,
                      p.m_bOwnData && p.m_pData != nullptr, p.m_bOwnPrintDevice && p.m_pPrintDevice != nullptr,
                      p.m_bOwnProperties && p.m_pProperties != nullptr, p.m_bOwnStylesMap && p.m_pStylesMap != nullptr,
                      p.m_bLockReadOnly, p.m_bOptimizedResize, p.m_bReadOnly, p.m_bNoZoom};
    for (BOOL b : flags)
      WriteFlag(ar, b);
    ar << p.m_nAllowSelection << p.m_nAllowResizeRow << p.m_nAllowResizeCol;
    ar << (DWORD)p.m_nFrozenRows << (DWORD)p.m_nFrozenCols << (DWORD)p.m_nHeaderRows << (DWORD)p.m_nHeaderCols;
    ar << p.m_sText << p.m_nCount1 << p.m_nCount2;
    WriteWordValue(ar, p.m_nPercent);
    WriteWordValue(ar, p.m_nMaxUndo);
    ar << p.m_nActivateFlags << (DWORD)p.m_nDefaultRowHeight << (DWORD)p.m_nDefaultColWidth;
    {
      // Makes the param's map current, so that styles inside the cell store and the properties can
      // write their base styles by resource id or name.
      StylesMapScope scope(p.m_pStylesMap);
      // The styles map goes first because the styles in the other parts need it on loading. This
      // order differs from that of the flags.
      if (flags[13])
        ar.WriteObject(p.m_pStylesMap);
      if (flags[10])
        ar.WriteObject(p.m_pData);
      if (flags[12])
        ar.WriteObject(p.m_pProperties);
      if (flags[11])
        ar.WriteObject(p.m_pPrintDevice);
    }
    p.m_selection.Serialize(ar);
    p.m_coveredCells.Serialize(ar);
    p.m_rowHeights.Serialize(ar);
    p.m_colWidths.Serialize(ar);
    p.m_hiddenRows.Serialize(ar);
    p.m_hiddenCols.Serialize(ar);
    WriteFlag(ar, p.m_bLockFirstScrolled);
    WriteFlag(ar, p.m_bRestoreCurrentCell);
    WriteFlag(ar, p.m_bSelectionFollowsCurrentCell);
    ar << (DWORD)p.m_nCurrentRow << (DWORD)p.m_nCurrentCol << (DWORD)p.m_nEnterDirection;
    ar << p.m_nSpecialMode;
    // The fill word tells values (1) from whole styles (2): its low byte goes as it stands.
    ar << (BYTE)p.m_bSpreadsheetFill;
    ar << p.m_nInvertCurrentCell << p.m_nOptionWord;
    WriteFlag(ar, p.m_bMarking);
    WriteFlag(ar, p.m_bGridLinesRightBottom);
    WriteFlag(ar, p.m_bLockUpdate);
    WriteFlag(ar, FALSE);
    WriteFlag(ar, FALSE);
    ar << p.m_nFloatCellsMode;
    ar.WriteObject(p.m_pSpan[CGXGridParam::spanFloatDelayed]);
    ar.WriteObject(p.m_pSpan[CGXGridParam::spanFloat]);
    ar << p.m_nMergeCellsMode;
    ar.WriteObject(p.m_pSpan[CGXGridParam::spanMergeDelayed]);
    ar.WriteObject(p.m_pSpan[CGXGridParam::spanMergeRows]);
    ar.WriteObject(p.m_pSpan[CGXGridParam::spanMergeCols]);
    ar << p.m_nPreload;
    WriteFlag(ar, FALSE);
    WriteFlag(ar, FALSE);
    WriteFlag(ar, FALSE);
    ar << p.m_nGridLineStyle;
    WriteFlag(ar, FALSE);
    return;
  }

  // Opened first, so the cell store and the page header and footer inside the properties draw on
  // one budget.
  LoadScope loadScope;
  WORD wSchema = ReadWord(ar);
  CheckSchema(ar, wSchema, kParamSchema);
  // The old parts go before the new ones are read, but after the schema test, so a refused schema
  // leaves the param as it was.
  p.SetStylesMap(nullptr);
  p.SetData(nullptr);
  p.SetProperties(nullptr);
  p.SetPrintDevice(nullptr);
  BOOL flags[18];
  for (BOOL& b : flags)
    b = ReadFlag(ar);
  p.m_bNumberedRowHeaders = flags[0];
  p.m_bFocusOnClick = flags[6];
  p.m_bUndoEnabled = flags[3];
  p.m_bTransparentBackground = flags[4];
  p.m_bRowDrag = flags[5];
  p.m_bNumberedColHeaders = flags[7];
  p.m_bColDrag = flags[8];
  p.m_bSwitch1 = flags[9];
  p.m_bLockReadOnly = flags[14];
  p.m_bOptimizedResize = flags[15];
  p.m_bReadOnly = flags[16];
  p.m_bNoZoom = flags[17];
  ar >> p.m_nAllowSelection >> p.m_nAllowResizeRow >> p.m_nAllowResizeCol;
  p.m_nFrozenRows = ReadDword(ar);
  p.m_nFrozenCols = ReadDword(ar);
  p.m_nHeaderRows = ReadDword(ar);
  p.m_nHeaderCols = ReadDword(ar);
  ar >> p.m_sText >> p.m_nCount1 >> p.m_nCount2;
  p.m_nPercent = ReadWord(ar);
  p.m_nMaxUndo = ReadWord(ar);
  ar >> p.m_nActivateFlags;
  p.m_nDefaultRowHeight = (LONG)ReadDword(ar);
  p.m_nDefaultColWidth = (LONG)ReadDword(ar);
  {
    // No map is current while the map itself is read, since its styles are handed it directly. The
    // next assignment but one makes it current for the cells; leaving the block puts the outer map
    // back.
    StylesMapScope scope(nullptr);
    p.SetStylesMap(ReadPart<CGXStylesMap>(ar, flags[13], RUNTIME_CLASS(CGXStylesMap)));
    CurrentStylesMap() = p.m_pStylesMap;
    p.SetData(ReadPart<CGXData>(ar, flags[10], RUNTIME_CLASS(CGXData)));
    p.SetProperties(ReadPart<CGXProperties>(ar, flags[12], RUNTIME_CLASS(CGXProperties)));
    p.SetPrintDevice(ReadPart<CGXPrintDevice>(ar, flags[11], RUNTIME_CLASS(CGXPrintDevice)));
  }
  // Emptied before reading, so ranges held until now do not mix with the stored ones.
  p.m_selection.DeleteAll();
  p.m_selection.Serialize(ar);
  p.m_coveredCells.DeleteAll();
  p.m_coveredCells.Serialize(ar);
  p.SyncCoveredCellPool();
  p.m_rowHeights.RemoveAll();
  p.m_rowHeights.Serialize(ar);
  p.m_colWidths.RemoveAll();
  p.m_colWidths.Serialize(ar);
  p.m_hiddenRows.Serialize(ar);
  p.m_hiddenCols.Serialize(ar);
  // From here on fields depend on the schema. Those an older record lacks keep the value the param
  // already has.
  if (wSchema >= 2)
    p.m_bLockFirstScrolled = ReadFlag(ar);
  if (wSchema >= 3) {
    p.m_bRestoreCurrentCell = ReadFlag(ar);
    p.m_bSelectionFollowsCurrentCell = ReadFlag(ar);
    p.m_nCurrentRow = ReadDword(ar);
    p.m_nCurrentCol = ReadDword(ar);
    p.m_nEnterDirection = (WORD)ReadDword(ar);
  }
  if (wSchema >= 4)
    ar >> p.m_nSpecialMode;
  if (wSchema >= 5) {
    // The byte comes back unreduced, so mode 2 survives although it is read as a flag.
    p.m_bSpreadsheetFill = ReadFlag(ar);
    ar >> p.m_nInvertCurrentCell >> p.m_nOptionWord;
  }
  if (wSchema >= 6) {
    p.m_bMarking = ReadFlag(ar);
    p.m_bGridLinesRightBottom = ReadFlag(ar);
    p.m_bLockUpdate = ReadFlag(ar);
    ReadFlag(ar);
    ReadFlag(ar);
    // The stores of the floating and merged cells: each a new object of its class, or none.
    auto readSpan = [&](int nSlot, CRuntimeClass* pClass) {
      // Read before the old object is deleted, so a failed read leaves the slot with a valid
      // pointer.
      CObject* pObject = ar.ReadNewObject(pClass);
      delete p.m_pSpan[nSlot];
      p.m_pSpan[nSlot] = pObject;
    };
    ar >> p.m_nFloatCellsMode;
    readSpan(CGXGridParam::spanFloatDelayed, RUNTIME_CLASS(CGXDelayedRangePool));
    readSpan(CGXGridParam::spanFloat, RUNTIME_CLASS(CGXSpanCellPool));
    ar >> p.m_nMergeCellsMode;
    readSpan(CGXGridParam::spanMergeDelayed, RUNTIME_CLASS(CGXDelayedRangePool));
    readSpan(CGXGridParam::spanMergeRows, RUNTIME_CLASS(CGXSpanCellPool));
    readSpan(CGXGridParam::spanMergeCols, RUNTIME_CLASS(CGXSpanCellPool));
    ar >> p.m_nPreload;
  }
  // No field starts at schema 7, so records of schemas 6 and 7 are read alike.
  if (wSchema >= 8) {
    ReadFlag(ar);
    ReadFlag(ar);
    ReadFlag(ar);
  }
  if (wSchema >= 9)
    ar >> p.m_nGridLineStyle;
  if (wSchema >= 10)
    ReadFlag(ar);
}

// --- subsets ------------------------------------------------------------------------------------

BOOL CGXStyleCompareSubsetImp::IsSubSet(const CGXStyle* pStyle, const CGXStyle* pOther) {
  // TRUE if pStyle has each attribute that pOther includes, with an equal value. What pStyle has
  // beyond that does not count: if pOther includes read-only alone, a style with the same
  // read-only setting and a font passes.
  const CGXStyle& s = *pStyle;
  const CGXStyle& o = *pOther;
  auto need = [&](int f) { return o.GetInclude(f) != 0; };
  // An attribute pOther does not include passes at once. The comparison is an argument and so is
  // worked out before the call, which means the getters also run for attributes that are not
  // included.
  auto same = [&](int f, bool bEqual) { return !need(f) || (s.GetInclude(f) && bEqual); };
  if (!same(CGXStyle::gxHAlign, s.GetHAlignValue() == o.GetHAlignValue()) ||
      !same(CGXStyle::gxVAlign, s.GetVAlignValue() == o.GetVAlignValue()) ||
      !same(CGXStyle::gxReadOnly, s.GetReadOnly() == o.GetReadOnly()) ||
      !same(CGXStyle::gxFloatCell, s.GetFloatCell() == o.GetFloatCell()) ||
      !same(CGXStyle::gxFloodCell, s.GetFloodCell() == o.GetFloodCell()) ||
      !same(CGXStyle::gxMergeCell, s.GetMergeCell() == o.GetMergeCell()) ||
      !same(CGXStyle::gxDraw3dFrame, s.GetDraw3dFrame() == o.GetDraw3dFrame()) ||
      !same(CGXStyle::gxMaxLength, s.GetMaxLength() == o.GetMaxLength()) ||
      !same(CGXStyle::gxVertScroll, s.GetVertScrollBar() == o.GetVertScrollBar()) ||
      !same(CGXStyle::gxTextColor, s.GetTextColorTagged() == o.GetTextColorTagged()) ||
      !same(CGXStyle::gxValue, s.GetValueType() == o.GetValueType()) ||
      !same(CGXStyle::gxAutoSize, s.GetAutoSize() == o.GetAutoSize()) ||
      !same(CGXStyle::gxAllowEnter, s.GetAllowEnter() == o.GetAllowEnter()) ||
      !same(CGXStyle::gxEnabled, s.GetEnabled() == o.GetEnabled()) ||
      !same(CGXStyle::gxTriState, s.GetTriState() == o.GetTriState()) ||
      !same(CGXStyle::gxControl, s.GetControl() == o.GetControl()) ||
      !same(CGXStyle::gxInterior, s.GetInterior() == o.GetInterior()))
    return FALSE;
  if (need(CGXStyle::gxBorders)) {
    if (!s.GetInclude(CGXStyle::gxBorders))
      return FALSE;
    // Just the sides set in pOther are compared; a border that pStyle has on another side does no
    // harm.
    for (int i = 0; i < 4; ++i)
      if (o.GetBorders(i).IsSet() && s.GetBorders(i) != o.GetBorders(i))
        return FALSE;
  }
  // Fonts are compared by the same rule one level down, so a font with extra attributes still
  // passes.
  if (need(CGXStyle::gxFont) && (!s.GetInclude(CGXStyle::gxFont) || !s.GetFont().IsSubSet(o.GetFont())))
    return FALSE;
  if (!same(CGXStyle::gxValue, std::strcmp(s.GetValue(), o.GetValue()) == 0) ||
      !same(CGXStyle::gxFormat, s.GetNumberFormat() == o.GetNumberFormat()) ||
      !same(CGXStyle::gxPlaces, s.GetDecimalPlaces() == o.GetDecimalPlaces()) ||
      !same(CGXStyle::gxBaseStyle, s.GetBaseStyle() == o.GetBaseStyle()) ||
      !same(CGXStyle::gxChoiceList, s.GetChoiceList() == o.GetChoiceList()) ||
      !same(CGXStyle::gxItemData, s.GetItemData() == o.GetItemData()))
    return FALSE;
  // User attributes have no include bit here: each one in pOther must exist in pStyle under the
  // same id and be equal.
  if (const CGXUserAttributeMap* pMap = o.GetUserAttributeMap()) {
    for (int i = 0; i < pMap->GetSize(); ++i) {
      const CGXAbstractUserAttribute* pAttr = pMap->GetAttributeAt(i);
      const CGXUserAttributeMap* pMine = s.GetUserAttributeMap();
      const CGXAbstractUserAttribute* pHere = pMine != nullptr ? pMine->GetAttribute(pAttr->m_nId) : nullptr;
      if (pHere == nullptr || !pHere->IsEqual(*pAttr))
        return FALSE;
    }
  }
  return TRUE;
}

// Only a map this library reads can be taken from the archive: an object of any other class is
// refused as the framework refuses one (bad class), and a reference back to an object read before
// is refused too, so the map read here is this style's alone and is freed once converted.
void CGXSerializeCR5CompatibleImp::ReadOldUserAttributes(CGXStyle* pStyle, CArchive& ar) {
  std::unique_ptr<CGXUserAttributeMap> pOld(
      static_cast<CGXUserAttributeMap*>(ar.ReadNewObject(RUNTIME_CLASS(CGXUserAttributeMap))));
  // A null object means the style had no user attributes, so none are attached.
  if (pOld == nullptr)
    return;
  auto pMap = std::make_unique<CGXUserAttributeMap>();
  for (int i = 0; i < pOld->GetSize(); ++i) {
    const CGXAbstractUserAttribute* pEntry = pOld->GetAttributeAt(i);
    if (pEntry == nullptr)
      continue;
    auto pValue = std::make_unique<CGXUserAttribute>(pEntry->GetValue());
    // Released after the call and not before, so the value is still freed if storing it throws.
    pMap->SetAttributePtr(pEntry->m_nId, pValue.get());
    pValue.release();
  }
  pStyle->AttachUserAttributeMap(pMap.release());
}

// --- installers ---------------------------------------------------------------------------------

void InstallGridDocSerializeImp() {
  GX_GRID_STATE* pState = GXGetAppState();
  // A second call finds the feature in place and does nothing. The state's auto-delete list takes
  // charge of the new object. CGXProperties::Serialize has no effect until this has run.
  if (pState->m_pGridDocSerializeImp == nullptr) {
    pState->m_pGridDocSerializeImp = new CGXGridDocSerializeImp;
    pState->AddAppAutoDelete(pState->m_pGridDocSerializeImp);
  }
}

void InstallStyleSerializeImp() {
  GX_GRID_STATE* pState = GXGetAppState();
  // SerializeStylesMap makes a serialiser of its own, so it does not depend on this one.
  if (pState->m_pStyleSerializeImp == nullptr) {
    pState->m_pStyleSerializeImp = new CGXStyleSerializeImp;
    pState->AddAppAutoDelete(pState->m_pStyleSerializeImp);
  }
}

void InstallSerializeCR5CompatibleImp() {
  GX_GRID_STATE* pState = GXGetAppState();
  // Needed before loading styles of schema 4 or lower, which SerializeStyle refuses without it.
  if (pState->m_pSerializeCR5CompatibleImp == nullptr) {
    pState->m_pSerializeCR5CompatibleImp = new CGXSerializeCR5CompatibleImp;
    pState->AddAppAutoDelete(pState->m_pSerializeCR5CompatibleImp);
  }
}

void InstallStyleCompareSubsetImp() {
  GX_GRID_STATE* pState = GXGetAppState();
  // Installed once, like the others; a feature that is already set is kept, not replaced.
  if (pState->m_pStyleCompareSubsetImp == nullptr) {
    pState->m_pStyleCompareSubsetImp = new CGXStyleCompareSubsetImp;
    pState->AddAppAutoDelete(pState->m_pStyleCompareSubsetImp);
  }
}
