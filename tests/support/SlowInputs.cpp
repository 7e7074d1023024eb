// The slow small inputs of SlowInputs.h, written group by group (release 2000 DXF) or as plot
// text.
#include "SlowInputs.h"

#include <cstdint>
#include <cstdio>
#include <string>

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

// A MINSERT of count x count cells of the one-line block, at the spacing the variant names:
// 0 twice the block's size (an ordinary array, whose cells are about a pixel at its view), 1
// places that overflow past some cells though every offset is a number (the point and the
// spacings near the largest number).
bool WriteSpacedMinsert(const std::string& path, int count, int variant) {
  DxfFile f(path);
  Start(f, "CELL");
  f.g(0, "INSERT").g(5, "100").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbMInsertBlock").g(2, "CELL");
  if (variant == 1)
    f.g(10, "1e308").g(20, "1e308").g(30, 0.0);
  else
    f.Point(10, 0, 0);
  f.g(70, count).g(71, count);
  if (variant == 1)
    f.g(44, "1e305").g(45, "1e305");
  else
    f.g(44, 2.0).g(45, 2.0);
  return Finish(f);
}

// Four MINSERTs nested, each of count x count cells of the one before, spaced so that each
// array fits one cell of the next: count^4 lines once expanded.
bool WriteNestedMinserts(const std::string& path, int count, int) {
  DxfFile f(path);
  f.Section("HEADER").g(9, "$ACADVER").g(1, "AC1015").g(9, "$HANDSEED").g(5, "FFFFF").EndSection();
  f.Section("BLOCKS");
  int handle = 0x20;
  auto block = [&](const char* name) {
    f.g(0, "BLOCK").g(5, std::to_string(handle++)).g(100, "AcDbEntity").g(8, "0")
        .g(100, "AcDbBlockBegin").g(2, name).g(70, 0).Point(10, 0, 0).g(3, name);
  };
  auto end_block = [&]() {
    f.g(0, "ENDBLK").g(5, std::to_string(handle++)).g(100, "AcDbEntity").g(8, "0")
        .g(100, "AcDbBlockEnd");
  };
  auto minsert = [&](const char* name, double spacing) {
    f.g(0, "INSERT").g(5, std::to_string(handle++)).g(100, "AcDbEntity").g(8, "0")
        .g(100, "AcDbMInsertBlock").g(2, name).Point(10, 0, 0).g(70, count).g(71, count)
        .g(44, spacing).g(45, spacing);
  };
  block("L0");
  f.g(0, "LINE").g(5, std::to_string(handle++)).g(100, "AcDbEntity").g(8, "0").g(100, "AcDbLine")
      .Point(10, 0, 0).Point(11, 1, 1);
  end_block();
  const char* names[] = {"L0", "L1", "L2", "L3"};
  double size = 1;
  for (int level = 1; level < 4; ++level) {
    block(names[level]);
    minsert(names[level - 1], 2 * size);
    end_block();
    size *= 2 * count;
  }
  f.EndSection().Section("ENTITIES");
  minsert("L3", 2 * size);
  return Finish(f);
}

// A MINSERT of count x count cells of a block of one short text: a block whose extent is not
// worked out from its points, so that its cells are drawn one by one however small.
bool WriteTextMinsert(const std::string& path, int count, int) {
  DxfFile f(path);
  f.Section("HEADER").g(9, "$ACADVER").g(1, "AC1015").g(9, "$HANDSEED").g(5, "FFFFF").EndSection();
  f.Section("BLOCKS");
  f.g(0, "BLOCK").g(5, "20").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbBlockBegin").g(2, "CELL")
      .g(70, 0).Point(10, 0, 0).g(3, "CELL");
  f.g(0, "TEXT").g(5, "21").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbText").Point(10, 0, 0)
      .g(40, 1.0).g(1, "A").g(100, "AcDbText");
  f.g(0, "ENDBLK").g(5, "22").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbBlockEnd");
  f.EndSection().Section("ENTITIES");
  f.g(0, "INSERT").g(5, "100").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbMInsertBlock").g(2, "CELL")
      .Point(10, 0, 0).g(70, count).g(71, count).g(44, 2.0).g(45, 2.0);
  return Finish(f);
}

// An HP-GL file of `count` filled wedges of a whole turn about one centre, each a little larger
// than the one before.
bool WriteWedges(const std::string& path, int count, int) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fputs("IN;SP1;PA200000,200000;", f);
  for (int i = 0; i < count; ++i) std::fprintf(f, "WG%d,0,360;", 10 + i);
  std::fputs("\n", f);
  const bool written = !std::ferror(f);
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
      {"wedges_10000.plt", &WriteWedges, 10000, 0},
      {"wedges_100000.plt", &WriteWedges, 100000, 0},
      {"minsert_700_spaced.dxf", &WriteSpacedMinsert, 700, 0},
      {"minsert_1000_spaced.dxf", &WriteSpacedMinsert, 1000, 0},
      {"minsert_1000_overflowing.dxf", &WriteSpacedMinsert, 1000, 1},
      {"minsert_nested_4x100.dxf", &WriteNestedMinserts, 100, 0},
      {"minsert_1000_text_cells.dxf", &WriteTextMinsert, 1000, 0},
  };
}

std::string WriteSlowInput(const SlowInput& input, const std::string& folder) {
  const std::string path = folder + input.name;
  return input.write(path, input.count, input.variant) ? path : std::string();
}

}  // namespace vvtest
