// The small files that once held the program for seconds: fills of self-crossing outlines (a
// hatch of one random polyline path, an HP-GL/2 polygon of random points), hatches of thousands
// of concentric circle loops, a MINSERT whose cell spacing is out of range, an MTEXT of a
// hundred thousand paragraphs, tables of tens of thousands of layers, linetypes or blocks, and
// an old DWG with megabytes of erased records behind a block's end. Written by the benchmarks of both builds, so that the figures of
// the renderer and of the program under Wine are of the same bytes; the random points come from
// a fixed generator.
#pragma once

#include <string>
#include <vector>

namespace vvtest {

struct SlowInput {
  std::string name;  // the file name, which tells what it holds
  bool (*write)(const std::string& path, int count, int variant);
  int count;    // vertices, points, loops, cells a side, paragraphs, records or KB
  int variant;  // the island style, which spacing, or which table
};

// Every input, in the order of the table they were reported in.
std::vector<SlowInput> SlowInputs();

// Writes one input into `folder` (which ends with a separator); its path, or "" when it could
// not be written.
std::string WriteSlowInput(const SlowInput& input, const std::string& folder);

}  // namespace vvtest
