// The currency editing and the currency cell: keystrokes on a formatted amount (digits pushed into the
// integer part, the fraction overwritten or rolled, Backspace and Delete by digits, the sign, pasting,
// undo that redoes), the drop-down button's strip and press, then the cell in a windowless grid: the
// amount shown per the style's attributes, the value stored as a plain decimal, Space flipping the
// sign, the calculator opened with Alt+Down returning its result into the cell, the context menu's
// edit commands, and the cell's own window where the build makes one.
#include "ControlTestSupport.h"
#include "GXMaskControl.h"
#include "GXMaskData.h"
#include "GXStylesMap.h"
#include "GXUserAttribute.h"
#include "GridTestSupport.h"

#include <cstdio>

namespace {

const UINT kVkReturn = 0x0D, kVkEscape = 0x1B, kVkSpace = 0x20, kVkDown = 0x28, kVkTab = 0x09, kVkUp = 0x26;
const UINT kEnChange = 0x0300;

// Steps: a digit, "." or "-" is typed; B Backspace, D Delete, O overwrite on, R roll mode on, A select
// all, U undo, N the number selected, P pastes the text after it (to the end of the steps).
struct EditCase {
  const char* pszName;
  double dValue;
  int nCaret;
  const char* pszSteps;
  const char* pszText;
  int nCaretAfter;  // -1: not checked
};

void RunSteps(CGXBCurrencyEdit& e, const char* psz) {
  for (; *psz != 0; ++psz) {
    switch (*psz) {
      case 'B':
        e.Backspace();
        break;
      case 'D':
        e.DeleteChar();
        break;
      case 'O':
        e.m_bOverwrite = TRUE;
        break;
      case 'R':
        e.m_bRollMode = TRUE;
        break;
      case 'A':
        e.SetSel(0, -1);
        break;
      case 'U':
        e.Undo();
        break;
      case 'N': {
        int nFirst = 0, nLast = 0;
        e.GetFormat().FindNumberSpan(e.GetText(), nFirst, nLast);
        e.SetSel(nFirst, nLast + 1);
        break;
      }
      case 'P':
        e.Paste(psz + 1);
        return;
      default:
        e.TypeChar(*psz);
    }
  }
}

TEST(CurrencyEditing, KeystrokesEditTheFormattedAmount) {
  const EditCase cases[] = {
      {"digits push into the integer part", 0, 0, "123", "$123.00", 4},
      {"the separator moves into the fraction", 0, 0, "123.4", "$123.40", 6},
      {"Backspace in the fraction zeroes the digit", 123.4, 6, "B", "$123.00", 5},
      {"Delete takes an integer digit", 1234, 1, "D", "$234.00", 1},
      {"Delete skips a separator to the next digit", 1234, 2, "D", "$134.00", 2},
      {"Backspace takes the digit left of the caret", 1234, 3, "B", "$234.00", 1},
      {"overwrite on a thousands separator replaces the next digit", 1234, 2, "O9", "$1,934.00", -1},
      {"the fraction is overwritten, never lengthened", 0, 3, "999", "$0.99", 5},
      {"roll mode pushes digits in from the right", 0, 5, "R5", "$0.05", -1},
      {"roll mode keeps pushing", 0, 5, "R56", "$0.56", -1},
      {"minus flips the sign keeping the caret in the number", 5, 1, "-", "($5.00)", 2},
      {"all selected and minus makes it negative", 5, 0, "A-", "($5.00)", -1},
      {"a digit replaces an all-selected amount", 5, 0, "A7", "$7.00", 2},
      {"pasting keeps only digits", 0, 2, "Pabc12x", "$12.00", -1},
      {"pasting over the whole number keeps its sign", 3, 0, "NP($5.00)", "($5.00)", -1},
      {"undo brings the last state back", 0, 0, "12U", "$1.00", -1},
      {"a second undo redoes", 0, 0, "12UU", "$12.00", -1},
      {"a zero into a zero amount changes nothing", 0, 0, "0", "$0.00", -1},
      {"Delete of the only digit leaves zero at the separator", 5, 1, "D", "$0.00", 2},
  };
  for (const EditCase& c : cases) {
    CGXBCurrencyEdit e(FALSE);
    e.SetValue(c.dValue);
    e.SetCaretIndex(c.nCaret, FALSE);
    RunSteps(e, c.pszSteps);
    EXPECT_EQ(std::string(e.GetText()), c.pszText) << c.pszName;
    if (c.nCaretAfter >= 0) {
      EXPECT_EQ(e.GetCaret(), c.nCaretAfter) << c.pszName;
    }
  }
}

TEST(CurrencyEditing, RefusedTextsAndSelectionsChangeNothing) {
  CGXBCurrencyEdit e(FALSE);
  e.SetValue(-42.5);
  EXPECT_EQ(std::string(e.GetText()), "($42.50)");
  EXPECT_FALSE(e.SetText("12)"));
  EXPECT_FALSE(e.SetText("no digits"));
  EXPECT_EQ(e.GetValue(), -42.5);
  EXPECT_FALSE(e.SetSel(-2, 3));
  EXPECT_FALSE(e.SetSel(0, 99));
  EXPECT_FALSE(e.HasSelection());
  e.m_bReadOnly = TRUE;
  e.SetCaretIndex(2, FALSE);
  EXPECT_FALSE(e.InsertText("9"));
  EXPECT_FALSE(e.Backspace());
  EXPECT_FALSE(e.DeleteChar());
  EXPECT_EQ(std::string(e.GetText()), "($42.50)");
  // A digit that would pass the largest amount is refused; the amount stays.
  e.m_bReadOnly = FALSE;
  e.SetValue(1e308);
  const std::string sLargest = (LPCTSTR)e.GetText();
  e.SetCaretIndex(1, FALSE);
  EXPECT_FALSE(e.InsertText("9"));
  EXPECT_EQ(std::string(e.GetText()), sLargest);
  EXPECT_EQ(e.GetValue(), 1e308);
}

// Long runs of keystrokes, caret moves, selections, pastes and undos under every kind of format never
// leave the caret or the selection outside the text, nor a text that does not read back.
TEST(CurrencyEditing, AnyRunOfEditsKeepsTheTextReadableAndTheCaretInside) {
  struct Format {
    int nIntegerDigits;
    BOOL bRoll;
    char cThousandSep, cDecimalSep, cFill;
    int nFractionDigits, nPositive, nNegative;
  } formats[] = {
      {-1, FALSE, ',', '.', ' ', 2, 0, 0},  {3, FALSE, ',', '.', '*', 2, 1, 4},  {3, TRUE, '.', ',', '0', 3, 2, 8},
      {0, FALSE, ',', '.', ' ', 2, 3, 15},  {-1, TRUE, '\0', '\0', ' ', 2, 0, 13}, {5, FALSE, ' ', '.', ' ', 0, 3, 10},
  };
  const char* pastes[] = {"", "12", "abc", "($9.99)", "-", "1,234.5", "((", "9999999999999999999999"};
  unsigned nSeed = 12345;
  auto next = [&](unsigned n) {
    nSeed = nSeed * 1103515245u + 12345u;
    return (nSeed >> 16) % n;
  };
  for (const Format& fm : formats) {
    CGXBCurrencyFormat f;
    f.m_nIntegerDigits = fm.nIntegerDigits;
    f.m_bRollDigits = fm.bRoll;
    f.m_cThousandSep = fm.cThousandSep;
    f.m_cDecimalSep = fm.cDecimalSep;
    f.SetFillChar(fm.cFill);
    f.m_nFractionDigits = fm.nFractionDigits;
    f.SetPositiveFormat(fm.nPositive);
    f.SetNegativeFormat(fm.nNegative);
    CGXBCurrencyEdit e(FALSE);
    e.SetFormat(f);
    e.m_bRollMode = fm.bRoll;
    for (int i = 0; i < 400; ++i) {
      const int nLength = e.GetText().GetLength();
      switch (next(10)) {
        case 0:
        case 1:
          e.TypeChar((char)('0' + next(10)));
          break;
        case 2:
          e.TypeChar(next(2) ? '-' : (f.m_cDecimalSep != '\0' ? f.m_cDecimalSep : '.'));
          break;
        case 3:
          e.Backspace();
          break;
        case 4:
          e.DeleteChar();
          break;
        case 5:
          e.SetCaretIndex((int)next((unsigned)nLength + 3) - 1, next(2));
          break;
        case 6:
          e.SetSel((int)next((unsigned)nLength + 2) - 1, (int)next((unsigned)nLength + 2) - 1);
          break;
        case 7:
          e.Paste(pastes[next(sizeof pastes / sizeof pastes[0])]);
          break;
        case 8:
          e.Undo();
          break;
        default:
          e.m_bOverwrite = !e.m_bOverwrite;
          break;
      }
      const CString& sText = e.GetText();
      SCOPED_TRACE(std::string(sText));
      ASSERT_GE(e.GetCaret(), 0);
      ASSERT_LE(e.GetCaret(), sText.GetLength());
      int a = -1, b = -1;
      e.GetOrderedSel(a, b);
      ASSERT_TRUE(0 <= a && a <= b && b <= sText.GetLength());
      double d = 0;
      BOOL bNegative = FALSE;
      ASSERT_TRUE(f.ParseValue(sText, d, bNegative));
      ASSERT_EQ(bNegative != FALSE, e.IsNegative() != FALSE);
    }
  }
}

// A currency edit that counts its drop-downs (the calculator it would open).
struct CountingEdit : CGXBCurrencyEdit {
  CountingEdit() : CGXBCurrencyEdit(FALSE) {}
  BOOL ShowCalculator() override {
    ++nShown;
    return TRUE;
  }
  int nShown = 0;
};

TEST(CurrencyEditing, TheDropDownButtonTakesItsStripAndOpensOnlyOnARelease) {
  CountingEdit e;
  CRect client(0, 0, 100, 20);
  e.CalcButtonRect(client);
  EXPECT_TRUE(e.m_rcButton.IsRectEmpty()) << "without a bitmap there is no button";
  EXPECT_EQ(client, CRect(0, 0, 100, 20));
  EXPECT_FALSE(e.ButtonDown(CPoint(95, 10)));
  EXPECT_TRUE(e.DropDownKeyDown(0x73)) << "F4 opens without a button too";
  EXPECT_TRUE(e.DropDownSysKeyDown(0x28));
  EXPECT_FALSE(e.DropDownKeyDown(0x28));
  EXPECT_EQ(e.nShown, 2);

  e.SetButtonBitmap(20036, 10);  // the strip: 10 + 1 + 1 + 4
  e.CalcButtonRect(client);
  EXPECT_EQ(client, CRect(0, 0, 84, 20));
  EXPECT_EQ(e.m_rcButton, CRect(84, 0, 100, 20));

  // Each step: a press, moves, then the release, and how many drop-downs that made.
  struct Track {
    const char* pszName;
    CPoint down;
    std::vector<CPoint> moves;
    CPoint up;
    int nDropDowns;
  };
  const Track tracks[] = {
      {"press and release on the button", CPoint(90, 5), {}, CPoint(90, 5), 1},
      {"released beside it", CPoint(90, 5), {CPoint(50, 5)}, CPoint(50, 5), 0},
      {"off and back before the release", CPoint(90, 5), {CPoint(50, 5), CPoint(88, 10)},
       CPoint(88, 10), 1},
      {"pressed beside it", CPoint(50, 5), {}, CPoint(90, 5), 0},
  };
  for (const Track& t : tracks) {
    SCOPED_TRACE(t.pszName);
    e.nShown = 0;
    const BOOL bOnButton = e.ButtonDown(t.down);
    EXPECT_EQ(bOnButton, e.IsButtonPressed());
    for (const CPoint& pt : t.moves) {
      e.ButtonMove(pt);
      EXPECT_EQ(e.IsButtonPressed(), e.HitTestButton(pt.x, pt.y));
    }
    EXPECT_EQ(e.ButtonUp(t.up), bOnButton);
    EXPECT_FALSE(e.IsTracking());
    EXPECT_FALSE(e.IsButtonPressed());
    EXPECT_EQ(e.nShown, t.nDropDowns);
  }

  // A cancelled press never opens; the button can sit left of the text.
  e.nShown = 0;
  EXPECT_TRUE(e.ButtonDown(CPoint(90, 5)));
  EXPECT_TRUE(e.CancelButtonMode());
  EXPECT_FALSE(e.ButtonUp(CPoint(90, 5)));
  EXPECT_EQ(e.nShown, 0);
  e.SetButtonRight(FALSE);
  client = CRect(0, 0, 100, 20);
  e.CalcButtonRect(client);
  EXPECT_EQ(client, CRect(16, 0, 100, 20));
  EXPECT_EQ(e.m_rcButton, CRect(0, 0, 16, 20));
  e.SetButtonBitmap(20036, 0);
  EXPECT_EQ(e.GetButtonBitmap(), 0u) << "a bitmap that did not load leaves no button";
}

class CurrencyCellTest : public ControlTest {
 protected:
  CGXCurrencyEdit* Current(ROWCOL r, ROWCOL c) {
    CGXControl* p = MakeCurrent(r, c);
    EXPECT_TRUE(p != nullptr && p->IsKindOf(&CGXCurrencyEdit::classCGXCurrencyEdit));
    return static_cast<CGXCurrencyEdit*>(p);
  }
};

// A context menu that records what it offers and answers a chosen command; a clipboard of one text.
struct FakeMenu {
  std::vector<GXCONTEXTMENUITEM> items;
  int nShown = 0;
  UINT nChoose = 0;
};
FakeMenu g_menu;
std::string g_clip;

UINT TrackFakeMenu(CGXGridCore*, const std::vector<GXCONTEXTMENUITEM>& items, CPoint) {
  g_menu.items = items;
  ++g_menu.nShown;
  return g_menu.nChoose;
}
BOOL SetFakeClip(CGXGridCore*, const CString& s) {
  g_clip = (LPCTSTR)s;
  return TRUE;
}
BOOL GetFakeClip(CGXGridCore*, CString& s) {
  s = g_clip.c_str();
  return !g_clip.empty();
}

// A clipboard held by some other program: it can be neither filled nor read.
BOOL RefuseClip(CGXGridCore*, const CString&) { return FALSE; }
BOOL RefuseClipRead(CGXGridCore*, CString& s) {
  s = "12";
  return FALSE;
}

// The grayed items of the menu, in its order ("-" for a separator, "g" grayed, "o" offered).
std::string Offered(const std::vector<GXCONTEXTMENUITEM>& items) {
  std::string s;
  for (const GXCONTEXTMENUITEM& item : items)
    s += item.nID == 0 ? '-' : item.bGrayed ? 'g' : 'o';
  return s;
}

TEST_F(CurrencyCellTest, TheContextMenuOffersWhatCanActAndItsCommandsEditTheAmount) {
  g_menu = FakeMenu();
  g_clip = "abc";
  GXSetTrackContextMenuProc(&TrackFakeMenu);
  GXSetClipboardProcs(&SetFakeClip, &GetFakeClip);
  SetCell(2, 1, GX_IDS_CTRL_CURRENCY, "5");
  CGXCurrencyEdit* p = Current(2, 1);
  const CPoint at = grid.CalcRectFromRowCol(2, 1).CenterPoint();
  auto rightClick = [&](UINT nChoose) {
    g_menu.nChoose = nChoose;
    grid.HandleRightButtonDown(GX_MK_RBUTTON, at);
    grid.HandleRightButtonUp(0, at);
  };
  rightClick(0);
  EXPECT_EQ(g_menu.nShown, 0);  // not being edited: the grid's own right click
  Type("12");
  rightClick(GX_ID_EDIT_SELECT_ALL);
  ASSERT_EQ(g_menu.nShown, 1);
  const std::vector<UINT> ids = {GX_ID_EDIT_UNDO, 0, GX_ID_EDIT_CUT, GX_ID_EDIT_COPY, GX_ID_EDIT_PASTE,
                                 GX_ID_EDIT_CLEAR, 0, GX_ID_EDIT_SELECT_ALL};
  ASSERT_EQ(g_menu.items.size(), ids.size());
  for (size_t i = 0; i < ids.size(); ++i)
    EXPECT_EQ(g_menu.items[i].nID, ids[i]) << i;
  EXPECT_EQ(std::string(g_menu.items[7].pszText), "Select &All");
  // Nothing selected, and "abc" is no amount.
  EXPECT_EQ(Offered(g_menu.items), "o-gggg-o");
  rightClick(GX_ID_EDIT_COPY);
  EXPECT_EQ(Offered(g_menu.items), "o-oogo-o");
  EXPECT_EQ(g_clip, "$12.00");
  g_clip = "7.5";
  rightClick(GX_ID_EDIT_PASTE);
  EXPECT_EQ(Offered(g_menu.items), "o-oooo-o");
  EXPECT_EQ(EditText(p), "$7.50");
  rightClick(GX_ID_EDIT_UNDO);
  EXPECT_EQ(EditText(p), "$12.00");
  rightClick(GX_ID_EDIT_CLEAR);  // without a selection the amount becomes 0
  EXPECT_EQ(EditText(p), "$0.00");
  Key(kVkTab);
  EXPECT_EQ(Value(2, 1), "0.00");
  GXSetTrackContextMenuProc(nullptr);
  GXSetClipboardProcs(nullptr, nullptr);
}

// Pasting into the amount being edited keeps the digits of the clipboard's text at the caret, or
// takes all of it over the whole number; a cut copies the selection and deletes it as Delete does.
TEST_F(CurrencyCellTest, PasteAndCutEditTheAmountAsKeysDo) {
  GXSetClipboardProcs(&SetFakeClip, &GetFakeClip);
  SetCell(2, 1, GX_IDS_CTRL_CURRENCY, "5");
  CGXCurrencyEdit* p = Current(2, 1);
  Type("5");
  EXPECT_EQ(EditText(p), "$5.00");  // the caret before the separator
  struct Step {
    const char* pszName;
    const char* pszClip;   // nullptr: a cut
    int nSelStart, nSelEnd;  // selected first (-1: none)
    const char* pszText;
    const char* pszClipAfter;
  } steps[] = {
      {"digits of a text at the caret", "abc12x", -1, -1, "$512.00", "abc12x"},
      {"a whole amount over the whole number", "($7.25)", 1, 7, "($7.25)", "($7.25)"},
      {"a cut of integer digits", nullptr, 2, 3, "($0.25)", "7"},
      {"a cut in the fraction closes it up", nullptr, 4, 5, "($0.50)", "2"},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.pszName);
    if (st.pszClip != nullptr)
      g_clip = st.pszClip;
    if (st.nSelStart >= 0)
      p->Editor().SetSel(st.nSelStart, st.nSelEnd);
    EXPECT_TRUE(st.pszClip != nullptr ? p->Paste() : p->Cut());
    EXPECT_EQ(EditText(p), st.pszText);
    EXPECT_EQ(g_clip, st.pszClipAfter);
  }
  EXPECT_FALSE(p->Cut()) << "nothing selected";
  EXPECT_FALSE(p->Copy()) << "nothing selected";
  EXPECT_EQ(g_clip, "2");
  // A clipboard that cannot be filled or read leaves the amount as it was.
  GXSetClipboardProcs(&RefuseClip, &RefuseClipRead);
  p->Editor().SetSel(2, 3);
  EXPECT_FALSE(p->Cut());
  EXPECT_FALSE(p->Paste());
  EXPECT_EQ(EditText(p), "($0.50)");
  GXSetClipboardProcs(&SetFakeClip, &GetFakeClip);
  Key(kVkReturn);
  EXPECT_EQ(Value(2, 1), "-0.50");
  GXSetClipboardProcs(nullptr, nullptr);
}

// A locale whose plain numbers have 2 digits (its IDIGITS) does not cut the amount's integer part: the
// cell shows and stores all of it; only the style's "Currency: Number of decimals" limits it.
BOOL TwoDigitLocale(UINT nType, CString& s) {
  if (nType != GX_LOCALE_IDIGITS)
    return FALSE;
  s = "2";
  return TRUE;
}

TEST_F(CurrencyCellTest, TheLocalesDigitCountLeavesTheIntegerPartWhole) {
  GXSetLocaleInfoProc(&TwoDigitLocale);
  SetCell(2, 1, GX_IDS_CTRL_CURRENCY, "12345.67");
  SetCell(3, 1, GX_IDS_CTRL_CURRENCY, "12345.67", nullptr, {{GX_IDS_UA_CURRENCY_INTEGERDIGITS, "3"}});
  struct Case {
    ROWCOL nRow;
    const char* pszShown;
    const char* pszStored;
  } cases[] = {{2, "$12,345.67", "-12345.67"}, {3, "$123.67", "-123.67"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszShown);
    CGXCurrencyEdit* p = Current(c.nRow, 1);
    EXPECT_EQ(EditText(p), c.pszShown);
    Type("-");
    Key(kVkReturn);
    EXPECT_EQ(Value(c.nRow, 1), c.pszStored);
  }
  GXSetLocaleInfoProc(nullptr);
}

TEST_F(CurrencyCellTest, TheStyleSetsTheShownAmountAndTheValueStaysPlain) {
  SetCell(2, 1, GX_IDS_CTRL_CURRENCY, "1234.5");
  CGXStyle composed;
  grid.ComposeStyleRowCol(2, 1, composed);
  CGXControl* p = grid.GetRegisteredControl(composed);
  ASSERT_TRUE(p->IsKindOf(&CGXCurrencyEdit::classCGXCurrencyEdit));
  struct Case {
    std::vector<std::pair<WORD, const char*>> attrs;
    const char* pszShown;
  } cases[] = {
      {{}, "$1,234.50"},
      {{{GX_IDS_UA_CURRENCY_SEPARATORS, ".,"}}, "$1.234,50"},
      {{{GX_IDS_UA_CURRENCY_SEPARATORS, "0,"}}, "$1234,50"},
      {{{GX_IDS_UA_CURRENCY_SYMBOL, "0"}, {GX_IDS_UA_CURRENCY_FRACTIONDIGITS, "3"}}, "1,234.500"},
      {{{GX_IDS_UA_CURRENCY_POSITIVE, "3"}, {GX_IDS_UA_CURRENCY_SYMBOL, "EUR"}}, "1,234.50 EUR"},
      // The fill character "1" is refused: the fill stays a blank.
      {{{GX_IDS_UA_CURRENCY_ATTRIBUTES, "1011"}}, "$1,234.50"},
  };
  for (const Case& c : cases) {
    CGXStyle style;
    style.SetControl(GX_IDS_CTRL_CURRENCY).SetValue("1234.5");
    for (auto& a : c.attrs)
      style.SetCustomAttr(a.first, a.second);
    CString s;
    EXPECT_TRUE(p->GetControlText(s, 2, 1, nullptr, style));
    EXPECT_EQ(std::string(s), c.pszShown);
    s = c.pszShown;
    EXPECT_TRUE(p->ConvertControlTextToValue(s, 2, 1, &style));
    EXPECT_EQ(std::string(s), c.attrs.size() == 2 && c.attrs[1].first == GX_IDS_UA_CURRENCY_FRACTIONDIGITS
                                  ? "1234.500"
                                  : "1234.50");
  }
  CGXStyle plain;
  plain.SetControl(GX_IDS_CTRL_CURRENCY);
  CString s = "apples";
  EXPECT_FALSE(p->ConvertControlTextToValue(s, 2, 1, &plain));
  s.Empty();
  EXPECT_TRUE(p->ConvertControlTextToValue(s, 2, 1, &plain));
  EXPECT_EQ(std::string(s), "");
  // A text set into the cell that is no amount leaves the stored value.
  EXPECT_FALSE(p->SetControlText(2, 1, "apples"));
  EXPECT_EQ(Value(2, 1), "1234.5");
  EXPECT_TRUE(p->SetControlText(2, 1, "($9.5)"));
  EXPECT_EQ(Value(2, 1), "-9.50");
}

TEST_F(CurrencyCellTest, TypingMinusStoresTheNegativeAmount) {
  SetCell(2, 1, GX_IDS_CTRL_CURRENCY, "5");
  CGXCurrencyEdit* p = Current(2, 1);
  ASSERT_TRUE(p != nullptr);
  EXPECT_EQ(EditText(p), "$5.00");
  Type("-");
  EXPECT_TRUE(p->IsActive());
  EXPECT_EQ(EditText(p), "($5.00)");
  Key(kVkTab);
  EXPECT_EQ(Value(2, 1), "-5.00");
}

// Currency attributes stored on the current cell give its editor their format at once, while it is
// idle and while the amount is being typed (the typed amount stays); other styles leave it alone.
TEST_F(CurrencyCellTest, NewCurrencyAttributesReachTheCurrentCellsEditor) {
  struct Case {
    const char* pszTyped;  // typed before the store; null: not edited
    WORD nAttr;
    const char* pszAttr;
    const char* pszShown;
  };
  static const Case cases[] = {
      {nullptr, GX_IDS_UA_CURRENCY_FRACTIONDIGITS, "3", "$5.000"},
      {nullptr, GX_IDS_UA_CURRENCY_POSITIVE, "3", "5.00 $"},
      {"7", GX_IDS_UA_CURRENCY_FRACTIONDIGITS, "1", "$7.0"},
      {nullptr, GX_IDS_UA_VALID_MIN, "1", "$5.00"},
  };
  ROWCOL nRow = 1;  // each case its own cell
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszAttr);
    ++nRow;
    SetCell(nRow, 1, GX_IDS_CTRL_CURRENCY, "5");
    CGXCurrencyEdit* p = Current(nRow, 1);
    ASSERT_TRUE(p != nullptr);
    if (c.pszTyped != nullptr)
      Type(c.pszTyped);
    CGXStyle attr;
    attr.SetCustomAttr(c.nAttr, c.pszAttr);
    ASSERT_TRUE(grid.SetStyleRange(CGXCellRange(nRow, 1, nRow, 1), attr));
    EXPECT_EQ(EditText(p), c.pszShown);
    EXPECT_EQ(p->GetModify(), c.pszTyped != nullptr);
    Key(kVkEscape);
    ASSERT_TRUE(grid.ChangeCurrentCell(9, 1));
  }
}

TEST_F(CurrencyCellTest, DigitsReplaceTheAmountAndEscapeCancels) {
  SetCell(2, 1, GX_IDS_CTRL_CURRENCY, "5");
  CGXCurrencyEdit* p = Current(2, 1);
  Type("1234.5");
  EXPECT_EQ(EditText(p), "$1,234.50");
  Key(kVkEscape);
  EXPECT_EQ(EditText(p), "$5.00");
  EXPECT_EQ(grid.Count("store"), 0);
  Type("1234.5");
  Key(kVkReturn);
  EXPECT_EQ(Value(2, 1), "1234.50");
}

TEST_F(CurrencyCellTest, SpaceInAnInactiveCellFlipsTheSignAndMarksItModified) {
  SetCell(3, 1, GX_IDS_CTRL_CURRENCY, "12.5");
  CGXCurrencyEdit* p = Current(3, 1);
  Key(kVkSpace);
  Type(" ");
  EXPECT_TRUE(p->GetModify());
  EXPECT_EQ(EditText(p), "($12.50)");
  Key(kVkTab);
  EXPECT_EQ(Value(3, 1), "-12.50");
}

TEST_F(CurrencyCellTest, AReadOnlyCellRefusesTypingTheSignAndTheCalculatorsResult) {
  CGXStyle ro;
  ro.SetControl(GX_IDS_CTRL_CURRENCY).SetValue("7").SetReadOnly(TRUE);
  ASSERT_TRUE(grid.SetStyleRange(CGXCellRange(3, 2, 3, 2), ro));
  CGXCurrencyEdit* p = Current(3, 2);
  Type("9-");
  Key(kVkSpace);
  p->OnCalculatorResult("9.");
  EXPECT_FALSE(p->GetModify());
  EXPECT_EQ(EditText(p), "$7.00");
}

TEST_F(CurrencyCellTest, TheCalculatorOpensWithTheAmountAndEnterTakesItsResult) {
  SetCell(2, 1, GX_IDS_CTRL_CURRENCY, "5", nullptr, {{GX_IDS_UA_CURRENCY_ATTRIBUTES, "10 1"}});
  SetCell(3, 1, GX_IDS_CTRL_CURRENCY, "5");
  CGXCurrencyEdit* p = Current(3, 1);
  SysKey(kVkDown);
  EXPECT_FALSE(p->IsCalculatorOpen());  // no calculator button in this cell's style
  p = Current(2, 1);
  SysKey(kVkDown);
  ASSERT_TRUE(p->IsCalculatorOpen());
  EXPECT_EQ(std::string(p->GetCalculator()->DisplayText()), "5.");
  Type("*3+2");
  Key(kVkReturn);  // the calculator's Enter, not the grid's
  EXPECT_FALSE(p->IsCalculatorOpen());
  EXPECT_EQ(EditText(p), "$17.00");
  EXPECT_EQ(grid.Count("store"), 0);
  Key(kVkReturn);
  EXPECT_EQ(Value(2, 1), "17.00");
  // Escape closes without a result; a division by zero brings none back.
  SysKey(kVkDown);
  Type("9");
  Key(kVkEscape);
  EXPECT_FALSE(p->IsCalculatorOpen());
  SysKey(kVkDown);
  Type("/0");
  Key(kVkReturn);
  EXPECT_FALSE(p->IsCalculatorOpen());
  EXPECT_EQ(EditText(p), "$17.00");
  // A result that is no amount is ignored.
  for (const char* pszResult : {"Error ", "(3.", "-"})
    p->OnCalculatorResult(pszResult);
  EXPECT_EQ(EditText(p), "$17.00");
  EXPECT_FALSE(p->GetModify());
}

TEST_F(CurrencyCellTest, TheButtonOpensAndClosesTheCalculatorOnlyWhereTheStyleShowsIt) {
  SetCell(2, 1, GX_IDS_CTRL_CURRENCY, "5", nullptr, {{GX_IDS_UA_CURRENCY_ATTRIBUTES, "10 1"}});
  SetCell(3, 1, GX_IDS_CTRL_CURRENCY, "5", nullptr, {{GX_IDS_UA_CURRENCY_ATTRIBUTES, "10 0"}});
  SetCell(4, 1, GX_IDS_CTRL_CURRENCY, "5", nullptr, {{GX_IDS_UA_CURRENCY_ATTRIBUTES, "1011"}});
  for (ROWCOL r : {2u, 3u, 4u}) {
    CGXCurrencyEdit* p = Current(r, 1);
    const CRect rect = grid.CalcRectFromRowCol(r, 1);
    const CPoint button(rect.right - 8, rect.top + rect.Height() / 2);
    Click(button);
    EXPECT_EQ(p->IsCalculatorOpen(), r != 3) << r;
    Click(button);
    EXPECT_FALSE(p->IsCalculatorOpen()) << r;
  }
}

TEST_F(CurrencyCellTest, ReplaceAllStoresTheReformattedAmount) {
  SetCell(4, 1, GX_IDS_CTRL_CURRENCY, "1212.12");
  CGXStyle style;
  grid.ComposeStyleRowCol(4, 1, style);
  CGXControl* p = grid.GetRegisteredControl(style);
  EXPECT_TRUE(p->ReplaceAll("2", "99", FALSE, 4, 1));
  EXPECT_EQ(Value(4, 1), "199199.20");
  EXPECT_FALSE(p->ReplaceAll("x", "1", FALSE, 4, 1));
  EXPECT_FALSE(p->ReplaceAll("$", "(", FALSE, 4, 1));  // an open bracket does not read: nothing stored
  EXPECT_EQ(Value(4, 1), "199199.20");
  // Short matches replaced by a long text make a long amount, stored whole; one too long for an
  // amount does not read and stores nothing.
  SetCell(5, 1, GX_IDS_CTRL_CURRENCY, "101");
  EXPECT_TRUE(p->ReplaceAll("1", std::string(100, '1').c_str(), FALSE, 5, 1));
  // (201 integer digits, as many as a double carries exactly)
  EXPECT_EQ(Value(5, 1).size(), 204u);
  EXPECT_EQ(Value(5, 1).substr(0, 15), std::string(15, '1'));
  EXPECT_FALSE(p->ReplaceAll("1", std::string(200, '9').c_str(), FALSE, 5, 1));
  EXPECT_EQ(Value(5, 1).size(), 204u);
}

// Find in the amount: in the cell being edited after the selection's start, a leading symbol of the
// search passed over; in another cell in its shown amount, which a match with bSetCell makes the
// edited current cell with the match selected.
TEST_F(CurrencyCellTest, FindLooksInTheShownAmountAndSelectsTheMatch) {
  SetCell(2, 1, GX_IDS_CTRL_CURRENCY, "1212.12");
  SetCell(6, 1, GX_IDS_CTRL_CURRENCY, "3456", nullptr, {{GX_IDS_UA_CURRENCY_SYMBOL, "eur"}});
  SetCell(7, 1, GX_IDS_CTRL_CURRENCY, "5", nullptr,
          {{GX_IDS_UA_CURRENCY_INTEGERDIGITS, "4"}, {GX_IDS_UA_CURRENCY_ATTRIBUTES, "10*0"}});
  CGXCurrencyEdit* p = Current(2, 1);
  Type("7");  // the cell is edited: "$7.00"
  Key(0x24);  // Home: the caret at the start, nothing selected
  struct Case {
    const char* pszFind;
    BOOL bMatchCase, bCurrentPos;
    ROWCOL nRow;
    BOOL bFound;
    int nSelStart, nSelEnd;  // the edited cell's selection afterwards
  } cases[] = {
      {"$7", FALSE, FALSE, 2, TRUE, 1, 2},   // the symbol is passed over: "7" is selected
      {"7", FALSE, FALSE, 2, FALSE, 1, 2},   // searched after the selection's start: none
      {"7", FALSE, TRUE, 2, TRUE, 1, 2},     // from the selection's start: found again
      {".0", FALSE, TRUE, 2, TRUE, 2, 4},
      {"$", FALSE, FALSE, 2, FALSE, 2, 4},   // the symbol alone is nothing to look for
      {"EUR", TRUE, FALSE, 6, FALSE, 2, 4},  // the shown amount "eur3,456.00" by case
      {"*", FALSE, FALSE, 7, FALSE, 2, 4},   // the fill character pads, it is not found
      {"eur3,4", TRUE, FALSE, 6, TRUE, 0, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszFind);
    EXPECT_EQ(p->FindText(c.pszFind, c.bMatchCase, c.nRow, 1, c.bCurrentPos, TRUE) != FALSE, c.bFound != FALSE);
    int a = -1, b = -1;
    p->Editor().GetOrderedSel(a, b);
    EXPECT_EQ(a, c.nSelStart);
    EXPECT_EQ(b, c.nSelEnd);
  }
  // The last match moved the editing to its cell; the first cell kept its typed amount.
  ROWCOL nRow = 0, nCol = 0;
  EXPECT_TRUE(grid.GetActiveCell(nRow, nCol));
  EXPECT_EQ(nRow, 6u);
  EXPECT_TRUE(p->IsActive());
  EXPECT_EQ(Value(2, 1), "7.00");
  CString sSelected;
  EXPECT_TRUE(p->GetSelectedText(sSelected));
  EXPECT_EQ(std::string(sSelected), "eur3,4");
}

// "Currency: Attributes" is edited through a mask of its four characters: what the mask lets through
// is read by the cell as typed, a blank or any other fill character included.
#ifndef _WIN32
int CurrencyAttributeName(UINT nID, LPTSTR lpszBuf, UINT nMaxBuf) {
  return std::snprintf(lpszBuf, nMaxBuf, "Currency attribute %u", nID);
}
#endif

TEST_F(CurrencyCellTest, TheAttributesMaskTakesTheFourCharactersTheCellReads) {
  CGXStylesMap map;
#ifndef _WIN32
  AfxSetLoadStringProc(&CurrencyAttributeName);
#endif
  GXAddCurrencyUserAttributes(&map);
#ifndef _WIN32
  AfxSetLoadStringProc(&GridTestLoadString);
#endif
  void* pEntry = nullptr;
  ASSERT_TRUE(map.GetCustomAttrMap().Lookup(GX_IDS_UA_CURRENCY_ATTRIBUTES, pEntry));
  const CGXStyle* pEditStyle = static_cast<GXUserAttributeEntry*>(pEntry)->pStyle;
  ASSERT_NE(pEditStyle, nullptr);
  EXPECT_EQ(pEditStyle->GetControl(), 52535);
  struct Case {
    const char* pszTyped;
    BOOL bLeadingZero, bDecimalLine;
    char cFill;
  } cases[] = {{"10 1", TRUE, FALSE, ' '}, {"01*0", FALSE, TRUE, '*'}, {"1101", TRUE, TRUE, '0'},
                 {"1011", TRUE, FALSE, ' '}};  // the fill "1" is refused
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszTyped);
    CGXMaskData mask;
    mask.SetMask(pEditStyle->GetCustomAttr(GX_IDS_UA_INPUTMASK).GetValue());
    EXPECT_EQ(mask.PushInput(c.pszTyped, 0, FALSE), 4);
    CString sValue;
    mask.GetData(sValue);
    EXPECT_EQ(std::string(sValue), c.pszTyped);
    CGXStyle cell;
    cell.SetCustomAttr(GX_IDS_UA_CURRENCY_ATTRIBUTES, sValue);
    CGXBCurrencyFormat f;
    GXApplyCurrencyStyle(cell, f);
    EXPECT_EQ(f.m_bLeadingZero != FALSE, c.bLeadingZero != FALSE);
    EXPECT_EQ(f.m_bDecimalLine != FALSE, c.bDecimalLine != FALSE);
    EXPECT_EQ(f.m_cFillChar, c.cFill);
  }
  // A switch takes a digit only.
  CGXMaskData mask;
  mask.SetMask(pEditStyle->GetCustomAttr(GX_IDS_UA_INPUTMASK).GetValue());
  mask.PushInput("x0 1", 0, FALSE);
  CString sValue;
  mask.GetData(sValue);
  EXPECT_NE(std::string(sValue), "x0 1");
}

// Records what the currency cell asks of its own window (the Windows build's self-drawn window).
class FakeCurrencyWindow : public CGXCurrencyWindow {
 public:
  explicit FakeCurrencyWindow(CGXCurrencyEdit* p) : pCell(p) {}
  void* GetHandle() const override { return const_cast<FakeCurrencyWindow*>(this); }
  void Show(const CRect& rect, const CGXStyle&, DWORD) override {
    shown = rect;
    bVisible = TRUE;
  }
  void Hide() override { bVisible = FALSE; }
  BOOL IsVisible() const override { return bVisible; }
  void Update() override { sText = (LPCTSTR)pCell->Editor().GetText(); }
  void PaintFrozenPart(CGXGridSurface&, const CRect& rect) override { frozenPaints.push_back(rect); }
  BOOL OpenCalculator(double dValue) override {
    calculatorValues.push_back(dValue);
    return bCalculator = TRUE;
  }
  BOOL IsCalculatorOpen() const override { return bCalculator; }
  void CloseCalculator() override { bCalculator = FALSE; }
  // As the window's parent would, the grid hands the change back to the cell being edited.
  void NotifyTextChanged() override {
    ++nChangeNotes;
    pCell->Grid()->ForwardCommandToControl((UINT_PTR)kEnChange << 16, (LONG_PTR)GetHandle());
  }

  CGXCurrencyEdit* pCell;
  BOOL bCalculator = FALSE;
  std::vector<double> calculatorValues;
  int nChangeNotes = 0;
  CRect shown;
  BOOL bVisible = FALSE;
  std::string sText;
  std::vector<CRect> frozenPaints;
};
FakeCurrencyWindow* g_pCurrencyWindow = nullptr;
int g_nCurrencyWindows = 0;
CGXCurrencyWindow* MakeFakeCurrencyWindow(CGXCurrencyEdit* pCell) {
  ++g_nCurrencyWindows;
  return g_pCurrencyWindow = new FakeCurrencyWindow(pCell);
}

// With a window of its own the cell shows its amount there, the calculator button moves into the
// window's frame (no button is left in the cell), and the window's drop-down and mouse reach the cell.
class CurrencyWindowTest : public CurrencyCellTest {
 protected:
  void SetUp() override {
    CurrencyCellTest::SetUp();
    g_nCurrencyWindows = 0;
    GXSetCreateCurrencyWndProc(&MakeFakeCurrencyWindow);
  }
  void TearDown() override { GXSetCreateCurrencyWndProc(nullptr); }
};

TEST_F(CurrencyWindowTest, TheCellEditsInItsOwnWindowWhereTheBuildMakesOne) {
  SetCell(2, 1, GX_IDS_CTRL_CURRENCY, "5", nullptr, {{GX_IDS_UA_CURRENCY_ATTRIBUTES, "10 1"}});
  CGXCurrencyEdit* p = Current(2, 1);
  ASSERT_EQ(g_nCurrencyWindows, 1);  // made at the binding, hidden until editing
  FakeCurrencyWindow& w = *g_pCurrencyWindow;
  EXPECT_EQ(p->GetWnd(), w.GetHandle());
  EXPECT_FALSE(w.bVisible);
  Type("12");
  CGXStyle style;
  grid.ComposeStyleRowCol(2, 1, style);
  RecordingSurface surface;
  const CRect rect = grid.CalcRectFromRowCol(2, 1);
  p->Draw(surface, rect, 2, 1, style);
  EXPECT_TRUE(w.bVisible);
  EXPECT_TRUE(surface.texts.empty());  // the window shows the amount, not the grid
  EXPECT_EQ(w.sText, "$12.00");
  Click(CPoint(rect.right - 8, rect.top + rect.Height() / 2));
  EXPECT_FALSE(p->IsCalculatorOpen()) << "the cell has no button of its own beside its window";
  // The window's button runs the editor's drop-down: the window opens its calculator with the amount,
  // and the result it sends back comes into the amount, the grid told of it once.
  p->Editor().OnDropDown();
  ASSERT_TRUE(p->IsCalculatorOpen());
  EXPECT_EQ(w.calculatorValues, std::vector<double>{12.0});
  EXPECT_EQ(p->GetCalculator(), nullptr) << "the cell keeps no calculator of its own";
  EXPECT_FALSE(p->ShowCalculator()) << "one calculator at a time";
  const int nModified = grid.Count("modify");
  p->OnCalculatorResult("15.");
  EXPECT_EQ(w.sText, "$15.00");
  EXPECT_EQ(grid.Count("modify") - nModified, 1);
  w.CloseCalculator();
  EXPECT_FALSE(p->IsCalculatorOpen());
  p->Draw(surface, rect, 2, 1, style);  // the grid's paint shows the window again
  // Typed digits are told once too, through the window's parent.
  const int nNotes = w.nChangeNotes;
  Type("3");
  EXPECT_EQ(w.nChangeNotes - nNotes, 1);
  EXPECT_EQ(grid.Count("modify") - nModified, 2);
  p->Draw(surface, rect, 2, 1, style);
  // A selection made with the mouse comes back without marking the cell; a text set into the
  // window marks it.
  p->SetModify(FALSE);
  p->Editor().SetSel(0, -1);
  p->EditorChanged(FALSE);
  EXPECT_FALSE(p->GetModify());
  Type("7");
  EXPECT_EQ(w.sText, "$7.00");
  p->SetModify(FALSE);
  ASSERT_TRUE(p->Editor().SetText("8.25"));
  p->EditorChanged(TRUE);
  EXPECT_TRUE(p->GetModify());
  EXPECT_EQ(EditText(p), "$8.25");
  Key(kVkReturn);
  EXPECT_EQ(Value(2, 1), "8.25");
  EXPECT_FALSE(w.bVisible);
}

// Alt+Up in a cell not being edited starts editing in the cell's window (which takes the focus as it
// is shown), and nothing is changed by it.
TEST_F(CurrencyWindowTest, AltUpStartsEditingInTheWindow) {
  SetCell(2, 1, GX_IDS_CTRL_CURRENCY, "5");
  CGXCurrencyEdit* p = Current(2, 1);
  ASSERT_FALSE(p->IsActive());
  SysKey(kVkUp);
  EXPECT_TRUE(p->IsActive());
  EXPECT_FALSE(p->GetModify());
  EXPECT_EQ(EditText(p), "$5.00");
}

// Only an edited cell in the frozen rows or columns hands the grid's paint to its window, which then
// draws again just what that paint covered; other cells, and cells not being edited, do not.
TEST_F(CurrencyWindowTest, TheFrozenCurrentCellHandsTheGridsPaintToItsWindow) {
  ASSERT_TRUE(grid.SetFrozenRows(2));
  ASSERT_TRUE(grid.SetFrozenCols(1));
  struct Case {
    ROWCOL nRow, nCol;
    BOOL bEdit;
    size_t nPaints;
  } cases[] = {{2, 2, TRUE, 1}, {5, 1, TRUE, 1}, {5, 3, TRUE, 0}, {2, 3, FALSE, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nRow) + "," + std::to_string(c.nCol));
    SetCell(c.nRow, c.nCol, GX_IDS_CTRL_CURRENCY, "5");
    CGXCurrencyEdit* p = Current(c.nRow, c.nCol);
    if (c.bEdit)
      Type("1");
    g_pCurrencyWindow->frozenPaints.clear();
    CGXStyle style;
    grid.ComposeStyleRowCol(c.nRow, c.nCol, style);
    RecordingSurface surface;
    const CRect rect = grid.CalcRectFromRowCol(c.nRow, c.nCol);
    p->Draw(surface, rect, c.nRow, c.nCol, style);
    ASSERT_EQ(g_pCurrencyWindow->frozenPaints.size(), c.nPaints);
    if (c.nPaints != 0) {
      EXPECT_EQ(g_pCurrencyWindow->frozenPaints[0], rect);
    }
    Key(kVkEscape);
  }
}

// A click starts editing in the window as the grid's activation flags allow: the editor's caret goes
// to the clicked character of the amount, or beside it the whole amount is selected.
TEST_F(CurrencyWindowTest, AClickStartsEditingAtTheClickedCharacter) {
  RecordingSurface surface;  // 7 pixels a character; the cell (2, 1) spans x 100..199, y 36..53
  grid.m_pMeasurer = &surface;
  const int kTextLeft = 102, kTextY = 44;
  struct Case {
    const char* pszName;
    WORD nActivate;
    int x;
    BOOL bDoubleClick;
    const char* pszAfterTyping;  // nullptr: the click did not start editing
  } cases[] = {
      {"on the separator", 1, kTextLeft + 2 * 7 + 3, FALSE, "$57.00"},
      {"on the symbol", 1, kTextLeft + 1, FALSE, "$57.00"},  // typed outside the number: at the separator
      {"beside the amount, on text only", 1, kTextLeft + 60, FALSE, nullptr},
      {"beside the amount, anywhere", 2, kTextLeft + 60, FALSE, "$7.00"},
      {"no click activation", 8, kTextLeft + 3, FALSE, nullptr},
      {"a double click on the last digit", 8, kTextLeft + 4 * 7 + 1, TRUE, "$5.07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    grid.GetParam()->m_nActivateFlags = c.nActivate;
    SetCell(2, 1, GX_IDS_CTRL_CURRENCY, "5");
    CGXCurrencyEdit* p = Current(2, 1);
    if (c.bDoubleClick)
      p->LButtonDblClk(0, CPoint(c.x, kTextY));
    else
      p->LButtonUp(0, CPoint(c.x, kTextY));
    EXPECT_EQ(p->IsActive() != FALSE, c.pszAfterTyping != nullptr);
    if (c.pszAfterTyping != nullptr) {
      Type("7");
      EXPECT_EQ(EditText(p), c.pszAfterTyping);
    }
    Key(kVkEscape);
    EXPECT_EQ(Value(2, 1), "5");
  }
  grid.m_pMeasurer = nullptr;
}

}  // namespace

