// The stored field specifications: the form of one field value, the name list and the sections
// of the named specifications over an in-memory profile, and the rows of the specification grid.
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "CalsFieldSets.h"

namespace {

struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  }
};

// A profile as the application's: sections and keys ignore case, an empty value reads as a
// missing key.
class MemoryProfile : public CCalsProfile {
 public:
  CString GetString(const char* section, const char* key) override {
    auto it = m_values.find(std::string(section) + "/" + key);
    return it == m_values.end() ? CString() : CString(it->second.c_str());
  }
  void WriteString(const char* section, const char* key, const char* value) override {
    m_values[std::string(section) + "/" + key] = value;
  }
  // The non-empty values, "section/key=value", sorted.
  std::vector<std::string> Dump() const {
    std::vector<std::string> out;
    for (const auto& kv : m_values) {
      if (!kv.second.empty()) out.push_back(kv.first + "=" + kv.second);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  std::map<std::string, std::string, NoCaseLess> m_values;
};

struct ParseCase {
  const char* value;
  bool ok;
  int kind, start, length;
  const char* name;
  int editable;
  const char* def;
};

const ParseCase kParses[] = {
    {"2,1,20,Note|0|", true, 2, 1, 20, "Note", 0, ""},
    {"0,5,10,Title", true, 0, 5, 10, "Title", 1, ""},
    {"0,5,10,Title|1", false, 0, 0, 0, "", 0, ""},
    {"1,1,700,Long|1|", true, 1, 1, kCalsMaxFieldLength, "Long", 1, ""},
    {"1,1,512,Max|1|", true, 1, 1, 512, "Max", 1, ""},
    // Lengths beyond the narrow type: cut to the field range, never wrapped.
    {"1,1,-444651,Wrap|1|", true, 1, 1, 0, "Wrap", 1, ""},
    {"1,1,-5,Negative|1|", true, 1, 1, 0, "Negative", 1, ""},
    {"1,1,99999999999999999999999,Huge|1|", true, 1, 1, kCalsMaxFieldLength, "Huge", 1, ""},
    {"3,2,8,Class, sheet|1|A|B,C", true, 3, 2, 8, "Class, sheet", 1, "A|B,C"},
    {"x,y,z,Text|2|", true, 0, 0, 0, "Text", 2, ""},
    {"0,5", false, 0, 0, 0, "", 0, ""},
    {"0,5,10", false, 0, 0, 0, "", 0, ""},
    {"", false, 0, 0, 0, "", 0, ""},
};

TEST(CalsSpecField, StoredValues) {
  for (const ParseCase& c : kParses) {
    CalsField f;
    f.strName = "untouched";
    ASSERT_EQ(CalsParseField(c.value, &f), c.ok) << c.value;
    if (!c.ok) {
      EXPECT_STREQ(f.strName, "untouched") << c.value;
      continue;
    }
    EXPECT_EQ(f.nKind, c.kind) << c.value;
    EXPECT_EQ(f.nStart, c.start) << c.value;
    EXPECT_EQ(f.nLength, c.length) << c.value;
    EXPECT_STREQ(f.strName, c.name) << c.value;
    EXPECT_EQ(f.bEditable, c.editable) << c.value;
    EXPECT_STREQ(f.strDefault, c.def) << c.value;
    // Written again it reads the same.
    CalsField again;
    ASSERT_TRUE(CalsParseField(CalsFormatField(f), &again)) << c.value;
    EXPECT_STREQ(CalsFormatField(again), CalsFormatField(f)) << c.value;
  }
  CalsField f;
  f.nKind = 2;
  f.nStart = 3;
  f.nLength = 12;
  f.strName = "Note";
  f.bEditable = 0;
  f.strDefault = "-";
  EXPECT_STREQ(CalsFormatField(f), "2,3,12,Note|0|-");
}

TEST(CalsSpecProfile, CreateEditDeleteAndTheBuiltIn) {
  MemoryProfile profile;
  CalsFieldList fields;
  ASSERT_TRUE(CalsLoadSpec(&profile, "<Default>", &fields));
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].nLength, 40);
  EXPECT_STREQ(fields[0].strName, "<Default>");
  EXPECT_TRUE(CalsLoadSpecNames(&profile).empty());

  CalsFieldList a(2), b(1);
  a[0].strName = "Id";
  a[0].nLength = 8;
  a[1].strName = "Note";
  a[1].nKind = 2;
  b[0].strName = "Class";
  CalsAppendSpecName(&profile, "Alpha");
  CalsStoreSpecFields(&profile, "Alpha", a);
  CalsAppendSpecName(&profile, "Beta");
  CalsStoreSpecFields(&profile, "Beta", b);
  EXPECT_EQ(profile.Dump(), (std::vector<std::string>{
                                "CALSHeaders/Header0=Alpha", "CALSHeaders/Header1=Beta",
                                "CALS_Alpha/Field1=0,1,8,Id|1|", "CALS_Alpha/Field2=2,1,0,Note|1|",
                                "CALS_Beta/Field1=0,1,0,Class|1|"}));

  // Editing to fewer fields leaves no stale field behind.
  CalsStoreSpecFields(&profile, "Alpha", b);
  ASSERT_TRUE(CalsLoadSpec(&profile, "Alpha", &fields));
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_STREQ(fields[0].strName, "Class");

  CalsDeleteSpec(&profile, "alpha");  // names compare ignoring case
  EXPECT_EQ(profile.Dump(), (std::vector<std::string>{"CALSHeaders/Header0=Beta",
                                                      "CALS_Beta/Field1=0,1,0,Class|1|"}));
}

TEST(CalsSpecProfile, AMalformedFieldFailsTheLoad) {
  MemoryProfile profile;
  profile.WriteString("CALS_Bad", "Field1", "0,1,8,Id|1|");
  profile.WriteString("CALS_Bad", "Field2", "0,5,10,Title|1");
  profile.WriteString("CALS_Gap", "Field1", "0,1,8,Id|1|");
  profile.WriteString("CALS_Gap", "Field3", "0,1,8,After|1|");
  CalsFieldList fields;
  EXPECT_FALSE(CalsLoadSpec(&profile, "Bad", &fields));
  EXPECT_TRUE(fields.empty());
  ASSERT_TRUE(CalsLoadSpec(&profile, "Gap", &fields));
  EXPECT_EQ(fields.size(), 1u);  // the list ends at the first empty value
}

TEST(CalsSpecProfile, NewNames) {
  const std::vector<CString> names = {"Alpha", "Beta"};
  const struct {
    const char* name;
    CalsNameCheck check;
  } kCases[] = {{"Gamma", kCalsNameOk},
                {"<Mine>", kCalsNameBuiltIn},
                {"ALPHA", kCalsNameExists},
                {"beta", kCalsNameExists},
                {"<default>", kCalsNameBuiltIn}};
  for (const auto& c : kCases) EXPECT_EQ(CalsCheckNewName(c.name, names), c.check) << c.name;
}

CalsSpecRow Row(const char* active, const char* name, const char* kind, const char* start,
                const char* length, const char* edit = "1", const char* def = "") {
  return CalsSpecRow{active, name, kind, start, length, edit, def};
}

TEST(CalsSpecGrid, ActiveRowsComeBackOrderedByKindAndStart) {
  std::vector<CalsSpecRow> rows = {
      Row("1", "Class", "3", "1", "10"),
      Row("0", "Off", "0", "1", "5"),
      Row("1", "Late", "0", "20", "4"),
      Row("", "Blank", "0", "1", "5"),
      Row("1", "Early", "0", "2", "6", "0", "toolong"),
      Row("1", "Note", "2", "1", "20"),
      Row("x", "Text", "0", "1", "5"),
  };
  // The last row of the grid takes part like every other.
  rows.push_back(Row("1", "LastRow", "1", "1", "3"));
  CalsFieldList fields = CalsFieldsFromRows(rows);
  std::vector<std::string> order;
  for (const CalsField& f : fields) order.push_back((const char*)f.strName);
  EXPECT_EQ(order, (std::vector<std::string>{"Early", "Late", "LastRow", "Note", "Class"}));
  EXPECT_STREQ(fields[0].strDefault, "toolon");  // cut to the field's length of 6
  EXPECT_EQ(fields[0].bEditable, 0);
  EXPECT_EQ(fields[4].nKind, 3);
  // What the grid shows for a field reads back as that field.
  CalsFieldList again = CalsFieldsFromRows({CalsRowFromField(fields[4])});
  ASSERT_EQ(again.size(), 1u);
  EXPECT_STREQ(CalsFormatField(again[0]), CalsFormatField(fields[4]));
}

TEST(CalsSpecGrid, ANameWithABarCannotBeStored) {
  // Stored, "A|B" would read back as the name "A" with the flag and default taken from "B".
  const std::vector<CalsSpecRow> rows = {Row("0", "Off|bar", "0", "1", "5"),
                                         Row("1", "Good, name", "0", "1", "5"),
                                         Row("1", "A|B", "0", "2", "5", "1", "x")};
  EXPECT_EQ(CalsFindUnstorableName(rows), 2);
  EXPECT_EQ(CalsFindUnstorableName({rows[0], rows[1]}), -1);
  CalsField parsed;
  ASSERT_TRUE(CalsParseField(CalsFormatField(CalsFieldsFromRows({rows[1]})[0]), &parsed));
  EXPECT_STREQ(parsed.strName, "Good, name");
}

}  // namespace
