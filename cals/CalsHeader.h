// The fields of a CALS raster file's 2048-byte text header as the header editor shows and writes
// them: where a field of a kind lies, the text shown for it, and the header rebuilt from the texts
// the user left in the grid. Portable: the dialog reads and writes the file, this only moves bytes.
// Not for: the density and orientation records the raster object reads (app/RasterCals.h), the
// stored field specifications (CalsFieldSets.h).
#ifndef CALS_CALSHEADER_H
#define CALS_CALSHEADER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Str.h"

enum : size_t { kCalsHeaderBytes = 2048 };

// One field of a specification: which part of the header it occupies and how it is shown.
struct CalsField {
  int16_t nKind = 0;    // 0 "SRCDOC", 1 "DSTDOC", 2 "NOTES", 3 "DOCCLS"
  int16_t nStart = 1;   // 1-based within the kind's value part
  int16_t nLength = 0;  // bytes
  CString strName;      // the row header in the editor
  uint8_t bEditable = 1;
  CString strDefault;  // shown when the header holds nothing there
};
typedef std::vector<CalsField> CalsFieldList;

// Byte position of the value part of a kind's record; -1 for a kind that is none of the four.
int CalsKindBase(int nKind);

// The bytes of the header that a field covers, clipped to the header: a field reaching past the
// 2048 bytes (start and length come from the profile) covers only what lies inside. False for an
// invalid kind; an empty span is a valid field that shows and stores nothing.
bool CalsFieldSpan(const CalsField& field, size_t* pnOffset, size_t* pnCount);

// The text the editor shows for a field: what the file holds there, trimmed on both sides ("NONE"
// included: it is what the file says). Where the file holds only blanks and the field has a
// default value, the default value, and *pbDefault (when given) tells so: the editor marks such a
// text as one the file does not hold. False for an invalid kind.
bool CalsReadField(const uint8_t* header, const CalsField& field, CString* pText,
                   bool* pbDefault = nullptr);

// Puts a field's text into the header: trailing blanks dropped, blank-padded or cut to the field's
// length, clipped to the header. False for an invalid kind (nothing changes).
bool CalsWriteField(uint8_t* header, const CalsField& field, const CString& text);

// The header the editor writes back: a copy of the bytes on disk with every field whose text the
// user changed (text differs from what was shown) put in. A field left as shown keeps its bytes,
// so a "NONE" marker or an empty field that shows its default value is not rewritten (to write a
// shown default, the caller passes the file's own empty text as what was shown). False, with
// out untouched, when a field has an invalid kind or the lists are of different lengths.
bool CalsRebuildHeader(const uint8_t* disk, const CalsFieldList& fields,
                       const std::vector<CString>& texts, const std::vector<CString>& shown,
                       uint8_t* out);

// Reads the first 2048 bytes of a file (opened for reading, shared); false when it cannot be
// opened or is shorter.
bool CalsReadHeaderFile(const char* pszPath, uint8_t* header);

enum CalsSaveResult {
  kCalsSaveUnchanged,    // no field changed, the file was not touched
  kCalsSaveWritten,      // the changed header was written back in place
  kCalsSaveNoHeader,     // the file cannot be read or is shorter than a header
  kCalsSaveBadField,     // a field of an invalid kind: nothing written
  kCalsSaveCannotWrite,  // the file cannot be opened or written for the change
};
// Rebuilds the header of a file from the texts (as CalsRebuildHeader) and writes the 2048 bytes
// back only when they differ from the bytes on disk.
CalsSaveResult CalsSaveHeaderFile(const char* pszPath, const CalsFieldList& fields,
                                  const std::vector<CString>& texts,
                                  const std::vector<CString>& shown);

// The pattern the walk searches: the folder, one separator unless it ends in one, "*." and the
// extension.
CString CalsSearchPattern(const CString& folder, const CString& extension);

#endif  // CALS_CALSHEADER_H
