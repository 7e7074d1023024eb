// Damaged drawings: every DWG and DXF of the shared test data (text and binary), opened again
// after one deterministic damage (a byte set to 0xFF or 0x00 or flipped in the middle of an
// entity of model space, of paper space, of a block or in its first bytes, of an object, the
// object map or the header; the file cut at 50% and at 90%). The open either refuses with an
// error number, or keeps what the damage did not touch:
// - damage inside one entity loses or changes at most that entity (with the parts of a complex
//   one), in its own place: every other place (model space, paper space, each block) keeps its
//   entities, kind by kind, and the damaged place keeps all its others (a block's, read as a
//   chain from its start, may lose those after the damaged one);
// - damage inside a non-graphical object, or in a bit-stream file's object map, loses no entity;
// - an entity lost, wherever the damage was, the drawing tells: it counts records passed over,
//   or ends the open with an error number. Only an entity changed in place (still there, its
//   values not the clean file's) goes without a word.
// Entities are compared by kind, colour and their first values (not by handle: older files get
// their handles from the seed, and one entity fewer moves all the later ones); entities of
// classes, whose records begin with pointers, by their handles.
// Each kind of damage runs at least once on each layout (DWG, text DXF, binary DXF) it applies to.
// Skipped where the test data is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/TestData.h"
#include "tests/toolkit/core/core_support.h"
#include "tests/toolkit/read/dxf_support.h"
#include "toolkit/core/blob.h"
#include "toolkit/core/error.h"
#include "toolkit/core/object.h"
#include "toolkit/core/state.h"
#include "toolkit/read/dwg13_file.h"
#include "toolkit/read/dwg_check.h"
#include "toolkit/write/crc16.h"

namespace {

// What a drawing holds, by where the entity stands ("model", "paper", "block NAME") and the
// entity's signature. Two blocks of one name (a file may have several layouts' blocks named
// alike) are told apart by their order: "block NAME #2".
using Holdings = std::map<std::string, std::multiset<std::string>>;

// The kind as the drawing names it: a fixed kind by its number, an entity of a class by the
// class's name (the number a class gets depends on the classes made before it).
std::string kind_label(TkDrawing* d, uint16_t kind) {
  return kind <= TK_LAST_FIXED_KIND ? std::to_string(kind) : dxf_test::class_name_of(d, kind);
}

std::string signature(TkDrawing* d, const TkEntityHeader& h, const TkEntityData& data) {
  std::string s = kind_label(d, h.kind) + '\n';
  s.append(reinterpret_cast<const char*>(&h.colour), sizeof h.colour);
  // Entities of classes keep their blobs' pointers first: they are known by their handles,
  // which the files that have them give.
  if (h.kind > TK_LAST_FIXED_KIND) {
    s.append(reinterpret_cast<const char*>(h.handle.bytes), 8);
    return s;
  }
  // The first values of the record (a viewport's first field is its layer list's pointer).
  size_t from = h.kind == TK_VIEWPORT ? 8 : 0;
  s.append(reinterpret_cast<const char*>(data.bytes + from), 24);
  return s;
}

std::string kind_of(const std::string& signature) { return signature.substr(0, signature.find('\n')); }

bool is_part(uint16_t kind) {
  return kind == TK_VERTEX || kind == TK_ATTRIB || kind == TK_SEQEND;
}

void hold(TkDrawing* d, const TkList* list, const std::string& where, Holdings* out) {
  std::multiset<std::string>& set = (*out)[where];
  for (const TkLink* l = list_first(list); l; l = l->next) {
    TkEntityHeader h{};
    static TkEntityData data;
    if (!entity_unpack(l, &h, &data, nullptr, nullptr)) continue;
    if (is_part(h.kind) || h.kind == TK_BLOCK || h.kind == TK_ENDBLK) continue;
    set.insert(signature(d, h, data));
  }
}

bool is_space(TkDrawing* d, const TkBlockRecord* b) {
  return b->entities == &d->model_entities || b->entities == &d->paper_entities;
}

// The blocks of a drawing (the two spaces left out) with their places, in list order.
std::vector<std::pair<const TkBlockRecord*, std::string>> blocks_of(TkDrawing* d) {
  std::vector<std::pair<const TkBlockRecord*, std::string>> out;
  std::map<std::string, int> seen;
  for (const TkLink* l = list_first(&d->blocks); l; l = l->next) {
    const auto* b = static_cast<const TkBlockRecord*>(tk_link_data(l));
    if (is_space(d, b) || !b->entities) continue;
    std::string place = std::string("block ") + b->name;
    if (int n = seen[place]++) place += " #" + std::to_string(n + 1);
    out.emplace_back(b, place);
  }
  return out;
}

Holdings holdings(TkDrawing* d) {
  Holdings out;
  hold(d, &d->model_entities, "model", &out);
  hold(d, &d->paper_entities, "paper", &out);
  for (const auto& b : blocks_of(d)) hold(d, b.first->entities, b.second, &out);
  return out;
}

// Entities of the clean drawing that the damaged one lacks, per place.
std::map<std::string, size_t> losses(const Holdings& clean, const Holdings& damaged) {
  std::map<std::string, size_t> out;
  for (const auto& place : clean) {
    auto it = damaged.find(place.first);
    std::multiset<std::string> left = it == damaged.end() ? std::multiset<std::string>{} : it->second;
    size_t lost = 0;
    for (const std::string& s : place.second) {
      auto found = left.find(s);
      if (found == left.end()) {
        ++lost;
      } else {
        left.erase(found);
      }
    }
    if (lost) out[place.first] = lost;
  }
  return out;
}

// How the entities of each kind went from the clean drawing to the damaged one, per place:
// fewer (negative) or more; places and kinds that kept their count are left out.
using Changes = std::map<std::string, std::map<std::string, int>>;

Changes count_changes(const Holdings& clean, const Holdings& damaged) {
  Changes out;
  auto count = [](const Holdings& h, int sign, Changes* c) {
    for (const auto& place : h)
      for (const std::string& s : place.second) (*c)[place.first][kind_of(s)] += sign;
  };
  Changes all;
  count(clean, -1, &all);
  count(damaged, 1, &all);
  for (const auto& place : all)
    for (const auto& kind : place.second)
      if (kind.second) out[place.first][kind.first] = kind.second;
  return out;
}

std::string describe(const std::map<std::string, int>& kinds) {
  std::string out;
  for (const auto& k : kinds) out += " kind " + k.first + ": " + std::to_string(k.second);
  return out;
}

enum class Where { entity, entity_start, paper_entity, paper_entity_start, block_entity, object,
                   object_map, header, cut };

// The layouts of the test data, by their folder.
enum Layout : unsigned { kDwg = 1, kTextDxf = 2, kBinaryDxf = 4, kAll = 7 };

struct Damage {
  Where where;
  const char* name;
  int how;          // 0: byte 0xFF, 1: byte 0x00, 2: bits flipped; for a cut the percentage
  unsigned layouts;  // where the test data has what it damages
};

// Only DWG has an object map; the binary DXF files of the test data have no paper space.
const Damage damages[] = {
    {Where::entity, "model entity 0xFF", 0, kAll},
    {Where::entity, "model entity 0x00", 1, kAll},
    {Where::entity, "model entity flipped", 2, kAll},
    {Where::entity_start, "model entity's start flipped", 2, kAll},
    {Where::paper_entity, "paper entity 0xFF", 0, kDwg | kTextDxf},
    {Where::paper_entity_start, "paper entity's start flipped", 2, kDwg | kTextDxf},
    {Where::block_entity, "block entity flipped", 2, kAll},
    {Where::object, "object 0xFF", 0, kAll},
    {Where::object, "object flipped", 2, kAll},
    {Where::object_map, "object map flipped", 2, kDwg},
    {Where::header, "header 0xFF", 0, kAll},
    {Where::header, "header flipped", 2, kAll},
    {Where::cut, "cut at 50%", 50, kAll},
    {Where::cut, "cut at 90%", 90, kAll},
};

Layout layout_of(const std::string& folder) {
  return folder == "dwg" ? kDwg : folder == "dxf" ? kTextDxf : kBinaryDxf;
}

// A byte range of the file: [begin, end); empty when the file has no such thing.
struct Span {
  size_t begin = 0, end = 0;
  bool empty() const { return end <= begin; }
  size_t middle() const { return begin + (end - begin) / 2; }
};

// --- where things are in a file of the bit-stream releases ----------------------------------

// The map's entries of an open drawing: handle to file location.
std::map<uint64_t, uint32_t> object_locations(TkDrawing* d) {
  std::map<uint64_t, uint32_t> out;
  Dwg13File* f = dwg13_file(d);
  if (!f || !f->map) return out;
  TkBlob* r = blob_open_read(f->map);
  if (!r) return out;
  for (;;) {
    uint8_t n = 0;
    TkHandle h{};
    uint8_t loc[4];
    if (!blob_read_byte(r, &n) || n > 8 || (n && !blob_read(r, h.bytes + 8 - n, n)) ||
        !blob_read(r, loc, 4))
      break;
    uint64_t v = 0;
    for (uint8_t b : h.bytes) v = v << 8 | b;
    out[v] = uint32_t(loc[0]) | uint32_t(loc[1]) << 8 | uint32_t(loc[2]) << 16 |
             uint32_t(loc[3]) << 24;
  }
  blob_close(r);
  return out;
}

uint64_t value_of(const TkHandle& h) {
  uint64_t v = 0;
  for (uint8_t b : h.bytes) v = v << 8 | b;
  return v;
}

// An object's bytes: its size (a modular short) and that many bytes after it.
Span object_span(const std::vector<uint8_t>& bytes, uint32_t at) {
  size_t p = at;
  uint32_t size = 0;
  for (int shift = 0; shift < 30 && p + 1 < bytes.size(); shift += 15) {
    uint16_t word = uint16_t(bytes[p] | bytes[p + 1] << 8);
    p += 2;
    size |= uint32_t(word & 0x7FFF) << shift;
    if (!(word & 0x8000)) break;
  }
  if (p + size > bytes.size()) return {};
  return {p, p + size};
}

// Where an object ends, its CRC included; past the file (never before a cut) when the map does
// not have it.
size_t object_end(const std::vector<uint8_t>& bytes, const std::map<uint64_t, uint32_t>& map,
                  const TkHandle& handle) {
  auto it = map.find(value_of(handle));
  Span span = it == map.end() ? Span{} : object_span(bytes, it->second);
  return span.empty() ? SIZE_MAX : span.end + 2;
}

// What a file cut at `cut` bytes still holds whole, by place: an entity of a space whose object
// (with the objects of the parts of a complex one) ends before the cut; an entity of a block
// whose block record and every object of the block's chain up to it and its parts end before
// it. The chains of a space are found again from any entity of the space, a block's only from
// its start.
Holdings whole_before(TkDrawing* d, const std::vector<uint8_t>& bytes,
                      const std::map<uint64_t, uint32_t>& map, size_t cut) {
  Holdings out;
  auto take = [&](const TkList* list, const std::string& where, size_t start, bool chained) {
    std::multiset<std::string>& set = out[where];
    size_t reach = start;  // where the chain so far ends
    std::string pending;  // the signature of the top entity whose parts are being read
    size_t pending_end = 0;
    auto settle = [&] {
      if (!pending.empty() && (chained ? std::max(reach, pending_end) : pending_end) <= cut)
        set.insert(pending);
      if (chained) reach = std::max(reach, pending_end);
      pending.clear();
    };
    for (const TkLink* l = list_first(list); l; l = l->next) {
      TkEntityHeader h{};
      static TkEntityData data;
      if (!entity_unpack(l, &h, &data, nullptr, nullptr)) continue;
      size_t end = object_end(bytes, map, h.handle);
      if (is_part(h.kind)) {
        pending_end = std::max(pending_end, end);
        continue;
      }
      settle();
      if (h.kind == TK_BLOCK || h.kind == TK_ENDBLK) {
        if (chained) reach = std::max(reach, end);
        continue;
      }
      pending = signature(d, h, data);
      pending_end = end;
    }
    settle();
  };
  take(&d->model_entities, "model", 0, false);
  take(&d->paper_entities, "paper", 0, false);
  for (const auto& b : blocks_of(d))
    take(b.first->entities, b.second, object_end(bytes, map, b.first->handle), true);
  return out;
}

// The entity in the middle of a list, as its file bytes.
Span middle_entity(const TkList* list, const std::vector<uint8_t>& bytes,
                   const std::map<uint64_t, uint32_t>& map) {
  std::vector<uint64_t> handles;
  for (const TkLink* l = list_first(list); l; l = l->next) {
    TkEntityHeader h{};
    static TkEntityData data;
    if (entity_unpack(l, &h, &data, nullptr, nullptr) && h.kind != TK_BLOCK && h.kind != TK_ENDBLK)
      handles.push_back(value_of(h.handle));
  }
  if (handles.empty()) return {};
  auto it = map.find(handles[handles.size() / 2]);
  return it == map.end() ? Span{} : object_span(bytes, it->second);
}

// --- where things are in a file of the record releases --------------------------------------

// The record in the middle of a run of entity records.
Span middle_record(const std::vector<uint8_t>& bytes, size_t begin, size_t end) {
  std::vector<Span> records;
  end = std::min(end, bytes.size());
  for (size_t at = begin; at + 4 <= end;) {
    size_t length = bytes[at + 2] | bytes[at + 3] << 8;
    if (length < 8 || at + length > end) break;
    records.push_back({at + 4, at + length});
    at += length;
  }
  // A block's run begins with its BLOCK record and ends with its ENDBLK: the middle of the
  // others.
  return records.empty() ? Span{} : records[records.size() / 2];
}

// --- where things are in a DXF file, text or binary -------------------------------------------

// One group: its code, its value as text (of a binary file's numbers only the 16-bit ones, for
// the paper-space flag) and its bytes.
struct Group {
  int code;
  std::string value;
  Span span;
};

std::string trimmed(const std::string& line) {
  size_t b = line.find_first_not_of(" \r\t");
  size_t e = line.find_last_not_of(" \r\t");
  return b == std::string::npos ? std::string() : line.substr(b, e - b + 1);
}

std::vector<Group> text_groups(const std::vector<uint8_t>& bytes) {
  std::vector<Group> out;
  std::string text(bytes.begin(), bytes.end());
  for (size_t at = 0; at < text.size();) {
    size_t code_end = text.find('\n', at);
    if (code_end == std::string::npos) break;
    size_t value_end = text.find('\n', code_end + 1);
    if (value_end == std::string::npos) value_end = text.size();
    Group g;
    g.code = std::atoi(trimmed(text.substr(at, code_end - at)).c_str());
    g.value = trimmed(text.substr(code_end + 1, value_end - code_end - 1));
    g.span = {at, std::min(value_end + 1, text.size())};
    out.push_back(g);
    at = value_end + 1;
  }
  return out;
}

// A binary file's groups, with the value sizes of the reader's group table; codes are two bytes
// from AC1012 on, one before (255 escapes a two-byte code).
std::vector<Group> binary_groups(const std::vector<uint8_t>& bytes, bool wide) {
  std::vector<Group> out;
  const size_t sentinel = 22;
  size_t at = sentinel;
  auto text_value = [&](size_t& p) {
    std::string v;
    while (p < bytes.size() && bytes[p]) v += char(bytes[p++]);
    ++p;
    return v;
  };
  while (at < bytes.size()) {
    Group g;
    size_t p = at;
    if (wide) {
      if (p + 2 > bytes.size()) break;
      g.code = bytes[p] | bytes[p + 1] << 8;
      p += 2;
    } else if (bytes[p] == 255) {
      if (p + 3 > bytes.size()) break;
      g.code = bytes[p + 1] | bytes[p + 2] << 8;
      p += 3;
    } else {
      g.code = bytes[p++];
    }
    const int c = g.code;
    if ((c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239) ||
        (c >= 460 && c <= 469) || (c >= 1010 && c <= 1059) || (c >= 160 && c <= 169)) {
      p += 8;
    } else if (c >= 290 && c <= 299) {
      p += 1;
    } else if ((c >= 60 && c <= 79) || (c >= 170 && c <= 179) || (c >= 270 && c <= 289) ||
               (c >= 370 && c <= 389) || (c >= 400 && c <= 409) || (c >= 1060 && c <= 1070)) {
      if (p + 2 <= bytes.size()) g.value = std::to_string(int16_t(bytes[p] | bytes[p + 1] << 8));
      p += 2;
    } else if ((c >= 90 && c <= 99) || (c >= 420 && c <= 429) || (c >= 440 && c <= 459) ||
               c == 1071) {
      p += 4;
    } else if ((c >= 310 && c <= 319) || c == 1004) {
      p += p < bytes.size() ? 1 + size_t(bytes[p]) : 1;
    } else {
      g.value = text_value(p);
    }
    g.span = {at, std::min(p, bytes.size())};
    out.push_back(g);
    at = p;
  }
  return out;
}

// A DXF file as the test aims at it: the records (each from its group 0 to the next) of the
// sections that hold them, and the header variables.
struct DxfRecord {
  std::string type;   // the value of its group 0
  std::string name;   // its group 2 (a BLOCK's name)
  bool paper = false;  // group 67 is 1
  Span span;
};

struct DxfSections {
  std::map<std::string, std::vector<DxfRecord>> records;  // by section name
  Span header;  // the HEADER section's variables
};

DxfSections dxf_sections(const std::vector<Group>& groups) {
  DxfSections out;
  std::string section;
  std::vector<DxfRecord>* records = nullptr;
  for (size_t i = 0; i < groups.size(); ++i) {
    const Group& g = groups[i];
    if (g.code == 0 && g.value == "SECTION" && i + 1 < groups.size() && groups[i + 1].code == 2) {
      section = groups[i + 1].value;
      records = &out.records[section];
      ++i;
      if (section == "HEADER" && i + 1 < groups.size()) out.header.begin = groups[i + 1].span.begin;
      continue;
    }
    if (!records) continue;
    if (g.code == 0 && g.value == "ENDSEC") {
      if (section == "HEADER") out.header.end = g.span.begin;
      records = nullptr;
      continue;
    }
    if (g.code == 0) {
      DxfRecord r;
      r.type = g.value;
      r.span = g.span;
      records->push_back(r);
      continue;
    }
    if (records->empty()) continue;
    DxfRecord& r = records->back();
    r.span.end = g.span.end;
    if (g.code == 2 && r.name.empty()) r.name = g.value;
    if (g.code == 67 && g.value == "1") r.paper = true;
  }
  return out;
}

Span middle_of(const std::vector<DxfRecord>& records) {
  return records.empty() ? Span{} : records[records.size() / 2].span;
}

bool is_layout_block(const std::string& name) {
  std::string upper;
  for (char c : name) upper += char(std::toupper(static_cast<unsigned char>(c)));
  return upper.rfind("*PAPER_SPACE", 0) == 0 || upper == "$PAPER_SPACE";
}

bool is_model_block(const std::string& name) {
  std::string upper;
  for (char c : name) upper += char(std::toupper(static_cast<unsigned char>(c)));
  return upper == "*MODEL_SPACE" || upper == "$MODEL_SPACE";
}

// The entity records of each block of the BLOCKS section, between its BLOCK and its ENDBLK.
std::vector<std::pair<std::string, std::vector<DxfRecord>>> dxf_blocks(const DxfSections& s) {
  std::vector<std::pair<std::string, std::vector<DxfRecord>>> out;
  auto it = s.records.find("BLOCKS");
  if (it == s.records.end()) return out;
  for (const DxfRecord& r : it->second) {
    if (r.type == "BLOCK") {
      out.emplace_back(r.name, std::vector<DxfRecord>{});
    } else if (r.type != "ENDBLK" && !out.empty()) {
      out.back().second.push_back(r);
    }
  }
  return out;
}

// --- the test ---------------------------------------------------------------------------------

class DamagedDrawings : public ::testing::Test {
 protected:
  void SetUp() override {
    core_test::counts = core_test::Counts{};
    ASSERT_TRUE(dxf_test::start_toolkit(core_test::counting_alloc, core_test::counting_free));
  }
  void TearDown() override {
    dxf_test::stop_toolkit();
    EXPECT_EQ(core_test::counts.live, 0) << "blocks left allocated";
  }
};

// A span to damage and the place whose entities it belongs to.
struct Target {
  Span span;
  std::string place;
};

// Where each kind of damage goes in the file; empty spans are cases the file does not have.
struct Targets {
  Target model_entity, paper_entity, block_entity;
  Span object, object_map, header;
  // Bit-stream releases: what each cut (by its percentage) leaves whole, and whether the header
  // variables, without which nothing of the drawing can be found, are still in the file.
  std::map<int, Holdings> whole_after_cut;
  std::map<int, bool> header_after_cut;
};

Targets find_targets(TkDrawing* d, const std::string& folder, const std::vector<uint8_t>& bytes) {
  Targets t;
  const Holdings held = holdings(d);
  auto entities_in = [&](const std::string& place) {
    auto it = held.find(place);
    return it == held.end() ? size_t(0) : it->second.size();
  };
  if (folder == "dwg" && d->version >= TK_VERSION_AC1012) {
    std::map<uint64_t, uint32_t> map = object_locations(d);
    t.model_entity = {middle_entity(&d->model_entities, bytes, map), "model"};
    // Paper space where the file has it: the active layout's, else another layout's block.
    if (entities_in("paper")) t.paper_entity = {middle_entity(&d->paper_entities, bytes, map), "paper"};
    for (const auto& b : blocks_of(d)) {
      if (!t.paper_entity.span.empty()) break;
      if (is_layout_block(b.first->name) && entities_in(b.second))
        t.paper_entity = {middle_entity(b.first->entities, bytes, map), b.second};
    }
    for (const auto& b : blocks_of(d)) {
      if (is_layout_block(b.first->name) || entities_in(b.second) < 3) continue;
      t.block_entity = {middle_entity(b.first->entities, bytes, map), b.second};
      break;
    }
    std::vector<uint64_t> objects;
    tk_object_rewind(d);
    TkObjectHeader h{};
    static TkObjectData data;
    while (tk_object_next(d, &h, &data)) objects.push_back(value_of(h.handle));
    if (!objects.empty()) {
      auto it = map.find(objects[objects.size() / 2]);
      if (it != map.end()) t.object = object_span(bytes, it->second);
    }
    if (Dwg13File* f = dwg13_file(d)) {
      t.object_map = {f->objmap_seeker, size_t(f->objmap_seeker) + f->objmap_size};
      t.header = {f->header_seeker, size_t(f->header_seeker) + f->header_size};
    }
    for (const Damage& damage : damages) {
      if (damage.where != Where::cut) continue;
      size_t cut = bytes.size() * size_t(damage.how) / 100;
      t.whole_after_cut[damage.how] = whole_before(d, bytes, map, cut);
      t.header_after_cut[damage.how] = !t.header.empty() && t.header.end <= cut;
    }
  } else if (folder == "dwg" && bytes.size() > 36) {
    // The record releases' file header gives the sections: entities from and to, blocks from
    // and their size (its top bits are flags). A block's records run from its offset in the
    // blocks section to the next block's.
    auto u32 = [&](size_t at) {
      return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
             uint32_t(bytes[at + 3]) << 24;
    };
    const uint32_t entities_start = u32(20), entities_end = u32(24);
    const uint32_t blocks_start = u32(28), blocks_size = u32(32) & 0x3FFFFFFFu;
    t.model_entity = {middle_record(bytes, entities_start, entities_end), "model"};
    std::set<uint32_t> offsets{blocks_size};
    for (const auto& b : blocks_of(d)) offsets.insert(b.first->flag_word);
    for (const auto& b : blocks_of(d)) {
      if (entities_in(b.second) < 3) continue;
      const uint32_t next = *offsets.upper_bound(b.first->flag_word);
      t.block_entity = {middle_record(bytes, size_t(blocks_start) + b.first->flag_word,
                                      size_t(blocks_start) + next),
                        b.second};
      break;
    }
    t.header = {36, std::min<size_t>(entities_start, bytes.size())};
  } else if (folder == "dxf" || folder == "dxf-binary") {
    const bool binary = folder == "dxf-binary";
    std::vector<Group> groups =
        binary ? binary_groups(bytes, d->version >= TK_VERSION_AC1012) : text_groups(bytes);
    DxfSections s = dxf_sections(groups);
    std::vector<DxfRecord> model, paper;
    for (const DxfRecord& r : s.records["ENTITIES"]) (r.paper ? paper : model).push_back(r);
    t.model_entity = {middle_of(model), "model"};
    if (!paper.empty()) t.paper_entity = {middle_of(paper), "paper"};
    const std::vector<std::pair<std::string, std::vector<DxfRecord>>> blocks = dxf_blocks(s);
    for (const auto& b : blocks) {
      if (!t.paper_entity.span.empty()) break;
      if (is_layout_block(b.first) && !b.second.empty())
        t.paper_entity = {middle_of(b.second), "block " + b.first};
    }
    for (const auto& b : blocks) {
      if (is_layout_block(b.first) || is_model_block(b.first) || b.second.size() < 3) continue;
      t.block_entity = {middle_of(b.second), "block " + b.first};
      break;
    }
    t.object = middle_of(s.records["OBJECTS"]);
    t.header = s.header;
  }
  return t;
}

// The first bytes of a record (its kind, flags and length, a bit-stream object's type and
// handle, a DXF record's group 0): the damage lands in the middle of them.
Span start_of(const Span& record) {
  if (record.empty()) return {};
  return {record.begin, std::min(record.end, record.begin + 4)};
}

std::vector<uint8_t> damaged(const std::vector<uint8_t>& bytes, const Damage& damage,
                             const Span& span) {
  std::vector<uint8_t> out = bytes;
  if (damage.where == Where::cut) {
    out.resize(bytes.size() * size_t(damage.how) / 100);
    return out;
  }
  uint8_t& b = out[span.middle()];
  b = damage.how == 0 ? 0xFF : damage.how == 1 ? 0x00 : uint8_t(~b);
  return out;
}

TEST_F(DamagedDrawings, LoseOnlyWhatTheDamageTouchedAndSaySo) {
  VV_REQUIRE_TESTDATA();
  std::vector<std::string> files = vvtest::TestDataDrawings();
  ASSERT_FALSE(files.empty());
  std::map<Layout, std::set<std::string>> ran;  // damage names run per layout
  for (const std::string& path : files) {
    std::string folder = path.substr(0, path.find('/'));
    const Layout layout = layout_of(folder);
    std::vector<unsigned char> raw;
    ASSERT_TRUE(vvtest::ReadWholeFile(vvtest::TestDataPath(path), raw));
    std::vector<uint8_t> bytes(raw.begin(), raw.end());
    const char* name = folder == "dwg" ? "file.dwg" : "file.dxf";
    TkDrawing* clean = dxf_test::open_bytes(bytes, name);
    // Every shared drawing loads whole: one that does not would leave its cases out.
    if (!clean) {
      ADD_FAILURE() << path << " does not load: " << tk_error_text(tk_get_last_error());
      continue;
    }
    EXPECT_EQ(tk_passed_over_count(clean), 0u) << path << ": a sound drawing passes nothing over";
    const Holdings before = holdings(clean);
    Targets targets = find_targets(clean, folder, bytes);
    tk_close_drawing(clean);

    for (const Damage& damage : damages) {
      Target target;
      switch (damage.where) {
        case Where::entity: target = targets.model_entity; break;
        case Where::paper_entity: target = targets.paper_entity; break;
        case Where::entity_start: target = {start_of(targets.model_entity.span), "model"}; break;
        case Where::paper_entity_start:
          target = {start_of(targets.paper_entity.span), targets.paper_entity.place};
          break;
        case Where::block_entity: target = targets.block_entity; break;
        case Where::object: target.span = targets.object; break;
        case Where::object_map: target.span = targets.object_map; break;
        case Where::header: target.span = targets.header; break;
        case Where::cut: target.span = {0, bytes.size()}; break;
      }
      if (target.span.empty()) continue;
      SCOPED_TRACE(path + ": " + damage.name);
      EXPECT_TRUE(damage.layouts & layout) << "damage the table says this layout does not have";
      ran[layout].insert(damage.name);

      // A bit-stream file is read through its object map, which stands near the end: cut short
      // or damaged, the map is found again from the objects themselves.
      const bool mapped = !targets.whole_after_cut.empty();
      TkDrawing* d = dxf_test::open_bytes(damaged(bytes, damage, target.span), name);
      if (!d) {
        // Only a damaged header, without which nothing else of the file can be found, may
        // refuse the drawing: a DXF's HEADER section, an older DWG's file header up to its
        // entity section, a bit-stream file's header variables.
        EXPECT_NE(tk_get_last_error(), 0) << "a refused drawing names its error";
        if (damage.where == Where::cut) {
          const bool header_whole = mapped ? targets.header_after_cut[damage.how]
                                           : targets.header.end <= target.span.end * size_t(damage.how) / 100;
          EXPECT_FALSE(header_whole)
              << "refused with " << tk_get_last_error() << " though its header is whole";
        } else if (damage.where != Where::header) {
          ADD_FAILURE() << "refused with " << tk_get_last_error() << " though its header is whole";
        }
        continue;
      }
      const uint32_t passed = tk_passed_over_count(d);
      const int16_t error = tk_get_last_error();
      const Holdings after = holdings(d);
      tk_close_drawing(d);
      const bool told = passed > 0 || error != 0;
      const std::map<std::string, size_t> lost = losses(before, after);
      const Changes changes = count_changes(before, after);

      // An entity lost anywhere is told (one read as another kind is changed, not lost).
      for (const auto& place : changes) {
        int fewer = 0;
        for (const auto& kind : place.second) fewer -= kind.second;
        if (fewer > 0) {
          EXPECT_TRUE(told) << fewer << " entities lost without a word (" << place.first << ":"
                            << describe(place.second) << ")";
        }
      }
      if (mapped && damage.where == Where::cut) {
        // Everything wholly before the cut is kept.
        for (const auto& l : losses(targets.whole_after_cut[damage.how], after))
          ADD_FAILURE() << l.second << " entities lost before the cut (" << l.first << ")";
      }
      if (damage.where == Where::cut || damage.where == Where::header) continue;
      if ((mapped && damage.where == Where::object_map) || damage.where == Where::object) {
        // The entities are all there: none lost, none changed, none added.
        for (const auto& l : lost) ADD_FAILURE() << l.second << " entities lost (" << l.first << ")";
        for (const auto& c : changes) ADD_FAILURE() << "counts changed in " << c.first << ":" << describe(c.second);
        continue;
      }
      // Damage inside one entity: every other place as it was, kind by kind; the damaged
      // place lacks at most that entity, or holds it changed (perhaps as another kind). A
      // block's entities are a chain from its start: one damaged may cost those after it.
      const bool chain = damage.where == Where::block_entity;
      for (const auto& l : lost) {
        if (l.first != target.place) {
          ADD_FAILURE() << l.second << " entities lost in " << l.first << ", the damage was in "
                        << target.place;
        } else if (!chain) {
          EXPECT_LE(l.second, 1u) << "entities lost in " << l.first;
        }
      }
      for (const auto& c : changes) {
        if (c.first != target.place) {
          ADD_FAILURE() << "counts changed in " << c.first << ", the damage was in " << target.place
                        << ":" << describe(c.second);
          continue;
        }
        int fewer = 0, more = 0;
        for (const auto& kind : c.second) (kind.second < 0 ? fewer : more) += std::abs(kind.second);
        EXPECT_TRUE((fewer <= 1 || chain) && more <= 1 && more <= fewer)
            << "counts changed in " << c.first << ":" << describe(c.second);
      }
    }
  }
  // Each kind of damage reached each layout it applies to.
  for (Layout layout : {kDwg, kTextDxf, kBinaryDxf})
    for (const Damage& damage : damages)
      if (damage.layouts & layout) {
        EXPECT_TRUE(ran[layout].count(damage.name))
            << damage.name << " never ran on layout " << unsigned(layout);
      }
}


// --- what precedes a damage point -------------------------------------------------------------
//
// Every text DXF, binary DXF and DWG of the record releases, cut by its last 1% or with one bit
// flipped at a few places spread through its entity data: the open keeps every entity that
// stands whole before the damage, kind by kind in its place, with the tables and blocks read
// before it, and tells that it met damage. Only damage to what the reader needs to find
// anything else (a DXF's HEADER section, a DWG's file header up to its entity section) may
// refuse the file.

// The top-level entities of each place of a file, in file order, each as the file position the
// reader must have passed to have it whole: its parts, and for DXF the group 0 that ends it.
using Reaches = std::map<std::string, std::vector<size_t>>;

bool is_part_name(const std::string& type) {
  return type == "VERTEX" || type == "ATTRIB" || type == "SEQEND";
}

// The place names of the toolkit's blocks (blocks_of), given to a run of block names in file
// order: "block NAME", "#2" for a second block of the name.
struct BlockPlaces {
  std::map<std::string, int> seen;
  std::string next(const std::string& name) {
    std::string place = "block " + name;
    if (int n = seen[place]++) place += " #" + std::to_string(n + 1);
    return place;
  }
};

Reaches dxf_reaches(const std::vector<Group>& groups) {
  Reaches out;
  std::string section;
  std::string block;  // the place of the block being read in BLOCKS
  BlockPlaces places;
  size_t* open = nullptr;  // the reach of the top-level entity whose record or parts are open
  for (size_t i = 0; i < groups.size(); ++i) {
    const Group& g = groups[i];
    if (g.code != 0) continue;
    // The group 0 ends the record before it.
    if (open) *open = g.span.end;
    if (!is_part_name(g.value)) open = nullptr;
    // The groups of this record, up to the next group 0.
    size_t end = i + 1;
    while (end < groups.size() && groups[end].code != 0) ++end;
    auto value_of_code = [&](int code) {
      for (size_t k = i + 1; k < end; ++k)
        if (groups[k].code == code) return groups[k].value;
      return std::string();
    };
    if (g.value == "SECTION") {
      section = value_of_code(2);
    } else if (g.value == "ENDSEC") {
      section.clear();
    } else if (section == "BLOCKS" && g.value == "BLOCK") {
      block = places.next(value_of_code(2));
    } else if (section == "BLOCKS" && g.value == "ENDBLK") {
      block.clear();
    } else if (!is_part_name(g.value) && (section == "ENTITIES" || !block.empty())) {
      std::string place = section == "ENTITIES" ? (value_of_code(67) == "1" ? "paper" : "model")
                                                : block;
      out[place].push_back(SIZE_MAX);  // until a group 0 ends it
      open = &out[place].back();
    }
  }
  return out;
}

// A record of the record releases: its bytes, kind, erased flag and, for an entity of the
// entity section, whether it lies in paper space.
struct OldRecord {
  size_t begin, end;
  uint8_t kind;
  bool erased;
  bool paper;
};

std::vector<OldRecord> old_records(const std::vector<uint8_t>& bytes, size_t begin, size_t end,
                                   int16_t version, bool until_endblk) {
  std::vector<OldRecord> out;
  end = std::min(end, bytes.size());
  for (size_t at = begin; at + 4 <= end;) {
    const size_t length = bytes[at + 2] | bytes[at + 3] << 8;
    if (length < 8 || at + length > end) break;
    OldRecord r{at, at + length, uint8_t(bytes[at] & 0x7F), (bytes[at] & 0x80) != 0, false};
    // The common fields up to the paper-space flags (AC1009).
    const uint8_t flags = bytes[at + 1];
    size_t p = at + 8;
    auto u16 = [&](size_t q) { return q + 2 <= r.end ? size_t(bytes[q] | bytes[q + 1] << 8) : 0; };
    uint8_t extra = 0;
    if (flags & 64) extra = p < r.end ? bytes[p++] : 0;
    if (extra & 2) p += 2 + u16(p);
    if (flags & 1) p += 1;
    if (flags & 2) p += version >= TK_VERSION_AC1009 ? 2 : 1;
    const bool own_z = version >= TK_VERSION_AC1006 &&
                       (r.kind == 1 || r.kind == 2 || r.kind == 21 || r.kind == 22);
    if ((flags & 4) && !own_z) p += 8;
    if (flags & 8) p += 8;
    if ((flags & 32) && version >= TK_VERSION_AC1006) p += 1 + (p < r.end ? bytes[p] : 0);
    if (version >= TK_VERSION_AC1009 && (extra & 4)) r.paper = (u16(p) & 1) != 0;
    out.push_back(r);
    at += length;
    if (until_endblk && r.kind == TK_ENDBLK && !r.erased) break;
  }
  return out;
}

uint32_t le32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

// The entity and block sections of a record-release file, from its header.
struct OldSections {
  Span entities, blocks;
  size_t end;  // where the last section or table the header places ends
};

OldSections old_sections(const std::vector<uint8_t>& bytes) {
  OldSections s{{le32(bytes, 20), le32(bytes, 24)},
                {le32(bytes, 28), size_t(le32(bytes, 28)) + (le32(bytes, 32) & 0x3FFFFFFFu)},
                0};
  s.end = std::max(s.entities.end, s.blocks.end);
  if (const uint32_t extras = le32(bytes, 36))
    s.end = std::max(s.end, size_t(extras) + (le32(bytes, 40) & 0x3FFFFFFFu));
  // The table descriptors: record size, count, first record.
  for (size_t at : {44, 54, 64, 74, 84, 1007, 1280, 1298, 1314, 1695}) {
    if (at + 10 > bytes.size() || at + 10 > s.entities.begin) continue;
    const int32_t count = int32_t(le32(bytes, at + 2));
    if (count > 0) s.end = std::max(s.end, le32(bytes, at + 6) + size_t(bytes[at] | bytes[at + 1] << 8) * size_t(count));
  }
  return s;
}

// Adds the top-level entities of a run of records to their places: an entity of the entity
// section to model or paper space, one of a block to the block's place.
void add_old_reaches(const std::vector<OldRecord>& records, const std::string& block, Reaches* out) {
  size_t* open = nullptr;
  for (const OldRecord& r : records) {
    if (r.erased) continue;
    if (r.kind == TK_ATTRIB || r.kind == TK_VERTEX || r.kind == TK_SEQEND) {
      if (open) *open = r.end;
      continue;
    }
    open = nullptr;
    if (r.kind == TK_BLOCK || r.kind == TK_ENDBLK) continue;
    std::vector<size_t>& list = (*out)[!block.empty() ? block : r.paper ? "paper" : "model"];
    list.push_back(r.end);
    open = &list.back();
  }
}

Reaches old_reaches(TkDrawing* clean, const std::vector<uint8_t>& bytes) {
  Reaches out;
  const OldSections s = old_sections(bytes);
  add_old_reaches(old_records(bytes, s.entities.begin, s.entities.end, clean->version, false), "",
                  &out);
  for (const auto& b : blocks_of(clean))
    add_old_reaches(old_records(bytes, s.blocks.begin + b.first->flag_word, s.blocks.end,
                                clean->version, true),
                    b.second, &out);
  return out;
}

// The top-level entities of each place of a drawing, in list order.
std::map<std::string, std::vector<std::string>> ordered_holdings(TkDrawing* d) {
  std::map<std::string, std::vector<std::string>> out;
  auto take = [&](const TkList* list, const std::string& where) {
    std::vector<std::string>& v = out[where];
    for (const TkLink* l = list_first(list); l; l = l->next) {
      TkEntityHeader h{};
      static TkEntityData data;
      if (!entity_unpack(l, &h, &data, nullptr, nullptr)) continue;
      if (is_part(h.kind) || h.kind == TK_BLOCK || h.kind == TK_ENDBLK) continue;
      v.push_back(signature(d, h, data));
    }
  };
  take(&d->model_entities, "model");
  take(&d->paper_entities, "paper");
  for (const auto& b : blocks_of(d)) take(b.first->entities, b.second);
  return out;
}

struct PrecedingDamage {
  std::string name;
  size_t at;  // the first damaged byte; for a cut, the new length
  bool cut;
};

TEST_F(DamagedDrawings, KeepEverythingBeforeACutOrAFlippedBitAndSaySo) {
  VV_REQUIRE_TESTDATA();
  std::vector<std::string> files = vvtest::TestDataDrawings();
  ASSERT_FALSE(files.empty());
  int loads = 0, kept_all = 0;
  for (const std::string& path : files) {
    const std::string folder = path.substr(0, path.find('/'));
    std::vector<unsigned char> raw;
    ASSERT_TRUE(vvtest::ReadWholeFile(vvtest::TestDataPath(path), raw));
    std::vector<uint8_t> bytes(raw.begin(), raw.end());
    const char* name = folder == "dwg" ? "file.dwg" : "file.dxf";
    TkDrawing* clean = dxf_test::open_bytes(bytes, name);
    // Every shared drawing loads whole: one that does not would leave its cases out.
    if (!clean) {
      ADD_FAILURE() << path << " does not load: " << tk_error_text(tk_get_last_error());
      continue;
    }
    if (folder == "dwg" && clean->version >= TK_VERSION_AC1012) {
      tk_close_drawing(clean);  // the bit-stream releases have their own cases above
      continue;
    }
    SCOPED_TRACE(path);
    const auto entities = ordered_holdings(clean);
    const Holdings whole = holdings(clean);
    Reaches reaches;
    Span header;  // damage here may refuse the file
    size_t read_end = bytes.size();  // a cut before this loses something the reader reads
    std::vector<Span> flip_spans;
    if (folder == "dwg") {
      reaches = old_reaches(clean, bytes);
      const OldSections s = old_sections(bytes);
      header = {0, s.entities.begin};
      read_end = s.end;
      // The table records stand between the entity and the block sections.
      flip_spans = {s.entities, {s.entities.end, s.blocks.begin}, s.blocks};
    } else {
      std::vector<Group> groups = folder == "dxf-binary"
                                      ? binary_groups(bytes, clean->version >= TK_VERSION_AC1012)
                                      : text_groups(bytes);
      reaches = dxf_reaches(groups);
      DxfSections s = dxf_sections(groups);
      header = {0, s.header.end};
      const std::vector<DxfRecord>& tables = s.records["TABLES"];
      if (!tables.empty()) flip_spans.push_back({tables.front().span.begin, tables.back().span.end});
      const std::vector<DxfRecord>& blocks = s.records["BLOCKS"];
      const std::vector<DxfRecord>& ents = s.records["ENTITIES"];
      if (!blocks.empty()) flip_spans.push_back({blocks.front().span.begin, blocks.back().span.end});
      if (!ents.empty()) flip_spans.push_back({ents.front().span.begin, ents.back().span.end});
    }
    tk_close_drawing(clean);
    // The file's entities and the drawing's must be the same ones, place by place, for the one
    // to say which of the other precede a damage.
    for (const auto& place : reaches) {
      auto it = entities.find(place.first);
      const size_t held = it == entities.end() ? 0 : it->second.size();
      EXPECT_EQ(held, place.second.size()) << "entities of " << place.first << " in the file and the drawing";
    }

    std::vector<PrecedingDamage> cases{{"cut by 1%", bytes.size() * 99 / 100, true}};
    for (const Span& span : flip_spans)
      for (int quarter = 1; quarter <= 3; ++quarter)
        if (!span.empty()) {
          const size_t at = span.begin + (span.end - span.begin) * size_t(quarter) / 4;
          cases.push_back({"bit flipped at " + std::to_string(at), at, false});
        }
    for (const PrecedingDamage& c : cases) {
      SCOPED_TRACE(c.name);
      std::vector<uint8_t> damaged_bytes = bytes;
      if (c.cut) {
        damaged_bytes.resize(c.at);
      } else {
        damaged_bytes[c.at] ^= uint8_t(1u << (c.at % 8));
      }
      ++loads;
      TkDrawing* d = dxf_test::open_bytes(damaged_bytes, name);
      if (!d) {
        EXPECT_NE(tk_get_last_error(), 0) << "a refused drawing names its error";
        EXPECT_LT(c.at, header.end) << "refused with " << tk_get_last_error()
                                    << " though the damage lies after the header";
        continue;
      }
      const bool told = tk_passed_over_count(d) > 0 || tk_get_last_error() != 0;
      const Holdings after = holdings(d);
      tk_close_drawing(d);
      Holdings before_damage;
      for (const auto& place : reaches) {
        auto it = entities.find(place.first);
        if (it == entities.end() || it->second.size() != place.second.size()) continue;
        for (size_t k = 0; k < place.second.size(); ++k)
          if (place.second[k] <= c.at)
            before_damage[place.first].insert(it->second[k]);
      }
      const auto lost = losses(before_damage, after);
      for (const auto& l : lost)
        ADD_FAILURE() << l.second << " entities of " << l.first << " lost before the damage";
      if (lost.empty()) ++kept_all;
      if (c.cut && c.at < read_end) {
        EXPECT_TRUE(told) << "a drawing cut short says so";
      }
      // An entity lost anywhere, before the damage or after it, is told. A block whose name
      // the damage changed keeps its entities under the new name: they are not lost.
      int fewer = 0;
      std::string where;
      for (const auto& place : count_changes(whole, after)) {
        for (const auto& kind : place.second) fewer -= kind.second;
        where += " " + place.first + ":" + describe(place.second);
      }
      if (fewer > 0) {
        EXPECT_TRUE(told) << fewer << " entities lost without a word (" << where << ")";
      }
    }
  }
  std::printf("damaged loads keeping every entity before the damage: %d of %d\n", kept_all, loads);
}

// --- what each damage costs, and the number that tells it ------------------------------------
//
// Cut, changed and impossible-header copies of a few drawings of the test data, each with what
// the open must give: refused with its error number, or opened keeping so many entities, with
// the error number it ends with and whether it notes where it met damage it could not read past.

size_t top_level_entities(TkDrawing* d) {
  size_t n = 0;
  for (const auto& place : holdings(d)) n += place.second.size();
  return n;
}

// The text's first occurrence from `from` on; the test data must have it.
size_t find_in(const std::vector<uint8_t>& bytes, const std::string& text, size_t from = 0) {
  const std::string all(bytes.begin(), bytes.end());
  const size_t at = all.find(text, from);
  EXPECT_NE(at, std::string::npos) << text;
  return at == std::string::npos ? 0 : at;
}

void put_i32(std::vector<uint8_t>* bytes, size_t at, int32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = uint8_t(uint32_t(value) >> (8 * i));
}

// An AC1009 header's check value made to hold again after a change, as a writer would stamp it.
void restamp(std::vector<uint8_t>* bytes) {
  const size_t length = size_t(int16_t((*bytes)[20] | (*bytes)[21] << 8));
  const uint16_t v = uint16_t(crc16(0, bytes->data(), length - 18) ^ DWG_HEADER_CHECK_XOR);
  (*bytes)[length - 18] = uint8_t(v);
  (*bytes)[length - 17] = uint8_t(v >> 8);
}

// The middle of the named section of a text DXF.
size_t middle_of_section(const std::vector<uint8_t>& bytes, const std::string& name) {
  const size_t start = find_in(bytes, "\n" + name);
  const size_t end = find_in(bytes, "ENDSEC", start);
  return start + (end - start) / 2;
}

struct CostCase {
  const char* file;
  const char* damage;
  std::function<void(std::vector<uint8_t>*)> apply;
  int16_t error;    // the open's last error
  bool opens;
  size_t entities;  // kept, when it opens
  bool noted;       // the drawing says where it met damage
  int mends = -1;   // lengths or references mended, as the application hears of them; -1: any
};

// Mends the toolkit tells the application of through its error callback: a length that could
// not be right (5), a reference or record put right (6).
int g_mends = 0;
void count_mends(int16_t code) {
  if (code == 5 || code == 6) ++g_mends;
}

TEST_F(DamagedDrawings, EachDamageCostsWhatItTouchedAndCarriesItsNumber) {
  VV_REQUIRE_TESTDATA();
  auto cut_at = [](size_t (*where)(const std::vector<uint8_t>&)) {
    return [where](std::vector<uint8_t>* b) { b->resize(where(*b)); };
  };
  const CostCase cases[] = {
      // An old DWG: values no header can have are refused with 186 though the check value
      // holds; a place past the end of a file cut short opens what the file holds.
      {"dwg/r11_entities-2d.dwg", "whole", [](std::vector<uint8_t>*) {}, 0, true, 23, false},
      {"dwg/r11_entities-2d.dwg", "LAYER table count -1",
       [](std::vector<uint8_t>* b) { put_i32(b, 54 + 2, -1), restamp(b); }, 186, false, 0, false},
      {"dwg/r11_entities-2d.dwg", "block section start -100",
       [](std::vector<uint8_t>* b) { put_i32(b, 28, -100), restamp(b); }, 186, false, 0, false},
      {"dwg/r11_entities-2d.dwg", "VPORT table past the end of the whole file",
       [](std::vector<uint8_t>* b) { put_i32(b, 1280 + 6, int32_t(b->size()) + 100), restamp(b); },
       186, false, 0, false},
      {"dwg/r11_entities-2d.dwg", "a header byte changed",
       [](std::vector<uint8_t>* b) { (*b)[100] ^= 0x10; }, 185, false, 0, false},
      {"dwg/r11_entities-2d.dwg", "cut inside the header",
       [](std::vector<uint8_t>* b) { b->resize(1000); }, 184, false, 0, false},
      // A record's length changed: the walk finds where the records are in step again and
      // counts the damage as a record passed over, where it read on out of step (18 of 35
      // records kept, and nothing said). One with no record in step after it ends the walk,
      // said so.
      {"dwg/r11_entities-2d.dwg", "the length of the second entity record changed",
       [](std::vector<uint8_t>* b) { (*b)[1777 + 2] ^= 0x01; }, 187, true, 23, false},
      {"dwg/r11_entities-2d.dwg", "the length of the second entity record made 4",
       [](std::vector<uint8_t>* b) { (*b)[1777 + 2] = 4, (*b)[1777 + 3] = 0; }, 187, true, 22,
       false},
      {"dwg/r11_entities-2d.dwg", "the length of the last entity record made too long",
       [](std::vector<uint8_t>* b) { (*b)[2756 + 3] = 0x40; }, 30, true, 22, true},
      {"dwg/r11_entities-2d.dwg", "cut in the entity section",
       cut_at([](const std::vector<uint8_t>&) { return size_t(2300); }), 30, true, 8, true},
      {"dwg/r11_entities-2d.dwg", "cut in the block section",
       cut_at([](const std::vector<uint8_t>&) { return size_t(4900); }), 30, true, 17, true},
      // One byte changed in an old DWG where it costs entities: each loss the reader can see is
      // told, by records counted as passed over or by the place it was damaged at.
      // A kind byte with the erased bit set and no kind the release has: the record is counted.
      {"dwg/r11_entities-2d.dwg", "the kind of the second entity record made 0xFF",
       [](std::vector<uint8_t>* b) { (*b)[1777] = 0xFF; }, 187, true, 22, false},
      // A BLOCK table record marked deleted: its INSERT keeps no block (the next block stood in),
      // and the block counts as left out.
      {"dwg/r11_entities-2d.dwg", "the first block record's flags made 0xFF",
       [](std::vector<uint8_t>* b) { (*b)[2892] = 0xFF; }, 188, true, 22, false},
      {"dwg/r10_tmp_line.dwg", "its block record's flags made 0xFF",
       [](std::vector<uint8_t>* b) { (*b)[1396] = 0xFF; }, 188, true, 1, false},
      // The BLOCK table's count or place damaged: no block begins where the section does.
      {"dwg/r10_entities.dwg", "the BLOCK table's count made 0",
       [](std::vector<uint8_t>* b) { (*b)[46] = 0x00; }, 188, true, 16, true},
      {"dwg/r10_entities.dwg", "the BLOCK table's place moved past the file",
       [](std::vector<uint8_t>* b) { (*b)[49] = 0xFF; }, 188, true, 16, true},
      // A block's start in its table record moved into the middle of its records: its walk
      // does not begin at its BLOCK, keeps what it reads from there and says where.
      {"dwg/r2.6_dim.dwg", "the start of the second block moved",
       [](std::vector<uint8_t>* b) { (*b)[1589] = 0xFF; }, 198, true, 50, true},
      // A record length in a block made longer, over the records after it: the record's fields
      // end long before it, and the walk goes on where its records are in step again, the
      // length mended and said so. Before, the walk read on out of step and lost the rest of
      // the block: in the last block, whose section ends where the file does, taken for a file
      // cut short.
      {"dwg/r2.6_dim.dwg", "a record length in the second block made 0xFF",
       [](std::vector<uint8_t>* b) { (*b)[2645] = 0xFF; }, 0, true, 53, false, 1},
      {"dwg/r2.6_dim.dwg", "a record length in the last block made 0xFF",
       [](std::vector<uint8_t>* b) { (*b)[3811] = 0xFF; }, 0, true, 53, false, 1},
      {"dwg/r2.6_dim.dwg", "the length of the first block's BLOCK record made 0xFF",
       [](std::vector<uint8_t>* b) { (*b)[2168] = 0xFF; }, 0, true, 53, false, 1},
      // The same in an entity of model space, where the records after it happened to be in
      // step again at the damaged length's end, so that the two entities between were lost.
      {"dwg/r10_entities.dwg", "an ATTDEF's length made 0xFF",
       [](std::vector<uint8_t>* b) { (*b)[1782] = 0xFF; }, 0, true, 27, false, 1},
      // The same in an erased ATTDEF, whose fields were never read: its length reached over an
      // INSERT with its attribute and a POLYLINE, to the POLYLINE's first vertex.
      {"dwg/r10_entities.dwg", "an erased ATTDEF's length made 196",
       [](std::vector<uint8_t>* b) { (*b)[1841] = 0xC4; }, 0, true, 27, false, 1},
      // A text DXF: cut in a section, it keeps what came before with the section's number.
      {"dxf/r11_entities-2d.dxf", "whole", [](std::vector<uint8_t>*) {}, 0, true, 23, false},
      {"dxf/r11_entities-2d.dxf", "cut in the header",
       cut_at([](const std::vector<uint8_t>& b) { return middle_of_section(b, "HEADER"); }), 31,
       false, 0, false},
      {"dxf/r11_entities-2d.dxf", "cut in the tables",
       cut_at([](const std::vector<uint8_t>& b) { return middle_of_section(b, "TABLES"); }), 33,
       true, 0, true},
      {"dxf/r11_entities-2d.dxf", "cut in the blocks",
       cut_at([](const std::vector<uint8_t>& b) { return middle_of_section(b, "BLOCKS"); }), 34,
       true, 4, true},
      {"dxf/r11_entities-2d.dxf", "cut in the entities",
       cut_at([](const std::vector<uint8_t>& b) { return middle_of_section(b, "ENTITIES"); }), 32,
       true, 18, true},
      {"dxf/r11_entities-2d.dxf", "without its EOF",
       cut_at([](const std::vector<uint8_t>& b) { return find_in(b, "EOF") - 5; }), 30, true, 23,
       true},
      {"dxf/r11_entities-2d.dxf", "the SECTION before the entities changed",
       [](std::vector<uint8_t>* b) { (*b)[find_in(*b, "SECTION", find_in(*b, "ENDSEC\r\n  0\r\nSECTION\r\n  2\r\nENTITIES"))] = 0xD0; },
       0, true, 23, false},
      {"dxf/r11_entities-2d.dxf", "a letter in the code line of an entity",
       [](std::vector<uint8_t>* b) { (*b)[find_in(*b, "  8\r\n", find_in(*b, "ENTITIES")) + 2] = 'x'; },
       299, true, 22, false},
      {"dxf-binary/r11_entities-2d.bin.dxf", "cut in the middle", cut_at([](const std::vector<uint8_t>& b) { return b.size() / 2; }), 33, true, 0, true},
      {"dxf/2000_entities-2d.dxf", "cut in the objects",
       cut_at([](const std::vector<uint8_t>& b) { return middle_of_section(b, "OBJECTS"); }), 35,
       true, 23, true},
      // Its objects all given the root dictionary's handle (the later ones get fresh handles),
      // and cut before the multiline style's dictionary: every entity came before the cut.
      {"dxf/2000_entities-2d.dxf", "objects repeating one handle, cut in the objects",
       [](std::vector<uint8_t>* b) {
         const size_t objects = find_in(*b, "\nOBJECTS");
         std::string text(b->begin(), b->end());
         for (size_t at = text.find("\n  5\r\n", objects); at != std::string::npos;
              at = text.find("\n  5\r\n", at + 1)) {
           const size_t value = at + 6;
           text.replace(value, text.find('\r', value) - value, "C");
         }
         const size_t end = text.find("ENDSEC", objects);
         text.resize(objects + (end - objects) / 4);
         b->assign(text.begin(), text.end());
       },
       35, true, 23, true},
  };
  for (const CostCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.damage);
    std::vector<unsigned char> raw;
    ASSERT_TRUE(vvtest::ReadWholeFile(vvtest::TestDataPath(c.file), raw));
    std::vector<uint8_t> bytes(raw.begin(), raw.end());
    c.apply(&bytes);
    g_mends = 0;
    tk_state->error_callback = count_mends;
    TkDrawing* d = dxf_test::open_bytes(bytes, std::string(c.file).rfind("dwg", 0) == 0 ? "f.dwg" : "f.dxf");
    tk_state->error_callback = nullptr;
    if (c.mends >= 0) {
      EXPECT_EQ(g_mends, c.mends);
    }
    EXPECT_EQ(tk_get_last_error(), c.error);
    EXPECT_EQ(d != nullptr, c.opens);
    if (!d) continue;
    EXPECT_EQ(top_level_entities(d), c.entities);
    EXPECT_EQ(tk_damage_position(d, nullptr) == 1, c.noted);
    tk_close_drawing(d);
  }
}

}  // namespace
