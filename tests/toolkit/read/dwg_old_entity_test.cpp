// Entity records of DWG files of AC1002 to AC1009, built by hand per kind and release and read
// through the open road: common fields by flag bits, kind fields by option bits, the erased
// bit, doubles that are not numbers, linetype 255, refused kinds, extended data, and damaged
// records: one whose length holds is passed over and counted, one whose length cannot be right
// ends the walk; neither is read past.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/toolkit/read/dwg_old_fixture.h"
#include "toolkit/core/blob.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/load.h"
#include "toolkit/core/object.h"
#include "toolkit/core/symtab.h"

namespace {

using namespace dwg_old_test;

// Two doubles, 16 bytes: a point as it stands in a record that carries no z for it. With z it
// takes 24 bytes, and a case that picks the wrong helper shifts every field behind the point.
Bytes xy(double x, double y) { return Bytes().rd(x).rd(y); }
Bytes xyz(double x, double y, double z) { return Bytes().rd(x).rd(y).rd(z); }

// `flags` announces the fields in `common`: 1 a colour byte, 2 a linetype, 4 an elevation before
// AC1009, 8 a thickness, 32 a handle. 128 on an INSERT says that attributes follow. `options`
// announces the fields of the kind itself, so its bits mean different things from kind to kind.
// Nothing here checks that the bits and the bytes agree; each case must keep them in step.
Entity make(uint8_t kind, std::vector<uint8_t> body, uint16_t options = 0, uint8_t flags = 0,
            std::vector<uint8_t> common = {}) {
  Entity e;
  e.kind = kind;
  e.body = std::move(body);
  e.options = options;
  e.flags = flags;
  e.common = std::move(common);
  return e;
}

// The offset counts bytes in the toolkit's unpacked entity data, not in the file's record. A LINE
// there holds six doubles, so its second z is at 5 * 8 = 40 even when the record had no z.
double get_d(const Unpacked& u, size_t at) { return tk_data_get<double>(&u.data, at); }
int16_t get_i16(const Unpacked& u, size_t at) { return tk_data_get<int16_t>(&u.data, at); }

using Lists = std::vector<Unpacked>;
// One or more records, the release they are written for and what the load must make of them.
// `version` is the number the fixture's File takes: 0 for AC1002, 2 for AC1004, 3 for AC1006 and 4
// for AC1009.
struct EntityCase {
  const char* what;
  int16_t version;
  std::vector<Entity> entities;
  std::function<void(TkDrawing*, const Lists& model, const Lists& paper)> check;
};

// Joins the parts without padding, so their order is the order of the fields in the record.
std::vector<uint8_t> cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.raw(p.b);
  return all.b;
}

std::vector<EntityCase> entity_cases() {
  std::vector<EntityCase> c;
  c.push_back({"an erased LINE is passed over, the next one read", 4,
               {[] {
                  Entity e = make(1, cat({xyz(9, 9, 9), xyz(9, 9, 9)}));
                  // 0x81 is kind 1, a LINE, with the high bit set that marks a record as erased.
                  // The coordinates of 9 would show in the checks below if it were read after all.
                  e.kind = 0x81;
                  return e;
                }(),
                make(1, cat({xyz(1, 2, 3), xyz(4, 5, 6)}))},
               [](TkDrawing*, const Lists& m, const Lists&) {
                 ASSERT_EQ(m.size(), 1u);
                 EXPECT_EQ(m[0].h.kind, TK_LINE);
                 EXPECT_EQ(get_d(m[0], 0), 1.0);
                 EXPECT_EQ(get_d(m[0], 40), 6.0);
               }});
  // The same flag bit works differently by release. Here it brings an elevation of 5.0 in the
  // common fields, which becomes the z of both points; the AC1009 case after this one has no such
  // double.
  c.push_back({"an AC1004 LINE with flags bit 4 takes the elevation as both z", 2,
               {make(1, cat({xy(1, 2), xy(3, 4)}), 0, 4, Bytes().rd(5.0).b)},
               [](TkDrawing*, const Lists& m, const Lists&) {
                 ASSERT_EQ(m.size(), 1u);
                 EXPECT_EQ(get_d(m[0], 16), 5.0);
                 EXPECT_EQ(get_d(m[0], 40), 5.0);
               }});
  c.push_back({"an AC1009 LINE with flags bit 4 has no z at all", 4,
               {make(1, cat({xy(1, 2), xy(3, 4)}), 0, 4)},
               [](TkDrawing*, const Lists& m, const Lists&) {
                 ASSERT_EQ(m.size(), 1u);
                 EXPECT_EQ(get_d(m[0], 16), 0.0);
                 // The second x follows directly on the first y. A reader that expected a z would
                 // take this 3.0 for it and put the 4.0 here.
                 EXPECT_EQ(get_d(m[0], 24), 3.0);
               }});
  // The common bytes stand in the order colour, thickness. A colour of 200 is above 127, so it
  // also shows that the byte is read unsigned.
  c.push_back({"colour byte 200 is colour 200, no colour flag is 256; thickness", 3,
               {make(1, cat({xyz(0, 0, 0), xyz(1, 1, 0)}), 0, 1 | 8, Bytes().u8(200).rd(2.5).b),
                make(1, cat({xyz(0, 0, 0), xyz(1, 1, 0)}))},
               [](TkDrawing*, const Lists& m, const Lists&) {
                 ASSERT_EQ(m.size(), 2u);
                 EXPECT_EQ(m[0].h.colour, 200);
                 EXPECT_EQ(m[0].h.thickness, 2.5);
                 EXPECT_EQ(m[1].h.colour, 256);
               }});
  c.push_back({"an AC1004 linetype byte of 255 is BYBLOCK, none is BYLAYER", 2,
               {make(1, cat({xy(0, 0), xy(1, 1)}), 0, 2, Bytes().u8(255).b),
                make(1, cat({xy(0, 0), xy(1, 1)}))},
               [](TkDrawing* d, const Lists& m, const Lists&) {
                 ASSERT_EQ(m.size(), 2u);
                 EXPECT_EQ(tk_handle_compare(&m[0].h.linetype, &d->byblock_linetype), 0);
                 EXPECT_EQ(tk_handle_compare(&m[1].h.linetype, &d->bylayer_linetype), 0);
               }});
  // From AC1009 on the cases write the linetype as 16 bits, with 32766 in the place that the
  // single byte 255 has in AC1004.
  c.push_back({"an AC1009 linetype of 32766 is BYBLOCK", 4,
               {make(1, cat({xyz(0, 0, 0), xyz(1, 1, 0)}), 0, 2, Bytes().u16(32766).b)},
               [](TkDrawing* d, const Lists& m, const Lists&) {
                 ASSERT_EQ(m.size(), 1u);
                 EXPECT_EQ(tk_handle_compare(&m[0].h.linetype, &d->byblock_linetype), 0);
               }});
  c.push_back({"doubles that are not numbers, infinities or denormals read as 0.0", 4,
               {make(1, [] {
                  Bytes b;
                  for (int i = 0; i < 8; ++i) b.u8(0xFF);  // NaN
                  b.rd(1e308 * 10);                        // infinity
                  b.rd(4.9e-324);                          // denormal
                  // Each bad double still takes its 8 bytes, so the second point starts at the
                  // seventh of them in order: NaN, infinity and denormal fill offsets 0, 8 and 16,
                  // and the 1 lands at 24. The record itself is kept.
                  b.raw(xyz(1, 2, 3).b);
                  return b.b;
                }())},
               [](TkDrawing*, const Lists& m, const Lists&) {
                 ASSERT_EQ(m.size(), 1u);
                 EXPECT_EQ(get_d(m[0], 0), 0.0);
                 EXPECT_EQ(get_d(m[0], 8), 0.0);
                 EXPECT_EQ(get_d(m[0], 16), 0.0);
                 EXPECT_EQ(get_d(m[0], 24), 1.0);
               }});
  // The circle's elevation of 7 becomes its centre's z at offset 16, and the radius of -3 is
  // replaced by 0.0 at 24 without refusing the record. In the arc the radius is at 24 and the end
  // angle at 40.
  c.push_back({"CIRCLE with a negative radius and an extrusion; ARC angles", 3,
               {make(3, cat({xy(1, 2), Bytes().rd(-3), xyz(0, 1, 0)}), 1, 4, Bytes().rd(7).b),
                make(8, cat({xy(1, 2), Bytes().rd(3).rd(0.5).rd(1.5)}))},
               [](TkDrawing*, const Lists& m, const Lists&) {
                 ASSERT_EQ(m.size(), 2u);
                 EXPECT_EQ(get_d(m[0], 16), 7.0);
                 EXPECT_EQ(get_d(m[0], 24), 0.0);
                 EXPECT_TRUE(m[0].h.flags & TK_ENTITY_EXTRUDED);
                 EXPECT_EQ(m[0].h.extrusion[1], 1.0);
                 EXPECT_EQ(m[1].h.kind, TK_ARC);
                 EXPECT_EQ(get_d(m[1], 24), 3.0);
                 EXPECT_EQ(get_d(m[1], 40), 1.5);
               }});
  // (0, 0, 1) is the default direction, so the extruded flag stays off although option bit 1
  // announced the field. Corners take 24 bytes each in the unpacked data, which puts the fourth
  // one's x at 72.
  c.push_back({"an extrusion of (0, 0, 1) counts as none; SOLID corners", 3,
               {make(11, cat({xy(0, 0), xy(1, 0), xy(0, 1), xy(1, 1), xyz(0, 0, 1)}), 1)},
               [](TkDrawing*, const Lists& m, const Lists&) {
                 ASSERT_EQ(m.size(), 1u);
                 EXPECT_EQ(m[0].h.kind, TK_SOLID);
                 EXPECT_FALSE(m[0].h.flags & TK_ENTITY_EXTRUDED);
                 EXPECT_EQ(get_d(m[0], 72), 1.0);
               }});
  c.push_back({"SHAPE with its number, rotation and width", 3,
               {make(4, cat({xy(1, 1), Bytes().rd(2).u8(7).rd(0.25).u8(0).rd(0.5)}), 1 | 4)},
               [](TkDrawing*, const Lists& m, const Lists&) {
                 ASSERT_EQ(m.size(), 1u);
                 // One byte in the record, but 32 bits wide in the unpacked data.
                 EXPECT_EQ(tk_data_get<uint32_t>(&m[0].data, 32), 7u);
                 EXPECT_EQ(get_d(m[0], 40), 0.25);
                 EXPECT_EQ(get_d(m[0], 48), 0.5);
               }});
  // Five option bits announce the five fields behind the string, in the order they are written:
  // rotation 0.5, width 0.8, alignment 1, the second point (5, 6) and vertical alignment 3.
  // Leaving out a bit but not its bytes would shift all that follow.
  c.push_back({"TEXT with rotation, width, alignment and an AC1009 vertical alignment", 4,
               {make(7,
                     cat({xy(1, 2), Bytes().rd(2.5).text("Hello"), Bytes().rd(0.5).rd(0.8),
                          Bytes().u8(1), xy(5, 6), Bytes().u8(3)}),
                     1 | 2 | 32 | 64 | 256)},
               [](TkDrawing*, const Lists& m, const Lists&) {
                 ASSERT_EQ(m.size(), 1u);
                 const Unpacked& t = m[0];
                 EXPECT_STREQ(tk_data_text(&t.data, TK_TEXT_STRING), "Hello");
                 EXPECT_EQ(get_d(t, 24), 2.5);
                 EXPECT_EQ(get_d(t, 32), 0.5);
                 EXPECT_EQ(get_d(t, 40), 0.8);
                 EXPECT_EQ(t.data.bytes[57], 1);
                 EXPECT_EQ(t.data.bytes[58], 3);
                 EXPECT_EQ(get_d(t, 64), 5.0);
               }});
  // The record gives its texts as default, prompt, tag, while the unpacked data holds them as
  // prompt, tag, default. The field length is a signed byte, so 0xFE arrives as -2.
  c.push_back({"ATTDEF with its three texts (default, prompt, tag), flags and field length", 3,
               {make(15,
                     cat({xy(1, 2), Bytes().rd(1).text("value").text("Prompt").text("TAG"),
                          Bytes().u8(2).u8(0xFE)}),
                     1)},
               [](TkDrawing*, const Lists& m, const Lists&) {
                 ASSERT_EQ(m.size(), 1u);
                 const Unpacked& a = m[0];
                 EXPECT_STREQ(tk_data_text(&a.data, TK_ATTDEF_STRINGS), "Prompt");
                 EXPECT_STREQ(tk_data_text(&a.data, TK_ATTDEF_SECOND), "TAG");
                 EXPECT_STREQ(tk_data_text(&a.data, TK_ATTDEF_THIRD), "value");
                 EXPECT_EQ(a.data.bytes[24], 2);
                 EXPECT_EQ(get_i16(a, 26), -2);
               }});
  // Flags bit 128 on the INSERT becomes the 1 at offset 0. The LINE at the end proves that the
  // walk is still in step after the SEQEND's 4 bytes. An ATTRIB writes its value before its tag,
  // but unpacks with the tag first.
  c.push_back({"INSERT with attributes: ATTRIB, then the SEQEND with its 4 bytes", 3,
               {make(14, cat({Bytes().u16(0), xy(1, 1), Bytes().rd(0).rd(2)}), 1 | 2, 128),
                make(16, cat({xy(1, 1), Bytes().rd(1).text("42").text("TAG").u8(0)})),
                make(17, Bytes().u32(1234).b),
                make(1, cat({xyz(0, 0, 0), xyz(1, 1, 0)}))},
               [](TkDrawing*, const Lists& m, const Lists&) {
                 ASSERT_EQ(m.size(), 4u);
                 const Unpacked& i = m[0];
                 EXPECT_EQ(i.h.kind, TK_INSERT);
                 EXPECT_EQ(get_d(i, 32), 1.0) << "a scale of 0 becomes 1";
                 EXPECT_EQ(get_d(i, 40), 2.0);
                 EXPECT_EQ(get_i16(i, 0), 1);
                 EXPECT_STREQ(tk_data_text(&m[1].data, TK_ATTDEF_SECOND), "42");
                 EXPECT_STREQ(tk_data_text(&m[1].data, TK_ATTDEF_STRINGS), "TAG");
                 EXPECT_EQ(m[2].h.kind, TK_SEQEND);
                 EXPECT_EQ(m[3].h.kind, TK_LINE);
               }});
  // The record gives 3, 4, 10, 20 and the unpacked data holds them in the opposite order: 20 at
  // 64, 10 at 72, 4 at 80 and 3 at 82. A swap of counts or spacings therefore shows, as all four
  // differ.
  c.push_back({"INSERT array counts and spacings, AC1006 extrusion", 3,
               {make(14,
                     cat({Bytes().u16(0), xy(0, 0), Bytes().u16(3).u16(4).rd(10).rd(20),
                          xyz(1, 0, 0)}),
                     16 | 32 | 64 | 128 | 256)},
               [](TkDrawing*, const Lists& m, const Lists&) {
                 ASSERT_EQ(m.size(), 1u);
                 EXPECT_EQ(get_i16(m[0], 82), 3);
                 EXPECT_EQ(get_i16(m[0], 80), 4);
                 EXPECT_EQ(get_d(m[0], 72), 10.0);
                 EXPECT_EQ(get_d(m[0], 64), 20.0);
                 EXPECT_EQ(m[0].h.extrusion[0], 1.0);
               }});
  // Flag value 8 makes the polyline a 3D one. Its widths 1 and 2 must still be read past, or the 3
  // behind them would not arrive at offset 30; only their values are dropped.
  c.push_back({"a 3D POLYLINE drops its widths; VERTEXes with widths and bulge", 3,
               {make(19, cat({Bytes().u8(8).rd(1).rd(2).i16(3)}), 1 | 2 | 4 | 16),
                make(20, cat({xy(1, 1), Bytes().rd(0.5).rd(0.75).rd(0.25).u8(32)}), 1 | 2 | 4 | 8),
                make(17, {})},
               [](TkDrawing*, const Lists& m, const Lists&) {
                 ASSERT_EQ(m.size(), 3u);
                 EXPECT_EQ(get_i16(m[0], 34), 8);
                 EXPECT_EQ(get_d(m[0], 8), 0.0);
                 EXPECT_EQ(get_i16(m[0], 30), 3);
                 const Unpacked& v = m[1];
                 EXPECT_EQ(get_d(v, 32), 0.5);
                 EXPECT_EQ(get_d(v, 40), 0.75);
                 EXPECT_EQ(get_d(v, 56), 0.25);
                 EXPECT_EQ(get_i16(v, 24), 32);
               }});
  // Option 0x4000 says that the point is missing, so the flag byte 128 comes first in the body.
  // Bits 32, 64 and 128 announce three vertex indexes; the fourth is not announced and stays 0.
  // The -2 keeps its sign.
  c.push_back({"an AC1009 face record has no point but its vertex indexes", 4,
               {make(19, Bytes().u8(64).b, 1),
                make(20, Bytes().u8(128).i16(1).i16(-2).i16(3).b, 8 | 32 | 64 | 128 | 0x4000),
                make(17, {})},
               [](TkDrawing*, const Lists& m, const Lists&) {
                 ASSERT_EQ(m.size(), 3u);
                 EXPECT_EQ(get_i16(m[1], 74), 1);
                 EXPECT_EQ(get_i16(m[1], 82), -2);
                 EXPECT_EQ(get_i16(m[1], 90), 3);
                 EXPECT_EQ(get_i16(m[1], 98), 0);
               }});
  // Option 0x8000 on the opening record becomes flag value 1, closed, at offset 34. The body of
  // that record is empty, so the vertices must follow from the record's length alone.
  c.push_back({"a kind 18 record opens a closed polyline and the walk goes on behind it", 2,
               {make(18, {}, 0x8000), make(20, cat({xy(1, 1)})), make(20, cat({xy(2, 1)})),
                make(17, Bytes().u32(0).b), make(1, cat({xy(0, 0), xy(1, 1)}))},
               [](TkDrawing*, const Lists& m, const Lists&) {
                 ASSERT_EQ(m.size(), 5u);
                 EXPECT_EQ(m[0].h.kind, TK_POLYLINE);
                 EXPECT_EQ(get_i16(m[0], 34), 1);
                 EXPECT_EQ(m[1].h.kind, TK_VERTEX);
                 EXPECT_EQ(m[4].h.kind, TK_LINE);
               }});
  // Option bit 1 announces the first point's z only. The 4 behind it is the second point's x at
  // offset 24, and the z that was not announced is 0.0 at 40.
  c.push_back({"an AC1004 3DLINE is a LINE with the z values its options give", 2,
               {make(21, cat({xy(1, 2), Bytes().rd(3), xy(4, 5)}), 1)},
               [](TkDrawing*, const Lists& m, const Lists&) {
                 ASSERT_EQ(m.size(), 1u);
                 EXPECT_EQ(m[0].h.kind, TK_LINE);
                 EXPECT_EQ(get_d(m[0], 16), 3.0);
                 EXPECT_EQ(get_d(m[0], 24), 4.0);
                 EXPECT_EQ(get_d(m[0], 40), 0.0);
               }});
  c.push_back({"an AC1002 3DLINE is a LINE without fields", 0, {make(21, {})},
               [](TkDrawing*, const Lists& m, const Lists&) {
                 ASSERT_EQ(m.size(), 1u);
                 EXPECT_EQ(m[0].h.kind, TK_LINE);
               }});
  // Bits 1 and 4 give a z to the first and the third corner. The second corner's z at 40 stays 0,
  // and the fourth corner's x at 72 is right only if no z was read for the corners without a bit.
  c.push_back({"AC1004 3DFACE corners take z by option; AC1009 flags bit 4 leaves every z 0", 2,
               {make(22, cat({xy(0, 0), Bytes().rd(1), xy(1, 0), xy(1, 1), Bytes().rd(4),
                              xy(0, 1)}),
                     1 | 4)},
               [](TkDrawing*, const Lists& m, const Lists&) {
                 ASSERT_EQ(m.size(), 1u);
                 EXPECT_EQ(get_d(m[0], 16), 1.0);
                 EXPECT_EQ(get_d(m[0], 40), 0.0);
                 EXPECT_EQ(get_d(m[0], 64), 4.0);
                 EXPECT_EQ(get_d(m[0], 72), 0.0);
               }});
  // Option bit 1 stands for the invisible edges here, whereas in AC1004 it announced the first
  // corner's z. Flags bit 4 leaves out all four z values. The edge value 5 follows the corners at
  // 4 * 24 = 96.
  c.push_back({"AC1009 3DFACE with invisible edges", 4,
               {make(22, cat({xy(0, 0), xy(1, 0), xy(1, 1), xy(0, 1), Bytes().i16(5)}), 1, 4)},
               [](TkDrawing*, const Lists& m, const Lists&) {
                 ASSERT_EQ(m.size(), 1u);
                 EXPECT_EQ(get_d(m[0], 48), 1.0);
                 EXPECT_EQ(get_i16(m[0], 96), 5);
               }});
  // The six option bits match the six fields from the type byte on: type 1, the text, two points,
  // 0.5 and the style number. The block number and the first two points are there without a bit.
  // The different coordinates tell the points apart, as the unpacked data keeps them in another
  // order than the record.
  c.push_back({"AC1009 DIMENSION with type, text, points and style index", 4,
               {make(23,
                     cat({Bytes().u16(0), xyz(1, 2, 3), xy(4, 5), Bytes().u8(1).text("<>"),
                          xyz(6, 7, 8), xyz(9, 10, 11), Bytes().rd(0.5), Bytes().u16(0)}),
                     2 | 4 | 8 | 16 | 256 | 0x8000)},
               [](TkDrawing*, const Lists& m, const Lists&) {
                 ASSERT_EQ(m.size(), 1u);
                 const Unpacked& u = m[0];
                 EXPECT_EQ(get_d(u, 192 + 16), 3.0);
                 EXPECT_EQ(get_d(u, 168), 4.0);
                 EXPECT_EQ(u.data.bytes[32], 1);
                 EXPECT_STREQ(tk_data_text(&u.data, TK_DIMENSION_STRING), "<>");
                 EXPECT_EQ(get_d(u, 64 + 16), 8.0);
                 EXPECT_EQ(get_d(u, 88), 9.0);
                 EXPECT_EQ(get_d(u, 144), 0.5);
               }});
  // The length of the refused record is right, so the walk can step over it. Compare the case of
  // the record longer than the section, which counts nothing as passed over.
  c.push_back({"a record of a kind that is no entity is passed over, counted, and the walk goes on", 4,
               {make(5, Bytes().u32(0).b), make(1, cat({xyz(0, 0, 0), xyz(1, 1, 0)}))},
               [](TkDrawing* d, const Lists& m, const Lists&) {
                 ASSERT_EQ(m.size(), 1u);
                 EXPECT_EQ(m[0].h.kind, TK_LINE);
                 EXPECT_EQ(tk_passed_over_count(d), 1u);
                 EXPECT_EQ(tk_get_last_error(), 187) << "Entity invalid";
               }});
  c.push_back({"3DFACE is refused in AC1002", 0,
               {make(22, cat({xy(0, 0), xy(1, 0), xy(1, 1), xy(0, 1)}))},
               [](TkDrawing*, const Lists& m, const Lists&) { EXPECT_TRUE(m.empty()); }});
  c.push_back({"VIEWPORT is refused before AC1009", 3,
               {make(24, cat({xyz(0, 0, 0), Bytes().rd(1).rd(1).i16(1)}))},
               [](TkDrawing*, const Lists& m, const Lists&) { EXPECT_TRUE(m.empty()); }});
  // A TEXT of 2049 characters is refused, although an ATTRIB's value of the same length is
  // accepted and cut in a case further down. The limits belong to the kind and the field.
  c.push_back({"a text longer than its field fails the record; the walk goes on behind it", 4,
               {make(7, cat({xy(0, 0), Bytes().rd(1).text(std::string(2049, 'x'))})),
                make(1, cat({xyz(0, 0, 0), xyz(1, 1, 0)}))},
               [](TkDrawing* d, const Lists& m, const Lists&) {
                 ASSERT_EQ(m.size(), 1u);
                 EXPECT_EQ(m[0].h.kind, TK_LINE);
                 EXPECT_EQ(tk_passed_over_count(d), 1u);
               }});
  c.push_back({"a record longer than the section ends the walk, and the drawing says so", 4,
               {make(1, cat({xyz(0, 0, 0), xyz(1, 1, 0)})),
                [] {
                  Entity e = make(1, cat({xyz(0, 0, 0), xyz(1, 1, 0)}));
                  // The record says that it is 1000 bytes longer than it is, which leads past the
                  // end of the section. Its length cannot be used to find a next record.
                  e.length_delta = 1000;
                  return e;
                }()},
               [](TkDrawing* d, const Lists& m, const Lists&) {
                 EXPECT_EQ(m.size(), 1u);
                 // No record after it is in step: the walk ends at it, noted as damage.
                 EXPECT_EQ(tk_passed_over_count(d), 0u);
                 // The LINE read before the damage stays in the drawing. The load succeeds, and
                 // the damage is reported beside it, not through the passed-over count.
                 EXPECT_EQ(tk_damage_position(d, nullptr), 1);
                 EXPECT_EQ(tk_get_last_error(), 30) << "Unexpected end of file";
               }});
  // The -3 stands where the string's signed 16-bit length belongs. Read as unsigned it would ask
  // for 65533 bytes.
  c.push_back({"a negative text length fails the record", 4,
               {make(7, cat({xy(0, 0), Bytes().rd(1).i16(-3)}))},
               [](TkDrawing*, const Lists& m, const Lists&) { EXPECT_TRUE(m.empty()); }});
  // These are the longest strings accepted: 513 for the ATTDEF's texts and the ATTRIB's tag, 2049
  // for the ATTRIB's value. Each is then cut to TK_ATTR_STRING_MAX. The block name of 512 keeps
  // 511 characters. Accepting and cutting are two separate rules, so a change to one must leave
  // the other alone.
  c.push_back({"texts at their limits are cut to the field and the section goes on", 4,
               {make(15, cat({xy(0, 0), Bytes().rd(1).text(std::string(513, 'v'))
                                            .text(std::string(513, 'p')).text("T").u8(0)})),
                make(16, cat({xy(0, 0), Bytes().rd(1).text(std::string(2049, 'a'))
                                            .text(std::string(513, 't')).u8(0)})),
                make(12, cat({xy(0, 0), Bytes().text(std::string(512, 'b'))}), 4),
                make(13, {}),
                make(1, cat({xyz(0, 0, 0), xyz(1, 1, 0)}))},
               [](TkDrawing*, const Lists& m, const Lists&) {
                 ASSERT_EQ(m.size(), 5u);
                 const std::string cut(TK_ATTR_STRING_MAX, 'p');
                 EXPECT_EQ(tk_data_text(&m[0].data, TK_ATTDEF_STRINGS), cut);
                 EXPECT_STREQ(tk_data_text(&m[0].data, TK_ATTDEF_SECOND), "T");
                 EXPECT_EQ(tk_data_text(&m[0].data, TK_ATTDEF_THIRD),
                           std::string(TK_ATTR_STRING_MAX, 'v'));
                 EXPECT_EQ(tk_data_text(&m[1].data, TK_ATTDEF_SECOND),
                           std::string(TK_ATTR_STRING_MAX, 'a'));
                 EXPECT_EQ(tk_data_text(&m[1].data, TK_ATTDEF_STRINGS),
                           std::string(TK_ATTR_STRING_MAX, 't'));
                 EXPECT_EQ(std::string(tk_data_text(&m[2].data, 24)).size(), 511u);
                 EXPECT_EQ(m[4].h.kind, TK_LINE);
               }});
  // One character more than the case above in each record: 514 for the ATTDEF's first text and
  // 2050 for the ATTRIB's value. Both are refused as a whole, not cut.
  c.push_back({"texts beyond their limits fail the record", 4,
               {make(15, cat({xy(0, 0), Bytes().rd(1).text(std::string(514, 'p')).text("T")
                                            .text("v").u8(0)})),
                make(16, cat({xy(0, 0), Bytes().rd(1).text(std::string(2050, 'a')).text("T")
                                            .u8(0)}))},
               [](TkDrawing*, const Lists& m, const Lists&) { EXPECT_TRUE(m.empty()); }});
  c.push_back({"a record whose fields run past its length fails", 4,
               {[] {
                  Entity e = make(1, cat({xyz(0, 0, 0), xyz(1, 1, 0)}));
                  // The stated length is 10 bytes short, so the last coordinates reach past the
                  // record's end although the file itself still has those bytes. The limit that
                  // counts is the record, not the file.
                  e.length_delta = -10;
                  return e;
                }()},
               [](TkDrawing*, const Lists& m, const Lists&) { EXPECT_TRUE(m.empty()); }});
  // The same damage as in the earlier case, but on the first record, so there is nothing before it
  // to keep.
  c.push_back({"a record longer than the section ends the walk", 4,
               {[] {
                  Entity e = make(1, cat({xyz(0, 0, 0), xyz(1, 1, 0)}));
                  e.length_delta = 1000;
                  return e;
                }()},
               [](TkDrawing*, const Lists& m, const Lists&) { EXPECT_TRUE(m.empty()); }});
  c.push_back({"extended data longer than the record fails it", 4,
               {[] {
                  Entity e = make(1, cat({xyz(0, 0, 0), xyz(1, 1, 0)}));
                  e.extra = true;
                  e.extra_flags = 2;
                  e.xdata = {1, 0, 0};
                  // The extended data is three bytes long but states 200 more, which is past the
                  // end of its record. The record's own length is right.
                  e.xdata_length_delta = 200;
                  return e;
                }()},
               [](TkDrawing*, const Lists& m, const Lists&) { EXPECT_TRUE(m.empty()); }});
  c.push_back({"extended data beyond the 32,768-byte buffer fails the record", 4,
               {[] {
                  Entity e = make(1, cat({xyz(0, 0, 0), xyz(1, 1, 0)}));
                  e.extra = true;
                  e.extra_flags = 2;
                  // One byte more than the buffer holds. The stated lengths agree with the data,
                  // so it is the size alone that fails the record.
                  e.xdata.assign(32769, 70);
                  return e;
                }()},
               [](TkDrawing*, const Lists& m, const Lists&) { EXPECT_TRUE(m.empty()); }});
  c.push_back({"extended data of exactly 32,768 bytes is kept", 4,
               {[] {
                  Entity e = make(1, cat({xyz(0, 0, 0), xyz(1, 1, 0)}));
                  e.extra = true;
                  e.extra_flags = 2;
                  // 32768 / 4 = 8192 groups of 4 bytes fill the buffer to its last byte. The check
                  // asks that the extended data was kept, not what its items are.
                  for (int i = 0; i < 32768 / 4; ++i) e.xdata.insert(e.xdata.end(), {70, 1, 0, 0});
                  return e;
                }()},
               [](TkDrawing*, const Lists& m, const Lists&) {
                 ASSERT_EQ(m.size(), 1u);
                 EXPECT_NE(m[0].h.xdata, nullptr);
               }});
  return c;
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class OldEntities : public OldDwg {};

TEST_F(OldEntities, KindsAndReleases) {
  // Many cases hold damaged records on purpose, so the errors they raise go to a callback that
  // ignores them. The cases look at the last error themselves where it matters.
  tk_state->error_callback = [](int16_t) {};
  // The list is a temporary, which the range-based loop keeps alive until it ends, so `c` stays
  // valid.
  for (const EntityCase& c : entity_cases()) {
    SCOPED_TRACE(c.what);
    File f(c.version);
    f.entities = c.entities;
    TkDrawing* d = load(f);
    // The drawing must open for every case, the damaged ones included: a bad record costs itself
    // or the rest of its section, not the drawing. A null here ends the whole test.
    ASSERT_NE(d, nullptr);
    // An ASSERT that fails inside a check returns from that lambda only. The drawing is still
    // closed below and the next case still runs.
    c.check(d, entities_of(&d->model_entities), entities_of(&d->paper_entities));
    tk_close_drawing(d);
  }
}

// Extended data of every item kind, handed over in the toolkit's item form; the table numbers of
// applications and layers become the records' handles at the end of the load.
TEST_F(OldEntities, ExtendedDataItems) {
  // Each item starts with one byte that is its group code less 1000. What follows depends on the
  // code: a string or byte run has a one-byte length, a brace is 0 for open and 1 for close, and
  // names are 16-bit table positions.
  Bytes x;
  x.u8(1).u16(0);                      // 1001 application 0
  x.u8(2).u8(0);                       // 1002 "{"
  x.u8(0).u8(5);                       // 1000 "hello"
  for (char ch : std::string("hello")) x.u8(uint8_t(ch));
  x.u8(3).u16(2);                      // 1003 layer 2
  x.u8(4).u8(3).u8(1).u8(2).u8(3);     // 1004 three bytes
  x.u8(10).rd(1).rd(2).rd(3);          // 1010
  x.u8(40).rd(0.5);                    // 1040
  x.u8(70).i16(-7);                    // 1070
  x.u8(71).u32(100000);                // 1071
  x.u8(2).u8(1);                       // 1002 "}"
  Entity e = make(1, cat({xyz(0, 0, 0), xyz(1, 1, 0)}));
  e.extra = true;
  // Bit 2 of the extra flags announces extended data; without it the record would not say that the
  // bytes in `xdata` are there.
  e.extra_flags = 2;
  e.xdata = x.b;
  File f(4);
  f.entities = {e};
  TkDrawing* d = load(f);
  ASSERT_NE(d, nullptr);
  Lists m = entities_of(&d->model_entities);
  ASSERT_EQ(m.size(), 1u);
  ASSERT_NE(m[0].h.xdata, nullptr);
  TkBlob* r = blob_open_read(m[0].h.xdata);
  ASSERT_NE(r, nullptr);
  TkXdataItem item;
  std::vector<uint16_t> codes;
  // Reads until no item is left and notes every code, so the comparison after the loop finds a
  // missing, added or misplaced item. The switch looks at the values; the braces and the 1040 item
  // are checked by their order alone.
  while (xdata_read_item(r, &item)) {
    codes.push_back(item.code);
    switch (item.code) {
      case 1000: EXPECT_STREQ(reinterpret_cast<char*>(item.value), "hello"); break;
      case 1001:
      case 1003: {
        // Application 0 and layer 2 by table position; a position past the table gives null.
        const TkList* list = item.code == 1001 ? &d->appids : &d->layers;
        size_t position = item.code == 1001 ? 0 : 2;
        const TkLink* l = list_first(list);
        for (size_t i = 0; l && i < position; ++i) l = l->next;
        // Starts as the null handle and stays so when the list ends before the wanted position,
        // which is what the load must deliver for a number without a record.
        TkHandle want{};
        if (l && item.code == 1001)
          want = static_cast<const TkAppIdRecord*>(tk_link_data(l))->handle;
        if (l && item.code == 1003)
          want = static_cast<const TkLayerRecord*>(tk_link_data(l))->handle;
        EXPECT_EQ(std::memcmp(item.value, want.bytes, 8), 0) << item.code;
        // Without this, an application that was missing from the table would pass, as null would
        // be compared with null.
        if (item.code == 1001) {
          EXPECT_FALSE(tk_handle_is_null(&want));
        }
        break;
      }
      case 1004: EXPECT_EQ(item.length, 3); break;
      case 1010: {
        double p[3];
        // The value is a run of bytes, so numbers are copied out of it instead of being read
        // through a cast pointer, which might not be aligned.
        std::memcpy(p, item.value, sizeof p);
        EXPECT_EQ(p[2], 3.0);
        break;
      }
      case 1070: {
        int16_t v;
        std::memcpy(&v, item.value, 2);
        EXPECT_EQ(v, -7);
        break;
      }
      case 1071: {
        int32_t v;
        std::memcpy(&v, item.value, 4);
        EXPECT_EQ(v, 100000);
        break;
      }
      default: break;
    }
  }
  // The reader is closed while the drawing that owns the extended data is still open.
  blob_close(r);
  EXPECT_EQ(codes, (std::vector<uint16_t>{1001, 1002, 1000, 1003, 1004, 1010, 1040, 1070, 1071,
                                          1002}));
  tk_close_drawing(d);
}

// AC1009 paper-space entities go to paper space; a paper-space VIEWPORT keeps its settings in
// extended data.
TEST_F(OldEntities, PaperSpaceAndViewports) {
  Entity line = make(1, cat({xyz(0, 0, 0), xyz(1, 1, 0)}));
  line.extra = true;
  line.extra_flags = 4;
  // Bit 4 of the extra flags announces a 16-bit space number at the front of the body, and 1 means
  // paper space. The body was made without it, so it is rebuilt here with the number before the
  // points.
  line.body = cat({Bytes().u16(1), Bytes{line.body}});
  Entity viewport = make(24, cat({Bytes().u16(1), xyz(5, 5, 0), Bytes().rd(10).rd(8).i16(2)}));
  viewport.extra = true;
  viewport.extra_flags = 2 | 4;
  // Application 0, then a 70 item with the value 16.
  viewport.xdata = Bytes().u8(1).u16(0).u8(70).i16(16).b;
  File f(4);
  f.entities = {line, viewport};
  TkDrawing* d = load(f);
  ASSERT_NE(d, nullptr);
  // Both records must have left model space, not merely appear in paper space as well.
  EXPECT_TRUE(entities_of(&d->model_entities).empty());
  Lists p = entities_of(&d->paper_entities);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(get_d(p[1], 16), 5.0);
  EXPECT_EQ(get_d(p[1], 40), 10.0);
  EXPECT_EQ(get_d(p[1], 48), 8.0);
  EXPECT_EQ(get_i16(p[1], TK_VIEWPORT_NUMBER), 2);
  // The file position of its record, by which the viewport-entity headers find it.
  const uint32_t line_length = 8 + 1 + 2 + 48 + 2;
  // The viewport comes second, so its position is the entity start plus the line's length. That is
  // 8 + 1 + 2 + 48 + 2 = 61, with 1 for the extra flags, 2 for the space number and 48 for six
  // doubles, which gives 1743 + 61 = 1804.
  EXPECT_EQ(tk_data_get<uint64_t>(&p[1].data, TK_VIEWPORT_LIST_VALUE), 1743u + line_length);
  tk_close_drawing(d);

  // One without keeps the settings its record gave; the application hears of it.
  viewport.extra_flags = 4;
  f.entities = {viewport};
  // Static because a lambda without captures, which the callback has to be, can still reach it.
  // The assignment after it resets the count when the test is run again in the same process.
  static int heard_287 = 0;
  heard_287 = 0;
  tk_state->error_callback = [](int16_t) {
    if (tk_get_last_error() == 287) ++heard_287;
  };
  d = open_bytes(f.build());
  // Taken away before the assertions, so that one which fails and leaves the test does not leave
  // this callback in place.
  tk_state->error_callback = nullptr;
  ASSERT_NE(d, nullptr) << tk_get_last_error();
  EXPECT_EQ(heard_287, 1);
  p = entities_of(&d->paper_entities);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(get_d(p[0], 16), 5.0);
  EXPECT_EQ(get_d(p[0], 40), 10.0);
  tk_close_drawing(d);
}

// A file with its own handle seed keeps the handles its records carry.
TEST_F(OldEntities, HandlesOfAFileWithASeed) {
  File f(4);
  // The 1 at 1260 says that the file has handles of its own. The seed is 8 bytes from 1262 on with
  // the high byte first, so 0x10 in byte 6 makes 0x1000.
  f.set_i16(1260, 1);
  f.header[1262 + 6] = 0x10;  // seed 0x1000
  // Flags bit 32 announces a handle: a length of 2, then 0x0A and 0xBC. The 8-byte form is filled
  // from its end, so they become bytes 6 and 7. The handle 0xABC is below the seed of 0x1000.
  Entity e = make(1, cat({xyz(0, 0, 0), xyz(1, 1, 0)}), 0, 32, Bytes().u8(2).u8(0x0A).u8(0xBC).b);
  f.entities = {e};
  TkDrawing* d = load(f);
  ASSERT_NE(d, nullptr);
  Lists m = entities_of(&d->model_entities);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].h.handle.bytes[6], 0x0A);
  EXPECT_EQ(m[0].h.handle.bytes[7], 0xBC);
  tk_close_drawing(d);
}

// The file's length is the system's to tell, and asking it costs a call into the system: the
// open asks once, not once for every record it reads (a large drawing read that way spent more
// on asking than on reading).
TEST_F(OldEntities, FileLengthNotAskedPerRecord) {
  int calls[2] = {};
  const size_t counts[2] = {10, 500};
  for (int k = 0; k < 2; ++k) {
    File f(4);
    for (size_t i = 0; i < counts[k]; ++i)
      f.entities.push_back(make(1, cat({xyz(double(i), 0, 0), xyz(double(i), 1, 0)})));
    // Reset right before the load and read before the close, so the count holds what the load
    // asked for and not the other drawing's calls.
    load_test::size_calls = 0;
    TkDrawing* d = load(f);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(entities_of(&d->model_entities).size(), counts[k]);
    calls[k] = load_test::size_calls;
    tk_close_drawing(d);
  }
  // The two counts are compared with each other and not with a fixed number. The open may ask a
  // few times, as long as 490 more records add nothing.
  EXPECT_EQ(calls[1], calls[0]) << "asked for every record";
}

}  // namespace

namespace {

using namespace dwg_old_test;

// A whole AC1002 drawing made by hand (no file of that release was found to compare with):
// entities name their layer, linetype and block by table position, which the load resolves.
TEST_F(OldEntities, Ac1002DrawingByHand) {
  File f(0);
  f.subversion = 0x72;
  f.tables[LTYPE].push_back(
      record_head(0, "CONTINUOUS", 0).field("Solid", 48).u8('A').u8(0).rd(0).b);
  // Two elements, 0.5 and -0.25, behind the pattern length 0.75, which is the sum of their sizes.
  // Being second in its table makes this linetype number 1.
  f.tables[LTYPE].push_back(
      record_head(0, "HIDDEN", 0).field("- -", 48).u8('A').u8(2).rd(0.75).rd(0.5).rd(-0.25).b);
  f.tables[LAYER].push_back(record_head(0, "0", 0).i16(7).u16(0).b);
  f.tables[LAYER].push_back(record_head(0, "WALLS", 0).i16(1).u16(1).b);
  f.tables[STYLE].push_back(record_head(0, "STANDARD", 0).rd(0).rd(1).rd(0).u8(0).rd(0.2)
                                .field("txt", 64).field("", 64).b);
  // Linetype byte 1 is HIDDEN and layer 1 is WALLS, both counted from 0. Using the second record
  // of each table shows a number that was ignored, as that would give the first. The 2.0 is the
  // elevation.
  Entity line = make(1, cat({xy(0, 0), xy(3, 4)}), 0, 2 | 4, Bytes().u8(1).rd(2.0).b);
  line.layer = 1;
  Entity circle = make(3, cat({xy(1, 1), Bytes().rd(2)}), 0, 1, Bytes().u8(3).b);
  Entity text = make(7, cat({xy(0, 5), Bytes().rd(0.5).text("AC1002"), Bytes().u8(0)}), 8);
  // Option bit 1 announces the x scale alone. Block number 0 is DOOR, the one block of the file.
  Entity insert = make(14, cat({Bytes().u16(0), xy(10, 10), Bytes().rd(2)}), 1);
  Entity line3d = make(21, {});
  f.entities = {line, circle, text, insert, line3d};
  Block door;
  door.name = "DOOR";
  door.entities = {make(12, xy(0, 0).b), make(8, cat({xy(0, 0), Bytes().rd(1).rd(0).rd(1.5)})),
                   make(13, {})};
  f.blocks = {door};
  TkDrawing* d = load(f);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->header->acadver, "AC1002");
  Lists m = entities_of(&d->model_entities);
  // The arc and the two records that enclose it belong to DOOR and must not appear among the five
  // in model space.
  ASSERT_EQ(m.size(), 5u);

  // The expected handles are looked up by name, not by position, so they do not depend on the
  // numbers the entities carry.
  TkHandle walls, hidden, standard, block;
  ASSERT_TRUE(tk_layer_find(d, "WALLS", &walls));
  ASSERT_TRUE(tk_ltype_find(d, "HIDDEN", &hidden));
  ASSERT_TRUE(tk_style_find(d, "STANDARD", &standard));
  ASSERT_TRUE(tk_find_record_by_name(d, "DOOR", &block));
  EXPECT_EQ(tk_handle_compare(&m[0].h.layer, &walls), 0);
  EXPECT_EQ(tk_handle_compare(&m[0].h.linetype, &hidden), 0);
  EXPECT_EQ(get_d(m[0], 16), 2.0) << "the elevation is every older point's z";
  EXPECT_EQ(get_d(m[0], 32), 4.0);
  EXPECT_EQ(m[1].h.colour, 3);
  EXPECT_EQ(get_d(m[1], 24), 2.0);
  EXPECT_STREQ(tk_data_text(&m[2].data, TK_TEXT_STRING), "AC1002");
  TkHandle text_style = tk_data_get<TkHandle>(&m[2].data, 24 + 56);
  EXPECT_EQ(tk_handle_compare(&text_style, &standard), 0);
  TkHandle inserted = tk_data_get<TkHandle>(&m[3].data, TK_INSERT_BLOCK);
  EXPECT_EQ(tk_handle_compare(&inserted, &block), 0);
  EXPECT_EQ(get_d(m[3], 32), 2.0);
  EXPECT_EQ(m[4].h.kind, TK_LINE);
  TkLinetypeRecord lt;
  ASSERT_TRUE(tk_ltype_get(d, &hidden, &lt));
  EXPECT_EQ(lt.element_count, 2);
  EXPECT_EQ(lt.elements[1].length, -0.25);
  tk_close_drawing(d);
}

}  // namespace
