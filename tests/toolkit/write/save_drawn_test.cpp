// What a saved drawing draws: every drawing of the shared test data saved in every release and
// layout (DWG, text DXF, binary DXF), opened again and regenerated through a recording callback
// block in model space and in each paper layout, in the same view as its source. Each entity's
// primitives (its strokes cut into segments, its filled polygons, with their colour and
// lineweight) are sorted into one picture of the entity, and the pictures of the two drawings
// must be the same, point for point within a device unit. Differences a release cannot avoid are
// listed in kAllowed with their reason; nothing else may differ. One layout per test, so that the
// three run side by side. Skipped where the test data is absent.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/TestData.h"
#include "tests/toolkit/core/core_support.h"
#include "tests/toolkit/write/save_fixture.h"
#include "toolkit/core/class_list.h"
#include "toolkit/core/display_block.h"
#include "toolkit/core/display_state.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/entity_list.h"
#include "toolkit/core/load.h"
#include "toolkit/core/object.h"
#include "toolkit/core/symtab.h"
#include "toolkit/display/regen.h"
#include "toolkit/display/regen_kinds.h"
#include "toolkit/read/readers.h"
#include "toolkit/write/save.h"

namespace {

const char* const kReleases[8] = {"AC1002", "AC1003", "AC1004", "AC1006",
                                  "AC1009", "AC1012", "AC1014", "AC1015"};

// The device the pictures are drawn on: fine enough that a lost decimal shows, coarse enough
// that a real written with its 16 digits lands on the same unit.
constexpr int32_t kDevice = 8000;
// Points of two pictures of one entity agree when they lie this many device units apart at most.
constexpr int32_t kTolerance = 1;

// One primitive of an entity's picture: a segment (four coordinates, its ends in order) or a
// filled polygon (its points, in order from the lowest), with the colour and lineweight it was
// drawn in.
struct Primitive {
  bool fill = false;
  int16_t colour = 0, lineweight = 0;
  std::vector<int32_t> points;
  bool operator<(const Primitive& o) const {
    return std::tie(fill, colour, lineweight, points) <
           std::tie(o.fill, o.colour, o.lineweight, o.points);
  }
  bool operator==(const Primitive& o) const {
    return fill == o.fill && colour == o.colour && lineweight == o.lineweight &&
           points == o.points;
  }
};

std::string handle_key(const TkHandle& h) { return std::string(h.bytes, h.bytes + 8); }

// What one entity drew, its primitives sorted; the kind names it in a failure. What the table of
// allowed differences asks of the entity: its handle, whether it is a polyface mesh, the handles
// of the entities drawn within it (of its block), an insertion's block, and an image's definition.
struct Picture {
  uint16_t kind = 0;
  std::vector<Primitive> primitives;
  std::string handle;
  bool polyface = false;
  std::vector<std::string> within;
  TkHandle block{};
  TkHandle image_definition{};
  bool operator<(const Picture& o) const { return primitives < o.primitives; }
};

// The recorder: each entity the regeneration begins opens a picture; the pen's strokes go into
// it as segments.
struct Recorder {
  std::vector<Picture> pictures;
  int16_t colour = 0, lineweight = 0;
  int32_t pen_x = 0, pen_y = 0;
  bool ignore_lineweight = false;
  TkDrawing* drawing = nullptr;  // the one regenerated
  Picture& current() {
    if (pictures.empty()) pictures.emplace_back();
    return pictures.back();
  }
} recorder;

// An entity drawn inside an insertion or a dimension belongs to the picture of the one that
// holds it: blocks may be renamed or rebuilt by a save, what they draw may not change.
void on_begin(const TkEntityHeader* h, const TkEntityData* data, int16_t, const TkLinetypeRecord*,
              const void*, TkUserData) {
  if (tk_regen.active_count > 0 && !recorder.pictures.empty()) {
    recorder.pictures.back().within.push_back(handle_key(h->handle));
    return;
  }
  Picture p;
  p.kind = h->kind;
  p.handle = handle_key(h->handle);
  p.polyface = data && tk_polyline_is_polyface(h, data);
  if (data && h->kind == TK_INSERT) p.block = tk_data_get<TkHandle>(data, TK_INSERT_BLOCK);
  if (data && recorder.drawing && h->kind == tk_class_image(recorder.drawing))
    p.image_definition = tk_data_get<TkHandle>(data, TK_IMAGE_DEFINITION);
  recorder.pictures.push_back(std::move(p));
}
void on_moveto(int32_t x, int32_t y, TkUserData) {
  recorder.pen_x = x;
  recorder.pen_y = y;
}
void on_lineto(int32_t x, int32_t y, TkUserData) {
  Primitive s;
  s.colour = recorder.colour;
  s.lineweight = recorder.ignore_lineweight ? 0 : recorder.lineweight;
  std::pair<int32_t, int32_t> a{recorder.pen_x, recorder.pen_y}, b{x, y};
  if (b < a) std::swap(a, b);
  s.points = {a.first, a.second, b.first, b.second};
  recorder.pen_x = x;
  recorder.pen_y = y;
  if (a != b) recorder.current().primitives.push_back(std::move(s));
}
void on_fill(const int16_t range[2], const int32_t* p, TkUserData) {
  Primitive f;
  f.fill = true;
  f.colour = recorder.colour;
  f.lineweight = recorder.ignore_lineweight ? 0 : recorder.lineweight;
  // The polygon from its lowest point, whichever way round it goes.
  std::vector<std::pair<int32_t, int32_t>> pts;
  for (int i = range[0]; i <= range[1]; ++i) pts.push_back({p[2 * i], p[2 * i + 1]});
  if (pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
  if (pts.empty()) return;
  auto low = std::min_element(pts.begin(), pts.end());
  std::rotate(pts.begin(), low, pts.end());
  if (pts.size() > 2 && pts.back() < pts[1]) std::reverse(pts.begin() + 1, pts.end());
  for (const auto& [x, y] : pts) f.points.push_back(x), f.points.push_back(y);
  recorder.pen_x = p[2 * range[0]];
  recorder.pen_y = p[2 * range[0] + 1];
  recorder.current().primitives.push_back(std::move(f));
}
void on_colour(int16_t colour, TkUserData) { recorder.colour = colour; }
void on_lineweight(int16_t lw, TkUserData) { recorder.lineweight = lw; }

void install_recorder() {
  tk_set_moveto_callback(on_moveto);
  tk_set_lineto_callback(on_lineto);
  tk_set_fill_polygon_callback(on_fill);
  tk_set_color_callback(on_colour);
  tk_set_lineweight_callback(on_lineweight);
  tk_set_entity_begin_callback(on_begin);
}

// The pictures of a drawing's space or layout, sorted; empty pictures (an insertion's own
// begin, an invisible entity) are left out.
std::vector<Picture> sorted(std::vector<Picture> pictures) {
  std::vector<Picture> out;
  for (Picture& p : pictures) {
    if (p.primitives.empty()) continue;
    std::sort(p.primitives.begin(), p.primitives.end());
    out.push_back(std::move(p));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A space or layout to show: model space, or the paper-space layout block of the name.
struct Shown {
  bool model;
  std::string layout;  // upper case; empty for model space
};

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<Shown> spaces_of(TkDrawing* d) {
  std::vector<Shown> out{{true, ""}};
  TkBlockRecord block;
  for (block_list_rewind(d); block_list_next(d, &block);)
    if (tk_name_compare_n(block.name, "*PAPER_SPACE", 12) == 0 &&
        std::none_of(out.begin(), out.end(),
                     [&](const Shown& s) { return s.layout == upper(block.name); }))
      out.push_back({false, upper(block.name)});
  // Before R2000 the one paper space has no block record of its name in every file.
  if (out.size() == 1 && list_first(&d->paper_entities)) out.push_back({false, "*PAPER_SPACE"});
  return out;
}

bool find_layout(TkDrawing* d, const std::string& name, TkHandle* handle) {
  TkBlockRecord block;
  for (block_list_rewind(d); block_list_next(d, &block);)
    if (upper(block.name) == name) {
      *handle = block.handle;
      return true;
    }
  return false;
}

// Regenerates the space of the drawing in the view (the drawing's full view of it when view is
// null, which it then holds) and gives its pictures; false when the space cannot be shown.
bool regenerate(TkDrawing* d, const Shown& s, TkViewDesc* view, bool fit,
                std::vector<Picture>* out) {
  TkHandle handle{};
  const TkHandle* layout = nullptr;
  if (!s.model && find_layout(d, s.layout, &handle)) layout = &handle;
  int16_t tilemode = d->header ? d->header->tilemode : 1;
  if (d->header) d->header->tilemode = s.model ? 1 : 0;
  int16_t ok = tk_display_open(d, nullptr, kDevice, kDevice, layout);
  if (d->header) d->header->tilemode = tilemode;
  if (!ok) return false;
  const int32_t rect[4] = {0, 0, kDevice, kDevice};
  if (fit) {
    ok = regen_drawing(d) && tk_display_full_view(d, view);
  }
  if (ok) ok = tk_display_set_view(d, view, rect);
  recorder.pictures.clear();
  recorder.colour = recorder.lineweight = 0;
  recorder.drawing = d;
  if (ok) ok = regen_drawing(d);
  recorder.drawing = nullptr;
  tk_display_close(d);
  *out = sorted(std::move(recorder.pictures));
  recorder.pictures.clear();
  return ok;
}

bool close_enough(const Picture& a, const Picture& b) {
  if (a.primitives.size() != b.primitives.size()) return false;
  for (size_t i = 0; i < a.primitives.size(); ++i) {
    const Primitive& p = a.primitives[i];
    const Primitive& q = b.primitives[i];
    if (p.fill != q.fill || p.colour != q.colour || p.lineweight != q.lineweight ||
        p.points.size() != q.points.size())
      return false;
    for (size_t k = 0; k < p.points.size(); ++k)
      if (std::abs(p.points[k] - q.points[k]) > kTolerance) return false;
  }
  return true;
}

// The pictures of each side that the other lacks: equal ones paired first, then the rest within
// the tolerance.
void unmatched(const std::vector<Picture>& a, const std::vector<Picture>& b,
               std::vector<Picture>* only_a, std::vector<Picture>* only_b) {
  std::vector<Picture> ra, rb;
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (j == b.size() || (i < a.size() && a[i] < b[j])) {
      ra.push_back(a[i++]);
    } else if (i == a.size() || b[j] < a[i]) {
      rb.push_back(b[j++]);
    } else {
      ++i, ++j;
    }
  }
  std::vector<bool> used(rb.size());
  for (const Picture& p : ra) {
    bool found = false;
    for (size_t k = 0; k < rb.size() && !found && ra.size() * rb.size() < 4000000; ++k)
      if (!used[k] && close_enough(p, rb[k])) used[k] = found = true;
    if (!found) only_a->push_back(p);
  }
  for (size_t k = 0; k < rb.size(); ++k)
    if (!used[k]) only_b->push_back(rb[k]);
}

// The DXF name of an entity kind: a fixed kind's own, a class kind's from the drawing's classes.
std::string kind_name(TkDrawing* d, uint16_t kind) {
  if (kind <= TK_LAST_FIXED_KIND && tk_entity_kind_name(kind)) return tk_entity_kind_name(kind);
  if (kind == uint16_t(TK_CLASS_ITEM_ENTITY)) return "ACAD_PROXY_ENTITY";
  TkClassRecord c;
  class_list_rewind(d);
  while (class_list_next(d, &c))
    if (c.number == kind) return c.dxf_name;
  return "class " + std::to_string(kind);
}

std::string describe(TkDrawing* d, const Picture& p) {
  std::string s = kind_name(d, p.kind) + " (" + std::to_string(p.primitives.size()) + " primitives";
  if (!p.primitives.empty()) {
    const Primitive& f = p.primitives.front();
    s += std::string(", first ") + (f.fill ? "fill" : "segment") + " colour " +
         std::to_string(f.colour) + " at";
    for (size_t k = 0; k < f.points.size() && k < 4; ++k) s += " " + std::to_string(f.points[k]);
  }
  return s + ")";
}

// Differences a release cannot avoid, each with its reason. A picture of the source that the
// saved drawing lacks is allowed when its kind, the target release and the layout are in the
// table and the entity is the one the reason names: the save reported leaving out that entity
// (a polyface mesh, for the polyline's entry), or the file lacks what the reason says it lacks.
// A picture that comes back drawn otherwise (lost and gained alike) only where the entry says so,
// for an entity within which the save reported leaving one out, and each picture gained pairs
// with one lost so allowed. Two differences are no entity's and are taken apart from the table:
// lineweights came with AC1015, so the pictures of an older release are compared without them;
// and a drawing before AC1015 has one paper space, its current layout, so the other layouts of
// an AC1015 source are not compared in those releases.
enum : unsigned { kDwg = 1, kTextDxf = 2, kBinaryDxf = 4, kAnyLayout = 7 };
enum class Which {
  kItself,            // the save reported leaving the entity out
  kPolyfaceMesh,      // the same, and the entity is a polyface mesh
  kOneWithin,         // the save reported leaving out an entity drawn within it (of its block)
  kOneOfItsBlock,     // the same of an entity of the insertion's block, drawn or not
  kDefinitionNotSaved // an image whose definition object the saved file does not hold
};
struct Allowed {
  const char* kind;  // "(class)": an entity of a class kind other than LWPOLYLINE
  int first, end;    // the releases of kReleases from first up to end (not included)
  unsigned layouts;
  bool changed;      // the entity stays but draws otherwise
  Which which;
  const char* reason;
};
const Allowed kAllowed[] = {
    {"3DFACE", 0, 1, kAnyLayout, false, Which::kItself, "AC1002 has no 3D face"},
    {"DIMENSION", 0, 1, kAnyLayout, false, Which::kItself, "AC1002 has no dimension"},
    {"POLYLINE", 0, 4, kAnyLayout, false, Which::kPolyfaceMesh,
     "a polyface mesh came with AC1009: before it the mesh is left out"},
    {"3DSOLID", 0, 5, kAnyLayout, false, Which::kItself, "solids came with AC1012"},
    {"REGION", 0, 5, kAnyLayout, false, Which::kItself, "regions came with AC1012"},
    {"BODY", 0, 5, kAnyLayout, false, Which::kItself, "bodies came with AC1012"},
    {"ELLIPSE", 0, 5, kAnyLayout, false, Which::kItself, "ellipses came with AC1012"},
    {"SPLINE", 0, 5, kAnyLayout, false, Which::kItself, "splines came with AC1012"},
    {"RAY", 0, 5, kAnyLayout, false, Which::kItself, "rays came with AC1012"},
    {"XLINE", 0, 5, kAnyLayout, false, Which::kItself, "construction lines came with AC1012"},
    {"MTEXT", 0, 5, kAnyLayout, false, Which::kItself, "paragraph text came with AC1012"},
    {"LEADER", 0, 5, kAnyLayout, false, Which::kItself, "leaders came with AC1012"},
    {"TOLERANCE", 0, 5, kAnyLayout, false, Which::kItself, "tolerances came with AC1012"},
    {"MLINE", 0, 5, kAnyLayout, false, Which::kItself, "multilines came with AC1012"},
    {"(class)", 0, 5, kAnyLayout, false, Which::kItself,
     "entities of classes (hatches, images, proxies, tables...) came with AC1012"},
    {"DIMENSION", 1, 5, kAnyLayout, true, Which::kOneWithin,
     "a dimension of AC1012 on writes its text as an MTEXT of its block, which the release "
     "lacks: the dimension is drawn without its text"},
    {"INSERT", 0, 5, kAnyLayout, true, Which::kOneOfItsBlock,
     "an insertion under a pixel is drawn as a dot in the colour of the last entity its block "
     "shows: a paragraph text of the block, which the release lacks, leaves another one last"},
    {"IMAGE", 5, 6, kTextDxf | kBinaryDxf, false, Which::kDefinitionNotSaved,
     "an AC1012 DXF file has no IMAGEDEF objects (they came with AC1014): the image has no "
     "picture to frame"},
};

unsigned layout_bit(uint8_t kind) {
  return kind == TK_FILE_DWG ? kDwg : kind == TK_FILE_TEXT_DXF ? kTextDxf : kBinaryDxf;
}

// What the save reported leaving out (warnings 0 and 95 name the entity or object).
std::set<std::string> g_reported;
void on_warning(int16_t number, const TkHandle* handle) {
  if ((number == 0 || number == TK_ERR_DROPPED_SHAPE) && handle)
    g_reported.insert(handle_key(*handle));
}

bool holds_object(TkDrawing* d, const TkHandle& handle) {
  if (tk_handle_is_null(&handle)) return false;
  TkObjectHeader h{};
  auto* data = static_cast<TkObjectData*>(::operator new(sizeof(TkObjectData)));
  bool found = tk_object_get(d, &handle, &h, data) == 1;
  if (found) tk_object_free_data(d, &h, data);
  ::operator delete(data);
  return found;
}

bool entity_fits(const Picture& p, Which which, TkDrawing* source, TkDrawing* saved) {
  switch (which) {
    case Which::kOneOfItsBlock: {
      TkList* list = tk_block_entity_list(source, &p.block);
      if (!list || !entity_list_rewind(list)) return false;
      auto* data = static_cast<TkEntityData*>(::operator new(sizeof(TkEntityData)));
      TkEntityHeader h{};
      bool found = false;
      while (!found && entity_list_next(list, &h, data)) found = g_reported.count(handle_key(h.handle)) != 0;
      ::operator delete(data);
      return found;
    }
    case Which::kItself: return g_reported.count(p.handle) != 0;
    case Which::kPolyfaceMesh: return p.polyface && g_reported.count(p.handle) != 0;
    case Which::kOneWithin:
      return std::any_of(p.within.begin(), p.within.end(),
                         [](const std::string& h) { return g_reported.count(h) != 0; });
    case Which::kDefinitionNotSaved: return !holds_object(saved, p.image_definition);
  }
  return false;
}

// The entry of the table that allows the source's picture to be lost (changed: to come back
// drawn otherwise), or null.
const Allowed* allowed(TkDrawing* d, TkDrawing* saved, const Picture& p, int release,
                       uint8_t layout, bool changed) {
  const std::string name = kind_name(d, p.kind);
  const bool class_kind = p.kind > TK_LAST_FIXED_KIND && name != "LWPOLYLINE";
  for (const Allowed& a : kAllowed) {
    bool kind_fits = name == a.kind || (class_kind && std::strcmp(a.kind, "(class)") == 0);
    if (kind_fits && release >= a.first && release < a.end && (a.layouts & layout_bit(layout)) &&
        a.changed == changed && entity_fits(p, a.which, d, saved))
      return &a;
  }
  return nullptr;
}

using write_test::layout_name;

class SaveDrawn : public ::testing::TestWithParam<uint8_t> {
 protected:
  void SetUp() override {
    VV_REQUIRE_TESTDATA();
    core_test::serve_init_data(core_test::builtin_init_data());
    uint16_t status = 0;
    ASSERT_EQ(tk_init_core(nullptr, 1, &status), 1);
    ASSERT_EQ(tk_install_file_readers(), 1);
    ASSERT_EQ(tk_init(), 1);
    regen_install_core_hooks();
    install_recorder();
    started = true;
    char tmpl[] = "/tmp/vv-drawn-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    if (!started) return;
    if (!dir.empty()) rmdir(dir.c_str());
    tk_shutdown();
    tk_shutdown_core();
  }
  bool started = false;
  std::string dir;
};

TEST_P(SaveDrawn, EveryDrawingDrawsAlikeInEveryRelease) {
  const uint8_t kind = GetParam();
  std::vector<std::string> files = vvtest::TestDataDrawings();
  if (files.empty()) GTEST_SKIP() << "no shared test data";
  const bool dxf = kind != TK_FILE_DWG;
  int compared = 0, differing = 0, allowed_only = 0, saves = 0;
  std::set<std::string> differing_saves;
  std::map<std::string, int> allowed_seen;
  for (const std::string& file : files) {
    std::string source = vvtest::TestDataPath(file);
    TkDrawing* src = tk_open_drawing(source.c_str(), 1, 0);
    if (!src) continue;  // the readers' own tests say why
    // The source's pictures of each space, in its full view, once.
    struct SpacePictures {
      Shown shown;
      TkViewDesc view;
      std::vector<Picture> pictures, without_lineweights;
    };
    std::vector<SpacePictures> spaces;
    for (const Shown& s : spaces_of(src)) {
      SpacePictures sp{s, {}, {}, {}};
      recorder.ignore_lineweight = false;
      if (!regenerate(src, s, &sp.view, true, &sp.pictures)) continue;
      recorder.ignore_lineweight = true;
      regenerate(src, s, &sp.view, false, &sp.without_lineweights);
      spaces.push_back(std::move(sp));
    }
    const int16_t source_version = src->version;
    std::string base = file.substr(file.find('/') + 1);
    for (int v = 0; v < 8; ++v) {
      if (v == TK_VERSION_AC1015 && source_version < TK_VERSION_AC1015) continue;
      SCOPED_TRACE(file + " as " + kReleases[v] + " " + layout_name(kind));
      std::string out = dir + "/" + base + "." + kReleases[v] + (dxf ? ".dxf" : ".dwg");
      g_reported.clear();
      tk_set_warning_callback(on_warning);
      const int16_t saved = tk_save_drawing(src, out.c_str(), kind, TkVersion(v), 0, 16, 0, 1);
      tk_set_warning_callback(nullptr);
      ASSERT_EQ(saved, 1) << tk_error_text(tk_get_last_error());
      ++saves;
      TkDrawing* back = tk_open_drawing(out.c_str(), 1, 0);
      std::remove(out.c_str());
      ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
      for (SpacePictures& sp : spaces) {
        const std::string space = sp.shown.model ? "model space" : sp.shown.layout;
        SCOPED_TRACE(space);
        // Lineweights came with R2000.
        const bool lineweights = v >= TK_VERSION_AC1015;
        recorder.ignore_lineweight = !lineweights;
        std::vector<Picture> after;
        TkHandle layout{};
        if (!sp.shown.model && !find_layout(back, sp.shown.layout, &layout) &&
            sp.shown.layout != "*PAPER_SPACE" && v < TK_VERSION_AC1015) {
          // Before R2000 a drawing has one paper space: its current layout.
          allowed_seen[std::string(kReleases[v]) + " layout other than the current one"]++;
          continue;
        }
        ++compared;
        if (!regenerate(back, sp.shown, &sp.view, false, &after)) {
          ADD_FAILURE() << space << " does not regenerate";
          ++differing;
          continue;
        }
        std::vector<Picture> lost, gained;
        unmatched(lineweights ? sp.pictures : sp.without_lineweights, after, &lost, &gained);
        // A picture the save changed shows as lost and gained: the lost one must be allowed to
        // change, and each gained one pairs with such a lost one of its kind.
        std::vector<Picture> wrong_lost, wrong_gained;
        std::map<std::string, std::vector<const Allowed*>> changed;  // by kind name
        for (const Picture& p : lost) {
          const Allowed* a = allowed(src, back, p, v, kind, false);
          if (!a) {
            a = allowed(src, back, p, v, kind, true);
            if (a) changed[kind_name(src, p.kind)].push_back(a);
          }
          if (a)
            allowed_seen[std::string(kReleases[v]) + " " + a->kind + ": " + a->reason]++;
          else
            wrong_lost.push_back(p);
        }
        for (const Picture& p : gained) {
          std::vector<const Allowed*>& pairs = changed[kind_name(back, p.kind)];
          if (pairs.empty()) {
            wrong_gained.push_back(p);
            continue;
          }
          allowed_seen[std::string(kReleases[v]) + " " + pairs.back()->kind + " (drawn again): " +
                       pairs.back()->reason]++;
          pairs.pop_back();
        }
        if (wrong_lost.empty() && wrong_gained.empty()) {
          allowed_only += !lost.empty() || !gained.empty();
          continue;
        }
        ++differing;
        differing_saves.insert(file + " " + kReleases[v]);
        std::string text;
        for (size_t k = 0; k < wrong_lost.size() && k < 5; ++k)
          text += "\n  lost " + describe(src, wrong_lost[k]);
        for (size_t k = 0; k < wrong_gained.size() && k < 5; ++k)
          text += "\n  gained " + describe(back, wrong_gained[k]);
        ADD_FAILURE() << wrong_lost.size() << " pictures lost, " << wrong_gained.size()
                      << " gained of " << sp.pictures.size() << text;
      }
      tk_close_drawing(back);
    }
    tk_close_drawing(src);
  }
  EXPECT_GT(compared, 0);
  std::printf("%s: %d saves, %d of them draw otherwise than their source; %d spaces and layouts "
              "compared, %d differ, %d differ only as the table allows\n",
              layout_name(kind).c_str(), saves, int(differing_saves.size()), compared, differing,
              allowed_only);
  for (const auto& [what, n] : allowed_seen) std::printf("  allowed: %s (%d)\n", what.c_str(), n);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SaveDrawn, write_test::every_layout(), write_test::layout_test_name);

}  // namespace
