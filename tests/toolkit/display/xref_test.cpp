// External references: a referenced drawing file is opened once as a child of the host and
// drawn at the insertion; missing files, circular references and a full child table are
// reported through the slots and passed over.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "display_support.h"
#include "toolkit/core/blob.h"
#include "toolkit/core/mem.h"
#include "toolkit/display/fast_roads.h"
#include "toolkit/display/regen.h"
#include "toolkit/display/xref.h"
#include "toolkit/read/readers.h"

namespace {

using display_test::calls;
using display_test::strokes;

std::vector<std::string> not_opened;
int begins = 0, ends = 0;
std::vector<TkXrefOrigin> origins;
void on_not_opened(const char* path, TkUserData) { not_opened.push_back(path); }
void on_name(const char*, const TkXrefOrigin* origin, TkUserData) { origins.push_back(*origin); }
void on_begin(TkDrawing*, TkUserData) { ++begins; }
void on_end(TkDrawing*, TkUserData) { ++ends; }

class XrefTest : public display_test::DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_EQ(tk_install_file_readers(), 1);
    char dir[] = "/tmp/vv-xref-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    folder = dir;
    child = folder + "/child.dxf";
    FILE* f = std::fopen(child.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n10\n21\n0\n31\n0\n"
               "0\nENDSEC\n0\nEOF\n", f);
    std::fclose(f);
    not_opened.clear();
    begins = ends = 0;
    origins.clear();
    tk_set_xref_name_callback(on_name);
    tk_set_xref_not_opened_callback(on_not_opened);
    tk_set_begin_xref_callback(on_begin);
    tk_set_end_xref_callback(on_end);
  }
  void TearDown() override {
    TearDownFiles();
    std::remove(child.c_str());
    rmdir(folder.c_str());
    DisplayTest::TearDown();
  }
  // A reference block naming the file, with its BLOCK entity.
  TkHandle add_xref_block(const std::string& path) {
    TkBlockRecord b;
    tk_init_block_record(&b);
    std::snprintf(b.name, sizeof b.name, "X%d", int(next_handle));
    b.flags = TK_BLOCK_XREF;
    EXPECT_EQ(tk_next_handle(d, nullptr, 0, &b.handle), 1);
    EXPECT_EQ(tk_add_block(d, &b), 1);
    start(TK_BLOCK);
    std::strcpy(tk_data_text(&data, 536), path.c_str());
    add(tk_block_entity_list(d, &b.handle));
    return b.handle;
  }
  void insert(const TkHandle& block, double x, double y) {
    start(TK_INSERT);
    put3(8, x, y);
    put(TK_INSERT_BLOCK, block);
    add();
  }
  // A drawing file of the folder; removed with the folder's files at the end of the test.
  std::string write_file(const char* name, const char* text) {
    std::string path = folder + "/" + name;
    FILE* f = std::fopen(path.c_str(), "w");
    EXPECT_NE(f, nullptr);
    if (f) {
      std::fputs(text, f);
      std::fclose(f);
    }
    written.push_back(path);
    return path;
  }
  void TearDownFiles() {
    for (const std::string& path : written) std::remove(path.c_str());
  }
  std::string folder, child;
  std::vector<std::string> written;
};

// Layer "0" and layer "WALLS" (colour 5), a line on each: WALLS at y 0, "0" at y 1.
const char kWalls[] =
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n2\n"
    "0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n"
    "0\nLAYER\n2\nWALLS\n70\n0\n62\n5\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLINE\n8\nWALLS\n10\n0\n20\n0\n30\n0\n11\n10\n21\n0\n31\n0\n"
    "0\nLINE\n8\n0\n10\n0\n20\n1\n30\n0\n11\n10\n21\n1\n31\n0\n"
    "0\nENDSEC\n0\nEOF\n";

TEST_F(XrefTest, ReferencedDrawingIsDrawnAtTheInsertion) {
  TkHandle x = add_xref_block(child);
  insert(x, 20, 30);
  insert(x, 20, 60);
  ASSERT_EQ(regen(), 1);
  auto s = strokes();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].front(), std::make_pair(200, 300));
  EXPECT_EQ(s[0].back(), std::make_pair(300, 300));
  EXPECT_EQ(s[1].front(), std::make_pair(200, 600));
  EXPECT_EQ(d->child_count, 1);  // opened once, found again by its path
  EXPECT_EQ(begins, 2);
  EXPECT_EQ(ends, 2);
  EXPECT_TRUE(not_opened.empty());
}

// A reference placed through a block (as sheets and title blocks are), the whole far under a
// pixel: the reference is drawn, and a missing one asked for and told, on the fast road as on
// the exact one.
TEST_F(XrefTest, ReferenceThroughABlockUnderAPixelIsDrawnAndAskedFor) {
  static std::vector<std::string> asked;
  for (const bool present : {true, false})
    for (const bool exact : {true, false}) {
      SCOPED_TRACE(std::string(present ? "present" : "missing") + (exact ? ", exact road" : ", fast road"));
      TearDown();
      SetUp();
      asked.clear();
      tk_set_find_xref_callback([](const char* path, char* found, TkUserData) {
        asked.push_back(path);
        found[0] = 0;
      });
      TkHandle x = add_xref_block(present ? child : folder + "/absent.dxf");
      TkBlockRecord sheet;
      tk_init_block_record(&sheet);
      std::strcpy(sheet.name, "SHEET");
      ASSERT_EQ(tk_next_handle(d, nullptr, 0, &sheet.handle), 1);
      ASSERT_EQ(tk_add_block(d, &sheet), 1);
      start(TK_INSERT);
      put(TK_INSERT_BLOCK, x);
      add(tk_block_entity_list(d, &sheet.handle));
      insert(sheet.handle, 20, 30);
      set_view(0, 0, 1e6);
      tk_set_exact_road(exact);
      ASSERT_EQ(regen(), 1);
      tk_set_exact_road(false);
      tk_set_find_xref_callback(tk_find_file);
      EXPECT_EQ(asked.size(), 1u);
      EXPECT_EQ(strokes().empty(), !present);
      EXPECT_EQ(not_opened.size(), present ? 0u : 1u);
    }
}

TEST_F(XrefTest, ClippedReferenceIsCutInTheReferencedDrawing) {
  // The filter of the reference insertion is built when the referenced drawing is drawn.
  const double up[3] = {0, 0, 1};
  TkHandle x = add_xref_block(child);
  start(TK_INSERT);
  put3(8, 20, 30);
  put(TK_INSERT_BLOCK, x);
  h.xdictionary =
      display_test::add_filter(d, display_test::filter_record({2, -1, 5, 1}, 2, 1, up));
  add();
  insert(x, 20, 60);
  ASSERT_EQ(regen(), 1);
  auto s = strokes();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].front(), std::make_pair(220, 300));
  EXPECT_EQ(s[0].back(), std::make_pair(250, 300));
  EXPECT_EQ(s[1].front(), std::make_pair(200, 600)) << "the other insertion is not clipped";
  EXPECT_EQ(s[1].back(), std::make_pair(300, 600));
  EXPECT_EQ(d->display->filters, nullptr);
}

// The colour in force at each line-to of the regeneration, by device y.
std::map<int32_t, int32_t> colours_by_y() {
  std::map<int32_t, int32_t> out;
  int32_t colour = -1;
  for (const auto& c : calls) {
    if (c.slot == 4) colour = c.a;
    if (c.slot == 1) out[c.b] = colour;
  }
  return out;
}

TEST_F(XrefTest, ReferenceLayersTakeTheInsertingLayerAndTheHostsSettings) {
  // walls.dxf: layer "0" and layer "WALLS" (colour 5), a line on each.
  std::string walls = folder + "/walls.dxf";
  FILE* f = std::fopen(walls.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n2\n"
             "0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n"
             "0\nLAYER\n2\nWALLS\n70\n0\n62\n5\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n"
             "0\nSECTION\n2\nENTITIES\n"
             "0\nLINE\n8\nWALLS\n10\n0\n20\n0\n30\n0\n11\n10\n21\n0\n31\n0\n"
             "0\nLINE\n8\n0\n10\n0\n20\n1\n30\n0\n11\n10\n21\n1\n31\n0\n"
             "0\nENDSEC\n0\nEOF\n", f);
  std::fclose(f);
  TkHandle x = add_xref_block(walls);
  TkBlockRecord block;
  ASSERT_EQ(tk_block_get(d, &x, &block), 1);
  auto add_layer = [&](const std::string& name, int16_t colour) {
    TkLayerRecord layer;
    tk_init_layer_record(d, &layer);
    std::snprintf(layer.name, sizeof layer.name, "%s", name.c_str());
    layer.color = colour;
    EXPECT_EQ(tk_next_handle(d, nullptr, 0, &layer.handle), 1);
    EXPECT_EQ(tk_layer_add(d, &layer), 1);
    return layer.handle;
  };
  TkHandle red = add_layer("RED", 1);
  add_layer(std::string(block.name) + "|WALLS", 3);
  add_layer("OTHER|WALLS", 4);  // another reference's layer: no effect
  start(TK_INSERT);
  put3(8, 20, 30);
  put(TK_INSERT_BLOCK, x);
  h.layer = red;
  add();
  d->header->pdmode = 3;
  const struct {
    int16_t visretain;
    int32_t walls_colour;
  } cases[] = {{1, 3}, {0, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.visretain);
    d->header->visretain = c.visretain;
    ASSERT_EQ(regen(), 1);
    auto by_y = colours_by_y();
    EXPECT_EQ(by_y[300], c.walls_colour);
    EXPECT_EQ(by_y[310], 1) << "layer 0 of the reference shows the inserting layer";
    ASSERT_EQ(d->child_count, 1);
    EXPECT_EQ(d->children[0]->header->pdmode, 0) << "the host's settings are only lent";
    if (c.visretain) {  // the next pass starts from the reference's own layer again
      TkHandle walls_layer;
      ASSERT_EQ(tk_layer_find(d->children[0], "WALLS", &walls_layer), 1);
      TkLayerRecord layer;
      ASSERT_EQ(tk_layer_get(d->children[0], &walls_layer, &layer), 1);
      layer.color = 5;
      tk_layer_put(d->children[0], &layer);
    }
  }
  std::remove(walls.c_str());
}

// A host layer "<reference>|<layer>" frozen in a viewport freezes that layer of the reference in
// that viewport; the host's own record and the reference's other layers stay as they are.
TEST_F(XrefTest, HostLayerFreezesTheReferencesLayerPerViewport) {
  std::string walls = folder + "/walls.dxf";
  FILE* f = std::fopen(walls.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n2\n"
             "0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n"
             "0\nLAYER\n2\nWALLS\n70\n0\n62\n5\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n"
             "0\nSECTION\n2\nENTITIES\n"
             "0\nLINE\n8\nWALLS\n10\n0\n20\n0\n30\n0\n11\n10\n21\n0\n31\n0\n"
             "0\nLINE\n8\n0\n10\n0\n20\n1\n30\n0\n11\n10\n21\n1\n31\n0\n"
             "0\nENDSEC\n0\nEOF\n", f);
  std::fclose(f);
  TkHandle x = add_xref_block(walls);
  TkBlockRecord block;
  ASSERT_EQ(tk_block_get(d, &x, &block), 1);
  TkLayerRecord lent;
  tk_init_layer_record(d, &lent);
  const std::string lent_name = std::string(block.name) + "|WALLS";
  std::snprintf(lent.name, sizeof lent.name, "%s", lent_name.c_str());
  lent.color = 5;
  ASSERT_EQ(tk_next_handle(d, nullptr, 0, &lent.handle), 1);
  ASSERT_EQ(tk_layer_add(d, &lent), 1);
  insert(x, 20, 30);
  const struct {
    uint64_t frozen;
    bool walls_drawn;
  } cases[] = {{0, true}, {1, false}, {2, true}, {0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frozen);
    ASSERT_EQ(tk_layer_get(d, &lent.handle, &lent), 1);
    lent.viewport_frozen = c.frozen;  // bit 0: the one viewport of model space
    ASSERT_EQ(tk_layer_put(d, &lent), 1);
    ASSERT_EQ(regen(), 1);
    auto by_y = colours_by_y();
    EXPECT_EQ(by_y.count(300), c.walls_drawn ? 1u : 0u);
    EXPECT_EQ(by_y.count(310), 1u) << "layer 0 of the reference is not frozen";
    ASSERT_EQ(tk_layer_get(d, &lent.handle, &lent), 1);
    EXPECT_EQ(lent.viewport_frozen, c.frozen) << "the host's record is only read";
  }
  std::remove(walls.c_str());
}

TEST_F(XrefTest, MissingFileIsReported) {
  insert(add_xref_block(folder + "/absent.dxf"), 20, 30);
  ASSERT_EQ(regen(), 1);
  EXPECT_TRUE(strokes().empty());
  ASSERT_EQ(not_opened.size(), 1u);
  EXPECT_NE(not_opened[0].find("absent.dxf"), std::string::npos);
  EXPECT_EQ(tk_get_last_error(), TK_ERR_XREF_OPEN);
  EXPECT_EQ(begins + ends, 0);
}

TEST_F(XrefTest, ReferenceToTheHostItselfIsNotFollowed) {
  std::strcpy(d->path, child.c_str());
  insert(add_xref_block(child), 20, 30);
  ASSERT_EQ(regen(), 1);
  EXPECT_TRUE(strokes().empty());
  EXPECT_EQ(d->child_count, 0);
}

TEST_F(XrefTest, FullChildTableDropsFurtherReferences) {
  // The host's table is full: the reference is reported and dropped, never written past it.
  d->child_count = TK_MAX_CHILD_DRAWINGS;
  insert(add_xref_block(child), 20, 30);
  ASSERT_EQ(regen(), 1);
  EXPECT_TRUE(strokes().empty());
  ASSERT_EQ(not_opened.size(), 1u);
  d->child_count = 0;
}

TEST_F(XrefTest, NameSlotHearsTheOutermostInsertion) {
  TkHandle x = add_xref_block(child);
  insert(x, 20, 30);
  const TkHandle first = h.handle;
  insert(x, 20, 60);
  const TkHandle second = h.handle;
  ASSERT_EQ(regen(), 1);
  ASSERT_EQ(origins.size(), 2u);
  EXPECT_EQ(origins[0].drawing, d);
  EXPECT_EQ(std::memcmp(origins[0].insert_handle, first.bytes, 8), 0);
  EXPECT_EQ(origins[1].drawing, d);
  EXPECT_EQ(std::memcmp(origins[1].insert_handle, second.bytes, 8), 0);
}

// By-block entities of the referenced drawing take the linetype of the insertion.
TEST_F(XrefTest, ByBlockLinetypeOfTheReferenceIsTheInsertions) {
  std::string path = write_file("byblock.dxf",
                                "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n6\nBYBLOCK\n"
                                "10\n0\n20\n0\n30\n0\n11\n10\n21\n0\n31\n0\n"
                                "0\nENDSEC\n0\nEOF\n");
  const TkHandle dashed = add_linetype("DASHED", {0.5, -0.5});
  TkHandle x = add_xref_block(path);
  const struct {
    const char* name;
    bool dashed;
  } cases[] = {{"dashed insertion", true}, {"by-layer insertion", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    list_free_links(model());
    start(TK_INSERT);
    put3(8, 20, 30);
    put(TK_INSERT_BLOCK, x);
    if (c.dashed) h.linetype = dashed;
    add();
    ASSERT_EQ(regen(), 1);
    if (c.dashed) {
      EXPECT_GE(strokes().size(), 9u) << "a dash for each unit of the line";
    } else {
      EXPECT_EQ(strokes().size(), 1u);
    }
  }
}

// Without room for its scratch linetype record the pass fails with its error number and the
// application hears that memory ran out; the next regeneration with memory draws again.
void* linetype_records_fail(size_t size) {
  return size == sizeof(TkLinetypeRecord) ? nullptr : core_test::counting_alloc(size);
}
std::vector<int16_t> error_codes;
void record_error(int16_t code) { error_codes.push_back(code); }

TEST_F(XrefTest, PassWithoutItsDrawTempsFailsWith273) {
  insert(add_xref_block(child), 20, 30);
  error_codes.clear();
  tk_state->error_callback = record_error;
  TkHostLayer layer{};
  layer.alloc = linetype_records_fail;
  layer.free = core_test::counting_free;
  tk_set_host_layer(&layer);
  EXPECT_EQ(regen(), 0);
  EXPECT_EQ(tk_get_last_error(), TK_ERR_DRAW_TEMPS);
  EXPECT_EQ(std::count(error_codes.begin(), error_codes.end(), 2), 1);
  layer.alloc = core_test::counting_alloc;
  tk_set_host_layer(&layer);
  tk_state->error_callback = nullptr;
  ASSERT_EQ(regen(), 1);
  EXPECT_EQ(strokes().size(), 1u);
}

// The queue gives its records first in, first out, and nothing from an empty or missing queue;
// the host's layers saved before a reference is drawn come back exactly.
TEST_F(XrefTest, QueueAndLayerSnapshot) {
  TkXrefRecord rec{};
  EXPECT_EQ(tk_xref_queue_pop(nullptr, &rec), 0);
  TkList* queue = list_new();
  ASSERT_NE(queue, nullptr);
  EXPECT_EQ(tk_xref_queue_pop(queue, &rec), 0);
  for (int16_t depth : {1, 2, 3}) {
    rec.xref_depth = depth;
    ASSERT_NE(record_store_sized(&rec, sizeof rec, queue, TK_POS_END, nullptr), nullptr);
  }
  for (int16_t depth : {1, 2, 3}) {
    ASSERT_EQ(tk_xref_queue_pop(queue, &rec), 1);
    EXPECT_EQ(rec.xref_depth, depth);
  }
  EXPECT_EQ(tk_xref_queue_pop(queue, &rec), 0);
  list_free(queue);

  TkHandle zero;
  ASSERT_EQ(tk_layer_find(d, "0", &zero), 1);
  TkLayerRecord layer;
  ASSERT_EQ(tk_layer_get(d, &zero, &layer), 1);
  const TkLayerRecord before = layer;
  TkBlob* saved = nullptr;
  ASSERT_EQ(tk_save_layers(d, &saved), 1);
  layer.color = 3;
  layer.viewport_frozen = 6;
  ASSERT_EQ(tk_layer_put(d, &layer), 1);
  ASSERT_EQ(tk_restore_layers(d, &saved), 1);
  EXPECT_EQ(saved, nullptr);
  ASSERT_EQ(tk_layer_get(d, &zero, &layer), 1);
  EXPECT_EQ(layer.color, before.color);
  EXPECT_EQ(layer.viewport_frozen, before.viewport_frozen);
}

// A host in paper space whose viewport B freezes "<reference>|WALLS" shows the reference's
// WALLS in viewport A only; its layer "0" shows in both.
TEST_F(XrefTest, PaperViewportFreezesTheReferencesLayerInThatViewportOnly) {
  std::string walls = write_file("walls_paper.dxf", kWalls);
  TkHandle x = add_xref_block(walls);
  TkBlockRecord block;
  ASSERT_EQ(tk_block_get(d, &x, &block), 1);
  TkLayerRecord lent;
  tk_init_layer_record(d, &lent);
  const std::string lent_name = std::string(block.name) + "|WALLS";
  std::snprintf(lent.name, sizeof lent.name, "%s", lent_name.c_str());
  ASSERT_EQ(tk_next_handle(d, nullptr, 0, &lent.handle), 1);
  ASSERT_EQ(tk_layer_add(d, &lent), 1);
  insert(x, 0, 4);
  // The paper view (0, 0)-(100, 100) and two viewports of model (0, 0)-(10, 10): A left of the
  // paper's middle, B right of it, B freezing the reference's layer.
  tk_display_close(d);
  d->header->tilemode = 0;
  d->version = 6;  // AC1014: paper space, and references without a load state
  int16_t number = 0;
  auto viewport = [&](double cx, double view_height, const TkHandle* frozen) {
    start(TK_VIEWPORT);
    h.flags |= 1;
    put3(16, cx, 50);
    put<double>(40, cx == 50 ? 100.0 : 40.0);
    put<double>(48, cx == 50 ? 100.0 : 40.0);
    put<int16_t>(10, 1);
    put<int16_t>(TK_VIEWPORT_NUMBER, ++number);
    put3(736, 0, 0, 1);
    put<double>(768, view_height);
    put<double>(776, cx == 50 ? 50.0 : 5.0);
    put<double>(784, cx == 50 ? 50.0 : 5.0);
    if (frozen) {
      TkBlob* blob = blob_alloc(TK_BLOB_CHUNK_SIZE);
      TkBlob* w = blob_create(blob);
      blob_write(w, frozen, sizeof *frozen);
      blob_close_write(w);
      put(TK_VIEWPORT_BLOB, blob);
      put<uint32_t>(TK_VIEWPORT_LAYER_COUNT, 1u);
    }
    add(&d->paper_entities);
  };
  viewport(50, 100, nullptr);
  viewport(25, 10, nullptr);
  viewport(75, 10, &lent.handle);
  ASSERT_EQ(tk_display_open(d, nullptr, 1000, 1000, nullptr), 1);
  ASSERT_EQ(d->display->viewport_count, 3);
  set_view(50, 50, 100);
  ASSERT_EQ(regen(), 1);
  int in_a = 0, in_b = 0;
  for (const auto& s : strokes()) {
    if (s.size() != 2) continue;  // the viewports' frames
    (s.front().first < 500 ? in_a : in_b)++;
  }
  EXPECT_EQ(in_a, 2) << "WALLS and layer 0 in viewport A";
  EXPECT_EQ(in_b, 1) << "layer 0 only in viewport B";
  ASSERT_EQ(tk_layer_get(d, &lent.handle, &lent), 1);
  EXPECT_EQ(lent.viewport_frozen, uint64_t(1) << 2) << "the host's record is only read";
}

}  // namespace
