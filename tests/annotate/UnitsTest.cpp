// The unit table, formatting, parsing and the chain from a measured base value to true
// millimetres.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Units.h"

namespace {

// Settings as a test sets them; the locale formatting keeps two decimals with a comma.
class CTestUnits : public CUnitSettings {
 public:
  // Index into the unit table, 0 being mm. Tests change it after SetUp has installed the object,
  // so the functions under test must ask for it on each call rather than keep a copy.
  int m_nUnit = 0;
  BOOL m_bDecimals = FALSE;
  int GetUnit() const override { return m_nUnit; }
  BOOL GetDecimals() const override { return m_bDecimals; }
  // The number arrives as text with a decimal point. It is read back, rounded to two places and
  // given a comma, so "1.25" becomes "1,25" whatever the machine's regional settings are.
  CString FormatNumber(LPCSTR lpszFixed) const override {
    CString text;
    text.Format("%.2f", std::strtod(lpszFixed, nullptr));
    text.Replace(".", ",");
    return text;
  }
};

class UnitsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUnitSettings(&m_settings); }
  // The installed pointer refers to a member of the fixture, which is destroyed after each test,
  // so it has to be withdrawn here or later calls would reach a dead object.
  void TearDown() override { SetUnitSettings(nullptr); }
  CTestUnits m_settings;
};

TEST_F(UnitsTest, TableConvertsBothWays) {
  struct Case {
    int nUnit;
    const char* name;
    double dMm;
    double dMm2;
  } const cases[] = {
      {0, "mm", 1, 1},           {1, "cm", 10, 100},          {2, "dm", 100, 1e4},
      {3, "m", 1000, 1e6},       {4, "km", 1e6, 1e12},        {5, "10 kms", 1e7, 1e14},
      {6, "inch", 25.4, 645.16}, {7, "feet", 304.8, 92903.04}, {8, "yards", 914.4, 836127.36},
      {9, "miles", 1609344, 2.58998811e12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(c.name, GetUnitName(c.nUnit));
    EXPECT_DOUBLE_EQ(c.dMm * 2, UnitToMm(2, c.nUnit));
    EXPECT_NEAR(2.0, MmToUnit(UnitToMm(2, c.nUnit), c.nUnit), 1e-9);
    // Areas have factors of their own. For miles the expected one is 2.58998811e12, while squaring
    // 1609344 gives 2589988110336, too far off for this comparison.
    EXPECT_DOUBLE_EQ(c.dMm2 * 3, AreaUnitToMm2(3, c.nUnit));
    EXPECT_NEAR(3.0, Mm2ToAreaUnit(AreaUnitToMm2(3, c.nUnit), c.nUnit), 1e-6);
  }
}

TEST_F(UnitsTest, UnitOutsideTablePassesValuesThrough) {
  // The table ends at 9, so 10 is the first index past it. Such units act as a factor of 1 and
  // have an empty name.
  for (int nUnit : {10, 12, 1000}) {
    EXPECT_EQ(7.5, UnitToMm(7.5, nUnit));
    EXPECT_EQ(7.5, MmToUnit(7.5, nUnit));
    EXPECT_EQ(7.5, AreaUnitToMm2(7.5, nUnit));
    EXPECT_TRUE(GetUnitName(nUnit).IsEmpty());
  }
}

TEST_F(UnitsTest, NegativeUnitMeansSetting) {
  m_settings.m_nUnit = 3;
  EXPECT_EQ(2000.0, UnitToMm(2, -1));
  EXPECT_STREQ("m", GetUnitName(-1));
  EXPECT_STREQ("1 m", FormatLength(1000, TRUE, -1));
}

// Halves round upwards, not away from zero: 2.5 gives 3 but -2.5 gives -2. A value beyond the int
// range stops at 2147483647.
TEST_F(UnitsTest, FormatsWholeNumbersWithoutDecimals) {
  struct Case {
    double dValue;
    BOOL bName;
    int nUnit;
    const char* text;
  } const cases[] = {
      {1234.5, TRUE, 0, "1235 mm"}, {2.5, FALSE, 0, "3"},     {2.4, FALSE, 0, "2"},
      {0.0, TRUE, 6, "0 inch"},     {-2.5, FALSE, 0, "-2"},   {1e300, FALSE, 0, "2147483647"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.text, FormatValue(c.dValue, c.bName, c.nUnit)) << c.dValue;
}

TEST_F(UnitsTest, FormatsLengthsAndAreasInTheirUnit) {
  EXPECT_STREQ("1 m", FormatLength(1000, TRUE, 3));
  EXPECT_STREQ("25", FormatLength(250, FALSE, 1));
  EXPECT_STREQ("2 m\xB2", FormatArea(2e6, 3));
  // From here the text goes through FormatNumber: 1250 mm / 1000 is "1,25", and 50 mm² / 100 is
  // "0,50".
  m_settings.m_bDecimals = TRUE;
  EXPECT_STREQ("1,25 m", FormatLength(1250, TRUE, 3));
  EXPECT_STREQ("0,50 cm\xB2", FormatArea(50, 1));
}

// Reading stops at the first character that cannot continue the number, so "4,5,6" gives 4.5 and
// "1e" gives 1. Words and hexadecimal forms that strtod would accept give 0 here.
TEST_F(UnitsTest, ParsesLeadingNumberInUnit) {
  struct Case {
    const char* text;
    int nUnit;
    double dMm;
  } const cases[] = {
      {"2,5", 1, 25},    {"2.5", 1, 25},       {"12,7", 3, 12700}, {"12,7 m", 3, 12700},
      {"-3", 0, -3},     {"1e3", 0, 1000},     {"1e", 0, 1},       {"4,5,6", 0, 4.5},
      {"abc", 0, 0},     {"", 0, 0},           {",", 0, 0},        {"0,00001", 0, 0.00001},
      {"inf", 0, 0},     {"0x10", 0, 0},       {"  7", 0, 7},      {"5", 12, 5},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.dMm, ParseDistance(c.text, c.nUnit)) << c.text;
  EXPECT_EQ(0.0, ParseDistance(nullptr, 0));
}

// What the user types into a number box: the whole text is one number, with at most a unit
// name after it; anything else is refused rather than read in part.
TEST_F(UnitsTest, TypedDistancesAreWholeNumbersOrRefused) {
  // A unit name after the number is only checked, never used to convert: "7 inch" with unit 0 is 7
  // mm. It needs a space before it, and its case does not matter.
  struct Case {
    const char* text;
    int nUnit;
    bool bTaken;
    double dMm;
  } const cases[] = {
      {"12,7", 3, true, 12700},   {"12.7", 3, true, 12700},    {" 12,7 m ", 3, true, 12700},
      {"0 cm", 1, true, 0},       {"2,5 CM", 1, true, 25},     {"1e3", 0, true, 1000},
      {"-3", 0, true, -3},        {"0,0001", 0, true, 0.0001}, {"7 inch", 0, true, 7},
      {"0.00159.2", 0, false, 0}, {"4,5,6", 0, false, 0},      {"1,000.5", 0, false, 0},
      {"12 m 3", 3, false, 0},    {"12m", 3, false, 0},        {"12 parsecs", 0, false, 0},
      {"", 0, false, 0},          {"  ", 0, false, 0},         {"abc", 0, false, 0},
      {",", 0, false, 0},         {"1e", 0, false, 0},         {"inf", 0, false, 0},
      {"0x10", 0, false, 0},      {"1e999", 0, false, 0},      {"- 3", 0, false, 0},
  };
  for (const Case& c : cases) {
    // No accepted case yields -1, so finding it afterwards proves that a refusal did not write to
    // the output.
    double dMm = -1.0;
    EXPECT_EQ(c.bTaken, ParseTypedDistance(c.text, c.nUnit, &dMm)) << c.text;
    EXPECT_DOUBLE_EQ(c.bTaken ? c.dMm : -1.0, dMm) << c.text << (c.bTaken ? "" : ": left alone");
  }
  double dMm = -1.0;
  EXPECT_FALSE(ParseTypedDistance(nullptr, 0, &dMm));
}

// Numbers the dialogs show to be typed back: the "Decimals" setting's form without grouping.
TEST_F(UnitsTest, TypableValuesReadBack) {
  EXPECT_STREQ("127", FormatTypableValue(127.48));
  m_settings.m_bDecimals = TRUE;
  EXPECT_STREQ("127,48", FormatTypableValue(127.48));
  double dMm = 0;
  // Decimals must still be on here, or 1234.5 would be shown as a whole number and not read back
  // equal.
  ASSERT_TRUE(ParseTypedDistance(FormatTypableValue(1234.5), 0, &dMm));
  EXPECT_DOUBLE_EQ(1234.5, dMm);
}

TEST_F(UnitsTest, SpinStepFollowsUnitAndDecimals) {
  struct Case {
    int nUnit;
    BOOL bDecimals;
    int nStep;
  } const cases[] = {{0, FALSE, 1}, {3, FALSE, 1000}, {3, TRUE, 10}, {7, FALSE, 305}, {9, TRUE, 16093}};
  for (const Case& c : cases) {
    m_settings.m_nUnit = c.nUnit;
    m_settings.m_bDecimals = c.bDecimals;
    EXPECT_EQ(c.nStep, GetUnitStep()) << c.nUnit;
  }
}

TEST_F(UnitsTest, BaseValuesBecomeTrueMillimetres) {
  // A raster at 254 dpi: 1000 pixels are 100 mm of sheet, 10 m of a 1 : 100 object.
  EXPECT_DOUBLE_EQ(10000.0, BaseToTrueMm(1000, 1.0, 100.0, 0, 254));
  // The same sheet stored as 1 : 0.1 in metres.
  EXPECT_NEAR(10000.0, BaseToTrueMm(1000, 1.0, 0.1, 3, 254), 1e-9);
  // A drawing counts in its own units.
  EXPECT_DOUBLE_EQ(500.0, BaseToTrueMm(5, 1.0, 100.0, 0));
  // The scale and resolution count twice for an area: a million pixels of 0.1 x 0.1 mm are 1e4 mm²
  // of sheet, times 100 x 100 for the object.
  EXPECT_DOUBLE_EQ(100.0 * 100.0 * 1e4, BaseAreaToTrueMm2(1000 * 1000, 1.0, 100.0, 0, 254));
  EXPECT_DOUBLE_EQ(4e6, BaseAreaToTrueMm2(4, 1.0, 1.0, 3));
}

TEST_F(UnitsTest, TrueMillimetresBackToBase) {
  // 100 mm * 400 / 25.4 is 1574.8 pixels, rounded to the nearest whole one.
  EXPECT_EQ(1575, TrueMmToBase(100, 1.0, 1.0, 0, 400));
  EXPECT_EQ(1000, TrueMmToBase(10000, 1.0, 100.0, 0, 254));
  // Leaving the resolution out means drawing units, so 10000 / 100 stays 100. That differs from
  // passing a resolution of 0, which gives 0.
  EXPECT_EQ(100, TrueMmToBase(10000, 1.0, 100.0, 0));
  // A resolution or first number of 0 from a damaged file gives 0, not an undefined cast.
  EXPECT_EQ(0, TrueMmToBase(100, 1.0, 1.0, 0, 0));
  // The scale's second number is the divisor on the way back, so a 0 there has to be caught too.
  EXPECT_EQ(0, TrueMmToBase(100, 1.0, 0.0, 0));
  EXPECT_EQ(0, TrueMmToBase(100, 0.0, 1.0, 0, 400));
}

// Runs without the fixture, so it clears the settings itself. Unit -1 then has no setting to
// follow and falls back to mm, and 12.6 rounds to 13.
TEST(UnitsDefaultTest, NoSettingsMeansMillimetresAndWholeNumbers) {
  SetUnitSettings(nullptr);
  EXPECT_STREQ("13 mm", FormatLength(12.6, TRUE, -1));
}

}  // namespace
