// The name index against names made to collide: a symbol table of names that all share the
// hash an unkeyed index would give them costs a few compares per record, so a file cannot steer
// its look-ups into one probe run. Compares are counted through the drawing's count of compared
// names, so the test measures growth and not seconds.
#include "toolkit/core/name_index.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "drawing_fixture.h"
#include "records_support.h"
#include "toolkit/core/symtab.h"

namespace {

// 32-bit FNV-1a of a name with its letters upper-cased: what a name index keyed by a fixed
// hash would use, and what a file made to collide is made against.
uint32_t fnv1a_step(uint32_t state, unsigned char c) { return (state ^ c) * 16777619u; }

uint32_t fnv1a_run(uint32_t state, const std::string& piece) {
  for (unsigned char c : piece) state = fnv1a_step(state, c);
  return state;
}

// 2^pairs names of one FNV-1a value: for each position, two different six-character pieces
// that take the hash from the same state to the same state (a birthday search over pieces drawn
// from a fixed sequence, about a hundred thousand each), and every choice of one piece per
// position. Upper-case letters and digits only, so that no two names are equal without regard
// to case.
std::vector<std::string> colliding_names(int pairs) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  auto piece = [](uint64_t i) {
    uint64_t x = i * 0x9E3779B97F4A7C15ull;  // spreads consecutive numbers over all the pieces
    x ^= x >> 29;
    std::string p(6, ' ');
    for (char& c : p) {
      c = kAlphabet[x % 36];
      x /= 36;
    }
    return p;
  };
  uint32_t state = 2166136261u;
  std::vector<std::pair<std::string, std::string>> choices;
  for (int at = 0; at < pairs; ++at) {
    std::unordered_map<uint32_t, uint64_t> seen;
    for (uint64_t i = 0; i < 2000000; ++i) {
      const uint32_t end = fnv1a_run(state, piece(i));
      auto [it, fresh] = seen.emplace(end, i);
      if (!fresh && piece(it->second) != piece(i)) {
        choices.emplace_back(piece(it->second), piece(i));
        state = end;
        break;
      }
    }
    EXPECT_EQ(choices.size(), size_t(at + 1)) << "no two pieces met";
  }
  std::vector<std::string> names;
  for (uint32_t bits = 0; bits < (1u << choices.size()); ++bits) {
    std::string name;
    for (size_t at = 0; at < choices.size(); ++at)
      name += bits >> at & 1 ? choices[at].second : choices[at].first;
    names.push_back(name);
  }
  return names;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

class NameIndexTest : public records_test::StartedToolkit {};

// Layers and linetypes each at a small and a ten times larger size, every name of one fixed
// hash: each is looked for before it is added (as the readers do), then found again without
// regard to case. Ten times the names cost at most about fifteen times the compares; a probe
// run holding them all costs a hundred times.
TEST_F(NameIndexTest, NamesOfOneFixedHashCostFewComparesEach) {
  const std::vector<std::string> names = colliding_names(12);
  ASSERT_EQ(names.size(), 4096u);
  for (const std::string& name : names) ASSERT_EQ(fnv1a_run(2166136261u, name), fnv1a_run(2166136261u, names[0]));

  struct Case {
    const char* table;
    int16_t (*add)(TkDrawing*, const char* name, int i);
    int16_t (*find)(TkDrawing*, const char* name, TkHandle* h);
  } const cases[] = {
      {"layers",
       [](TkDrawing* d, const char* name, int i) {
         TkLayerRecord r;
         tk_init_layer_record(d, &r);
         std::strcpy(r.name, name);
         r.handle = TkHandle{{0, 0, 0, 0, 0, uint8_t(1 + (i >> 16)), uint8_t(i >> 8), uint8_t(i)}};
         return tk_layer_add(d, &r);
       },
       &tk_layer_find},
      {"linetypes",
       [](TkDrawing* d, const char* name, int i) {
         TkLinetypeRecord r;
         tk_init_ltype_record(&r);
         std::strcpy(r.name, name);
         r.handle = TkHandle{{0, 0, 0, 0, 0, uint8_t(1 + (i >> 16)), uint8_t(i >> 8), uint8_t(i)}};
         return tk_ltype_add(d, &r);
       },
       &tk_ltype_find},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    uint64_t steps[2] = {};
    const int sizes[2] = {300, 3000};
    for (int k = 0; k < 2; ++k) {
      records_test::BareDrawing d;
      TkHandle h{};
      for (int i = 0; i < sizes[k]; ++i) {
        ASSERT_EQ(c.find(d.get(), names[i].c_str(), &h), 0) << names[i];
        ASSERT_EQ(c.add(d.get(), names[i].c_str(), i), 1) << names[i];
      }
      for (int i = 0; i < sizes[k]; ++i) {
        ASSERT_EQ(c.find(d.get(), lower(names[i]).c_str(), &h), 1) << names[i];
        EXPECT_EQ(h.bytes[6] << 8 | h.bytes[7], i & 0xFFFF) << names[i];
      }
      steps[k] = d->name_steps;
    }
    EXPECT_LE(steps[1], 15 * steps[0] + 100)
        << steps[0] << " compares for " << sizes[0] << " names, " << steps[1] << " for " << sizes[1];
  }
}

}  // namespace
