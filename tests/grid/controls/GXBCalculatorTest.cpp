// The calculator's arithmetic driven by typed characters: key sequences and what the display shows,
// the error state, the percent key, the digit limits and amounts past the display.
#include "GXBCalculator.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

namespace {

class CountingCalculator : public CGXBCalculator {
 public:
  CountingCalculator() { m_nDisplayDigits = 15; }
  int m_nBeeps = 0;
  // Each character presses its key; 'R' stands for the Return key.
  void Type(const char* psz) {
    for (; *psz != '\0'; ++psz) {
      const int nId = *psz == 'R' ? KeyOfVirtualKey(13) : KeyOfChar(*psz);
      ASSERT_GE(nId, 0) << *psz;
      ExecuteKey(nId);
    }
  }

 protected:
  void Beep() override { ++m_nBeeps; }
};

TEST(Calculator, KeySequences) {
  struct Case {
    const char* pszKeys;
    const char* pszShown;
    int nBeeps;
  } cases[] = {
      {"12+3R", "15.", 0},
      {"12+3=", "15.", 0},
      {"10/0R", "Error ", 0},
      {"10/0R5", "Error ", 1},
      {"10/0R5c7", "7.", 1},
      {"10/0Re", "0.", 0},  // CE in the error state clears all
      {"50*10%", "5.", 0},
      {"50+10%", "0.", 0},
      {"0", "0.", 0},
      {"0..5", "0.5", 0},
      {"123\b", "12.", 0},
      {"7-9R", "-2.", 0},
      {"2*3+4R", "10.", 0},
      {"1/3R", "0.33333333333333", 0},  // 15 display digits
      {"1/4R", "0.25", 0},
      {"1.5*2R", "3.", 0},
      {"9999999*9999999R", "Error ", 0},  // 14 integer digits
      {"1234567890123456", "1234567890123.", 3},  // 13 integer digits typed at most
      {"1+2E5R", "6.", 0},  // CE takes back the entry, not the sum
      {"200/50%", "100.", 0},  // percent of a divisor: 50% of 200, the division dropped
      {"200/50%R", "100.", 0},
      {"5%", "0.", 0},  // percent with nothing pending
      {"50*10%+1R", "6.", 0},
      {"9999999999999*9999999999999R", "Error ", 0},
      {"0/0R", "Error ", 0},
      {"1/0R+", "Error ", 1},  // the error blocks operators, backspace and the separator
      {"1/0R\b.", "Error ", 2},
      {"0-0R", "0.", 0},
      {"0-5*0R", "0.", 0},  // a negative zero shows as zero
  };
  for (const Case& c : cases) {
    CountingCalculator calc;
    calc.Type(c.pszKeys);
    EXPECT_EQ(std::string(calc.DisplayText()), c.pszShown) << c.pszKeys;
    EXPECT_EQ(calc.m_nBeeps, c.nBeeps) << c.pszKeys;
  }
}

// A display of fewer digits shortens the fraction of a result; too few for its integer part is an error.
TEST(Calculator, ResultsFitTheDisplay) {
  CountingCalculator calc;
  calc.m_nDisplayDigits = 6;
  calc.Type("1/3R");
  EXPECT_EQ(std::string(calc.DisplayText()), "0.33333");
  calc.Type("c1234567");
  EXPECT_EQ(std::string(calc.DisplayText()), "123456.");
  EXPECT_EQ(calc.m_nBeeps, 1);
  calc.SetValue(1234567);
  EXPECT_EQ(std::string(calc.DisplayText()), "Error ");

  // The capacity from the display's width: (width - 4 - separator) / "0" - 1 digits, at least one,
  // and the fraction never longer than that; a zero-width "0" divides by one. A third shows as many
  // threes as the capacity allows, never more than 15.
  struct Capacity {
    int cxDisplay, cxSeparator, cxZero, nDigits, nMaxDecimals;
    const char* pszThird;
  };
  const Capacity capacities[] = {{100, 3, 7, 12, 12, "0.33333333333"},
                                 {40, 3, 7, 3, 3, "0.33"},
                                 {10, 3, 7, 1, 1, "0."},
                                 {300, 3, 0, 292, 15, "0.333333333333333"}};
  for (const Capacity& c : capacities) {
    CountingCalculator sized;
    sized.CalcDisplayCapacity(c.cxDisplay, c.cxSeparator, c.cxZero);
    EXPECT_EQ(sized.m_nDisplayDigits, c.nDigits) << c.cxDisplay;
    EXPECT_EQ(sized.m_nMaxDecimals, c.nMaxDecimals) << c.cxDisplay;
    sized.Type("1/3R");
    EXPECT_EQ(std::string(sized.DisplayText()), c.pszThird) << c.cxDisplay;
  }
}

// Amounts far past the display (up to the largest double, and beyond it) end in the error state.
TEST(Calculator, OverflowIsAnErrorNotAnOverrun) {
  for (double d : {1e13, 1.7e308, -1.7e308}) {
    CountingCalculator calc;
    calc.SetValue(d);
    EXPECT_TRUE(calc.IsError()) << d;
    EXPECT_EQ(std::string(calc.DisplayText()), "Error ");
  }
  CountingCalculator calc;
  calc.SetValue(1e12);
  EXPECT_EQ(std::string(calc.DisplayText()), "1000000000000.");
  calc.Type("*1000000R");
  EXPECT_TRUE(calc.IsError());
  calc.SetValue(1e300);
  calc.m_nCalcFlags = 0;
  calc.m_strEntry = "1000000000";
  calc.Type("*");
  calc.m_dAccumulator = 1e300;
  calc.Type("1000000000R");  // past the largest double
  EXPECT_TRUE(calc.IsError());
}

// Values of every size through a display of a given capacity: huge ones (a double may print with
// 309 integer digits before the 13-digit test) and results that are no number at all are errors, tiny
// ones show as zero, and a result whose fewer decimals round its integer part up past the display is
// an error too.
TEST(Calculator, DisplayOfHugeAndTinyValues) {
  struct Case {
    double d;
    int nDigits;
    const char* pszShown;
  } cases[] = {
      {1e13, 15, "Error "},
      {DBL_MAX, 15, "Error "},
      {-DBL_MAX, 15, "Error "},
      {HUGE_VAL, 15, "Error "},
      {-HUGE_VAL, 15, "Error "},
      {NAN, 15, "Error "},
      {9999999999999.0, 15, "9999999999999."},
      {-9999999999999.0, 15, "-9999999999999."},
      {1e-300, 15, "0."},
      {-1e-300, 15, "0."},
      {DBL_MIN / 4, 15, "0."},
      {1.5e-10, 15, "0.00000000015"},
      {999.96, 4, "1000."},
      {9999.96, 4, "Error "},  // "10000." has 5 digits
      {9999999999999.9, 13, "Error "},  // rounds to 14 integer digits
      {9999999999999.9, 15, "9999999999999.9"},
  };
  for (const Case& c : cases) {
    CountingCalculator calc;
    calc.m_nDisplayDigits = c.nDigits;
    calc.SetValue(c.d);
    EXPECT_EQ(std::string(calc.DisplayText()), c.pszShown) << c.d << " in " << c.nDigits;
    EXPECT_EQ(calc.IsError(), std::string(c.pszShown) == "Error ") << c.d;
  }
  // The text of the largest doubles is made in full, every integer digit of it.
  CountingCalculator calc;
  const CString sWhole = calc.FormatNumber(-DBL_MAX, 0), sFraction = calc.FormatNumber(-DBL_MAX, 15);
  EXPECT_EQ(sWhole.GetLength(), 1 + 309);
  EXPECT_EQ(sWhole.Left(4), CString("-179"));
  EXPECT_EQ(sFraction, sWhole + ".");  // the zeros of the fraction cut off
  EXPECT_EQ(calc.FormatNumber(1e300, 2).GetLength(), 302);
}

// A calculator whose window is not made yet.
class WindowlessCalculator : public CountingCalculator {
 protected:
  BOOL IsWindowCreated() const override { return FALSE; }
};

// A value set before the window exists waits in the accumulator: its display has no room yet and
// errs, and C (as the window's creation does) clears the error but keeps the value.
TEST(Calculator, AValueSetBeforeTheWindowWaits) {
  WindowlessCalculator calc;
  calc.m_nDisplayDigits = 0;
  calc.SetValue(42);
  EXPECT_TRUE(calc.IsError());
  EXPECT_NE(calc.m_nCalcFlags & GX_CALC_PRESET, 0);
  calc.Type("c");
  EXPECT_FALSE(calc.IsError());
  EXPECT_EQ(calc.m_dAccumulator, 42.0);
  EXPECT_EQ(std::string(calc.DisplayText()), "0.");
  // A calculator with its window set up forgets the value on C.
  CountingCalculator shown;
  shown.SetValue(42);
  EXPECT_EQ(std::string(shown.DisplayText()), "42.");
  shown.Type("c");
  EXPECT_EQ(shown.m_dAccumulator, 0.0);
}

TEST(Calculator, KeysByCharacterAndSeparator) {
  CountingCalculator calc;
  calc.m_strDecimal = ",";
  EXPECT_EQ(calc.KeyOfChar(','), GX_CALC_DECIMAL);
  EXPECT_EQ(calc.KeyOfChar('.'), -1);
  EXPECT_EQ(calc.KeyOfChar('C'), GX_CALC_CLEAR);
  EXPECT_EQ(calc.KeyOfChar('\0'), -1);
  EXPECT_EQ(CGXBCalculator::KeyOfVirtualKey(46), GX_CALC_BACKSPACE);
  EXPECT_FALSE(calc.ExecuteKey(99));
  calc.Type("1,5*2R");
  EXPECT_EQ(std::string(calc.DisplayText()), "3,");
}

}  // namespace
