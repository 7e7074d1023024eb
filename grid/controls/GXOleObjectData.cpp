// The byte format of an OLE object kept in a cell.
#include "GXOleObjectData.h"

#include <algorithm>
#include <cstring>

namespace {

// Packs two names and an OLE 1 stream into one byte array and finds the ProgID and the stream in
// it again. The writer puts header, user type name, ProgID, stream and trailer back to back. The
// reader takes only the ProgID's length and offset from the header, and treats everything between
// the ProgID's end and the last four bytes as the stream.
const WORD kSignature = 0x1C15;
const WORD kHeaderSize = 20;
const DWORD kEmbedded = 2;
const size_t kTrailerSize = 4;

// Low byte first, whatever the byte order of the machine: 0x1C15 is stored as 15 1C.
void PutWord(std::vector<BYTE>& b, size_t nAt, WORD n) {
  b[nAt] = (BYTE)(n & 0xFF);
  b[nAt + 1] = (BYTE)(n >> 8);
}

WORD GetWord(const BYTE* p) { return (WORD)(p[0] | (p[1] << 8)); }

}  // namespace

std::vector<BYTE> GXMakeOleObjectData(const CString& sUserType, const CString& sProgId, const BYTE* pStream,
                                      size_t nStream) {
  // The names' lengths (with their NULs) and the ProgID's offset are 16-bit words.
  const size_t nName = std::min<size_t>((size_t)sUserType.GetLength(), 0x7FFF) + 1;
  const size_t nClass = std::min<size_t>((size_t)sProgId.GetLength(), 0x7FFF) + 1;
  if (pStream == nullptr)
    nStream = 0;
  // Zero-filled, so the names' NULs, the trailer and the unset header bytes need no writing. Names
  // of 5 and 3 characters with a 10-byte stream give 20 + 6 + 4 + 10 + 4 = 44 bytes, with the
  // ProgID at 26 and the stream at 30.
  std::vector<BYTE> b(kHeaderSize + nName + nClass + nStream + kTrailerSize, 0);
  PutWord(b, 0, kSignature);
  PutWord(b, 2, kHeaderSize);
  b[4] = (BYTE)kEmbedded;
  PutWord(b, 8, (WORD)nName);
  PutWord(b, 10, (WORD)nClass);
  PutWord(b, 12, kHeaderSize);
  PutWord(b, 14, (WORD)(kHeaderSize + nName));
  PutWord(b, 16, 0xFFFF);
  PutWord(b, 18, 0xFFFF);
  std::memcpy(&b[kHeaderSize], (LPCTSTR)sUserType, nName - 1);
  std::memcpy(&b[kHeaderSize + nName], (LPCTSTR)sProgId, nClass - 1);
  if (nStream > 0)
    std::memcpy(&b[kHeaderSize + nName + nClass], pStream, nStream);
  return b;
}

BOOL GXReadOleObjectData(const BYTE* pBytes, size_t nSize, CString& sProgId, size_t& nStreamOffset,
                         size_t& nStreamSize) {
  sProgId.Empty();
  nStreamOffset = nStreamSize = 0;
  if (pBytes == nullptr || nSize < kHeaderSize + kTrailerSize || GetWord(pBytes) != kSignature)
    return FALSE;
  const size_t nClass = GetWord(pBytes + 10), nClassAt = GetWord(pBytes + 14);
  const size_t nEnd = nSize - kTrailerSize;
  // A ProgID that ends exactly at nEnd is accepted and leaves a stream of size 0.
  if (nClass == 0 || nClassAt < kHeaderSize || nClassAt + nClass > nEnd)
    return FALSE;
  // The ProgID ends at its NUL, or at its length when the NUL is missing.
  const BYTE* pClass = pBytes + nClassAt;
  const void* pNul = std::memchr(pClass, 0, nClass);
  const size_t nText = pNul != nullptr ? (size_t)(static_cast<const BYTE*>(pNul) - pClass) : nClass;
  sProgId = CString(reinterpret_cast<const char*>(pClass), (int)nText);
  nStreamOffset = nClassAt + nClass;
  nStreamSize = nEnd - nStreamOffset;
  return TRUE;
}
