// The field specifications in the profile and from the specification grid.
#include "CalsFieldSets.h"

#include <cstdlib>
#include <utility>

// The leading '<' is what CalsIsBuiltInName tests, so CalsLoadSpec answers this name from
// CalsDefaultFields and never looks it up in the profile.
const char kCalsDefaultSpecName[] = "<Default>";

namespace {

const char kNamesSection[] = "CALSHeaders";

// The underscore keeps these sections apart from kNamesSection: a specification called "Headers"
// is stored in "CALS_Headers", not in "CALSHeaders".
CString SpecSection(const CString& name) { return CString("CALS_") + name; }

CString Key(const char* format, int n) {
  CString key;
  key.Format(format, n);
  return key;
}

// Empties "Field1".. of a section up to the first empty one.
void ClearFields(CCalsProfile* pProfile, const CString& section) {
  // Fields are numbered from 1, specification names from 0. Stopping at the first empty value
  // matches CalsLoadSpec, which would not read beyond it either.
  for (int i = 1;; ++i) {
    CString key = Key("Field%d", i);
    if (pProfile->GetString(section, key).IsEmpty()) break;
    pProfile->WriteString(section, key, "");
  }
}

// Empties the name list and returns what it held.
std::vector<CString> TakeNames(CCalsProfile* pProfile) {
  // The names must be read before they are blanked. Blanking all of them lets WriteNames store a
  // shorter list: after three names become two, Header2 stays empty and ends the list.
  std::vector<CString> names = CalsLoadSpecNames(pProfile);
  for (size_t i = 0; i < names.size(); ++i)
    pProfile->WriteString(kNamesSection, Key("Header%d", (int)i), "");
  return names;
}

void WriteNames(CCalsProfile* pProfile, const std::vector<CString>& names) {
  for (size_t i = 0; i < names.size(); ++i)
    pProfile->WriteString(kNamesSection, Key("Header%d", (int)i), names[i]);
}

// A stored length outside 0..kCalsMaxFieldLength is cut to that range before it is narrowed, so
// a hand-edited profile can never wrap round to a length longer than a header field may be.
int16_t ClampLength(const char* text) {
  // The range is applied while the value is still a long: 70000 becomes 512, where narrowing first
  // would give 4464. Text without a number gives 0.
  const long n = std::strtol(text, nullptr, 10);
  return (int16_t)(n < 0 ? 0 : n > kCalsMaxFieldLength ? kCalsMaxFieldLength : n);
}

// An exchange sort over a range of the list by a key; a swap moves whole fields.
template <typename Key>
void ExchangeSort(CalsFieldList* pFields, size_t first, size_t end, Key key) {
  // After each pass the smallest remaining key stands at i. Equal keys may change their order: 2a,
  // 2b, 1 comes out as 1, 2b, 2a.
  for (size_t i = first; i < end; ++i) {
    for (size_t j = i + 1; j < end; ++j) {
      if (key((*pFields)[j]) < key((*pFields)[i])) std::swap((*pFields)[i], (*pFields)[j]);
    }
  }
}

}  // namespace

CalsFieldList CalsDefaultFields() {
  CalsField field;
  field.nKind = 0;
  field.nStart = 1;
  field.nLength = 40;
  field.strName = kCalsDefaultSpecName;
  field.bEditable = 1;
  return CalsFieldList{field};
}

// An empty name is not built in, so callers that edit or delete a specification test for it
// separately.
bool CalsIsBuiltInName(const CString& name) { return !name.IsEmpty() && name[0] == '<'; }

// Kind 1, start 5, length 20, name "Title", editable, default "NONE" gives "1,5,20,Title|1|NONE".
// The commas are written even when the texts are empty, so a stored field is never mistaken for
// the empty value that ends the list.
CString CalsFormatField(const CalsField& field) {
  CString value;
  value.Format("%d,%d,%d,", field.nKind, field.nStart, field.nLength);
  CString flag;
  flag.Format("|%d|", field.bEditable);
  return value + field.strName + flag + field.strDefault;
}

bool CalsParseField(const CString& value, CalsField* pField) {
  int commas[3];
  int from = 0;
  // Only the first three commas separate; later ones belong to the name or the default value.
  for (int& at : commas) {
    at = value.Find(',', from);
    if (at < 0) return false;
    from = at + 1;
  }
  CalsField field;
  field.nKind = (int16_t)std::atoi(value.Left(commas[0]));
  field.nStart = (int16_t)std::atoi(value.Mid(commas[0] + 1, commas[1] - commas[0] - 1));
  field.nLength = ClampLength(value.Mid(commas[1] + 1, commas[2] - commas[1] - 1));
  CString rest = value.Mid(commas[2] + 1);
  const int bar = rest.Find('|');
  // Without a bar the rest is all name, and the flag and default value keep the initial values of
  // CalsField: editable, no default.
  if (bar < 0) {
    field.strName = rest;
  } else {
    // The default value is everything after the second bar, so it may hold bars itself, which a
    // name cannot.
    const int bar2 = rest.Find('|', bar + 1);
    if (bar2 < 0) return false;
    field.strName = rest.Left(bar);
    field.bEditable = (uint8_t)std::atoi(rest.Mid(bar + 1, bar2 - bar - 1));
    field.strDefault = rest.Mid(bar2 + 1);
  }
  *pField = field;
  // The result is copied out only here, so a failed parse leaves the caller's field as it was.
  return true;
}

std::vector<CString> CalsLoadSpecNames(CCalsProfile* pProfile) {
  std::vector<CString> names;
  for (int i = 0;; ++i) {
    CString name = pProfile->GetString(kNamesSection, Key("Header%d", i));
    if (name.IsEmpty()) break;
    names.push_back(name);
  }
  return names;
}

bool CalsLoadSpec(CCalsProfile* pProfile, const CString& name, CalsFieldList* pFields) {
  pFields->clear();
  if (CalsIsBuiltInName(name)) {
    *pFields = CalsDefaultFields();
    return true;
  }
  const CString section = SpecSection(name);
  for (int i = 1;; ++i) {
    CString value = pProfile->GetString(section, Key("Field%d", i));
    // This is also the way out for a name with nothing stored: true, with an empty list.
    if (value.IsEmpty()) return true;
    CalsField field;
    // One malformed value discards the fields already read, so a caller never works with part of a
    // specification.
    if (!CalsParseField(value, &field)) {
      pFields->clear();
      return false;
    }
    pFields->push_back(field);
  }
}

void CalsStoreSpecFields(CCalsProfile* pProfile, const CString& name, const CalsFieldList& fields) {
  const CString section = SpecSection(name);
  // Without this, storing three fields over five would leave Field4 and Field5 to be read as part
  // of the new set.
  ClearFields(pProfile, section);
  for (size_t i = 0; i < fields.size(); ++i) {
    pProfile->WriteString(section, Key("Field%d", (int)i + 1), CalsFormatField(fields[i]));
  }
}

// Duplicates are not looked for here; the caller asks CalsCheckNewName first.
void CalsAppendSpecName(CCalsProfile* pProfile, const CString& name) {
  std::vector<CString> names = TakeNames(pProfile);
  names.push_back(name);
  WriteNames(pProfile, names);
}

void CalsDeleteSpec(CCalsProfile* pProfile, const CString& name) {
  ClearFields(pProfile, SpecSection(name));
  std::vector<CString> kept;
  // Writing the kept names back renumbers them from Header0, because a gap would hide every name
  // after it.
  for (const CString& other : TakeNames(pProfile)) {
    if (other.CompareNoCase(name) != 0) kept.push_back(other);
  }
  WriteNames(pProfile, kept);
}

// Case is ignored as in CalsDeleteSpec, which would otherwise remove two names differing only in
// case together.
CalsNameCheck CalsCheckNewName(const CString& name, const std::vector<CString>& names) {
  if (CalsIsBuiltInName(name)) return kCalsNameBuiltIn;
  if (name.CompareNoCase(kCalsDefaultSpecName) == 0) return kCalsNameExists;
  for (const CString& other : names) {
    if (other.CompareNoCase(name) == 0) return kCalsNameExists;
  }
  return kCalsNameOk;
}

namespace {
bool IsActiveRow(const CalsSpecRow& row) {
  return !row.strActive.IsEmpty() && std::atoi(row.strActive) != 0;
}
}  // namespace

// Inactive rows may hold a bar because CalsFieldsFromRows drops them. The index counts all rows
// from 0, so the dialog adds 1 for the grid row.
int CalsFindUnstorableName(const std::vector<CalsSpecRow>& rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (IsActiveRow(rows[i]) && rows[i].strName.Find('|') >= 0) return (int)i;
  }
  return -1;
}

CalsFieldList CalsFieldsFromRows(const std::vector<CalsSpecRow>& rows) {
  CalsFieldList fields;
  for (const CalsSpecRow& row : rows) {
    if (!IsActiveRow(row)) continue;
    CalsField field;
    field.strName = row.strName;
    field.nKind = (int16_t)std::atoi(row.strKind);
    field.nStart = (int16_t)std::atoi(row.strStart);
    field.nLength = ClampLength(row.strLength);
    field.bEditable = (uint8_t)std::atoi(row.strEditable);
    // The cut uses the clamped length: a row asking for 600 keeps at most 512 characters of its
    // default value.
    field.strDefault = field.nLength > 0 ? row.strDefault.Left(field.nLength) : CString();
    fields.push_back(field);
  }
  // Sorting by kind first makes each kind one run, which the loop below relies on. As (kind,
  // start), the rows (2,1), (0,9), (0,3) become (0,9), (0,3), (2,1) here and (0,3), (0,9), (2,1)
  // after it.
  ExchangeSort(&fields, 0, fields.size(), [](const CalsField& f) { return f.nKind; });
  // Within each run of one kind, by start.
  for (size_t first = 0; first < fields.size();) {
    size_t end = first;
    while (end < fields.size() && fields[end].nKind == fields[first].nKind) ++end;
    ExchangeSort(&fields, first, end, [](const CalsField& f) { return f.nStart; });
    first = end;
  }
  return fields;
}

CalsSpecRow CalsRowFromField(const CalsField& field) {
  CalsSpecRow row;
  row.strActive = "1";
  row.strName = field.strName;
  // Going through uint16_t shows a negative number unsigned: -1 appears as 65535, and
  // CalsFieldsFromRows narrows that back to -1 for kind and start.
  row.strKind.Format("%u", (unsigned)(uint16_t)field.nKind);
  row.strStart.Format("%u", (unsigned)(uint16_t)field.nStart);
  row.strLength.Format("%u", (unsigned)(uint16_t)field.nLength);
  row.strEditable.Format("%u", (unsigned)field.bEditable);
  row.strDefault = field.strDefault;
  return row;
}
