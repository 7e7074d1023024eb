// DWGLayer.lst as any bytes: parsed into descriptions and looked up, never read past its end.
#include <cstddef>
#include <cstdint>

#include "vector/model/LayerList.h"

namespace {

// Holds no profile at all: integer reads give the caller's fallback, string and section reads come
// back empty, and writes are dropped, so the results vary with the input bytes alone.
class NoStore : public LayerListStore {
 public:
  int GetInt(const char*, const char*, int fallback) override { return fallback; }
  CString GetString(const char*, const char*) override { return CString(); }
  void WriteString(const char*, const char*, const char*) override {}
  void GetSection(const char*, CMapStringToString& keys) override { keys.RemoveAll(); }
  void WriteSection(const char*, const CStringArray&) override {}
  CString DescriptionFile() override { return CString(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NoStore store;
  CLayerList lists(store);
  CMapStringToString map;
  lists.ParseDescriptions(reinterpret_cast<const char*>(data), size, &map);
  // The same bytes are parsed twice: the local map supplies the keys to ask for, and the lists
  // hold the descriptions that are searched. The length goes along because the input has no
  // closing zero.
  lists.SetDescriptions(reinterpret_cast<const char*>(data), size);
  POSITION pos = map.GetStartPosition();
  while (pos) {
    CString key, value;
    map.GetNextAssoc(pos, key, value);
    lists.GetDescription(key);
  }
  return 0;
}
