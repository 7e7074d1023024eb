// The radio-button cells.
#include "GXRadioButton.h"

#include "GXButton.h"
#include "GXMeasure.h"
#include "GXGridState.h"
#include "GXStylesMap.h"
#include "GXTextLayout.h"

#include <algorithm>
#include <cstdlib>

// Turns the lines of a cell's choice list into a group of radio buttons, and turns clicks and the
// space bar into a new index. Drawing, measuring, hit testing and key handling split the list with
// GXRadioItems and read the value with GXRadioIndex, so an index means the same button everywhere.
// CGXRadioButton composes the cell's style afresh for each input and stores the result;
// CGXRadioButtonEx works on its cached style and must be active before it changes the value. Both
// draw their 3-D buttons from one bitmap held in the application state.
const GXCONTROLCLASS CGXRadioButton::classCGXRadioButton = {"CGXRadioButton", &CGXControl::classCGXControl};
const GXCONTROLCLASS CGXRadioButtonEx::classCGXRadioButtonEx = {"CGXRadioButtonEx", &CGXControl::classCGXControl};

namespace {

const UINT kWmKeyDown = 0x100, kWmChar = 0x102, kVkDelete = 0x2E;
// Shared by drawing, hit testing and layout, which must agree on where the text starts. A button
// is drawn 3 pixels in and is at most 14 wide, so it ends at 17 and fits.
const int kButtonWidth = 18;

CString AttrText(const CGXStyle& style, WORD nId) {
  // An attribute that is not set reads as empty, which is not "1", so Layout falls back to a
  // vertical group with the texts on the left.
  return style.HasUserAttribute(nId) ? style.GetCustomAttr(nId).GetValue() : CString();
}

CString IndexText(int n) {
  CString s;
  s.Format("%d", n);
  return s;
}

// The style's text colour (the engine hands a printout in black and white a black one), else the
// window text colour.
DWORD TextColor(const CGXStyle& style) {
  return style.GetInclude(CGXStyle::gxTextColor) ? style.GetTextColor() & 0xFFFFFF
                                                 : GXGetSysColorState()->GetColor(8) & 0xFFFFFF;
}

}  // namespace

std::vector<CString> GXRadioItems(const CString& sChoices) {
  std::vector<CString> items;
  int nStart = 0;
  const int n = sChoices.GetLength();
  // The loop runs one step past the last character so that a final line without a line break is
  // closed too. An empty piece is skipped, so "A\r\n\r\nB" gives A and B with the indexes 0 and 1:
  // blank lines use up no index.
  for (int i = 0; i <= n; ++i) {
    if (i == n || sChoices[i] == '\r' || sChoices[i] == '\n') {
      if (i > nStart)
        items.push_back(sChoices.Mid(nStart, i - nStart));
      nStart = i + 1;
    }
  }
  return items;
}

int GXRadioIndex(const CString& sValue) { return sValue.IsEmpty() ? -1 : std::atoi(sValue); }

int CGXRadioButton::LineHeight(CGXTextMeasurer& m) {
  const GXTEXTMETRICS tm = m.GetTextMetrics();
  // The floor of 12 keeps a line as high as the flat circle even in a tiny font.
  return std::max(12, tm.nHeight + tm.nExternalLeading);
}

const std::vector<BYTE>& CGXRadioButton::LoadRadioBitmap() {
  // A reference to the shared vector, filled in place for later calls. After a failed load it is
  // still empty, so the next call tries again.
  std::vector<BYTE>& bitmap = GXGetAppState()->m_radioBitmap;
  if (!bitmap.empty())
    return bitmap;
  UINT nSize = 0;
  const BYTE* p = GXFindResource(reinterpret_cast<LPCTSTR>((UINT_PTR)20019), reinterpret_cast<LPCTSTR>(2), &nSize);
  GXDIBLAYOUT layout;
  if (p == nullptr || !GXGetDibLayout(p, nSize, layout))
    return bitmap;
  // Copied because the colour table is rewritten in place and the resource is only readable. The
  // colours are those in force at the time of loading.
  bitmap.assign(p, p + nSize);
  GXMapSysColorTable(bitmap.data() + layout.nColorTableOffset, layout.nColors,
                     [](int n) { return GXGetSysColorState()->GetColor(n); });
  return bitmap;
}

void CGXRadioButton::DrawRadioButton(CGXGridSurface& surface, const CRect& r, BOOL bSelected, BOOL bDraw3d) {
  const int x = r.left + 3, y = r.top + (r.Height() - 12) / 2;
  if (bDraw3d) {
    // The 3-D buttons are the second row of the shared frames: unselected, then selected. Without
    // them no button is drawn.
    const std::vector<BYTE>& bitmap = LoadRadioBitmap();
    // Each frame is 14 by 13, the same size as the target rectangle below, so it is drawn
    // unscaled.
    const CRect source(bSelected ? 14 : 0, 13, bSelected ? 28 : 14, 26);
    if (!bitmap.empty())
      surface.DrawPackedDib(bitmap.data(), (DWORD)bitmap.size(), source, CRect(x, y, x + 14, y + 13));
    return;
  }
  // A white circle in a black outline, a black dot in it when selected.
  surface.DrawEllipse(CRect(x, y, r.left + 15, y + 12), 0, 0xFFFFFF);
  if (bSelected)
    surface.DrawEllipse(CRect(r.left + 5, y + 2, r.left + 13, y + 10), 0, 0);
}

int CGXRadioButton::DrawRadioButtons(CGXGridSurface& surface, const CRect& rect, const CString& sValue,
                                     const CString& sChoices, BOOL bDraw3d, DWORD rgbText) {
  // The 3-D look without its bitmap draws nothing, texts included, and reports no buttons.
  if (bDraw3d && LoadRadioBitmap().empty())
    return 0;
  const std::vector<CString> items = GXRadioItems(sChoices);
  const int h = LineHeight(surface), nSelected = GXRadioIndex(sValue);
  for (int i = 0; i < (int)items.size(); ++i) {
    const CRect item(rect.left, rect.top + i * h, rect.right, rect.top + (i + 1) * h);
    // Lines only go further down, so the first one that starts at or below the bottom ends the
    // drawing. The count returned still includes the lines left out.
    if (item.top >= rect.bottom)
      break;
    DrawRadioButton(surface, item, i == nSelected, bDraw3d);
    const int y = item.top + (h - surface.GetTextMetrics().nHeight) / 2;
    // The last visible line may reach below the cell; its text area is cut at the cell's bottom.
    surface.DrawTextLine(item.left + kButtonWidth, y, items[i], items[i].GetLength(), rgbText,
                         CRect(item.left + kButtonWidth, item.top, rect.right, std::min(item.bottom, rect.bottom)));
  }
  return (int)items.size();
}

void CGXRadioButton::Draw(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol,
                          const CGXStyle& style) {
  // The font has to be selected first: line height and text position come from the surface's
  // current metrics.
  if (style.GetInclude(CGXStyle::gxFont))
    surface.SelectFont(style.GetFont(), m_pGrid->GetZoom());
  m_nCount = DrawRadioButtons(surface, rect, style.GetValue(), style.GetChoiceList(), m_bDraw3dFrame, TextColor(style));
  CGXControl::Draw(surface, rect, nRow, nCol, style);
}

int CGXRadioButton::HitTest(CGXTextMeasurer& m, const CRect& rect, const CString& sChoices, CPoint point) {
  const std::vector<CString> items = GXRadioItems(sChoices);
  const int h = LineHeight(m);
  for (int i = 0; i < (int)items.size(); ++i) {
    // Same line height and button width as in DrawRadioButtons; change them together, or clicks
    // land on another button than the one seen. The button area takes the full line height, the
    // text area only the extent of its text, and a point outside both gives -1.
    const int top = rect.top + i * h;
    const CRect button(rect.left, top, rect.left + kButtonWidth, top + h);
    const CSize ext = m.GetTextExtent(items[i], items[i].GetLength());
    const CRect text(rect.left + kButtonWidth, top, rect.left + kButtonWidth + (int)ext.cx, top + (int)ext.cy);
    if (button.PtInRect(point) || text.PtInRect(point))
      return i;
  }
  return -1;
}

CSize CGXRadioButton::CalcSize(CGXTextMeasurer& m, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style, BOOL bHeight) {
  (void)nRow, (void)nCol, (void)bHeight;
  const std::vector<CString> items = GXRadioItems(style.GetChoiceList());
  int nWidest = 0;
  for (const CString& s : items)
    nWidest = std::max(nWidest, (int)m.GetTextExtent(s, s.GetLength()).cx);
  return AddBorders(CSize(nWidest + 22, (int)items.size() * LineHeight(m) + 4), style);
}

// The press is the engine's signal that the release belongs to this cell.
BOOL CGXRadioButton::LButtonDown(UINT nFlags, CPoint point) {
  CGXControl::LButtonDown(nFlags, point);
  return TRUE;
}

BOOL CGXRadioButton::LButtonUp(UINT nFlags, CPoint point) {
  if (!m_bInit || IsReadOnly())
    return FALSE;
  CGXStyle style;
  m_pGrid->ComposeStyleRowCol(m_nRow, m_nCol, style);
  CGXDefaultMeasurer fallback;
  const int nHit = HitTest(GXMeasurerFor(m_pGrid, fallback), BoundInnerRect(), style.GetChoiceList(), point);
  // BeginEditing comes last so that a miss, or a click on the button already chosen, starts no
  // editing.
  if (nHit >= 0 && nHit != GXRadioIndex(style.GetValue()) && BeginEditing()) {
    StoreValue(m_nRow, m_nCol, IndexText(nHit));
    FreeStyle(FALSE);
  }
  // Reported for every hit, also when the choice stays the same or editing was refused.
  if (nHit >= 0)
    OnClickedButton(nullptr);
  CGXControl::LButtonUp(nFlags, point);
  return TRUE;
}

BOOL CGXRadioButton::ProcessKeys(UINT nMessage, UINT nChar, UINT nRepCnt, UINT nFlags) {
  // The base class goes first; a key it handles never reaches the space bar code.
  if (CGXControl::ProcessKeys(nMessage, nChar, nRepCnt, nFlags))
    return TRUE;
  if (nMessage != kWmChar || nChar != ' ' || !m_bInit)
    return FALSE;
  if (IsReadOnly())
    return FALSE;
  CGXStyle style;
  m_pGrid->ComposeStyleRowCol(m_nRow, m_nCol, style);
  const int nCount = (int)GXRadioItems(style.GetChoiceList()).size();
  // Steps to the next line and wraps round. With three lines an empty value (index -1) gives 0,
  // "1" gives 2, and "2" gives 3, which is past the end and becomes 0.
  int n = GXRadioIndex(style.GetValue()) + 1;
  if (style.GetValue().IsEmpty() || n >= nCount)
    n = 0;
  StoreValue(m_nRow, m_nCol, IndexText(n));
  FreeStyle(FALSE);
  return TRUE;
}

// --- the edit-in-progress kind ----------------------------------------------------------------------

std::vector<CGXRadioButtonEx::Item> CGXRadioButtonEx::Layout(CGXTextMeasurer& m, const CRect& rect,
                                                             const CGXStyle& style) {
  const std::vector<CString> items = GXRadioItems(style.GetChoiceList());
  const BOOL bHorizontal = AttrText(style, GX_IDS_UA_RADIOBUTTON_ALIGN) == "1";
  const BOOL bTextRight = AttrText(style, GX_IDS_UA_RADIOBUTTONTEXTALIGN) == "1";
  const int h = CGXRadioButton::LineHeight(m);
  // The gap between buttons that stand side by side.
  const int g = std::max(12, m.GetTextMetrics().nMaxCharWidth);
  std::vector<Item> out;
  int x = rect.left, y = rect.top;
  for (const CString& s : items) {
    const int w = (int)m.GetTextExtent(s, s.GetLength()).cx;
    Item item;
    const int left = bHorizontal ? x : rect.left;
    // With the texts on the left, each button follows directly after its own text, so in a
    // vertical group the buttons do not line up unless the texts are equally wide.
    if (bTextRight) {
      item.button = CRect(left, y, left + kButtonWidth, y + h);
      item.text = CRect(left + kButtonWidth, y, left + kButtonWidth + w, y + h);
    } else {
      item.text = CRect(left + 3, y, left + 3 + w, y + h);
      item.button = CRect(item.text.right, y, item.text.right + kButtonWidth, y + h);
    }
    out.push_back(item);
    // With left 0, a text 30 wide and a gap of 12, a text on the right ends at 48 and the next
    // item starts at 62; a text on the left puts the button at 33 to 51 and the next item at 63.
    // Nothing wraps or stops at the cell's edge.
    if (bHorizontal)
      x = bTextRight ? item.text.right + 2 + g : item.button.right + g;
    else
      y += h;
  }
  return out;
}

void CGXRadioButtonEx::Draw(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol,
                            const CGXStyle& style) {
  // While this cell is being edited the cached style is drawn, since it carries the pending choice
  // that the style passed in may not have yet.
  const CGXStyle& shown = m_bActive && IsInit(nRow, nCol) && CachedStyle() != nullptr ? *CachedStyle() : style;
  if (shown.GetInclude(CGXStyle::gxFont))
    surface.SelectFont(shown.GetFont(), m_pGrid->GetZoom());
  if (m_bDraw3dFrame && CGXRadioButton::LoadRadioBitmap().empty()) {
    m_nCount = 0;
    CGXControl::Draw(surface, rect, nRow, nCol, style);
    return;
  }
  const std::vector<Item> items = Layout(surface, rect, shown);
  // Split from the same choice list as in Layout, so both vectors have the same length and order.
  const std::vector<CString> texts = GXRadioItems(shown.GetChoiceList());
  const int nSelected = GXRadioIndex(shown.GetValue());
  // The two classes are not derived from each other; a temporary object lends its button drawing.
  CGXRadioButton drawer(m_pGrid, m_bDraw3dFrame);
  for (int i = 0; i < (int)items.size(); ++i) {
    drawer.DrawRadioButton(surface, items[i].button, i == nSelected, m_bDraw3dFrame);
    surface.DrawTextLine(items[i].text.left, items[i].text.top, texts[i], texts[i].GetLength(), TextColor(shown),
                         rect);
  }
  m_nCount = (int)items.size();
  CGXControl::Draw(surface, rect, nRow, nCol, style);
}

BOOL CGXRadioButtonEx::LButtonDown(UINT nFlags, CPoint point) {
  CGXControl::LButtonDown(nFlags, point);
  return TRUE;
}

BOOL CGXRadioButtonEx::LButtonUp(UINT nFlags, CPoint point) {
  // LoadStyle must succeed before CachedStyle is dereferenced below.
  if (!m_bInit || LoadStyle() == nullptr || IsReadOnly())
    return FALSE;
  CGXDefaultMeasurer fallback;
  const std::vector<Item> items = Layout(GXMeasurerFor(m_pGrid, fallback), BoundInnerRect(), *CachedStyle());
  int nHit = -1;
  for (int i = 0; i < (int)items.size() && nHit < 0; ++i)
    if (items[i].button.PtInRect(point) || items[i].text.PtInRect(point))
      nHit = i;
  if (nHit >= 0) {
    // The first hit starts the editing. If BeginEditing refuses, the cell stays inactive and the
    // test below leaves the value alone.
    if (!m_bActive && BeginEditing())
      SetActive(TRUE);
    if (m_bActive && nHit != GXRadioIndex(CachedStyle()->GetValue()))
      ChangeValue(IndexText(nHit));
    OnClickedButton(nullptr);
  }
  CGXControl::LButtonUp(nFlags, point);
  return TRUE;
}

BOOL CGXRadioButtonEx::ProcessKeys(UINT nMessage, UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (CGXControl::ProcessKeys(nMessage, nChar, nRepCnt, nFlags))
    return TRUE;
  if (nMessage == kWmChar && nChar == ' ') {
    if (!m_bActive) {
      if (!BeginEditing())
        return FALSE;
      SetActive(TRUE);
    }
    if (IsReadOnly() || LoadStyle() == nullptr)
      return FALSE;
    const int nCount = (int)GXRadioItems(CachedStyle()->GetChoiceList()).size();
    int n = GXRadioIndex(CachedStyle()->GetValue()) + 1;
    if (CachedStyle()->GetValue().IsEmpty() || n >= nCount)
      n = 0;
    ChangeValue(IndexText(n));
    return TRUE;
  }
  // Delete clears the choice only during editing, and the key is still reported as not handled.
  if (nMessage == kWmKeyDown && nChar == kVkDelete && m_bActive && LoadStyle() != nullptr)
    ChangeValue("");
  return FALSE;
}

void CGXRadioButtonEx::AddUserAttributes(CGXStylesMap* pStylesMap) {
  CGXStyle choice;
  choice.SetControl(52532);
  // The order of the lines matters: Layout takes "1" as side by side and, for the second
  // attribute, as texts on the right, which fits the zero-based place of the second line in each
  // list.
  choice.SetChoiceText("Vertical\nHorizontal");
  pStylesMap->AddUserAttribute(GX_IDS_UA_RADIOBUTTON_ALIGN, &choice);
  choice.SetChoiceText("Left\nRight");
  pStylesMap->AddUserAttribute(GX_IDS_UA_RADIOBUTTONTEXTALIGN, &choice);
}
