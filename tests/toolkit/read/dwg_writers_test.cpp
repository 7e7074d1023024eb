// Drawings whose writer kept no check values, or kept them only in part: the drawings of other
// programs in the shared test data and the DWGs this toolkit writes of their DXF drawings, copied
// here with their check values set as such writers leave them. Each copy must read as the sound
// drawing does (every record written back equal), with one sentence in the load note saying that
// the writer stored no values (none where it kept the objects' values and not its map's),
// nothing mended and nothing counted as failing its value. A writer that keeps its values still
// has a damaged value told.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/TestData.h"
#include "tests/toolkit/read/dwg_values_support.h"
#include "tests/toolkit/read/dxf_support.h"
#include "toolkit/core/load.h"
#include "toolkit/write/save.h"

namespace {

using namespace dwg_values_test;

constexpr const char* kNoCheckValues =
    "The drawing's writer stored no check values in its records: they were read as they stand.";

// How a copy's check values are set.
enum class Copy {
  entities_zero,      // old DWG: tables' values right, entities' and block entities' 0
  entities_constant,  // ... one wrong value everywhere
  entities_random,    // ... random values
  blocks_zero,        // old DWG: tables' and entities' values right, block entities' 0
  blocks_random,      // ... random values
  all_zero,           // old DWG: every value 0, the tables' too
  tables_zero,        // old DWG: entities' and block entities' values right, tables' 0
  tables_random,      // ... random values
  objects_zero,       // AC1012-AC1015: every object's value 0, the map's sections right
  objects_random,
  objects_and_map_zero,  // ... and the map's sections' values 0
  objects_and_map_random,
  everything_zero,    // ... and the header variables' and classes' sections' values 0
  everything_random,
  map_zero,           // AC1012-AC1015: the objects' values right, the map's sections' 0
  map_random,
};

const char* copy_name(Copy c) {
  switch (c) {
    case Copy::entities_zero: return "entity values 0";
    case Copy::entities_constant: return "entity values one constant";
    case Copy::entities_random: return "entity values random";
    case Copy::blocks_zero: return "block entity values 0";
    case Copy::blocks_random: return "block entity values random";
    case Copy::all_zero: return "every value 0";
    case Copy::tables_zero: return "table values 0";
    case Copy::tables_random: return "table values random";
    case Copy::objects_zero: return "object values 0";
    case Copy::objects_random: return "object values random";
    case Copy::objects_and_map_zero: return "object and map values 0";
    case Copy::objects_and_map_random: return "object and map values random";
    case Copy::everything_zero: return "object, map, header and classes values 0";
    case Copy::everything_random: return "object, map, header and classes values random";
    case Copy::map_zero: return "map values 0";
    case Copy::map_random: return "map values random";
  }
  return "?";
}

// A drawing of the shared test data, as it is or written here as a DWG of a release first.
struct Source {
  const char* file;  // relative to the test data
  int write_as;      // 0: read as it is; else the TkVersion of the DWG written from it
  bool block_entities = true;  // an old DWG: it has a block-entity section
};

struct Row {
  Source source;
  Copy copy;
};

void PrintTo(const Row& row, std::ostream* out) {
  *out << row.source.file << (row.source.write_as ? " written here" : "") << ", "
       << copy_name(row.copy);
}

// Old DWGs: R11/R12 of another program, and R12 DWGs this toolkit wrote of other programs' DXF
// drawings (polylines with bulges and widths, BYBLOCK colours, linetypes, blocks).
const Source kOldSources[] = {
    {"dwg/r11_entities-2d.dwg", 0},          {"dwg/r11_entities-3d.dwg", 0},
    {"dxf/example_2000.dxf", TK_VERSION_AC1009}, {"dxf/example_r13.dxf", TK_VERSION_AC1009},
    {"dxf/2000_Leader.dxf", TK_VERSION_AC1009},  {"dxf/2000_entities-2d.dxf", TK_VERSION_AC1009},
    {"dxf/2000_PolyLine3D.dxf", TK_VERSION_AC1009, false}, {"dxf/r11_entities-2d.dxf", TK_VERSION_AC1009},
    {"dxf/r12_Leader.dxf", TK_VERSION_AC1009},   {"dxf/r14_Leader.dxf", TK_VERSION_AC1009},
};
// Bit-stream DWGs of other programs, and DWGs of each bit-stream release this toolkit wrote of
// DXF drawings.
const Source kObjectSources[] = {
    {"dwg/example_2000.dwg", 0},        {"dwg/sample_2000.dwg", 0},
    {"dwg/2000_entities-2d.dwg", 0},    {"dwg/2000_Polyline.dwg", 0},
    {"dwg/2000_Leader.dwg", 0},         {"dwg/2000_Text.dwg", 0},
    {"dwg/r14_Leader.dwg", 0},          {"dwg/r14_v.dwg", 0},
    {"dwg/example_r13.dwg", 0},
    {"dxf/example_2000.dxf", TK_VERSION_AC1015}, {"dxf/2000_entities-2d.dxf", TK_VERSION_AC1015},
    {"dxf/example_2000.dxf", TK_VERSION_AC1012}, {"dxf/2000_entities-2d.dxf", TK_VERSION_AC1012},
    {"dxf/example_2000.dxf", TK_VERSION_AC1014}, {"dxf/2000_entities-2d.dxf", TK_VERSION_AC1014},
};

std::vector<Row> rows() {
  std::vector<Row> out;
  for (const Source& s : kOldSources)
    for (Copy c : {Copy::entities_zero, Copy::entities_constant, Copy::entities_random,
                   Copy::blocks_zero, Copy::blocks_random, Copy::all_zero, Copy::tables_zero,
                   Copy::tables_random})
      if (s.block_entities || (c != Copy::blocks_zero && c != Copy::blocks_random))
        out.push_back({s, c});
  for (const Source& s : kObjectSources)
    for (Copy c : {Copy::objects_zero, Copy::objects_random, Copy::objects_and_map_zero,
                   Copy::objects_and_map_random, Copy::everything_zero, Copy::everything_random,
                   Copy::map_zero, Copy::map_random})
      out.push_back({s, c});
  return out;
}

struct Read {
  bool opened = false;
  std::string note;
  std::vector<uint8_t> dxf;  // every record as the load read it, written back as text DXF
  int repairs = 0;           // records the reader told the application it mended
};

Read read(const std::vector<uint8_t>& bytes) {
  Read out;
  TkDrawing* d = nullptr;
  {
    CountRepairs repairs;
    d = dxf_test::open_bytes(bytes, "writer.dwg");
    out.repairs = CountRepairs::told;
  }
  if (!d) return out;
  out.opened = true;
  char note[2048];
  tk_load_note_text(d, note, sizeof note);
  out.note = note;
  out.dxf = saved(d, TK_FILE_TEXT_DXF, d->version);
  tk_close_drawing(d);
  return out;
}

// Gives the next check value a copy stores.
struct Values {
  Copy copy;
  std::mt19937 random{20261217};
  uint16_t next() {
    switch (copy) {
      case Copy::entities_constant: return 0x4B1D;
      case Copy::entities_random:
      case Copy::blocks_random:
      case Copy::objects_random:
      case Copy::objects_and_map_random:
      case Copy::everything_random:
      case Copy::tables_random:
      case Copy::map_random: return uint16_t(random());
      default: return 0;
    }
  }
};

// A modular character of the object map at `at`: 7 bits a byte, low first, the high bit of each
// byte saying another follows; the last byte's bit 6 gives the sign where `is_signed`.
bool map_number(const std::vector<uint8_t>& b, size_t* at, size_t end, bool is_signed, int64_t* out) {
  uint64_t value = 0;
  for (int shift = 0; *at < end && shift < 63; shift += 7) {
    const uint8_t c = b[(*at)++];
    if (c & 0x80) {
      value |= uint64_t(c & 0x7F) << shift;
      continue;
    }
    if (is_signed && (c & 0x40)) {
      value |= uint64_t(c & 0x3F) << shift;
      *out = -int64_t(value);
    } else {
      value |= uint64_t(c & 0x7F) << shift;
      *out = int64_t(value);
    }
    return true;
  }
  return false;
}

// The parts of a bit-stream DWG whose check values a copy sets.
enum ObjectPart : unsigned {
  kObjects = 1,
  kMapSections = 2,
  kFramedSections = 4,  // the header variables' and the classes' sections
};

// Where the check value of a framed section ends: the section the file header's locator
// `locator` places (0: header variables, 1: classes) is a 16-byte sentinel, its data's size
// (RL), the data and a little-endian check value. 0 where the bytes do not hold it.
size_t framed_value_end(const std::vector<uint8_t>& b, int locator) {
  const size_t seeker = u32_at(b, 25 + size_t(locator) * 9 + 1);
  const size_t size = u32_at(b, seeker + 16);
  const size_t end = seeker + 16 + 4 + size + 2;
  return seeker && end > size && end <= b.size() ? end : 0;
}

// A bit-stream DWG's check values set: with kObjects that after every object the map places,
// with kMapSections those of the map's sections, with kFramedSections those of the header
// variables and the classes. The map's place is the file header's third locator; each of its
// sections is a big-endian size (itself counted), handle and place deltas, and a big-endian
// check value. An object is its size (a modular short: a second word follows a first with its
// high bit set), its data and its check value. How many were set.
size_t set_object_values(std::vector<uint8_t>& b, Values& v, unsigned parts,
                         std::vector<size_t>* object_ends = nullptr) {
  if (b.size() < 25 + 3 * 9) return 0;
  const uint32_t map_at = u32_at(b, 25 + 2 * 9 + 1);
  size_t set = 0;
  auto put = [&](size_t end, bool big_endian) {
    const uint16_t value = v.next();
    b[end - 2] = uint8_t(big_endian ? value >> 8 : value);
    b[end - 1] = uint8_t(big_endian ? value : value >> 8);
    ++set;
  };
  std::vector<size_t> sections;  // where each section's value ends
  std::vector<uint32_t> objects;
  for (size_t at = map_at; at + 2 <= b.size();) {
    const size_t size = size_t(b[at] << 8 | b[at + 1]);
    if (size <= 2 || at + size + 2 > b.size()) break;
    size_t p = at + 2;
    int64_t handle = 0, place = 0;
    while (p < at + size) {
      int64_t dh = 0, dp = 0;
      if (!map_number(b, &p, at + size, false, &dh) || !map_number(b, &p, at + size, true, &dp)) break;
      handle += dh;
      place += dp;
      objects.push_back(uint32_t(place));
    }
    sections.push_back(at + size + 2);
    at += size + 2;
  }
  for (uint32_t at : objects) {
    if (!(parts & kObjects) || at + 4 > b.size()) continue;
    size_t size = size_t(b[at] | b[at + 1] << 8), data = at + 2;
    if (size & 0x8000) {
      size = (size & 0x7FFF) | size_t(b[at + 2] | b[at + 3] << 8) << 15;
      data = at + 4;
    }
    if (data + size + 2 > b.size()) continue;
    put(data + size + 2, false);
    if (object_ends) object_ends->push_back(data + size + 2);
  }
  if (parts & kMapSections)
    for (size_t end : sections) put(end, true);
  if (parts & kFramedSections)
    for (int locator : {0, 1})
      if (const size_t end = framed_value_end(b, locator)) put(end, false);
  return set;
}

class WritersTest : public ::testing::TestWithParam<Row> {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(dxf_test::start_toolkit()); }
  static void TearDownTestSuite() { dxf_test::stop_toolkit(); }
};

// The copy opens, reads every record as the sound drawing does, is told once that its writer
// stored no check values, and nothing in it is mended or counted as failing its value.
TEST_P(WritersTest, ReadAsTheSoundDrawing) {
  VV_REQUIRE_TESTDATA();
  const Row& row = GetParam();
  const std::vector<uint8_t> sound = sound_dwg(row.source.file, row.source.write_as);
  ASSERT_FALSE(sound.empty()) << "error " << tk_get_last_error();
  const Read before = read(sound);
  ASSERT_TRUE(before.opened) << "error " << tk_get_last_error();
  ASSERT_EQ(before.note, "");
  ASSERT_FALSE(before.dxf.empty()) << "error " << tk_get_last_error();
  std::vector<uint8_t> copy = sound;
  Values values{row.copy};
  auto next = [&] { return values.next(); };
  size_t set = 0;
  switch (row.copy) {
    case Copy::entities_zero:
    case Copy::entities_constant:
    case Copy::entities_random:
      set = set_old_check_values(copy, kOldEntities | kOldBlockEntities, next);
      break;
    case Copy::blocks_zero:
    case Copy::blocks_random: set = set_old_check_values(copy, kOldBlockEntities, next); break;
    case Copy::all_zero: set = set_old_check_values(copy, kOldAll, next); break;
    case Copy::tables_zero:
    case Copy::tables_random: set = set_old_check_values(copy, kOldTables, next); break;
    case Copy::map_zero:
    case Copy::map_random: set = set_object_values(copy, values, kMapSections); break;
    case Copy::objects_zero:
    case Copy::objects_random: set = set_object_values(copy, values, kObjects); break;
    case Copy::objects_and_map_zero:
    case Copy::objects_and_map_random:
      set = set_object_values(copy, values, kObjects | kMapSections);
      break;
    case Copy::everything_zero:
    case Copy::everything_random:
      set = set_object_values(copy, values, kObjects | kMapSections | kFramedSections);
      break;
  }
  ASSERT_GT(set, 0u) << "values set";
  ASSERT_NE(copy, sound) << "the copy changes nothing";
  const Read after = read(copy);
  ASSERT_TRUE(after.opened) << "error " << tk_get_last_error();
  // A writer that kept the objects' values is not one that stored none.
  const bool objects_kept = row.copy == Copy::map_zero || row.copy == Copy::map_random;
  EXPECT_EQ(after.note, objects_kept ? "" : kNoCheckValues);
  EXPECT_EQ(after.repairs, 0) << "records mended";
  EXPECT_TRUE(after.dxf == before.dxf) << "what was read differs from the sound drawing";
}

INSTANTIATE_TEST_SUITE_P(Rows, WritersTest, ::testing::ValuesIn(rows()));

// A drawing whose writer keeps its values, with a third of its objects' values damaged: each
// object that fails is counted once however often the load reads it, so the count is at most
// the objects damaged, and the writer is not told to have stored none.
TEST_F(WritersTest, DamagedObjectsAreCountedOnce) {
  VV_REQUIRE_TESTDATA();
  for (const char* file : {"dwg/example_2000.dwg", "dwg/2000_Leader.dwg"}) {
    SCOPED_TRACE(file);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(vvtest::ReadWholeFile(vvtest::TestDataPath(file), bytes));
    std::vector<uint8_t> zeroed = bytes;
    Values zero{Copy::objects_zero};
    std::vector<size_t> ends;
    const size_t objects = set_object_values(zeroed, zero, kObjects, &ends);
    // Every third object's value made wrong.
    size_t damaged = 0;
    for (size_t k = 0; k < ends.size(); k += 3, ++damaged) bytes[ends[k] - 1] ^= 0x5A;
    ASSERT_GT(damaged, 64u);
    ASSERT_LT(damaged * 2, objects);
    const Read r = read(bytes);
    ASSERT_TRUE(r.opened) << "error " << tk_get_last_error();
    const size_t at = r.note.find(" records failed their check value");
    ASSERT_NE(at, std::string::npos) << r.note;
    size_t digits = at;
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(r.note[digits - 1]))) --digits;
    const unsigned long counted = std::stoul(r.note.substr(digits, at - digits));
    EXPECT_GT(counted, 0u);
    EXPECT_LE(counted, damaged);
    EXPECT_EQ(r.note.find("stored no check values"), std::string::npos) << r.note;
  }
}

// A drawing whose writer keeps its values, with the check value of its header variables'
// section, of its classes' section or of both damaged: each section is told, as a damaged object
// is, once, and read as it stands (written back as the sound drawing is). The same sections of a
// writer that stored no values anywhere are not told (the rows above).
TEST_F(WritersTest, DamagedHeaderAndClassesSectionsAreTold) {
  VV_REQUIRE_TESTDATA();
  const Source drawings[] = {
      {"dwg/example_2000.dwg", 0},
      {"dwg/r14_v.dwg", 0},
      {"dwg/example_r13.dwg", 0},
      {"dxf/2000_entities-2d.dxf", TK_VERSION_AC1015},
  };
  const std::string told = " sections failed their check value and were read as they stand: what "
                           "they hold may be misread.";
  const struct {
    const char* what;
    std::vector<int> locators;  // 0: header variables, 1: classes
    std::string note;
  } damages[] = {
      {"the header variables' value", {0}, "1" + told},
      {"the classes' value", {1}, "1" + told},
      {"both values", {0, 1}, "2" + told},
  };
  for (const Source& source : drawings) {
    const std::vector<uint8_t> sound = sound_dwg(source.file, source.write_as);
    ASSERT_FALSE(sound.empty()) << source.file << ": error " << tk_get_last_error();
    const Read before = read(sound);
    ASSERT_TRUE(before.opened) << source.file << ": error " << tk_get_last_error();
    ASSERT_EQ(before.note, "") << source.file;
    for (const auto& damage : damages) {
      SCOPED_TRACE(std::string(source.file) + (source.write_as ? " written here, " : ", ") +
                   damage.what);
      std::vector<uint8_t> copy = sound;
      for (int locator : damage.locators) {
        const size_t end = framed_value_end(copy, locator);
        ASSERT_NE(end, 0u);
        copy[end - 1] ^= 0x01;
      }
      const Read after = read(copy);
      ASSERT_TRUE(after.opened) << "error " << tk_get_last_error();
      EXPECT_EQ(after.note, damage.note);
      EXPECT_EQ(after.repairs, 0) << "records mended";
      EXPECT_TRUE(after.dxf == before.dxf) << "what was read differs from the sound drawing";
    }
  }
}

}  // namespace
