// Every drawing of the shared test data regenerates, in model space and in its paper space,
// without error and under the sanitizers. Drawings the readers do not open yet are reported
// and passed over; the test skips itself when the test data is absent. None of them, all sound,
// is told to be damaged when it loads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <cstdlib>
#include <string>
#include <vector>

#include "png_render.h"
#include "tests/support/TestData.h"
#include "tests/toolkit/core/core_support.h"
#include "tests/toolkit/display/drawings_started.h"
#include "toolkit/core/display_block.h"
#include "toolkit/core/display_state.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/list.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/load.h"
#include "toolkit/core/state.h"
#include "toolkit/core/symtab.h"
#include "toolkit/display/regen_kinds.h"
#include "toolkit/display/regen.h"
#include "toolkit/read/readers.h"

namespace {

class TestDataRegen : public display_test::DrawingsStarted<::testing::TestWithParam<const char*>> {
 protected:
  void SetUp() override {
    VV_REQUIRE_TESTDATA();
    DrawingsStarted::SetUp();
  }
};

TEST_P(TestDataRegen, EveryDrawingRegenerates) {
  int opened = 0, layouts_drawn = 0;
  for (const std::string& name : vvtest::TestDataFiles(GetParam())) {
    if (name.find(".expected.json") != std::string::npos) continue;
    std::string path = vvtest::TestDataPath(std::string(GetParam()) + "/" + name);
    TkDrawing* d = tk_open_drawing(path.c_str(), 1, 0);
    if (!d) {
      std::printf("  not opened yet: %s\n", name.c_str());
      continue;
    }
    ++opened;
    for (bool model : {true, false}) {
      EXPECT_EQ(display_test::render_drawing(d, 400, 300, "", model), 1)
          << name << (model ? " (model space)" : " (its own space)");
      // Drawn whole: the bound of one regeneration lies far above any drawing users made.
      EXPECT_FALSE(regen_too_complex()) << name << " took " << regen_work_done() << " units";
      EXPECT_EQ(d->display, nullptr);
    }
    // Every paper layout: the blocks "*Paper_Space", "*Paper_Space0", ...
    std::vector<std::pair<std::string, TkHandle>> layouts;
    TkBlockRecord block;
    for (block_list_rewind(d); block_list_next(d, &block);)
      if (tk_name_compare_n(block.name, "*PAPER_SPACE", 12) == 0)
        layouts.emplace_back(block.name, block.handle);
    for (const auto& [layout, handle] : layouts) {
      EXPECT_EQ(display_test::render_drawing(d, 400, 300, "", false, &handle), 1)
          << name << " (layout " << layout << ")";
      EXPECT_FALSE(regen_too_complex()) << name << " (layout " << layout << ")";
      EXPECT_EQ(d->display, nullptr);
      ++layouts_drawn;
    }
    tk_close_drawing(d);
  }
  std::printf("  %d drawings of %s regenerated, %d paper layouts\n", opened, GetParam(),
              layouts_drawn);
}

// Drawings other programs wrote are sound: opened as the program opens them, none is said to be
// damaged, nor to have had anything mended or lost (a damaged byte, a section name, a table's
// place, a made layer, an unreadable proxy picture, a damaged kind name). Kinds the reader does
// not know may be counted: that is no damage.
TEST_P(TestDataRegen, NoSoundDrawingIsToldDamaged) {
  int opened = 0;
  for (const std::string& name : vvtest::TestDataFiles(GetParam())) {
    if (name.find(".expected.json") != std::string::npos) continue;
    std::string path = vvtest::TestDataPath(std::string(GetParam()) + "/" + name);
    TkDrawing* d = tk_open_drawing(path.c_str(), 1, 1);
    if (!d) continue;  // the regeneration test above lists those not opened
    ++opened;
    char note[1024];
    tk_load_note_text(d, note, sizeof note);
    uint32_t at = 0;
    EXPECT_EQ(tk_damage_position(d, &at), 0) << name << " at " << at;
    for (int k = 0; k < TK_NOTE_KINDS; ++k)
      EXPECT_EQ(d->notes.counts[k], 0u) << name << " note kind " << k << ": " << note;
    for (int16_t i = 0; i < d->notes.unknown_names; ++i)
      EXPECT_EQ(d->notes.unknown[i].damaged, 0) << name << ": " << note;
    tk_close_drawing(d);
  }
  EXPECT_GT(opened, 0);
}

// What the display of a drawing starts from, in a space: per viewport its number of the table,
// whether it is on, its view (direction, target, twist) and, for paper space, its view centre
// and height.
std::vector<std::string> display_table(TkDrawing* d, bool model) {
  std::vector<std::string> out;
  const int16_t saved = d->header->tilemode;
  d->header->tilemode = model ? 1 : 0;
  int16_t opened = tk_display_open(d, nullptr, 400, 300, nullptr);
  d->header->tilemode = saved;
  if (!opened) return {"not opened"};
  const TkDisplayState* s = d->display;
  for (int v = 0; v < s->viewport_count; ++v) {
    const TkViewportEntry& e = s->viewports[v];
    // Rounding of the two writers aside; the target's height is left out, which a view from
    // above does not show and the older DWG files give where their DXF twins give 0.
    auto r = [](double x) { return std::fabs(x) < 1e-9 ? 0.0 : x; };
    char line[256];
    std::snprintf(line, sizeof line, "%d %s dir %.6g %.6g %.6g target %.6g %.6g twist %.6g", v,
                  e.status ? "on" : "off", r(e.direction[0]), r(e.direction[1]),
                  r(e.direction[2]), r(e.target[0]), r(e.target[1]), r(e.twist));
    std::string text = line;
    if (!model) {
      std::snprintf(line, sizeof line, " centre %.6g %.6g height %.6g", e.center[0], e.center[1],
                    e.view_height);
      text += line;
    }
    out.push_back(text);
  }
  tk_display_close(d);
  return out;
}

// The paper-space VIEWPORTs: number, on or off, view centre and height.
std::vector<std::string> viewport_entities(TkDrawing* d) {
  std::vector<std::string> out;
  for (const TkLink* l = list_first(&d->paper_entities); l; l = l->next) {
    TkEntityHeader h{};
    static TkEntityData data;
    if (!entity_unpack(l, &h, &data, nullptr, nullptr) || h.kind != TK_VIEWPORT) continue;
    char line[160];
    std::snprintf(line, sizeof line, "%d %s centre %.6g %.6g height %.6g",
                  tk_data_get<int16_t>(&data, TK_VIEWPORT_NUMBER),
                  tk_data_get<int16_t>(&data, TK_VIEWPORT_STATUS) ? "on" : "off",
                  tk_data_get<double>(&data, 776), tk_data_get<double>(&data, 784),
                  tk_data_get<double>(&data, 768));
    out.push_back(line);
  }
  return out;
}

// A DWG drawing and the DXF its own program wrote of it start from the same display: the same
// viewports, on and off alike, the same 3D view of model space, and, where paper space has
// viewports, paper-space renders that differ by no entity (a stray pixel of rounding at most).
TEST_F(TestDataRegen, TwinsOfDwgAndDxfShowTheSame) {
  int twins = 0, viewports = 0;
  for (const std::string& name : vvtest::TestDataFiles("dwg")) {
    const size_t dot = name.rfind(".dwg");
    if (dot == std::string::npos || dot + 4 != name.size()) continue;
    const std::string dxf = vvtest::TestDataPath("dxf/" + name.substr(0, dot) + ".dxf");
    if (!std::ifstream(dxf)) continue;
    SCOPED_TRACE(name);
    TkDrawing* d[2] = {tk_open_drawing(vvtest::TestDataPath("dwg/" + name).c_str(), 1, 0),
                       tk_open_drawing(dxf.c_str(), 1, 0)};
    ASSERT_NE(d[0], nullptr) << tk_get_last_error();
    ASSERT_NE(d[1], nullptr) << tk_get_last_error();
    ++twins;
    EXPECT_EQ(viewport_entities(d[0]), viewport_entities(d[1]));
    viewports += int(viewport_entities(d[1]).size());
    EXPECT_EQ(display_table(d[0], true), display_table(d[1], true));
    EXPECT_EQ(display_table(d[0], false), display_table(d[1], false));
    if (viewport_entities(d[1]).empty()) {
      tk_close_drawing(d[0]);
      tk_close_drawing(d[1]);
      continue;
    }
    std::vector<uint8_t> paper[2];
    for (int i = 0; i < 2; ++i) {
      const int16_t saved = d[i]->header->tilemode;
      d[i]->header->tilemode = 0;
      EXPECT_EQ(display_test::render_drawing(d[i], 400, 300, "", false), 1);
      d[i]->header->tilemode = saved;
      paper[i] = display_test::render_canvas().rgb;
    }
    size_t differ = 0, inked = 0;
    for (size_t p = 0; p + 2 < paper[0].size(); p += 3) {
      if (std::memcmp(&paper[0][p], &paper[1][p], 3) != 0) ++differ;
      if (paper[1][p] != 255 || paper[1][p + 1] != 255 || paper[1][p + 2] != 255) ++inked;
    }
    EXPECT_LE(differ, 4u) << "of " << inked << " inked pixels";
    tk_close_drawing(d[0]);
    tk_close_drawing(d[1]);
  }
  std::printf("  %d twins compared, %d paper-space viewports\n", twins, viewports);
  if (!vvtest::TestDataRoot().empty()) {
    EXPECT_GT(viewports, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, TestDataRegen,
                         ::testing::Values("dxf", "dxf-binary", "dwg"));

}  // namespace
