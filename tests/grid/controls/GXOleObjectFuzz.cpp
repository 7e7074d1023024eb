// Arbitrary bytes as the OLE object of a cell: the header read, the ProgID and the stream's place
// checked against the bytes.
#include "GXOleObjectData.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CString sProgId;
  size_t nOffset = 0, nSize = 0;
  if (GXReadOleObjectData(data, size, sProgId, nOffset, nSize) && nOffset + nSize > size)
    __builtin_trap();
  return 0;
}
