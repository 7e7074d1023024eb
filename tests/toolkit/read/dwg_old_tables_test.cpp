// Table records of DWG files of AC1002 to AC1009: each table's fields per release, records the
// file marks deleted, counts that run past the record, block headers with their entities and
// anonymous names, dimension-style arrow blocks, and the chain of viewport-entity headers.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/toolkit/read/dwg_old_fixture.h"
#include "toolkit/core/load.h"
#include "toolkit/core/load_entities.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/symtab.h"
#include "toolkit/read/dwg_old_file.h"
#include "toolkit/read/dwg_old_tables.h"

namespace {

using namespace dwg_old_test;

// Builds small DWG files in memory, opens each as a drawing and compares the drawing's record
// lists with the values put into the file. The helpers write raw record bytes. File::build then
// pads records to their table's size, fills in the positions and, for AC1009, stamps the check
// bytes. Records refer to one another by the order in which they were pushed, or by block name or
// file position, so reordering a push can change what another record points to. One test goes
// below the load and drives the viewport-entity header reader itself, which needs the file open
// and the chain walked before the first header is read.
class OldTables : public OldDwg {};

// Copies the payload of each link in list order. The cast is unchecked, so Record must be the type
// the list really holds. Pointers inside a copied record still belong to the drawing and must be
// used before it is closed.
template <typename Record>
std::vector<Record> records_of(const TkList* list) {
  std::vector<Record> out;
  for (const TkLink* l = list_first(list); l; l = l->next)
    out.push_back(*static_cast<const Record*>(tk_link_data(l)));
  return out;
}

// Writes the count byte and the dashes separately, so a test can declare more dashes than it
// supplies or the reverse. Dash i has the length 0.5 + i, which shows from its value which one was
// read.
Bytes ltype(int16_t v, const std::string& name, uint8_t count, int dashes) {
  Bytes r = record_head(0, name, v);
  r.field("- -", 48).u8('A').u8(count).rd(1.0);
  for (int i = 0; i < dashes; ++i) r.rd(0.5 + i);
  return r;
}

TEST_F(OldTables, LayersLinetypesAndStyles) {
  File f(4);
  f.tables[LTYPE].push_back(ltype(4, "CONTINUOUS", 0, 0).b);
  f.tables[LTYPE].push_back(ltype(4, "DASHED", 2, 2).b);
  // The count byte 200 is -56 as a signed byte. Twelve real dashes stand behind it, so the
  // expected count of 0 comes from the sign and not from a lack of data.
  f.tables[LTYPE].push_back(ltype(4, "BROKEN", 200, 12).b);
  f.tables[LAYER].push_back(record_head(0, "0", 4).i16(7).u16(0).b);
  // The word after the colour is the linetype's index, counted from 0 in push order: 1 is DASHED.
  // The negative colour must come through with its sign.
  f.tables[LAYER].push_back(record_head(0, "OFF", 4).i16(-3).u16(1).b);
  // Flag 128 marks the record deleted. It stands last, so dropping it does not move the two layers
  // checked below.
  f.tables[LAYER].push_back(record_head(128, "GONE", 4).i16(1).u16(0).b);
  f.tables[STYLE].push_back(record_head(0, "STANDARD", 4).rd(0).rd(1).rd(0.25).u8(2).rd(0.2)
                                .field("txt", 64).field("big", 64).b);
  // Flag bit 1 is set here while the big-font field still holds a text, so the empty result below
  // shows that the flag decides and not the field.
  f.tables[STYLE].push_back(record_head(1, "SHAPES", 4).rd(0).rd(1).rd(0).u8(0).rd(0)
                                .field("ltypeshp", 64).field("ignored", 64).b);
  TkDrawing* d = load(f);
  ASSERT_NE(d, nullptr);

  auto layers = records_of<TkLayerRecord>(&d->layers);
  ASSERT_EQ(layers.size(), 2u) << "the deleted layer is passed over";
  EXPECT_STREQ(layers[1].name, "OFF");
  EXPECT_EQ(layers[1].color, -3);
  EXPECT_EQ(layers[1].xref_index, 0);
  // The file's index has become a handle in the loaded layer, so the check looks DASHED up by name
  // and compares handles.
  TkHandle dashed;
  ASSERT_TRUE(tk_ltype_find(d, "DASHED", &dashed));
  EXPECT_EQ(tk_handle_compare(&layers[1].linetype, &dashed), 0);

  TkLinetypeRecord lt;
  ASSERT_TRUE(tk_ltype_get(d, &dashed, &lt));
  EXPECT_EQ(lt.element_count, 2);
  EXPECT_EQ(lt.elements[1].length, 1.5);
  EXPECT_STREQ(lt.description, "- -");
  TkHandle broken;
  ASSERT_TRUE(tk_ltype_find(d, "BROKEN", &broken));
  ASSERT_TRUE(tk_ltype_get(d, &broken, &lt));
  EXPECT_EQ(lt.element_count, 0) << "an element count of 200 is negative";

  auto styles = records_of<TkTextStyleRecord>(&d->styles);
  ASSERT_EQ(styles.size(), 2u);
  EXPECT_EQ(styles[0].oblique_angle, 0.25);
  EXPECT_EQ(styles[0].generation_flags, 2);
  EXPECT_STREQ(styles[0].font_file, "txt");
  EXPECT_STREQ(styles[0].bigfont_file, "big");
  EXPECT_STREQ(styles[1].bigfont_file, "") << "flag bit 1 takes no big font";
  tk_close_drawing(d);
}

// Fifteen dashes at most, and never more than the record holds.
TEST_F(OldTables, DashCountsBeyondTheLimitOrTheRecord) {
  // The dashes start at byte 93: 35 of head, 48 of description, two single bytes and an 8-byte
  // length. The last 2 bytes are the check value. A record of 191 therefore has 96 bytes for
  // dashes, which is 12 of them; one of 100 has 5 bytes, which is none; one of 215 has room for
  // exactly 15. The case with a count of 3 shows that a count that fits is left alone.
  struct Case {
    uint16_t record_size;
    uint8_t count;
    int16_t expected;
  } const cases[] = {{93 + 15 * 8 + 2, 20, 15}, {191, 20, 12}, {191, 3, 3}, {100, 5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.record_size << " " << int(c.count));
    File f(4);
    // Overrides the usual 191 for this table; the builder pads or cuts the record to this size and
    // writes the same size into the table's descriptor.
    f.sizes[LTYPE] = c.record_size;
    Bytes r = ltype(4, "L", c.count, 15);
    r.b.resize(std::min<size_t>(r.b.size(), c.record_size));
    f.tables[LTYPE].push_back(r.b);
    TkDrawing* d = load(f);
    ASSERT_NE(d, nullptr);
    TkHandle h;
    TkLinetypeRecord lt;
    ASSERT_TRUE(tk_ltype_find(d, "L", &h));
    ASSERT_TRUE(tk_ltype_get(d, &h, &lt));
    EXPECT_EQ(lt.element_count, c.expected);
    if (c.expected == 15) {
      // The fifteenth dash was written as 0.5 + 14, so this value shows that the last one was read
      // whole and from its own place.
      EXPECT_EQ(lt.elements[14].length, 14.5);
    }
    tk_close_drawing(d);
  }
}

TEST_F(OldTables, ViewsUcssViewportsAndApplications) {
  // AC1004 has the short view record and neither UCS nor VPORT table, AC1006 adds both and the
  // longer view, and AC1009 adds the applications. The field checks below are split along the same
  // versions.
  for (int16_t v : {2, 3, 4}) {
    SCOPED_TRACE(release_texts[v]);
    File f(v);
    Bytes view = record_head(0, "V1", v);
    view.rd(10).rd(1).rd(2).rd(20).rd(0).rd(0).rd(1);
    // These fields take the AC1006 view from 89 to 149 bytes. For AC1004 they are not written, and
    // the checks at the end expect a lens length of 50 and zeros for target and twist instead.
    if (v >= 3) view.u16(0).rd(5).rd(6).rd(7).rd(35).rd(0.1).rd(0.2).rd(0.3).u16(3);
    f.tables[VIEW].push_back(view.b);
    if (v >= 3) {
      f.tables[UCS].push_back(
          record_head(0, "U1", v).rd(1).rd(2).rd(3).rd(0).rd(1).rd(0).rd(-1).rd(0).rd(0).b);
      // The order of the values is the record's layout. Most are 0 or 1, and the checked ones
      // differ from their neighbours, so a field read from the wrong offset shows up as a wrong
      // value.
      Bytes vp = record_head(0, "*ACTIVE", v);
      vp.rd(0).rd(0).rd(1).rd(1).rd(0).rd(0).rd(0).rd(0).rd(0).rd(1).rd(0).rd(9).rd(4).rd(5);
      vp.rd(1.5).rd(50).rd(0).rd(0);
      vp.i16(0).i16(100).i16(1).i16(3).i16(1).i16(1).i16(0).i16(0).rd(0.5);
      vp.rd(0).rd(0).rd(1).rd(1).rd(2).rd(2);
      f.tables[VPORT].push_back(vp.b);
    }
    if (v >= 4) {
      f.tables[APPID].push_back(record_head(0, "ACAD", v).b);
      // The same flag 128 that drops a layer or a block must leave an application in the list,
      // with the flag kept.
      f.tables[APPID].push_back(record_head(128, "KEPT", v).b);
    }
    TkDrawing* d = load(f);
    ASSERT_NE(d, nullptr);
    auto views = records_of<TkViewRecord>(&d->views);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].height, 10.0);
    EXPECT_EQ(views[0].center[1], 2.0);
    EXPECT_EQ(views[0].width, 20.0);
    EXPECT_EQ(views[0].direction[2], 1.0);
    if (v >= 3) {
      EXPECT_EQ(views[0].target[2], 7.0);
      EXPECT_EQ(views[0].lens_length, 35.0);
      EXPECT_EQ(views[0].back_clip, 0.3);
      EXPECT_EQ(views[0].view_mode, 3);
      auto ucss = records_of<TkUcsRecord>(&d->ucss);
      ASSERT_EQ(ucss.size(), 1u);
      EXPECT_EQ(ucss[0].origin[2], 3.0);
      EXPECT_EQ(ucss[0].y_axis[0], -1.0);
      auto vports = records_of<TkVportRecord>(&d->vports);
      ASSERT_EQ(vports.size(), 1u);
      EXPECT_EQ(vports[0].height, 9.0);
      EXPECT_EQ(vports[0].aspect_ratio, 1.5);
      EXPECT_EQ(vports[0].circle_zoom, 100);
      EXPECT_EQ(vports[0].ucs_icon, 3);
      EXPECT_EQ(vports[0].snap_angle, 0.5);
      EXPECT_EQ(vports[0].grid_spacing[1], 2.0);
    } else {
      EXPECT_EQ(views[0].lens_length, 50.0);
      EXPECT_EQ(views[0].target[0], 0.0);
      EXPECT_EQ(views[0].twist, 0.0);
    }
    if (v >= 4) {
      auto apps = records_of<TkAppIdRecord>(&d->appids);
      ASSERT_EQ(apps.size(), 2u) << "an application is never dropped";
      EXPECT_EQ(apps[1].flags, 128);
    }
    tk_close_drawing(d);
  }
}

// Makes a record with no layer, options or extra data. The kinds used here are 1 for a line, 3 for
// a circle, 12 for BLOCK and 13 for ENDBLK; bit 0x80 in the kind marks the record erased.
Entity simple(uint8_t kind, std::vector<uint8_t> body = {}) {
  Entity e;
  e.kind = kind;
  e.body = std::move(body);
  return e;
}

// Six doubles, the two end points with their z. With the 8-byte head a line record takes 56 bytes,
// or 58 in AC1009 with its check bytes; the sizes worked out in the tests below rest on this.
std::vector<uint8_t> line_body() {
  return Bytes().rd(0).rd(0).rd(0).rd(1).rd(1).rd(0).b;
}

TEST_F(OldTables, BlocksWithTheirEntitiesAndAnonymousNames) {
  File f(3);
  Block a;
  a.name = "DOOR";
  a.entities = {simple(12, Bytes().rd(0).rd(0).b), simple(1, line_body()),
                simple(1, line_body()), simple(13)};
  Block anon;
  anon.name = "*D";
  // The file holds only the stem "*D"; the load adds a number, which gives "*D1". Of the flags 1 |
  // 4 only the 1 is expected to remain in the loaded record.
  anon.flags = 1 | 4;  // anonymous; bit 4 means nothing before AC1009
  anon.entities = {simple(12, Bytes().rd(0).rd(0).b), simple(3, Bytes().rd(0).rd(0).rd(1).b),
                   simple(13)};
  Block gone;
  gone.name = "GONE";
  gone.flags = 128;
  gone.entities = {simple(12, Bytes().rd(0).rd(0).b), simple(13)};
  f.blocks = {a, anon, gone};
  TkDrawing* d = load(f);
  ASSERT_NE(d, nullptr);
  std::set<std::string> names;
  for (const TkLink* l = list_first(&d->blocks); l; l = l->next) {
    auto* b = static_cast<const TkBlockRecord*>(tk_link_data(l));
    names.insert(b->name);
    if (std::string(b->name) == "DOOR") {
      auto members = entities_of(b->entities);
      // The members include the BLOCK and ENDBLK records themselves, so two lines make four.
      ASSERT_EQ(members.size(), 4u);
      EXPECT_EQ(members[0].h.kind, TK_BLOCK);
      EXPECT_STREQ(tk_data_text(&members[0].data, 24), "DOOR");
      EXPECT_EQ(members[3].h.kind, TK_ENDBLK);
    }
    if (std::string(b->name) == "*D1") {
      EXPECT_EQ(b->flags, 1);
      auto members = entities_of(b->entities);
      ASSERT_EQ(members.size(), 3u);
      EXPECT_EQ(members[1].h.kind, TK_CIRCLE);
    }
  }
  // The two space blocks are in the drawing although the file defines neither. Comparing the whole
  // set also proves that GONE was dropped.
  EXPECT_EQ(names, (std::set<std::string>{"*Model_Space", "*Paper_Space", "DOOR", "*D1"}));
  tk_close_drawing(d);
}

// The look past a block's ENDBLK (for records the block lost) reads each byte after it a bounded
// number of times, however many erased records stand there: a walk that read on to the end of
// the block from every erased record read the file over and over.
TEST_F(OldTables, LookPastABlocksEndReadsEachByteABoundedNumberOfTimes) {
  // Two sizes are needed to tell linear from quadratic reading. An erased line takes 58 bytes, so
  // 2000 of them are about 116,000 bytes; reading on to the end from each one would cost about 116
  // million, roughly a thousand times the file, while the bound below allows four times.
  for (int erased : {200, 2000}) {
    SCOPED_TRACE(erased);
    File f(4);
    Block door;
    door.name = "DOOR";
    door.entities = {simple(12, Bytes().rd(0).rd(0).b), simple(1, line_body()), simple(13)};
    // The erased lines stand after ENDBLK but before the offset of NEXT, which is the stretch the
    // look past the end has to cover.
    for (int i = 0; i < erased; ++i) door.entities.push_back(simple(1 | 0x80, line_body()));
    Block next;
    next.name = "NEXT";
    next.entities = {simple(12, Bytes().rd(0).rd(0).b), simple(1, line_body()), simple(13)};
    f.blocks = {door, next};
    const std::vector<uint8_t> bytes = f.build();
    // The counter runs on across files, so only the difference over this one open counts.
    const uint64_t before = tk_file_bytes_read;
    TkDrawing* d = open_bytes(bytes);
    ASSERT_NE(d, nullptr) << "error " << tk_get_last_error();
    const uint64_t read = tk_file_bytes_read - before;
    uint32_t damaged_at = 0;
    EXPECT_EQ(tk_damage_position(d, &damaged_at), 0) << "erased records are no damage";
    std::map<std::string, size_t> sizes;
    for (const TkLink* l = list_first(&d->blocks); l; l = l->next) {
      auto* b = static_cast<const TkBlockRecord*>(tk_link_data(l));
      sizes[b->name] = entities_of(b->entities).size();
    }
    // Three members are BLOCK, one line and ENDBLK: none of the erased records may join the block.
    EXPECT_EQ(sizes["DOOR"], 3u);
    EXPECT_EQ(sizes["NEXT"], 3u);
    EXPECT_LE(read, 4 * bytes.size()) << read << " bytes read of a file of " << bytes.size();
    tk_close_drawing(d);
  }
}

// A block without its ENDBLK ends where the next block begins.
TEST_F(OldTables, BlockWithoutItsEnd) {
  File f(3);
  Block open;
  open.name = "OPEN";
  open.entities = {simple(12, Bytes().rd(0).rd(0).b), simple(1, line_body())};
  Block next;
  next.name = "NEXT";
  next.entities = {simple(12, Bytes().rd(0).rd(0).b), simple(3, Bytes().rd(0).rd(0).rd(1).b),
                   simple(13)};
  f.blocks = {open, next};
  TkDrawing* d = load(f);
  ASSERT_NE(d, nullptr);
  std::map<std::string, size_t> sizes;
  for (const TkLink* l = list_first(&d->blocks); l; l = l->next) {
    auto* b = static_cast<const TkBlockRecord*>(tk_link_data(l));
    sizes[b->name] = entities_of(b->entities).size();
  }
  // Two members, BLOCK and the line: no ENDBLK is made up, and the BLOCK of NEXT is not taken in.
  EXPECT_EQ(sizes["OPEN"], 2u);
  EXPECT_EQ(sizes["NEXT"], 3u);
  tk_close_drawing(d);
}

// Block records that all start at one run of records without an ENDBLK: each walk alone stays
// within the section, but together they read no more records than the section can hold (8 bytes
// each, and one more per walk), so the blocks cannot cost blocks times records.
TEST_F(OldTables, BlockWalksTogetherStayWithinTheSection) {
  File f(3);
  Block run;
  run.name = "RUN";
  run.entities = {simple(12, Bytes().rd(0).rd(0).b)};
  // The section is one BLOCK of 24 bytes and 40 lines of 56, 2264 bytes in all. At 8 bytes a
  // record that allows 283 records, plus one per walk.
  for (int i = 0; i < 40; ++i) run.entities.push_back(simple(1, line_body()));
  f.blocks = {run};
  // Sixty full walks of 41 records would read 2460, far over the bound, so some must be cut short.
  // Six need 246 and all fit.
  for (size_t records : {60u, 6u}) {
    SCOPED_TRACE(records);
    // Without this the second round would add its 6 records to the 60 of the first. Because the
    // table is not empty, the builder uses these records and makes none of its own for RUN.
    f.tables[BLOCK].clear();
    for (size_t i = 0; i < records; ++i) {
      Bytes r = record_head(0, "B" + std::to_string(i), 3);
      // Offset 0 in the block section for each record, with the same high bit the builder sets, so
      // that all of them start at the one run.
      r.u32(0x40000000u);
      f.tables[BLOCK].push_back(r.b);
    }
    std::vector<uint8_t> bytes = f.build();
    TkDrawing* d = open_bytes(bytes);
    ASSERT_NE(d, nullptr) << tk_get_last_error();
    size_t total = 0, full = 0;
    for (const TkLink* l = list_first(&d->blocks); l; l = l->next) {
      auto* b = static_cast<const TkBlockRecord*>(tk_link_data(l));
      if (b->name[0] != 'B') continue;
      size_t n = entities_of(b->entities).size();
      total += n;
      if (n == 41) ++full;
    }
    // This bound is looser than the section's own, since it divides the whole file by 8. With 60
    // records the file has 5794 bytes, which gives 724 + 60 = 784, still well below the 2460 of
    // unbounded walks.
    EXPECT_LE(total, bytes.size() / 8 + records);
    // Six walks of the run fit within the bound.
    EXPECT_EQ(full, records == 6 ? 6u : full);
    // The shared bound must not starve every block: at least one still gets the whole run.
    EXPECT_GE(full, 1u);
    tk_close_drawing(d);
  }
}

// AC1009 BLOCK entities carry the block's name and external-reference path.
TEST_F(OldTables, Ac1009BlockEntityNames) {
  File f(4);
  Block b;
  b.name = "X";
  b.entities = {simple(12, Bytes().rd(0).rd(0).text("C:\\REF.DWG").text("LONGNAME").b),
                simple(13)};
  // The option bits announce the two texts that follow the base point in the body; a text without
  // its bit, or a bit without its text, would put the record's contents out of step with its
  // options.
  b.entities[0].options = 2 | 4;
  f.blocks = {b};
  TkDrawing* d = load(f);
  ASSERT_NE(d, nullptr);
  const TkLink* l = list_first(&d->blocks);
  for (; l; l = l->next)
    if (std::string(static_cast<const TkBlockRecord*>(tk_link_data(l))->name) == "X") break;
  ASSERT_NE(l, nullptr);
  auto members = entities_of(static_cast<const TkBlockRecord*>(tk_link_data(l))->entities);
  ASSERT_EQ(members.size(), 2u);
  // The text comes from the entity and not from the table record, whose name is "X".
  EXPECT_STREQ(tk_data_text(&members[0].data, 24), "LONGNAME");
  EXPECT_STREQ(tk_data_text(&members[0].data, 536), "C:\\REF.DWG");
  tk_close_drawing(d);
}

TEST_F(OldTables, DimensionStylesFindTheirArrowBlocks) {
  File f(4);
  Block arrow;
  arrow.name = "ARROW";
  arrow.entities = {simple(12, Bytes().rd(0).rd(0).b), simple(13)};
  f.blocks = {arrow};
  Bytes r = record_head(0, "MINE", 4);
  // The doubles run from 1 to 15 and the flag bytes alternate 0 and 1, so reading one place off
  // changes each checked value. Checking the first and last double and the last flag covers both
  // ends of the runs.
  for (int i = 0; i < 15; ++i) r.rd(i + 1);
  for (int i = 0; i < 14; ++i) r.u8(uint8_t(i & 1));
  // The three 33-byte fields are the arrow block names: one that exists, one that names no block
  // and an empty one. The last two must end as null handles without failing the load.
  r.field("mm", 16).field("in", 16).field("ARROW", 33).field("NOSUCH", 33).field("", 33);
  r.i16(1).i16(2).i16(3).rd(1.5).rd(0.625);
  f.tables[DIMSTYLE].push_back(r.b);
  TkDrawing* d = load(f);
  ASSERT_NE(d, nullptr);
  auto styles = records_of<TkDimStyleRecord>(&d->dimstyles);
  ASSERT_EQ(styles.size(), 1u);
  const TkDimStyleRecord& s = styles[0];
  EXPECT_STREQ(s.name, "MINE");
  EXPECT_EQ(s.dimscale, 1.0);
  EXPECT_EQ(s.dimtvp, 15.0);
  EXPECT_EQ(s.dimtoh, 1);
  EXPECT_EQ(s.dimsoxd, 1);
  EXPECT_STREQ(s.dimpost, "mm");
  EXPECT_EQ(s.dimclrt, 3);
  EXPECT_EQ(s.dimgap, 0.625);
  TkHandle arrow_handle;
  ASSERT_TRUE(tk_find_record_by_name(d, "ARROW", &arrow_handle));
  EXPECT_EQ(tk_handle_compare(&s.dimblk, &arrow_handle), 0);
  EXPECT_TRUE(tk_handle_is_null(&s.dimblk1)) << "a name that names no block";
  EXPECT_TRUE(tk_handle_is_null(&s.dimblk2));
  tk_close_drawing(d);
}

// The head takes 35 bytes, so the position stands at byte 35 and the index of the next header at
// byte 39. With the check bytes the record is 43 long; the damage made further down relies on
// these offsets.
Bytes vpent(uint8_t flags, uint32_t position, uint16_t next) {
  return record_head(flags, "", 4).u32(position).u16(next);
}

// The header chain gives the VIEWPORT positions; each read numbers its viewport by them.
TEST_F(OldTables, ViewportEntityHeaders) {
  File f(4);
  // The chain starts at header 1 (position 500), goes on to 2 (600) and ends there because the
  // next index is 0. Header 3 is in use but outside the chain; header 4 repeats position 500
  // without flag bit 1; header 5 repeats 600 with flags 129.
  f.tables[VPENT] = {vpent(0, 0, 0).b,   vpent(1, 500, 2).b, vpent(1, 600, 0).b,
                     vpent(1, 900, 0).b, vpent(0, 500, 0).b, vpent(129, 600, 0).b};
  f.set_i16(1589, 1);
  std::vector<uint8_t> bytes = f.build();
  TkDrawing* d = open_bytes(bytes);
  ASSERT_NE(d, nullptr) << tk_get_last_error();
  d->file = file_open("mem.dwg");  // the load closed it; the headers are read with it open
  ASSERT_NE(d->file, nullptr);
  // Walks the chain and keeps its positions in the reader state. It must come before the reads
  // below, which look their numbers up there.
  ASSERT_EQ(dwg_old_begin_vpent_headers(d), 1);
  auto* s = static_cast<DwgOldState*>(d->reader_state);
  ASSERT_EQ(s->vpent_kept, 2);
  EXPECT_EQ(s->vpent_positions[1], 600u);
  // A header's number is the place of its position in the chain, from 1: 500 gives 1 and 600 gives
  // 2. Position 900 is not in the chain and gives -1. Without flag bit 1 the number is 0 even for
  // a known position, while bit 128 in 129 changes nothing.
  const int16_t numbers[] = {0, 1, 2, -1, 0, 2};
  for (int i = 0; i < 6; ++i) {
    TkViewportEntityHeader h;
    ASSERT_EQ(dwg_old_read_vpent_header(d, &h), 1) << i;
    // Each read moves on to the next record, and the last of the six reports the end itself,
    // before the failing seventh read.
    EXPECT_EQ(h.viewport_number, numbers[i]) << i;
    EXPECT_EQ(h.end, i == 5 ? 1 : 0) << i;
  }
  TkViewportEntityHeader past;
  EXPECT_EQ(dwg_old_read_vpent_header(d, &past), 0) << "no seventh record";

  // A chain that names a header beyond 2000 is damage.
  static int16_t heard = 0;
  // A lambda without captures can still use a static variable, which is why the code heard is kept
  // in one.
  tk_state->error_callback = [](int16_t code) { heard = code; };
  // The second walk changes the reader state, so a copy is put back before the drawing is closed.
  DwgOldState saved = *s;
  // Starts the walk at header 2, the record whose next index is overwritten just below.
  s->first_vpent_header = 2;
  file_close(d->file);
  bytes[s->tables[DWG_OLD_VPENT].position + 2 * 43 + 39] = 0xD1;
  bytes[s->tables[DWG_OLD_VPENT].position + 2 * 43 + 40] = 0x07;  // 2001
  load_test::mem_files["mem.dwg"] = bytes;
  d->file = file_open("mem.dwg");
  EXPECT_EQ(dwg_old_begin_vpent_headers(d), 0);
  EXPECT_EQ(heard, 6);
  *s = saved;
  file_close(d->file);
  // The file has just been closed, so the drawing must not go into its own closing with the old
  // pointer.
  d->file = nullptr;
  tk_close_drawing(d);
}

}  // namespace

namespace {

using namespace dwg_old_test;

// The load numbers the paper-space viewports through the headers: each header names its
// VIEWPORT by file position.
TEST_F(OldTables, ViewportsNumberedThroughTheirHeaders) {
  // Both viewports carry the same number in their body, 7 in this test, so the 1 and 2 expected at
  // the end can only come from the headers.
  auto viewport = [](int16_t number) {
    Entity e;
    e.kind = 24;
    e.extra = true;
    e.extra_flags = 2 | 4;
    e.xdata = Bytes().u8(1).u16(0).u8(70).i16(16).b;
    e.body = Bytes().u16(1).rd(5).rd(5).rd(0).rd(10).rd(8).i16(number).b;
    return e;
  };
  File f(4);
  f.entities = {viewport(7), viewport(7)};
  f.tables[APPID].push_back(record_head(0, "ACAD", 4).b);
  // Where the two VIEWPORT records will stand: right behind the header and its sentinel.
  const uint32_t first = 1743;
  // A viewport record takes 63 bytes here: 8 of head, 1 of extra flags, 8 of extended data with
  // its length, 44 of body and 2 of check value. The second therefore stands at 1743 + 63 = 1806.
  // Measuring the built record keeps this right if the lambda changes.
  const uint32_t second = first + uint32_t(entity_record(f.entities[0], 4).size());
  // The chain names the second viewport first, so numbering by order in the file would give the
  // opposite result.
  f.tables[VPENT] = {vpent(0, 0, 0).b, vpent(1, second, 2).b, vpent(1, first, 0).b};
  f.set_i16(1589, 1);
  TkDrawing* d = load(f);
  ASSERT_NE(d, nullptr);
  auto paper = entities_of(&d->paper_entities);
  ASSERT_EQ(paper.size(), 2u);
  EXPECT_EQ(tk_data_get<int16_t>(&paper[0].data, TK_VIEWPORT_NUMBER), 2);
  EXPECT_EQ(tk_data_get<int16_t>(&paper[1].data, TK_VIEWPORT_NUMBER), 1);
  tk_close_drawing(d);
}

}  // namespace
