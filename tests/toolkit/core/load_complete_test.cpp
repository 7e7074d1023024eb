// Tests of what completes a drawing: the layout objects of new AC1015 drawings and of upgraded
// loads, header references by name, the load's kind selection and skipped entities, extended-data
// references, older VIEWPORT settings moved out of extended data, dictionary variables, the
// TrueType glyph bridge and the work buffers freed at close.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core_support.h"
#include "load_support.h"
#include "toolkit/core/blob.h"
#include "toolkit/core/dim_lookup.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/entity_layout.h"
#include "toolkit/core/entity_list.h"
#include "toolkit/core/group_desc.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/layout.h"
#include "toolkit/core/load_complete.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/object.h"
#include "toolkit/core/display_block.h"
#include "toolkit/core/truetype.h"

namespace {

using namespace load_test;

// Creates drawings from nothing or loads them through fake readers, then looks up their records,
// objects and entities by handle to see what the toolkit added or resolved. A Script describes
// what the readers deliver, and open() sets its version, installs the readers and runs the load.
// The readers' logs, such as calls, given_handles and entity_handles, describe the load that was
// run, so they are read before the next one. Several tests also set hooks and switches in
// tk_state, which outlives a drawing. Tear-down fails a test that leaves a file open.
class CompleteTest : public core_test::StartedToolkit {
 protected:
  void SetUp() override {
    StartedToolkit::SetUp();
    use_memory_files(core_test::counting_alloc, core_test::counting_free);
    mem_files.clear();
    open_files.clear();
  }
  void TearDown() override {
    EXPECT_TRUE(open_files.empty());
    StartedToolkit::TearDown();
  }
  TkDrawing* open(Script s, int16_t version, bool dwg = false, int16_t upgrade = 0,
                  uint8_t load_mode = 1) {
    // The file holds just enough to pass as DWG or DXF; its contents come from the fake readers.
    // That is why the DWG head can say AC1009 whatever version is asked for.
    std::string head = dwg ? "AC1009" : "  0\nSECTION\n";
    mem_files["drawing"] = std::vector<uint8_t>(4000, ' ');
    std::copy(head.begin(), head.end(), mem_files["drawing"].begin());
    // The script was passed by value, so the caller's copy keeps its own version and can be used
    // for several loads.
    s.version = version;
    install_fake_readers(s);
    return tk_open_drawing("drawing", load_mode, upgrade);
  }
};

std::vector<std::string> entry_names(TkDrawing* d, const TkHandle& dictionary) {
  std::vector<std::string> names;
  TkObjectHeader h;
  TkObjectData data;
  // A handle that leads nowhere or to another type of object gives an empty result, the same as an
  // empty dictionary does.
  if (!tk_object_get(d, &dictionary, &h, &data) || h.type != TK_OBJ_DICTIONARY) return names;
  TkBlob* r = blob_open_read(data.dictionary.entries);
  static TkDictEntry e;
  // Stops at the recorded entry count or at the first failed read, whichever comes first, and
  // keeps the stored order.
  for (uint32_t i = 0; r && i < data.dictionary.entry_count && tk_dict_entry_read(r, &e); ++i)
    names.push_back(e.name);
  if (r) blob_close(r);
  return names;
}

std::vector<uint16_t> kinds_of(TkList* list) {
  std::vector<uint16_t> out;
  // The walk uses the list's own read position, so it starts with a rewind and leaves that
  // position at the end.
  entity_list_rewind(list);
  TkEntityHeader h;
  static TkEntityData data;
  while (entity_list_next(list, &h, &data)) out.push_back(h.kind);
  return out;
}

// ---- Layout objects ----

TEST_F(CompleteTest, NewAc1015DrawingHasItsLayoutsAndOlderOnesNone) {
  TkDrawing* d = tk_new_drawing(nullptr, nullptr, 0, TK_VERSION_AC1015);
  ASSERT_NE(d, nullptr) << tk_get_last_error();
  EXPECT_EQ(entry_names(d, d->layout_dictionary), (std::vector<std::string>{"Layout1", "Model"}));
  std::vector<std::string> named = entry_names(d, d->named_objects);
  // Must hold before the next check, which steps four entries back from the end. Only those last
  // four are compared; what stands before them is left open.
  ASSERT_GE(named.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(named.end() - 4, named.end()),
            (std::vector<std::string>{"ACAD_LAYOUT", "ACAD_PLOTSETTINGS", "ACAD_PLOTSTYLENAME",
                                      "ACAD_WIPEOUT_VARS"}));
  EXPECT_EQ(entry_names(d, d->plotstyle_dictionary), std::vector<std::string>{})
      << "the plot-style dictionary keeps its entries as group items";
  TkHandle layer0;
  ASSERT_EQ(tk_layer_find(d, "0", &layer0), 1);
  TkLayerRecord layer;
  ASSERT_EQ(tk_layer_get(d, &layer0, &layer), 1);
  EXPECT_FALSE(tk_handle_is_null(&layer.plot_style));
  TkObjectHeader h;
  TkObjectData data;
  // Follows the link from layer 0 to its plot style: the handle has to lead to a stored object,
  // not merely be non-null.
  ASSERT_EQ(tk_object_get(d, &layer.plot_style, &h, &data), 1);
  EXPECT_EQ(h.type, tk_class_placeholder(d)) << "layer 0 plots with the Normal placeholder";
  TkBlockRecord model;
  ASSERT_EQ(tk_block_get(d, &d->fixed[TK_FIXED_MODEL_SPACE], &model), 1);
  // From the model-space block to its layout object, and from there back to the layout dictionary
  // as owner, so both directions of the link are covered.
  ASSERT_EQ(tk_object_get(d, &model.layout, &h, &data), 1);
  EXPECT_EQ(h.type, tk_class_layout(d));
  EXPECT_EQ(h.reactor_count, 1u);
  EXPECT_EQ(tk_handle_compare(&h.owner, &d->layout_dictionary), 0);
  tk_close_drawing(d);

  d = tk_new_drawing(nullptr, nullptr, 0, TK_VERSION_AC1014);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(tk_handle_is_null(&d->layout_dictionary));
  EXPECT_EQ(entry_names(d, d->named_objects),
            (std::vector<std::string>{"ACAD_GROUP", "ACAD_MLINESTYLE"}));
  tk_close_drawing(d);
}

TEST_F(CompleteTest, LayoutObjectsTakeTheTemplateHandles) {
  std::vector<TkHandle> handles(TK_TEMPLATE_HANDLES);
  // Each handle carries its own template position, 0x20 + i, so the last byte of a handle in the
  // drawing tells which slot it was taken from.
  for (int i = 0; i < TK_TEMPLATE_HANDLES; ++i) handles[i].bytes[7] = static_cast<uint8_t>(0x20 + i);
  TkDrawing* d = tk_new_drawing(handles.data(), nullptr, 0, TK_VERSION_AC1015);
  ASSERT_NE(d, nullptr) << tk_get_last_error();
  EXPECT_EQ(d->layout_dictionary.bytes[7], 0x20 + TK_TEMPLATE_LAYOUT_DICTIONARY);
  EXPECT_EQ(d->plotstyle_dictionary.bytes[7], 0x20 + TK_TEMPLATE_PLOTSTYLE_DICTIONARY);
  EXPECT_EQ(d->plotsettings_dictionary.bytes[7], 0x20 + TK_TEMPLATE_PLOTSETTINGS_DICTIONARY);
  EXPECT_EQ(d->named_objects.bytes[7], 0x20 + TK_TEMPLATE_DEFAULT_OBJECTS);
  // The slots end at 0x20 + TK_TEMPLATE_HANDLES - 1, so the seed has to be the next value for
  // later handles not to collide with them.
  EXPECT_EQ(d->seed.bytes[7], 0x20 + TK_TEMPLATE_HANDLES);
  tk_close_drawing(d);
}

TEST_F(CompleteTest, FailedAllocationsInANewAc1015DrawingLeaveNothing) {
  for (long fail = 0;; ++fail) {
    // The call counter keeps running between rounds, so the failing call is set relative to it:
    // fail = 0 hits the first allocation of this attempt, fail = 1 the second.
    core_test::counts.fail_at = core_test::counts.calls + fail;
    long live = core_test::counts.live;
    TkDrawing* d = tk_new_drawing(nullptr, nullptr, 0, TK_VERSION_AC1015);
    core_test::counts.fail_at = -1;
    // The first success means that fail lies beyond the last allocation of the creation. Closing
    // must then bring the live count back to the same baseline that the failed rounds are held to.
    if (d) {
      tk_close_drawing(d);
      EXPECT_EQ(core_test::counts.live, live);
      break;
    }
    ASSERT_EQ(core_test::counts.live, live) << "allocation " << fail;
  }
}

struct UpgradeCase {
  const char* what;
  int16_t version;
  int16_t upgrade;
  // Whether the load has to end with a layout dictionary. An AC1015 script without layouts gets
  // none even when upgrading is asked for, since only older versions are upgraded.
  bool layouts;
};

TEST_F(CompleteTest, UpgradeGivesOlderLoadsTheLayoutsOnce) {
  const UpgradeCase cases[] = {
      {"AC1014 upgraded", TK_VERSION_AC1014, 1, true},
      {"AC1014 as it is", TK_VERSION_AC1014, 0, false},
      {"AC1015 upgraded", TK_VERSION_AC1015, 1, false},
      {"AC1009 upgraded", TK_VERSION_AC1009, 1, true},
  };
  for (const UpgradeCase& c : cases) {
    SCOPED_TRACE(c.what);
    Script s;
    // The AC1009 case is given no objects at all, and the upgrade still has to produce a
    // dictionary with both layouts.
    if (c.version >= TK_VERSION_AC1012) s.objects = {TK_OBJ_DICTIONARY};
    TkDrawing* d = open(s, c.version, false, c.upgrade);
    ASSERT_NE(d, nullptr) << tk_get_last_error();
    EXPECT_EQ(!tk_handle_is_null(&d->layout_dictionary), c.layouts);
    if (c.layouts) {
      EXPECT_EQ(entry_names(d, d->layout_dictionary),
                (std::vector<std::string>{"Layout1", "Model"}));
    }
    tk_close_drawing(d);
  }
}

// Newer DXF gives the space blocks' record handles in the BLOCK_RECORD table, which the loader
// reads through the DXF set directly; the DWG set has no such pass.
TEST_F(CompleteTest, SpaceBlocksTakeTheirBlockRecordHandles) {
  Script s;
  // Model space is spelled differently in the two tables, so the match has to ignore case. The
  // block keeps the spelling of its own table, as the name check below shows.
  s.names[S_BLOCK_HEADER] = {"*Model_Space", "*Paper_Space", "DOOR"};
  s.names[S_BLOCK_RECORD] = {"DOOR", "*Paper_Space", "*MODEL_SPACE", "LATER"};
  TkDrawing* d = open(s, TK_VERSION_AC1015);
  ASSERT_NE(d, nullptr) << tk_get_last_error();
  const uint64_t model = given_handles[{S_BLOCK_RECORD, "*MODEL_SPACE"}];
  const uint64_t paper = given_handles[{S_BLOCK_RECORD, "*Paper_Space"}];
  // Indexing the map creates a zero entry when the reader never gave out such a handle, so zero
  // here would mean that the record was not read.
  ASSERT_NE(model, 0u);
  EXPECT_EQ(d->fixed[TK_FIXED_MODEL_SPACE].bytes[7], model & 0xFF);
  EXPECT_EQ(d->fixed[TK_FIXED_PAPER_SPACE].bytes[7], paper & 0xFF);
  // The first pass stops when both are found; the second reads a record per block.
  std::vector<int> reads_per_pass;
  // Each seek to the table opens a new pass, and the record reads after it count towards that
  // pass.
  for (const Call& c : calls) {
    if (c.slot == S_SEEK_BLOCK_RECORDS) reads_per_pass.push_back(0);
    if (c.slot == S_BLOCK_RECORD && !reads_per_pass.empty()) ++reads_per_pass.back();
  }
  // The first pass finds paper space second and model space third and stops there. The second is
  // limited by the three blocks, so LATER, the fourth record, is read in neither.
  EXPECT_EQ(reads_per_pass, (std::vector<int>{3, 3})) << "no more than there are blocks";
  TkBlockRecord b;
  ASSERT_EQ(tk_block_get(d, &d->fixed[TK_FIXED_MODEL_SPACE], &b), 1);
  EXPECT_STREQ(b.name, "*Model_Space");

  // A block whose BLOCK did not name its record is keyed by the record's handle, which is what
  // the entities and objects that belong to it name.
  TkHandle door{}, as_read{};
  // Spreads the number over the handle with the lowest byte last: 0x1A2 gives bytes[7] = 0xA2 and
  // bytes[6] = 0x01. The condition tests i before lowering it, so the body sees 7 down to 0.
  for (uint64_t v = given_handles[{S_BLOCK_RECORD, "DOOR"}], i = 8; i-- > 0; v >>= 8)
    door.bytes[i] = static_cast<uint8_t>(v);
  for (uint64_t v = given_handles[{S_BLOCK_HEADER, "DOOR"}], i = 8; i-- > 0; v >>= 8)
    as_read.bytes[i] = static_cast<uint8_t>(v);
  // If both handles were equal, the failed lookup of the old one below could not be told from a
  // lost block.
  ASSERT_NE(tk_handle_compare(&door, &as_read), 0);
  ASSERT_EQ(tk_block_get(d, &door, &b), 1);
  EXPECT_STREQ(b.name, "DOOR");
  EXPECT_EQ(tk_block_get(d, &as_read, &b), 0) << "the handle it was read with is given up";
  TkHandle found;
  ASSERT_EQ(tk_find_record_by_name(d, "door", &found), 1);
  EXPECT_EQ(tk_handle_compare(&found, &door), 0);
  tk_close_drawing(d);

  // A record the table's control object does not own lies behind the table, whatever its name.
  Script past = s;
  past.names[S_BLOCK_RECORD] = {"DOOR", "*MODEL_SPACE", "*Paper_Space"};
  // Two records share owner 1 and the third has 0x77. Model space therefore takes its record's
  // handle, while paper space must not end up with the one that the reader gave for its record.
  past.block_record_owners = {{"DOOR", 1}, {"*MODEL_SPACE", 1}, {"*Paper_Space", 0x77}};
  d = open(past, TK_VERSION_AC1015);
  ASSERT_NE(d, nullptr) << tk_get_last_error();
  EXPECT_EQ(d->fixed[TK_FIXED_MODEL_SPACE].bytes[7],
            (given_handles[{S_BLOCK_RECORD, "*MODEL_SPACE"}] & 0xFF));
  EXPECT_NE(d->fixed[TK_FIXED_PAPER_SPACE].bytes[7],
            (given_handles[{S_BLOCK_RECORD, "*Paper_Space"}] & 0xFF));
  tk_close_drawing(d);

  d = open(s, TK_VERSION_AC1014, true);  // DWG: no BLOCK_RECORD pass
  ASSERT_NE(d, nullptr) << tk_get_last_error();
  // Uses count because indexing would insert the very entry whose absence is being checked.
  EXPECT_EQ(given_handles.count({S_BLOCK_RECORD, "DOOR"}), 0u);
  tk_close_drawing(d);
}

// ---- Paper-space viewports ----

// A DWG drawing from AC1012 on numbers its paper-space VIEWPORTs in their order, the first (the
// sheet) 1 and always on; whether another is on its header says up to AC1014 (the headers here
// say off) and its status flags from AC1015 on (clear here: on). Each is written back with its
// list entry.
TEST_F(CompleteTest, PaperSpaceViewportsAreNumberedInTheirOrder) {
  Script s;
  FakeEntity viewport;
  viewport.kind = TK_VIEWPORT;
  viewport.flags = 1;  // paper space
  FakeEntity line;
  line.kind = TK_LINE;
  s.entities = {viewport, line, viewport, viewport};
  // The first number is the entity's place in the script, with -1 for none. Entity 2 comes before
  // entity 0 here, so numbering by header order instead of entity order would fail.
  s.vpent_headers = {{2, 1, false}, {0, 2, false}, {-1, 3, false}, {3, 4, true}};
  for (int16_t version : {TK_VERSION_AC1014, TK_VERSION_AC1015}) {
    SCOPED_TRACE(version);
    TkDrawing* d = open(s, version, true);
    ASSERT_NE(d, nullptr) << tk_get_last_error();
    ASSERT_EQ(entity_handles.size(), 4u);
    struct Expect {
      // The place in the script, not among the viewports. Entity 1 is a LINE and takes no number,
      // so entities 0, 2 and 3 become viewports 1, 2 and 3.
      size_t entity;
      int16_t number;
      bool on;
    } const expected[] = {{0, 1, true}, {2, 2, version == TK_VERSION_AC1015},
                          {3, 3, true}};  // its header is deleted: nothing says it is off
    static TkEntityData data;
    for (const Expect& e : expected) {
      TkEntityHeader h;
      ASSERT_EQ(
          tk_get_entity_by_handle(d, &d->paper_entities, &entity_handles[e.entity], &h, &data), 1);
      EXPECT_EQ(tk_data_get<int16_t>(&data, TK_VIEWPORT_NUMBER), e.number);
      EXPECT_EQ(tk_data_get<int16_t>(&data, TK_VIEWPORT_STATUS) != 0, e.on) << e.number;
    }
    // Collects the handles in list order, to show that the list has one entry for each VIEWPORT
    // and starts with the sheet.
    std::vector<TkHandle> order;
    for (const TkLink* l = list_first(&d->pspace_viewports); l; l = l->next)
      order.push_back(static_cast<const TkPspaceViewport*>(tk_link_data(l))->handle);
    ASSERT_EQ(order.size(), 3u) << "one entry per VIEWPORT";
    EXPECT_EQ(tk_handle_compare(&order[0], &entity_handles[0]), 0) << "viewport 1 first";
    // The LINE has no paper-space flag, so only the three VIEWPORTs are in this list.
    EXPECT_EQ(list_count(&d->paper_entities), 3);
    tk_close_drawing(d);
  }

  // DXF has no viewport-entity headers: its VIEWPORTs keep the numbers the file gives.
  TkDrawing* d = open(s, TK_VERSION_AC1015);
  ASSERT_NE(d, nullptr) << tk_get_last_error();
  for (const Call& c : calls) EXPECT_NE(c.slot, S_BEGIN_VPENT_HEADERS);
  tk_close_drawing(d);
}

// The viewport the file was saved in (the drawing's current viewport entity header, which its
// VIEWPORT names in its list value) goes last in the paper-space viewport list, made afresh; the
// sheet's viewport keeps the front, and a header no VIEWPORT names changes nothing.
TEST_F(CompleteTest, CurrentViewportGoesLast) {
  Script s;
  s.entities.resize(3);
  for (size_t i = 0; i < 3; ++i) {
    s.entities[i].kind = TK_VIEWPORT;
    s.entities[i].flags = 1;  // paper space
    // Entities 0, 1 and 2 get the list values 0x51, 0x52 and 0x53. A current header of 0x52
    // therefore means entity 1, which moves behind entity 2 and gives the order 0, 2, 1.
    s.entities[i].handles[TK_VIEWPORT_LIST_VALUE] = 0x51 + i;
  }
  s.vpent_headers = {{0, 1, false}, {1, 2, false}, {2, 3, false}};
  const struct {
    // In the other rows the order stays as it was: 0x53 is last already, 0x51 is the sheet, and
    // 0x99 and 0 match no entity.
    uint64_t current;
    std::vector<size_t> order;  // the entities in list order
  } cases[] = {
      {0x52, {0, 2, 1}},
      {0x53, {0, 1, 2}},
      {0x51, {0, 1, 2}},  // the sheet
      {0x99, {0, 1, 2}},  // names no VIEWPORT
      {0, {0, 1, 2}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.current);
    s.current_vpent_header = k.current;
    TkDrawing* d = open(s, TK_VERSION_AC1015, true);
    ASSERT_NE(d, nullptr) << tk_get_last_error();
    std::vector<size_t> order;
    for (const TkLink* l = list_first(&d->pspace_viewports); l; l = l->next) {
      const auto* v = static_cast<const TkPspaceViewport*>(tk_link_data(l));
      // Turns the handle back into the entity's place in the script, so that orders can be
      // compared as small numbers.
      for (size_t i = 0; i < entity_handles.size(); ++i)
        if (tk_handle_compare(&v->handle, &entity_handles[i]) == 0) order.push_back(i);
      // The entry leads to its own VIEWPORT.
      TkEntityHeader h;
      static TkEntityData data;
      // Unpacks the entity through the entry's own pointer. An entry moved to the end with its
      // neighbour's pointer or list value would keep the right order and fail here.
      ASSERT_EQ(entity_unpack(v->stored, &h, &data, nullptr, nullptr), 1);
      EXPECT_EQ(tk_handle_compare(&h.handle, &v->handle), 0);
      EXPECT_EQ(std::memcmp(v->value, data.bytes + TK_VIEWPORT_LIST_VALUE, 8), 0);
    }
    EXPECT_EQ(order, k.order);
    tk_close_drawing(d);
  }
}

// ---- Header references ----

TEST_F(CompleteTest, HeaderNamesBecomeHandles) {
  Script s;
  s.names[S_DIMSTYLE] = {"Arch"};
  // What happens to a name without a record depends on the reference: a layer or multiline style
  // is created, a linetype falls back to by block, and *UNNAMED gives a null handle. A text style
  // named in lower case has to find the existing Standard.
  s.header_names = {{TK_HNV_CLAYER, "Walls"},     {TK_HNV_CELTYPE, "Dashed"},
                    {TK_HNV_DIMSTYLE, "*UNNAMED"}, {TK_HNV_TEXTSTYLE, "standard"},
                    {TK_HNV_CMLSTYLE, "Double"}};
  TkDrawing* d = open(s, TK_VERSION_AC1014);
  ASSERT_NE(d, nullptr) << tk_get_last_error();
  const TkHandle* refs = d->header->name_handles;
  TkHandle walls, standard;
  ASSERT_EQ(tk_layer_find(d, "Walls", &walls), 1) << "the current layer is made";
  EXPECT_EQ(tk_handle_compare(&refs[TK_HNV_CLAYER], &walls), 0);
  EXPECT_EQ(tk_handle_compare(&refs[TK_HNV_CELTYPE], &d->byblock_linetype), 0)
      << "an unknown current linetype draws by block";
  EXPECT_TRUE(tk_handle_is_null(&refs[TK_HNV_DIMSTYLE]));
  ASSERT_EQ(tk_style_find(d, "Standard", &standard), 1);
  EXPECT_EQ(tk_handle_compare(&refs[TK_HNV_TEXTSTYLE], &standard), 0);
  EXPECT_EQ(tk_handle_compare(&refs[TK_HNV_DIMTXSTY], &standard), 0) << "empty: Standard";
  // An empty name is no error. Here it leaves the reference null, whereas the empty dimension text
  // style above falls back to Standard.
  EXPECT_TRUE(tk_handle_is_null(&refs[TK_HNV_UCSNAME]));
  TkObjectHeader h;
  TkObjectData data;
  ASSERT_EQ(tk_object_get(d, &refs[TK_HNV_CMLSTYLE], &h, &data), 1) << "the style is made";
  EXPECT_EQ(h.type, TK_OBJ_MLINESTYLE);
  EXPECT_STREQ(data.mlinestyle.name, "Double");
  tk_close_drawing(d);
}

// Stands in for the arrow builder: it takes a new handle for ARCHTICK without making a block, and
// returns 0 for any other name, meaning that nothing was built.
int16_t build_arrow(TkDrawing* d, const char* name, TkHandle* out) {
  return std::string(name) == "ARCHTICK" ? tk_next_handle(d, nullptr, 0, out) : 0;
}

TEST_F(CompleteTest, ArrowNamesFindTheirBlocksOrGetOneBuilt) {
  Script s;
  s.names[S_BLOCK_HEADER] = {"_DOT"};
  mem_files.clear();
  TkDrawing* d = tk_new_drawing(nullptr, nullptr, 0, TK_VERSION_AC1014);
  ASSERT_NE(d, nullptr);
  // The drawing is new, not loaded, so it is marked as DXF by hand before the arrow names are
  // written into its header.
  d->is_dxf = 1;
  std::snprintf(d->header->dimblk, sizeof d->header->dimblk, "ARCHTICK");
  std::snprintf(d->header->dimblk1, sizeof d->header->dimblk1, "*MODEL_SPACE");
  std::snprintf(d->header->dimblk2, sizeof d->header->dimblk2, "NOSUCH");
  tk_state->arrow_block_create = build_arrow;
  // The builder is installed but switched off, so only names of existing blocks can be resolved in
  // the first round, such as *MODEL_SPACE for DIMBLK1.
  tk_state->create_arrows = 0;
  ASSERT_EQ(tk_resolve_header_references(d, d->header), 1);
  EXPECT_TRUE(tk_handle_is_null(&d->header->arrow_blocks[TK_ARROW_DIMBLK])) << "switch off";
  EXPECT_EQ(tk_handle_compare(&d->header->arrow_blocks[TK_ARROW_DIMBLK1],
                              &d->fixed[TK_FIXED_MODEL_SPACE]),
            0);
  tk_state->create_arrows = 1;
  // Resolves the same header a second time, so the names must have survived the first round. The
  // builder refuses NOSUCH, which leaves that reference null without failing the call.
  ASSERT_EQ(tk_resolve_header_references(d, d->header), 1);
  EXPECT_FALSE(tk_handle_is_null(&d->header->arrow_blocks[TK_ARROW_DIMBLK])) << "built";
  EXPECT_TRUE(tk_handle_is_null(&d->header->arrow_blocks[TK_ARROW_DIMBLK2]));
  EXPECT_TRUE(tk_handle_is_null(&d->header->arrow_blocks[TK_ARROW_DIMLDRBLK])) << "empty name";
  // Hook and switch belong to tk_state, not to the drawing, so closing the drawing would not put
  // them back.
  tk_state->arrow_block_create = nullptr;
  tk_state->create_arrows = 0;
  tk_close_drawing(d);
}

// ---- Entity loading hooks ----

int read_hook_calls = 0;
// The hook gets no context argument, so it counts in a global that the test sets to 0 beforehand.
void read_hook(TkEntityHeader*, TkEntityData*) { ++read_hook_calls; }

TEST_F(CompleteTest, KindSelectionSkippedEntitiesAndTheReadHook) {
  Script s;
  for (uint16_t kind : {TK_LINE, TK_CIRCLE, TK_ARC, TK_LINE}) {
    FakeEntity e;
    e.kind = kind;
    s.entities.push_back(e);
  }
  read_hook_calls = 0;
  tk_state->entity_read_hook = read_hook;
  TkDrawing* d = open(s, TK_VERSION_AC1014);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(kinds_of(&d->model_entities),
            (std::vector<uint16_t>{TK_LINE, TK_CIRCLE, TK_ARC, TK_LINE}));
  // One call for each of the four entities, the repeated LINE included.
  EXPECT_EQ(read_hook_calls, 4);
  tk_close_drawing(d);
  tk_state->entity_read_hook = nullptr;

  // Now the reader itself skips circles. The load must carry on with the entity behind the skipped
  // one and not end there.
  s.skipped_kinds = {TK_CIRCLE};
  d = open(s, TK_VERSION_AC1014);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(kinds_of(&d->model_entities), (std::vector<uint16_t>{TK_LINE, TK_ARC, TK_LINE}));
  tk_close_drawing(d);

  s.skipped_kinds.clear();
  // The table has one entry per kind. It is cleared first so that ARC is the only kind selected.
  std::memset(tk_state->kind_selection, 0, sizeof tk_state->kind_selection);
  tk_state->kind_selection[TK_ARC] = 1;
  // The last argument is load mode 2, which applies the selection: of LINE, CIRCLE, ARC and LINE
  // only the ARC is stored.
  d = open(s, TK_VERSION_AC1014, false, 0, 2);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(kinds_of(&d->model_entities), (std::vector<uint16_t>{TK_ARC}));
  tk_close_drawing(d);
  std::memset(tk_state->kind_selection, 0, sizeof tk_state->kind_selection);
}

// ---- Extended-data references ----

TkXdataItem item(uint16_t code, const void* value = nullptr, uint16_t length = 0) {
  // With a value but no length, 8 bytes are copied as a handle and the stored length stays 0, so
  // such a value must have 8 readable bytes. Without a value the item stays zeroed.
  TkXdataItem it{};
  it.code = code;
  it.length = length;
  if (value) std::memcpy(it.value, value, length ? length : 8);
  return it;
}

TkBlob* xdata_of(std::vector<TkXdataItem> items) {
  TkBlob* stored = blob_alloc(TK_BLOB_CHUNK_SIZE);
  // The writer is separate from the stored blob and has to be closed before the blob is used. The
  // caller then owns the blob, to free it or hand it to an entity.
  TkBlob* w = blob_create(stored);
  for (TkXdataItem& it : items) xdata_append_item(w, &it);
  blob_close_write(w);
  return stored;
}

std::vector<TkXdataItem> items_of(TkBlob* blob) {
  std::vector<TkXdataItem> out;
  // An entity without extended data has a null blob, which reads as no items.
  if (!blob) return out;
  TkBlob* r = blob_open_read(blob);
  TkXdataItem it;
  while (xdata_read_item(r, &it)) out.push_back(it);
  blob_close(r);
  return out;
}

TEST_F(CompleteTest, ExtendedDataReferencesBecomeHandles) {
  TkDrawing* d = tk_new_drawing(nullptr, nullptr, 0, TK_VERSION_AC1014);
  ASSERT_NE(d, nullptr);
  TkHandle acad, layer0;
  ASSERT_EQ(tk_appid_find(d, "ACAD", &acad), 1);
  ASSERT_EQ(tk_layer_find(d, "0", &layer0), 1);
  // Used as a handle that belongs to nothing in the drawing.
  const TkHandle unknown{{0, 0, 0, 0, 0, 0, 0x7F, 0x7F}};

  struct Case {
    const char* what;
    uint8_t is_dxf;
    int16_t version;
    // The raw bytes for the two older DWG rows, holding a table position: 0 is the first record
    // and 9 lies past the end. The DXF rows leave them empty because their handles are known only
    // at run time.
    uint8_t app[8];
    uint8_t layer[8];
    TkHandle want_app, want_layer;
  } const cases[] = {
      {"older DWG by position", 0, TK_VERSION_AC1009, {0}, {0}, acad, layer0},
      {"older DWG past the table", 0, TK_VERSION_AC1009, {9}, {9}, {}, {}},
      {"DXF handle kept", 1, TK_VERSION_AC1014, {}, {}, acad, layer0},
      {"handle of nothing", 1, TK_VERSION_AC1014, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One drawing serves all the cases; just its format and version are changed, since they decide
    // how the stored references are read.
    d->is_dxf = c.is_dxf;
    d->version = c.version;
    uint8_t app[8], layer[8];
    std::memcpy(app, c.app, 8);
    std::memcpy(layer, c.layer, 8);
    if (c.is_dxf) {
      // A null expected handle means that the reference must not resolve, so the unknown handle is
      // put into the data for it.
      const TkHandle& a = tk_handle_is_null(&c.want_app) ? unknown : acad;
      const TkHandle& l = tk_handle_is_null(&c.want_layer) ? unknown : layer0;
      std::memcpy(app, a.bytes, 8);
      std::memcpy(layer, l.bytes, 8);
    }
    int16_t word = 7;
    // The integer between the two references has to come through unchanged.
    TkBlob* xdata = xdata_of({item(1001, app), item(1070, &word, 2), item(1003, layer)});
    // Collecting notes which items need work, here the 1001 and the 1003 but not the 1070, so the
    // count is 2. Resolving then rewrites them inside the same blob, which must stay alive until
    // then.
    ASSERT_EQ(tk_collect_xdata_fixups(d, xdata), 1);
    EXPECT_EQ(d->xdata_fixup_count, 2);
    ASSERT_EQ(tk_resolve_xdata_fixups(d), 1);
    EXPECT_EQ(d->xdata_fixups, nullptr);
    std::vector<TkXdataItem> items = items_of(xdata);
    ASSERT_EQ(items.size(), 3u);
    // A reference that was not found is overwritten with a null handle, so neither the old
    // position nor the unknown handle may remain.
    EXPECT_EQ(std::memcmp(items[0].value, c.want_app.bytes, 8), 0);
    EXPECT_EQ(std::memcmp(items[1].value, &word, 2), 0);
    EXPECT_EQ(std::memcmp(items[2].value, c.want_layer.bytes, 8), 0);
    blob_free(xdata);
  }
  tk_close_drawing(d);
}

// An AC1009 VIEWPORT keeps its view in the extended data of "ACAD"; the settings move into the
// entity and only the other applications' items stay.
TEST_F(CompleteTest, OlderViewportSettingsLeaveTheExtendedData) {
  TkDrawing* d = tk_new_drawing(nullptr, nullptr, 0, TK_VERSION_AC1014);
  ASSERT_NE(d, nullptr);
  // Set after creation, so that the AC1014 drawing with its tables is treated as an older one from
  // here on.
  d->version = TK_VERSION_AC1009;
  TkHandle acad, layer0;
  ASSERT_EQ(tk_appid_find(d, "ACAD", &acad), 1);
  ASSERT_EQ(tk_layer_find(d, "0", &layer0), 1);
  TkHandle other{{0, 0, 0, 0, 0, 0, 0, 0x66}};
  int16_t keep = 42;
  double target[3] = {1, 2, 3}, direction[3] = {1e-14, 0, 1};
  // Another application's items come first, then those of ACAD. In the 1002 items a 0 byte opens a
  // group and a 1 byte closes it, so the settings sit in an outer pair and the layers in an inner
  // one.
  std::vector<TkXdataItem> items = {item(1001, other.bytes), item(1070, &keep, 2),
                                    item(1001, acad.bytes), item(1000, "MVIEW", 5),
                                    item(1002, "\0", 1),    item(1070, &keep, 2),
                                    item(1010, target, 24), item(1010, direction, 24)};
  // The settings carry no names and many share a code, so their order alone tells them apart.
  // Moving or dropping one item shifts the meaning of those after it.
  for (double v : {0.5, 10.0, 3.0, 4.0, 50.0, 0.0, 0.0}) items.push_back(item(1040, &v, 8));
  int16_t status = 1, zoom = 100, on = 1, off = 0, two = 2;
  items.push_back(item(1070, &status, 2));
  items.push_back(item(1070, &zoom, 2));
  for (int16_t* v : {&on, &off, &off, &off, &off}) items.push_back(item(1070, v, 2));
  items.push_back(item(1070, &two, 2));
  for (double v : {0.0, 0.0, 0.0, 1.0, 1.0, 2.0, 2.0}) items.push_back(item(1040, &v, 8));
  items.push_back(item(1070, &on, 2));
  items.push_back(item(1002, "\0", 1));
  // The single layer reference in the inner group, which is why the layer count checked below is
  // 1.
  items.push_back(item(1003, layer0.bytes));
  items.push_back(item(1002, "\1", 1));
  items.push_back(item(1002, "\1", 1));

  TkEntityHeader h{};
  h.kind = TK_VIEWPORT;
  static TkEntityData data;
  tk_init_entity(d, &h, &data);
  h.handle.bytes[7] = 0xA0;
  h.flags |= 1;
  // The entity takes the blob along into the drawing, so this test does not free it.
  h.xdata = xdata_of(items);
  ASSERT_EQ(tk_add_entity(d, &d->paper_entities, &h, &data), 1) << tk_get_last_error();
  EXPECT_EQ(tk_has_viewport_entities(d), 1);

  ASSERT_EQ(tk_viewport_settings_from_xdata(d), 1);
  TkEntityHeader got{};
  // Reads the entity again by its handle, because the conversion changes the stored copy and not
  // the header and data held here.
  ASSERT_EQ(tk_get_entity_by_handle(d, &d->paper_entities, &h.handle, &got, &data), 1);
  // The offset comes from the group table, not from a fixed number. The direction is three
  // doubles, so its z value lies 16 bytes further on.
  const TkGroupDesc* dir = tk_entity_group_find(TK_VIEWPORT, 16);
  ASSERT_NE(dir, nullptr);
  EXPECT_EQ(tk_data_get<double>(&data, dir->offset), 0.0) << "below 1e-13 becomes 0";
  EXPECT_EQ(tk_data_get<double>(&data, dir->offset + 16), 1.0);
  // The whole value is compared, 0x2881, so a bit set by mistake fails as much as a missing one.
  EXPECT_EQ(tk_data_get<int32_t>(&data, tk_entity_group_find(TK_VIEWPORT, 90)->offset),
            1 | 0x80 | 0x2000 | 0x800);
  EXPECT_EQ(tk_data_get<uint32_t>(&data, TK_VIEWPORT_LAYER_COUNT), 1u);
  std::vector<TkXdataItem> left = items_of(got.xdata);
  // What remains is the other application's 1001 and its 1070. The 1001 item that named ACAD has
  // to go together with its settings.
  ASSERT_EQ(left.size(), 2u) << "only the other application's items stay";
  EXPECT_EQ(left[0].code, 1001);
  EXPECT_EQ(std::memcmp(left[0].value, other.bytes, 8), 0);
  tk_close_drawing(d);
}

// ---- Dictionary variables ----

// Both readers give a dictionary variable's value as the text of its record.
TEST_F(CompleteTest, DictionaryVariablesReadAsIntegers) {
  struct Var {
    const char* name;
    const char* text;
  } const vars[] = {
      {"XCLIPFRAME", "1"}, {"LONGCODE", "-42"}, {"WORDY", "many"},
      {"EMPTY", ""},       {"HUGE", "99999999999"},
  };
  struct Expect {
    const char* name;
    // The default 5 differs from every number stored above, so a fallback cannot be mistaken for a
    // value that was read.
    int32_t value;  // with the default 5
    const char* what;
  } const expected[] = {
      {"xclipframe", 1, "names compare without case"},
      {"LONGCODE", -42, "a negative number"},
      {"WORDY", 5, "not a number"},
      {"ABSENT", 5, "no such variable"},
      {"EMPTY", 5, "an empty text"},
      {"HUGE", 5, "beyond 32 bits"},
  };
  TkDrawing* d = tk_new_drawing(nullptr, nullptr, 0, TK_VERSION_AC1015);
  ASSERT_NE(d, nullptr);
  // Filled while the variables are added, because an entry needs the handle of an object that
  // already has one.
  std::vector<TkDictEntry> entries;
  for (const Var& v : vars) {
    TkObjectHeader h{};
    TkObjectData data;
    h.type = tk_class_dictionaryvar(d);
    tk_init_object(d, &h, &data);
    ASSERT_EQ(tk_next_handle(d, nullptr, 0, &h.handle), 1);
    // Stored as text, so the integer comes from parsing at lookup. 99999999999 is above 2147483647
    // and has to give the default, not a truncated number.
    std::snprintf(data.dictionaryvar.value, sizeof data.dictionaryvar.value, "%s", v.text);
    ASSERT_EQ(tk_object_add(d, &h, &data), 1);
    TkDictEntry e{};
    std::snprintf(e.name, sizeof e.name, "%s", v.name);
    e.object = h.handle;
    entries.push_back(e);
  }
  TkObjectHeader h{};
  TkObjectData data;
  h.type = TK_OBJ_DICTIONARY;
  tk_init_object(d, &h, &data);
  ASSERT_EQ(tk_next_handle(d, nullptr, 0, &h.handle), 1);
  data.dictionary.entries = blob_alloc(TK_BLOB_CHUNK_SIZE);
  TkBlob* w = blob_create(data.dictionary.entries);
  for (const TkDictEntry& e : entries) tk_dict_entry_write(w, &e);
  blob_close_write(w);
  // Must agree with what was written to the blob: readers such as entry_names stop at this count,
  // so a lower one would hide entries.
  data.dictionary.entry_count = static_cast<uint32_t>(entries.size());
  ASSERT_EQ(tk_object_add(d, &h, &data), 1);
  for (const Expect& e : expected)
    EXPECT_EQ(tk_get_dictionary_var(d, e.name, 5), e.value) << e.name << ": " << e.what;
  tk_close_drawing(d);
}

// ---- TrueType glyphs and work buffers ----

struct GlyphRun {
  // Counts the drawing calls of one glyph. The output callbacks reach it through their untyped
  // target pointer.
  int lines = 0;
  int fills = 0;
};

int16_t square_glyph(int16_t, const double*, const TkTrueTypeFontSpec*, TkTrueTypeGlyph* g,
                     TkUserData) {
  g->advance = 2.5;
  g->contour_count = 1;
  // The arrays and the contour are allocated here and not released by the test; TK_GLYPH_FREE in
  // the flags leaves that to the toolkit.
  g->contours = static_cast<TkBlob**>(mem_alloc(sizeof(TkBlob*)));
  g->segment_counts = static_cast<int32_t*>(mem_alloc(sizeof(int32_t)));
  g->contours[0] = blob_alloc(TK_BLOB_CHUNK_SIZE);
  TkBlob* w = blob_create(g->contours[0]);
  // Each segment is given by both of its end points: (0,0) to (1,0), (1,0) to (1,3), and (1,3) to
  // (-1,0). That makes 12 numbers for a segment count of 3.
  const double points[] = {0, 0, 1, 0, 1, 0, 1, 3, 1, 3, -1, 0};
  blob_write(w, points, sizeof points);
  blob_close_write(w);
  g->segment_counts[0] = 3;
  g->flags = TK_GLYPH_OUTLINE | TK_GLYPH_FREE;
  return 0;
}

TEST_F(CompleteTest, TrueTypeGlyphsAdvanceMeasureAndDraw) {
  TkDrawing* d = tk_new_drawing(nullptr, nullptr, 0, TK_VERSION_AC1014);
  ASSERT_NE(d, nullptr);
  GlyphRun run;
  TkGlyphOutput out{};
  // The callbacks are plain function pointers and cannot capture run, so they get it as their
  // first argument, set through out.target.
  out.line = [](void* t, TkDrawing*, const double*, const double*) {
    ++static_cast<GlyphRun*>(t)->lines;
  };
  out.fill = [](void* t, TkDrawing*, const TkTrueTypeGlyph*) {
    ++static_cast<GlyphRun*>(t)->fills;
  };
  out.target = &run;
  double advance = 1.0;
  const double origin[2] = {0, 0};
  TkTrueTypeFontSpec font{};
  EXPECT_EQ(tk_truetype_glyph_bridge(&advance, 'A', origin, &font, d, &out, nullptr, 1), nullptr);
  EXPECT_EQ(advance, 1.0) << "no callback: no glyph, no advance";

  ASSERT_EQ(tk_init(), 1);  // the display block holds the callback
  tk_set_draw_truetype_text_callback(square_glyph);
  // Starts inside out, with minima at 1e9 and maxima at -1e9, so that the first point replaces all
  // four values.
  double box[4] = {1e9, 1e9, -1e9, -1e9};
  EXPECT_EQ(tk_truetype_glyph_bridge(&advance, 'A', origin, &font, d, &out, box, 1), &advance);
  // The glyph's advance is added to the 1.0 already there: 1.0 + 2.5 = 3.5.
  EXPECT_EQ(advance, 3.5);
  // One line per segment and no fill, because the glyph is flagged as an outline. The box then
  // reaches from x = -1 up to y = 3, the extremes of the third segment.
  EXPECT_EQ(run.lines, 3);
  EXPECT_EQ(run.fills, 0);
  EXPECT_EQ(box[0], -1.0);
  EXPECT_EQ(box[3], 3.0);
  tk_shutdown();

  // Two slots that are not neighbours are filled, so a close that stopped after the first buffer
  // it found would leave the other one behind.
  d->work_buffers[3] = mem_alloc(64);
  d->work_buffers[11] = mem_alloc(8);
  tk_close_drawing(d);  // the teardown finds nothing left
}

}  // namespace
