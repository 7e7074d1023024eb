// Display lists: the quadtree code table, where the recorders put primitives,
// replaying a view from the lists against regenerating it, and when a new view
// forces regeneration.
#include "toolkit/display/vec_output.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <tuple>

#include "display_support.h"
#include "toolkit/core/mem.h"

using namespace display_test;

namespace {

using Segment = std::tuple<int32_t, int32_t, int32_t, int32_t>;

// The segments the pen drew, each with its ends in a fixed order.
std::set<Segment> segments() {
  std::set<Segment> out;
  for (const auto& s : strokes())
    for (size_t i = 1; i < s.size(); ++i) {
      Segment a{s[i - 1].first, s[i - 1].second, s[i].first, s[i].second};
      Segment b{s[i].first, s[i].second, s[i - 1].first, s[i - 1].second};
      out.insert(std::min(a, b));
    }
  return out;
}

int g_entities_read = 0;
void count_entity(TkEntityHeader*, TkEntityData*, TkUserData) { ++g_entities_read; }

struct CodeCase {
  int a, b;
  int node;
};

TEST(VecCodeTable, GivesTheSmallestNodeHoldingBothCells) {
  const CodeCase cases[] = {
      {0, 0, 0},    {63, 63, 63}, {0, 1, 64},   {0, 9, 64},   {1, 8, 64},   {0, 2, 80},
      {0, 27, 80},  {3, 4, 84},   {0, 63, 84},  {27, 36, 84}, {63, 54, 79}, {7, 6, 67},
      {60, 59, 84}, {36, 63, 83}, {32, 57, 82}, {4, 31, 81},  {56, 48, 76}, {62, 55, 79},
  };
  std::vector<uint8_t> table(TK_CODE_TABLE_SIZE);
  vec_init_code_table(table.data());
  for (const CodeCase& c : cases) {
    EXPECT_EQ(table[size_t(c.a * 64 + c.b)], c.node) << c.a << " " << c.b;
    EXPECT_EQ(table[size_t(c.b * 64 + c.a)], c.node) << c.b << " " << c.a;
  }
}

TEST(VecCodeTable, StartUpBuildsItIntoTheCallbackBlock) {
  core_test::serve_init_data(core_test::builtin_init_data());
  uint16_t status = 0;
  ASSERT_EQ(tk_init_core(nullptr, 1, &status), 1);
  ASSERT_EQ(tk_init(), 1);
  std::vector<uint8_t> table(TK_CODE_TABLE_SIZE);
  vec_init_code_table(table.data());
  EXPECT_EQ(0, std::memcmp(table.data(), tk_display_callbacks->code_table, table.size()));
  tk_shutdown();
  tk_shutdown_core();
}

TEST(VecCodeTable, CellsAtTheEdgesOfTheSpace) {
  const struct {
    int32_t x, y;
    int cell;
  } cases[] = {{0, 0, 0},       {4095, 0, 0},       {4096, 0, 1},       {0, 4096, 8},
               {31999, 0, 7},   {32000, 32000, 63}, {16383, 16384, 35}, {-5, -5, 0},
               {32767, 100, 7}, {28672, 28671, 55}};
  for (const auto& c : cases) EXPECT_EQ(vec_cell(c.x, c.y), c.cell) << c.x << "," << c.y;
}

TEST(VecCodeTable, CommonNodeOfUpperNodes) {
  EXPECT_EQ(vec_common_node('@', 'A'), 'P');
  EXPECT_EQ(vec_common_node('@', '@'), '@');
  EXPECT_EQ(vec_common_node('@', 'O'), 'T');
  EXPECT_EQ(vec_common_node('B', 'Q'), 'Q');
  EXPECT_EQ(vec_common_node('K', 'N'), 'S');
}

class VecTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    g_entities_read = 0;
    tk_set_text_hook(count_entity);
    // A grid of lines, a circle crossing the space's centre and a filled solid.
    for (int i = 0; i < 10; ++i) {
      add_line(5 + 9 * i, 3, 5 + 9 * i + 4, 90);
      add_line(2, 7 + 9 * i, 97, 7 + 9 * i + 1);
    }
    add_circle(50, 50, 20);
    add_circle(12.3, 81.7, 4);
    start(TK_SOLID);
    put3(0, 60, 10);
    put3(24, 80, 12);
    put3(48, 62, 30);
    put3(72, 79, 33);
    add();
    d->header->fillmode = 1;
  }
  // Enough short lines spread over the space for lists of more than 256 KB.
  void add_many_short_lines() {
    for (int i = 0; i < 40000; ++i) {
      const double x = std::fmod(i * 0.618, 96.0), y = std::fmod(i * 0.377, 96.0);
      add_line(x, y, x + 3, y + 2);
    }
  }
  // A line of the given length from (x, y) to the upper right.
  void add_line_short(double x, double y, double length) { add_line(x, y, x + length, y + length); }
  // Regenerates and tells how many entities were read from the drawing.
  int draw() {
    g_entities_read = 0;
    EXPECT_EQ(regen(), 1);
    return g_entities_read;
  }
  std::vector<std::vector<int32_t>> fills() {
    std::vector<std::vector<int32_t>> out;
    for (const Call& c : of(2)) out.push_back(c.pts);
    return out;
  }
};

TEST_F(VecTest, ReplayOfTheRecordedViewDrawsWhatTheRecordingDrew) {
  tk_display_set_recording(d, 1);
  ASSERT_GT(draw(), 0);
  ASSERT_EQ(d->display->lists_valid, 1);
  const std::set<Segment> recorded = segments();
  const auto recorded_fills = fills();
  ASSERT_GE(recorded.size(), 100u);
  ASSERT_EQ(recorded_fills.size(), 1u);
  EXPECT_EQ(draw(), 0) << "a replay reads nothing from the drawing";
  EXPECT_EQ(segments(), recorded);
  ASSERT_EQ(fills().size(), 1u);
  // The replayed outline is the same polygon, maybe from another corner.
  std::vector<int32_t> a = recorded_fills[0], b = fills()[0];
  std::vector<std::pair<int32_t, int32_t>> pa, pb;
  for (size_t i = 0; i + 1 < a.size(); i += 2) pa.push_back({a[i], a[i + 1]});
  for (size_t i = 0; i + 1 < b.size(); i += 2) pb.push_back({b[i], b[i + 1]});
  std::sort(pa.begin(), pa.end());
  std::sort(pb.begin(), pb.end());
  EXPECT_EQ(pa, pb);
}

// A device that fills sets of loops: the points of each loop it was handed.
std::vector<size_t> g_loop_sizes;
void on_fill_loops(const int32_t*, const int32_t* counts, int32_t loops, TkUserData) {
  for (int32_t k = 0; k < loops; ++k) g_loop_sizes.push_back(size_t(counts[k]));
}

// A solid hatch whose one boundary has 40,000 points (more than the fill-polygon slot's range
// holds), a thin saw-toothed strip a few device rows high, is recorded and replayed whole to a
// device that fills sets of loops.
TEST_F(VecTest, ALongLoopIsReplayedToTheLoopsSlot) {
  tk_set_fill_loops_callback(on_fill_loops);
  g_loop_sizes.clear();
  Paths p;
  std::vector<std::array<double, 3>> strip;
  for (int i = 0; i < 20000; ++i) strip.push_back({10 + 0.004 * i, 50.1 + (i % 2 ? 0.05 : 0), 0});
  for (int i = 19999; i >= 0; --i) strip.push_back({10 + 0.004 * i, 50.4 + (i % 2 ? 0.05 : 0), 0});
  add_hatch(p.polyline(strip), 0, {}, true);
  tk_display_set_recording(d, 1);
  ASSERT_GT(draw(), 0);
  ASSERT_EQ(g_loop_sizes.size(), 1u);
  EXPECT_EQ(g_loop_sizes[0], 40000u);
  g_loop_sizes.clear();
  EXPECT_EQ(draw(), 0) << "a replay";
  ASSERT_EQ(g_loop_sizes.size(), 1u);
  EXPECT_GT(g_loop_sizes[0], 32767u);
}

// Lists that reach their budget are thrown away at the pass's end, which draws on without
// writing to them: the device is handed what a pass within the budget hands it, the solids' fill
// polygons and a hatch's set of loops drawn after the budget was reached included, and the next
// pass reads the drawing again.
TEST_F(VecTest, ARecordingPastItsBudgetDrawsWhatOneWithinItDraws) {
  tk_set_fill_loops_callback(on_fill_loops);
  for (int i = 0; i < 3000; ++i) {
    const double x = 2 + (i % 60) * 1.5, y = 2 + (i / 60) * 1.5;
    start(TK_SOLID);
    put3(0, x, y);
    put3(24, x + 1, y);
    put3(48, x, y + 1);
    put3(72, x + 1, y + 1);
    add();
  }
  Paths p;
  p.square(20, 20, 60, 60).square(30, 30, 40, 40);
  add_hatch(p, 0, {}, true);
  tk_display_set_recording(d, 1);
  g_loop_sizes.clear();
  ASSERT_GT(draw(), 0);
  ASSERT_EQ(d->display->lists_valid, 1);
  // Half of the memory the pass's lists took: the budget is reached midway through the solids.
  const uint64_t budget = d->display->vec->list_bytes / 2;
  ASSERT_GT(vec_list_bytes(d), 32768u);
  const auto within = fills();
  const std::set<Segment> within_segments = segments();
  const std::vector<size_t> within_loops = g_loop_sizes;
  ASSERT_GE(within.size(), 3000u);
  ASSERT_EQ(within_loops.size(), 2u);
  const uint64_t work = tk_display_callbacks->regen_work_limit;
  tk_set_regen_limits(work, budget);
  tk_display_invalidate(d);
  g_loop_sizes.clear();
  EXPECT_GT(draw(), 0);
  EXPECT_EQ(d->display->lists_valid, 0);
  EXPECT_EQ(fills(), within);
  EXPECT_EQ(segments(), within_segments);
  EXPECT_EQ(g_loop_sizes, within_loops);
  EXPECT_GT(draw(), 0) << "lists past their budget are not replayed";
  tk_set_regen_limits(work, 0);
}

// Lists large enough that a replay maps its points through tables made once: the replay still
// draws exactly what the recording drew.
TEST_F(VecTest, ALargeReplayDrawsWhatTheRecordingDrew) {
  add_many_short_lines();
  tk_display_set_recording(d, 1);
  ASSERT_GT(draw(), 0);
  ASSERT_GE(vec_list_bytes(d), 256u * 1024u);
  const std::set<Segment> recorded = segments();
  EXPECT_EQ(draw(), 0);
  EXPECT_EQ(segments(), recorded);
}

// Memory the lists offer the host ahead of filling it is theirs and not written yet: a host that
// writes over all of it (as a system making its pages present may leave anything there) changes
// nothing the replay draws, and a range reaching past the memory would be written out of bounds.
size_t g_offered = 0;
void scribble_ahead(void* block, size_t size) {
  std::memset(block, 0xA5, size);
  g_offered += size;
}

TEST_F(VecTest, MemoryOfferedAheadOfTheListsIsWholeAndUnwritten) {
  add_many_short_lines();
  tk_display_set_recording(d, 1);
  ASSERT_GT(draw(), 0);
  const std::set<Segment> plain = segments();
  const uint64_t bytes = vec_list_bytes(d);
  vec_discard_display_lists(d);

  TkHostLayer layer{};
  layer.alloc = core_test::counting_alloc;
  layer.free = core_test::counting_free;
  layer.fill_ahead = scribble_ahead;
  tk_set_host_layer(&layer);
  g_offered = 0;
  const int read = draw();
  const std::set<Segment> recorded = segments();
  const int replayed = draw();
  const std::set<Segment> replay = segments();
  layer.fill_ahead = nullptr;
  tk_set_host_layer(&layer);
  EXPECT_GT(read, 0);
  EXPECT_EQ(vec_list_bytes(d), bytes);
  EXPECT_GE(g_offered, bytes);
  EXPECT_EQ(recorded, plain);
  EXPECT_EQ(replayed, 0);
  EXPECT_EQ(replay, plain);
}

// A view drawn anew from the drawing (the lists invalid) records into the memory of the lists it
// discards: none is fresh (each fresh page is a fault, dear in a virtual machine), and what it
// draws and records is what the first recording did. A smaller recording lets go of the memory
// it did not fill again.
TEST_F(VecTest, ARecordingDrawnAgainFillsTheMemoryOfTheListsBefore) {
  add_many_short_lines();
  TkHostLayer layer{};
  layer.alloc = core_test::counting_alloc;
  layer.free = core_test::counting_free;
  layer.fill_ahead = scribble_ahead;
  tk_set_host_layer(&layer);
  tk_display_set_recording(d, 1);
  g_offered = 0;
  ASSERT_GT(draw(), 0);
  const uint64_t bytes = vec_list_bytes(d);
  EXPECT_GE(g_offered, bytes);
  const std::set<Segment> first = segments();
  const long held = core_test::counts.live;

  tk_display_invalidate(d);
  g_offered = 0;
  const int read = draw();
  const std::set<Segment> again = segments();
  const long held_again = core_test::counts.live;
  EXPECT_EQ(draw(), 0) << "a replay";
  const std::set<Segment> replay = segments();

  tk_display_invalidate(d);
  set_view(3, 3, 6);
  const int corner = draw();
  const uint64_t corner_bytes = vec_list_bytes(d);
  const long held_corner = core_test::counts.live;
  layer.fill_ahead = nullptr;
  tk_set_host_layer(&layer);
  EXPECT_GT(read, 0);
  EXPECT_EQ(g_offered, 0u);
  EXPECT_EQ(held_again, held);
  EXPECT_EQ(again, first);
  EXPECT_EQ(replay, first);
  EXPECT_GT(corner, 0);
  EXPECT_LT(corner_bytes, bytes / 4);
  EXPECT_LT(held_corner, held);
}

TEST_F(VecTest, RecordingDrawsWhatDirectOutputDrawsWithinAUnit) {
  ASSERT_GT(draw(), 0);
  const std::set<Segment> direct = segments();
  tk_display_set_recording(d, 1);
  draw();
  const std::set<Segment> recorded = segments();
  // Every direct segment has a recorded one whose ends lie within two device
  // units (the recorded space is 32 times finer than the device; the two
  // truncations and the clip at the view's edge each differ by a unit at most).
  size_t unmatched = 0;
  for (const Segment& s : direct) {
    bool found = false;
    for (const Segment& r : recorded) {
      if (std::abs(std::get<0>(s) - std::get<0>(r)) <= 2 &&
          std::abs(std::get<1>(s) - std::get<1>(r)) <= 2 &&
          std::abs(std::get<2>(s) - std::get<2>(r)) <= 2 &&
          std::abs(std::get<3>(s) - std::get<3>(r)) <= 2) {
        found = true;
        break;
      }
    }
    if (!found) ++unmatched;
  }
  // A chord of a small circle may fall a unit further either way and join its
  // neighbour.
  EXPECT_LE(unmatched, direct.size() / 100 + 1);
  EXPECT_NEAR(double(direct.size()), double(recorded.size()), direct.size() / 100.0 + 1);
}

TEST_F(VecTest, PanAndZoomInsideTheRecordedSpaceReplay) {
  tk_display_set_recording(d, 1);
  draw();
  // Half the size, moved off the centre: inside the recorded space, within its
  // resolution.
  set_view(35, 62, 50);
  ASSERT_EQ(d->display->lists_valid, 1);
  EXPECT_EQ(draw(), 0);
  const std::set<Segment> replayed = segments();
  // The same view regenerated without lists.
  tk_display_set_recording(d, 0);
  set_view(35, 62, 50);
  ASSERT_GT(draw(), 0);
  const std::set<Segment> direct = segments();
  // Segments away from the border (the clipped ends differ by the clip's
  // rounding) match within two device units.
  auto inside = [](const Segment& s) {
    auto in = [](int32_t v) { return v > 5 && v < 995; };
    return in(std::get<0>(s)) && in(std::get<1>(s)) && in(std::get<2>(s)) && in(std::get<3>(s));
  };
  size_t checked = 0, unmatched = 0;
  for (const Segment& s : direct) {
    if (!inside(s)) continue;
    ++checked;
    bool found = false;
    for (const Segment& r : replayed)
      if (std::abs(std::get<0>(s) - std::get<0>(r)) <= 2 &&
          std::abs(std::get<1>(s) - std::get<1>(r)) <= 2 &&
          std::abs(std::get<2>(s) - std::get<2>(r)) <= 2 &&
          std::abs(std::get<3>(s) - std::get<3>(r)) <= 2) {
        found = true;
        break;
      }
    if (!found) ++unmatched;
  }
  EXPECT_GT(checked, 30u);
  EXPECT_EQ(unmatched, 0u);
  // Nothing the replay drew lies off the device.
  for (const Segment& r : replayed) {
    EXPECT_GE(std::min(std::get<0>(r), std::get<2>(r)), 0);
    EXPECT_LE(std::max(std::get<0>(r), std::get<2>(r)), 1000);
  }
}

TEST_F(VecTest, ViewsOutsideTheListsRegenerate) {
  struct Case {
    const char* name;
    double cx, cy, side;
    bool replays;
  } cases[] = {
      {"pan inside", 45, 55, 60, true},
      {"zoom to the recorded resolution", 50, 50, 100.0 / 31, true},
      {"zoom past the recorded resolution", 50, 50, 100.0 / 40, false},
      {"pan past the recorded space", 80, 50, 60, false},
      {"zoom out", 50, 50, 150, false},
  };
  for (const Case& c : cases) {
    tk_display_set_recording(d, 1);
    draw();
    set_view(c.cx, c.cy, c.side);
    EXPECT_EQ(d->display->lists_valid, c.replays ? 1 : 0) << c.name;
    EXPECT_EQ(draw() == 0, c.replays) << c.name;
    tk_display_set_recording(d, 0);
    set_view(50, 50, 100);
  }
}

// The lists recorded over a 1000-unit device serve the same view on other devices as long as
// they hold a recorded unit for each device unit: smaller devices, and larger ones up to 32,000
// units; each segment then lands scaled to the device.
TEST_F(VecTest, OtherDeviceSizesReplayWithinTheRecordedResolution) {
  tk_display_set_recording(d, 1);
  draw();
  const std::set<Segment> recorded = segments();
  const struct Case {
    int32_t side;
    bool replays;
  } cases[] = {{500, true}, {2000, true}, {32000, true}, {40000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    set_view(50, 50, 100);
    ASSERT_EQ(draw(), 0);
    TkViewDesc v = d->display->view;
    const int32_t rect[4] = {0, 0, c.side, c.side};
    ASSERT_EQ(tk_display_set_view(d, &v, rect), 1);
    EXPECT_EQ(draw() == 0, c.replays);
    if (!c.replays) continue;
    // The recorded segments away from the border (where the clip's rounding may move an end)
    // come back scaled, within the rounding of the recorded units.
    const std::set<Segment> replayed = segments();
    EXPECT_EQ(replayed.size(), recorded.size());
    const double k = c.side / 1000.0;
    auto in = [](int32_t v) { return v > 5 && v < 995; };
    size_t matched = 0, inside = 0;
    for (const Segment& r : recorded) {
      if (!in(std::get<0>(r)) || !in(std::get<1>(r)) || !in(std::get<2>(r)) || !in(std::get<3>(r)))
        continue;
      ++inside;
      for (const Segment& p : replayed)
        if (std::abs(std::get<0>(p) - std::get<0>(r) * k) <= 2 * k + 1 &&
            std::abs(std::get<1>(p) - std::get<1>(r) * k) <= 2 * k + 1 &&
            std::abs(std::get<2>(p) - std::get<2>(r) * k) <= 2 * k + 1 &&
            std::abs(std::get<3>(p) - std::get<3>(r) * k) <= 2 * k + 1) {
          ++matched;
          break;
        }
    }
    EXPECT_GT(inside, 50u);
    // The short chords of the small circle may merge or split at another scale.
    EXPECT_GE(matched * 50, inside * 49);
  }
}

// A replay passes over the stretches of a list that lie wholly off the device. A list whose
// entities come in the order of their places has such stretches; the same entities in an
// order that spreads every stretch over the whole cell have none, so each of its replays
// reads everything. Both must draw the same segments in the same colours and the same fills,
// at every view.
class VecCullTest : public DisplayTest {
 protected:
  using ColouredSegment = std::tuple<int32_t, Segment>;
  struct Drawn {
    std::set<ColouredSegment> segments;
    std::multiset<std::vector<int32_t>> fills;
    size_t colour_calls = 0;
  };
  // Short lines of cycling colours in columns over the space's first cell, a small solid after
  // every fiftieth, the columns left to right (in place) or taken from both ends at once.
  void add_columns(bool in_place) {
    std::vector<int> order;
    for (int i = 0; i < 60; ++i) order.push_back(in_place ? i : (i % 2 ? 59 - i / 2 : i / 2));
    for (int column : order)
      for (int row = 0; row < 60; ++row) {
        const double x = 0.5 + column * 0.2, y = 0.5 + row * 0.2;
        add_line(x, y, x + 0.15, y + 0.1, uint16_t(1 + (column * 60 + row) % 7));
        if ((column * 60 + row) % 50 == 0) {
          start(TK_SOLID);
          put3(0, x, y);
          put3(24, x + 0.1, y);
          put3(48, x, y + 0.1);
          put3(72, x + 0.1, y + 0.1);
          h.colour = 3;
          add();
        }
      }
    d->header->fillmode = 1;
  }
  void add_line(double x0, double y0, double x1, double y1, uint16_t colour) {
    start(TK_LINE);
    put3(0, x0, y0);
    put3(24, x1, y1);
    h.colour = colour;
    add();
  }
  Drawn drawn() {
    Drawn out;
    int32_t colour = -1, pen[2] = {0, 0};
    for (const Call& c : calls) {
      if (c.slot == 4) {
        colour = c.a;
        ++out.colour_calls;
      } else if (c.slot == 0) {
        pen[0] = c.a;
        pen[1] = c.b;
      } else if (c.slot == 1) {
        out.segments.insert({colour, Segment{pen[0], pen[1], c.a, c.b}});
        pen[0] = c.a;
        pen[1] = c.b;
      } else if (c.slot == 2) {
        out.fills.insert(c.pts);
      }
    }
    return out;
  }
  // Records the whole drawing, then replays views about the cell's corner and across it.
  std::vector<Drawn> replays() {
    tk_display_set_recording(d, 1);
    set_view(50, 50, 100);
    EXPECT_EQ(regen(), 1);
    std::vector<Drawn> out;
    const double views[][3] = {{12, 6, 6}, {9, 9, 4}, {3, 12, 5}, {6.5, 6.5, 12}, {50, 50, 100}};
    for (const auto& v : views) {
      set_view(v[0], v[1], v[2]);
      EXPECT_EQ(d->display->lists_valid, 1);
      EXPECT_EQ(regen(), 1);
      out.push_back(drawn());
    }
    return out;
  }
};

TEST_F(VecCullTest, PassingOverListsOffTheDeviceDrawsWhatReadingThemDraws) {
  add_columns(true);
  const std::vector<Drawn> in_place = replays();
  TearDown();
  SetUp();
  add_columns(false);
  const std::vector<Drawn> spread = replays();
  ASSERT_EQ(in_place.size(), spread.size());
  for (size_t i = 0; i < in_place.size(); ++i) {
    EXPECT_GT(in_place[i].segments.size(), 10u) << i;
    EXPECT_EQ(in_place[i].segments, spread[i].segments) << i;
    EXPECT_EQ(in_place[i].fills, spread[i].fills) << i;
  }
  // The views inside the cell passed over much of the list in place: the colour changes there
  // collapse into fewer calls.
  for (size_t i : {1, 2}) EXPECT_LT(in_place[i].colour_calls * 4, spread[i].colour_calls * 3) << i;
}

// A paint that draws again only a strip of the device (what a scroll uncovered) is handed every
// segment a full replay hands over that meets the strip, cut as that one cuts it and in its
// colour, and every fill, but not the segments wholly outside: whether whole stretches of the
// list lie outside (in place) or none do (spread).
TEST_F(VecCullTest, AStripDrawnAgainGetsWhatAFullReplayDrawsThere) {
  auto meets = [](const Segment& s, const int32_t r[4]) {
    const auto [x0, y0, x1, y1] = s;
    return std::max(x0, x1) >= r[0] && std::min(x0, x1) <= r[2] && std::max(y0, y1) >= r[1] &&
           std::min(y0, y1) <= r[3];
  };
  for (bool in_place : {true, false}) {
    TearDown();
    SetUp();
    add_columns(in_place);
    tk_display_set_recording(d, 1);
    set_view(50, 50, 100);
    ASSERT_EQ(regen(), 1);
    const int32_t strips[][4] = {{300, -10, 340, 1010}, {-10, 600, 1010, 620}, {500, 500, 500, 500}};
    for (const auto& strip : strips) {
      set_view(6.5, 6.5, 12);
      ASSERT_EQ(regen(), 1);
      const Drawn full = drawn();
      vec_set_cull_rect(d, strip);
      ASSERT_EQ(regen(), 1);
      const Drawn part = drawn();
      vec_set_cull_rect(d, nullptr);
      size_t inside = 0;
      for (const ColouredSegment& cs : full.segments)
        if (meets(std::get<1>(cs), strip)) {
          ++inside;
          EXPECT_EQ(part.segments.count(cs), 1u) << in_place << " " << strip[0] << "," << strip[1];
        }
      for (const ColouredSegment& cs : part.segments) EXPECT_TRUE(meets(std::get<1>(cs), strip));
      EXPECT_GT(inside, 0u);
      EXPECT_LT(part.segments.size() * 4, full.segments.size());
      EXPECT_EQ(part.fills, full.fills);
    }
  }
}

// A pass that finds the extents over a window that misses most of the drawing gives its
// recording up, and finds the extents a recording pass finds; one over a window that holds the
// drawing records as any pass does. Neither hands lines or fills to the application.
TEST_F(VecTest, AnExtentsPassGivesItsRecordingUpOnceTheDrawingLeavesTheSpace) {
  struct Case {
    const char* name;
    double cx, cy, side;
    bool overruns;
  } cases[] = {{"a window on a corner", 10, 10, 20, true},
               {"a window around the drawing", 50, 50, 300, false}};
  for (const Case& c : cases) {
    double found[2][4];
    std::vector<Call> replayed[2];
    for (int extents_pass = 0; extents_pass < 2; ++extents_pass) {
      tk_display_set_recording(d, 1);
      vec_set_extents_pass(d, uint8_t(extents_pass));
      set_view(c.cx, c.cy, c.side);
      ASSERT_EQ(d->display->extents_drawn, 0) << c.name;
      EXPECT_GT(draw(), 0) << c.name;
      // A pass that draws nothing hands no lines or fills over, only records them.
      EXPECT_EQ(of(1).empty(), extents_pass == 1) << c.name;
      EXPECT_TRUE(!extents_pass || fills().empty()) << c.name;
      std::memcpy(found[extents_pass], d->display->drawn, sizeof found[0]);
      const bool overran = extents_pass && c.overruns;
      EXPECT_EQ(vec_recording_overran(d), overran ? 1 : 0) << c.name;
      EXPECT_EQ(d->display->lists_valid, overran ? 0 : 1) << c.name;
      EXPECT_EQ(vec_list_bytes(d) == 0, overran) << c.name;
      vec_set_extents_pass(d, 0);
      if (!overran) {
        // The lists the pass left replay as those of a pass that draws.
        EXPECT_EQ(draw(), 0) << c.name;
        replayed[extents_pass] = calls;
      }
      tk_display_set_recording(d, 0);
      set_view(1, 1, 1);  // another view: the extents are found again
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(found[0][i], found[1][i]) << c.name << " " << i;
    if (!c.overruns) {
      EXPECT_FALSE(replayed[0].empty()) << c.name;
      auto same = [](const Call& x, const Call& y) {
        return x.slot == y.slot && x.a == y.a && x.b == y.b && x.pts == y.pts && x.text == y.text;
      };
      EXPECT_TRUE(std::equal(replayed[0].begin(), replayed[0].end(), replayed[1].begin(), replayed[1].end(), same))
          << c.name;
    }
  }
}

// Texts and curves go to the recorder in batches of lines; each line through the line callback
// instead makes the same: the same lines to the device, the same extents, the recording given up
// or kept alike, and lists that replay the same. A pass that finds the extents over a corner
// gives up on the way; over the whole drawing it records; passes that draw hand lines over, dots
// seen and unseen, the whole device drawn and a strip, polled often, and ended by its bound part
// way through a text.
TEST_F(VecTest, LinesHandedToTheRecorderInBatchesMakeWhatTheyMakeOneByOne) {
  // Enough lines that a pass that draws maps them to the device through tables.
  for (int i = 0; i < 400; ++i) {
    add_text(3 + (i % 8) * 12, 4 + (i / 8) * 17, 0.6 + (i % 5) * 0.9, 0.3 * (i % 4),
             "Oval 0123456789 Sg&");
    add_circle(8 + (i % 7) * 13, 6 + (i / 7) * 14, 0.2 + (i % 6) * 1.7);
  }
  // poll: the units between polls (0: as set up); bound: the work the pass may do (0: the
  // default), which ends it part way through a text.
  struct Case {
    const char* name;
    double cx, cy, side;
    bool extents_pass, dots_unseen;
    const int32_t* strip;
    uint16_t poll;
    uint64_t bound;
  };
  static const int32_t kStrip[4] = {200, -10, 420, 1010};
  const Case cases[] = {
      {"an extents pass over a corner", 8, 8, 16, true, false, nullptr, 0, 0},
      {"an extents pass over the drawing", 100, 450, 1000, true, false, nullptr, 0, 0},
      {"a pass that draws", 100, 430, 850, false, false, nullptr, 0, 0},
      {"a pass that draws, dots unseen", 100, 430, 850, false, true, nullptr, 0, 0},
      {"a pass that draws a strip again", 100, 430, 850, false, true, kStrip, 0, 0},
      {"a pass that draws, polled every 7 units", 100, 430, 850, false, false, nullptr, 7, 0},
      {"a pass that draws to its bound", 100, 430, 850, false, false, nullptr, 0, 30001},
  };
  static int polls = 0;
  tk_set_poll_callback([](TkUserData) { ++polls; });
  const uint16_t interval = tk_display_callbacks->poll_interval;
  auto same = [](const std::vector<Call>& x, const std::vector<Call>& y) {
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const Call& p, const Call& q) {
      return p.slot == q.slot && p.a == q.a && p.b == q.b && p.pts == q.pts && p.text == q.text;
    });
  };
  for (const Case& c : cases) {
    std::vector<Call> handed[2], replayed[2];
    double found[2][4];
    int overran[2], polled[2];
    uint8_t too_complex[2];
    for (int batches = 0; batches < 2; ++batches) {
      vec_lines_in_batches = uint8_t(batches);
      tk_display_callbacks->poll_interval = interval;
      tk_set_regen_limits(0, 0);
      tk_display_set_recording(d, 1);
      set_view(1, 1, 1);
      ASSERT_GT(draw(), 0) << c.name;
      vec_set_extents_pass(d, c.extents_pass ? 1 : 0);
      vec_set_dots_unseen(d, c.dots_unseen ? 1 : 0);
      set_view(c.cx, c.cy, c.side);
      if (c.strip) {
        ASSERT_GT(draw(), 0) << c.name;
        tk_display_invalidate(d);
        vec_set_cull_rect(d, c.strip);
      }
      if (c.poll) tk_display_callbacks->poll_interval = c.poll;
      if (c.bound) tk_set_regen_limits(c.bound, 0);
      polls = 0;
      EXPECT_GT(draw(), 0) << c.name;
      polled[batches] = polls;
      too_complex[batches] = regen_too_complex();
      tk_display_callbacks->poll_interval = interval;
      tk_set_regen_limits(0, 0);
      vec_set_cull_rect(d, nullptr);
      handed[batches] = calls;
      std::memcpy(found[batches], d->display->drawn, sizeof found[0]);
      overran[batches] = vec_recording_overran(d);
      vec_set_extents_pass(d, 0);
      if (d->display->lists_valid) {
        EXPECT_EQ(draw(), 0) << c.name;
        replayed[batches] = calls;
      }
      vec_set_dots_unseen(d, 0);
      tk_display_set_recording(d, 0);
    }
    vec_lines_in_batches = 1;
    EXPECT_TRUE(same(handed[0], handed[1])) << c.name;
    EXPECT_TRUE(same(replayed[0], replayed[1])) << c.name;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(found[0][i], found[1][i]) << c.name << " " << i;
    EXPECT_EQ(overran[0], overran[1]) << c.name;
    EXPECT_EQ(overran[1], c.cx == 8 ? 1 : 0) << c.name;
    EXPECT_EQ(polled[0], polled[1]) << c.name;
    EXPECT_EQ(too_complex[0], too_complex[1]) << c.name;
    EXPECT_EQ(too_complex[1], c.bound ? 1 : 0) << c.name;
    if (c.poll) {
      EXPECT_GT(polled[1], 5000) << c.name;
    }
    if (!c.extents_pass) {
      EXPECT_GT(handed[1].size(), c.strip || c.dots_unseen || c.bound ? 1000u : 70000u) << c.name;
    }
    if (c.cx != 8 && !c.bound) {
      EXPECT_GT(replayed[1].size(), 1000u) << c.name;
    }
  }
  tk_set_poll_callback(nullptr);
}

// Once such a pass has given its recording up it only widens the extents, and leaves out the
// texts and curves that lie inside what it has found so far: it does less work than a pass that
// draws everything (one whose view shows the whole grid), and finds what a pass at its own view
// that draws finds. Each case adds one text or curve that reaches just past an edge of the grid
// (or nearly), to texts and circles well inside.
TEST_F(VecTest, AnExtentsPassThatGaveItsRecordingUpLeavesOutOnlyWhatCannotWidenTheExtents) {
  constexpr double kPi = 3.14159265358979323846;
  auto text = [&](double x, double y, double height, double rotation, double oblique,
                  uint8_t generation, const char* s) {
    start(TK_TEXT);
    put3(0, x, y);
    put(TK_TEXT_ATTRS, height);
    put(TK_TEXT_ATTRS + 8, rotation);
    put(TK_TEXT_ATTRS + 16, 1.0);
    put(TK_TEXT_ATTRS + 24, oblique);
    put<uint8_t>(TK_TEXT_ATTRS + 32, generation);
    std::strcpy(tk_data_text(&data, TK_TEXT_STRING), s);
    add();
  };
  for (int i = 0; i < 12; ++i) {
    text(20 + 4 * i, 20 + 5 * i, 2, 0.25 * i, 0.1 * (i % 3), uint8_t(i % 3 == 2 ? 2 : 0),
         "Inside the drawing");
    add_circle(30 + 3 * i, 70 - 3 * i, 1 + i % 4);
  }
  struct Case {
    const char* name;
    std::function<void()> add_it;
  } cases[] = {
      // The grid spans x 2 to 97 and y 3 to 90; the pens of these texts stay inside it.
      {"descenders below the bottom", [&] { text(50, 3.6, 3, 0, 0, 0, "gjpqy"); }},
      {"capitals above the top", [&] { text(50, 88.5, 3, 0, 0, 0, "TOP"); }},
      {"turned so that its letters stand past the right",
       [&] { text(96.5, 60, 3, 3 * kPi / 2, 0, 0, "Wide"); }},
      {"slanted past the right", [&] { text(95, 70, 4, 0, 1.2, 0, "l"); }},
      {"upside down below the bottom", [&] { text(40, 4, 3, 0, 0, 4, "ABC"); }},
      {"backwards past the left", [&] { text(4, 50, 3, 0, 0, 2, "abc"); }},
      {"a control sequence below the bottom", [&] { text(60, 3.5, 3, 0, 0, 0, "%%c5 %%u"); }},
      {"a circle past the right", [&] { add_circle(95, 50, 3); }},
      {"an arc whose circle crosses the top, below it", [&] {
         start(TK_ARC);
         put3(0, 50, 88);
         put(24, 4.0);
         put(32, kPi + 0.2);
         put(40, 2 * kPi - 0.2);
         add();
       }},
  };
  static int polls = 0;
  tk_set_poll_callback([](TkUserData) { ++polls; });
  tk_display_callbacks->poll_interval = 1;
  for (const Case& c : cases) {
    c.add_it();
    const TkHandle added = h.handle;
    double found[2][4];
    int work[2];
    // A pass that leaves nothing out, every text and curve lying in its view.
    set_view(50, 50, 100);
    polls = 0;
    EXPECT_GT(draw(), 0) << c.name;
    const int work_all = polls;
    set_view(1, 1, 1);
    for (int extents_pass = 0; extents_pass < 2; ++extents_pass) {
      tk_display_set_recording(d, 1);
      vec_set_extents_pass(d, uint8_t(extents_pass));
      set_view(10, 10, 20);
      polls = 0;
      EXPECT_GT(draw(), 0) << c.name;
      work[extents_pass] = polls;
      std::memcpy(found[extents_pass], d->display->drawn, sizeof found[0]);
      EXPECT_EQ(vec_recording_overran(d), extents_pass) << c.name;
      vec_set_extents_pass(d, 0);
      tk_display_set_recording(d, 0);
      set_view(1, 1, 1);
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(found[0][i], found[1][i]) << c.name << " " << i;
    // The texts and curves inside are most of the strokes.
    EXPECT_LT(work[1] * 2, work_all) << c.name;
    TkHandle gone = added;
    ASSERT_EQ(tk_delete_entity(d, model(), &gone, 1), 1) << c.name;
  }
  tk_set_poll_callback(nullptr);
}

// An application that draws no ink for a line of no length unless it begins a stroke (where it
// draws a dot) is handed fewer lines at a distant view of small curves and strokes, and draws
// the same, from the lists and drawn anew: the ink below is reckoned as such an application
// reckons it.
TEST_F(VecTest, LinesOfNoLengthGoingOnFromTheLastAreNotHandedToAnApplicationWithoutDots) {
  for (int i = 0; i < 200; ++i) {
    add_circle(3 + (i % 20) * 4.7, 3 + (i / 20) * 9.1, 0.04 + (i % 3) * 0.02);
    add_line_short(10 + (i % 17) * 5.1, 20 + (i / 17) * 6.3, (i % 5) * 0.01);
  }
  tk_display_set_recording(d, 1);
  set_view(50, 50, 100);
  ASSERT_EQ(regen(), 1);
  using Ink = std::tuple<int, int, int32_t, int32_t, int32_t, int32_t>;  // kind, colour, points
  auto ink = [](const std::vector<Call>& cs) {
    std::multiset<Ink> out;
    int colour = -1;
    int32_t pen[2] = {0, 0};
    bool fresh = false, pending = false;
    int32_t dot[2] = {0, 0};
    auto put_dot = [&] {
      if (pending) out.insert({0, colour, dot[0], dot[1], dot[0], dot[1]});
      pending = false;
    };
    for (const Call& c : cs) {
      if (c.slot == 0) {
        put_dot();
        pen[0] = c.a, pen[1] = c.b, fresh = true;
      } else if (c.slot == 1) {
        const bool was_fresh = fresh;
        fresh = false;
        if (c.a == pen[0] && c.b == pen[1]) {
          if (was_fresh) pending = true, dot[0] = c.a, dot[1] = c.b;
          continue;
        }
        pending = false;
        out.insert({1, colour, pen[0], pen[1], c.a, c.b});
        pen[0] = c.a, pen[1] = c.b;
      } else if (c.slot == 4) {
        put_dot();
        colour = c.a;
      } else if (c.slot == 2) {
        put_dot();
        out.insert({2, colour, c.pts.empty() ? 0 : c.pts[0], c.pts.size() > 1 ? c.pts[1] : 0,
                    int32_t(c.pts.size()), 0});
      }
    }
    put_dot();
    return out;
  };
  for (const bool anew : {false, true}) {
    size_t lines[2];
    std::multiset<Ink> drawn[2];
    for (int unseen = 0; unseen < 2; ++unseen) {
      vec_set_dots_unseen(d, uint8_t(unseen));
      if (anew) tk_display_invalidate(d);
      ASSERT_EQ(regen(), 1);
      lines[unseen] = of(1).size();
      drawn[unseen] = ink(calls);
    }
    vec_set_dots_unseen(d, 0);
    EXPECT_GT(drawn[0].size(), 100u) << anew;
    EXPECT_TRUE(drawn[0] == drawn[1]) << anew;
    EXPECT_LT(lines[1] * 2, lines[0]) << anew << ": " << lines[0] << " lines handed over, then " << lines[1];
  }
}

TEST_F(VecTest, AnotherDirectionRegenerates) {
  tk_display_set_recording(d, 1);
  draw();
  TkViewDesc v;
  ASSERT_EQ(tk_display_get_view(d, &v), 1);
  EXPECT_EQ(vec_view_needs_regen(d, &v), 0);
  TkViewDesc turned = v;
  turned.up[0] = 0.1;
  EXPECT_EQ(vec_view_needs_regen(d, &turned), 1);
  TkViewDesc tilted = v;
  tilted.direction[1] = -1;
  EXPECT_EQ(vec_view_needs_regen(d, &tilted), 1);
  TkViewDesc panned = v;
  view_pan(&panned, 10, -5);
  EXPECT_DOUBLE_EQ(panned.target[0], v.target[0] + 10);
  EXPECT_DOUBLE_EQ(panned.target[1], v.target[1] - 5);
  EXPECT_EQ(vec_view_needs_regen(d, &panned), 1) << "the recorded view fills the space";
}

TEST_F(VecTest, AnAbortedRecordingIsNotReplayed) {
  tk_display_set_recording(d, 1);
  tk_set_progress_callback([](int16_t percent, TkUserData) {
    if (percent == 0) regen_continue = 0;
  });
  draw();
  EXPECT_EQ(d->display->lists_valid, 0);
  tk_set_progress_callback(nullptr);
  EXPECT_GT(draw(), 0);
  EXPECT_EQ(d->display->lists_valid, 1);
}

TEST_F(VecTest, ChangedDrawingRegeneratesAtTheSameView) {
  tk_display_set_recording(d, 1);
  draw();
  tk_display_invalidate(d);
  EXPECT_GT(draw(), 0);
  EXPECT_EQ(draw(), 0);
}

TEST_F(VecTest, ReplayProgressEndsAtHundred) {
  tk_display_set_recording(d, 1);
  draw();
  tk_set_progress_callback(on_progress);
  draw();
  auto progress = of(5);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().a, 100);
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i].a, progress[i - 1].a);
  tk_set_progress_callback(nullptr);
}

// A replay hands over what the pass drew in the order the pass drew it, whatever nodes it went
// into: a field of small squares (each in one cell, or in the block over two cells where it
// straddles them) with a diagonal across the whole space after it, small crosses over the
// diagonal after that, a solid, and a line across the middle last. Replayed node by node, the
// diagonal and the last line (in the root's list) came out first, under the squares and crosses
// drawn before and after them.
class VecOrderTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    for (int i = 0; i < 48; ++i)
      for (int j = 0; j < 48; ++j) {
        const double x = 1 + 2 * i, y = 1 + 2 * j;
        add_line(x, y, x + 1.2, y, 3);
        add_line(x + 1.2, y, x + 1.2, y + 1.2, 3);
        add_line(x + 1.2, y + 1.2, x, y + 1.2, 3);
        add_line(x, y + 1.2, x, y, 3);
      }
    add_line(0.5, 0.5, 99.5, 99.5, 6);
    for (int k = 0; k < 40; ++k) {
      const double c = 30 + k;
      add_line(c - 0.6, c, c + 0.6, c, 5);
      add_line(c, c - 0.6, c, c + 0.6, 5);
    }
    start(TK_SOLID);
    put3(0, 44, 56);
    put3(24, 56, 56);
    put3(48, 44, 58);
    put3(72, 56, 58);
    h.colour = 2;
    add();
    d->header->fillmode = 1;
    add_line(0.5, 50.3, 99.5, 50.3, 1);
  }
  void add_line(double x0, double y0, double x1, double y1, uint16_t colour) {
    start(TK_LINE);
    put3(0, x0, y0);
    put3(24, x1, y1);
    h.colour = colour;
    add();
  }
  // What the device was handed, in order: each segment and each fill with the colour it came in.
  struct Handed {
    int32_t colour;
    std::vector<int32_t> points;  // a segment's two ends, or a fill's outline
    bool operator==(const Handed& o) const { return colour == o.colour && points == o.points; }
  };
  static std::vector<Handed> handed() {
    std::vector<Handed> out;
    int32_t colour = -1, pen[2] = {0, 0};
    for (const Call& c : calls) {
      if (c.slot == 4) {
        colour = c.a;
      } else if (c.slot == 0) {
        pen[0] = c.a;
        pen[1] = c.b;
      } else if (c.slot == 1) {
        out.push_back({colour, {pen[0], pen[1], c.a, c.b}});
        pen[0] = c.a;
        pen[1] = c.b;
      } else if (c.slot == 2) {
        // (An outline may come from another corner or the other way round.)
        std::vector<std::pair<int32_t, int32_t>> corners;
        for (size_t i = 0; i + 1 < c.pts.size(); i += 2) corners.push_back({c.pts[i], c.pts[i + 1]});
        std::sort(corners.begin(), corners.end());
        Handed fill{colour, {}};
        for (const auto& p : corners) fill.points.insert(fill.points.end(), {p.first, p.second});
        out.push_back(fill);
      }
    }
    return out;
  }
  // The colours of what was handed over, each run of one colour once: the order in which the
  // drawing's entities reached the device.
  static std::vector<int32_t> colour_order(const std::vector<Handed>& items) {
    std::vector<int32_t> out;
    for (const Handed& h : items)
      if (out.empty() || out.back() != h.colour) out.push_back(h.colour);
    return out;
  }
  int draw() {
    g_entities_read = 0;
    EXPECT_EQ(regen(), 1);
    return g_entities_read;
  }
};

TEST_F(VecOrderTest, TheRecordedViewReplaysInTheOrderThePassDrew) {
  tk_set_text_hook(count_entity);
  tk_display_set_recording(d, 1);
  ASSERT_GT(draw(), 0);
  ASSERT_EQ(d->display->lists_valid, 1);
  const std::vector<Handed> recorded = handed();
  ASSERT_EQ(colour_order(recorded), (std::vector<int32_t>{3, 6, 5, 2, 1}));
  EXPECT_EQ(draw(), 0) << "a replay reads nothing from the drawing";
  const std::vector<Handed> replayed = handed();
  EXPECT_EQ(colour_order(replayed), colour_order(recorded));
  // The same segments and fill, one for one, in the same order.
  EXPECT_TRUE(replayed == recorded) << replayed.size() << " handed over, " << recorded.size() << " drawn";
}

// Views the lists serve, zoomed in about the middle and elsewhere: what shows there reaches the device in the order a
// pass drawn anew at that view hands it over.
TEST_F(VecOrderTest, ZoomsAndPansReplayInTheOrderAPassDrawnAnewDraws) {
  const struct {
    const char* name;
    double cx, cy, side;
  } views[] = {{"zoomed in twice", 50, 50, 50}, {"zoomed in four times off the middle", 40, 44, 25},
               {"zoomed in three times off the middle", 62, 66, 33}};
  tk_set_text_hook(count_entity);
  for (const auto& v : views) {
    SCOPED_TRACE(v.name);
    tk_display_set_recording(d, 1);
    set_view(50, 50, 100);
    tk_display_invalidate(d);
    ASSERT_GT(draw(), 0);
    set_view(v.cx, v.cy, v.side);
    ASSERT_EQ(d->display->lists_valid, 1);
    EXPECT_EQ(draw(), 0) << "served by the lists";
    const std::vector<int32_t> replayed = colour_order(handed());
    tk_display_set_recording(d, 0);
    set_view(v.cx, v.cy, v.side);
    ASSERT_GT(draw(), 0);
    const std::vector<int32_t> anew = colour_order(handed());
    ASSERT_GE(anew.size(), 4u);
    EXPECT_EQ(replayed, anew);
  }
}

// The recorders alone, driven in recorded units.
class VecRecorderTest : public DisplayTest {
 protected:
  void begin() {
    tk_display_set_recording(d, 1);
    vec_install_default_output(d);
    vec_discard_display_lists(d);
    vec_begin_recording(d);
  }
  void end() {
    vec_close_display_lists(d);
    vec_install_direct_output(d);
  }
  const TkVecNode& node(int i) { return d->display->vec->nodes[i]; }
};

TEST_F(VecRecorderTest, SegmentsGoToTheSmallestNodeHoldingThem) {
  const struct {
    int32_t x0, y0, x1, y1;
    int node;
  } cases[] = {
      {100, 100, 4000, 4000, 0},        {4100, 100, 8000, 300, 1},
      {100, 100, 5000, 5000, 64},       {100, 100, 9000, 100, 80},
      {15000, 15000, 17000, 17000, 84}, {31000, 31000, 31999, 31999, 63},
      {28000, 100, 31999, 3000, 67},
  };
  for (const auto& c : cases) {
    begin();
    TkDisplayCallbacks* cb = tk_display_callbacks;
    cb->moveto(c.x0, c.y0, 0);
    cb->lineto(c.x1, c.y1, 0);
    end();
    for (int i = 0; i < TK_VEC_NODES; ++i)
      EXPECT_EQ(node(i).size > 0, i == c.node) << "node " << i << " for " << c.x0 << "," << c.y0;
  }
}

TEST_F(VecRecorderTest, RecordsAreShortAndAMoveToTheLastPointWritesNothing) {
  begin();
  TkDisplayCallbacks* cb = tk_display_callbacks;
  cb->color(3, 0);
  cb->moveto(1000, 1000, 0);
  cb->lineto(1010, 1000, 0);  // dx only
  const uint32_t after_first = node(0).size;
  // Attributes (colour and lineweight, 4), an absolute move (5) and a short
  // line (2).
  EXPECT_EQ(after_first, 11u);
  cb->moveto(1010, 1000, 0);
  cb->lineto(1010, 1020, 0);  // continues: no move, dy only
  EXPECT_EQ(node(0).size, after_first + 2);
  cb->moveto(1020, 1020, 0);
  cb->lineto(1030, 1030, 0);  // a short move, then dx and dy
  EXPECT_EQ(node(0).size, after_first + 2 + 2 + 3);
  cb->moveto(1030, 1030, 0);
  cb->lineto(3000, 1030, 0);  // long: absolute x
  EXPECT_EQ(node(0).size, after_first + 2 + 2 + 3 + 3);
  // A dot (a line of no length) is its op alone; a colour alone two bytes.
  cb->color(1, 0);
  cb->moveto(3000, 1030, 0);
  cb->lineto(3000, 1030, 0);
  EXPECT_EQ(node(0).size, after_first + 2 + 2 + 3 + 3 + 2 + 1);
  end();
}

TEST(VecDisplay, TallDeviceGivesANarrowerRecordedSpace) {
  core_test::serve_init_data(core_test::builtin_init_data());
  uint16_t status = 0;
  ASSERT_EQ(tk_init_core(nullptr, 1, &status), 1);
  ASSERT_EQ(tk_init(), 1);
  TkDrawing* d = tk_new_drawing(nullptr, nullptr, 0, 6);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(tk_display_open(d, nullptr, 500, 1000, nullptr), 1);
  const int32_t rect[4] = {0, 0, 500, 1000};
  int32_t recorded[4];
  vec_set_device_rect(d, rect, recorded);
  EXPECT_EQ(d->display->vec->recorded_width, 16000);
  EXPECT_EQ(d->display->vec->recorded_height, 32000);
  EXPECT_EQ(recorded[2], 16000);
  EXPECT_EQ(recorded[3], 32000);
  EXPECT_DOUBLE_EQ(d->display->vec->unit_size, 500 * 3.125e-5);
  tk_close_drawing(d);
  tk_shutdown();
  tk_shutdown_core();
}

TEST(VecClip, FillsAreClippedToTheDevice) {
  const int32_t rect[4] = {0, 0, 100, 100};
  std::vector<int32_t> out;
  const int32_t inside[] = {10, 10, 50, 10, 50, 50};
  EXPECT_EQ(vec_clip_fill_polygon(3, inside, rect, &out), 3);
  const int32_t across[] = {-50, 50, 50, -50, 150, 50, 50, 150};
  EXPECT_EQ(vec_clip_fill_polygon(4, across, rect, &out), 8);
  for (int32_t v : out) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 100);
  }
  const int32_t outside[] = {200, 10, 300, 10, 250, 50};
  EXPECT_EQ(vec_clip_fill_polygon(3, outside, rect, &out), 0);
  // Clockwise is turned round and clipped the same.
  const int32_t clockwise[] = {-50, 50, 50, 150, 150, 50, 50, -50};
  EXPECT_EQ(vec_clip_fill_polygon(4, clockwise, rect, &out), 8);
}

// An outline within the rectangle (its sides included) comes out point for point, counter-
// clockwise: the order of its points is the order the device draws its outline in. One point a
// unit past a side is cut there.
TEST(VecClip, OutlinesWithinComeOutAsTheyWentIn) {
  struct Case {
    const char* name;
    std::vector<int32_t> in, out;
  };
  const Case cases[] = {
      {"counter-clockwise triangle", {10, 10, 50, 10, 50, 50}, {10, 10, 50, 10, 50, 50}},
      {"clockwise square on all four sides", {0, 50, 50, 100, 100, 50, 50, 0},
       {50, 0, 100, 50, 50, 100, 0, 50}},
      {"clockwise quadrilateral of a row", {7, 3, 9, 4, 12, 4, 10, 3}, {10, 3, 12, 4, 9, 4, 7, 3}},
      {"sliver of no area on the foot", {10, 0, 90, 0, 50, 0}, {10, 0, 90, 0, 50, 0}},
      {"corner a unit past the right side", {10, 10, 101, 10, 50, 50},
       {10, 10, 100, 10, 100, 11, 50, 50}},
  };
  const int32_t rect[4] = {0, 0, 100, 100};
  for (const Case& c : cases) {
    std::vector<int32_t> out = {1, 2, 3};  // what a call before left
    const int32_t n = vec_clip_fill_polygon(int32_t(c.in.size() / 2), c.in.data(), rect, &out);
    EXPECT_EQ(n, int32_t(c.out.size() / 2)) << c.name;
    EXPECT_EQ(out, c.out) << c.name;
  }
}

}  // namespace

// A run of recorded units mapped at once, and the units where its pixels step on, against the
// recorder's own mapping of each point, while a recording pass draws: views whose units are finer
// than the device's pixels (most), about as fine, and coarser; runs before the view's start, about
// the recorded space's edges and across all of it.
TEST_F(VecTest, RunsOfUnitsMapAsEachPointMaps) {
  struct Case {
    const char* name;
    double width, height;
    int32_t device_width, device_height;
    bool y_down;  // the device's rows counted down, as a window's
  } const cases[] = {{"a thousand pixels", 100, 100, 1000, 1000, false},
                     {"a thousand pixels, rows down", 100, 100, 1000, 1000, true},
                     {"a few pixels, wide", 100, 60, 97, 31, false},
                     {"a few pixels, rows down", 100, 60, 97, 31, true},
                     {"two thousand pixels, rows down", 100, 100, 2000, 2000, true},
                     {"many pixels", 100, 100, 31999, 20011, false}};
  static std::function<void()> check;
  tk_set_text_hook([](TkEntityHeader*, TkEntityData*, TkUserData) {
    if (check) check();
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tk_display_set_recording(d, 1);
    set_view(50, 50, c.width, c.height, c.device_width, c.device_height);
    if (c.y_down) {
      TkViewDesc v = d->display->view;
      const int32_t rect[4] = {0, c.device_height, c.device_width, 0};
      ASSERT_EQ(tk_display_set_view(d, &v, rect), 1);
    }
    size_t runs = 0, edged = 0, failures = 0;
    bool done = false;
    check = [&] {
      if (done) return;
      done = true;
      const int32_t froms[] = {-40000, -32768, -5000, -3, 0, 1, 17, 999, 12345, 16000, 32700, 32760};
      for (int axis = 0; axis < 2; ++axis)
        for (int32_t from : froms)
          for (int32_t count : {1, 2, 9, 40, 256}) {
            int32_t run[256], point[256], edges[4];
            if (!vec_device_run(tk_display_callbacks, axis, from, count, run)) {
              ++failures;
              continue;
            }
            ++runs;
            for (int32_t i = 0; i < count; ++i) {
              int32_t p[2];
              ASSERT_TRUE(vec_device_point(tk_display_callbacks, axis ? 0 : from + i, axis ? from + i : 0, p));
              point[i] = p[axis];
              if (run[i] != point[i]) ++failures;
            }
            int way = 0;
            const int n = vec_device_edges(tk_display_callbacks, axis, from, count, edges, 4, &way);
            if (n < 0) continue;
            ++edged;
            std::vector<int32_t> expected;
            for (int32_t i = 1; i < count; ++i)
              if (point[i] != point[i - 1]) {
                if (point[i] - point[i - 1] != way) ++failures;
                expected.push_back(from + i);
              }
            if (std::vector<int32_t>(edges, edges + n) != expected) ++failures;
          }
    };
    draw();
    check = nullptr;
    EXPECT_TRUE(done);
    EXPECT_EQ(failures, 0u);
    EXPECT_GT(runs, 100u);
    // (Runs of units a pixel or more apart are left to the caller to map: fewer are told.)
    EXPECT_GT(edged, 10u);
  }
  tk_set_text_hook(count_entity);
}
