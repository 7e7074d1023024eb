// The slow small inputs of SlowInputs.h, written group by group (release 2000 DXF) or as plot
// text.
#include "SlowInputs.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "DxfFile.h"

namespace vvtest {

namespace {

// A fixed linear congruential generator: the same points on every machine and build.
struct Random {
  uint64_t state = 0x9E3779B97F4A7C15u;
  double Next() {  // in [0, 1)
    state = state * 6364136223846793005u + 1442695040888963407u;
    return double(state >> 11) * (1.0 / 9007199254740992.0);
  }
};

// A release 2000 file's start: the header, no tables (the reader makes layer 0 and the standard
// styles itself), and the blocks section with at most the one block `block` of a line.
void Start(DxfFile& f, const char* block) {
  f.Section("HEADER").g(9, "$ACADVER").g(1, "AC1015").g(9, "$HANDSEED").g(5, "FFFFF").EndSection();
  f.Section("BLOCKS");
  if (block) {
    f.g(0, "BLOCK").g(5, "20").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbBlockBegin").g(2, block)
        .g(70, 0).Point(10, 0, 0).g(3, block);
    f.g(0, "LINE").g(5, "21").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbLine").Point(10, 0, 0)
        .Point(11, 1, 1);
    f.g(0, "ENDBLK").g(5, "22").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbBlockEnd");
  }
  f.EndSection().Section("ENTITIES");
}

bool Finish(DxfFile& f) { return f.EndSection().Close(); }

void HatchStart(DxfFile& f, int paths) {
  f.g(0, "HATCH").g(5, "100").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbHatch").Point(10, 0, 0)
      .Point(210, 0, 0, 1).g(2, "SOLID").g(70, 1).g(71, 0).g(91, paths);
}

void HatchEnd(DxfFile& f, int style) { f.g(75, style).g(76, 1).g(98, 0); }

// One solid hatch of one closed polyline path through `count` random points of a 1,000-unit
// square: its edges cross each other everywhere.
bool WriteRandomHatch(const std::string& path, int count, int) {
  DxfFile f(path);
  Start(f, nullptr);
  HatchStart(f, 1);
  f.g(92, 2).g(72, 0).g(73, 1).g(93, count);
  Random r;
  for (int i = 0; i < count; ++i) {
    const double x = 1000 * r.Next(), y = 1000 * r.Next();
    f.g(10, x).g(20, y);
  }
  f.g(97, 0);
  HatchEnd(f, 0);
  return Finish(f);
}

// One solid hatch of `count` concentric circles (one arc edge of a whole turn each) at the
// island style `style` (0 normal: every other ring; 1 outer: the outermost ring only).
bool WriteCircleHatch(const std::string& path, int count, int style) {
  DxfFile f(path);
  Start(f, nullptr);
  HatchStart(f, count);
  for (int i = 0; i < count; ++i) {
    f.g(92, i == 0 ? 1 | 16 : 1).g(93, 1).g(72, 2).g(10, 0.0).g(20, 0.0).g(40, 1.0 + i)
        .g(50, 0.0).g(51, 360.0).g(73, 1).g(97, 0);
  }
  HatchEnd(f, style);
  return Finish(f);
}

// A MINSERT of count x count cells of a one-line block, whose row and column spacing is 1e308
// (variant 0), infinite (1) or not a number (2).
bool WriteMinsert(const std::string& path, int count, int variant) {
  static const char* const kSpacing[] = {"1e308", "inf", "nan"};
  DxfFile f(path);
  Start(f, "CELL");
  f.g(0, "INSERT").g(5, "100").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbMInsertBlock").g(2, "CELL")
      .Point(10, 0, 0).g(70, count).g(71, count).g(44, kSpacing[variant]).g(45, kSpacing[variant]);
  return Finish(f);
}

// An MTEXT of `count` short paragraphs, in the 250-character pieces of the format.
bool WriteMtext(const std::string& path, int count, int) {
  DxfFile f(path);
  Start(f, nullptr);
  f.g(0, "MTEXT").g(5, "100").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbMText").Point(10, 0, 0)
      .g(40, 2.5).g(41, 100.0).g(71, 1);
  std::string text;
  for (int i = 0; i < count; ++i) text += "ab\\P";
  size_t at = 0;
  for (; text.size() - at > 250; at += 250) f.g(3, text.substr(at, 250));
  f.g(1, text.substr(at));
  return Finish(f);
}

// An HP-GL/2 polygon of `count` random points of a 10,000-unit square, filled (even-odd).
bool WriteHpglFill(const std::string& path, int count, int) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fputs("IN;SP1;PA0,0;PM0;PD", f);
  Random r;
  for (int i = 0; i < count; ++i)
    std::fprintf(f, "%s%d,%d", i ? "," : "", int(10000 * r.Next()), int(10000 * r.Next()));
  std::fputs(";PM2;FP;\n", f);
  const bool written = !std::ferror(f);
  return std::fclose(f) == 0 && written;
}

// A release 12 file of `count` layers (variant 0), linetypes (1) or block definitions (2), each
// used by one entity: the tables that drawings of mapping and plant programs export. Layers get
// names of a length that makes `count` of them the size of the files once reported.
bool WriteTable(const std::string& path, int count, int variant) {
  DxfFile f(path);
  f.Section("HEADER").g(9, "$ACADVER").g(1, "AC1009").EndSection();
  const char* const kinds[] = {"LAYER", "LTYPE"};
  auto name = [&](int i) {
    char b[32];
    std::snprintf(b, sizeof b, variant == 0 && count < 50000 ? "LAYER_%06d_PLANT" : "L%d", i);
    return std::string(b);
  };
  if (variant < 2) {
    f.Section("TABLES").g(0, "TABLE").g(2, kinds[variant]).g(70, count);
    for (int i = 0; i < count; ++i) {
      if (variant == 0)
        f.g(0, "LAYER").g(2, name(i)).g(70, 0).g(62, 1 + i % 255).g(6, "CONTINUOUS");
      else
        f.g(0, "LTYPE").g(2, name(i)).g(70, 0).g(3, "").g(72, 65).g(73, 0).g(40, 0.0);
    }
    f.g(0, "ENDTAB").EndSection();
  } else {
    f.Section("BLOCKS");
    for (int i = 0; i < count; ++i) {
      f.g(0, "BLOCK").g(8, "0").g(2, name(i)).g(70, 0).Point(10, 0, 0);
      f.g(0, "LINE").g(8, "0").Point(10, 0, 0).Point(11, 1, 1);
      f.g(0, "ENDBLK").g(8, "0");
    }
    f.EndSection();
  }
  f.Section("ENTITIES");
  for (int i = 0; i < count; ++i) {
    const double x = i % 256, y = i / 256;
    if (variant == 0) f.g(0, "LINE").g(8, name(i)).Point(10, x, y).Point(11, x + 0.5, y + 0.5);
    if (variant == 1)
      f.g(0, "LINE").g(8, "0").g(6, name(i)).Point(10, x, y).Point(11, x + 0.5, y + 0.5);
    if (variant == 2) f.g(0, "INSERT").g(8, "0").g(2, name(i)).Point(10, x, y);
  }
  return Finish(f);
}

// A release 10 DWG file whose one block, a line, is followed by erased records of the least
// length (8 bytes, their fields gone) up to about `count` KB: what an editor leaves behind a
// block it shortened. Its one entity inserts it.
bool WriteErasedAfterBlock(const std::string& path, int count, int) {
  std::vector<uint8_t> out(1310, 0);  // the release's header, its variables left at zero
  auto put16 = [&](size_t at, uint32_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
  };
  std::memcpy(out.data(), "AC1006", 6);
  put16(17, 0x81);
  // A record: kind, flags, length, layer, options, then its fields (doubles).
  auto record = [](std::vector<uint8_t>& to, uint8_t kind, const std::vector<double>& fields,
                   const std::vector<uint8_t>& more = {}) {
    const size_t at = to.size();
    to.insert(to.end(), {kind, 0, 0, 0, 0, 0, 0, 0});
    to.insert(to.end(), more.begin(), more.end());
    for (double v : fields) {
      uint8_t raw[8];
      std::memcpy(raw, &v, 8);
      to.insert(to.end(), raw, raw + 8);
    }
    const size_t length = to.size() - at;
    to[at + 2] = uint8_t(length);
    to[at + 3] = uint8_t(length >> 8);
  };
  const uint32_t entities_start = uint32_t(out.size());
  record(out, 14, {0, 0}, {0, 0});  // INSERT of block 0 at the origin
  const uint32_t entities_end = uint32_t(out.size());
  std::vector<uint8_t> blocks;
  record(blocks, 12, {0, 0});  // BLOCK
  record(blocks, 1, {0, 0, 0, 1, 1, 0});
  record(blocks, 13, {});  // ENDBLK
  while (blocks.size() < size_t(count) * 1024) record(blocks, 1 | 0x80, {});
  // The tables of the release: the block table's one record, the others empty.
  static const size_t descriptors[] = {44, 54, 64, 74, 84, 1007, 1280};
  static const uint16_t sizes[] = {37, 37, 194, 187, 149, 105, 249};
  const uint32_t block_table = uint32_t(out.size());
  out.push_back(0);
  const char name[32] = "PART";
  out.insert(out.end(), name, name + 32);
  out.insert(out.end(), {0, 0, 0, 0x40});  // the block's offset in its section: 0
  for (int t = 0; t < 7; ++t) {
    put16(descriptors[t], sizes[t]);
    put32(descriptors[t] + 2, t == 0 ? 1 : 0);
    put32(descriptors[t] + 6, t == 0 ? block_table : uint32_t(out.size()));
  }
  const uint32_t blocks_start = uint32_t(out.size());
  out.insert(out.end(), blocks.begin(), blocks.end());
  put32(20, entities_start);
  put32(24, entities_end);
  put32(28, blocks_start);
  put32(32, uint32_t(blocks.size()) | 0x40000000u);
  put32(36, uint32_t(out.size()));
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && written;
}

}  // namespace

std::vector<SlowInput> SlowInputs() {
  return {
      {"hatch_random_5000.dxf", &WriteRandomHatch, 5000, 0},
      {"hatch_random_20000.dxf", &WriteRandomHatch, 20000, 0},
      {"polygon_fill_5000.plt", &WriteHpglFill, 5000, 0},
      {"polygon_fill_20000.plt", &WriteHpglFill, 20000, 0},
      {"hatch_circles_6000_style0.dxf", &WriteCircleHatch, 6000, 0},
      {"hatch_circles_6000_style1.dxf", &WriteCircleHatch, 6000, 1},
      {"minsert_1000_1e308.dxf", &WriteMinsert, 1000, 0},
      {"minsert_1000_inf.dxf", &WriteMinsert, 1000, 1},
      {"minsert_1000_nan.dxf", &WriteMinsert, 1000, 2},
      {"mtext_100000.dxf", &WriteMtext, 100000, 0},
      {"layers_40000.dxf", &WriteTable, 40000, 0},
      {"layers_65000.dxf", &WriteTable, 65000, 0},
      {"linetypes_50000.dxf", &WriteTable, 50000, 1},
      {"blocks_67000.dxf", &WriteTable, 67000, 2},
      {"dwg_r10_erased_after_block_1mb.dwg", &WriteErasedAfterBlock, 1024, 0},
      {"dwg_r10_erased_after_block_4mb.dwg", &WriteErasedAfterBlock, 4300, 0},
  };
}

std::string WriteSlowInput(const SlowInput& input, const std::string& folder) {
  const std::string path = folder + input.name;
  return input.write(path, input.count, input.variant) ? path : std::string();
}

}  // namespace vvtest
