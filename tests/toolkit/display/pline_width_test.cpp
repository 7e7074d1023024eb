// Polylines with widths and their meshes: wide dashes that run round a corner are mitred there
// like the solid segments; polyface meshes are drawn face by face in each face's own colour
// (set before its edges, BYLAYER from the face's layer, the mesh's colour back after).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <string>
#include <vector>

#include "display_support.h"

namespace {

using display_test::DisplayTest;
using display_test::of;

class PolyfaceTest : public DisplayTest {
 public:
  // A light polyline of the vertex blob; its handle. The linetype is the layer's where none is
  // given.
  TkHandle lwpolyline(TkBlob* blob, uint32_t count, uint16_t flags, const TkHandle* linetype) {
    start(tk_class_lwpolyline(d));
    put<uint16_t>(TK_LWPOLYLINE_FLAGS, flags);
    put<uint32_t>(TK_LWPOLYLINE_COUNT, count);
    put(TK_LWPOLYLINE_VERTICES, blob);
    if (linetype) h.linetype = *linetype;
    add();
    return h.handle;
  }

 protected:
  void vertex(double x, double y, uint16_t flags, std::vector<int16_t> face = {},
              int16_t colour = 256, TkHandle* layer = nullptr) {
    start(TK_VERTEX);
    put3(0, x, y);
    put<uint16_t>(TK_VERTEX_FLAGS, flags);
    for (size_t i = 0; i < face.size(); ++i) put<int16_t>(74 + 8 * i, face[i]);
    h.colour = colour;
    if (layer) h.layer = *layer;
    add();
  }
};

TEST_F(PolyfaceTest, EachFaceInItsOwnColour) {
  TkLayerRecord layer;
  tk_init_layer_record(d, &layer);
  std::strcpy(layer.name, "GREEN");
  layer.color = 3;
  ASSERT_EQ(tk_next_handle(d, nullptr, 0, &layer.handle), 1);
  ASSERT_EQ(tk_layer_add(d, &layer), 1);
  start(TK_POLYLINE);
  put<uint16_t>(34, 64);
  h.colour = 5;
  add();
  vertex(10, 10, 64 + 128);
  vertex(20, 10, 64 + 128);
  vertex(20, 20, 64 + 128);
  vertex(10, 20, 64 + 128);
  vertex(0, 0, 128, {1, 2, 3}, 1);
  vertex(0, 0, 128, {1, 3, 4}, 256, &layer.handle);
  vertex(0, 0, 128, {2, 3, 4}, 0);  // BYBLOCK outside a block: the walk's colour 7
  start(TK_SEQEND);
  add();
  ASSERT_EQ(regen(), 1);
  // The colours sent, in order, with the number of lines drawn after each.
  std::vector<std::pair<int32_t, int>> runs;
  for (const auto& c : display_test::calls) {
    if (c.slot == 4) runs.push_back({c.a, 0});
    if (c.slot == 1 && !runs.empty()) ++runs.back().second;
  }
  std::vector<std::pair<int32_t, int>> expected = {{5, 0}, {1, 3}, {3, 3}, {7, 3}, {5, 0}};
  EXPECT_EQ(runs, expected);
}

// A dashed polyline 4 wide that turns at (50, 50): the dash that runs on round the corner ends
// and begins at the mitre points of its two sides, so nothing overlaps or gapes there.
TEST_F(PolyfaceTest, WideDashesJoinAtCorners) {
  struct Case {
    const char* name;
    double turn;  // degrees left
  } cases[] = {{"quarter turn", 90}, {"slight turn", 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TkHandle lt = add_linetype((std::string("DASH") + c.name).c_str(), {6, -2});
    start(TK_POLYLINE);
    put<double>(8, 4.0);
    put<double>(16, 4.0);
    h.linetype = lt;
    add();
    TkHandle polyline = h.handle;
    double a = c.turn * 3.14159265358979323846 / 180;
    double pts[3][2] = {{10, 50}, {50, 50}, {50 + 40 * std::cos(a), 50 + 40 * std::sin(a)}};
    std::vector<TkHandle> parts;
    for (auto& p : pts) {
      vertex(p[0], p[1], 0);
      parts.push_back(h.handle);
    }
    start(TK_SEQEND);
    add();
    parts.push_back(h.handle);
    ASSERT_EQ(regen(), 1);
    // The mitre points of the corner, left (outside of a left turn is the right side).
    double half = 2, bis = (3.14159265358979323846 - a) / 2;
    double k = half / std::sin(bis);
    double dir = a / 2 + 3.14159265358979323846 / 2;  // bisector of the left normals
    int32_t lx = int32_t(10 * (50 + k * std::cos(dir))),
            ly = int32_t(10 * (50 + k * std::sin(dir)));
    int32_t rx = int32_t(10 * (50 - k * std::cos(dir))),
            ry = int32_t(10 * (50 - k * std::sin(dir)));
    auto fills = of(2);
    int at_corner = 0;
    for (auto& f : fills) {
      bool left = false, right = false;
      for (size_t i = 0; i + 1 < f.pts.size(); i += 2) {
        if (std::abs(f.pts[i] - lx) <= 1 && std::abs(f.pts[i + 1] - ly) <= 1) left = true;
        if (std::abs(f.pts[i] - rx) <= 1 && std::abs(f.pts[i + 1] - ry) <= 1) right = true;
      }
      if (left && right) ++at_corner;
    }
    EXPECT_EQ(at_corner, 2);  // the piece before the corner and the piece after it
    // The last dash, held back for a join that never comes, is filled at the end.
    bool end_covered = false;
    for (auto& f : fills)
      for (size_t i = 0; i + 1 < f.pts.size(); i += 2)
        if (std::hypot(f.pts[i] - 10 * pts[2][0], f.pts[i + 1] - 10 * pts[2][1]) < 25)
          end_covered = true;
    EXPECT_TRUE(end_covered);
    tk_delete_entity(d, model(), &polyline, 1);
    for (TkHandle& p : parts) tk_delete_entity(d, model(), &p, 1);
  }
}

// A dashed polyline segment whose pattern scale (LTSCALE on the screen, or twice that times the
// narrower width over LTSCALE when both ends are wide) is below 4 device units is filled solid,
// one piece per segment; otherwise it is dashed.
TEST_F(PolyfaceTest, FineDashedPolylineIsFilledSolid) {
  TkHandle lt = add_linetype("DASHED", {6, -2});
  d->header->ltscale = 0.2;
  struct Case {
    double start_width, end_width;
    bool solid;
  } cases[] = {{0, 2.0, true}, {2.0, 2.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start_width);
    std::vector<TkHandle> parts;
    start(TK_POLYLINE);
    put<double>(8, c.start_width);
    put<double>(16, c.end_width);
    h.linetype = lt;
    add();
    parts.push_back(h.handle);
    vertex(10, 50, 0);
    parts.push_back(h.handle);
    vertex(90, 50, 0);
    parts.push_back(h.handle);
    start(TK_SEQEND);
    add();
    parts.push_back(h.handle);
    ASSERT_EQ(regen(), 1);
    if (c.solid)
      EXPECT_EQ(of(2).size(), 1u);
    else
      EXPECT_GT(of(2).size(), 5u);
    for (TkHandle& p : parts) tk_delete_entity(d, model(), &p, 1);
  }
}

// Along a wide arc the pattern is laid shorter by how wide the arc is against its radius: a half
// circle of radius 20, 4 wide at LTSCALE 0.5 (width ratio 8), lays its pattern of 8 at 0.82 of
// the LTSCALE, so about 19 patterns along its 62.8 units in place of 15.
TEST_F(PolyfaceTest, WideDashedArcLaysItsPatternShorter) {
  TkHandle lt = add_linetype("DASHED", {6, -2});
  d->header->ltscale = 0.5;
  start(TK_POLYLINE);
  put<double>(8, 4.0);
  put<double>(16, 4.0);
  h.linetype = lt;
  add();
  start(TK_VERTEX);
  put3(0, 30, 50);
  put<double>(56, 1.0);  // bulge: a half circle to the next vertex
  add();
  vertex(70, 50, 0);
  start(TK_SEQEND);
  add();
  ASSERT_EQ(regen(), 1);
  // Dashes: runs of fills each of which shares its start corners with the one before.
  auto fills = of(2);
  ASSERT_FALSE(fills.empty());
  auto shares_two = [](const display_test::Call& a, const display_test::Call& b) {
    int shared = 0;
    for (size_t i = 0; i + 1 < a.pts.size(); i += 2)
      for (size_t j = 0; j + 1 < b.pts.size(); j += 2)
        if (std::abs(a.pts[i] - b.pts[j]) <= 1 && std::abs(a.pts[i + 1] - b.pts[j + 1]) <= 1) {
          ++shared;
          break;
        }
    return shared >= 2;
  };
  int dashes = 1;
  for (size_t i = 1; i < fills.size(); ++i)
    if (!shares_two(fills[i - 1], fills[i])) ++dashes;
  const double arc = 3.14159265358979323846 * 20, pattern = 8 * 0.5 * 0.82;
  EXPECT_NEAR(dashes, std::floor(arc / pattern) + 1, 1);
}

// Allocations above 2 MB fail: a polyline's own buffers are the only ones that large here. The
// others go on being counted as the fixture counts them.
void* large_blocks_fail(size_t size) {
  return size > (2u << 20) ? nullptr : core_test::counting_alloc(size);
}
void use_allocator(void* (*alloc)(size_t)) {
  TkHostLayer layer{};
  layer.alloc = alloc;
  layer.free = core_test::counting_free;
  tk_set_host_layer(&layer);
}

// A light polyline of `count` vertices (x, y, bulge, start width, end width) on a zigzag that
// climbs the 100-unit view, each vertex `vertex(i)` gives; its handle.
template <typename Vertex>
TkHandle add_lwpolyline(PolyfaceTest& t, uint32_t count, uint16_t flags,
                        const TkHandle* linetype, Vertex vertex) {
  TkBlob* blob = blob_alloc(TK_BLOB_CHUNK_SIZE);
  TkBlob* w = blob_create(blob);
  for (uint32_t i = 0; i < count; ++i) {
    const std::array<double, 5> v = vertex(i);
    blob_write(w, v.data(), 2 * sizeof(double));
    if (flags & TK_LWPL_BULGES) blob_write(w, &v[2], sizeof(double));
    if (flags & TK_LWPL_WIDTHS) blob_write(w, &v[3], 2 * sizeof(double));
  }
  blob_close_write(w);
  return t.lwpolyline(blob, count, flags, linetype);
}

// The trace of the calls drawn, folded into one number (FNV-1a over slot, arguments and points),
// with how many there were: a picture to hold against the one a polyline drawn whole gave.
std::pair<size_t, uint64_t> trace_print() {
  uint64_t hash = 1469598103934665603u;
  auto fold = [&](int64_t v) {
    for (int i = 0; i < 8; ++i, v >>= 8) {
      hash ^= uint64_t(v) & 0xFF;
      hash *= 1099511628211u;
    }
  };
  for (const auto& c : display_test::calls) {
    fold(c.slot);
    fold(c.a);
    fold(c.b);
    for (int32_t p : c.pts) fold(p);
  }
  return {display_test::calls.size(), hash};
}

// Vertices of the polylines below: a zigzag of bulged and straight legs, with widths that
// change along it, a vertex repeated now and then (it hands its widths to the one before), and
// legs too short to mitre.
std::array<double, 5> zigzag_vertex(uint32_t i, uint32_t count) {
  const double y = 5 + 90.0 * i / count, x = (i % 2) ? 80 : 20 + (i % 7);
  const double bulge = (i % 3 == 0) ? 0.4 : (i % 5 == 0 ? -1.2 : 0);
  const double w0 = (i % 4) * 0.3, w1 = ((i + 1) % 3) * 0.25;
  if (i % 11 == 10) return {20.0 + ((i - 1) % 7), 5 + 90.0 * (i - 1) / count, bulge, w1, w0};
  return {x, y, bulge, w0, w1};
}

// The runtimes' sines and cosines differ in the last bit, and a pattern laid continuously along
// a polyline of 400 bulged legs ends one call apart on Windows; each build drew its own picture
// whole before it drew it in pieces.
#ifdef _WIN32
constexpr size_t kDashedCalls = 19502;
constexpr uint64_t kDashedPrint = 0xcd3417e7a85c25c7u;
#else
constexpr size_t kDashedCalls = 19501;
constexpr uint64_t kDashedPrint = 0xcffa546b03463dd7u;
#endif

// A polyline is drawn piece by piece from its vertices where the record keeps them, holding no
// copy of them nor a record of each piece: the picture is the one the polyline drawn whole gave
// (recorded before it was drawn so), for open and closed, thin and wide, dashed and continuous,
// bulged and straight; a closed wide one's first piece takes its mitre from the last.
TEST_F(PolyfaceTest, PolylineDrawnInPiecesAsWhole) {
  struct Case {
    const char* name;
    uint32_t count;
    uint16_t flags;
    bool dashed;
    bool fill;
    size_t calls;
    uint64_t print;
  } cases[] = {
      {"thin, bulged, open", 400, TK_LWPL_BULGES, false, true, 2395, 0x9175014281687771u},
      {"thin, dashed, closed, continued", 400, TK_LWPL_BULGES | TK_LWPL_CLOSED | TK_LWPL_PLINEGEN,
       true, true, kDashedCalls, kDashedPrint},
      {"wide, bulged, open", 400, TK_LWPL_BULGES | TK_LWPL_WIDTHS, false, true, 2520,
       0xf59dd8b0b2147ea8u},
      {"wide, bulged, closed", 400, TK_LWPL_BULGES | TK_LWPL_WIDTHS | TK_LWPL_CLOSED, false, true,
       2530, 0xc847cc2f63e40d26u},
      {"wide, dashed, closed", 400, TK_LWPL_BULGES | TK_LWPL_WIDTHS | TK_LWPL_CLOSED, true, true,
       2535, 0x50c33d5868655381u},
      {"wide, closed, outlined", 400, TK_LWPL_BULGES | TK_LWPL_WIDTHS | TK_LWPL_CLOSED, false,
       false, 8024, 0x9c37524f2ef63d90u},
      {"wide, closed, two legs", 2, TK_LWPL_WIDTHS | TK_LWPL_CLOSED, false, true, 4,
       0xb8595ac79d2ec981u},
      {"wide, closed, three legs", 3, TK_LWPL_BULGES | TK_LWPL_WIDTHS | TK_LWPL_CLOSED, false,
       true, 14, 0x6e0cb759c0aa4be2u},
      {"wide, closed on its first vertex", 12, TK_LWPL_WIDTHS | TK_LWPL_CLOSED, false, true, 16,
       0xfbf22876c375d593u},
      {"wide square, closed", 4, TK_LWPL_WIDTHS | TK_LWPL_CLOSED, false, true, 5,
       0x4aecf1b1379c06e0u},
      {"wide square, closed, dashed", 4, TK_LWPL_WIDTHS | TK_LWPL_CLOSED, true, true, 41,
       0x00797e6e03cb5a70u},
  };
  const TkHandle dashed = add_linetype("PIECES", {3, -1, 0, -1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    d->header->fillmode = c.fill ? 1 : 0;
    const std::string name = c.name;
    const bool back_to_first = name.find("first vertex") != std::string::npos;
    const bool square = name.find("square") != std::string::npos;
    TkHandle polyline = add_lwpolyline(*this, c.count, c.flags, c.dashed ? &dashed : nullptr,
                                       [&](uint32_t i) {
                                         // Corners of a square 60 across, 2 wide all round.
                                         if (square)
                                           return std::array<double, 5>{
                                               (i == 1 || i == 2) ? 80.0 : 20.0,
                                               i >= 2 ? 80.0 : 20.0, 0, 2, 2};
                                         if (back_to_first && i + 1 == c.count)
                                           return zigzag_vertex(0, c.count);
                                         return zigzag_vertex(i, c.count);
                                       });
    ASSERT_EQ(regen(), 1);
    const auto print = trace_print();
    EXPECT_EQ(print.first, c.calls);
    EXPECT_EQ(print.second, c.print);
    tk_delete_entity(d, model(), &polyline, 1);
  }
  d->header->fillmode = 1;
}

// A polyline of many vertices takes no memory of its own for its count: with every large block
// refused, 60,000 vertices and 1,000 bulged legs of a hundred pieces each draw whole.
TEST_F(PolyfaceTest, PolylineNeedsNoMemoryForItsCount) {
  struct Case {
    const char* name;
    uint32_t count;
    double bulge;
  } cases[] = {{"vertices", 60000, 0.0}, {"arc pieces", 1000, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TkHandle polyline = add_lwpolyline(*this, c.count, TK_LWPL_BULGES, nullptr,
                                       [&](uint32_t i) {
                                         return std::array<double, 5>{
                                             10 + 80.0 * i / c.count, 50.0 + (i % 2), c.bulge, 0,
                                             0};
                                       });
    ASSERT_EQ(regen(), 1);
    const auto whole = trace_print();
    use_allocator(large_blocks_fail);
    const int16_t drawn = regen();
    use_allocator(core_test::counting_alloc);
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(trace_print(), whole);
    EXPECT_GE(of(1).size(), size_t(c.count) - 1);
    tk_delete_entity(d, model(), &polyline, 1);
  }
}

// One polyline of 100,000 vertices is one entity of the pass: its walk looks at the queue as
// it reads its vertices, before its first line as well as between them, and a stop asked for at
// one of those looks ends it there, with most of it undrawn.
TEST_F(PolyfaceTest, LongPolylineLooksAndStops) {
  struct Case {
    const char* name;
    uint16_t flags;
  } cases[] = {{"thin, open", TK_LWPL_BULGES},
               {"wide, closed", TK_LWPL_BULGES | TK_LWPL_WIDTHS | TK_LWPL_CLOSED}};
  constexpr uint32_t kCount = 100000;
  // Looks counted, those that came before the first piece was drawn, and the look at which
  // the user stops the pass (none at 0).
  static size_t looks = 0, looks_before_ink = 0, stop_at = 0, scanned = 0;
  static bool inked = false;
  tk_set_poll_callback([](TkUserData) {
    ++looks;
    const auto& calls = display_test::calls;
    for (; !inked && scanned < calls.size(); ++scanned)
      inked = calls[scanned].slot == 1 || calls[scanned].slot == 2;
    if (!inked) ++looks_before_ink;
    if (stop_at && looks >= stop_at) regen_continue = 0;
  });
  tk_display_callbacks->poll_interval = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TkHandle polyline = add_lwpolyline(*this, kCount, c.flags, nullptr, [&](uint32_t i) {
      return zigzag_vertex(i, kCount);
    });
    looks = looks_before_ink = stop_at = scanned = 0;
    inked = false;
    ASSERT_EQ(regen(), 1);
    const size_t whole = of(1).size() + of(2).size();
    EXPECT_GE(looks_before_ink, size_t(kCount / 64));
    looks = looks_before_ink = scanned = 0;
    inked = false;
    stop_at = 2 * size_t(kCount / 16) + 200;
    EXPECT_EQ(regen(), 1);
    // The walk ends at its next step: the looks after the stop are those of the pass's end.
    EXPECT_GE(looks, stop_at);
    EXPECT_LT(looks, stop_at + 20);
    EXPECT_LT(of(1).size() + of(2).size(), whole / 10);
    tk_delete_entity(d, model(), &polyline, 1);
  }
  tk_set_poll_callback(nullptr);
  tk_display_callbacks->poll_interval = 100;
}

// An old-style polyline, its vertices records of their own, draws what a light polyline of the
// same vertices draws, however long: its vertices are kept in blocks that hold widths and bulges
// only from the first vertex whose own differ from the first's, which may come in any block or
// not at all; the polyline's default widths stand for a vertex's widths of 0, and a control
// point of a spline's frame among its vertices is none of them.
TEST_F(PolyfaceTest, OldStylePolylineDrawsAsTheLightOneOfItsVertices) {
  struct Case {
    const char* name;
    uint32_t plain;        // vertices from the first with no bulge and the default widths
    double default_width;  // the POLYLINE's starting and ending widths
    uint16_t flags;        // of the light polyline; the old-style one is closed with it
  } cases[] = {
      {"plain throughout", 9000, 0, TK_LWPL_BULGES | TK_LWPL_WIDTHS},
      {"widths and bulges from the first vertex", 0, 0, TK_LWPL_BULGES | TK_LWPL_WIDTHS},
      {"widths and bulges from the third block", 8500, 0, TK_LWPL_BULGES | TK_LWPL_WIDTHS},
      {"a default width, then widths of its own", 5000, 0.5, TK_LWPL_BULGES | TK_LWPL_WIDTHS},
      {"closed, wide from the second block", 4100, 0,
       TK_LWPL_BULGES | TK_LWPL_WIDTHS | TK_LWPL_CLOSED},
  };
  constexpr uint32_t kCount = 9000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto vertex = [&](uint32_t i) {
      std::array<double, 5> v = zigzag_vertex(i, kCount);
      if (i < c.plain) v[2] = 0, v[3] = v[4] = 0;
      for (int k : {3, 4})
        if (v[k] == 0) v[k] = c.default_width;
      return v;
    };
    TearDown();
    SetUp();
    d->header->fillmode = 1;
    add_lwpolyline(*this, kCount, c.flags, nullptr, vertex);
    ASSERT_EQ(regen(), 1);
    const auto light = trace_print();
    ASSERT_GT(light.first, size_t(kCount / 4));
    TearDown();
    SetUp();
    d->header->fillmode = 1;
    start(TK_POLYLINE);
    put<uint16_t>(34, (c.flags & TK_LWPL_CLOSED) ? 1 : 0);
    put<double>(8, c.default_width);
    put<double>(16, c.default_width);
    add();
    for (uint32_t i = 0; i < kCount; ++i) {
      const std::array<double, 5> v = vertex(i);
      start(TK_VERTEX);
      put3(0, v[0], v[1]);
      // Every other vertex of the default widths gives 0 for them, which stands for them.
      const bool own = v[3] != c.default_width || v[4] != c.default_width || i % 2;
      put<double>(32, own ? v[3] : 0.0);
      put<double>(40, own ? v[4] : 0.0);
      put<double>(56, v[2]);
      add();
      if (i == kCount / 2) {
        start(TK_VERTEX);
        put3(0, -40, 170);
        put<uint16_t>(TK_VERTEX_FLAGS, 16);
        add();
      }
    }
    start(TK_SEQEND);
    add();
    ASSERT_EQ(regen(), 1);
    EXPECT_EQ(trace_print(), light);
  }
}

}  // namespace
