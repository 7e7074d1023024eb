// Moving header fields between the 2048 header bytes and the editor's texts.
#include "CalsHeader.h"

#include <cstring>

#include "Exception.h"
#include "File.h"

namespace {

// Zero bytes become blanks, so CalsReadField can trim them away and a zero-filled field counts as
// empty.
CString BytesText(const uint8_t* p, size_t n) {
  CString text;
  for (size_t i = 0; i < n; ++i) text += (char)(p[i] ? p[i] : ' ');
  return text;
}

}  // namespace

int CalsKindBase(int nKind) {
  switch (nKind) {
    case 0:
      return 10;
    case 1:
      return 138;
    case 2:
      return 1287;
    case 3:
      return 648;
    default:
      return -1;
  }
}

bool CalsFieldSpan(const CalsField& field, size_t* pnOffset, size_t* pnCount) {
  const int base = CalsKindBase(field.nKind);
  if (base < 0) return false;
  // Offsets count from 0 but nStart from 1, hence the -1. Kind 2, start 700, length 100 runs from
  // 1986 to 2086 and is clipped to 2048, leaving 62 bytes.
  long first = (long)base + field.nStart - 1;
  long end = first + (field.nLength > 0 ? field.nLength : 0);
  // The end is worked out before this clip, so bytes lost in front shorten the field instead of
  // shifting it.
  if (first < 0) first = 0;
  if (end > (long)kCalsHeaderBytes) end = (long)kCalsHeaderBytes;
  *pnOffset = (size_t)first;
  *pnCount = end > first ? (size_t)(end - first) : 0;
  return true;
}

bool CalsReadField(const uint8_t* header, const CalsField& field, CString* pText, bool* pbDefault) {
  size_t offset = 0, count = 0;
  if (!CalsFieldSpan(field, &offset, &count)) return false;
  CString text = BytesText(header + offset, count);
  text.TrimLeft();
  text.TrimRight();
  // A field with an empty span also has an empty text, so its default value is shown.
  const bool bDefault = text.IsEmpty() && !field.strDefault.IsEmpty();
  if (bDefault) text = field.strDefault;
  if (pbDefault) *pbDefault = bDefault;
  *pText = text;
  return true;
}

bool CalsWriteField(uint8_t* header, const CalsField& field, const CString& text) {
  size_t offset = 0, count = 0;
  if (!CalsFieldSpan(field, &offset, &count)) return false;
  CString value = text;
  // Only trailing blanks go; leading ones are written as typed. The padding wipes the old value:
  // "AB" in a field of 5 bytes stores "AB" and three blanks.
  value.TrimRight();
  const size_t have = (size_t)value.GetLength();
  for (size_t i = 0; i < count; ++i)
    header[offset + i] = i < have ? (uint8_t)value[(int)i] : (uint8_t)' ';
  return true;
}

bool CalsRebuildHeader(const uint8_t* disk, const CalsFieldList& fields,
                       const std::vector<CString>& texts, const std::vector<CString>& shown,
                       uint8_t* out) {
  if (texts.size() != fields.size() || shown.size() != fields.size()) return false;
  // All kinds are checked before the copy, which keeps out untouched on failure and means
  // CalsWriteField below cannot fail. Where changed fields overlap, the later one wins.
  for (const CalsField& field : fields) {
    if (CalsKindBase(field.nKind) < 0) return false;
  }
  std::memcpy(out, disk, kCalsHeaderBytes);
  for (size_t i = 0; i < fields.size(); ++i) {
    if (texts[i] != shown[i]) CalsWriteField(out, fields[i], texts[i]);
  }
  return true;
}

bool CalsReadHeaderFile(const char* pszPath, uint8_t* header) {
  CFile file;
  if (!file.Open(pszPath, CFile::modeRead | CFile::shareDenyNone)) return false;
  UINT got = 0;
  try {
    got = file.Read(header, (UINT)kCalsHeaderBytes);
  } catch (CException* e) {
    // MFC throws exceptions by pointer, so the handler must delete them.
    e->Delete();
    got = 0;
  }
  file.Abort();
  return got == kCalsHeaderBytes;
}

CalsSaveResult CalsSaveHeaderFile(const char* pszPath, const CalsFieldList& fields,
                                  const std::vector<CString>& texts,
                                  const std::vector<CString>& shown) {
  uint8_t disk[kCalsHeaderBytes];
  uint8_t header[kCalsHeaderBytes];
  if (!CalsReadHeaderFile(pszPath, disk)) return kCalsSaveNoHeader;
  if (!CalsRebuildHeader(disk, fields, texts, shown, header)) return kCalsSaveBadField;
  // A changed text can still give the same bytes, for instance when only trailing blanks were
  // added.
  if (std::memcmp(disk, header, kCalsHeaderBytes) == 0) return kCalsSaveUnchanged;
  CFile file;
  // Opening without modeCreate keeps the file's contents, so everything after the header stays in
  // place.
  if (!file.Open(pszPath, CFile::modeReadWrite | CFile::shareDenyNone)) return kCalsSaveCannotWrite;
  CalsSaveResult result = kCalsSaveWritten;
  try {
    file.SeekToBegin();
    file.Write(header, (UINT)kCalsHeaderBytes);
    // Close can throw as well, so it stands inside the try; Abort in the handler closes the file
    // without throwing.
    file.Close();
  } catch (CException* e) {
    e->Delete();
    file.Abort();
    result = kCalsSaveCannotWrite;
  }
  return result;
}

// "C:\in" and "cal" give "C:\in\*.cal". The pattern always holds a separator, and OnStart cuts at
// the last one to get the folder of the files it finds.
CString CalsSearchPattern(const CString& folder, const CString& extension) {
  CString pattern = folder;
  const int n = pattern.GetLength();
  if (n == 0 || (pattern[n - 1] != '\\' && pattern[n - 1] != '/')) pattern += '\\';
  return pattern + "*." + extension;
}
