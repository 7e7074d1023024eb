// The dictionary entry index (dict_index.h). The names come from files, so both maps hash them
// under the process's key (framework/KeyedHash.h): no file can send its names to one bucket.
#include "toolkit/core/dict_index.h"

#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#include "framework/KeyedHash.h"
#include "toolkit/core/blob.h"
#include "toolkit/core/drawing.h"
#include "toolkit/core/object.h"

namespace {

constexpr uint32_t kWalked = 8;

struct OneDictionary {
  uint32_t entry_count;  // what the index was built from, checked at each look-up
  int32_t stored_size;
  std::unordered_map<std::string, TkHandle, CKeyedHasher> exact;
  std::unordered_map<std::string, TkHandle, CKeyedHasher> folded;  // by the folded name
};

std::string fold(const char* name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

// By the dictionary's entries blob, which a dictionary keeps until it is replaced or deleted.
struct TkDictIndexes {
  std::unordered_map<const TkBlob*, OneDictionary> dictionaries;
};

namespace {

// The index of the dictionary's entries, built now when it is not yet; null without memory.
const OneDictionary* index_of(TkDrawing* drawing, const TkDictionaryData* dictionary) {
  if (!drawing->dict_indexes) drawing->dict_indexes = new TkDictIndexes;
  auto& all = drawing->dict_indexes->dictionaries;
  const int32_t stored_size = blob_stored_size(dictionary->entries);
  auto at = all.find(dictionary->entries);
  if (at != all.end() && at->second.entry_count == dictionary->entry_count &&
      at->second.stored_size == stored_size)
    return &at->second;
  if (at != all.end()) all.erase(at);
  TkBlob* r = blob_open_read(dictionary->entries);
  if (!r) return nullptr;
  OneDictionary& one = all[dictionary->entries];
  one.entry_count = dictionary->entry_count;
  one.stored_size = stored_size;
  // The walk's own bounds: the count from the file, and the blob's length.
  static TkDictEntry e;
  try {
    for (uint32_t i = 0; i < dictionary->entry_count && tk_dict_entry_read(r, &e); ++i) {
      one.exact.emplace(e.name, e.object);  // the first of a name stays
      one.folded.emplace(fold(e.name), e.object);
    }
  } catch (const std::bad_alloc&) {
    blob_close(r);
    throw;
  }
  blob_close(r);
  return &one;
}

}  // namespace

int16_t tk_dict_index_find(TkDrawing* drawing, const TkDictionaryData* dictionary,
                           const char* name, bool folded, TkHandle* object, int16_t* found) {
  *found = 0;
  // A few entries are found as quickly by the walk, without the index's memory: a drawing may
  // give each of its entities an extension dictionary of one entry.
  if (!drawing || !dictionary->entries || dictionary->entry_count <= kWalked) return 0;
  try {
    const OneDictionary* one = index_of(drawing, dictionary);
    if (!one) return 0;
    const auto& map = folded ? one->folded : one->exact;
    auto at = map.find(folded ? fold(name) : std::string(name));
    if (at != map.end()) {
      *object = at->second;
      *found = 1;
    }
    return 1;
  } catch (const std::bad_alloc&) {
    tk_dict_index_free(drawing);
    return 0;
  }
}

void tk_dict_index_forget(TkDrawing* drawing) {
  if (drawing->dict_indexes) drawing->dict_indexes->dictionaries.clear();
}

void tk_dict_index_free(TkDrawing* drawing) {
  delete drawing->dict_indexes;
  drawing->dict_indexes = nullptr;
}
