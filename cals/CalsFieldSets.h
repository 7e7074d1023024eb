// The named field specifications of the CALS header editor: their form in the profile (section
// "CALSHeaders" lists the names, section "CALS_" + name holds the fields), reading, storing and
// deleting them, and turning the rows of the specification grid into an ordered field list.
// Portable: the profile comes through CCalsProfile, which the Windows side fills with the
// application's profile functions.
// Not for: the header bytes (CalsHeader.h), the dialogs.
#ifndef CALS_CALSFIELDSETS_H
#define CALS_CALSFIELDSETS_H

#include <vector>

#include "CalsHeader.h"

// The two profile calls the specifications need; a missing key reads as the empty text.
class CCalsProfile {
 public:
  virtual ~CCalsProfile() = default;
  virtual CString GetString(const char* section, const char* key) = 0;
  virtual void WriteString(const char* section, const char* key, const char* value) = 0;
};

// The longest field the grid accepts and a stored field may have; a longer stored one is shortened.
const int kCalsMaxFieldLength = 512;

// The built-in specification's name and its one field.
extern const char kCalsDefaultSpecName[];  // "<Default>"
CalsFieldList CalsDefaultFields();
// Built-in names begin with "<"; they are never stored, edited or deleted.
bool CalsIsBuiltInName(const CString& name);

// One stored field value: "%d,%d,%d," kind, start and length, the name, "|%d|" the editable flag,
// the default value. Parsing fails on a missing comma or a first "|" without a second.
CString CalsFormatField(const CalsField& field);
bool CalsParseField(const CString& value, CalsField* pField);

// The stored names in order, up to the first empty "Header%d" value.
std::vector<CString> CalsLoadSpecNames(CCalsProfile* pProfile);
// The fields stored under a name (the built-in fields for a built-in name); false when a value is
// malformed, and pFields is then empty.
bool CalsLoadSpec(CCalsProfile* pProfile, const CString& name, CalsFieldList* pFields);
// Replaces the fields stored under a name.
void CalsStoreSpecFields(CCalsProfile* pProfile, const CString& name, const CalsFieldList& fields);
// Appends a name to the stored list.
void CalsAppendSpecName(CCalsProfile* pProfile, const CString& name);
// Removes a specification: its fields and its name (compared ignoring case).
void CalsDeleteSpec(CCalsProfile* pProfile, const CString& name);

enum CalsNameCheck { kCalsNameOk, kCalsNameBuiltIn, kCalsNameExists };
// Whether a new specification may take the name, given the stored names.
CalsNameCheck CalsCheckNewName(const CString& name, const std::vector<CString>& names);

// The seven texts of one row of the specification grid, in column order.
struct CalsSpecRow {
  CString strActive, strName, strKind, strStart, strLength, strEditable, strDefault;
};
// The fields of the active rows (a nonzero "Active" number), ordered by kind and, within a kind,
// by start; a default value longer than its field is cut to the field's length.
CalsFieldList CalsFieldsFromRows(const std::vector<CalsSpecRow>& rows);
// The first active row whose name holds a "|" (the stored form ends a name there, so the field
// would read back wrong), or -1.
int CalsFindUnstorableName(const std::vector<CalsSpecRow>& rows);
// The texts the grid shows for a field (the inverse of the above for one active row).
CalsSpecRow CalsRowFromField(const CalsField& field);

#endif  // CALS_CALSFIELDSETS_H
