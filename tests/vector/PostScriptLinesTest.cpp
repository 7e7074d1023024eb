// The PostScript text that strokes a pass's polylines on a PostScript printer: the pen, the
// clip, the steps relative to the last point and the length of its lines.
#include "vector/model/PostScriptLines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(PostScriptLines, ABlockStrokesItsPolylinesInsideTheClipAndRestoresTheState) {
  // Two polylines; the second starts with a step from where the first ended.
  const int32_t xy[] = {100, 200, 110, 190, 110, 150, 50, 60, 40, 60};
  const uint32_t counts[] = {3, 2};
  PostScriptPen pen;
  pen.red = 255;
  pen.green = 12;
  pen.width = 3;
  std::string text;
  AppendPostScriptLines(&text, xy, counts, 2, 5, -7, pen, {{10, 20, 300, 400}});
  EXPECT_EQ(
      "gsave VVlines begin\n"
      "10 20 300 400 rectclip\n"
      "1.00 0.05 0.00 setrgbcolor 3 setlinewidth 1 setlinejoin 1 setlinecap [] 0 setdash\n"
      "newpath\n"
      "105 193 m 10 -10 l 0 -40 l\n"
      "-60 -90 r -10 0 l\n"
      "stroke end grestore\n",
      text);
}

TEST(PostScriptLines, ClipsOfSeveralRectanglesAndNone) {
  const int32_t xy[] = {0, 0, 1, 1};
  const uint32_t counts[] = {2};
  struct Case {
    std::vector<PostScriptClipRect> clip;
    const char* expected;
  };
  const Case cases[] = {
      {{}, "gsave VVlines begin\n0.00"},
      {{{0, 0, 10, 10}, {0, 10, 5, 5}}, "gsave VVlines begin\n[0 0 10 10\n0 10 5 5\n] rectclip\n0.00"},
  };
  for (const Case& c : cases) {
    std::string text;
    AppendPostScriptLines(&text, xy, counts, 1, 0, 0, PostScriptPen(), c.clip);
    EXPECT_EQ(0u, text.find(c.expected)) << text;
  }
}

TEST(PostScriptLines, PolylinesWithoutASegmentWriteNothing) {
  const int32_t xy[] = {7, 7, 1, 1, 2, 2, 9, 9};
  std::string text;
  const uint32_t none[] = {1, 0, 1};
  AppendPostScriptLines(&text, xy, none, 3, 0, 0, PostScriptPen(), {});
  EXPECT_EQ("", text);
  // A single point before a segment is passed over: the segment starts where it starts.
  const uint32_t some[] = {1, 2, 1};
  AppendPostScriptLines(&text, xy, some, 3, 0, 0, PostScriptPen(), {});
  EXPECT_NE(std::string::npos, text.find("\n1 1 m 1 1 l\nstroke")) << text;
}

TEST(PostScriptLines, LongRunsAreCutIntoShortLines) {
  std::vector<int32_t> xy;
  for (int i = 0; i < 5000; ++i) {
    xy.push_back(-1000000 + i * 397);
    xy.push_back(i % 2 ? 1000000 : -1000000);
  }
  const uint32_t counts[] = {5000};
  std::string text = PostScriptLinesProlog();
  AppendPostScriptLines(&text, xy.data(), counts, 1, 0, 0, PostScriptPen(), {});
  std::istringstream lines(text);
  std::string line;
  size_t steps = 0;
  while (std::getline(lines, line)) {
    EXPECT_LT(line.size(), 255u) << line;
    for (size_t at = line.find(" l"); at != std::string::npos; at = line.find(" l", at + 1))
      if (at + 2 == line.size() || line[at + 2] == ' ') ++steps;
  }
  EXPECT_EQ(4999u, steps);
}

}  // namespace
