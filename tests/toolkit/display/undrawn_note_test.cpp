// What display generation draws nothing of is told in the load note: solids whose SAT text names a
// version the SAT reader does not read (700, 20800), holds no SAT text or none it can read, and a
// table (a class without a routine of its own) that carries no proxy picture. DXF drawings made
// in the test, each opened through the toolkit and regenerated: the note counts each entity once,
// wherever it stands (a block inserted twice counts once), and the pass indeed draws nothing of
// it. The drawings of other programs in the shared test data hold no such entity and get no such
// note.
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "png_render.h"
#include "tests/support/TestData.h"
#include "tests/toolkit/display/drawings_started.h"
#include "tests/toolkit/display/undrawn_fixture.h"
#include "tests/toolkit/core/core_support.h"
#include "toolkit/core/class_list.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/load.h"
#include "toolkit/core/state.h"
#include "toolkit/display/regen.h"
#include "toolkit/display/regen_kinds.h"
#include "toolkit/read/readers.h"

namespace {

using namespace undrawn_fixture;

std::string note_of(TkDrawing* d) {
  char note[2048];
  tk_load_note_text(d, note, sizeof note);
  return note;
}

class UndrawnNote : public display_test::DrawingsStarted<> {
 protected:
  void TearDown() override {
    for (const std::string& f : made_) std::remove(f.c_str());
    DrawingsStarted::TearDown();
  }
  std::string write(const std::string& text) {
    char name[] = "/tmp/vv_undrawn_XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    FILE* f = fdopen(fd, "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    made_.push_back(name);
    return name;
  }
  std::vector<std::string> made_;
};

TEST_F(UndrawnNote, TheNoteSaysWhichEntitiesWereNotDrawnAndWhy) {
  const std::string version =
      " not drawn: their solid data is of a SAT version the program does not read (";
  const std::string no_picture =
      "1 ACAD_TABLE entity was not drawn: the program does not draw entities of this kind, and "
      "the file holds no picture of it.";
  const struct {
    const char* name;
    std::string entities;
    std::string blocks;
    std::string note;  // the whole load note
    // What the pass met and drew nothing of: tables, and solids, regions and bodies (each time
    // it met one); and the solids it drew.
    int tables_passed;
    int solids_passed;
    int solids_drawn;
  } cases[] = {
      {"solids of version 700", line() + solid_of(700) + solid_of(700) + solid_of(700), "",
       "3 3DSOLID entities were" + version + "700).", 0, 3, 0},
      {"solids of two versions, told in order",
       line() + solid_of(20800) + solid_of(700) + solid_of(20800), "",
       "3 3DSOLID entities were" + version + "700, 20800).", 0, 3, 0},
      {"a table without a picture, and solids of two versions",
       line() + table() + solid_of(700) + solid_of(20800), "",
       no_picture + " 2 3DSOLID entities were" + version + "700, 20800).", 1, 2, 0},
      {"one region without SAT text", line() + solid("REGION", ""), "",
       "1 REGION entity was not drawn: it holds no solid data.", 0, 1, 0},
      {"a body whose text is no SAT text", line() + solid("BODY", "ACIS BinaryFile\x01\x02"), "",
       "1 BODY entity was not drawn: its solid data is no SAT text the program can read.", 0, 1,
       0},
      {"a solid in a block inserted twice counts once",
       line() + insert("PART", 0) + insert("PART", 200), block("PART", solid_of(700)),
       "1 3DSOLID entity was not drawn: its solid data is of a SAT version the program does not "
       "read (700).", 0, 2, 0},
      {"a solid the drawing marks invisible is not drawn by design",
       line() + solid("3DSOLID", sat_text(700), true), "", "", 0, 0, 0},
      {"a solid of a version the reader reads", line() + solid_of(400), "", "", 0, 0, 1},
  };
  std::ostringstream quiet;
  auto* saved = std::cout.rdbuf(quiet.rdbuf());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TkDrawing* d = tk_open_drawing(write(dxf(c.entities, c.blocks)).c_str(), 1, 0);
    ASSERT_NE(d, nullptr) << tk_get_last_error();
    EXPECT_EQ(note_of(d), c.note);
    // The pass draws nothing of what the note names. The DXF reader keeps a table as a proxy of
    // its class.
    EXPECT_EQ(display_test::render_drawing(d, 400, 300, "", true), 1);
    const auto count = [](const std::vector<uint32_t>& counts, uint16_t kind) {
      return kind < counts.size() ? int(counts[kind]) : 0;
    };
    const TkRegenContext& r = tk_regen;
    EXPECT_EQ(count(r.kind_passed, uint16_t(TK_CLASS_ITEM_ENTITY)), c.tables_passed);
    int passed = 0, drawn = 0;
    for (uint16_t kind : {uint16_t(TK_REGION), uint16_t(TK_3DSOLID), uint16_t(TK_BODY)}) {
      passed += count(r.kind_passed, kind);
      drawn += count(r.kind_drawn, kind);
    }
    EXPECT_EQ(passed, c.solids_passed);
    EXPECT_EQ(drawn, c.solids_drawn);
    tk_close_drawing(d);
  }
  std::cout.rdbuf(saved);
}

// A hatch boundary that may hold more points than a pass keeps of one (memory for the counts a
// file sets) is told in the load note, and the pass fills within the points kept, telling the
// view drawn in part. A few hundred bulged vertices ask for millions of points at a fine curve
// resolution; just under the points kept nothing is said. The boundary was cut with no word.
TEST_F(UndrawnNote, AHatchBoundaryOfMorePointsThanKeptIsTold) {
  // A half turn of 10,000 chords: each bump is 10,001 points.
  tk_display_callbacks->curve_resolution = 5000;
  const std::string told =
      "1 hatch has a boundary of more points than the program keeps for one (4000000): where a view "
      "asks for more, it is filled within the first 4000000 points of its boundary.";
  const struct {
    const char* name;
    std::string entities;
    std::string note;
    bool drawn;  // drawn here too (a pass over millions of points takes seconds)
  } cases[] = {
      {"410 bumps: 4.1 million points", line() + bumpy_hatch(410), told, true},
      {"390 bumps: 3.9 million points", line() + bumpy_hatch(390), "", false},
      {"two such hatches", bumpy_hatch(410) + bumpy_hatch(500),
       "2 hatches have a boundary of more points than the program keeps for one (4000000): where a "
       "view asks for more, each is filled within the first 4000000 points of that boundary.",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TkDrawing* d = tk_open_drawing(write(dxf(c.entities)).c_str(), 1, 0);
    ASSERT_NE(d, nullptr) << tk_get_last_error();
    EXPECT_EQ(note_of(d), c.note);
    if (c.drawn) {
      // Filled within the points kept, and the view told as drawn in part.
      EXPECT_EQ(display_test::render_drawing(d, 400, 300, "", true), 1);
      EXPECT_NE(regen_too_complex(), 0);
    }
    tk_close_drawing(d);
  }
}

// Drawings of other programs hold nothing the program does not draw: their solids and regions
// are of SAT versions the reader reads, and their tables (example_2000, as a DWG and as a DXF)
// carry the proxy picture they are drawn from. None is told of entities not drawn.
TEST_F(UndrawnNote, DrawingsOfOtherProgramsAreNotToldOfEntitiesNotDrawn) {
  VV_REQUIRE_TESTDATA();
  std::ostringstream quiet;
  auto* saved = std::cout.rdbuf(quiet.rdbuf());
  int opened = 0;
  for (const std::string& path : vvtest::TestDataDrawings()) {
    SCOPED_TRACE(path);
    TkDrawing* d = tk_open_drawing(vvtest::TestDataPath(path).c_str(), 1, 0);
    if (!d) continue;
    ++opened;
    EXPECT_EQ(note_of(d).find(" not drawn: "), std::string::npos) << note_of(d);
    tk_close_drawing(d);
  }
  std::cout.rdbuf(saved);
  EXPECT_GT(opened, 40);
}

}  // namespace
