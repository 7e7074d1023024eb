// The small files that once held the program for seconds: fills of self-crossing outlines (a
// hatch of one random polyline path, an HP-GL/2 polygon of random points), hatches of thousands
// of concentric circle loops, a MINSERT whose cell spacing is out of range, and an MTEXT of a
// hundred thousand paragraphs; plates of thousands of round holes (solid and patterned), eight
// self-crossing hatches, a hatch whose one edge is a spline of tens of thousands of control
// points, thousands of strips across a square, each an island of it; HP-GL files of thousands of
// concentric filled wedges (either way round) and of one polygon filled ten thousand times,
// MINSERTs of up to a million cells at ordinary spacing or at places that overflow, four MINSERTs
// nested, and a MINSERT of a million cells of a text; tables of tens
// of thousands of layers, linetypes or blocks (also of names made to share one value of a fixed
// hash), an old DWG with megabytes of erased records behind a block's end and one of a sheet
// of 40,000 insertions of small blocks; drawings of many fills, each cheap or each within what one fill may
// cost, that together cost the device more than a redraw: 10,000 small triangles (hatches, or
// insertions of one hatched block), a sheet of TrueType texts, sixty self-crossing hatches, an
// HP-GL plot of 150 random polygons, 60,000 concentric wedges in two pens or each off the
// centre; MINSERTs of a million cells of a spline, an ellipse, a hatch or a circle with a
// thickness, and of half a million floor tiles; fifty blocks of thousands of texts, blocks
// nested 22 deep, and sheets of photos all frozen but one (their bitmaps written beside them);
// single entities of a million pieces and more, each seen whole: a square hatched with fine
// dots, brick joints or lines, and a light polyline of long lines in a dashed linetype, a fine
// dotted one or one of texts between dashes; single entities read and drawn as one: an
// old-style polyline of 5,000,000 vertex records, a polygon mesh of 1500 x 1500 and an MTEXT of
// a megabyte of words. Then the growth rows: each count a file sets (classes, classes with
// entities
// of a kind no class defines, object classes with an object of each in a DXF and in a DWG,
// applications and layers that extended data names, a big font's
// index entries, layers, linetypes, blocks, a polyline's vertices, an insertion's attributes,
// handles in descending order, dictionary entries named by entities: XRECORDs, groups and one
// extension dictionary shared by insertions) at n and at 4n. Written by the benchmarks of both builds, so that
// the figures of the renderer and of the program under Wine are of the same bytes; the random
// points come from a fixed generator.
#pragma once

#include <string>
#include <vector>

namespace vvtest {

struct SlowInput {
  std::string name;  // the file name, which tells what it holds
  bool (*write)(const std::string& path, int count, int variant);
  int count;    // vertices, points, loops, cells a side, paragraphs, wedges, records or KB
  int variant;  // the island style (plus 10: patterned), which spacing, hatches, degree or table
};

// Every input, in the order of the table they were reported in.
std::vector<SlowInput> SlowInputs();

// Writes one input into `folder` (which ends with a separator); its path, or "" when it could
// not be written.
std::string WriteSlowInput(const SlowInput& input, const std::string& folder);

// Removes the input written at `path` and the files it wrote beside it (a sheet's photos).
void RemoveSlowInput(const SlowInput& input, const std::string& path);

}  // namespace vvtest
