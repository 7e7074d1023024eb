// An in-memory profile for the named layer lists: sections of keys, as the program's profile
// holds them.
#pragma once

#include <cstdlib>
#include <map>
#include <string>

#include "vector/model/LayerList.h"

// Sections and keys are matched here by exact case, so finding lists and layers in any case is
// left to the lists.
class MemoryStore : public LayerListStore {
 public:
  // The fallback is for a missing key only; a value that is not a number gives 0 through atoi.
  int GetInt(const char* section, const char* key, int fallback) override {
    ++key_reads;
    auto v = Find(section, key);
    return v ? std::atoi(v->c_str()) : fallback;
  }
  CString GetString(const char* section, const char* key) override {
    ++key_reads;
    auto v = Find(section, key);
    return v ? CString(v->c_str()) : CString();
  }
  void WriteString(const char* section, const char* key, const char* value) override {
    ++key_writes;
    // A null value deletes the key, while an empty string is stored as a value.
    if (value)
      sections[section][key] = value;
    else
      sections[section].erase(key);
  }
  void GetSection(const char* section, CMapStringToString& keys) override {
    keys.RemoveAll();
    ++section_reads;
    auto s = sections.find(section);
    if (s == sections.end()) return;
    for (const auto& k : s->second) {
      CString key = k.first.c_str();
      // Callers get the keys in capitals, "Lay1" as "LAY1", and must look them up that way; the
      // stored keys keep their case.
      key.MakeUpper();
      keys.SetAt(key, k.second.c_str());
    }
  }
  void WriteSection(const char* section, const CStringArray& keysAndValues) override {
    ++section_writes;
    // The old section goes first, so keys absent from the new array do not survive. The array
    // alternates key and value, and an odd last entry is ignored.
    sections.erase(section);
    for (int i = 0; i + 1 < keysAndValues.GetSize(); i += 2)
      sections[section][(const char*)keysAndValues.GetData()[i]] = (const char*)keysAndValues.GetData()[i + 1];
  }
  CString DescriptionFile() override { return description_file.c_str(); }

  // Leaves the counters alone, so a test can look without disturbing them.
  const std::string* Find(const char* section, const char* key) const {
    auto s = sections.find(section);
    if (s == sections.end()) return nullptr;
    auto k = s->second.find(key);
    return k == s->second.end() ? nullptr : &k->second;
  }
  std::map<std::string, std::map<std::string, std::string>> sections;
  std::string description_file;
  // What the lists asked of the profile: a key at a time, or a section at a time.
  int key_reads = 0, key_writes = 0, section_reads = 0, section_writes = 0;
};
