// Test support for display generation: a recording callback block (every slot call, with its
// arguments, in order), a started toolkit with the display block and a new drawing shown in a
// known view, and makers for the entities the tests draw.
//
// The view maps drawing units to device units by ten: the device is 1000 x 1000 with y up, and
// drawing point (x, y) lands on device (10 x, 10 y) for 0 <= x, y < 100.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../core/entity_support.h"
#include "toolkit/core/blob.h"
#include "toolkit/core/class_list.h"
#include "toolkit/core/display_block.h"
#include "toolkit/core/display_state.h"
#include "toolkit/core/entity_list.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/load_entities.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/object.h"
#include "toolkit/core/symtab.h"
#include "toolkit/display/regen.h"

namespace display_test {

struct Call {
  int slot;
  int32_t a, b;              // x, y; colour; percent; lineweight
  std::vector<int32_t> pts;  // fill polygon points
  std::string text;          // paths
};

inline std::vector<Call> calls;

inline void on_moveto(int32_t x, int32_t y, TkUserData) { calls.push_back({0, x, y, {}, {}}); }
inline void on_lineto(int32_t x, int32_t y, TkUserData) { calls.push_back({1, x, y, {}, {}}); }
inline void on_fill(const int16_t range[2], const int32_t* p, TkUserData) {
  Call c{2, range[0], range[1], {}, {}};
  c.pts.assign(p + 2 * range[0], p + 2 * (range[1] + 1));
  calls.push_back(c);
}
inline void on_color(int16_t colour, TkUserData) { calls.push_back({4, colour, 0, {}, {}}); }
inline void on_progress(int16_t percent, TkUserData) { calls.push_back({5, percent, 0, {}, {}}); }
inline void on_lineweight(int16_t lw, TkUserData) { calls.push_back({32, lw, 0, {}, {}}); }

inline void install_recorder() {
  calls.clear();
  tk_set_moveto_callback(on_moveto);
  tk_set_lineto_callback(on_lineto);
  tk_set_fill_polygon_callback(on_fill);
  tk_set_color_callback(on_color);
}

// Calls of one slot.
inline std::vector<Call> of(int slot) {
  std::vector<Call> out;
  for (const Call& c : calls)
    if (c.slot == slot) out.push_back(c);
  return out;
}

// The polylines the pen drew: each move-to starts one, each line-to extends it.
inline std::vector<std::vector<std::pair<int32_t, int32_t>>> strokes() {
  std::vector<std::vector<std::pair<int32_t, int32_t>>> out;
  std::pair<int32_t, int32_t> pen{-2000000000, -2000000000};
  for (const Call& c : calls) {
    if (c.slot == 0) {
      pen = {c.a, c.b};
      out.push_back({pen});
    } else if (c.slot == 1) {
      if (out.empty()) out.push_back({pen});
      out.back().push_back({c.a, c.b});
    }
  }
  return out;
}

// Hatches: the path and pattern blobs of a HATCH in the record's layout, and the families of
// pattern lines.
struct Paths {
  std::vector<uint8_t> bytes;
  uint32_t count = 0;
  template <typename T>
  Paths& put(T v) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
    bytes.insert(bytes.end(), p, p + sizeof v);
    return *this;
  }
  // A closed polyline path of the points (x, y, bulge).
  Paths& polyline(const std::vector<std::array<double, 3>>& pts, int32_t flags = 2) {
    ++count;
    put(flags).put(int16_t(1)).put(int16_t(1)).put(int32_t(pts.size()));
    for (const auto& p : pts) put(p[0]).put(p[1]).put(p[2]);
    return put(int32_t(0));
  }
  Paths& square(double x0, double y0, double x1, double y1, int32_t flags = 2) {
    return polyline({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}, flags);
  }
  // An edge path; each edge adds itself through the callers below.
  Paths& edges(int32_t n, int32_t flags = 1) {
    ++count;
    return put(flags).put(n);
  }
  Paths& line(double x0, double y0, double x1, double y1) {
    return put(int16_t(1)).put(x0).put(y0).put(x1).put(y1);
  }
  Paths& arc(double cx, double cy, double r, double a0, double a1, bool ccw) {
    return put(int16_t(2)).put(cx).put(cy).put(r).put(a0).put(a1).put(int16_t(ccw));
  }
  Paths& ellipse(double cx, double cy, double ax, double ay, double ratio, double t0, double t1) {
    return put(int16_t(3)).put(cx).put(cy).put(ax).put(ay).put(ratio).put(t0).put(t1).put(int16_t(1));
  }
  Paths& end() { return put(int32_t(0)); }
};

inline TkBlob* blob_of(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return nullptr;
  TkBlob* b = blob_alloc(TK_BLOB_CHUNK_SIZE);
  TkBlob* w = blob_create(b);
  blob_write(w, bytes.data(), bytes.size());
  blob_close_write(w);
  return b;
}

struct Family {
  double angle, bx, by, ox, oy;
  std::vector<double> dashes;
};

class DisplayTest : public entity_test::DrawingTest {
 protected:
  void SetUp() override {
    entity_test::DrawingTest::SetUp();
    ASSERT_EQ(tk_init(), 1);
    install_recorder();
    ASSERT_EQ(tk_display_open(d, nullptr, 1000, 1000, nullptr), 1);
    set_view(50, 50, 100);
    next_handle = 0x1000;
  }
  void TearDown() override {
    tk_display_close(d);
    tk_shutdown();
    entity_test::DrawingTest::TearDown();
  }
  // Shows a square of the given side around (cx, cy) on the 1000 x 1000 device (or a square
  // device of the given size), y up.
  void set_view(double cx, double cy, double side, int32_t device = 1000) {
    set_view(cx, cy, side, side, device, device);
  }
  // Shows width x height drawing units around (cx, cy) on a device of device_width x
  // device_height, y up.
  void set_view(double cx, double cy, double width, double height, int32_t device_width,
                int32_t device_height) {
    TkViewDesc v{};
    v.direction[2] = 1;
    v.target[0] = cx;
    v.target[1] = cy;
    v.target[3] = 1;
    v.up[1] = 1;
    v.width = width;
    v.height = height;
    const int32_t rect[4] = {0, 0, device_width, device_height};
    ASSERT_EQ(tk_display_set_view(d, &v, rect), 1);
  }
  TkList* model() { return &d->model_entities; }
  // A fresh entity of the kind on layer "0" with by-layer colour and linetype.
  void start(uint16_t kind) {
    std::memset(&h, 0, sizeof h);
    make(kind, next_handle++, &h, &data);
  }
  template <typename T>
  void put(size_t at, T value) {
    tk_data_put(&data, at, value);
  }
  void put3(size_t at, double x, double y, double z = 0) {
    put(at, x);
    put(at + 8, y);
    put(at + 16, z);
  }
  void add(TkList* list = nullptr) {
    ASSERT_EQ(tk_add_entity(d, list ? list : model(), &h, &data), 1);
  }
  void add_line(double x0, double y0, double x1, double y1, TkList* list = nullptr) {
    start(TK_LINE);
    put3(0, x0, y0);
    put3(24, x1, y1);
    add(list);
  }
  // A single-line text at (x, y) of the given height and rotation; its handle.
  TkHandle add_text(double x, double y, double height, double rotation, const char* s) {
    start(TK_TEXT);
    put3(0, x, y);
    put(TK_TEXT_ATTRS, height);
    put(TK_TEXT_ATTRS + 8, rotation);
    std::strcpy(tk_data_text(&data, TK_TEXT_STRING), s);
    add();
    return h.handle;
  }
  void add_circle(double x, double y, double r) {
    start(TK_CIRCLE);
    put3(0, x, y);
    put(24, r);
    add();
  }
  // A HATCH of the paths, island style and pattern families (none with solid: a solid fill),
  // in model space or the list given.
  void add_hatch(const Paths& p, int16_t style, const std::vector<Family>& families = {},
                 bool solid = false, TkList* list = nullptr) {
    start(tk_class_hatch(d));
    put<int16_t>(TK_HATCH_SOLID, solid ? 1 : 0);
    put<int16_t>(TK_HATCH_STYLE, style);
    put<uint32_t>(TK_HATCH_PATH_COUNT, p.count);
    put<TkBlob*>(TK_HATCH_PATHS, blob_of(p.bytes));
    Paths lines;
    for (const Family& f : families) {
      lines.put(f.angle).put(f.bx).put(f.by).put(f.ox).put(f.oy).put(int16_t(f.dashes.size()));
      for (double x : f.dashes) lines.put(x);
    }
    put<int16_t>(TK_HATCH_LINE_COUNT, int16_t(families.size()));
    put<TkBlob*>(TK_HATCH_LINES, blob_of(lines.bytes));
    add(list);
  }
  // A linetype of the given elements (positive dash, negative gap, 0 dot).
  TkHandle add_linetype(const char* name, std::vector<double> elements) {
    TkLinetypeRecord lt;
    tk_init_ltype_record(&lt);
    std::strcpy(lt.name, name);
    EXPECT_EQ(tk_next_handle(d, nullptr, 0, &lt.handle), 1);
    lt.element_count = int16_t(elements.size());
    lt.pattern_length = 0;
    for (size_t i = 0; i < elements.size(); ++i) {
      lt.elements[i].length = elements[i];
      lt.pattern_length += std::fabs(elements[i]);
    }
    EXPECT_EQ(tk_ltype_add(d, &lt), 1);
    TkHandle handle{};
    EXPECT_EQ(tk_ltype_find(d, name, &handle), 1);
    return handle;
  }
  int16_t regen() {
    calls.clear();
    return regen_drawing(d);
  }
  TkEntityHeader h{};
  TkEntityData data{};
  uint64_t next_handle = 0x1000;
};

// Spatial filters: a handle from a number, the filter record as the readers store it (two
// identity transforms), and the dictionaries that lead an insertion to it.
inline TkHandle H(uint64_t v) {
  TkHandle h{};
  for (int i = 7; i >= 0; --i, v >>= 8) h.bytes[i] = uint8_t(v);
  return h;
}

inline std::vector<uint8_t> filter_record(std::vector<double> xy, int16_t count,
                                          int16_t clipping, const double normal[3]) {
  std::vector<uint8_t> r(2 + 24 + 24 + 6 + 16 + 2 * 96 + xy.size() * sizeof(double));
  size_t at = 0;
  auto put = [&](const void* p, size_t n) {
    std::memcpy(r.data() + at, p, n);
    at += n;
  };
  put(&count, 2);
  put(normal, 24);
  const double origin[3] = {0, 0, 0};
  put(origin, 24);
  const int16_t flags[3] = {clipping, 0, 0};
  put(flags, 6);
  const double distances[2] = {0, 0};
  put(distances, 16);
  // Two identity transforms as 4 rows of 3.
  const double rows[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  put(rows, sizeof rows);
  put(rows, sizeof rows);
  if (!xy.empty()) put(xy.data(), xy.size() * sizeof(double));
  return r;
}

// An object of the type at the handle, its data filled by fill over the defaults the drawing gives
// a new object of that type, added to the drawing.
template <typename Fill>
inline void add_object(TkDrawing* d, uint16_t type, const TkHandle& handle, Fill fill) {
  TkObjectHeader oh{};
  TkObjectData od;
  std::memset(&od, 0, sizeof od);
  oh.type = type;
  tk_init_object(d, &oh, &od);
  oh.handle = handle;
  fill(od);
  ASSERT_EQ(tk_object_add(d, &oh, &od), 1);
}

// A new stored blob holding what write puts in it.
template <typename Write>
inline TkBlob* stored_blob(Write write) {
  TkBlob* stored = blob_alloc(TK_BLOB_CHUNK_SIZE);
  TkBlob* w = blob_create(stored);
  write(w);
  blob_close_write(w);
  return stored;
}

inline void add_dictionary(TkDrawing* d, const TkHandle& handle, const char* name,
                           const TkHandle& object) {
  add_object(d, TK_OBJ_DICTIONARY, handle, [&](TkObjectData& od) {
    od.dictionary.entries = stored_blob([&](TkBlob* w) {
      TkDictEntry e{};
      std::strcpy(e.name, name);
      e.object = object;
      tk_dict_entry_write(w, &e);
    });
    od.dictionary.entry_count = 1;
  });
}

// A multiline style of two elements, at +offset and -offset, in colours 1 and 2.
inline void add_mline_style(TkDrawing* d, const TkHandle& handle, double offset,
                            int16_t flags = 0, int16_t fill_colour = 3) {
  add_object(d, TK_OBJ_MLINESTYLE, handle, [&](TkObjectData& od) {
    od.mlinestyle.flags = flags;
    od.mlinestyle.fill_colour = fill_colour;
    od.mlinestyle.element_count = 2;
    od.mlinestyle.elements = stored_blob([&](TkBlob* w) {
      const TkMlineElement elements[2] = {{1, 32767, offset}, {2, 32767, -offset}};
      for (const TkMlineElement& e : elements) tk_mlstyle_element_write(w, &e);
    });
  });
}

// A SPATIAL_FILTER object holding the record under a new extension dictionary; the handle of that
// dictionary, for the insertion to carry.
inline TkHandle add_filter(TkDrawing* d, const std::vector<uint8_t>& record) {
  static uint64_t next_object = 0x9000;
  uint64_t base = next_object;
  next_object += 0x10;
  add_dictionary(d, H(base), "ACAD_FILTER", H(base + 1));
  add_dictionary(d, H(base + 1), "SPATIAL", H(base + 2));
  add_object(d, tk_class_spatial_filter(d), H(base + 2), [&](TkObjectData& od) {
    // The record's fields into the filter's own: count, plane, origin, the three flags, the two
    // distances, the two transforms, then the boundary.
    TkSpatialFilterData& f = od.spatial_filter;
    const uint8_t* p = record.data();
    std::memcpy(&f.point_count, p, 2);
    std::memcpy(f.extrusion, p + 2, 24);
    std::memcpy(f.origin, p + 26, 24);
    std::memcpy(&f.display_boundary, p + 50, 2);
    std::memcpy(&f.front_clip, p + 52, 2);
    std::memcpy(&f.back_clip, p + 54, 2);
    std::memcpy(&f.front_distance, p + 56, 8);
    std::memcpy(&f.back_distance, p + 64, 8);
    std::memcpy(f.inverse_block_transform, p + 72, 96);
    std::memcpy(f.clip_transform, p + 168, 96);
    if (record.size() > 264)
      f.points = stored_blob([&](TkBlob* w) { blob_write(w, p + 264, record.size() - 264); });
  });
  return H(base);
}

}  // namespace display_test
