// libFuzzer target: arbitrary bytes as a CALS header whose fields are shown and written back, and
// as a stored field value.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CalsHeader.h"
#include "CalsFieldSets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first bytes of the input pick a field, the rest are the header; an exact copy of the
  // header so that reading past it is caught by the sanitizer.
  if (size < 6) return 0;
  CalsField field;
  field.nKind = (int16_t)(data[0] % 5);
  field.nStart = (int16_t)(data[1] | (data[2] << 8));
  field.nLength = (int16_t)(data[3] | (data[4] << 8));
  std::vector<uint8_t> header(data + 5, data + size);
  header.resize(kCalsHeaderBytes, ' ');
  std::vector<uint8_t> exact(header);
  CString text;
  if (CalsReadField(exact.data(), field, &text)) {
    std::vector<uint8_t> out(kCalsHeaderBytes);
    CalsRebuildHeader(exact.data(), {field}, {text + "x"}, {text}, out.data());
  }
  // The same bytes as one stored value (up to the first zero byte).
  std::string value(reinterpret_cast<const char*>(data), size);
  value.resize(std::strlen(value.c_str()));
  CalsField parsed;
  if (CalsParseField(CString(value.c_str()), &parsed) && parsed.nLength > kCalsMaxFieldLength)
    __builtin_trap();
  return 0;
}
