// The slow small inputs of SlowInputs.h, written group by group (release 2000 DXF), as plot
// text, or byte by byte (DWG; release 2000 through the toolkit's bit writer).
#include "SlowInputs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "DxfFile.h"
#include "tests/toolkit/read/dwg13_drawing.h"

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

std::string Hex(int value) {
  char b[16];
  std::snprintf(b, sizeof b, "%X", value);
  return b;
}

void HatchStart(DxfFile& f, int paths, const char* handle = "100", bool solid = true) {
  f.g(0, "HATCH").g(5, handle).g(100, "AcDbEntity").g(8, "0").g(100, "AcDbHatch").Point(10, 0, 0)
      .Point(210, 0, 0, 1).g(2, solid ? "SOLID" : "ANSI31").g(70, solid ? 1 : 0).g(71, 0).g(91, paths);
}

// The end of a hatch of the predefined ANSI31 pattern (lines at 45 degrees 3.175 apart) at
// scale 1.
void PatternHatchEnd(DxfFile& f, int style) {
  f.g(75, style).g(76, 1).g(52, 0.0).g(41, 1.0).g(77, 0).g(78, 1);
  f.g(53, 45.0).g(43, 0.0).g(44, 0.0).g(45, -2.245064).g(46, 2.245064).g(79, 0);
  f.g(98, 0);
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

// A plate: a square of 10 `count` with `count` x `count` round holes of radius 3 on a 10-unit
// grid, none meeting another; variant: the island style, plus 10 for the ANSI31 pattern instead
// of a solid fill.
bool WritePlate(const std::string& path, int count, int variant) {
  DxfFile f(path);
  Start(f, nullptr);
  const bool solid = variant < 10;
  HatchStart(f, 1 + count * count, "100", solid);
  const double side = 10.0 * count;
  f.g(92, 2 | 1).g(72, 0).g(73, 1).g(93, 4);
  f.g(10, 0.0).g(20, 0.0).g(10, side).g(20, 0.0).g(10, side).g(20, side).g(10, 0.0).g(20, side);
  f.g(97, 0);
  for (int i = 0; i < count; ++i)
    for (int j = 0; j < count; ++j)
      f.g(92, 16).g(93, 1).g(72, 2).g(10, 10.0 * i + 5).g(20, 10.0 * j + 5).g(40, 3.0).g(50, 0.0)
          .g(51, 360.0).g(73, 1).g(97, 0);
  if (solid)
    HatchEnd(f, variant % 10);
  else
    PatternHatchEnd(f, variant % 10);
  return Finish(f);
}

// `variant` solid hatches, each of one closed polyline path through `count` random points of
// its own 1,000-unit square: each crosses itself everywhere.
bool WriteRandomHatches(const std::string& path, int count, int variant) {
  DxfFile f(path);
  Start(f, nullptr);
  Random r;
  for (int k = 0; k < variant; ++k) {
    HatchStart(f, 1, std::to_string(0x100 + k).c_str());
    f.g(92, 2).g(72, 0).g(73, 1).g(93, count);
    for (int i = 0; i < count; ++i) {
      const double x = 1100 * (k % 4) + 1000 * r.Next(), y = 1100 * (k / 4) + 1000 * r.Next();
      f.g(10, x).g(20, y);
    }
    f.g(97, 0);
    HatchEnd(f, 0);
  }
  return Finish(f);
}

// One solid hatch whose one path is a spline edge of `count` control points of degree
// `variant` round a circle of radius 1,000.
bool WriteSplineHatch(const std::string& path, int count, int variant) {
  DxfFile f(path);
  Start(f, nullptr);
  HatchStart(f, 1);
  const int degree = variant;
  f.g(92, 1).g(93, 1).g(72, 4).g(94, degree).g(73, 0).g(74, 0).g(95, count + degree + 1).g(96, count);
  for (int i = 0; i < count + degree + 1; ++i)
    f.g(40, double(std::min(std::max(i - degree, 0), count - degree)));
  for (int i = 0; i < count; ++i) {
    const double a = 6.283185307179586 * i / (count - 1);
    f.g(10, 1000 * std::cos(a)).g(20, 1000 * std::sin(a));
  }
  f.g(97, 0);
  HatchEnd(f, 0);
  return Finish(f);
}

// Made to beat the sweep for islands: `count` thin strips, each an island of a square of 1,000,
// at the island style `variant` % 10. Strips across the whole width, stacked up the square, are
// open wherever a sweep along them stands; with 10 added, half of them lie across the lower
// half and half stand up in the upper half, so that a sweep along either axis finds half of
// them open.
bool WriteStripHatch(const std::string& path, int count, int variant) {
  DxfFile f(path);
  Start(f, nullptr);
  HatchStart(f, 1 + count);
  const double side = 1000;
  f.g(92, 2 | 1).g(72, 0).g(73, 1).g(93, 4);
  f.g(10, -1.0).g(20, -1.0).g(10, side + 1).g(20, -1.0).g(10, side + 1).g(20, side + 1).g(10, -1.0)
      .g(20, side + 1);
  f.g(97, 0);
  const bool crossed = variant >= 10;
  const int across = crossed ? count / 2 : count;
  for (int i = 0; i < count; ++i) {
    // Each a little shorter than the one before, so that no two boxes are the same.
    double x0, x1, y0, y1;
    if (i < across) {
      const double pitch = (crossed ? side / 2 : side) / across;
      x0 = i * 1e-3, x1 = side - i * 1e-3, y0 = i * pitch, y1 = y0 + pitch / 2;
    } else {
      const double pitch = side / (count - across);
      const int k = i - across;
      y0 = side / 2 + 1 + k * 1e-3, y1 = side - k * 1e-3, x0 = k * pitch, x1 = x0 + pitch / 2;
    }
    f.g(92, 2 | 16).g(72, 0).g(73, 1).g(93, 4);
    f.g(10, x0).g(20, y0).g(10, x1).g(20, y0).g(10, x1).g(20, y1).g(10, x0).g(20, y1);
    f.g(97, 0);
  }
  HatchEnd(f, variant % 10);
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

// An MTEXT of `count` short paragraphs (variant 0), or of `count` thousand bytes of words that wrap at its
// width (variant 1), in the 250-character pieces of the format.
bool WriteMtext(const std::string& path, int count, int variant) {
  DxfFile f(path);
  Start(f, nullptr);
  f.g(0, "MTEXT").g(5, "100").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbMText").Point(10, 0, 0)
      .g(40, 2.5).g(41, 100.0).g(71, 1);
  std::string text;
  if (variant == 1) {
    static const char* const kWords[] = {"survey ", "station ", "12.5 ", "north ", "of ", "the "};
    for (int i = 0; text.size() + 16 < size_t(count) * 1000; ++i) text += kWords[i * 7 % 6];
  }
  for (int i = 0; variant == 0 && i < count; ++i) text += "ab\\P";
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

// An HP-GL file that fills one polygon of `variant` corners on a circle `count` times (FP;
// repeated).
bool WriteFillAgain(const std::string& path, int count, int variant) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fputs("IN;SP1;PA9000,5000;PM0;PD", f);
  for (int i = 1; i < variant; ++i) {
    const double a = 2 * 3.14159265358979323846 * i / variant;
    std::fprintf(f, "%s%ld,%ld", i > 1 ? "," : "", std::lround(5000 + 4000 * std::cos(a)),
                 std::lround(5000 + 4000 * std::sin(a)));
  }
  std::fputs(";PU;PM2;", f);
  for (int i = 0; i < count; ++i) std::fputs("FP;", f);
  std::fputs("\n", f);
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

// A MINSERT of count x count cells, two units apart, of a block of one entity a unit across of
// the kind the variant names: 0 a spline, 1 an ellipse, 2 a solid hatch, 3 a circle with a
// thickness.
bool WriteKindMinsert(const std::string& path, int count, int variant) {
  DxfFile f(path);
  f.Section("HEADER").g(9, "$ACADVER").g(1, "AC1015").g(9, "$HANDSEED").g(5, "FFFFF").EndSection();
  f.Section("BLOCKS");
  f.g(0, "BLOCK").g(5, "20").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbBlockBegin").g(2, "CELL")
      .g(70, 0).Point(10, 0, 0).g(3, "CELL");
  if (variant == 0) {
    f.g(0, "SPLINE").g(5, "21").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbSpline")
        .Point(210, 0, 0, 1).g(70, 8).g(71, 3).g(72, 8).g(73, 4).g(74, 0);
    for (double k : {0, 0, 0, 0, 1, 1, 1, 1}) f.g(40, k);
    f.Point(10, 0, 0).Point(10, 0.3, 1).Point(10, 0.7, -1).Point(10, 1, 0);
  } else if (variant == 1) {
    f.g(0, "ELLIPSE").g(5, "21").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbEllipse")
        .Point(10, 0.5, 0.5).Point(11, 0.5, 0).Point(210, 0, 0, 1).g(40, 0.5).g(41, 0.0)
        .g(42, 6.283185307179586);
  } else if (variant == 2) {
    HatchStart(f, 1, "21");
    f.g(92, 2 | 1).g(72, 0).g(73, 1).g(93, 3);
    f.g(10, 0.0).g(20, 0.0).g(10, 1.0).g(20, 0.0).g(10, 0.5).g(20, 1.0);
    f.g(97, 0);
    HatchEnd(f, 0);
  } else {
    f.g(0, "CIRCLE").g(5, "21").g(100, "AcDbEntity").g(8, "0").g(39, 5.0).g(100, "AcDbCircle")
        .Point(10, 0.5, 0.5).g(40, 0.5);
  }
  f.g(0, "ENDBLK").g(5, "22").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbBlockEnd");
  f.EndSection().Section("ENTITIES");
  f.g(0, "INSERT").g(5, "100").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbMInsertBlock").g(2, "CELL")
      .Point(10, 0, 0).g(70, count).g(71, count).g(44, 2.0).g(45, 2.0);
  return Finish(f);
}

// A MINSERT of count x count floor tiles, each a square of a unit with a circle in it and its
// two diagonals, laid edge to edge.
bool WriteFloorTiles(const std::string& path, int count, int) {
  DxfFile f(path);
  f.Section("HEADER").g(9, "$ACADVER").g(1, "AC1015").g(9, "$HANDSEED").g(5, "FFFFF").EndSection();
  f.Section("BLOCKS");
  f.g(0, "BLOCK").g(5, "20").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbBlockBegin").g(2, "TILE")
      .g(70, 0).Point(10, 0, 0).g(3, "TILE");
  int handle = 0x21;
  auto line = [&](double x0, double y0, double x1, double y1) {
    f.g(0, "LINE").g(5, std::to_string(handle++)).g(100, "AcDbEntity").g(8, "0").g(100, "AcDbLine")
        .Point(10, x0, y0).Point(11, x1, y1);
  };
  line(0, 0, 1, 0);
  line(1, 0, 1, 1);
  line(1, 1, 0, 1);
  line(0, 1, 0, 0);
  line(0, 0, 1, 1);
  line(0, 1, 1, 0);
  f.g(0, "CIRCLE").g(5, std::to_string(handle++)).g(100, "AcDbEntity").g(8, "0").g(100, "AcDbCircle")
      .Point(10, 0.5, 0.5).g(40, 0.4);
  f.g(0, "ENDBLK").g(5, std::to_string(handle++)).g(100, "AcDbEntity").g(8, "0").g(100, "AcDbBlockEnd");
  f.EndSection().Section("ENTITIES");
  f.g(0, "INSERT").g(5, "100").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbMInsertBlock").g(2, "TILE")
      .Point(10, 0, 0).g(70, count).g(71, count).g(44, 1.0).g(45, 1.0);
  return Finish(f);
}

// `count` blocks of `variant` short texts each (as schedules and title blocks are), each block
// inserted once, side by side.
bool WriteTextBlocks(const std::string& path, int count, int variant) {
  DxfFile f(path);
  f.Section("HEADER").g(9, "$ACADVER").g(1, "AC1015").g(9, "$HANDSEED").g(5, "FFFFFF").EndSection();
  f.Section("BLOCKS");
  int handle = 0x20;
  for (int b = 0; b < count; ++b) {
    const std::string name = "SCHEDULE" + std::to_string(b);
    f.g(0, "BLOCK").g(5, std::to_string(handle++)).g(100, "AcDbEntity").g(8, "0")
        .g(100, "AcDbBlockBegin").g(2, name).g(70, 0).Point(10, 0, 0).g(3, name);
    for (int t = 0; t < variant; ++t)
      f.g(0, "TEXT").g(5, std::to_string(handle++)).g(100, "AcDbEntity").g(8, "0").g(100, "AcDbText")
          .Point(10, 20.0 * (t % 20), 3.0 * (t / 20)).g(40, 2.0).g(1, "ITEM " + std::to_string(t))
          .g(100, "AcDbText");
    f.g(0, "ENDBLK").g(5, std::to_string(handle++)).g(100, "AcDbEntity").g(8, "0").g(100, "AcDbBlockEnd");
  }
  f.EndSection().Section("ENTITIES");
  for (int b = 0; b < count; ++b)
    f.g(0, "INSERT").g(5, std::to_string(handle++)).g(100, "AcDbEntity").g(8, "0")
        .g(100, "AcDbBlockReference").g(2, "SCHEDULE" + std::to_string(b))
        .Point(10, 450.0 * (b % 10), 650.0 * (b / 10));
  return Finish(f);
}

// Blocks nested `count` deep, each but the innermost (a square of four lines) holding `variant`
// insertions of the one inside it, side by side at 1/variant of its size: variant^count squares
// once expanded.
bool WriteDeepNest(const std::string& path, int count, int variant) {
  DxfFile f(path);
  f.Section("HEADER").g(9, "$ACADVER").g(1, "AC1015").g(9, "$HANDSEED").g(5, "FFFFF").EndSection();
  f.Section("BLOCKS");
  int handle = 0x20;
  auto block = [&](const std::string& name) {
    f.g(0, "BLOCK").g(5, std::to_string(handle++)).g(100, "AcDbEntity").g(8, "0")
        .g(100, "AcDbBlockBegin").g(2, name).g(70, 0).Point(10, 0, 0).g(3, name);
  };
  auto end_block = [&]() {
    f.g(0, "ENDBLK").g(5, std::to_string(handle++)).g(100, "AcDbEntity").g(8, "0")
        .g(100, "AcDbBlockEnd");
  };
  auto insert = [&](const std::string& name, double x, double scale) {
    f.g(0, "INSERT").g(5, std::to_string(handle++)).g(100, "AcDbEntity").g(8, "0")
        .g(100, "AcDbBlockReference").g(2, name).Point(10, x, 0).g(41, scale).g(42, scale).g(43, scale);
  };
  block("N0");
  const double square[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  for (int i = 0; i < 4; ++i)
    f.g(0, "LINE").g(5, std::to_string(handle++)).g(100, "AcDbEntity").g(8, "0").g(100, "AcDbLine")
        .Point(10, square[i][0], square[i][1]).Point(11, square[i + 1][0], square[i + 1][1]);
  end_block();
  for (int level = 1; level <= count; ++level) {
    block("N" + std::to_string(level));
    for (int i = 0; i < variant; ++i)
      insert("N" + std::to_string(level - 1), double(i) / variant, 1.0 / variant);
    end_block();
  }
  f.EndSection().Section("ENTITIES");
  insert("N" + std::to_string(count), 0, 100);
  return Finish(f);
}

// The same nest with the copies of each level two by two in a square (each half the size of the
// one above, a quarter of its area), so that no level's copies lie in a line the view's cull
// passes over cheaply.
bool WriteSquareNest(const std::string& path, int count, int) {
  DxfFile f(path);
  f.Section("HEADER").g(9, "$ACADVER").g(1, "AC1015").g(9, "$HANDSEED").g(5, "FFFFF").EndSection();
  f.Section("BLOCKS");
  int handle = 0x20;
  auto block = [&](const std::string& name) {
    f.g(0, "BLOCK").g(5, Hex(handle++)).g(100, "AcDbEntity").g(8, "0")
        .g(100, "AcDbBlockBegin").g(2, name).g(70, 0).Point(10, 0, 0).g(3, name);
  };
  auto end_block = [&]() {
    f.g(0, "ENDBLK").g(5, Hex(handle++)).g(100, "AcDbEntity").g(8, "0").g(100, "AcDbBlockEnd");
  };
  auto insert = [&](const std::string& name, double x, double y, double scale) {
    f.g(0, "INSERT").g(5, Hex(handle++)).g(100, "AcDbEntity").g(8, "0")
        .g(100, "AcDbBlockReference").g(2, name).Point(10, x, y).g(41, scale).g(42, scale).g(43, scale);
  };
  block("N0");
  const double square[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  for (int i = 0; i < 4; ++i)
    f.g(0, "LINE").g(5, Hex(handle++)).g(100, "AcDbEntity").g(8, "0").g(100, "AcDbLine")
        .Point(10, square[i][0], square[i][1]).Point(11, square[i + 1][0], square[i + 1][1]);
  end_block();
  for (int level = 1; level <= count; ++level) {
    block("N" + std::to_string(level));
    for (int i = 0; i < 4; ++i) insert("N" + std::to_string(level - 1), 0.5 * (i % 2), 0.5 * (i / 2), 0.5);
    end_block();
  }
  f.EndSection().Section("ENTITIES");
  insert("N" + std::to_string(count), 0, 0, 100);
  return Finish(f);
}

// `count` insertions, nearly on top of each other, of one block of `variant` lines each crossing
// the whole block: every line long on the screen, none under a pixel.
bool WriteOverlappingInserts(const std::string& path, int count, int variant) {
  DxfFile f(path);
  f.Section("HEADER").g(9, "$ACADVER").g(1, "AC1015").g(9, "$HANDSEED").g(5, "FFFFFF").EndSection();
  f.Section("BLOCKS");
  f.g(0, "BLOCK").g(5, "20").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbBlockBegin").g(2, "FAN")
      .g(70, 0).Point(10, 0, 0).g(3, "FAN");
  for (int i = 0; i < variant; ++i) {
    const double t = 100.0 * i / variant;
    f.g(0, "LINE").g(5, Hex(0x100 + i)).g(100, "AcDbEntity").g(8, "0").g(100, "AcDbLine")
        .Point(10, 0, t).Point(11, 100, 100 - t);
  }
  f.g(0, "ENDBLK").g(5, "21").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbBlockEnd");
  f.EndSection().Section("ENTITIES");
  for (int i = 0; i < count; ++i)
    f.g(0, "INSERT").g(5, Hex(0x10000 + i)).g(100, "AcDbEntity").g(8, "0").g(100, "AcDbBlockReference")
        .g(2, "FAN").Point(10, 0.01 * (i % 100), 0.01 * (i / 100));
  return Finish(f);
}

// MINSERTs of count x count cells nested `variant` deep at a spacing of 0: every cell of every
// array at one place, the line of the innermost block as long as the view.
bool WriteStackedMinserts(const std::string& path, int count, int variant) {
  DxfFile f(path);
  f.Section("HEADER").g(9, "$ACADVER").g(1, "AC1015").g(9, "$HANDSEED").g(5, "FFFFF").EndSection();
  f.Section("BLOCKS");
  int handle = 0x20;
  auto minsert = [&](const std::string& name) {
    f.g(0, "INSERT").g(5, Hex(handle++)).g(100, "AcDbEntity").g(8, "0").g(100, "AcDbMInsertBlock")
        .g(2, name).Point(10, 0, 0).g(70, count).g(71, count).g(44, 0.0).g(45, 0.0);
  };
  for (int level = 0; level < variant; ++level) {
    const std::string name = "S" + std::to_string(level);
    f.g(0, "BLOCK").g(5, Hex(handle++)).g(100, "AcDbEntity").g(8, "0").g(100, "AcDbBlockBegin")
        .g(2, name).g(70, 0).Point(10, 0, 0).g(3, name);
    if (level == 0)
      f.g(0, "LINE").g(5, Hex(handle++)).g(100, "AcDbEntity").g(8, "0").g(100, "AcDbLine")
          .Point(10, 0, 0).Point(11, 100, 80);
    else
      minsert("S" + std::to_string(level - 1));
    f.g(0, "ENDBLK").g(5, Hex(handle++)).g(100, "AcDbEntity").g(8, "0").g(100, "AcDbBlockEnd");
  }
  f.EndSection().Section("ENTITIES");
  minsert("S" + std::to_string(variant - 1));
  return Finish(f);
}

// An HP-GL/2 plot of two combs of `count` corners each, their teeth between each other's, filled
// in turn in two pens `variant` times each: no fill is covered by the next of its pen.
bool WriteCombs(const std::string& path, int count, int variant) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fputs("IN;", f);
  const int teeth = count / 4;
  const double pitch = 9000.0 / teeth;
  for (int round = 0; round < variant; ++round) {
    for (int comb = 0; comb < 2; ++comb) {
      // Comb 0 stands on the bottom edge, teeth up; comb 1 hangs from the top, teeth down.
      const int base = comb ? 9800 : 200, tip = comb ? 1000 : 9000;
      std::fprintf(f, "SP%d;PU%d,%d;PM0;PD", comb + 1, 500, base);
      for (int t = 0; t < teeth; ++t) {
        const int x0 = int(500 + pitch * (t + 0.5 * comb)), x1 = int(x0 + pitch * 0.4);
        std::fprintf(f, "%s%d,%d,%d,%d,%d,%d,%d,%d", t ? "," : "", x0, base, x0, tip, x1, tip, x1, base);
      }
      std::fputs(";PM2;FP;PU;\n", f);
    }
  }
  const bool written = !std::ferror(f);
  return std::fclose(f) == 0 && written;
}

// An HP-GL file of `count` filled wedges of a whole turn about one centre, each a little larger
// than the one before; variant 1: in two pens taken in turn; 2: each about a point a little off
// the centre; 3: each a little smaller than the one before (largest first).
bool WriteWedges(const std::string& path, int count, int variant) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fputs("IN;SP1;PA200000,200000;", f);
  Random r;
  for (int i = 0; i < count; ++i) {
    if (variant == 1) std::fprintf(f, "SP%d;", 1 + i % 2);
    if (variant == 2)
      std::fprintf(f, "PA%d,%d;", 200000 + int(40 * r.Next()) - 20, 200000 + int(40 * r.Next()) - 20);
    std::fprintf(f, "WG%d,0,360;", variant == 3 ? 9 + count - i : 10 + i);
  }
  std::fputs("\n", f);
  const bool written = !std::ferror(f);
  return std::fclose(f) == 0 && written;
}

// An HP-GL/2 plot of `variant` filled polygons of `count` random points each over the plot.
bool WriteHpglFills(const std::string& path, int count, int variant) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fputs("IN;SP1;", f);
  Random r;
  for (int k = 0; k < variant; ++k) {
    std::fprintf(f, "PU%d,%d;PM0;PD", int(10000 * r.Next()), int(10000 * r.Next()));
    for (int i = 0; i < count; ++i)
      std::fprintf(f, "%s%d,%d", i ? "," : "", int(10000 * r.Next()), int(10000 * r.Next()));
    std::fputs(";PM2;FP;PU;\n", f);
  }
  const bool written = !std::ferror(f);
  return std::fclose(f) == 0 && written;
}

// `count` small solid triangles, 3 units wide at a pitch of 5 in a square grid (as survey marks,
// bolt holes or weld symbols are drawn): as hatches (variant 0), or as insertions of one block
// holding such a hatch (1).
bool WriteSmallFills(const std::string& path, int count, int variant) {
  DxfFile f(path);
  f.Section("HEADER").g(9, "$ACADVER").g(1, "AC1015").g(9, "$HANDSEED").g(5, "FFFFF").EndSection();
  f.Section("BLOCKS");
  int handle = 0x100;
  auto triangle = [&](double x, double y) {
    f.g(0, "HATCH").g(5, Hex(handle++)).g(100, "AcDbEntity").g(8, "0").g(100, "AcDbHatch")
        .Point(10, 0, 0).Point(210, 0, 0, 1).g(2, "SOLID").g(70, 1).g(71, 0).g(91, 1);
    f.g(92, 2).g(72, 0).g(73, 1).g(93, 3);
    f.g(10, x).g(20, y).g(10, x + 3).g(20, y).g(10, x + 1.5).g(20, y + 3);
    f.g(97, 0);
    HatchEnd(f, 0);
  };
  if (variant == 1) {
    f.g(0, "BLOCK").g(5, "20").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbBlockBegin").g(2, "MARK")
        .g(70, 0).Point(10, 0, 0).g(3, "MARK");
    triangle(0, 0);
    f.g(0, "ENDBLK").g(5, "22").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbBlockEnd");
  }
  f.EndSection().Section("ENTITIES");
  const int side = int(std::ceil(std::sqrt(double(count))));
  for (int i = 0; i < count; ++i) {
    const double x = 5.0 * (i % side), y = 5.0 * (i / side);
    if (variant == 1)
      f.g(0, "INSERT").g(5, Hex(handle++)).g(100, "AcDbEntity").g(8, "0").g(100, "AcDbBlockReference")
          .g(2, "MARK").Point(10, x, y);
    else
      triangle(x, y);
  }
  return Finish(f);
}

// A sheet of `count` texts of ten letters in a TrueType style (a face the program's fonts
// have): each glyph is a fill.
bool WriteTrueTypeTexts(const std::string& path, int count, int) {
  DxfFile f(path);
  f.Section("HEADER").g(9, "$ACADVER").g(1, "AC1009").EndSection();
  f.Section("TABLES").g(0, "TABLE").g(2, "STYLE").g(70, 1);
  f.g(0, "STYLE").g(2, "SANS").g(70, 0).g(40, 0.0).g(41, 1.0).g(50, 0.0).g(71, 0).g(42, 2.5)
      .g(3, "DejaVuSans.ttf").g(4, "");
  f.g(0, "ENDTAB").EndSection();
  f.Section("ENTITIES");
  for (int i = 0; i < count; ++i)
    f.g(0, "TEXT").g(8, "0").Point(10, 30.0 * (i % 25), 4.0 * (i / 25)).g(40, 2.5)
        .g(1, "QUICKBROWN").g(7, "SANS");
  return Finish(f);
}

// 2^pairs names that one unkeyed 32-bit FNV-1a of the upper-cased name sends to one value: for
// each position two different five-character pieces that take the hash from one state to the
// same next state (a birthday search over pieces from a fixed sequence), and every choice of one
// piece per position. Letters and digits only, so no two are equal without regard to case.
std::vector<std::string> NamesOfOneFnv1aKey(int pairs) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  auto piece = [](uint64_t i) {
    uint64_t x = i * 0x9E3779B97F4A7C15u;
    x ^= x >> 29;
    std::string p(5, ' ');
    for (char& c : p) {
      c = kAlphabet[x % 36];
      x /= 36;
    }
    return p;
  };
  auto run = [](uint32_t state, const std::string& text) {
    for (unsigned char c : text) state = (state ^ c) * 16777619u;
    return state;
  };
  uint32_t state = 2166136261u;
  std::vector<std::pair<std::string, std::string>> choices;
  for (int at = 0; at < pairs; ++at) {
    std::unordered_map<uint32_t, uint64_t> seen;
    for (uint64_t i = 0;; ++i) {
      const std::string p = piece(i);
      const uint32_t next = run(state, p);
      auto [it, fresh] = seen.emplace(next, i);
      if (!fresh && piece(it->second) != p) {
        choices.emplace_back(piece(it->second), p);
        state = next;
        break;
      }
    }
  }
  std::vector<std::string> names;
  for (uint32_t bits = 0; bits < (1u << pairs); ++bits) {
    std::string name;
    for (int at = 0; at < pairs; ++at) name += bits >> at & 1 ? choices[at].second : choices[at].first;
    names.push_back(name);
  }
  return names;
}

// 2^pieces names of one h * 33 + c hash: "AQ" and "B0" hash alike, and so does every string of
// them of one length.
std::vector<std::string> NamesOfOneTimes33Hash(int pieces) {
  std::vector<std::string> names;
  for (uint32_t bits = 0; bits < (1u << pieces); ++bits) {
    std::string name;
    for (int at = 0; at < pieces; ++at) name += bits >> at & 1 ? "B0" : "AQ";
    names.push_back(name);
  }
  return names;
}

// A release 12 file of `count` layers (variant 0), linetypes (1) or block definitions (2), each
// used by one entity: the tables that drawings of mapping and plant programs export. Layers get
// names of a length that makes `count` of them the size of the files once reported. Plus 10: the
// names all have one unkeyed FNV-1a value; plus 20: one h * 33 + c value (names made to collide
// in a fixed hash).
bool WriteTable(const std::string& path, int count, int variant_and_names) {
  const int variant = variant_and_names % 10, colliding = variant_and_names / 10;
  DxfFile f(path);
  f.Section("HEADER").g(9, "$ACADVER").g(1, "AC1009").EndSection();
  const char* const kinds[] = {"LAYER", "LTYPE"};
  int bits = 0;
  while ((1 << bits) < count) ++bits;
  const std::vector<std::string> made = colliding == 1   ? NamesOfOneFnv1aKey(bits)
                                        : colliding == 2 ? NamesOfOneTimes33Hash(bits)
                                                         : std::vector<std::string>();
  auto name = [&](int i) {
    if (!made.empty()) return made[size_t(i)];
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

// A record of a release 10 DWG file: kind, flags, length, layer, options, then `more` and the
// fields (doubles).
void PutR10Record(std::vector<uint8_t>& to, uint8_t kind, const std::vector<double>& fields,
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
}

// A release 10 DWG file of the entity records `entities` and the blocks `blocks` (name, records
// from BLOCK to ENDBLK), its header variables left at zero and its other tables empty.
bool WriteR10(const std::string& path, const std::vector<uint8_t>& entities,
              const std::vector<std::pair<std::string, std::vector<uint8_t>>>& blocks) {
  std::vector<uint8_t> out(1310, 0);  // the release's header
  auto put16 = [&](size_t at, uint32_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
  };
  std::memcpy(out.data(), "AC1006", 6);
  put16(17, 0x81);
  const uint32_t entities_start = uint32_t(out.size());
  out.insert(out.end(), entities.begin(), entities.end());
  const uint32_t entities_end = uint32_t(out.size());
  // The block table: a record a block, with the block's offset in the blocks section.
  static const size_t descriptors[] = {44, 54, 64, 74, 84, 1007, 1280};
  static const uint16_t sizes[] = {37, 37, 194, 187, 149, 105, 249};
  const uint32_t block_table = uint32_t(out.size());
  std::vector<uint8_t> section;
  for (const auto& block : blocks) {
    out.push_back(0);
    char name[32] = {};
    std::memcpy(name, block.first.data(), std::min<size_t>(block.first.size(), 31));
    out.insert(out.end(), name, name + 32);
    const uint32_t offset = uint32_t(section.size());
    out.insert(out.end(), {uint8_t(offset), uint8_t(offset >> 8), uint8_t(offset >> 16),
                           uint8_t((offset >> 24) | 0x40)});
    section.insert(section.end(), block.second.begin(), block.second.end());
  }
  for (int t = 0; t < 7; ++t) {
    put16(descriptors[t], sizes[t]);
    put32(descriptors[t] + 2, t == 0 ? uint32_t(blocks.size()) : 0);
    put32(descriptors[t] + 6, t == 0 ? block_table : uint32_t(out.size()));
  }
  const uint32_t blocks_start = uint32_t(out.size());
  out.insert(out.end(), section.begin(), section.end());
  put32(20, entities_start);
  put32(24, entities_end);
  put32(28, blocks_start);
  put32(32, uint32_t(section.size()) | 0x40000000u);
  put32(36, uint32_t(out.size()));
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && written;
}

// A release 10 DWG file whose one block, a line, is followed by erased records of the least
// length (8 bytes, their fields gone) up to about `count` KB: what an editor leaves behind a
// block it shortened. Its one entity inserts it.
bool WriteErasedAfterBlock(const std::string& path, int count, int) {
  std::vector<uint8_t> entities;
  PutR10Record(entities, 14, {0, 0}, {0, 0});  // INSERT of block 0 at the origin
  std::vector<uint8_t> block;
  PutR10Record(block, 12, {0, 0});  // BLOCK
  PutR10Record(block, 1, {0, 0, 0, 1, 1, 0});
  PutR10Record(block, 13, {});  // ENDBLK
  while (block.size() < size_t(count) * 1024) PutR10Record(block, 1 | 0x80, {});
  return WriteR10(path, entities, {{"PART", block}});
}

// A sheet in a release 10 DWG file: `count` insertions side by side on a grid, of `variant`
// blocks of a few lines each (a frame, its diagonals and a mark), as a sheet of symbols is.
bool WriteInsertSheet(const std::string& path, int count, int variant) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> blocks;
  for (int b = 0; b < variant; ++b) {
    std::vector<uint8_t> block;
    PutR10Record(block, 12, {0, 0});  // BLOCK
    const double w = 1.0 + 0.05 * b, h = 0.8;
    const double lines[7][4] = {{0, 0, w, 0}, {w, 0, w, h}, {w, h, 0, h}, {0, h, 0, 0},
                                {0, 0, w, h}, {0, h, w, 0}, {0.1 * b, 0.1, 0.1 * b, 0.3}};
    for (const auto& l : lines) PutR10Record(block, 1, {l[0], l[1], 0, l[2], l[3], 0});
    PutR10Record(block, 13, {});  // ENDBLK
    blocks.emplace_back("SYMBOL" + std::to_string(b), block);
  }
  std::vector<uint8_t> entities;
  const int across = std::max(1, int(std::sqrt(double(count))));
  for (int i = 0; i < count; ++i) {
    const uint16_t b = uint16_t(i % variant);
    PutR10Record(entities, 14, {2.5 * (i % across), 1.5 * (i / across)},
                 {uint8_t(b), uint8_t(b >> 8)});
  }
  return WriteR10(path, entities, blocks);
}

// A release 2000 file of `count` classes of its own (variant 0), each its own name and number,
// with one line; or (variant 1) as many classes and as many entities of a kind no class
// defines, which the load looks up among the classes by name and makes a class for.
bool WriteClasses(const std::string& path, int count, int variant) {
  DxfFile f(path);
  f.Section("HEADER").g(9, "$ACADVER").g(1, "AC1015").g(9, "$HANDSEED").g(5, "FFFFFF").EndSection();
  f.Section("CLASSES");
  for (int i = 0; i < count; ++i)
    f.g(0, "CLASS").g(1, "VVCLASS" + std::to_string(i)).g(2, "AcDbVvClass" + std::to_string(i))
        .g(3, "VV").g(90, 0).g(280, 0).g(281, 1);
  f.EndSection().Section("ENTITIES");
  int handle = 0x100;
  f.g(0, "LINE").g(5, Hex(handle++)).g(100, "AcDbEntity").g(8, "0").g(100, "AcDbLine")
      .Point(10, 0, 0).Point(11, 100, 100);
  for (int i = 0; variant == 1 && i < count; ++i)
    f.g(0, "VVSTRANGE").g(5, Hex(handle++)).g(100, "AcDbEntity").g(8, "0").g(10, double(i % 100))
        .g(20, double(i / 100));
  return Finish(f);
}

// A release 2000 drawing of `count` object classes of its own and one object of each, which the
// load takes the class of by its number: as a DXF (variant 0), or as a DWG built through the
// toolkit's bit writer (variant 1), whose object walk asks each object's class by number.
bool WriteClassObjects(const std::string& path, int count, int variant) {
  const int first = 0x1000;
  if (variant == 1) {
    dwg13_fixture::Drawing drawing;
    drawing.layout.handseed = uint64_t(first + count + 1);
    for (int i = 0; i < count; ++i) {
      const uint16_t number = uint16_t(500 + i);
      drawing.layout.classes.push_back({number, "VVOBJECT" + std::to_string(i), 499});
      drawing.layout.objects.push_back(
          {uint64_t(first + i),
           dwg13_fixture::object_data(number, uint64_t(first + i), false,
                                      [i](TkBitWriter* w) { bits_write_bs(w, int16_t(i % 1000)); },
                                      [](TkBitWriter* w) {
                                        const TkHandle owner = dwg13_fixture::handle_of(0xC), none{};
                                        bits_write_handle(w, &owner, 0x40);
                                        bits_write_handle(w, &none, 0x30);
                                      })});
    }
    const std::vector<uint8_t> bytes = drawing.build();
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && written;
  }
  DxfFile f(path);
  f.Section("HEADER").g(9, "$ACADVER").g(1, "AC1015").g(9, "$HANDSEED").g(5, "FFFFFF").EndSection();
  f.Section("CLASSES");
  for (int i = 0; i < count; ++i)
    f.g(0, "CLASS").g(1, "VVOBJECT" + std::to_string(i)).g(2, "AcDbVvObject" + std::to_string(i))
        .g(3, "VV").g(90, 0).g(280, 0).g(281, 0);
  f.EndSection().Section("OBJECTS");
  f.g(0, "DICTIONARY").g(5, "C").g(330, "0").g(100, "AcDbDictionary").g(281, 1);
  for (int i = 0; i < count; ++i)
    f.g(0, "VVOBJECT" + std::to_string(i)).g(5, Hex(first + i)).g(330, "C")
        .g(100, "AcDbVvObject" + std::to_string(i)).g(70, i % 1000);
  return Finish(f);
}

// A release 12 file whose `count` lines each carry one group of extended data: variant 0, of
// `count` applications each its own (the APPID table); variant 1, of one application naming
// one of `count` layers each (group 1003, the LAYER table).
bool WriteXdataRefs(const std::string& path, int count, int variant) {
  DxfFile f(path);
  f.Section("HEADER").g(9, "$ACADVER").g(1, "AC1009").EndSection();
  f.Section("TABLES");
  if (variant == 1) {
    f.g(0, "TABLE").g(2, "LAYER").g(70, count);
    for (int i = 0; i < count; ++i)
      f.g(0, "LAYER").g(2, "L" + std::to_string(i)).g(70, 0).g(62, 7).g(6, "CONTINUOUS");
    f.g(0, "ENDTAB");
  }
  f.g(0, "TABLE").g(2, "APPID").g(70, variant == 0 ? count + 1 : 2);
  f.g(0, "APPID").g(2, "ACAD").g(70, 0);
  if (variant == 0)
    for (int i = 0; i < count; ++i) f.g(0, "APPID").g(2, "APP" + std::to_string(i)).g(70, 0);
  else
    f.g(0, "APPID").g(2, "VVAPP").g(70, 0);
  f.g(0, "ENDTAB").EndSection();
  f.Section("ENTITIES");
  for (int i = 0; i < count; ++i) {
    const double x = i % 256, y = i / 256;
    f.g(0, "LINE").g(8, "0").Point(10, x, y).Point(11, x + 0.5, y + 0.5);
    if (variant == 0)
      f.g(1001, "APP" + std::to_string(i)).g(1000, "PART");
    else
      f.g(1001, "VVAPP").g(1003, "L" + std::to_string(i));
  }
  return Finish(f);
}

// A big font of `entries` (at most 65,280) letters of two-byte codes (0x100 on, a stroke each),
// with no Latin letters, as the big fonts of East Asian scripts are, and a release 12 file of `variant` texts
// of Latin letters in a style that names it: each letter is looked for in the big font first.
// The font is written beside the drawing as VVBIG<entries>.SHX.
bool WriteBigFontTexts(const std::string& path, int entries, int variant) {
  const std::string font_name = "VVBIG" + std::to_string(entries) + ".SHX";
  const size_t slash = path.find_last_of("/\\");
  const std::string font_path =
      (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + font_name;
  std::vector<uint8_t> b;
  const char* head = "AutoCAD-86 bigfont 1.0\r\n";
  b.insert(b.end(), head, head + std::strlen(head));
  b.push_back(0x1A);
  auto w16 = [&](uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
  };
  w16(0);
  w16(uint32_t(entries));
  w16(1);
  w16(0x81);
  w16(0xFE);
  const uint8_t glyph[] = {'x', 0, 0x14, 0};
  const size_t data_at = b.size() + 8u * size_t(entries);
  for (int i = 0; i < entries; ++i) {
    w16(0x100u + uint32_t(i));
    w16(sizeof glyph);
    const uint32_t at = uint32_t(data_at + sizeof glyph * size_t(i));
    w16(at & 0xFFFF);
    w16(at >> 16);
  }
  for (int i = 0; i < entries; ++i) b.insert(b.end(), glyph, glyph + sizeof glyph);
  FILE* out = std::fopen(font_path.c_str(), "wb");
  if (!out) return false;
  const bool font_written = std::fwrite(b.data(), 1, b.size(), out) == b.size();
  if (std::fclose(out) != 0 || !font_written) return false;
  DxfFile f(path);
  f.Section("HEADER").g(9, "$ACADVER").g(1, "AC1009").EndSection();
  f.Section("TABLES").g(0, "TABLE").g(2, "STYLE").g(70, 1);
  f.g(0, "STYLE").g(2, "SCHEDULE").g(70, 0).g(40, 0.0).g(41, 1.0).g(50, 0.0).g(71, 0).g(42, 2.5)
      .g(3, "txt").g(4, font_name);
  f.g(0, "ENDTAB").EndSection();
  f.Section("ENTITIES");
  for (int i = 0; i < variant; ++i)
    f.g(0, "TEXT").g(8, "0").Point(10, 30.0 * (i % 25), 4.0 * (i / 25)).g(40, 2.5)
        .g(1, "QUICKBROWN").g(7, "SCHEDULE");
  return Finish(f);
}

// A release 12 file of one polyline of `count` vertices (variant 0), of one insertion of a
// block followed by `count` attributes (variant 1), or of one polygon mesh of `count` x `count`
// vertices (variant 2).
bool WriteSequence(const std::string& path, int count, int variant) {
  DxfFile f(path);
  f.Section("HEADER").g(9, "$ACADVER").g(1, "AC1009").EndSection();
  if (variant == 1) {
    f.Section("BLOCKS");
    f.g(0, "BLOCK").g(8, "0").g(2, "TAGGED").g(70, 2).Point(10, 0, 0);
    f.g(0, "LINE").g(8, "0").Point(10, 0, 0).Point(11, 1, 1);
    f.g(0, "ENDBLK").g(8, "0");
    f.EndSection();
  }
  f.Section("ENTITIES");
  if (variant == 0) {
    f.g(0, "POLYLINE").g(8, "0").g(66, 1).Point(10, 0, 0).g(70, 0);
    for (int i = 0; i < count; ++i)
      f.g(0, "VERTEX").g(8, "0").Point(10, double(i % 1000), double(i / 1000) + (i & 1) * 0.5);
  } else if (variant == 2) {
    // A terrain: a polygon mesh of count x count vertices, each a record of its own.
    f.g(0, "POLYLINE").g(8, "0").g(66, 1).Point(10, 0, 0).g(70, 16).g(71, count).g(72, count);
    for (int i = 0; i < count * count; ++i)
      f.g(0, "VERTEX").g(8, "0").Point(10, double(i / count), double(i % count), (i * 37 % 101) * 0.1)
          .g(70, 64);
  } else {
    f.g(0, "INSERT").g(8, "0").g(66, 1).g(2, "TAGGED").Point(10, 0, 0);
    for (int i = 0; i < count; ++i)
      f.g(0, "ATTRIB").g(8, "0").Point(10, double(i % 100) * 10, double(i / 100) * 3).g(40, 2.0)
          .g(1, "V" + std::to_string(i)).g(2, "TAG" + std::to_string(i)).g(70, 0);
  }
  f.g(0, "SEQEND").g(8, "0");
  return Finish(f);
}

// A release 2000 file of `count` lines whose handles come in descending order, each inserted
// in the handle index before every one it holds.
bool WriteDescendingHandles(const std::string& path, int count, int) {
  DxfFile f(path);
  f.Section("HEADER").g(9, "$ACADVER").g(1, "AC1015").g(9, "$HANDSEED").g(5, "FFFFFFF").EndSection();
  f.Section("ENTITIES");
  for (int i = 0; i < count; ++i) {
    const double x = i % 256, y = i / 256;
    f.g(0, "LINE").g(5, Hex(0x100 + 16 * (count - i))).g(100, "AcDbEntity").g(8, "0")
        .g(100, "AcDbLine").Point(10, x, y).Point(11, x + 0.5, y + 0.5);
  }
  return Finish(f);
}


// A release 2000 file whose objects hold `count` dictionary entries and whose entities name
// them by handle: variant 0, the named-object dictionary names `count` XRECORDs and each of
// `count` lines has an extension dictionary naming its own one; variant 1, `count` groups of a
// line each under ACAD_GROUP, each line naming its group among its reactors; variant 2, `count`
// insertions sharing one extension dictionary of `count` XRECORDs, none of which is a clip.
bool WriteDictionaries(const std::string& path, int count, int variant) {
  DxfFile f(path);
  f.Section("HEADER").g(9, "$ACADVER").g(1, "AC1015").g(9, "$HANDSEED").g(5, "FFFFFF").EndSection();
  f.Section("CLASSES");
  f.g(0, "CLASS").g(1, "XRECORD").g(2, "AcDbXrecord").g(3, "AutoCAD 2000").g(90, 0).g(280, 0)
      .g(281, 0);
  f.EndSection();
  f.Section("BLOCKS");
  f.g(0, "BLOCK").g(5, "20").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbBlockBegin").g(2, "MARK")
      .g(70, 0).Point(10, 0, 0).g(3, "MARK");
  f.g(0, "LINE").g(5, "21").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbLine").Point(10, 0, 0)
      .Point(11, 0.5, 0.5);
  f.g(0, "ENDBLK").g(5, "22").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbBlockEnd");
  f.EndSection();
  // Handles: the named-object dictionary C, ACAD_GROUP D, the shared dictionary E; entity i
  // 0x1000 + i, its object (dictionary, XRECORD or group) 0x100000 + 2i and, for the lines'
  // own dictionaries, the XRECORD 0x100000 + 2i + 1.
  const int entity = 0x1000, object = 0x100000;
  f.Section("ENTITIES");
  for (int i = 0; i < count; ++i) {
    const double x = i % 256, y = i / 256;
    f.g(0, variant == 2 ? "INSERT" : "LINE").g(5, Hex(entity + i));
    if (variant == 0)
      f.g(102, "{ACAD_XDICTIONARY").g(360, Hex(object + 2 * i)).g(102, "}");
    else if (variant == 1)
      f.g(102, "{ACAD_REACTORS").g(330, Hex(object + 2 * i)).g(102, "}");
    else
      f.g(102, "{ACAD_XDICTIONARY").g(360, "E").g(102, "}");
    f.g(100, "AcDbEntity").g(8, "0");
    if (variant == 2)
      f.g(100, "AcDbBlockReference").g(2, "MARK").Point(10, x, y);
    else
      f.g(100, "AcDbLine").Point(10, x, y).Point(11, x + 0.5, y + 0.5);
  }
  f.EndSection();
  f.Section("OBJECTS");
  f.g(0, "DICTIONARY").g(5, "C").g(330, "0").g(100, "AcDbDictionary").g(281, 1);
  f.g(3, "ACAD_GROUP").g(350, "D");
  for (int i = 0; variant == 0 && i < count; ++i)
    f.g(3, "VVRECORD" + std::to_string(i)).g(350, Hex(object + 2 * i + 1));
  f.g(0, "DICTIONARY").g(5, "D").g(102, "{ACAD_REACTORS").g(330, "C").g(102, "}").g(330, "C")
      .g(100, "AcDbDictionary").g(281, 1);
  for (int i = 0; variant == 1 && i < count; ++i)
    f.g(3, "VVGROUP" + std::to_string(i)).g(350, Hex(object + 2 * i));
  if (variant == 2) {
    f.g(0, "DICTIONARY").g(5, "E").g(330, Hex(entity)).g(100, "AcDbDictionary").g(281, 1);
    for (int i = 0; i < count; ++i)
      f.g(3, "VVRECORD" + std::to_string(i)).g(360, Hex(object + 2 * i));
  }
  for (int i = 0; i < count; ++i) {
    const std::string own = Hex(object + 2 * i), record = Hex(object + 2 * i + 1);
    if (variant == 0) {
      f.g(0, "DICTIONARY").g(5, own).g(330, Hex(entity + i)).g(100, "AcDbDictionary").g(281, 1)
          .g(3, "VVRECORD").g(350, record);
      f.g(0, "XRECORD").g(5, record).g(330, "C").g(100, "AcDbXrecord").g(280, 1)
          .g(1, "part " + std::to_string(i)).g(70, i % 1000);
    } else if (variant == 1) {
      f.g(0, "GROUP").g(5, own).g(330, "D").g(100, "AcDbGroup").g(300, "")
          .g(70, 0).g(71, 1).g(340, Hex(entity + i));
    } else {
      f.g(0, "XRECORD").g(5, own).g(330, "E").g(100, "AcDbXrecord").g(280, 1)
          .g(1, "part " + std::to_string(i)).g(70, i % 1000);
    }
  }
  return Finish(f);
}

// One light polyline of `count` vertices, a serpentine of rows of 1,000 points as a contour or
// a scan path draws: one entity whose preparation once copied every vertex and made a record of
// every piece before its first line.
bool WriteLwpolyline(const std::string& path, int count, int) {
  DxfFile f(path);
  Start(f, nullptr);
  f.g(0, "LWPOLYLINE").g(5, "100").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbPolyline")
      .g(90, count).g(70, 0);
  for (int i = 0; i < count; ++i) {
    const int row = i / 1000, k = i % 1000;
    f.g(10, (row % 2 ? 999 - k : k) + 0.5).g(20, row * 0.2 + (k % 2) * 0.05);
  }
  return Finish(f);
}

// One clamped cubic spline of `count` control points along a wave 1,000 long: its read and
// evaluation are one entity's preparation. (A count whose 16-bit remainders also describe a
// spline of fewer controls and many fit points is avoided: the record keeps 16-bit counts.)
bool WriteLongSpline(const std::string& path, int count, int) {
  DxfFile f(path);
  Start(f, nullptr);
  f.g(0, "SPLINE").g(5, "100").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbSpline").g(70, 8)
      .g(71, 3).g(72, count + 4).g(73, count).g(74, 0);
  for (int i = 0; i < count + 4; ++i) f.g(40, double(std::min(std::max(i - 3, 0), count - 3)));
  for (int i = 0; i < count; ++i)
    f.Point(10, 1000.0 * i / count, 50 * std::sin(i * 0.01));
  return Finish(f);
}

// A square of 1,000 hatched with a fine pattern of about `count` dots or dashes in one hatch,
// of which the view may leave none out: dots in rows at 0 degrees and in rows at 60 degrees,
// each a triangular grid, the second's dots in the middle of the first's triangles (variant 0),
// bricks (rows of continuous lines and joints as dashes in two families offset by half a brick,
// 1), or lines at 45 degrees, `count` of them (2). Written at the scale that gives the count, as
// a standard pattern of a large area at a small scale comes to.
bool WriteFinePattern(const std::string& path, int count, int variant) {
  struct PatternLine {
    double angle, bx, by, ox, oy;
    std::vector<double> dashes;
  };
  // At scale 1; offsets are along the line and across it, as the pattern files give them.
  std::vector<PatternLine> lines;
  if (variant == 0) {
    lines = {{0, 0, 0, 0.5, 0.866025, {0.0, -1.0}}, {60, 0.5, 0.288675, 0.5, 0.866025, {0.0, -1.0}}};
  } else if (variant == 1) {
    lines = {{0, 0, 0, 0, 1, {}}, {90, 0, 0, 0, 4, {1, -1}}, {90, 2, 0, 0, 4, {-1, 1}}};
  } else {
    lines = {{45, 0, 0, 0, 1, {}}};
  }
  // The scale from the pieces a unit of area takes at scale 1 (dashes, or lines a unit across).
  double dashed = 0, across = 0;
  for (const PatternLine& l : lines) {
    if (l.dashes.empty()) {
      across += 1 / std::fabs(l.oy);
      continue;
    }
    double period = 0, pieces = 0;
    for (double d : l.dashes) {
      period += std::fabs(d);
      pieces += d >= 0 ? 1 : 0;
    }
    dashed += pieces / (period * std::fabs(l.oy));
  }
  const double side = 1000.0;
  const double scale = dashed > 0 ? side * std::sqrt(dashed / count) : side * std::sqrt(2.0) * across / count;
  DxfFile f(path);
  Start(f, nullptr);
  f.g(0, "HATCH").g(5, "100").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbHatch").Point(10, 0, 0)
      .Point(210, 0, 0, 1).g(2, "FINE").g(70, 0).g(71, 0).g(91, 1);
  f.g(92, 2 | 1).g(72, 0).g(73, 1).g(93, 4);
  f.g(10, 0.0).g(20, 0.0).g(10, side).g(20, 0.0).g(10, side).g(20, side).g(10, 0.0).g(20, side);
  f.g(97, 0);
  f.g(75, 0).g(76, 2).g(52, 0.0).g(41, scale).g(77, 0).g(78, int(lines.size()));
  constexpr double kDegree = 3.14159265358979323846 / 180;
  for (const PatternLine& l : lines) {
    const double c = std::cos(l.angle * kDegree), s = std::sin(l.angle * kDegree);
    f.g(53, l.angle).g(43, l.bx * scale).g(44, l.by * scale);
    f.g(45, (l.ox * c - l.oy * s) * scale).g(46, (l.ox * s + l.oy * c) * scale).g(79, int(l.dashes.size()));
    for (double d : l.dashes) f.g(49, d * scale);
  }
  f.g(98, 0);
  f.g(0, "LWPOLYLINE").g(5, "101").g(100, "AcDbEntity").g(8, "0").g(100, "AcDbPolyline").g(90, 4)
      .g(70, 1).g(10, 0.0).g(20, 0.0).g(10, side).g(20, 0.0).g(10, side).g(20, side).g(10, 0.0)
      .g(20, side);
  return Finish(f);
}

// A light polyline of `count` lines 1,000 long, back and forth across a square of 1,000, in a
// linetype every one of whose million pieces and more the view walks and draws: dashes of 0.6
// and gaps of 0.4 at a scale of 8, each larger than a pixel (variant 0, 1.6 million dashes over
// 13,000 lines), a gas line of dashes and the text "GAS" between them at a scale of 12 (1,
// 570,000 texts over 6,500 lines), or dots a unit apart at a scale of 0.013, far closer than a
// pixel, which are walked all the same (2, 10 million dots over 130 lines).
bool WriteDashedZigzag(const std::string& path, int count, int variant) {
  DxfFile f(path);
  f.Section("HEADER").g(9, "$ACADVER").g(1, "AC1015").g(9, "$HANDSEED").g(5, "FFFFF").EndSection();
  f.Section("TABLES");
  f.g(0, "TABLE").g(2, "STYLE").g(5, "3").g(100, "AcDbSymbolTable").g(70, 1);
  f.g(0, "STYLE").g(5, "11").g(100, "AcDbSymbolTableRecord").g(100, "AcDbTextStyleTableRecord")
      .g(2, "STANDARD").g(70, 0).g(40, 0.0).g(41, 1.0).g(50, 0.0).g(71, 0).g(42, 2.5)
      .g(3, "txt").g(4, "");
  f.g(0, "ENDTAB");
  f.g(0, "TABLE").g(2, "LTYPE").g(5, "5").g(100, "AcDbSymbolTable").g(70, 1);
  f.g(0, "LTYPE").g(5, "14").g(100, "AcDbSymbolTableRecord").g(100, "AcDbLinetypeTableRecord")
      .g(2, "FINE").g(70, 0).g(3, "").g(72, 65);
  if (variant == 0) {
    f.g(73, 2).g(40, 1.0).g(49, 0.6).g(74, 0).g(49, -0.4).g(74, 0);
  } else if (variant == 2) {
    f.g(73, 2).g(40, 1.0).g(49, 0.0).g(74, 0).g(49, -1.0).g(74, 0);
  } else {
    f.g(73, 3).g(40, 0.95).g(49, 0.5).g(74, 0).g(49, -0.2).g(74, 2).g(75, 0).g(340, "11")
        .g(46, 0.1).g(50, 0.0).g(44, -0.1).g(45, -0.05).g(9, "GAS").g(49, -0.25).g(74, 0);
  }
  f.g(0, "ENDTAB").EndSection();
  f.Section("BLOCKS").EndSection().Section("ENTITIES");
  f.g(0, "LWPOLYLINE").g(5, "100").g(100, "AcDbEntity").g(8, "0").g(6, "FINE")
      .g(48, variant == 0 ? 8.0 : variant == 2 ? 0.013 : 12.0).g(100, "AcDbPolyline").g(90, count + 1).g(70, 0);
  for (int i = 0; i <= count; ++i) f.g(10, i % 2 ? 1000.0 : 0.0).g(20, 1000.0 * i / count);
  return Finish(f);
}

// A sheet of photos under a drawing: one shown and `count` on a frozen layer, each a picture
// of its own of 2,400 x 1,600 pixels of 24 bits (11 MB) written beside the drawing as a bitmap
// the drawing names without a folder: a frozen photo is never read, so that the sheet opens in
// the time and memory of its one shown photo, however many it holds.
// The photos' file names, the shown one first, as the drawing at `path` names them; *folder:
// the drawing's folder, where they lie.
std::vector<std::string> PhotoNames(const std::string& path, int count, std::string* folder) {
  const size_t slash = path.find_last_of("\\/");
  *folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string stem = path.substr(folder->size(), path.rfind('.') - folder->size());
  std::vector<std::string> photos;
  for (int i = 0; i <= count; ++i) photos.push_back(stem + "_" + std::to_string(i) + ".bmp");
  return photos;
}

bool WritePhotoSheet(const std::string& path, int count, int) {
  const int w = 2400, h = 1600;
  std::string folder;
  const std::vector<std::string> photos = PhotoNames(path, count, &folder);
  const size_t stride = size_t(w) * 3;
  std::vector<uint8_t> row(stride);
  for (size_t i = 0; i < photos.size(); ++i) {
    FILE* b = std::fopen((folder + photos[i]).c_str(), "wb");
    if (!b) return false;
    uint8_t head[54] = {'B', 'M'};
    const auto put32 = [&](int at, uint32_t v) {
      for (int k = 0; k < 4; ++k) head[at + k] = uint8_t(v >> (8 * k));
    };
    put32(2, uint32_t(54 + stride * h));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    head[26] = 1;
    head[28] = 24;
    put32(34, uint32_t(stride * h));
    std::fwrite(head, 1, sizeof head, b);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        row[3 * size_t(x)] = uint8_t(x * 255 / w);
        row[3 * size_t(x) + 1] = uint8_t(y * 255 / h);
        row[3 * size_t(x) + 2] = uint8_t((x ^ y) + 40 * int(i));
      }
      std::fwrite(row.data(), 1, stride, b);
    }
    if (std::fclose(b) != 0) return false;
  }
  DxfFile f(path);
  f.Section("HEADER").g(9, "$ACADVER").g(1, "AC1015").g(9, "$HANDSEED").g(5, "FFFFF").EndSection();
  f.Section("CLASSES");
  f.g(0, "CLASS").g(1, "IMAGE").g(2, "AcDbRasterImage").g(3, "Vellview test").g(90, 127).g(280, 0).g(281, 1);
  f.g(0, "CLASS").g(1, "IMAGEDEF").g(2, "AcDbRasterImageDef").g(3, "Vellview test").g(90, 0).g(280, 0).g(281, 0);
  f.EndSection().Section("TABLES");
  f.g(0, "TABLE").g(2, "LAYER").g(5, "2").g(100, "AcDbSymbolTable").g(70, 2);
  f.g(0, "LAYER").g(5, "10").g(100, "AcDbSymbolTableRecord").g(100, "AcDbLayerTableRecord").g(2, "0")
      .g(70, 0).g(62, 7).g(6, "CONTINUOUS");
  f.g(0, "LAYER").g(5, "11").g(100, "AcDbSymbolTableRecord").g(100, "AcDbLayerTableRecord").g(2, "FROZEN")
      .g(70, 1).g(62, 7).g(6, "CONTINUOUS");
  f.g(0, "ENDTAB").EndSection().Section("ENTITIES");
  for (size_t i = 0; i < photos.size(); ++i) {
    f.g(0, "IMAGE").g(5, Hex(0x100 + int(i))).g(100, "AcDbEntity").g(8, i == 0 ? "0" : "FROZEN")
        .g(100, "AcDbRasterImage").g(90, 0).Point(10, 2500.0 * double(i), 0).Point(11, 1, 0).Point(12, 0, 1)
        .g(13, w).g(23, h).g(340, Hex(0x1000 + int(i))).g(70, 7).g(280, 0).g(281, 50).g(282, 50).g(283, 0);
  }
  f.EndSection().Section("OBJECTS");
  for (size_t i = 0; i < photos.size(); ++i) {
    f.g(0, "IMAGEDEF").g(5, Hex(0x1000 + int(i))).g(100, "AcDbRasterImageDef").g(90, 0).g(1, photos[i])
        .g(10, w).g(20, h).g(11, 1.0).g(21, 1.0).g(280, 1).g(281, 0);
  }
  return Finish(f);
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
      {"plate_95_style1.dxf", &WritePlate, 95, 1},
      {"plate_100_style2.dxf", &WritePlate, 100, 2},
      {"plate_100_style0.dxf", &WritePlate, 100, 0},
      {"plate_95_style1_ansi31.dxf", &WritePlate, 95, 11},
      {"plate_100_style0_ansi31.dxf", &WritePlate, 100, 10},
      // One entity long in itself: a hatch of 100,000 round islands, solid and patterned, and a
      // spline of 150,000 control points.
      {"plate_316_style0.dxf", &WritePlate, 316, 0},
      {"plate_316_style0_ansi31.dxf", &WritePlate, 316, 10},
      {"spline_150000_control_points.dxf", &WriteLongSpline, 150000, 0},
      {"hatches_8_random_1000.dxf", &WriteRandomHatches, 1000, 8},
      {"hatch_spline_40000_degree25.dxf", &WriteSplineHatch, 40000, 25},
      {"hatch_strips_20000_style1.dxf", &WriteStripHatch, 20000, 1},
      {"hatch_crossed_strips_20000_style1.dxf", &WriteStripHatch, 20000, 11},
      {"wedges_10000.plt", &WriteWedges, 10000, 0},
      {"wedges_100000.plt", &WriteWedges, 100000, 0},
      {"wedges_100000_largest_first.plt", &WriteWedges, 100000, 3},
      {"polygon_500_filled_10000_times.plt", &WriteFillAgain, 10000, 500},
      {"minsert_700_spaced.dxf", &WriteSpacedMinsert, 700, 0},
      {"minsert_1000_spaced.dxf", &WriteSpacedMinsert, 1000, 0},
      {"minsert_1000_overflowing.dxf", &WriteSpacedMinsert, 1000, 1},
      {"minsert_nested_4x100.dxf", &WriteNestedMinserts, 100, 0},
      {"minsert_1000_text_cells.dxf", &WriteTextMinsert, 1000, 0},
      {"layers_40000.dxf", &WriteTable, 40000, 0},
      {"layers_65000.dxf", &WriteTable, 65000, 0},
      {"linetypes_50000.dxf", &WriteTable, 50000, 1},
      {"blocks_67000.dxf", &WriteTable, 67000, 2},
      {"layers_20000_one_fnv1a_key.dxf", &WriteTable, 20000, 10},
      {"layers_65000_one_fnv1a_key.dxf", &WriteTable, 65000, 10},
      {"linetypes_50000_one_fnv1a_key.dxf", &WriteTable, 50000, 11},
      {"blocks_20000_one_fnv1a_key.dxf", &WriteTable, 20000, 12},
      {"blocks_42000_one_fnv1a_key.dxf", &WriteTable, 42000, 12},
      {"layers_40000_one_times33_hash.dxf", &WriteTable, 40000, 20},
      {"dwg_r10_erased_after_block_1mb.dwg", &WriteErasedAfterBlock, 1024, 0},
      {"dwg_r10_erased_after_block_4mb.dwg", &WriteErasedAfterBlock, 4300, 0},
      {"dwg_r10_sheet_of_40000_inserts.dwg", &WriteInsertSheet, 40000, 40},
      {"small_fills_10000_hatches.dxf", &WriteSmallFills, 10000, 0},
      {"small_fills_10000_inserts.dxf", &WriteSmallFills, 10000, 1},
      {"truetype_texts_1000.dxf", &WriteTrueTypeTexts, 1000, 0},
      {"hatches_60_random_1000.dxf", &WriteRandomHatches, 1000, 60},
      {"polygon_fills_150_random_1100.plt", &WriteHpglFills, 1100, 150},
      {"wedges_60000_two_pens.plt", &WriteWedges, 60000, 1},
      {"wedges_60000_off_centre.plt", &WriteWedges, 60000, 2},
      {"minsert_1000_spline_cells.dxf", &WriteKindMinsert, 1000, 0},
      {"minsert_1000_ellipse_cells.dxf", &WriteKindMinsert, 1000, 1},
      {"minsert_1000_hatch_cells.dxf", &WriteKindMinsert, 1000, 2},
      {"minsert_1000_thick_circle_cells.dxf", &WriteKindMinsert, 1000, 3},
      {"minsert_700_floor_tiles.dxf", &WriteFloorTiles, 700, 0},
      {"text_blocks_50x4000.dxf", &WriteTextBlocks, 50, 4000},
      {"nest_22_levels_of_4.dxf", &WriteDeepNest, 22, 4},
      // A sheet of photos, all frozen but one: in the time and memory of that one (a growth row).
      {"photos_3_frozen_1_shown.dxf", &WritePhotoSheet, 3, 0},
      {"photos_12_frozen_1_shown.dxf", &WritePhotoSheet, 12, 0},
      // Single entities of millions of records or a megabyte of text, read and drawn as one.
      {"polyline_5000000_vertices.dxf", &WriteSequence, 5000000, 0},
      {"mesh_1500x1500_vertices.dxf", &WriteSequence, 1500, 2},
      {"mtext_1040000_bytes_of_words.dxf", &WriteMtext, 1040, 1},
      // Passes whose cost in time the work counted once misjudged: long lines charged as short
      // ones, cells all at one place, a nest whose copies no cull passes over, fills that cover
      // each other in turn (cells just over a pixel: minsert_1000_ellipse_cells.dxf zoomed in).
      {"inserts_25000_overlapping_400_long_lines.dxf", &WriteOverlappingInserts, 25000, 400},
      {"minsert_nested_100_spacing_0.dxf", &WriteStackedMinserts, 100, 4},
      {"nest_22_levels_of_4_in_a_square.dxf", &WriteSquareNest, 22, 0},
      {"combs_1000_filled_in_turn.plt", &WriteCombs, 1000, 200},
      // Single entities of a million pieces and more, every one of which the view shows: fine
      // patterns over a large area and long lines in fine linetypes.
      {"hatch_1000000_dots.dxf", &WriteFinePattern, 1000000, 0},
      {"hatch_1000000_brick_joints.dxf", &WriteFinePattern, 1000000, 1},
      {"hatch_1000000_lines.dxf", &WriteFinePattern, 1000000, 2},
      {"lwpolyline_13000_lines_of_dashes.dxf", &WriteDashedZigzag, 13000, 0},
      {"lwpolyline_6500_lines_of_texts_between_dashes.dxf", &WriteDashedZigzag, 6500, 1},
      {"lwpolyline_130_lines_of_10000000_dots.dxf", &WriteDashedZigzag, 130, 2},
      // Growth rows: each count a file sets at n and at 4n (the benchmark says how many times
      // the time grew with the count).
      {"classes_9000.dxf", &WriteClasses, 9000, 0},
      {"classes_36000.dxf", &WriteClasses, 36000, 0},
      {"classes_4500_and_4500_strange_entities.dxf", &WriteClasses, 4500, 1},
      {"classes_18000_and_18000_strange_entities.dxf", &WriteClasses, 18000, 1},
      {"classes_10000_with_an_object_each.dxf", &WriteClassObjects, 10000, 0},
      {"classes_40000_with_an_object_each.dxf", &WriteClassObjects, 40000, 0},
      {"classes_10000_with_an_object_each.dwg", &WriteClassObjects, 10000, 1},
      {"classes_40000_with_an_object_each.dwg", &WriteClassObjects, 40000, 1},
      {"xdata_15000_appids.dxf", &WriteXdataRefs, 15000, 0},
      {"xdata_60000_appids.dxf", &WriteXdataRefs, 60000, 0},
      {"xdata_15000_layers.dxf", &WriteXdataRefs, 15000, 1},
      {"xdata_60000_layers.dxf", &WriteXdataRefs, 60000, 1},
      {"bigfont_16000_entries_2000_texts.dxf", &WriteBigFontTexts, 16000, 2000},
      {"bigfont_64000_entries_2000_texts.dxf", &WriteBigFontTexts, 64000, 2000},
      {"layers_10000.dxf", &WriteTable, 10000, 0},  // against layers_40000.dxf above
      {"linetypes_12500.dxf", &WriteTable, 12500, 1},  // against linetypes_50000.dxf above
      {"blocks_16000.dxf", &WriteTable, 16000, 2},
      {"blocks_64000.dxf", &WriteTable, 64000, 2},
      {"lwpolyline_1250000_vertices.dxf", &WriteLwpolyline, 1250000, 0},
      {"lwpolyline_5000000_vertices.dxf", &WriteLwpolyline, 5000000, 0},
      {"polyline_50000_vertices.dxf", &WriteSequence, 50000, 0},
      {"polyline_200000_vertices.dxf", &WriteSequence, 200000, 0},
      {"insert_5000_attributes.dxf", &WriteSequence, 5000, 1},
      {"insert_20000_attributes.dxf", &WriteSequence, 20000, 1},
      {"handles_50000_descending.dxf", &WriteDescendingHandles, 50000, 0},
      {"handles_200000_descending.dxf", &WriteDescendingHandles, 200000, 0},
      {"dictionary_3000_xrecords_and_3000_lines.dxf", &WriteDictionaries, 3000, 0},
      {"dictionary_12000_xrecords_and_12000_lines.dxf", &WriteDictionaries, 12000, 0},
      {"dictionary_4000_groups.dxf", &WriteDictionaries, 4000, 1},
      {"dictionary_16000_groups.dxf", &WriteDictionaries, 16000, 1},
      {"dictionary_3000_shared_by_3000_inserts.dxf", &WriteDictionaries, 3000, 2},
      {"dictionary_12000_shared_by_12000_inserts.dxf", &WriteDictionaries, 12000, 2},
  };
}

std::string WriteSlowInput(const SlowInput& input, const std::string& folder) {
  const std::string path = folder + input.name;
  return input.write(path, input.count, input.variant) ? path : std::string();
}

void RemoveSlowInput(const SlowInput& input, const std::string& path) {
  std::remove(path.c_str());
  if (input.write != &WritePhotoSheet) return;
  std::string folder;
  for (const std::string& photo : PhotoNames(path, input.count, &folder)) std::remove((folder + photo).c_str());
}

}  // namespace vvtest
