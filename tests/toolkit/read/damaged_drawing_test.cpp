// Damaged drawings: every DWG and DXF of the shared test data, opened again after one
// deterministic damage (a byte set to 0xFF or 0x00 or flipped in the middle of an entity or of
// its first bytes, of an object, the object map or the header; the file cut at 50% and at 90%).
// The open either refuses
// with an error number, or keeps what the damage did not touch:
// - damage inside one entity of model or paper space loses at most that entity (with the parts
//   of a complex one): one entity of one space;
// - damage inside an entity of a block definition loses at most entities of that one block;
// - damage inside a non-graphical object loses no entity;
// - whatever is lost beyond the one entity the damage may have changed in place, the drawing
//   tells: it counts records passed over, or ends the open with an error number.
// Entities are compared by kind, colour and their first values (not by handle: older files get
// their handles from the seed, and one entity fewer moves all the later ones); entities of
// classes, whose records begin with pointers, by their handles.
// Skipped where the test data is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
#include "toolkit/read/dwg13_file.h"

namespace {

// What a drawing holds, by where the entity stands ("model", "paper", a block's name) and the
// entity's signature.
using Holdings = std::map<std::string, std::multiset<std::string>>;

std::string signature(const TkEntityHeader& h, const TkEntityData& data) {
  std::string s(reinterpret_cast<const char*>(&h.kind), sizeof h.kind);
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

void hold(const TkList* list, const std::string& where, Holdings* out) {
  std::multiset<std::string>& set = (*out)[where];
  for (const TkLink* l = list_first(list); l; l = l->next) {
    TkEntityHeader h{};
    static TkEntityData data;
    if (!entity_unpack(l, &h, &data, nullptr, nullptr)) continue;
    if (h.kind == TK_VERTEX || h.kind == TK_SEQEND || h.kind == TK_ATTRIB || h.kind == TK_BLOCK ||
        h.kind == TK_ENDBLK)
      continue;
    set.insert(signature(h, data));
  }
}

Holdings holdings(TkDrawing* d) {
  Holdings out;
  hold(&d->model_entities, "model", &out);
  hold(&d->paper_entities, "paper", &out);
  for (const TkLink* l = list_first(&d->blocks); l; l = l->next) {
    const auto* b = static_cast<const TkBlockRecord*>(tk_link_data(l));
    if (b->entities == &d->model_entities || b->entities == &d->paper_entities || !b->entities)
      continue;
    hold(b->entities, std::string("block ") + b->name, &out);
  }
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

enum class Where { entity, entity_start, paper_entity, paper_entity_start, block_entity, object,
                   object_map, header, cut };

struct Damage {
  Where where;
  const char* name;
  int how;          // 0: byte 0xFF, 1: byte 0x00, 2: bits flipped; for a cut the percentage
};

const Damage damages[] = {
    {Where::entity, "model entity 0xFF", 0},  {Where::entity, "model entity 0x00", 1},
    {Where::entity, "model entity flipped", 2}, {Where::entity_start, "model entity's start flipped", 2},
    {Where::paper_entity, "paper entity 0xFF", 0},
    {Where::paper_entity_start, "paper entity's start flipped", 2},
    {Where::block_entity, "block entity flipped", 2},
    {Where::object, "object 0xFF", 0},        {Where::object, "object flipped", 2},
    {Where::object_map, "object map flipped", 2}, {Where::header, "header 0xFF", 0},
    {Where::header, "header flipped", 2},     {Where::cut, "cut at 50%", 50},
    {Where::cut, "cut at 90%", 90},
};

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

bool is_part(uint16_t kind) {
  return kind == TK_VERTEX || kind == TK_ATTRIB || kind == TK_SEQEND;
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
      pending = signature(h, data);
      pending_end = end;
    }
    settle();
  };
  take(&d->model_entities, "model", 0, false);
  take(&d->paper_entities, "paper", 0, false);
  for (const TkLink* l = list_first(&d->blocks); l; l = l->next) {
    const auto* b = static_cast<const TkBlockRecord*>(tk_link_data(l));
    if (b->entities == &d->model_entities || b->entities == &d->paper_entities || !b->entities)
      continue;
    take(b->entities, std::string("block ") + b->name, object_end(bytes, map, b->handle), true);
  }
  return out;
}

// The entity in the middle of a list, as its file bytes.
Span middle_entity(const TkList* list, const std::vector<uint8_t>& bytes,
                   const std::map<uint64_t, uint32_t>& map) {
  std::vector<uint64_t> handles;
  for (const TkLink* l = list_first(list); l; l = l->next) {
    TkEntityHeader h{};
    static TkEntityData data;
    if (entity_unpack(l, &h, &data, nullptr, nullptr)) handles.push_back(value_of(h.handle));
  }
  if (handles.empty()) return {};
  auto it = map.find(handles[handles.size() / 2]);
  return it == map.end() ? Span{} : object_span(bytes, it->second);
}

// --- where things are in a file of the record releases --------------------------------------

// The record in the middle of a section of entity records.
Span middle_record(const std::vector<uint8_t>& bytes, size_t begin, size_t end) {
  std::vector<Span> records;
  end = std::min(end, bytes.size());
  for (size_t at = begin; at + 4 <= end;) {
    size_t length = bytes[at + 2] | bytes[at + 3] << 8;
    if (length < 8 || at + length > end) break;
    records.push_back({at + 4, at + length});
    at += length;
  }
  return records.empty() ? Span{} : records[records.size() / 2];
}

// --- where things are in a text DXF file ------------------------------------------------------

// The records (each from its group 0 to the next) of a section.
std::vector<Span> dxf_records(const std::vector<uint8_t>& bytes, const char* section) {
  std::string text(bytes.begin(), bytes.end());
  std::vector<Span> out;
  size_t at = text.find(std::string("\n") + section);
  if (at == std::string::npos) return out;
  size_t end = text.find("ENDSEC", at);
  if (end == std::string::npos) return out;
  // Lines of a group 0: "  0" (or "0") alone on a line.
  std::vector<size_t> starts;
  size_t line = text.find('\n', at + 1) + 1;
  while (line < end) {
    size_t next = text.find('\n', line);
    if (next == std::string::npos) break;
    std::string code = text.substr(line, next - line);
    code.erase(std::remove_if(code.begin(), code.end(), [](char c) { return c == ' ' || c == '\r'; }),
               code.end());
    if (code == "0") starts.push_back(line);
    size_t value_end = text.find('\n', next + 1);
    if (value_end == std::string::npos) break;
    line = value_end + 1;
  }
  for (size_t i = 0; i + 1 < starts.size(); ++i) out.push_back({starts[i], starts[i + 1]});
  return out;
}

Span middle_of(const std::vector<Span>& spans) {
  return spans.empty() ? Span{} : spans[spans.size() / 2];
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

// Where each kind of damage goes in the file; empty spans are cases the file does not have.
struct Targets {
  Span model_entity, paper_entity, block_entity, object, object_map, header;
  std::string block;  // the place of the block entity ("block NAME")
  // Bit-stream releases: what each cut (by its percentage) leaves whole, and whether the header
  // variables, without which nothing of the drawing can be found, are still in the file.
  std::map<int, Holdings> whole_after_cut;
  std::map<int, bool> header_after_cut;
};

Targets find_targets(TkDrawing* d, const std::string& folder, const std::vector<uint8_t>& bytes) {
  Targets t;
  if (folder == "dwg" && d->version >= TK_VERSION_AC1012) {
    std::map<uint64_t, uint32_t> map = object_locations(d);
    t.model_entity = middle_entity(&d->model_entities, bytes, map);
    t.paper_entity = middle_entity(&d->paper_entities, bytes, map);
    for (const TkLink* l = list_first(&d->blocks); l; l = l->next) {
      const auto* b = static_cast<const TkBlockRecord*>(tk_link_data(l));
      if (b->entities == &d->model_entities || b->entities == &d->paper_entities ||
          !b->entities || list_count(b->entities) < 3)
        continue;
      t.block_entity = middle_entity(b->entities, bytes, map);
      t.block = std::string("block ") + b->name;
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
    // and their size (its top bits are flags).
    auto u32 = [&](size_t at) {
      return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
             uint32_t(bytes[at + 3]) << 24;
    };
    const uint32_t entities_start = u32(20), entities_end = u32(24);
    const uint32_t blocks_start = u32(28), blocks_size = u32(32) & 0x3FFFFFFFu;
    t.model_entity = middle_record(bytes, entities_start, entities_end);
    t.block_entity = middle_record(bytes, blocks_start, size_t(blocks_start) + blocks_size);
    t.header = {36, std::min<size_t>(entities_start, bytes.size())};
  } else if (folder == "dxf") {
    t.model_entity = middle_of(dxf_records(bytes, "ENTITIES"));
    t.object = middle_of(dxf_records(bytes, "OBJECTS"));
    std::vector<Span> header = dxf_records(bytes, "HEADER");
    if (!header.empty()) t.header = {header.front().begin, header.back().end};
  }
  return t;
}

// The first bytes of a record (its kind, flags and length, or a bit-stream object's type and
// handle): the damage lands in the middle of them.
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
  for (const std::string& path : files) {
    std::string folder = path.substr(0, path.find('/'));
    std::vector<unsigned char> raw;
    ASSERT_TRUE(vvtest::ReadWholeFile(vvtest::TestDataPath(path), raw));
    std::vector<uint8_t> bytes(raw.begin(), raw.end());
    const char* name = folder == "dwg" ? "file.dwg" : "file.dxf";
    TkDrawing* clean = dxf_test::open_bytes(bytes, name);
    if (!clean) continue;  // the files test says why
    EXPECT_EQ(tk_passed_over_count(clean), 0u) << path << ": a sound drawing passes nothing over";
    Holdings before = holdings(clean);
    Targets targets = find_targets(clean, folder, bytes);
    tk_close_drawing(clean);

    for (const Damage& damage : damages) {
      Span span;
      switch (damage.where) {
        case Where::entity: span = targets.model_entity; break;
        case Where::paper_entity: span = targets.paper_entity; break;
        case Where::entity_start: span = start_of(targets.model_entity); break;
        case Where::paper_entity_start: span = start_of(targets.paper_entity); break;
        case Where::block_entity: span = targets.block_entity; break;
        case Where::object: span = targets.object; break;
        case Where::object_map: span = targets.object_map; break;
        case Where::header: span = targets.header; break;
        case Where::cut: span = {0, bytes.size()}; break;
      }
      if (span.empty()) continue;
      SCOPED_TRACE(path + ": " + damage.name);

      // A bit-stream file is read through its object map, which stands near the end: cut short
      // or damaged, the map is found again from the objects themselves.
      const bool mapped = !targets.whole_after_cut.empty();
      TkDrawing* d = dxf_test::open_bytes(damaged(bytes, damage, span), name);
      if (!d) {
        EXPECT_NE(tk_get_last_error(), 0) << "a refused drawing names its error";
        if (mapped && damage.where == Where::cut) {
          EXPECT_FALSE(targets.header_after_cut[damage.how])
              << "refused with " << tk_get_last_error() << " though its header variables are whole";
        }
        if (mapped && damage.where == Where::object_map) {
          ADD_FAILURE() << "refused with " << tk_get_last_error() << " for a damaged object map";
        }
        continue;
      }
      const uint32_t passed = tk_passed_over_count(d);
      const int16_t error = tk_get_last_error();
      const Holdings after = holdings(d);
      std::map<std::string, size_t> lost = losses(before, after);
      tk_close_drawing(d);
      if (mapped && damage.where == Where::cut) {
        // Everything wholly before the cut is kept.
        for (const auto& l : losses(targets.whole_after_cut[damage.how], after))
          ADD_FAILURE() << l.second << " entities lost before the cut (" << l.first << ")";
      }
      size_t total = 0;
      for (const auto& l : lost) total += l.second;
      // One entity may be changed in place by a byte of its own; more lost must be told.
      if (total > 1) {
        EXPECT_TRUE(passed > 0 || error != 0)
            << total << " entities lost without a word (" << lost.begin()->first << ")";
      }
      if (mapped && damage.where == Where::object_map) {
        // The objects are all there: the map found again from them loses none.
        EXPECT_EQ(total, 0u) << "entities lost to a damaged object map";
        continue;
      }
      if (folder == "dxf-binary" || damage.where == Where::cut ||
          damage.where == Where::object_map || damage.where == Where::header)
        continue;  // what these touch is not one record: the drawing only has to say so
      if (damage.where == Where::object) {
        EXPECT_EQ(total, 0u) << "a damaged object costs entities";
      } else if (damage.where != Where::block_entity) {
        // One entity of one space.
        EXPECT_LE(total, 1u) << (lost.empty() ? "" : lost.begin()->first);
      } else {
        // Entities of one block at most.
        EXPECT_LE(lost.size(), 1u);
        for (const auto& l : lost) {
          if (l.first == "model" || l.first == "paper") {
            EXPECT_LE(l.second, 1u) << l.first;
          }
        }
      }
    }
  }
}

}  // namespace
