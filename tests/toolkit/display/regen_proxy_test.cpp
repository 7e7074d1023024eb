// Proxy graphics through the recording callback block: the primitives of a
// proxy entity drawn as lines, arcs and fills, sub-entity colours, the fill
// flag, and clip boundaries that the entity pushes and pops.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "display_support.h"
#include "toolkit/core/proxy.h"
#include "toolkit/display/regen_kinds.h"

namespace {

using namespace display_test;

constexpr uint16_t kProxyKind = 498;  // ACAD_PROXY_ENTITY

// A proxy-graphics blob under construction: its 8-byte head, then primitives.
struct Graphics {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(8, 0);
  size_t start = 0;
  void u32(uint32_t v) { bytes.insert(bytes.end(), (uint8_t*)&v, (uint8_t*)&v + 4); }
  void f64(double v) { bytes.insert(bytes.end(), (uint8_t*)&v, (uint8_t*)&v + 8); }
  void pt(double x, double y, double z = 0) {
    f64(x);
    f64(y);
    f64(z);
  }
  void begin(uint32_t type) {
    start = bytes.size();
    u32(0);
    u32(type);
  }
  void end() {
    uint32_t size = uint32_t(bytes.size() - start);
    std::memcpy(bytes.data() + start, &size, 4);
  }
  void polyline(uint32_t type, std::vector<std::pair<double, double>> pts) {
    begin(type);
    u32(uint32_t(pts.size()));
    for (auto& p : pts) pt(p.first, p.second);
    end();
  }
  void value(uint32_t type, uint32_t v) {
    begin(type);
    u32(v);
    end();
  }
  void clip(std::vector<std::pair<double, double>> pts) {
    begin(27);
    pt(0, 0);
    pt(0, 0);
    u32(uint32_t(pts.size()));
    for (auto& p : pts) {
      f64(p.first);
      f64(p.second);
    }
    for (int i = 0; i < 8; ++i) {
      pt(0, 0);
      if (i >= 4) f64(0);
    }
    u32(0);
    u32(0);
    f64(0);
    f64(0);
    u32(0);
    end();
  }
  TkBlob* blob() {
    uint32_t total = uint32_t(bytes.size());
    std::memcpy(bytes.data(), &total, 4);
    TkBlob* b = blob_alloc(TK_BLOB_CHUNK_SIZE);
    TkBlob* w = blob_create(b);
    blob_write(w, bytes.data(), bytes.size());
    blob_close_write(w);
    return b;
  }
};

// A model transform primitive: 16 reals, rows of a transform of column points (translation in
// the last column) unless row_form puts the translation in the last row.
void push_transform(Graphics& g, double scale, double tx, double ty, bool row_form = false) {
  g.begin(29);
  const double column[16] = {scale, 0, 0, tx, 0, scale, 0, ty, 0, 0, scale, 0, 0, 0, 0, 1};
  const double row[16] = {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, scale, 0, tx, ty, 0, 1};
  for (double v : row_form ? row : column) g.f64(v);
  g.end();
}

void pop_transform(Graphics& g) {
  g.begin(31);
  g.end();
}

class ProxyTest : public DisplayTest {
 protected:
  void add_proxy(Graphics& g, uint16_t colour = 256) {
    start(kProxyKind);
    h.colour = colour;
    put<TkBlob*>(32, g.blob());
    add();
  }
};

TEST_F(ProxyTest, PolygonIsClosedButNotFilledAndPolylineRestartsAtVertices) {
  d->header->fillmode = 1;
  Graphics g;
  g.polyline(7, {{10, 10}, {50, 10}, {50, 50}});
  g.polyline(6, {{60, 60}, {80, 60}});
  add_proxy(g);
  ASSERT_EQ(regen(), 1);
  auto s = strokes();
  ASSERT_EQ(s.size(), 2u);
  const std::vector<std::pair<int32_t, int32_t>> triangle = {
      {100, 100}, {500, 100}, {500, 500}, {100, 100}};
  EXPECT_EQ(s[0], triangle);
  EXPECT_EQ(s[1].front(), std::make_pair(600, 600));
  EXPECT_EQ(s[1].back(), std::make_pair(800, 600));
  EXPECT_TRUE(of(2).empty());
}

// Colour 0 is the inserting entity's colour, 256 the layer's; a layer primitive
// after colour 256 takes that layer's colour.
TEST_F(ProxyTest, SubEntityColours) {
  TkLayerRecord second;
  tk_init_layer_record(d, &second);
  std::strcpy(second.name, "RED");
  second.color = 1;
  ASSERT_EQ(tk_next_handle(d, nullptr, 0, &second.handle), 1);
  ASSERT_EQ(tk_layer_add(d, &second), 1);
  Graphics g;
  g.value(14, 3);
  g.polyline(6, {{10, 10}, {20, 10}});
  g.value(14, 0);
  g.polyline(6, {{10, 20}, {20, 20}});
  g.value(14, 256);
  g.value(16, 1);  // the second layer of the list
  g.polyline(6, {{10, 30}, {20, 30}});
  add_proxy(g, 5);
  ASSERT_EQ(regen(), 1);
  std::vector<int32_t> colours;
  for (const Call& c : of(4)) colours.push_back(c.a);
  // The entity's own colour, then 3, then the drawing's colour 7 by block, then
  // the layer's.
  const std::vector<int32_t> want = {5, 3, 7, 1};
  EXPECT_EQ(colours, want);
}

// A layer or linetype primitive names a record by its place in the table, which is walked to
// it: 12 bytes that name the last of 2,000 layers cost 2,000 record reads. Such primitives are
// work for the pass: 400 of them end at a bound of 100,000 units as too complex, where before
// the pass ended whole after some 800,000 uncounted reads.
TEST_F(ProxyTest, RecordsNamedByPlaceAreWork) {
  for (int i = 0; i < 2000; ++i) {
    TkLayerRecord layer;
    tk_init_layer_record(d, &layer);
    std::snprintf(layer.name, sizeof layer.name, "L%d", i);
    ASSERT_EQ(tk_next_handle(d, nullptr, 0, &layer.handle), 1);
    ASSERT_EQ(tk_layer_add(d, &layer), 1);
    add_linetype(("T" + std::to_string(i)).c_str(), {1, -1});
  }
  const struct {
    const char* name;
    uint32_t type;
    uint32_t index;
  } cases[] = {{"layers", 16, 1999}, {"linetypes", 18, 1999}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Graphics g;
    for (int i = 0; i < 400; ++i) g.value(c.type, c.index);
    g.polyline(6, {{10, 10}, {20, 10}});
    add_proxy(g);
    tk_set_regen_limits(100000, 0);
    ASSERT_EQ(regen(), 1);
    tk_set_regen_limits(0, 0);
    EXPECT_EQ(regen_too_complex(), 1);
    EXPECT_LE(regen_work_done(), 100000u + 2000 + 64);
  }
}

// A fill-on primitive of 0 turns mesh faces into outlines for the rest of the
// entity only.
TEST_F(ProxyTest, FillFlagLastsForTheEntity) {
  d->header->fillmode = 1;
  Graphics g;
  g.value(20, 0);
  g.begin(8);
  g.u32(2);
  g.u32(2);
  g.pt(10, 10);
  g.pt(30, 10);
  g.pt(10, 30);
  g.pt(30, 30);
  g.end();
  add_proxy(g);
  ASSERT_EQ(regen(), 1);
  EXPECT_TRUE(of(2).empty());
  EXPECT_FALSE(strokes().empty());
  EXPECT_EQ(d->header->fillmode, 1);
}

// A boundary of two corners clips what follows; the pop-clip primitive ends it,
// and a boundary of four points is not used.
TEST_F(ProxyTest, ClipBoundaryPushedAndPopped) {
  struct Case {
    bool pop;
    bool four;
    int32_t second_end;  // device x where the second line ends
  } cases[] = {{false, false, 500}, {true, false, 900}, {false, true, 900}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    Graphics g;
    if (c.four)
      g.clip({{0, 0}, {50, 0}, {50, 100}, {0, 100}});
    else
      g.clip({{0, 0}, {50, 100}});
    g.polyline(6, {{10, 20}, {90, 20}});
    if (c.pop) g.begin(28), g.end();
    g.polyline(6, {{10, 40}, {90, 40}});
    add_proxy(g);
    ASSERT_EQ(regen(), 1);
    auto s = strokes();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].back().first, c.four ? 900 : 500);
    EXPECT_EQ(s[1].back().first, c.second_end) << c.pop << c.four;
    EXPECT_FALSE(tk_clip_has_loops(d->display, 0));
  }
}

// An arc through three points whose middle point lies clockwise between the
// ends: drawn from the third point counter-clockwise round to the first,
// through the middle point.
TEST_F(ProxyTest, ArcThroughThreePoints) {
  Graphics g;
  g.begin(5);
  g.pt(60, 50);  // angle 0 about (50, 50)
  g.pt(50, 40);  // angle -90: clockwise from the first
  g.pt(40, 50);  // angle 180
  g.u32(0);
  g.end();
  add_proxy(g);
  ASSERT_EQ(regen(), 1);
  auto s = strokes();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].front(), std::make_pair(400, 500));
  EXPECT_EQ(s[0].back(), std::make_pair(600, 500));
  int32_t lowest = 1000;
  for (auto& p : s[0]) lowest = std::min(lowest, p.second);
  EXPECT_EQ(lowest, 400);
}

// A damaged primitive (its size runs past the blob) ends the list without harm.
TEST_F(ProxyTest, DamagedPrimitiveEndsTheList) {
  Graphics g;
  g.polyline(6, {{10, 10}, {20, 10}});
  g.begin(6);
  g.u32(1000000);
  g.end();
  std::memcpy(g.bytes.data() + g.start, "\xff\xff\xff\x0f", 4);
  add_proxy(g);
  ASSERT_EQ(regen(), 1);
  EXPECT_EQ(strokes().size(), 1u);
}

// The proxy's own model transforms place what follows them until their pop, nested pushes
// applying the inner one first: a table of the kind a later release's table is drawn with.
TEST_F(ProxyTest, ModelTransformsPlaceThePrimitivesThatFollow) {
  const struct {
    const char* name;
    std::function<void(Graphics&)> make;
    std::vector<std::pair<int32_t, int32_t>> starts;  // device start of each stroke
  } cases[] = {
      {"none", [](Graphics& g) { g.polyline(6, {{1, 1}, {3, 1}}); }, {{10, 10}}},
      {"moved",
       [](Graphics& g) {
         push_transform(g, 1, 20, 30);
         g.polyline(6, {{1, 1}, {3, 1}});
       },
       {{210, 310}}},
      {"scaled and moved",
       [](Graphics& g) {
         push_transform(g, 2, 20, 30);
         g.polyline(6, {{1, 1}, {3, 1}});
       },
       {{220, 320}}},
      {"given with the translation in the last row",
       [](Graphics& g) {
         push_transform(g, 1, 20, 30, true);
         g.polyline(6, {{1, 1}, {3, 1}});
       },
       {{210, 310}}},
      {"nested, then popped one by one",
       [](Graphics& g) {
         push_transform(g, 1, 20, 30);
         push_transform(g, 2, 5, 0);
         g.polyline(6, {{1, 1}, {3, 1}});
         pop_transform(g);
         g.polyline(6, {{1, 2}, {3, 2}});
         pop_transform(g);
         g.polyline(6, {{1, 3}, {3, 3}});
       },
       {{270, 320}, {210, 320}, {10, 30}}},
      {"a pop without a push",
       [](Graphics& g) {
         pop_transform(g);
         g.polyline(6, {{1, 1}, {3, 1}});
       },
       {{10, 10}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tk_close_drawing(d);
    d = tk_new_drawing(nullptr, nullptr, 0, 6);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(tk_display_open(d, nullptr, 1000, 1000, nullptr), 1);
    set_view(50, 50, 100);
    Graphics g;
    c.make(g);
    add_proxy(g);
    ASSERT_EQ(regen(), 1);
    std::vector<std::pair<int32_t, int32_t>> starts;
    for (const auto& stroke : strokes()) starts.push_back(stroke.front());
    EXPECT_EQ(starts, c.starts);
  }
  // A circle follows the transform too: radius 1 about (2, 2), moved by (20, 30) and doubled.
  tk_close_drawing(d);
  d = tk_new_drawing(nullptr, nullptr, 0, 6);
  ASSERT_EQ(tk_display_open(d, nullptr, 1000, 1000, nullptr), 1);
  set_view(50, 50, 100);
  Graphics g;
  push_transform(g, 2, 20, 30);
  g.begin(2);
  g.pt(2, 2);
  g.f64(1);
  g.pt(0, 0, 1);
  g.end();
  add_proxy(g);
  ASSERT_EQ(regen(), 1);
  for (const auto& stroke : strokes())
    for (const auto& p : stroke) EXPECT_NEAR(std::hypot(p.first - 240, p.second - 340), 20, 1.5);
}

}  // namespace
