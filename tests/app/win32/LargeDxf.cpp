/*
 * Writes two synthetic DXF drawings entity by entity through vvtest::DxfFile. Both functions give
 * up if the file does not open, write their sections in order and return what Close reports.
 * Positions come from the loop index alone, so each run places the entities alike.
 */
#include "LargeDxf.h"

#include <cmath>
#include <cstdio>

#include "tests/support/DxfFile.h"

namespace {

const double kSpan = 1000.0;
const double kPi = 3.14159265358979323846;

}  // namespace

bool WriteGeneratedDxf(const std::string& path) {
  vvtest::DxfFile f(path);
  if (!f.IsOpen()) return false;
  const long count = 300000;
  f.HeaderR12(1000 * 1.5, (count / 1000) * 2.25).EndSection();
  f.Section("ENTITIES");
  char text[32];
  for (long i = 0; i < count; ++i) {
    // Rows fill left to right: i = 2008 falls in column 8, row 2, so x = 12 and y = 4.5, with a
    // circle of radius 1.25.
    const double x = double(i % 1000) * 1.5, y = double(i / 1000) * 2.25;
    if (i % 10 == 8) {
      f.g(0, "CIRCLE").g(8, "0").Point(10, x, y).g(40, 0.5 + double(i % 7) * 0.125);
    } else if (i % 10 == 9) {
      std::snprintf(text, sizeof text, "Text %ld", i);
      f.g(0, "TEXT").g(8, "0").Point(10, x, y).g(40, 0.25).g(1, text);
    } else {
      f.Line(x, y, x + 1.25, y + 0.75);
    }
  }
  f.EndSection();
  return f.Close();
}

bool WriteLargeDxf(const std::string& path) {
  vvtest::DxfFile f(path);
  if (!f.IsOpen()) return false;
  f.HeaderR12(kSpan, kSpan).EndSection();

  f.Section("BLOCKS");
  // The INSERT entities below find this block by its name, so the two must match.
  f.g(0, "BLOCK").g(8, "0").g(2, "PART").g(70, 0).Point(10, 0.0, 0.0).g(3, "PART");
  for (int i = 0; i < 50; ++i) {
    if (i % 5 == 4) {
      f.g(0, "CIRCLE").g(8, "0").Point(10, i, 0.0).g(40, 1.0);
    } else {
      f.Line(i, 0.0, i + 1.0, 1.0);
    }
  }
  f.g(0, "ENDBLK").g(8, "0");
  f.EndSection();

  f.Section("ENTITIES");
  for (long i = 0; i < 1000000; ++i) {
    // Wrapping at kSpan scatters the starts: i = 2000 gives 1236, hence x = 236, and y = 754. Line
    // ends may pass kSpan by up to 3.
    double x = std::fmod(i * 0.618, kSpan), y = std::fmod(i * 0.377, kSpan);
    f.Line(x, y, x + 3, y + 2);
  }
  for (long i = 0; i < 100000; ++i) {
    f.g(0, "ARC").g(8, "0").Point(10, std::fmod(i * 0.618, kSpan), std::fmod(i * 0.377, kSpan));
    f.g(40, 2.0).g(50, 0.0);
    f.g(51, 2.5 * 180.0 / kPi);  // the toolkit's 2.5 radians, in the file's degrees
  }
  for (long i = 0; i < 100000; ++i) {
    f.g(0, "TEXT").g(8, "0").Point(10, std::fmod(i * 0.618, kSpan), std::fmod(i * 0.377, kSpan));
    f.g(40, 2.0).g(1, "DRAWING TEXT 0123456");
  }
  for (long i = 0; i < 10000; ++i) {
    f.g(0, "INSERT").g(8, "0").g(2, "PART");
    // The 0.1 scales shrink the block's 50-unit row to about 5 units.
    f.Point(10, std::fmod(i * 6.18, kSpan), std::fmod(i * 3.77, kSpan)).g(41, 0.1).g(42, 0.1);
  }
  f.EndSection();
  return f.Close();
}
