// The drawing wrapper over a started toolkit: a plot file becomes a drawing whose model space
// holds the entities on the page layer, with the extents they span; a file that is no plot file
// gives no drawing, and nothing is left allocated. The reading wrappers walk, rewrite and delete
// what the adding wrappers put in, each finding only its own kind where it must.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/toolkit/core/core_support.h"
#include "toolkit/core/blob.h"
#include "toolkit/core/class_list.h"
#include "toolkit/core/display_block.h"
#include "toolkit/core/display_state.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/entity_list.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/object.h"
#include "toolkit/core/symtab.h"
#include "toolkit/display/regen.h"
#include "toolkit/read/readers.h"
#include "toolkit/write/save.h"
#include "vector/model/LoadReport.h"
#include "vector/model/Tavelo.h"
#include "vector/model/TaveloModel.h"

namespace {

class Tavelo : public core_test::StartedToolkit {
 protected:
  std::string Write(const std::string& bytes) {
    std::string path = ::testing::TempDir() + "tavelo_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                       std::to_string(paths_.size()) + ".plt";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    paths_.push_back(path);
    return path;
  }
  void TearDown() override {
    for (auto& p : paths_) std::remove(p.c_str());
    core_test::StartedToolkit::TearDown();
  }
  std::vector<std::string> paths_;
};

TEST_F(Tavelo, PlotFileBecomesADrawing) {
  int status = 0;
  TkDrawing* d = ConvertHpglFile(
      Write("IN;SP1;PA0,0;PD;PA1000,0;PU;PA400,400;CI200;PA0,400;PD;AA0,0,90;PU;LBHi\x03;PG;").c_str(),
      nullptr, &status);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(status, 0);
  TkHandle block{};
  ASSERT_TRUE(tk_find_record_by_name(d, "*MODEL_SPACE", &block));
  TkList* list = tk_block_entity_list(d, &block);
  ASSERT_NE(list, nullptr);
  static TkEntityHeader header;
  static TkEntityData data;
  std::string kinds;
  TkHandle page1{};
  ASSERT_TRUE(tk_layer_find(d, "PAGE1", &page1));
  ASSERT_TRUE(entity_list_rewind(list));
  while (entity_list_next(list, &header, &data)) {
    kinds += std::to_string(header.kind) + " ";
    EXPECT_EQ(std::memcmp(&header.layer, &page1, sizeof page1), 0);
    EXPECT_EQ(header.colour, 1);
    if (header.kind == TK_LINE) {
      EXPECT_DOUBLE_EQ(tk_data_get<double>(&data, 24), 25.0);
    }
    if (header.kind == TK_CIRCLE) {
      EXPECT_DOUBLE_EQ(tk_data_get<double>(&data, 24), 5.0);
    }
    if (header.kind == TK_TEXT) {
      EXPECT_STREQ(tk_data_text(&data, TK_TEXT_STRING), "Hi");
    }
  }
  EXPECT_EQ(kinds, "1 3 8 7 ");
  static TkLayerRecord layer;
  ASSERT_TRUE(tk_layer_get(d, &page1, &layer));
  EXPECT_EQ(layer.color, 7);
  TkHandle page2{};
  EXPECT_TRUE(tk_layer_find(d, "PAGE2", &page2));
  TkHeader* h = tk_get_header(d);
  // The arc about the origin counts with its whole circle, the label with its box.
  EXPECT_DOUBLE_EQ(h->extmin[0], -10.0);
  EXPECT_DOUBLE_EQ(h->extmax[0], 25.0);
  EXPECT_DOUBLE_EQ(h->extmin[1], -10.0);
  EXPECT_DOUBLE_EQ(h->extmax[1], 15.0);
  tk_close_drawing(d);
}

// A filled polygon of two sub-polygons, and a filled wedge whose buffer holds lines only, become
// solid hatches: one boundary path per sub-polygon, line edges from point to point.
TEST_F(Tavelo, FillsBecomeSolidHatches) {
  int status = 0;
  TkDrawing* d = ConvertHpglFile(
      Write("IN;SP2;PA0,0;PM0;PD400,0,400,400,0,400;PM1;PU1000,0;PD1200,0,1200,200;PM2;FP;").c_str(),
      nullptr, &status);
  ASSERT_NE(d, nullptr);
  TkHandle block{};
  ASSERT_TRUE(tk_find_record_by_name(d, "*MODEL_SPACE", &block));
  TkList* list = tk_block_entity_list(d, &block);
  static TkEntityHeader header;
  static TkEntityData data;
  int hatches = 0;
  ASSERT_TRUE(entity_list_rewind(list));
  while (entity_list_next(list, &header, &data)) {
    ASSERT_EQ(header.kind, tk_class_hatch(d));
    ++hatches;
    EXPECT_EQ(header.colour, 2);
    EXPECT_STREQ(tk_data_text(&data, TK_HATCH_PATTERN), "SOLID");
    EXPECT_EQ(tk_data_get<int16_t>(&data, TK_HATCH_SOLID), 1);
    ASSERT_EQ(tk_data_get<uint32_t>(&data, TK_HATCH_PATH_COUNT), 2u);
    EXPECT_EQ(tk_data_get<uint32_t>(&data, TK_HATCH_SEED_COUNT), 1u);
    TkBlob* r = blob_open_read(tk_data_blob(&data, TK_HATCH_PATHS));
    ASSERT_NE(r, nullptr);
    // Per path: flags, edge count, each line edge's type and two points (mm), the source count.
    const int32_t edges[2] = {4, 3};
    for (int path = 0; path < 2; ++path) {
      int32_t flags = 0, count = 0;
      ASSERT_TRUE(blob_read_long_raw(r, &flags));
      ASSERT_TRUE(blob_read_long_raw(r, &count));
      EXPECT_EQ(count, edges[path]);
      double first[2] = {}, last[2] = {};
      for (int32_t e = 0; e < count; ++e) {
        int16_t type = 0;
        double p[4];
        ASSERT_TRUE(blob_read_short_raw(r, &type));
        EXPECT_EQ(type, 1);
        for (double& v : p) ASSERT_TRUE(blob_read_double(r, &v));
        if (e == 0) first[0] = p[0], first[1] = p[1];
        last[0] = p[2], last[1] = p[3];
      }
      // The path ends with its source-object count, as the readers' paths do, so display reads
      // the next path where it starts.
      int32_t sources = -1;
      ASSERT_TRUE(blob_read_long_raw(r, &sources));
      EXPECT_EQ(sources, 0);
      // Each path is closed.
      EXPECT_DOUBLE_EQ(first[0], last[0]);
      EXPECT_DOUBLE_EQ(first[1], last[1]);
      EXPECT_DOUBLE_EQ(first[0], path == 0 ? 0.0 : 25.0);
    }
    blob_close(r);
  }
  EXPECT_EQ(hatches, 1);
  TkHeader* h = tk_get_header(d);
  EXPECT_DOUBLE_EQ(h->extmin[0], 0.0);
  EXPECT_DOUBLE_EQ(h->extmax[0], 30.0);
  EXPECT_DOUBLE_EQ(h->extmax[1], 10.0);
  tk_close_drawing(d);
}

// A plot whose one polygon runs through 1,000 points crosses itself everywhere. Its fill (a
// solid hatch) is drawn on the road the program draws it, through the fill-polygon slot: the
// clip ends at the fill's bound and the area is filled row by row, within the pass's bound.
TEST_F(Tavelo, ATangledPlotFillIsDrawnWithinItsBound) {
  std::string plot = "IN;SP1;PA0,0;PM0;PD";
  std::mt19937 rng(3);
  for (int i = 0; i < 1000; ++i)
    plot += (i ? "," : "") + std::to_string(rng() % 10000) + "," + std::to_string(rng() % 10000);
  plot += ";PM2;FP;";
  int status = 0;
  TkDrawing* d = ConvertHpglFile(Write(plot).c_str(), nullptr, &status);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(tk_init(), 1);
  static uint64_t fills;
  fills = 0;
  tk_set_fill_polygon_callback([](const int16_t*, const int32_t*, TkUserData) { ++fills; });
  ASSERT_EQ(tk_display_open(d, nullptr, 1000, 1000, nullptr), 1);
  // The page's 250 mm square, whole in the view.
  TkViewDesc view{};
  view.direction[2] = 1;
  view.target[0] = view.target[1] = 125;
  view.target[3] = 1;
  view.up[1] = 1;
  view.width = view.height = 260;
  const int32_t rect[4] = {0, 0, 1000, 1000};
  ASSERT_EQ(tk_display_set_view(d, &view, rect), 1);
  ASSERT_EQ(regen_drawing(d), 1);
  EXPECT_EQ(tk_regen.fills_by_rows, 1u);
  EXPECT_EQ(regen_too_complex(), 0);
  EXPECT_GT(fills, 1000u);
  tk_display_close(d);
  tk_close_drawing(d);
  tk_shutdown();
}

std::string Word(const TkHandle& h) {
  std::string s;
  for (uint8_t b : h.bytes) s += std::to_string(b) + ".";
  return s;
}

TEST_F(Tavelo, ReadingWrappersWalkRewriteAndDeleteModelSpace) {
  CTavelo owner;
  ASSERT_NE(owner.Drawing(), nullptr);
  {
    // An empty model space has no first entity of any kind.
    CTLEntity none(&owner, nullptr, 0);
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(none.First(0));
    EXPECT_FALSE(none.IsValid());
  }
  CTLLayer page(&owner, "page 1", 0);
  ASSERT_TRUE(page.IsValid());
  const double a[3] = {0, 0, 0}, b[3] = {10, 5, 0};
  CTLLine line(&owner, a, b, &page.Handle(), 0x0000FF);  // red: colour 1
  CTLCircle circle(&owner, b, 3, nullptr, -1);
  const std::vector<HpglPoint> square = {{0, 0, 0}, {4, 0, 0}, {4, 0, 0}, {4, 4, 0},
                                         {4, 4, 0}, {0, 0, 0}};
  CTLHatch fill(&owner, square, nullptr, 0x00FFFF);  // yellow: colour 2
  CTLArc arc(&owner, a, 0, 1.5, 2, nullptr, -1);
  ASSERT_TRUE(line.IsValid() && circle.IsValid() && fill.IsValid() && arc.IsValid());
  const uint16_t hatch = tk_class_hatch(owner.Drawing());

  // What a walk of each kind meets, from the first entity on.
  const struct {
    uint16_t kind;
    std::string kinds;
  } walks[] = {
      {0, "1 3 " + std::to_string(hatch) + " 8 "},
      {TK_CIRCLE, "3 "},
      {TK_ARC, "8 "},
      {TK_TEXT, ""},
  };
  for (const auto& w : walks) {
    SCOPED_TRACE(w.kind);
    CTLEntity e(&owner, nullptr, w.kind);
    std::string kinds;
    for (bool found = e.IsValid(); found; found = e.FindNext(w.kind))
      kinds += std::to_string(e.Header().kind) + " ";
    EXPECT_EQ(kinds, w.kinds);
    EXPECT_FALSE(e.IsValid());
  }
  // A handle given wins over the kind; the hatch wrapper looks only for hatches.
  CTLCircle byHandle(&owner, &line.Handle());
  EXPECT_EQ(Word(byHandle.Handle()), Word(line.Handle()));
  EXPECT_EQ(byHandle.ColorIndex(), 1);
  EXPECT_EQ(byHandle.ColorRGB(), 0x0000FFu);
  CTLHatch firstHatch(&owner, nullptr);
  EXPECT_EQ(Word(firstHatch.Handle()), Word(fill.Handle()));
  EXPECT_EQ(firstHatch.ColorIndex(), 2);
  EXPECT_FALSE(firstHatch.FindNext(0));
  EXPECT_TRUE(firstHatch.First(TK_LINE));
  EXPECT_EQ(firstHatch.Header().kind, hatch);
  // Kinds the drawing does not hold.
  EXPECT_FALSE(CTLSpline(&owner, nullptr).IsValid());
  EXPECT_FALSE(CTLPLine(&owner, nullptr).IsValid());
  CTLRaster raster(&owner, nullptr);
  EXPECT_FALSE(raster.IsValid());
  EXPECT_EQ(raster.ImageFile(), "");

  // Rewrite the circle's colour, delete the line.
  CTLCircle c(&owner, &circle.Handle());
  ASSERT_NE(c.Data(), nullptr);
  c.Header().colour = 5;
  EXPECT_EQ(c.Update(), 1);
  EXPECT_EQ(CTLEntity(&owner, &circle.Handle(), 0).ColorIndex(), 5);
  CTLLine l(&owner, &line.Handle());
  EXPECT_EQ(l.Delete(), 1);
  EXPECT_FALSE(l.IsValid());
  EXPECT_EQ(l.Update(), 0);
  EXPECT_EQ(CTLEntity(&owner, nullptr, 0).Header().kind, TK_CIRCLE);
  EXPECT_FALSE(CTLLine(&owner, nullptr).IsValid());
  // An added wrapper holds no record to write back.
  EXPECT_EQ(arc.Update(), 0);

  // Layers: by handle, or the first layer ("0") without one.
  CTLLayer byLayerHandle(&owner, &page.Handle());
  EXPECT_EQ(Word(byLayerHandle.Handle()), Word(page.Handle()));
  EXPECT_EQ(byLayerHandle.ColorIndex(), 7);
  EXPECT_EQ(byLayerHandle.ColorRGB(), 0u);
  EXPECT_TRUE(byLayerHandle.IsOn());
  ASSERT_TRUE(tk_layer_set_state(owner.Drawing(), &page.Handle(), 0, 0, 0, 0));
  EXPECT_FALSE(CTLLayer(&owner, &page.Handle()).IsOn());
  EXPECT_EQ(CTLLayer(&owner, &page.Handle()).ColorRGB(), 0u);
  static TkLayerRecord first;
  ASSERT_TRUE(tk_layer_list_rewind(owner.Drawing()) && tk_layer_list_next(owner.Drawing(), &first));
  EXPECT_EQ(Word(CTLLayer(&owner, static_cast<const TkHandle*>(nullptr)).Handle()), Word(first.handle));
}

// A conversion stores its entities in the drawing's record pool: once it is over, the drawing
// stores records as any other again, and the pooled ones are rewritten, deleted and freed with
// the drawing like those of a loaded file (the sanitizers see any record freed the wrong way).
TEST_F(Tavelo, ConvertedEntitiesFromThePoolAreRewrittenAndDeleted) {
  int status = 0;
  TkDrawing* detached = ConvertHpglFile(
      Write("IN;SP1;PA0,0;PD400,0,400,400;PU;LBHi\x03;PM0;PD800,0,800,800;PM2;FP;").c_str(),
      nullptr, &status);
  ASSERT_NE(detached, nullptr);
  EXPECT_EQ(detached->loading, 0);
  tk_close_drawing(detached);

  CTavelo owner;
  ASSERT_NE(owner.Drawing(), nullptr);
  {
    TaveloHpglOutput out(&owner);
    const std::string plot = "IN;SP1;PA0,0;PD400,0,400,400;PU;PA0,0;CI100;";
    ASSERT_EQ(ConvertHpglBytes(reinterpret_cast<const uint8_t*>(plot.data()), plot.size(), out),
              kHpglConverted);
    EXPECT_EQ(owner.Drawing()->loading, 1);
  }
  EXPECT_EQ(owner.Drawing()->loading, 0);
  CTLLine first(&owner, nullptr);
  ASSERT_TRUE(first.IsValid());
  first.Header().colour = 5;
  EXPECT_EQ(first.Update(), 1);
  CTLCircle circle(&owner, nullptr);
  ASSERT_TRUE(circle.IsValid());
  EXPECT_EQ(circle.Delete(), 1);
  const double a[3] = {0, 0, 0}, b[3] = {1, 1, 0};
  EXPECT_TRUE(CTLLine(&owner, a, b, nullptr, -1).IsValid());
  std::string kinds;
  CTLEntity e(&owner, nullptr, 0);
  for (bool found = e.IsValid(); found; found = e.FindNext(0))
    kinds += std::to_string(e.Header().kind) + (e.ColorIndex() == 5 ? "* " : " ");
  EXPECT_EQ(kinds, "1* 1 1 ");
}

// What a style's extended data says: the registered application, the font name and the flags.
struct StyleXdata {
  std::string application, font;
  uint32_t flags = 0xFFFFFFFF;
};
StyleXdata ReadStyleXdata(const TkTextStyleRecord& style) {
  StyleXdata x;
  TkBlob* r = style.xdata ? blob_open_read(style.xdata) : nullptr;
  if (!r) return x;
  static TkXdataItem item;
  while (xdata_read_item(r, &item)) {
    if (item.code == 1001) x.application = Word(*reinterpret_cast<const TkHandle*>(item.value));
    if (item.code == 1000) x.font = reinterpret_cast<const char*>(item.value);
    if (item.code == 1071) std::memcpy(&x.flags, item.value, 4);
  }
  blob_close(r);
  return x;
}

// Texts with a font name take the TrueType style of that font, made once on first use (its
// flags those of the first text) and found again by its record name; a text without a font
// name keeps the drawing's default style. Bold and italic sit at the bits the text hook reads.
TEST_F(Tavelo, TextsTakeTheTrueTypeStyleOfTheirFont) {
  CTavelo owner;
  ASSERT_NE(owner.Drawing(), nullptr);
  TkDrawing* d = owner.Drawing();
  static TkAppIdRecord application;
  ASSERT_TRUE(tk_appid_rewind(d) && tk_appid_next(d, &application));
  const int32_t stylesBefore = tk_style_list_count(d);
  const double at[3] = {1, 2, 0};
  const struct {
    const char* font;
    int weight, italic;
    const char* style;  // "" for the default style
    uint32_t flags;     // of the style as stored
  } cases[] = {
      {"MS Gothic", 400, 0, "MS_GOTHIC", 0},
      {"Times New.Roman+", 700, 1, "TIMES_NEW_ROMAN_", kTaveloBoldFlag | kTaveloItalicFlag},
      {"ms gothic", 700, 1, "MS_GOTHIC", 0},  // the same style: made by the first text
      {"Courier", 400, 1, "COURIER", kTaveloItalicFlag},
      {"", 700, 1, "", 0},
  };
  static TkTextStyleRecord standard;
  ASSERT_TRUE(tk_style_list_rewind(d) && tk_style_list_next(d, &standard));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font);
    CTLText text(&owner, at, "A label", 2.5, c.font, 0.5, c.weight, c.italic, nullptr, -1);
    ASSERT_TRUE(text.IsValid());
    CTLText read(&owner, &text.Handle());
    ASSERT_NE(read.Data(), nullptr);
    EXPECT_DOUBLE_EQ(tk_data_get<double>(read.Data(), TK_TEXT_ATTRS), 2.5);
    EXPECT_DOUBLE_EQ(tk_data_get<double>(read.Data(), TK_TEXT_ATTRS + 8), 0.5);
    EXPECT_STREQ(tk_data_text(read.Data(), TK_TEXT_STRING), "A label");
    const TkHandle styleHandle = tk_data_get<TkHandle>(read.Data(), TK_TEXT_ATTRS + 56);
    static TkTextStyleRecord style;
    if (!*c.style) {
      // tk_init_entity's default style.
      CTLText plain(&owner, at, "x", 1, "", 0, 400, 0, nullptr, -1);
      CTLText plainRead(&owner, &plain.Handle());
      EXPECT_EQ(Word(styleHandle),
                Word(tk_data_get<TkHandle>(plainRead.Data(), TK_TEXT_ATTRS + 56)));
      if (tk_style_get(d, &styleHandle, &style)) {
        EXPECT_EQ(ReadStyleXdata(style).font, "");
      }
      continue;
    }
    ASSERT_TRUE(tk_style_get(d, &styleHandle, &style));
    EXPECT_STREQ(style.name, c.style);
    EXPECT_STREQ(style.font_file, "Arial.ttf");
    EXPECT_DOUBLE_EQ(style.width_factor, 1.0);
    EXPECT_DOUBLE_EQ(style.oblique_angle, 0.0);
    StyleXdata x = ReadStyleXdata(style);
    EXPECT_EQ(x.application, Word(application.handle));
    EXPECT_EQ(x.flags, c.flags);
    EXPECT_EQ(TaveloFlagsItalic(x.flags), (c.flags & kTaveloItalicFlag) != 0);
    EXPECT_EQ(TaveloFlagsBold(x.flags), (c.flags & kTaveloBoldFlag) != 0);
  }
  EXPECT_EQ(tk_style_list_count(d), stylesBefore + 3);

  // A plot file's labels share one style that names the font the converter gives them.
  int status = 0;
  TkDrawing* plot =
      ConvertHpglFile(Write("IN;SP1;PA0,0;LBOne\x03;LBTwo\x03;").c_str(), nullptr, &status);
  ASSERT_NE(plot, nullptr);
  TkHandle gothic{};
  ASSERT_TRUE(tk_style_find(plot, "MS_GOTHIC", &gothic));
  static TkTextStyleRecord style;
  ASSERT_TRUE(tk_style_get(plot, &gothic, &style));
  StyleXdata x = ReadStyleXdata(style);
  EXPECT_EQ(x.font, "MS Gothic");
  EXPECT_EQ(x.flags, 0u);
  TkHandle block{};
  ASSERT_TRUE(tk_find_record_by_name(plot, "*MODEL_SPACE", &block));
  TkList* list = tk_block_entity_list(plot, &block);
  static TkEntityHeader header;
  static TkEntityData data;
  int labels = 0;
  ASSERT_TRUE(entity_list_rewind(list));
  while (entity_list_next(list, &header, &data)) {
    if (header.kind != TK_TEXT) continue;
    ++labels;
    EXPECT_EQ(Word(tk_data_get<TkHandle>(&data, TK_TEXT_ATTRS + 56)), Word(gothic));
  }
  EXPECT_EQ(labels, 2);
  tk_close_drawing(plot);
}

TEST_F(Tavelo, NoDrawingForWhatIsNoPlotFile) {
  int status = 0;
  EXPECT_EQ(ConvertHpglFile(Write("just some words, nothing plotted").c_str(), nullptr, &status),
            nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ConvertHpglFile("/nonexistent/x.plt", nullptr, &status), nullptr);
  EXPECT_EQ(status, 12);
}

// A drawing saved to a file opens again through the path constructor with its entities and
// extents; entities added to it widen the loaded extents instead of replacing them. A file that
// does not load leaves the wrapper without a drawing. The directory gets its backslash.
TEST_F(Tavelo, DrawingOfAFileOpensWithItsEntitiesAndExtents) {
  ASSERT_EQ(tk_install_file_readers(), 1);
  const std::string path = ::testing::TempDir() + "tavelo_saved.dwg";
  paths_.push_back(path);
  {
    CTavelo made;
    ASSERT_NE(made.Drawing(), nullptr);
    const double a[3] = {10, 20, 0}, b[3] = {110, 70, 0};
    CTLLine line(&made, a, b, nullptr, 0xff);
    ASSERT_TRUE(line.IsValid());
    ASSERT_EQ(tk_save_drawing(made.Drawing(), path.c_str(), TK_FILE_DWG, TK_VERSION_AC1014, 0,
                              6, 1, 1),
              1);
  }
  CTavelo loaded(path, "C:\\shapes", 5, -7);
  ASSERT_NE(loaded.Drawing(), nullptr);
  EXPECT_EQ(loaded.Path(), path);
  EXPECT_EQ(loaded.Dir(), "C:\\shapes\\");
  EXPECT_EQ(loaded.OriginX(), 5);
  EXPECT_EQ(loaded.OriginY(), -7);
  CTLLine read(&loaded, nullptr);
  ASSERT_TRUE(read.IsValid());
  EXPECT_EQ(read.ColorIndex(), 1);
  const double c[3] = {50, 30, 0}, d[3] = {60, 40, 0};
  CTLLine inside(&loaded, c, d, nullptr, -1);
  ASSERT_TRUE(inside.IsValid());
  TkHeader* h = tk_get_header(loaded.Drawing());
  EXPECT_DOUBLE_EQ(h->extmin[0], 10);
  EXPECT_DOUBLE_EQ(h->extmax[0], 110);
  EXPECT_DOUBLE_EQ(h->extmax[1], 70);

  CTavelo missing("/nonexistent/none.dwg", "", 0, 0);
  EXPECT_EQ(missing.Drawing(), nullptr);
  CTavelo foreign(Write("no drawing at all"), "D:\\", 0, 0);
  EXPECT_EQ(foreign.Drawing(), nullptr);
  EXPECT_EQ(foreign.Dir(), "D:\\");
}

// An external reference is found under its own name, else by its file name beside the parent
// drawing, else at the path set for it; the caller substitutes an empty drawing otherwise.
TEST_F(Tavelo, ExternalReferencesAreLookedForBesideTheDrawingThenInTheMap) {
  static std::vector<std::string> present;
  present = {"C:/refs/own.dwg", "D:\\jobs\\beside.dwg", "D:\\jobs\\both.dwg",
             "E:\\both.dwg"};
  auto exists = [](const char* p) {
    for (const auto& q : present)
      if (q == p) return true;
    return false;
  };
  CTavelo drawing("", "", 0, 0);
  CTavelo parent("D:\\jobs\\parent.dwg", "", 0, 0);
  for (CTavelo* owner : {&drawing, &parent}) {
    owner->SetXrefPath("mapped", "F:\\elsewhere\\mapped.dwg");
    owner->SetXrefPath("E:\\both.dwg", "F:\\not.dwg");
  }
  const struct {
    CTavelo* owner;
    const char* name;
    const char* found;  // null: none
  } cases[] = {
      {&drawing, "C:/refs/own.dwg", "C:/refs/own.dwg"},
      {&parent, "C:/refs/own.dwg", "C:/refs/own.dwg"},
      {&parent, "X:\\old\\beside.dwg", "D:\\jobs\\beside.dwg"},
      {&parent, "old/beside.dwg", "D:\\jobs\\beside.dwg"},
      {&drawing, "X:\\old\\beside.dwg", nullptr},  // a new drawing has no directory
      {&parent, "E:\\both.dwg", "E:\\both.dwg"},      // its own path comes first
      {&parent, "mapped", "F:\\elsewhere\\mapped.dwg"},
      {&drawing, "mapped", "F:\\elsewhere\\mapped.dwg"},
      {&parent, "unknown.dwg", nullptr},
      {&parent, "", nullptr},
      {&parent, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    std::string found;
    EXPECT_EQ(c.owner->LocateXref(c.name, exists, &found), c.found != nullptr);
    if (c.found) {
      EXPECT_EQ(found, c.found);
    }
  }
}

// The toolkit over an allocator that counts bytes and keeps their peak; beyond a gigabyte it
// refuses, so that a conversion that runs away fails here instead of taking the machine.
struct ByteCount {
  size_t live = 0, peak = 0;
};
ByteCount g_bytes;

void* ByteAlloc(size_t n) {
  if (g_bytes.live + n > (size_t(1) << 30)) return nullptr;
  auto* p = static_cast<size_t*>(std::malloc(n + 16));
  if (!p) return nullptr;
  *p = n;
  g_bytes.live += n;
  g_bytes.peak = std::max(g_bytes.peak, g_bytes.live);
  return p + 2;
}
void ByteFree(void* q) {
  if (!q) return;
  size_t* p = static_cast<size_t*>(q) - 2;
  g_bytes.live -= *p;
  std::free(p);
}

class TaveloMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    g_bytes = ByteCount();
    TkHostLayer layer{};
    layer.alloc = ByteAlloc;
    layer.free = ByteFree;
    tk_set_host_layer(&layer);
    core_test::serve_init_data(core_test::builtin_init_data());
    uint16_t status = 0;
    ASSERT_EQ(tk_init_core(nullptr, 1, &status), 1) << "status " << status;
  }
  void TearDown() override {
    tk_shutdown_core();
    EXPECT_EQ(g_bytes.live, 0u) << "bytes left allocated";
    tk_set_host_layer(nullptr);
  }
};

// A 0.7 MB plot that fills one round polygon of 35,000 corners 100,000 times asks for over a
// megabyte of drawing a fill, more than 100 GB in all. It opens as a drawing of what it drew
// before it passed what a file of its size may ask for, says how much of the file that was, and
// the drawing never holds more than that allowance.
TEST_F(TaveloMemory, APlotThatFillsOnePolygonOverAndOverStopsWithinItsAllowance) {
  std::string plot = "IN;SP1;PA0,0;PM0;PD";
  const int corners = 35000;
  for (int i = 0; i < corners; ++i) {
    const double a = 6.283185307179586 * i / corners;
    plot += std::to_string(int(20000 + 15000 * std::cos(a))) + "," +
            std::to_string(int(20000 + 15000 * std::sin(a))) + (i + 1 < corners ? "," : ";");
  }
  plot += "PM2;";
  const size_t polygon = plot.size();
  for (int i = 0; i < 100000; ++i) plot += "FP;";
  const std::string path = ::testing::TempDir() + "tavelo_fill_again.plt";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(plot.data(), 1, plot.size(), f);
  std::fclose(f);

  const size_t before = g_bytes.live;
  g_bytes.peak = before;
  int status = 0;
  TkDrawing* d = ConvertHpglFile(path.c_str(), nullptr, &status);
  std::remove(path.c_str());
  ASSERT_NE(d, nullptr) << "what was drawn before the stop is kept";
  EXPECT_EQ(status, kHpglCutShort);
  const size_t peak = g_bytes.peak - before;
  EXPECT_LE(peak, HpglDrawingAllowance(plot.size()) + (4u << 20))
      << "peak " << peak << " bytes for a plot of " << plot.size();

  // The fill drawn before the stop is in the drawing, a whole polygon; the same fill again
  // paints nothing more and is left out.
  TkHandle block{};
  ASSERT_TRUE(tk_find_record_by_name(d, "*MODEL_SPACE", &block));
  TkList* list = tk_block_entity_list(d, &block);
  static TkEntityHeader header;
  static TkEntityData data;
  int hatches = 0;
  ASSERT_TRUE(entity_list_rewind(list));
  while (entity_list_next(list, &header, &data)) {
    ASSERT_EQ(header.kind, tk_class_hatch(d));
    ++hatches;
  }
  EXPECT_EQ(hatches, 1);

  // The report the program's drawing object takes tells the share of the file that was read:
  // past the polygon, short of the end.
  const DwgLoadReport report = DwgLoadReportFinish(d);
  EXPECT_GE(report.plot_percent_read, int(polygon * 100 / plot.size()));
  EXPECT_LT(report.plot_percent_read, 100);
  EXPECT_EQ(DwgPlotCutShortText(report, "read %1%"),
            CString(("read " + std::to_string(report.plot_percent_read) + "%").c_str()));
  tk_close_drawing(d);

  // The next plot converts whole and its report says nothing of the last one.
  const std::string small = ::testing::TempDir() + "tavelo_small.plt";
  f = std::fopen(small.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("IN;SP1;PA0,0;PD1000,0;", f);
  std::fclose(f);
  d = ConvertHpglFile(small.c_str(), nullptr, &status);
  std::remove(small.c_str());
  ASSERT_NE(d, nullptr);
  const DwgLoadReport whole = DwgLoadReportFinish(d);
  EXPECT_EQ(whole.plot_percent_read, -1);
  EXPECT_TRUE(DwgPlotCutShortText(whole, "read %1%").IsEmpty());
  EXPECT_TRUE(DwgLoadReportText(whole, "%1 left out", "mended", "damaged at byte %1").IsEmpty());
  tk_close_drawing(d);
}

}  // namespace
