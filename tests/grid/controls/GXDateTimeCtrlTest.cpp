// The date/time edit and cell: pictures turned into fields, keys on the fields (typed digits with fast
// input, separators that move on, steps that wrap or lower the day, AM/PM, Home and End, type-ahead
// in names, a range limit pulling the smaller fields), shown texts read back through the picture,
// then the cell in a windowless grid: the value shown through the style's picture, edited by keys and
// stored as a serial or the locale's text, found and replaced field by field, a new picture stored
// while editing, every change told to the grid, spin and button shown by their options, black fields
// in a black-and-white printout, the cell's separators; the gadget timers of the type-ahead and the
// spin arrows; the fields measured, laid out, scrolled, hit and drawn, and the spin's arrows.
#include "ControlTestSupport.h"
#include "GXGridState.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

const double kJan1st2000Noon = 36526.5;  // Saturday 1 January 2000, 12:00
const UINT kVkTab = 0x09, kVkEscape = 0x1B, kVkEnd = 0x23, kVkHome = 0x24, kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27,
           kVkDown = 0x28;

double Serial(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  GX_DATETIME_FIELDS f;
  f.nYear = y, f.nMonth = mo, f.nDay = d, f.nHour = h, f.nMinute = mi, f.nSecond = s;
  double v = 0;
  EXPECT_TRUE(GXMakeDateTime(f, v));
  return v;
}

TEST(DateTimeEditing, PicturesBecomeFields) {
  struct Case {
    const char* pszPicture;
    std::vector<int> ids;
    const char* pszShown;
  } cases[] = {
      {"dd/MM/yyyy", {32, -1, 128, -1, 1024}, "01/01/2000"},
      {"dddd, MMMM d", {64, -1, 256, -1, 32}, "Saturday, January 1"},
      {"h:mm tt", {1, -1, 4, -1, 16}, "12:00 PM"},
      {"'at' HH'h'", {-1, -1, 2, -1}, "at 12h"},
      {"ddd d MMM yy", {64, -1, 32, -1, 256, -1, 512}, "Sat 1 Jan 00"},
      {"ddddd", {64, 32}, "Saturday1"},
      // repeats beyond a code's longest form start the code again; the era shows nothing
      {"hhh", {1, 1}, "1212"},
      {"yyyyy", {1024, 512}, "20000"},
      {"t", {16}, "P"},
      {"gg yyyy", {-1, 1024}, " 2000"},
      {"H\"h\"mm", {2, -1, 4}, "12h00"},
      {"s.ss", {8, -1, 8}, "0.00"},
  };
  for (const Case& c : cases) {
    CGXBDateTimeCtrl e;
    e.SetCustomFormat(c.pszPicture);
    ASSERT_TRUE(e.SetDateTime(kJan1st2000Noon));
    std::vector<int> ids;
    for (const CGXBDTGadget& f : e.Fields())
      ids.push_back(f.nId);
    EXPECT_EQ(ids, c.ids) << c.pszPicture;
    EXPECT_EQ(std::string(e.DisplayText()), c.pszShown) << c.pszPicture;
  }
  CGXBDateTimeCtrl e;
  e.SetCustomFormat("'unclosed");
  EXPECT_EQ(std::string(e.DisplayText()), "unclosed");
  EXPECT_FALSE(e.FormatHasDate());
  EXPECT_FALSE(e.FirstField());
  EXPECT_FALSE(e.Step(TRUE));
}

// Steps: a character is typed; U up, D down, > next field, < previous field, H Home, E End, S a spin
// step of 5 up.
TEST(DateTimeEditing, KeysChangeTheCurrentField) {
  struct Case {
    const char* pszName;
    const char* pszPicture;
    double dValue;
    const char* pszSteps;
    const char* pszShown;
  } cases[] = {
      {"two digits commit and move on", "dd/MM/yyyy", Serial(2000, 1, 1), "31", "31/01/2000"},
      {"a separator moves on and the day follows the month", "dd/MM/yyyy", Serial(2000, 1, 31), ">2/", "29/02/2000"},
      {"a lone digit commits when the field is left", "dd/MM/yyyy", Serial(2000, 1, 1), "4>", "04/01/2000"},
      {"a second leading zero is ignored", "dd/MM/yyyy", Serial(2000, 1, 1), "005", "05/01/2000"},
      {"typing goes on into the next field", "dd/MM/yyyy", Serial(2000, 1, 1), "3112", "31/12/2000"},
      {"four digits commit the year and move on", "yyyy MM", Serial(2000, 1, 1), "200512", "2005 12"},
      {"a key commits a lone digit before it steps", "dd/MM/yyyy", Serial(2000, 1, 1), "4U", "05/01/2000"},
      {"a typed year of 0 is refused", "dd/MM/yyyy", Serial(2000, 1, 1), ">>0", "01/01/2000"},
      {"a blank moves on past a text of blanks", "dd MM yyyy", Serial(2000, 1, 1), "5 3", "05 03 2000"},
      {"a blank does not pass a slash", "dd/MM/yyyy", Serial(2000, 1, 1), "5 3", "03/01/2000"},
      {"stepping the month lowers the day", "dd/MM/yyyy", Serial(2001, 1, 31), ">U", "28/02/2001"},
      {"stepping the day down from 1 gives the month's last day", "dd/MM/yyyy", Serial(2001, 4, 1), "D",
       "30/04/2001"},
      {"the month wraps", "dd/MM/yyyy", Serial(2001, 12, 5), ">U", "05/01/2001"},
      {"End on the day goes to the month's last day", "dd/MM/yyyy", Serial(2001, 4, 10), "E", "30/04/2001"},
      {"End on the year goes to the maximum's year", "dd/MM/yyyy", Serial(2001, 12, 5), ">>E", "05/12/9999"},
      {"the year stops at 100", "yyyy", Serial(100, 3, 1), "D", "100"},
      {"midnight shows as 12 in the morning", "h:mm tt", Serial(2000, 1, 1, 0), "", "12:00 AM"},
      {"12 on the 12-hour field in the morning is midnight", "h:mm tt", Serial(2000, 1, 1, 7), "12",
       "12:00 AM"},
      {"12 on the 12-hour field in the afternoon is noon", "h:mm tt", Serial(2000, 1, 1, 19), "12", "12:00 PM"},
      {"AM/PM flips the half of the day", "h:mm tt", Serial(2000, 1, 1, 0), ">>U", "12:00 PM"},
      {"minutes wrap", "HH:mm", Serial(2000, 1, 1, 5, 59), ">U", "05:00"},
      {"a letter cycles through the names with that initial", "MMMM", Serial(2000, 1, 1), "jj", "July"},
      {"a longer prefix narrows the names", "MMMM", Serial(2000, 1, 1), "ma", "March"},
      {"a day name moves within the week", "dddd d", Serial(2000, 1, 5), "s", "Saturday 8"},
      {"a refused day keeps the value", "dd/MM/yyyy", Serial(2001, 2, 10), "31", "10/02/2001"},
      {"a year stepped onto the last day keeps its time, and its fields still step", "dd/MM/yyyy HH",
       Serial(9998, 12, 31, 12), ">>U>U", "31/12/9999 13"},
      {"a spin step of 5 moves the day by 2", "dd/MM/yyyy", Serial(2000, 1, 1), "S", "03/01/2000"},
      {"a spin step of 5 moves the year by 5", "dd/MM/yyyy", Serial(2000, 1, 1), ">>S", "01/01/2005"},
      {"a spin step of 5 moves the month by 1", "dd/MM/yyyy", Serial(2000, 1, 1), ">S", "01/02/2000"},
      {"a two-digit year below 30 is of the 2000s", "yy yyyy", Serial(1950, 6, 15), "05", "05 2005"},
      {"a two-digit year from 30 is of the 1900s", "yy yyyy", Serial(2010, 6, 15), "45", "45 1945"},
      {"a lone digit on a two-digit year is of the 2000s", "yy yyyy", Serial(1950, 6, 15), "5", "05 2005"},
  };
  // The system's two-digit years as they come unset: 2029 the last.
  GXSetTwoDigitYearMaxProc(nullptr);
  for (const Case& c : cases) {
    CGXBDateTimeCtrl e;
    e.SetCustomFormat(c.pszPicture);
    ASSERT_TRUE(e.SetDateTime(c.dValue)) << c.pszName;
    for (const char* p = c.pszSteps; *p != 0; ++p) {
      switch (*p) {
        case 'U':
          e.Step(TRUE);
          break;
        case 'D':
          e.Step(FALSE);
          break;
        case '>':
          e.NextField();
          break;
        case '<':
          e.PrevField();
          break;
        case 'H':
          e.Home();
          break;
        case 'E':
          e.End();
          break;
        case 'S':
          e.Step(TRUE, 5);
          break;
        default:
          e.TypeChar(*p);
      }
    }
    e.CommitTyping();
    EXPECT_EQ(std::string(e.DisplayText()), c.pszShown) << c.pszName;
  }
  CGXBDateTimeCtrl century;
  century.m_bKeepCentury = TRUE;
  century.SetCustomFormat("yy yyyy");
  ASSERT_TRUE(century.SetDateTime(Serial(1950, 6, 15)));
  century.TypeChar('0');
  century.TypeChar('5');
  EXPECT_EQ(std::string(century.DisplayText()), "05 1905") << "keeping the value's century";
  // The system's setting decides: with 2049 the last, 45 is 2045 and 50 is 1950; a nonsense setting
  // counts as unset.
  const struct {
    int nMax;
    const char* pszTyped;
    const char* pszShown;
  } settings[] = {{2049, "45", "45 2045"}, {2049, "50", "50 1950"}, {2099, "99", "99 2099"},
                  {1999, "00", "00 1900"}, {12, "29", "29 2029"},   {-5, "30", "30 1930"}};
  for (const auto& c : settings) {
    static int s_nMax;
    s_nMax = c.nMax;
    GXSetTwoDigitYearMaxProc([]() { return s_nMax; });
    CGXBDateTimeCtrl e;
    e.SetCustomFormat("yy yyyy");
    ASSERT_TRUE(e.SetDateTime(Serial(1970, 6, 15)));
    e.TypeChar(c.pszTyped[0]);
    e.TypeChar(c.pszTyped[1]);
    e.CommitTyping();  // "00" is one digit typed: the second leading zero is ignored
    EXPECT_EQ(std::string(e.DisplayText()), c.pszShown) << c.nMax;
  }
  GXSetTwoDigitYearMaxProc(nullptr);
}

// A double-byte character in a picture is literal text whole, though its trail byte is a code letter.
TEST(DateTimeEditing, DoubleByteCharactersInAPictureAreText) {
  GXSetIsLeadByteProc([](BYTE c) -> BOOL { return c >= 0x81 && c <= 0x9F; });
  CGXBDateTimeCtrl e;
  e.SetCustomFormat("d\x93" "dd");  // "d", then a lead byte whose trail byte is "d", then "d"
  GXSetIsLeadByteProc(nullptr);
  ASSERT_TRUE(e.SetDateTime(Serial(2000, 1, 7)));
  std::vector<int> ids;
  for (const CGXBDTGadget& f : e.Fields())
    ids.push_back(f.nId);
  EXPECT_EQ(ids, (std::vector<int>{32, -1, 32}));
  EXPECT_EQ(std::string(e.DisplayText()), "7\x93" "d7");
}

// A text read back as its picture shows a value: numbers within their fields' ranges, names or their
// beginnings in any case, the picture's literals passed over; the fields the text does not reach
// keep those of the start (12 December 2026, 10:00); anything left over or out of range fails.
TEST(DateTimeEditing, ShownTextsReadBackThroughThePicture) {
  struct Case {
    const char* pszPicture;
    const char* pszText;
    double dValue;  // -1: not read
  } cases[] = {
      {"dd/MM/yyyy", "24/12/2003", Serial(2003, 12, 24, 10)},
      {"dd/MM/yyyy", " 24.12.2003 ", Serial(2003, 12, 24, 10)},
      {"dd/MM/yyyy", "24/02", Serial(2026, 2, 24, 10)},
      {"dd/MM/yyyy", "31/02/2003", -1},
      {"dd/MM/yyyy", "32/01/2003", -1},
      {"dd/MM/yyyy", "24/12/2003/7", -1},
      {"dd/MM/yyyy", "hello", -1},
      {"dd/MM/yyyy", " / ", -1},
      {"dd/MM/yyyy", "24/12/0050", -1},
      {"yyyyMMdd", "20031224", Serial(2003, 12, 24, 10)},
      {"dddd, MMMM d, yyyy", "Saturday, January 1, 2000", Serial(2000, 1, 1, 10)},
      {"dddd, MMMM d, yyyy", "sat, jan 1, 2000", Serial(2000, 1, 1, 10)},
      {"dddd, MMMM d, yyyy", "Someday, January 1, 2000", -1},
      {"ddddd", "Saturday1", Serial(2026, 12, 1, 10)},
      {"d MMM yy", "5 feb 05", Serial(2005, 2, 5, 10)},
      {"d MMM yy", "5 feb 45", Serial(1945, 2, 5, 10)},
      {"h:mm tt", "7:30 PM", Serial(2026, 12, 12, 19, 30)},
      {"h:mm tt", "12:05 am", Serial(2026, 12, 12, 0, 5)},
      {"h:mm tt", "13:05 am", -1},
      {"HH:mm:ss", "23:59:59", Serial(2026, 12, 12, 23, 59, 59)},
      {"HH:mm:ss", "24:00:00", -1},
      {"'at' HH'h'", "at 5h", Serial(2026, 12, 12, 5)},
      {"'at' HH'h'", "at 5h!", -1},
  };
  GXSetTwoDigitYearMaxProc(nullptr);  // 2029 the last year of two digits
  for (const Case& c : cases) {
    CGXBDateTimeCtrl e;
    e.SetCustomFormat(c.pszPicture);
    double d = -7;
    EXPECT_EQ(e.ReadText(c.pszText, Serial(2026, 12, 12, 10), d) != FALSE, c.dValue != -1)
        << c.pszPicture << " " << c.pszText;
    if (c.dValue != -1) {
      EXPECT_DOUBLE_EQ(d, c.dValue) << c.pszPicture << " " << c.pszText;
    }
  }
}

// A list's search from a start, wrapping round once, in any case; a start outside the list is 0.
TEST(DateTimeEditing, AListFindsANameByItsBeginning) {
  const CGXBDTListGadget months(GX_DTID_MONTHNAME, {"January", "February", "March", "June", "July"});
  const struct {
    const char* pszPrefix;
    int nStart, nFound;
  } cases[] = {{"j", 0, 0}, {"j", 1, 3}, {"J", 4, 4}, {"ju", 0, 3}, {"JUL", 0, 4}, {"j", 5, 0},
               {"m", -3, 2}, {"x", 0, -1}, {"Januaryy", 0, -1}, {"", 2, 2}};
  for (const auto& c : cases)
    EXPECT_EQ(months.FindEntry(c.pszPrefix, c.nStart), c.nFound) << c.pszPrefix << " from " << c.nStart;
  EXPECT_EQ(CGXBDTStaticGadget(", ").FindEntry("", 0), -1) << "a literal has no names";
}

// An edit that counts the changes it was told of.
struct CountingDateTime : CGXBDateTimeCtrl {
  void OnChanged() override { ++nChanged; }
  int nChanged = 0;
};

TEST(DateTimeEditing, ARangeLimitPullsOnlyTheSmallerFields) {
  CountingDateTime e;
  e.SetCustomFormat("HH:mm");
  ASSERT_TRUE(e.SetMinMax(Serial(1899, 12, 30, 8), Serial(1899, 12, 30, 10, 30), 1));
  ASSERT_TRUE(e.SetDateTime(Serial(1899, 12, 30, 9, 45)));
  EXPECT_EQ(e.nChanged, 0) << "a value set from outside is no change by the user";
  EXPECT_TRUE(e.Step(TRUE));
  EXPECT_EQ(std::string(e.DisplayText()), "10:30");
  EXPECT_EQ(e.nChanged, 1);
  EXPECT_FALSE(e.Step(TRUE));
  EXPECT_EQ(std::string(e.DisplayText()), "10:30");
  EXPECT_EQ(e.nChanged, 1) << "a refused step tells of no change";
  EXPECT_FALSE(e.SetMinMax(Serial(2001, 1, 1), Serial(2000, 1, 1), 3));
  EXPECT_FALSE(e.SetMinMax(Serial(2000, 1, 1), Serial(2001, 1, 1), 7)) << "an unknown mode";
  EXPECT_TRUE(e.Step(FALSE)) << "the range before stands";
  const double dBefore = e.GetDateTime();
  for (double d : {2958466.0, -657435.0}) {
    EXPECT_FALSE(e.SetDateTime(d)) << "a serial outside the years 100 to 9999: " << d;
    EXPECT_DOUBLE_EQ(e.GetDateTime(), dBefore);
  }

  // Time mode compares the time of day of a value on any day, before 1899 too, and a limit pulls only
  // the time: the value keeps its date.
  CGXBDateTimeCtrl timed;
  timed.SetCustomFormat("HH:mm");
  ASSERT_TRUE(timed.SetMinMax(Serial(1899, 12, 30, 8), Serial(1899, 12, 30, 10, 30), 1));
  for (int nYear : {1850, 2000}) {
    SCOPED_TRACE(nYear);
    EXPECT_TRUE(timed.IsInRange(Serial(nYear, 1, 1, 9)));
    EXPECT_FALSE(timed.IsInRange(Serial(nYear, 1, 1, 7)));
    ASSERT_TRUE(timed.SetDateTime(Serial(nYear, 1, 1, 9, 45)));
    EXPECT_TRUE(timed.Step(TRUE));
    EXPECT_DOUBLE_EQ(timed.GetDateTime(), Serial(nYear, 1, 1, 10, 30));
  }
  // Date mode pulls only the date: a month stepped past the maximum takes its day, keeping the time.
  CGXBDateTimeCtrl dated;
  dated.SetCustomFormat("dd/MM/yyyy HH:mm");
  ASSERT_TRUE(dated.SetMinMax(Serial(2000, 1, 1), Serial(2000, 3, 15), 2));
  ASSERT_TRUE(dated.SetDateTime(Serial(2000, 2, 20, 14, 30)));
  ASSERT_TRUE(dated.NextField());
  EXPECT_TRUE(dated.Step(TRUE));
  EXPECT_EQ(std::string(dated.DisplayText()), "15/03/2000 14:30");
  // A new range pulls the value onto the limit it passes, which is no change by the user.
  CountingDateTime ranged;
  ranged.SetCustomFormat("dd/MM/yyyy");
  ASSERT_TRUE(ranged.SetDateTime(Serial(2010, 5, 5)));
  ASSERT_TRUE(ranged.SetMinMax(Serial(2000, 1, 1), Serial(2005, 12, 31), 3));
  EXPECT_EQ(std::string(ranged.DisplayText()), "31/12/2005");
  EXPECT_EQ(ranged.nChanged, 0);
  EXPECT_FALSE(ranged.m_bModified);
  // Type-ahead passes over the names the range refuses: "j" after March finds January, not June.
  CGXBDateTimeCtrl months;
  months.SetCustomFormat("MMMM");
  ASSERT_TRUE(months.SetMinMax(Serial(2000, 1, 1), Serial(2000, 5, 31), 2));
  ASSERT_TRUE(months.SetDateTime(Serial(2000, 3, 10)));
  ASSERT_TRUE(months.FirstField());
  EXPECT_TRUE(months.TypeChar('j'));
  EXPECT_EQ(std::string(months.DisplayText()), "January");

  CGXBDateTimeCtrl read;
  read.SetNoEditFields(GX_DTNOEDIT_YEAR | GX_DTNOEDIT_DAY);
  read.SetCustomFormat("dd/MM/yyyy");
  ASSERT_TRUE(read.FirstField());
  EXPECT_EQ(read.Fields()[(size_t)read.GetCurrent()].nId, GX_DTID_MONTH);
  EXPECT_FALSE(read.NextField());
}

class DateTimeCellTest : public ControlTest {
 protected:
  CGXDateTimeCtrl* Current(ROWCOL r, ROWCOL c) {
    CGXControl* p = MakeCurrent(r, c);
    EXPECT_TRUE(p != nullptr && p->IsKindOf(&CGXDateTimeCtrl::classCGXDateTimeCtrl));
    return static_cast<CGXDateTimeCtrl*>(p);
  }
  void SetDate(ROWCOL r, ROWCOL c, const char* pszValue, const char* pszPicture = "dd/MM/yyyy") {
    SetCell(r, c, GX_IDS_CTRL_DATETIME, pszValue, nullptr,
            {{GX_IDS_UA_DATEFORMATTYPE, "3"}, {GX_IDS_UA_CUSTOMFORMAT, pszPicture}});
  }
};

// Find walks the fields of the edited cell, numbers by their number and names by their text, going
// on after the last match for the same text (a replace, searching at the current position, takes
// that match again); other cells answer from the fields of their value.
TEST_F(DateTimeCellTest, FindWalksTheFields) {
  SetDate(2, 1, "36526.5", "d MMMM yyyy");  // 1 January 2000: fields 0 day, 2 month, 4 year
  SetDate(3, 1, "37979", "d MMMM yyyy");    // 24 December 2003
  CGXDateTimeCtrl* p = Current(2, 1);
  ASSERT_NE(p, nullptr);
  Key(kVkEnd);
  ASSERT_TRUE(p->IsActive());
  struct Step {
    const char* pszFind;
    BOOL bMatchCase;
    BOOL bFound;
    int nField;  // the selected field after the search (-1: unchanged)
  };
  static const Step steps[] = {
      {"2000", FALSE, TRUE, 4},     {"january", FALSE, TRUE, 2}, {"january", FALSE, FALSE, -1},
      {"january", FALSE, TRUE, 2},  {"january", TRUE, FALSE, -1}, {"January", TRUE, TRUE, 2},
      {"1", FALSE, TRUE, 0},        {"1", FALSE, FALSE, -1},      {"01", FALSE, TRUE, 0},
      {"Jan", FALSE, FALSE, -1},    {"", FALSE, FALSE, -1},       {"99999999999999999999", FALSE, FALSE, -1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.pszFind);
    const int nBefore = p->Editor().GetCurrent();
    EXPECT_EQ(p->FindText(s.pszFind, s.bMatchCase, 2, 1, FALSE, TRUE), s.bFound);
    EXPECT_EQ(p->Editor().GetCurrent(), s.nField >= 0 ? s.nField : nBefore);
  }
  CString sSelected;
  p->FindText("2000", FALSE, 2, 1, FALSE, TRUE);
  EXPECT_TRUE(p->FindText("2000", FALSE, 2, 1, TRUE, TRUE)) << "the match at the current position";
  EXPECT_FALSE(p->FindText("2000", FALSE, 2, 1, FALSE, TRUE));
  p->FindText("2000", FALSE, 2, 1, FALSE, TRUE);
  EXPECT_TRUE(p->GetSelectedText(sSelected));
  EXPECT_EQ(std::string(sSelected), "2000");
  EXPECT_TRUE(p->FindText("december", FALSE, 3, 1, FALSE, FALSE));
  EXPECT_TRUE(p->FindText("24", FALSE, 3, 1, FALSE, FALSE));
  EXPECT_FALSE(p->FindText("january", FALSE, 3, 1, FALSE, FALSE));
  EXPECT_FALSE(p->FindText("1", FALSE, 4, 1, FALSE, FALSE));  // an empty cell
  EXPECT_EQ(p->Editor().GetCurrent(), 4);  // other cells leave the edited one alone
  // A value changed after a match is searched from its start again.
  EXPECT_TRUE(p->FindText("1", FALSE, 2, 1, TRUE, TRUE));
  EXPECT_EQ(p->Editor().GetCurrent(), 0);
  Key(kVkRight);
  Key(kVkUp);  // February
  EXPECT_TRUE(p->FindText("1", FALSE, 2, 1, TRUE, TRUE));
  EXPECT_EQ(p->Editor().GetCurrent(), 0);
}

// Replace all puts the replacement into every matching field as a typed value would go, through the
// cell's range and read-only fields, and stores the new serial; nothing that does not fit is stored.
TEST_F(DateTimeCellTest, ReplaceAllSetsTheMatchingFieldsAndStores) {
  SetDate(2, 1, "36526.5", "d MMMM yyyy");  // 1 January 2000, 12:00
  SetDate(3, 1, "37979", "d MMMM yyyy");    // 24 December 2003
  SetDate(4, 1, "", "d MMMM yyyy");
  SetCell(5, 1, GX_IDS_CTRL_DATETIME, "37979", nullptr,
          {{GX_IDS_UA_DATEFORMATTYPE, "3"}, {GX_IDS_UA_CUSTOMFORMAT, "d MMMM yyyy"}, {GX_IDS_UA_DATENOEDIT, "1"}});
  SetCell(6, 1, GX_IDS_CTRL_DATETIME, "37979", nullptr,
          {{GX_IDS_UA_DATEFORMATTYPE, "3"},
           {GX_IDS_UA_CUSTOMFORMAT, "d MMMM yyyy"},
           {GX_IDS_UA_DATEMIN, "36526"},
           {GX_IDS_UA_DATEMAX, "38352"},  // 31 December 2004
           {GX_IDS_UA_DATEVALIDMODE, "2"}});
  CGXStyle ro;
  ro.SetControl(GX_IDS_CTRL_DATETIME).SetValue("37979").SetReadOnly(TRUE);
  ro.SetCustomAttr(GX_IDS_UA_DATEFORMATTYPE, "3").SetCustomAttr(GX_IDS_UA_CUSTOMFORMAT, "d MMMM yyyy");
  ASSERT_TRUE(grid.SetStyleRange(CGXCellRange(7, 1, 7, 1), ro));
  CGXDateTimeCtrl* p = Current(2, 1);
  ASSERT_NE(p, nullptr);
  auto text = [](double d) { return std::string(CGXDateTimeCtrl::ValueToText(d)); };
  struct Case {
    const char* pszWhat;
    const char* pszFind;
    const char* pszReplace;
    BOOL bMatchCase;
    ROWCOL nRow;
    BOOL bReplaced;
    std::string sValue;  // of the cell afterwards
  } cases[] = {
      {"a number", "2003", "2010", FALSE, 3, TRUE, text(Serial(2010, 12, 24))},
      {"a name in any case", "december", "March", FALSE, 3, TRUE, text(Serial(2010, 3, 24))},
      {"the beginning of a name", "march", "feb", FALSE, 3, TRUE, text(Serial(2010, 2, 24))},
      {"a name in another case, matching case", "february", "May", TRUE, 3, FALSE, text(Serial(2010, 2, 24))},
      {"a day the month has not", "24", "30", FALSE, 3, FALSE, text(Serial(2010, 2, 24))},
      {"not a number", "24", "x1", FALSE, 3, FALSE, text(Serial(2010, 2, 24))},
      {"not a name", "february", "Smarch", FALSE, 3, FALSE, text(Serial(2010, 2, 24))},
      {"a number found in one field only", "1", "7", FALSE, 2, TRUE, "36532.5"},
      {"nothing to find in an empty cell", "1", "7", FALSE, 4, FALSE, ""},
      {"a read-only field", "2003", "2004", FALSE, 5, FALSE, "37979"},
      {"the cell's range", "2003", "2010", FALSE, 6, FALSE, "37979"},
      {"within the cell's range", "2003", "2004", FALSE, 6, TRUE, text(Serial(2004, 12, 24))},
      {"a read-only cell", "2003", "2004", FALSE, 7, FALSE, "37979"},
      {"an empty search", "", "1", FALSE, 3, FALSE, text(Serial(2010, 2, 24))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszWhat);
    const int nStores = grid.Count("store");
    EXPECT_EQ(p->ReplaceAll(c.pszFind, c.pszReplace, c.bMatchCase, c.nRow, 1), c.bReplaced);
    EXPECT_EQ(Value(c.nRow, 1), c.sValue);
    EXPECT_EQ(grid.Count("store") - nStores, c.bReplaced ? 1 : 0);
  }
  // In the edited cell the edit takes the replacement and is stored with the user's other changes; it
  // stays active on its field.
  p = Current(2, 1);
  Key(kVkEnd);
  Key(kVkUp);  // 7 January 2001
  ASSERT_TRUE(p->IsActive());
  EXPECT_TRUE(p->ReplaceAll("january", "June", FALSE, 2, 1));
  EXPECT_EQ(Value(2, 1), text(Serial(2001, 6, 7, 12)));
  EXPECT_EQ(EditText(p), "7 June 2001");
  EXPECT_TRUE(p->IsActive());
  EXPECT_EQ(p->Editor().GetCurrent(), 4);
  // A date typed as the shown text becomes the value, keeping the time of day it does not show.
  EXPECT_TRUE(p->SetCurrentText("9 July 2002"));
  EXPECT_EQ(EditText(p), "9 July 2002");
  EXPECT_FALSE(p->SetCurrentText(" / "));
  EXPECT_EQ(EditText(p), "9 July 2002");
  Key(kVkTab);
  EXPECT_EQ(Value(2, 1), text(Serial(2002, 7, 9, 12)));
}

TEST_F(DateTimeCellTest, ValuesShowThroughThePictureAndTextsTurnBack) {
  SetDate(2, 1, "36526.5");
  CGXStyle style;
  grid.ComposeStyleRowCol(2, 1, style);
  CGXControl* p = grid.GetRegisteredControl(style);
  ASSERT_TRUE(p->IsKindOf(&CGXDateTimeCtrl::classCGXDateTimeCtrl));
  struct Shown {
    const char* pszValue;
    BOOL bShown;
    const char* pszText;
  } shown[] = {{"36526.5", TRUE, "01/01/2000"}, {"0", TRUE, "30/12/1899"},  {"", FALSE, ""},
               {"not a date", FALSE, ""},       {"-700000", FALSE, ""},       {"24/12/2003", TRUE, "24/12/2003"},
               {"31/02/2003", FALSE, ""}};
  for (const Shown& c : shown) {
    CString s;
    EXPECT_EQ(p->GetControlText(s, 2, 1, c.pszValue, style), c.bShown) << c.pszValue;
    EXPECT_EQ(std::string(s), c.pszText) << c.pszValue;
  }
  struct Back {
    const char* pszText;
    BOOL bOk;
    const char* pszValue;
  } back[] = {{"36526.5", TRUE, "36526.5"}, {"24/12/2003", TRUE, "37979"}, {"", TRUE, ""}, {" / ", FALSE, ""},
              {"hello", FALSE, ""}, {"31/02/2003", FALSE, ""}};
  for (const Back& c : back) {
    CString s = c.pszText;
    EXPECT_EQ(p->ConvertControlTextToValue(s, 2, 1, &style), c.bOk) << c.pszText;
    if (c.bOk) {
      EXPECT_EQ(std::string(s), c.pszValue) << c.pszText;
    }
  }
  // With "Force DateTime input as number" a stored date text is no value: the cell shows nothing and
  // its editor the empty value, today.
  style.SetCustomAttr(GX_IDS_UA_DATETIMEASNUMBER, "1");
  CString s;
  EXPECT_FALSE(p->GetControlText(s, 2, 1, "24/12/2003", style));
  EXPECT_TRUE(p->GetControlText(s, 2, 1, "37979", style));
  EXPECT_EQ(std::string(s), "24/12/2003");
  SetCell(3, 1, GX_IDS_CTRL_DATETIME, "24/12/2003", nullptr,
          {{GX_IDS_UA_DATEFORMATTYPE, "3"}, {GX_IDS_UA_CUSTOMFORMAT, "dd/MM/yyyy"}, {GX_IDS_UA_DATETIMEASNUMBER, "1"}});
  SetDate(4, 1, "24/12/2003");
  EXPECT_NE(EditText(Current(3, 1)), "24/12/2003");
  EXPECT_EQ(EditText(Current(4, 1)), "24/12/2003");
  CString sKey;
  grid.ComposeStyleRowCol(4, 1, style);
  EXPECT_TRUE(p->GetSortKey(4, 1, style, sKey));
  EXPECT_EQ(std::string(sKey), "37979.000000") << "a date text sorts as its serial";
}

TEST_F(DateTimeCellTest, KeysEditTheFieldsAndLeavingStoresTheSerial) {
  SetDate(2, 1, "36526.5");
  CGXDateTimeCtrl* p = Current(2, 1);
  ASSERT_TRUE(p != nullptr);
  EXPECT_EQ(EditText(p), "01/01/2000");
  Type("2");  // activates with the first field and types into it
  EXPECT_TRUE(p->IsActive());
  Key(kVkRight);  // commits the day
  Key(kVkUp);
  Key(kVkUp);
  EXPECT_EQ(EditText(p), "02/03/2000");
  CString s;
  p->GetSelectedText(s);
  EXPECT_EQ(std::string(s), "03");
  Key(kVkTab);
  EXPECT_EQ(Value(2, 1), "36587.5");  // 2 March 2000, 12:00
  // Escape takes an edit back.
  p = Current(2, 1);
  Key(kVkEnd);
  Key(kVkDown);
  EXPECT_EQ(EditText(p), "02/03/1999");
  Key(kVkEscape);
  EXPECT_EQ(EditText(p), "02/03/2000");
  Key(kVkLeft);
  Key(kVkTab);
  EXPECT_EQ(Value(2, 1), "36587.5");
  EXPECT_EQ(grid.Count("store"), 1);
}

// A new picture stored into the edited cell shows at once, with the value, its edit and its current
// field kept; read-only fields stored too move the current field off them.
TEST_F(DateTimeCellTest, APictureStoredIntoTheEditedCellShowsAtOnce) {
  SetDate(2, 1, "36526.5");
  CGXDateTimeCtrl* p = Current(2, 1);
  Key(kVkEnd);
  Key(kVkUp);  // 2001, not stored
  ASSERT_TRUE(p->IsActive());
  CGXStyle change;
  change.SetCustomAttr(GX_IDS_UA_CUSTOMFORMAT, "yyyy-MM-dd");
  ASSERT_TRUE(p->StoreStyle(2, 1, &change, CGXStyle::modeOverride, 0, nullptr));
  EXPECT_EQ(EditText(p), "2001-01-01");
  EXPECT_TRUE(p->IsActive());
  EXPECT_EQ(p->Editor().GetCurrent(), 0) << "the year stays current";
  CGXStyle noEdit;
  noEdit.SetCustomAttr(GX_IDS_UA_DATENOEDIT, "1");  // the year
  ASSERT_TRUE(p->StoreStyle(2, 1, &noEdit, CGXStyle::modeOverride, 0, nullptr));
  EXPECT_EQ(p->Editor().GetCurrent(), 2) << "the year is read-only now: the first field that is not";
  Key(kVkTab);
  EXPECT_EQ(Value(2, 1), "36892.5");  // 1 January 2001, 12:00
}

// Month names that change with the system's settings show at once, in the edited cell (its edit and
// current field kept) and in the others.
TEST_F(DateTimeCellTest, ChangedSettingsShowTheLocalesNewNames) {
  SetDate(2, 1, "36526.5", "d MMMM yyyy");
  SetDate(3, 1, "37257", "d MMMM yyyy");  // 1 January 2002
  CGXDateTimeCtrl* p = Current(2, 1);
  Key(kVkEnd);
  Key(kVkUp);  // 2001, not stored
  CGXStyle style;
  grid.ComposeStyleRowCol(3, 1, style);
  CString s;
  ASSERT_TRUE(p->GetControlText(s, 3, 1, nullptr, style));
  ASSERT_EQ(std::string(s), "1 January 2002");
  GXSetLocaleInfoProc([](UINT nType, CString& sValue) -> BOOL {
    if (nType != 0x38)  // the full name of January
      return FALSE;
    sValue = "janvier";
    return TRUE;
  });
  p->UpdateSettings(0);
  GXSetLocaleInfoProc(nullptr);
  EXPECT_EQ(EditText(p), "1 janvier 2001");
  EXPECT_EQ(p->Editor().GetCurrent(), 4);
  EXPECT_TRUE(p->IsActive());
  ASSERT_TRUE(p->GetControlText(s, 3, 1, nullptr, style));
  EXPECT_EQ(std::string(s), "1 janvier 2002");
  Key(kVkTab);
  EXPECT_EQ(Value(2, 1), "36892.5");
}

TEST_F(DateTimeCellTest, TheCalendarPicksADayKeepingTheTimeOfDay) {
  SetDate(2, 1, "36526.5");
  SetCell(3, 1, GX_IDS_CTRL_DATETIMENOCAL, "36526.5");
  CGXDateTimeCtrl* p = Current(3, 1);
  SysKey(kVkDown);
  EXPECT_FALSE(p->IsCalendarOpen());  // the kind without a calendar
  p = Current(2, 1);
  SysKey(kVkDown);
  ASSERT_TRUE(p->IsCalendarOpen());
  EXPECT_EQ(p->GetCalendar()->GetHighlightedDate(), 36526);
  Key(0x22);  // the first day of the next month
  Key(kVkRight);
  Key(kVkDown);
  EXPECT_EQ(grid.Count("store"), 0);
  Key(0x0D);  // the calendar's Enter chooses the day
  EXPECT_FALSE(p->IsCalendarOpen());
  EXPECT_EQ(EditText(p), "09/02/2000");
  Key(kVkTab);
  EXPECT_EQ(Value(2, 1), "36565.5");
  p = Current(2, 1);
  SysKey(kVkDown);
  Key(kVkLeft);
  Key(kVkEscape);  // closes without a choice
  EXPECT_FALSE(p->IsCalendarOpen());
  EXPECT_EQ(EditText(p), "09/02/2000");
}

// A digit being typed counts before the calendar opens. A month the calendar can't show, a step past
// the last one it can, or a calendar window that can't be made beeps and changes nothing; the keys
// stay the cell's.
TEST_F(DateTimeCellTest, TheCalendarOpensOnTheTypedDayAndBeepsWhereItCant) {
  SetDate(2, 1, "36526.5");
  CGXDateTimeCtrl* p = Current(2, 1);
  Type("4");
  SysKey(kVkDown);
  ASSERT_TRUE(p->IsCalendarOpen());
  EXPECT_EQ(p->GetCalendar()->GetHighlightedDate(), 36529) << "4 January 2000";
  Key(kVkEscape);
  Key(kVkTab);
  EXPECT_EQ(Value(2, 1), "36529.5");

  SetDate(3, 1, std::to_string((long)Serial(9999, 11, 15)).c_str());
  SetDate(4, 1, std::to_string((long)Serial(9999, 12, 15)).c_str());
  p = Current(3, 1);
  SysKey(kVkDown);
  ASSERT_TRUE(p->IsCalendarOpen());
  int nBeeps = grid.m_nHeadlessBeeps;
  Key(0x22);  // the next month: December 9999 can't be shown
  EXPECT_EQ(grid.m_nHeadlessBeeps - nBeeps, 1);
  EXPECT_EQ(p->GetCalendar()->GetHighlightedDate(), (long)Serial(9999, 11, 15));
  Key(kVkEscape);
  p = Current(4, 1);
  nBeeps = grid.m_nHeadlessBeeps;
  SysKey(kVkDown);
  EXPECT_FALSE(p->IsCalendarOpen());
  EXPECT_EQ(grid.m_nHeadlessBeeps - nBeeps, 1);
  EXPECT_EQ(Value(4, 1), std::to_string((long)Serial(9999, 12, 15)));

  const GX_CREATECALENDAR_PROC pfnBefore =
      GXSetCreateCalendarProc([](CGXDateTimeCtrl*, CGXBCalendar* pCalendar, const CRect&) -> CGXCalendarWnd* {
        static_cast<CGXBPopupCalendar*>(pCalendar)->SetWindowFailed();
        return nullptr;
      });
  p = Current(2, 1);
  nBeeps = grid.m_nHeadlessBeeps;
  SysKey(kVkDown);
  GXSetCreateCalendarProc(pfnBefore);
  EXPECT_FALSE(p->IsCalendarOpen());
  EXPECT_EQ(grid.m_nHeadlessBeeps - nBeeps, 1);
  Key(kVkUp);
  EXPECT_EQ(EditText(p), "05/01/2000");
}

TEST_F(DateTimeCellTest, TheButtonOpensTheCalendarOfTheKindWithOne) {
  SetDate(2, 1, "36526.5");
  SetCell(3, 1, GX_IDS_CTRL_DATETIMENOCAL, "36526.5");
  for (ROWCOL r : {2u, 3u}) {
    CGXDateTimeCtrl* p = Current(r, 1);
    const CRect rect = grid.CalcRectFromRowCol(r, 1);
    const CPoint button(rect.right - 23, rect.top + rect.Height() / 2);  // left of the spin arrows
    Click(button);
    EXPECT_EQ(p->IsCalendarOpen(), r == 2) << r;
    Click(button);
    EXPECT_FALSE(p->IsCalendarOpen()) << r;
  }
}

// Gadget timers set by the tests and fired by hand.
struct FakeTimers {
  std::map<uintptr_t, UINT> running;  // id -> interval
  std::vector<UINT> started;
  uintptr_t nNext = 1;
};
FakeTimers g_timers;

uintptr_t FakeSetTimer(UINT nMilliseconds) {
  g_timers.running[g_timers.nNext] = nMilliseconds;
  g_timers.started.push_back(nMilliseconds);
  return g_timers.nNext++;
}

void FakeKillTimer(uintptr_t nId) { g_timers.running.erase(nId); }

// Every running timer's time comes once.
void FireTimers() {
  std::vector<uintptr_t> ids;
  for (const auto& t : g_timers.running)
    ids.push_back(t.first);
  for (uintptr_t nId : ids)
    GXOnGadgetTimer(nId);
}

class GadgetTimerTest : public DateTimeCellTest {
 protected:
  void SetUp() override {
    DateTimeCellTest::SetUp();
    g_timers = FakeTimers();
    GXSetGadgetTimerProcs(&FakeSetTimer, &FakeKillTimer);
  }
  void TearDown() override { GXSetGadgetTimerProcs(nullptr, nullptr); }
};

TEST_F(GadgetTimerTest, TheTypeAheadPrefixIsForgottenTwoSecondsAfterTheLastLetter) {
  CGXBDateTimeCtrl edit;
  edit.SetCustomFormat("MMMM");
  edit.SetDateTime(Serial(2000, 3, 1));
  ASSERT_TRUE(edit.FirstField());
  ASSERT_TRUE(edit.TypeChar('j'));
  ASSERT_TRUE(edit.TypeChar('u'));
  EXPECT_EQ(std::string(edit.DisplayText()), "June");
  EXPECT_EQ(g_timers.started, (std::vector<UINT>{2000, 2000}));
  ASSERT_EQ(g_timers.running.size(), 1u);
  // Within the time "j" continues the prefix "ju", which no month begins with (a copy has the
  // prefix but not the timer).
  CGXBDateTimeCtrl held = edit;
  EXPECT_EQ(std::string(held.GetTypeAheadPrefix()), "ju");
  EXPECT_FALSE(held.TypeChar('j'));
  EXPECT_EQ(std::string(held.DisplayText()), "June");
  EXPECT_EQ(g_timers.running.size(), 1u);
  FireTimers();
  EXPECT_TRUE(g_timers.running.empty());
  EXPECT_EQ(std::string(edit.GetTypeAheadPrefix()), "");
  ASSERT_TRUE(edit.TypeChar('j'));  // a new search after June
  EXPECT_EQ(std::string(edit.DisplayText()), "July");
  // A key ends the type-ahead and its timer; so does the edit going away.
  edit.Step(TRUE);
  EXPECT_TRUE(g_timers.running.empty());
  EXPECT_EQ(std::string(edit.GetTypeAheadPrefix()), "");
  {
    CGXBDateTimeCtrl gone;
    gone.SetCustomFormat("MMMM");
    ASSERT_TRUE(gone.FirstField());
    ASSERT_TRUE(gone.TypeChar('m'));
    EXPECT_EQ(g_timers.running.size(), 1u);
  }
  EXPECT_TRUE(g_timers.running.empty());
  FireTimers();  // an id nobody holds is ignored
}

TEST_F(GadgetTimerTest, TheSpinArrowsStepAndRepeatByTheirTimerWhileHeld) {
  SetCell(2, 1, GX_IDS_CTRL_DATETIMENOCAL, "36526.5", nullptr,
          {{GX_IDS_UA_DATEFORMATTYPE, "3"}, {GX_IDS_UA_CUSTOMFORMAT, "dd/MM/yyyy"}});
  CGXDateTimeCtrl* p = Current(2, 1);
  const CRect rect = grid.CalcRectFromRowCol(2, 1);
  const CPoint up(rect.right - 8, rect.top + 4), down(rect.right - 8, rect.bottom - 4);
  const CPoint off(rect.left + 4, rect.top + 4);
  Click(up);
  EXPECT_EQ(EditText(p), "02/01/2000");
  EXPECT_TRUE(g_timers.running.empty());  // released
  grid.HandleLeftButtonDown(0, down);
  EXPECT_EQ(EditText(p), "01/01/2000");  // at once
  EXPECT_EQ(g_timers.started.back(), 500u);
  FireTimers();
  EXPECT_EQ(EditText(p), "31/01/2000");  // the day wraps within its month
  EXPECT_EQ(g_timers.started.back(), 100u);
  FireTimers();
  EXPECT_EQ(EditText(p), "30/01/2000");
  grid.HandleMouseMove(GX_MK_LBUTTON, off);  // off the arrow: no more repeats
  EXPECT_TRUE(g_timers.running.empty());
  grid.HandleMouseMove(GX_MK_LBUTTON, down);  // back: the short interval at once
  EXPECT_EQ(g_timers.started.back(), 100u);
  FireTimers();
  EXPECT_EQ(EditText(p), "29/01/2000");
  grid.HandleLeftButtonUp(0, down);
  EXPECT_TRUE(g_timers.running.empty());
  Key(kVkTab);
  EXPECT_EQ(Value(2, 1), "36554.5");

  // Held long, the steps grow: 1 for the first 20 repeats, then 2, from the 51st 5.
  SetCell(3, 1, GX_IDS_CTRL_DATETIMENOCAL, "36526.5", nullptr,
          {{GX_IDS_UA_DATEFORMATTYPE, "3"}, {GX_IDS_UA_CUSTOMFORMAT, "yyyy"}});
  p = Current(3, 1);
  const CRect rect3 = grid.CalcRectFromRowCol(3, 1);
  const CPoint up3(rect3.right - 8, rect3.top + 4);
  grid.HandleLeftButtonDown(0, up3);
  for (int i = 0; i < 52; ++i)
    FireTimers();
  grid.HandleLeftButtonUp(0, up3);
  EXPECT_EQ(EditText(p), std::to_string(2000 + 1 + 20 + 2 * 30 + 5 * 2));
}

// A cell whose range makes no sense is edited without one, never with the range of the cell edited
// before it.
TEST_F(DateTimeCellTest, ACellWithANonsenseRangeChecksNothing) {
  SetCell(2, 1, GX_IDS_CTRL_DATETIMENOCAL, "36526", nullptr,
          {{GX_IDS_UA_DATEFORMATTYPE, "3"},
           {GX_IDS_UA_CUSTOMFORMAT, "yyyy"},
           {GX_IDS_UA_DATEMIN, "36526"},
           {GX_IDS_UA_DATEMAX, "36526"},
           {GX_IDS_UA_DATEVALIDMODE, "3"}});
  const char* const modes[][3] = {{"7", "36526", "36526"}, {"3", "36892", "36526"}};  // mode, min, max
  for (ROWCOL r = 3; r <= 4; ++r)
    SetCell(r, 1, GX_IDS_CTRL_DATETIMENOCAL, "36526", nullptr,
            {{GX_IDS_UA_DATEFORMATTYPE, "3"},
             {GX_IDS_UA_CUSTOMFORMAT, "yyyy"},
             {GX_IDS_UA_DATEMIN, modes[r - 3][1]},
             {GX_IDS_UA_DATEMAX, modes[r - 3][2]},
             {GX_IDS_UA_DATEVALIDMODE, modes[r - 3][0]}});
  CGXDateTimeCtrl* p = Current(2, 1);
  Key(kVkEnd);
  ASSERT_TRUE(p->IsActive());
  Key(kVkUp);
  EXPECT_EQ(EditText(p), "2000") << "held by its own range";
  for (ROWCOL r = 3; r <= 4; ++r) {
    p = Current(r, 1);
    Key(kVkEnd);
    Key(kVkUp);
    EXPECT_EQ(EditText(p), "2001") << r;
  }
}

// Typed input the cell refuses beeps and leaves the value: a number the field can't take, another
// character while digits are typed, a letter no name goes on with. A character that is neither,
// without digits typed, is ignored quietly.
TEST_F(DateTimeCellTest, RefusedTypingBeeps) {
  SetDate(2, 1, "36932", "dd/MM/yyyy MMMM");  // 10 February 2001
  CGXDateTimeCtrl* p = Current(2, 1);
  struct Case {
    const char* pszTyped;
    int nBeeps;
    const char* pszShown;
  } cases[] = {
      {"31", 1, "10/02/2001 February"},
      {"3x", 1, "10/02/2001 February"},
      {"x", 0, "10/02/2001 February"},
      {"12", 0, "12/02/2001 February"},
  };
  Key(kVkHome);  // activates with the day current; it stays so until 12 is taken
  for (const Case& c : cases) {
    const int nBeeps = grid.m_nHeadlessBeeps;
    Type(c.pszTyped);
    EXPECT_EQ(grid.m_nHeadlessBeeps - nBeeps, c.nBeeps) << c.pszTyped;
    EXPECT_EQ(EditText(p), c.pszShown) << c.pszTyped;
  }
  Key(kVkRight);  // from the month to the year
  Key(kVkRight);  // and on to the month's name
  const int nBeeps = grid.m_nHeadlessBeeps;
  Type("mq");
  EXPECT_EQ(grid.m_nHeadlessBeeps - nBeeps, 1);
  EXPECT_EQ(EditText(p), "12/03/2001 March");
}

TEST_F(DateTimeCellTest, AReadOnlyCellIgnoresKeys) {
  CGXStyle ro;
  ro.SetControl(GX_IDS_CTRL_DATETIMENOCAL).SetValue("36526").SetReadOnly(TRUE);
  ro.SetCustomAttr(GX_IDS_UA_DATEFORMATTYPE, "3").SetCustomAttr(GX_IDS_UA_CUSTOMFORMAT, "d.M.yyyy");
  ASSERT_TRUE(grid.SetStyleRange(CGXCellRange(3, 1, 3, 1), ro));
  CGXDateTimeCtrl* p = Current(3, 1);
  Type("5");
  Key(kVkDown);
  Key(kVkTab);
  EXPECT_EQ(EditText(p), "1.1.2000");
  EXPECT_EQ(Value(3, 1), "36526");
  EXPECT_EQ(grid.Count("store"), 0);
}

// Fields measured at 7 pixels a character, 14 high, laid out from the strip's left edge + 1 and one
// pixel down; a point finds the focusable field whose right edge is at or right of it (the last one
// past the row's end), and literal texts and read-only fields are never hit.
TEST(DateTimeGadgets, FieldsAreLaidOutInARowAndFoundByPoint) {
  RecordingSurface m;
  struct Case {
    const char* pszPicture;
    UINT nNoEdit;
    std::vector<int> lefts;  // of every gadget; the last one's right edge closes the row
    int nRight;
    std::vector<std::pair<int, int>> hits;  // x -> gadget index
  } cases[] = {
      {"dd/MM/yyyy", 0, {11, 25, 32, 46, 53}, 81, {{0, 0}, {11, 0}, {25, 0}, {26, 2}, {46, 2}, {47, 4}, {500, 4}}},
      {"dd/MM/yyyy", GX_DTNOEDIT_DAY, {11, 25, 32, 46, 53}, 81, {{0, 2}, {26, 2}, {500, 4}}},
      {"dd/MM/yyyy", GX_DTNOEDIT_DAY | GX_DTNOEDIT_MONTH | GX_DTNOEDIT_YEAR, {11, 25, 32, 46, 53}, 81, {{0, -1}}},
      // a list is as wide as its widest name
      {"MMMM d", 0, {11, 74, 81}, 95, {{60, 0}, {75, 2}}},
      {"h:mm tt", 0, {11, 25, 32, 46, 53}, 67, {{26, 2}, {50, 4}}},
  };
  for (const Case& c : cases) {
    CGXBDateTimeCtrl e;
    e.SetNoEditFields(c.nNoEdit);
    e.SetCustomFormat(c.pszPicture);
    e.LayoutGadgets(m, CRect(10, 20, 300, 40));
    std::vector<int> lefts;
    for (const CGXBDTGadget& g : e.Fields()) {
      lefts.push_back(g.rect.left);
      EXPECT_EQ(g.rect.top, 21) << c.pszPicture;
      EXPECT_EQ(g.rect.Height(), 14) << c.pszPicture;
    }
    EXPECT_EQ(lefts, c.lefts) << c.pszPicture;
    EXPECT_EQ(e.Fields().back().rect.right, c.nRight) << c.pszPicture;
    EXPECT_EQ(e.GetGadgetsWidth(), c.nRight - 11) << c.pszPicture;
    for (const auto& h : c.hits)
      EXPECT_EQ(e.GadgetFromPoint(CPoint(h.first, 30)), h.second) << c.pszPicture << " at " << h.first;
  }
}

// A row wider than its strip scrolls so that the current field shows whole, and hit testing follows
// the scroll.
TEST(DateTimeGadgets, ARowWiderThanItsStripScrollsToTheCurrentField) {
  RecordingSurface m;
  CGXBDateTimeCtrl e;
  e.SetCustomFormat("dd/MM/yyyy");  // day 1..15, month 22..36, year 43..71
  e.LayoutGadgets(m, CRect(0, 0, 40, 16));
  EXPECT_EQ(e.GetScrollOffset(), 0);
  ASSERT_TRUE(e.LastField());
  EXPECT_EQ(e.GetScrollOffset(), 32);  // the year's right edge at the strip's right edge - 1
  EXPECT_EQ(e.GadgetFromPoint(CPoint(2, 5)), 2) << "the month ends at 36 - 32";
  EXPECT_EQ(e.GadgetFromPoint(CPoint(20, 5)), 4);
  ASSERT_TRUE(e.PrevField());
  EXPECT_EQ(e.GetScrollOffset(), 21);  // the month's left edge at the strip's left edge + 1
  ASSERT_TRUE(e.SetCurrentField(0));
  EXPECT_EQ(e.GetScrollOffset(), 0);
  EXPECT_FALSE(e.SetCurrentField(1)) << "a literal text is never current";
  EXPECT_FALSE(e.SetCurrentField(9));
  EXPECT_EQ(e.GetCurrent(), 0);
  // A field wider than the strip shows from its left edge.
  e.LayoutGadgets(m, CRect(0, 0, 20, 16));
  ASSERT_TRUE(e.LastField());
  EXPECT_EQ(e.GetScrollOffset(), 42);
}

// One half of the spin: a quarter of the height inside its frames plus one, at most 4 rows, centred,
// one pixel lower and to the right when pressed; too small a half draws no arrow.
TEST(DateTimeGadgets, TheSpinArrowsFitTheirHalf) {
  struct Case {
    CRect half;
    BOOL bUp, bPressed;
    std::vector<std::vector<int>> rows;  // x, y, width
  } cases[] = {
      {CRect(0, 0, 15, 8), TRUE, FALSE, {{7, 3, 1}, {6, 4, 3}}},
      {CRect(0, 0, 15, 8), FALSE, FALSE, {{6, 3, 3}, {7, 4, 1}}},
      {CRect(0, 0, 15, 8), TRUE, TRUE, {{8, 4, 1}, {7, 5, 3}}},
      {CRect(0, 0, 15, 20), TRUE, FALSE, {{7, 8, 1}, {6, 9, 3}, {5, 10, 5}, {4, 11, 7}}},
      {CRect(100, 50, 115, 70), FALSE, FALSE, {{104, 58, 7}, {105, 59, 5}, {106, 60, 3}, {107, 61, 1}}},
      {CRect(0, 0, 15, 5), TRUE, FALSE, {{7, 2, 1}}},
      {CRect(0, 0, 15, 4), TRUE, FALSE, {}},
      {CRect(0, 0, 4, 20), TRUE, FALSE, {}},
  };
  for (const Case& c : cases) {
    GXARROWROW rows[4];
    const int n = GXDateTimeSpinArrowRows(c.half, c.bUp, c.bPressed, rows);
    std::vector<std::vector<int>> got;
    for (int i = 0; i < n; ++i)
      got.push_back({rows[i].x, rows[i].y, rows[i].nWidth});
    EXPECT_EQ(got, c.rows) << c.half.top << "," << c.half.bottom << (c.bUp ? " up" : " down")
                           << (c.bPressed ? " pressed" : "");
  }
}

// A surface that keeps where each text went and in which colour.
struct PlacingSurface : RecordingSurface {
  void DrawTextLine(int x, int y, LPCTSTR psz, int n, DWORD rgb, const CRect& clip) override {
    RecordingSurface::DrawTextLine(x, y, psz, n, rgb, clip);
    placed.push_back({std::string(psz, (size_t)n), x, rgb});
  }
  struct Placed {
    std::string text;
    int x;
    DWORD rgb;
  };
  std::vector<Placed> placed;
};

TEST_F(DateTimeCellTest, CellsDrawTheirFieldsAndAClickPicksOne) {
  SetDate(2, 1, "36526.5");
  SetDate(3, 1, "0");
  SetDate(4, 1, "");
  CGXStyle style;
  grid.ComposeStyleRowCol(3, 1, style);
  CGXControl* p = grid.GetRegisteredControl(style);
  ASSERT_TRUE(p != nullptr);
  const DWORD highlight = GXGetSysColorState()->GetColor(13) & 0xFFFFFF;
  // Other cells: the stored value's fields, numbers centred in their width; a stored 0 is its day.
  struct Shown {
    ROWCOL nRow;
    std::vector<std::string> texts;
  } shown[] = {{2, {"01", "/", "01", "/", "2000"}}, {3, {"30", "/", "12", "/", "1899"}}, {4, {}}};
  for (const Shown& c : shown) {
    PlacingSurface surface;
    grid.ComposeStyleRowCol(c.nRow, 1, style);
    const CRect rect = grid.CalcRectFromRowCol(c.nRow, 1);
    p->Draw(surface, rect, c.nRow, 1, style);
    EXPECT_EQ(surface.texts, c.texts) << c.nRow;
    if (!c.texts.empty()) {
      EXPECT_EQ(surface.placed[0].x, rect.left + 1) << c.nRow;
    }
    for (const auto& f : surface.fills)
      EXPECT_NE(f.rgb, highlight) << "no field is selected in cell " << c.nRow;
  }
  EXPECT_EQ(EditText(Current(3, 1)), "30/12/1899") << "the edit reads a stored 0 as the cell shows it";
  // The current cell: a click on the month makes it current and activates the cell; the month then
  // draws highlighted and takes the typed digits.
  grid.m_pMeasurer = nullptr;  // 10 pixels a character: day 1..21, month 31..51
  ASSERT_TRUE(grid.SetColWidth(1, 1, 200));  // the whole row fits: nothing scrolls
  CGXDateTimeCtrl* pCell = Current(2, 1);
  const CRect rect = grid.CalcRectFromRowCol(2, 1);
  Click(CPoint(rect.left + 40, rect.top + 5));
  EXPECT_TRUE(pCell->IsActive());
  CString s;
  pCell->GetSelectedText(s);
  EXPECT_EQ(std::string(s), "01");
  EXPECT_EQ(pCell->Editor().GetCurrent(), 2);
  Type("3");
  Key(kVkRight);
  Click(CPoint(rect.left + 5, rect.top + 5));  // back on the day
  EXPECT_EQ(pCell->Editor().GetCurrent(), 0);
  Type("7");
  Key(kVkDown);
  EXPECT_EQ(EditText(pCell), "06/03/2000");
  PlacingSurface surface;
  grid.ComposeStyleRowCol(2, 1, style);
  pCell->Draw(surface, rect, 2, 1, style);
  ASSERT_EQ(surface.placed.size(), 5u);
  EXPECT_EQ(surface.placed[0].text, "06");
  EXPECT_EQ(surface.placed[0].rgb, GXGetSysColorState()->GetColor(14) & 0xFFFFFF);
  EXPECT_NE(surface.placed[2].rgb, surface.placed[0].rgb) << "only the current field is highlighted";
  int nHighlights = 0;
  for (const auto& f : surface.fills)
    nHighlights += f.rgb == highlight;
  EXPECT_EQ(nHighlights, 1);
  Key(kVkTab);
  EXPECT_EQ(Value(2, 1), "36591.5");  // 6 March 2000, 12:00
}

// While the down half of the current cell's spin is held, its arrow is drawn one pixel lower and to
// the right; the up arrow stays. A printout shows the stored value without a selected field.
TEST_F(DateTimeCellTest, TheHeldSpinHalfDrawsPressedAndAPrintoutShowsTheStoredValue) {
  SetCell(2, 1, GX_IDS_CTRL_DATETIMENOCAL, "36526.5", nullptr,
          {{GX_IDS_UA_DATEFORMATTYPE, "3"}, {GX_IDS_UA_CUSTOMFORMAT, "dd/MM/yyyy"}});
  CGXDateTimeCtrl* p = Current(2, 1);
  const CRect rect = grid.CalcRectFromRowCol(2, 1);
  CGXStyle style;
  grid.ComposeStyleRowCol(2, 1, style);
  // The arrows' rows: black, one pixel high, at most 7 wide, in the spin's column.
  auto arrowRows = [&]() {
    RecordingSurface surface;
    p->Draw(surface, rect, 2, 1, style);
    std::vector<std::vector<int>> rows;
    for (const auto& f : surface.fills)
      if (f.rgb == 0 && f.rect.Height() == 1 && f.rect.Width() <= 7 && f.rect.left >= rect.right - 16)
        rows.push_back({(int)f.rect.left, (int)f.rect.top, (int)f.rect.Width()});
    return rows;
  };
  const auto released = arrowRows();
  ASSERT_GE(released.size(), 2u);
  grid.HandleLeftButtonDown(0, CPoint(rect.right - 8, rect.bottom - 4));
  const auto held = arrowRows();
  ASSERT_EQ(held.size(), released.size());
  const int nMiddle = (rect.top + rect.bottom) / 2;
  for (size_t i = 0; i < held.size(); ++i) {
    std::vector<int> expected = released[i];
    if (expected[1] >= nMiddle)
      expected[0] += 1, expected[1] += 1;
    EXPECT_EQ(held[i], expected) << i;
  }
  grid.HandleLeftButtonUp(0, CPoint(rect.right - 8, rect.bottom - 4));
  EXPECT_EQ(arrowRows(), released);
  ASSERT_TRUE(p->IsActive());
  EXPECT_EQ(EditText(p), "31/01/2000");  // the day wraps within its month
  grid.SetPrinting(TRUE);
  RecordingSurface printed;
  p->Draw(printed, rect, 2, 1, style);
  grid.SetPrinting(FALSE);
  EXPECT_EQ(printed.texts, (std::vector<std::string>{"01", "/", "01", "/", "2000"}));
  for (const auto& f : printed.fills)
    EXPECT_NE(f.rgb, GXGetSysColorState()->GetColor(13) & 0xFFFFFF) << "no field is selected in a printout";
}

// The spin and the calendar button show in the current cell; with their options in every cell; in a
// printout in none. Each drawn one fills its rectangle with the button face.
TEST_F(DateTimeCellTest, SpinAndButtonShowInTheCurrentCellOrByTheirOptionsButNotInAPrintout) {
  SetDate(2, 1, "36526.5");
  SetDate(3, 1, "36526.5");
  CGXDateTimeCtrl* p = Current(2, 1);
  ASSERT_NE(p, nullptr);
  const DWORD face = GXGetSysColorState()->GetColor(15) & 0xFFFFFF;
  auto drawn = [&](ROWCOL r) {
    CGXStyle style;
    grid.ComposeStyleRowCol(r, 1, style);
    RecordingSurface surface;
    p->Draw(surface, grid.CalcRectFromRowCol(r, 1), r, 1, style);
    std::string sDrawn;
    for (int i = 0; i < p->GetChildCount(); ++i) {
      const CRect c = p->GetChild(i)->GetRect();
      auto inside = [&](const RecordingSurface::Fill& f) {
        return !c.IsRectEmpty() && f.rgb == face && f.rect.left >= c.left && f.rect.right <= c.right &&
               f.rect.top >= c.top && f.rect.bottom <= c.bottom;
      };
      const bool bFilled = std::any_of(surface.fills.begin(), surface.fills.end(), inside);
      if (bFilled)
        sDrawn += i == 0 ? "button " : "spin ";  // the button first, then the up and down arrows
    }
    return sDrawn;
  };
  const struct {
    ROWCOL nRow;
    BOOL bSpin, bButton, bPrinting;
    const char* pszDrawn;
  } cases[] = {
      {2, FALSE, FALSE, FALSE, "button spin spin "}, {3, FALSE, FALSE, FALSE, ""},
      {3, TRUE, FALSE, FALSE, "spin spin "},         {3, FALSE, TRUE, FALSE, "button "},
      {3, TRUE, TRUE, FALSE, "button spin spin "},   {2, TRUE, TRUE, TRUE, ""},
      {3, TRUE, TRUE, TRUE, ""},
  };
  for (const auto& c : cases) {
    p->m_bAlwaysShowSpin = c.bSpin;
    p->m_bAlwaysShowButton = c.bButton;
    grid.SetPrinting(c.bPrinting);
    EXPECT_EQ(drawn(c.nRow), c.pszDrawn) << c.nRow << " " << c.bSpin << c.bButton << c.bPrinting;
    grid.SetPrinting(FALSE);
  }
}

// The fields are written in the cell's text colour, in a black-and-white printout in black.
TEST_F(DateTimeCellTest, ABlackAndWhitePrintoutWritesTheFieldsInBlack) {
  SetDate(2, 1, "36526.5");
  SetDate(3, 1, "36526.5");
  ASSERT_TRUE(grid.SetStyleRange(CGXCellRange(3, 1, 3, 1), CGXStyle().SetTextColor(0x0000FF)));
  CGXDateTimeCtrl* p = Current(2, 1);
  ASSERT_NE(p, nullptr);
  CGXProperties* pProps = grid.GetParam()->GetProperties();
  ASSERT_NE(pProps, nullptr);
  const struct {
    BOOL bPrinting, bBlackWhite;
    DWORD rgb;
  } cases[] = {{FALSE, TRUE, 0x0000FF}, {TRUE, FALSE, 0x0000FF}, {TRUE, TRUE, 0}};
  for (const auto& c : cases) {
    pProps->m_bBlackWhite = c.bBlackWhite;
    grid.SetPrinting(c.bPrinting);
    CGXStyle style;
    grid.ComposeStyleRowCol(3, 1, style);
    PlacingSurface surface;
    p->Draw(surface, grid.CalcRectFromRowCol(3, 1), 3, 1, style);
    grid.SetPrinting(FALSE);
    ASSERT_EQ(surface.placed.size(), 5u);
    for (const auto& t : surface.placed)
      EXPECT_EQ(t.rgb, c.rgb) << t.text << " " << c.bPrinting << c.bBlackWhite;
  }
}

// Every change of a modified cell tells the grid: each one the user makes, a value or a current text
// set into it.
TEST_F(DateTimeCellTest, EveryChangeOfAModifiedCellTellsTheGrid) {
  SetDate(2, 1, "36526.5");
  CGXDateTimeCtrl* p = Current(2, 1);
  ASSERT_NE(p, nullptr);
  Key(kVkEnd);
  ASSERT_TRUE(p->IsActive());
  p->SetValue("37979");
  EXPECT_EQ(EditText(p), "24/12/2003");
  EXPECT_EQ(grid.Count("modify"), 0) << "not modified";
  Key(kVkUp);
  EXPECT_EQ(grid.Count("modify"), 1);
  Key(kVkUp);
  EXPECT_EQ(grid.Count("modify"), 2) << "every change the user makes, not only the first";
  Key(kVkLeft);
  Key(kVkLeft);  // the day
  Type("2");
  EXPECT_EQ(grid.Count("modify"), 2);
  Key(kVkRight);  // the digit typed counts when the field is left
  EXPECT_EQ(grid.Count("modify"), 3);
  Key(kVkRight);  // no change
  EXPECT_EQ(grid.Count("modify"), 3);
  p->SetValue("36526.5");
  EXPECT_EQ(EditText(p), "01/01/2000");
  EXPECT_EQ(grid.Count("modify"), 4);
  EXPECT_TRUE(p->SetCurrentText("01/01/2000"));
  EXPECT_EQ(grid.Count("modify"), 5) << "a current text set is a change too";
  Key(kVkTab);
  EXPECT_EQ(Value(2, 1), "36526.5");
  // Bound again, the cell throws the edit it could not store away: that is no change of the cell.
  ASSERT_EQ(Current(2, 1), p);
  Key(kVkEnd);
  Key(kVkUp);
  const int nChanges = grid.Count("modify");
  p->Init(2, 1);
  EXPECT_EQ(grid.Count("modify"), nChanges);
  EXPECT_FALSE(p->GetModify());
  EXPECT_EQ(EditText(p), "01/01/2000");
}

// Pasted and typed texts are cut at the cell's separators too; a letter or digit can't be one.
TEST_F(DateTimeCellTest, TextsAreCutAtTheCellsSeparators) {
  SetDate(2, 1, "36526.5");
  CGXDateTimeCtrl* p = Current(2, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(p->GetSeparators()), ",");
  CString s = "24;12;2003";
  EXPECT_FALSE(p->ConvertControlTextToValue(s, 2, 1, nullptr));
  EXPECT_FALSE(p->SetCurrentText("24;12;2003"));
  EXPECT_TRUE(p->SetSeparators(";|"));
  EXPECT_FALSE(p->SetSeparators(";x"));
  EXPECT_FALSE(p->SetSeparators("0"));
  EXPECT_EQ(std::string(p->GetSeparators()), ";|");
  s = "24;12|2003";
  EXPECT_TRUE(p->ConvertControlTextToValue(s, 2, 1, nullptr));
  EXPECT_EQ(std::string(s), "37979");
  EXPECT_TRUE(p->SetCurrentText("24 ; 12 ; 2003"));
  EXPECT_EQ(EditText(p), "24/12/2003");
  EXPECT_TRUE(p->SetCurrentText("1.2.2001")) << "the date's own separators stay";
  EXPECT_EQ(EditText(p), "01/02/2001");
}

// A cell that doesn't store numbers writes its value as the locale writes a date and time (the
// date alone at midnight, the time alone on the day of serial 0) and reads that back, before its
// own picture: "1/2/2001" is 2 January in a day-first cell. Such a text pasted into a cell that
// stores numbers reads too.
TEST_F(DateTimeCellTest, ACellCanStoreTheLocalesTextInsteadOfTheSerial) {
  GXSetLocaleInfoProc(nullptr);  // M/d/yyyy and h:mm:ss tt
  EXPECT_EQ(std::string(CGXDateTimeCtrl::LocaleText(36893.75)), "1/2/2001 6:00:00 PM");
  EXPECT_EQ(std::string(CGXDateTimeCtrl::LocaleText(36893)), "1/2/2001");
  EXPECT_EQ(std::string(CGXDateTimeCtrl::LocaleText(0.5)), "12:00:00 PM");
  EXPECT_EQ(std::string(CGXDateTimeCtrl::LocaleText(-657435)), "");
  for (double d : {36893.75, 36893.0, 0.5, 0.0, -657434.25}) {
    double dRead = -1;
    EXPECT_TRUE(CGXDateTimeCtrl::ReadLocaleText(CGXDateTimeCtrl::LocaleText(d), dRead)) << d;
    EXPECT_DOUBLE_EQ(dRead, d);
  }
  SetDate(2, 1, "1/2/2001 6:00:00 PM");
  SetDate(3, 1, "36526.5");
  CGXDateTimeCtrl* p = Current(2, 1);
  ASSERT_NE(p, nullptr);
  p->m_bStoreAsNumber = FALSE;
  ASSERT_NE(Current(3, 1), nullptr);
  Key(kVkEnd);
  Key(kVkUp);  // 2001
  Key(kVkTab);
  EXPECT_EQ(Value(3, 1), "1/1/2001 12:00:00 PM");
  CGXStyle style;
  grid.ComposeStyleRowCol(2, 1, style);
  CString s;
  EXPECT_TRUE(p->GetControlText(s, 2, 1, nullptr, style));
  EXPECT_EQ(std::string(s), "02/01/2001") << "the stored text read as the locale writes it";
  s = "24/12/2003";
  EXPECT_TRUE(p->ConvertControlTextToValue(s, 2, 1, nullptr));
  EXPECT_EQ(std::string(s), "12/24/2003");
  p->m_bStoreAsNumber = TRUE;
  s = "1/2/2001 6:00:00 PM";  // pasted from a cell that stores texts
  EXPECT_TRUE(p->ConvertControlTextToValue(s, 2, 1, nullptr));
  EXPECT_EQ(std::string(s), "36893.75");
}

// In a cell narrower than its fields the row scrolls to the current field: End shows the whole year
// left of the spin and scrolls the day out of sight; going left brings the day back.
TEST_F(DateTimeCellTest, ANarrowCellScrollsItsFieldsToTheCurrentOne) {
  SetCell(2, 1, GX_IDS_CTRL_DATETIMENOCAL, "36526.5", nullptr,
          {{GX_IDS_UA_DATEFORMATTYPE, "3"}, {GX_IDS_UA_CUSTOMFORMAT, "dd/MM/yyyy"}});
  ASSERT_TRUE(grid.SetColWidth(1, 1, 60));
  CGXDateTimeCtrl* p = Current(2, 1);
  const CRect rect = grid.CalcRectFromRowCol(2, 1);
  CGXStyle style;
  grid.ComposeStyleRowCol(2, 1, style);
  Key(kVkEnd);
  ASSERT_TRUE(p->IsActive());
  PlacingSurface surface;
  p->Draw(surface, rect, 2, 1, style);
  ASSERT_FALSE(surface.placed.empty());
  EXPECT_LT(surface.placed.size(), 5u) << "the day is scrolled out";
  EXPECT_EQ(surface.placed.back().text, "2000");
  EXPECT_GE(surface.placed.back().x, rect.left);
  EXPECT_LE(surface.placed.back().x + 4 * 7, rect.right - 15) << "the year stands whole left of the spin";
  Key(kVkLeft);
  Key(kVkLeft);
  PlacingSurface home;
  p->Draw(home, rect, 2, 1, style);
  ASSERT_FALSE(home.placed.empty());
  EXPECT_EQ(home.placed.front().text, "01");
  EXPECT_EQ(home.placed.front().x, rect.left + 1);
}

// An empty current cell shows its button and spin but no fields. A click on the fields leaves it
// inactive; a double click activates it.
TEST_F(DateTimeCellTest, OnlyADoubleClickActivatesAnEmptyCell) {
  SetDate(2, 1, "");
  CGXDateTimeCtrl* p = Current(2, 1);
  const CRect rect = grid.CalcRectFromRowCol(2, 1);
  CGXStyle style;
  grid.ComposeStyleRowCol(2, 1, style);
  RecordingSurface surface;
  p->Draw(surface, rect, 2, 1, style);
  EXPECT_TRUE(surface.texts.empty());
  const DWORD face = GXGetSysColorState()->GetColor(15) & 0xFFFFFF;
  ASSERT_EQ(p->GetChildCount(), 3);
  for (int i = 0; i < p->GetChildCount(); ++i) {
    const CRect c = p->GetChild(i)->GetRect();
    EXPECT_TRUE(std::any_of(surface.fills.begin(), surface.fills.end(),
                            [&](const RecordingSurface::Fill& f) {
                              return !c.IsRectEmpty() && f.rgb == face && f.rect.left >= c.left &&
                                     f.rect.right <= c.right && f.rect.top >= c.top && f.rect.bottom <= c.bottom;
                            }))
        << "child " << i;
  }
  const CPoint day(rect.left + 5, rect.top + 5);
  Click(day);
  EXPECT_FALSE(p->IsActive());
  grid.HandleLeftButtonDoubleClick(0, day);
  EXPECT_TRUE(p->IsActive());
  EXPECT_EQ(p->Editor().GetCurrent(), 0);
  EXPECT_EQ(grid.Count("store"), 0);
}

TEST_F(DateTimeCellTest, SizeFollowsThePictureAndAPasteStoresADate) {
  SetDate(2, 1, "36526.5");
  SetDate(3, 1, "36526.5", "yyyy");
  SetDate(4, 1, "");
  CGXStyle style;
  RecordingSurface m;
  CSize sizes[3];
  for (ROWCOL r = 2; r <= 4; ++r) {
    grid.ComposeStyleRowCol(r, 1, style);
    sizes[r - 2] = grid.GetRegisteredControl(style)->CalcSize(m, r, 1, style, FALSE);
  }
  EXPECT_EQ(sizes[0].cx - sizes[1].cx, 6 * 7) << "\"dd/MM/\" is six characters more";
  EXPECT_EQ(sizes[0].cy, sizes[1].cy);
  EXPECT_GE(sizes[0].cy, 15);  // a line and one pixel at least
  EXPECT_EQ(sizes[2], CSize(0, 0)) << "an empty value has no size";

  CGXDateTimeCtrl* p = Current(2, 1);
  Type("4");
  ASSERT_TRUE(p->IsActive());
  EXPECT_TRUE(p->ReplaceSel("24/12/2003"));
  EXPECT_EQ(Value(2, 1), "37979.5") << "the time of day the text does not show is kept";
  EXPECT_EQ(EditText(p), "24/12/2003");
  EXPECT_FALSE(p->ReplaceSel(" / ")) << "a text with no date in it changes nothing";
  EXPECT_EQ(Value(2, 1), "37979.5");
  EXPECT_TRUE(p->ReplaceSel("1912")) << "digits that read through the picture are a date, not a day count";
  EXPECT_EQ(EditText(p), "19/12/2003");
  EXPECT_TRUE(p->ReplaceSel("36526.5")) << "a serial that does not";
  EXPECT_EQ(EditText(p), "01/01/2000");
  CGXStyle ro;
  ro.SetControl(GX_IDS_CTRL_DATETIME).SetValue("37979").SetReadOnly(TRUE);
  ro.SetCustomAttr(GX_IDS_UA_DATEFORMATTYPE, "3").SetCustomAttr(GX_IDS_UA_CUSTOMFORMAT, "dd/MM/yyyy");
  ASSERT_TRUE(grid.SetStyleRange(CGXCellRange(2, 1, 2, 1), ro));
  p = Current(2, 1);
  EXPECT_FALSE(p->ReplaceSel("01/01/2001"));
  EXPECT_EQ(Value(2, 1), "37979");
}

}  // namespace

namespace {

// The fills of a surface replayed onto a grid of pixels, later fills over earlier ones.
std::map<std::pair<int, int>, DWORD> Pixels(const RecordingSurface& surface) {
  std::map<std::pair<int, int>, DWORD> pixels;
  for (const RecordingSurface::Fill& f : surface.fills)
    for (int y = f.rect.top; y < f.rect.bottom; ++y)
      for (int x = f.rect.left; x < f.rect.right; ++x)
        pixels[{x, y}] = f.rgb;
  return pixels;
}

// A 9 by 6 packed bitmap of 16 colours standing in for the library's arrow resources (20028 and 20211).
const BYTE* ArrowResource(LPCTSTR pszName, LPCTSTR pszType, UINT* pnSize) {
  static std::vector<BYTE> dib = [] {
    std::vector<BYTE> b(40 + 16 * 4 + 6 * 8, 0);
    auto put = [&b](size_t at, DWORD v, int n) {
      for (int i = 0; i < n; ++i)
        b[at + (size_t)i] = (BYTE)(v >> (8 * i));
    };
    put(0, 40, 4);   // header size
    put(4, 9, 4);    // width
    put(8, 6, 4);    // height
    put(12, 1, 2);   // planes
    put(14, 4, 2);   // bits per pixel
    return b;
  }();
  const UINT_PTR nId = reinterpret_cast<UINT_PTR>(pszName);
  if (reinterpret_cast<UINT_PTR>(pszType) != 2 || (nId != 20028 && nId != 20211))
    return nullptr;
  *pnSize = (UINT)dib.size();
  return dib.data();
}

// A surface that records the bitmaps drawn: the part of the bitmap and where it lands.
class BitmapSurface : public RecordingSurface {
 public:
  BOOL DrawPackedDib(const BYTE* pBytes, DWORD nSize, const CRect& source, const CRect& dest) override {
    (void)pBytes, (void)nSize;
    dibs.push_back({source, dest});
    return TRUE;
  }
  std::vector<std::pair<CRect, CRect>> dibs;
};

// The calendar button's two frames, raised and pressed, with the library's arrow bitmap centred inside
// them, shifted while pressed; the combo box's button the same in the face narrowed by 2 at top and
// bottom, at most a pixel narrower and lower than that; a button too small for its frames draws no
// arrow outside them.
TEST_F(ControlTest, CalendarButtonDrawsItsFramesAndArrow) {
  GX_SYSCOLOR_STATE* pColors = GXGetSysColorState();
  auto color = [pColors](int n) { return pColors->GetColor(n) & 0xFFFFFF; };
  const DWORD face = color(15), shadow = color(16), light = color(20), frame = color(6);
  GXSetFindResourceProc(&ArrowResource);
  pColors->Refresh();
  struct Restore {
    ~Restore() {
      GXSetFindResourceProc(nullptr);
      GXGetSysColorState()->Refresh();
    }
  } restore;
  CGXStatic owner(&grid);
  struct Case {
    const char* pszName;
    BOOL bPressed;
    DWORD outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
    CRect arrow;  // where the bitmap lands
  };
  // A button of 15 by 16 pixels: inside the frames 11 by 12.
  static const Case cases[] = {
      {"raised", FALSE, face, frame, light, shadow, CRect(3, 5, 12, 11)},
      {"pressed", TRUE, shadow, shadow, face, face, CRect(4, 6, 13, 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    CGXBDTButtonGadget button(&owner);
    button.SetRect(CRect(0, 0, 15, 16));
    button.m_bPressed = c.bPressed;
    owner.SetFocusChild(&button);
    BitmapSurface surface;
    button.Draw(surface, TRUE);
    const auto pixels = Pixels(surface);
    auto px = [&pixels](int x, int y) {
      auto it = pixels.find({x, y});
      return it != pixels.end() ? it->second : (DWORD)-1;
    };
    EXPECT_EQ(px(0, 0), c.outerTopLeft);
    EXPECT_EQ(px(14, 15), c.outerBottomRight);
    EXPECT_EQ(px(1, 1), c.innerTopLeft);
    EXPECT_EQ(px(13, 14), c.innerBottomRight);
    EXPECT_EQ(px(2, 2), face);
    ASSERT_EQ(surface.dibs.size(), 1u);
    EXPECT_EQ(surface.dibs[0].first, CRect(0, 0, 9, 6));
    EXPECT_EQ(surface.dibs[0].second, c.arrow);
    owner.SetFocusChild(nullptr);
  }
  const struct {
    CRect button;
    BOOL bPressed;
    CRect source, dest;
  } kCombo[] = {
      {CRect(0, 0, 15, 16), FALSE, CRect(0, 0, 9, 6), CRect(3, 5, 12, 11)},
      {CRect(0, 0, 15, 16), TRUE, CRect(0, 0, 9, 6), CRect(4, 6, 13, 12)},
      {CRect(0, 0, 6, 8), FALSE, CRect(0, 0, 5, 3), CRect(0, 2, 5, 5)},
  };
  for (const auto& c : kCombo) {
    CGXComboBoxButton button(&owner);
    button.SetRect(c.button);
    button.m_bPressed = c.bPressed;
    owner.SetFocusChild(&button);
    BitmapSurface surface;
    button.Draw(surface, TRUE);
    ASSERT_EQ(surface.dibs.size(), 1u) << c.button.Width();
    EXPECT_EQ(surface.dibs[0].first, c.source) << c.button.Width() << " pressed " << c.bPressed;
    EXPECT_EQ(surface.dibs[0].second, c.dest) << c.button.Width() << " pressed " << c.bPressed;
    owner.SetFocusChild(nullptr);
  }
  // Shown only in the active cell unless asked otherwise; a tiny button keeps to its rectangle.
  CGXBDTButtonGadget button(&owner);
  button.SetRect(CRect(0, 0, 15, 16));
  RecordingSurface inactive;
  button.Draw(inactive, FALSE);
  EXPECT_TRUE(inactive.fills.empty());
  button.m_bShowAlways = TRUE;
  button.Draw(inactive, FALSE);
  EXPECT_FALSE(inactive.fills.empty());
  for (const CRect& rect : {CRect(0, 0, 3, 3), CRect(0, 0, 5, 4), CRect(0, 0, 1, 1)}) {
    RecordingSurface tiny;
    button.SetRect(rect);
    button.Draw(tiny, TRUE);
    for (const RecordingSurface::Fill& f : tiny.fills) {
      EXPECT_FALSE(f.rect.IsRectEmpty());
      EXPECT_TRUE(f.rect.left >= rect.left && f.rect.top >= rect.top && f.rect.right <= rect.right &&
                  f.rect.bottom <= rect.bottom)
          << f.rect.left << "," << f.rect.top << "," << f.rect.right << "," << f.rect.bottom;
    }
  }
}

}  // namespace
