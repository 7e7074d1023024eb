// Records that the writers shape by the release they write: the owner of a dictionary of block
// references, the entries of the named-object dictionary that releases before R2000 do not
// have, and the name of a BLOCK entity shortened as its block header's is. Each drawing is made
// in memory, saved and read back by the toolkit's own readers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/toolkit/write/root_dictionary_cases.h"
#include "tests/toolkit/write/save_fixture.h"
#include "toolkit/core/blob.h"
#include "toolkit/core/defaults.h"
#include "toolkit/core/drawing.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/entity_list.h"
#include "toolkit/core/error.h"
#include "toolkit/core/handle.h"
#include "toolkit/core/list.h"
#include "toolkit/core/load.h"
#include "toolkit/core/object.h"
#include "toolkit/core/symtab.h"
#include "toolkit/write/save.h"

namespace {

class OlderReleaseRecordsTest : public write_test::SaveFixture {
 protected:
  TkDrawing* fresh() {
    TkDrawing* d = tk_new_drawing(nullptr, nullptr, 0, TK_VERSION_AC1015);
    EXPECT_NE(d, nullptr);
    return d;
  }
  // Saved in the layout and release, and read back (null, with a failure, when either fails).
  TkDrawing* round_trip(TkDrawing* d, uint8_t kind, TkVersion v) {
    const std::string path = dir + (kind == TK_FILE_DWG ? "/out.dwg" : "/out.dxf");
    EXPECT_EQ(tk_save_drawing(d, path.c_str(), kind, v, 0, 16, 0, 0), 1)
        << tk_error_text(tk_get_last_error());
    TkDrawing* back = tk_open_drawing(path.c_str(), 1, 0);
    EXPECT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
    return back;
  }
  TkHandle new_handle(TkDrawing* d) {
    TkHandle h{};
    EXPECT_EQ(tk_next_handle(d, nullptr, 0, &h), 1);
    return h;
  }
  // A block record of the name and flags, with a BLOCK entity, a line and an ENDBLK.
  TkBlockRecord add_block(TkDrawing* d, const char* name, uint8_t flags) {
    TkBlockRecord b;
    tk_init_block_record(&b);
    std::snprintf(b.name, sizeof b.name, "%s", name);
    b.flags = flags;
    b.handle = new_handle(d);
    EXPECT_EQ(tk_add_block(d, &b), 1);
    EXPECT_EQ(tk_block_get(d, &b.handle, &b), 1);  // with the entity list the drawing gave it
    TkList* list = tk_block_entity_list(d, &b.handle);
    for (uint16_t kind : {uint16_t(TK_BLOCK), uint16_t(TK_LINE), uint16_t(TK_ENDBLK)}) {
      TkEntityHeader h{};
      static TkEntityData data;
      h.kind = kind;
      tk_init_entity(d, &h, &data);
      h.handle = new_handle(d);
      if (kind == TK_BLOCK) std::snprintf(tk_data_text(&data, 24), 256, "%s", name);
      if (kind == TK_LINE) tk_data_put(&data, 24, 10.0);
      EXPECT_EQ(tk_add_entity(d, list, &h, &data), 1);
    }
    return b;
  }
};

// The handle of the block record of that name; null when there is none.
TkHandle block_named(TkDrawing* d, const char* name) {
  for (const TkLink* l = list_first(&d->blocks); l; l = l->next) {
    const auto* b = static_cast<const TkBlockRecord*>(tk_link_data(l));
    if (std::strcmp(b->name, name) == 0) return b->handle;
  }
  return TkHandle{};
}

// The named-object dictionary: a DWG file names it, a DXF file has it first among its objects.
TkHandle named_objects(TkDrawing* d) {
  if (!tk_handle_is_null(&d->named_objects)) return d->named_objects;
  const TkLink* first = list_first(&d->objects);
  return first ? static_cast<const TkObjectHeader*>(tk_link_data(first))->handle : TkHandle{};
}

// The names of a dictionary's entries.
std::set<std::string> entry_names(const TkDictionaryData& dict) {
  std::set<std::string> names;
  TkBlob* r = dict.entries ? blob_open_read(dict.entries) : nullptr;
  TkDictEntry e;
  for (uint32_t i = 0; r && i < dict.entry_count && tk_dict_entry_read(r, &e); ++i)
    names.insert(e.name);
  if (r) blob_close(r);
  return names;
}

struct Target {
  uint8_t kind;
  TkVersion version;
};

std::string name_of(const Target& t) {
  return std::string(t.kind == TK_FILE_DWG ? "DWG " : t.kind == TK_FILE_TEXT_DXF ? "DXF " : "binary DXF ") +
         std::to_string(int(t.version));
}

// A dictionary that leads to the record of a reference's block references names no owner of
// its own: the file names the block record that refers to it, in every release that has
// dictionaries and in both layouts.
TEST_F(OlderReleaseRecordsTest, BlockReferencesDictionaryBelongsToItsBlockRecord) {
  TkDrawing* d = fresh();
  ASSERT_NE(d, nullptr);
  ASSERT_NE(tk_ensure_default_class(d, "XRECORD"), 0);
  TkBlockRecord xref = add_block(d, "PARTNER", TK_BLOCK_XREF);
  const TkHandle dictionary = new_handle(d), record = new_handle(d);
  ASSERT_EQ(tk_add_block_refs_dictionary(d, &dictionary, &record), 1);
  xref.blkrefs_dictionary = dictionary;
  ASSERT_EQ(tk_block_put(d, &xref), 1);
  const Target targets[] = {{TK_FILE_DWG, TK_VERSION_AC1012},
                            {TK_FILE_DWG, TK_VERSION_AC1014},
                            {TK_FILE_DWG, TK_VERSION_AC1015},
                            {TK_FILE_TEXT_DXF, TK_VERSION_AC1014},
                            {TK_FILE_BINARY_DXF, TK_VERSION_AC1015}};
  for (const Target& t : targets) {
    SCOPED_TRACE(name_of(t));
    TkDrawing* back = round_trip(d, t.kind, t.version);
    if (!back) continue;
    const TkHandle partner = block_named(back, "PARTNER");
    ASSERT_FALSE(tk_handle_is_null(&partner));
    TkObjectHeader h;
    TkObjectData data;
    ASSERT_EQ(tk_object_get(back, &dictionary, &h, &data), 1) << "the dictionary is gone";
    EXPECT_EQ(h.type, TK_OBJ_DICTIONARY);
    EXPECT_EQ(entry_names(data.dictionary), std::set<std::string>{"ACAD_BLKREFS"});
    EXPECT_EQ(tk_handle_compare(&h.owner, &partner), 0) << "owned by the block record";
    tk_close_drawing(back);
  }
  tk_close_drawing(d);
}

// Releases before R2000 have no layouts, plot settings, plot style names, wipeout variables or
// header round trip: the named-object dictionary of such a file leaves those entries out, even
// where the object an entry leads to is written, and R2000 keeps them.
TEST_F(OlderReleaseRecordsTest, NamedObjectsOfOlderReleasesLeaveOutLaterEntries) {
  TkDrawing* d = fresh();
  ASSERT_NE(d, nullptr);
  // Each later entry leads to an empty dictionary of its own, which every release can hold.
  const char* later[] = {"ACAD_PLOTSTYLENAME", "ACAD_WIPEOUT_VARS", "ACDBHEADERROUNDTRIPXREC"};
  TkObjectHeader nh;
  TkObjectData nd;
  ASSERT_EQ(tk_object_get(d, &d->named_objects, &nh, &nd), 1);
  std::set<std::string> before = entry_names(nd.dictionary);
  std::vector<TkDictEntry> entries;
  {
    TkBlob* r = blob_open_read(nd.dictionary.entries);
    TkDictEntry e;
    for (uint32_t i = 0; r && i < nd.dictionary.entry_count && tk_dict_entry_read(r, &e); ++i)
      if (!before.count("ACAD_PLOTSTYLENAME") || std::strcmp(e.name, "ACAD_PLOTSTYLENAME") != 0)
        entries.push_back(e);
    if (r) blob_close(r);
  }
  for (const char* name : later) {
    TkObjectHeader h{};
    TkObjectData data;
    h.type = TK_OBJ_DICTIONARY;
    tk_init_object(d, &h, &data);
    h.handle = new_handle(d);
    h.owner = d->named_objects;
    ASSERT_EQ(tk_object_add(d, &h, &data), 1);
    TkDictEntry e{};
    std::snprintf(e.name, sizeof e.name, "%s", name);
    e.object = h.handle;
    entries.push_back(e);
  }
  ASSERT_EQ(tk_dict_put_entries(d, &d->named_objects, entries.data(), int(entries.size())), 1);
  const std::set<std::string> left_out = {"ACAD_LAYOUT", "ACAD_PLOTSETTINGS", "ACAD_PLOTSTYLENAME",
                                          "ACAD_WIPEOUT_VARS", "ACDBHEADERROUNDTRIPXREC"};
  const Target targets[] = {{TK_FILE_DWG, TK_VERSION_AC1012},
                            {TK_FILE_DWG, TK_VERSION_AC1014},
                            {TK_FILE_TEXT_DXF, TK_VERSION_AC1014},
                            {TK_FILE_BINARY_DXF, TK_VERSION_AC1012},
                            {TK_FILE_DWG, TK_VERSION_AC1015}};
  for (const Target& t : targets) {
    SCOPED_TRACE(name_of(t));
    TkDrawing* back = round_trip(d, t.kind, t.version);
    if (!back) continue;
    TkObjectHeader h;
    TkObjectData data;
    const TkHandle named = named_objects(back);
    std::set<std::string> names;
    if (tk_object_get(back, &named, &h, &data)) names = entry_names(data.dictionary);
    EXPECT_TRUE(names.count("ACAD_GROUP")) << ::testing::PrintToString(names);
    for (const std::string& name : left_out) {
      if (t.version < TK_VERSION_AC1015) {
        EXPECT_FALSE(names.count(name)) << name;
      } else if (name != "ACAD_PLOTSETTINGS" && name != "ACAD_LAYOUT") {
        EXPECT_TRUE(names.count(name)) << name;
      }
    }
    tk_close_drawing(back);
  }
  tk_close_drawing(d);
}

// A block name longer than the older releases hold is shortened, with the block's number, in
// its block header; its BLOCK entity carries the same name, so that the two still match when
// the file is read.
TEST_F(OlderReleaseRecordsTest, BlockEntityNameIsShortenedAsItsHeaders) {
  TkDrawing* d = fresh();
  ASSERT_NE(d, nullptr);
  const char* long_name = "CONNECTOR_PLATE_WITH_FOUR_BOLT_HOLES_TYPE_B";
  add_block(d, long_name, 0);
  for (TkVersion v : {TK_VERSION_AC1012, TK_VERSION_AC1014, TK_VERSION_AC1015}) {
    SCOPED_TRACE(int(v));
    TkDrawing* back = round_trip(d, TK_FILE_DWG, v);
    if (!back) continue;
    std::string header, entity;
    for (const TkLink* l = list_first(&back->blocks); l; l = l->next) {
      const auto* b = static_cast<const TkBlockRecord*>(tk_link_data(l));
      if (b->name[0] == '*') continue;
      header = b->name;
      TkEntityHeader h{};
      static TkEntityData data;
      const TkLink* first = list_first(b->entities);
      ASSERT_NE(first, nullptr);
      ASSERT_EQ(entity_unpack(const_cast<TkLink*>(first), &h, &data, nullptr, nullptr), 1);
      ASSERT_EQ(h.kind, TK_BLOCK);
      entity = tk_data_text(&data, 24);
    }
    if (v < TK_VERSION_AC1015) {
      EXPECT_LT(header.size(), std::strlen(long_name)) << header;
      EXPECT_EQ(header.compare(0, 10, "CONNECTOR_"), 0) << header;
    } else {
      EXPECT_EQ(header, long_name);
    }
    EXPECT_EQ(entity, header);
    tk_close_drawing(back);
  }
  tk_close_drawing(d);
}

// A drawing whose object tree lacks what the header of a file of R13 and later names (the
// dictionaries of groups and multiline styles under the root, or the root itself) is saved in
// every release and layout, and what the save reports written its own reader reads: the file
// of a later release names the dictionaries its reader asks for, and keeps the XRECORD the root
// lists and the line's own dictionary (a DWG of R13, whose layout cannot link it, says so); an
// older release holds the line.
TEST_F(OlderReleaseRecordsTest, WhatTheRootLacksIsWrittenSoItsReaderReadsIt) {
  for (const write_test::RootDictionaryCase& c : write_test::root_dictionary_cases()) {
    const std::string source = dir + "/source.dxf";
    std::ofstream(source, std::ios::binary) << c.dxf;
    for (uint8_t kind : {uint8_t(TK_FILE_DWG), uint8_t(TK_FILE_TEXT_DXF), uint8_t(TK_FILE_BINARY_DXF)}) {
      for (TkVersion v = TK_VERSION_AC1002; v <= TK_VERSION_AC1015; ++v) {
        SCOPED_TRACE(std::string(c.name) + ", " + name_of(Target{kind, v}));
        // Each save from the drawing as read: a save gives the drawing what it lacked.
        TkDrawing* d = tk_open_drawing(source.c_str(), 1, 0);
        ASSERT_NE(d, nullptr) << tk_error_text(tk_get_last_error());
        TkDrawing* back = round_trip(d, kind, v);
        // A DWG of R13 has no place for an entity's link to its own dictionary: the save says so.
        const bool unlinked = kind == TK_FILE_DWG && v == TK_VERSION_AC1012 && c.line_dictionary;
        if (back && v >= TK_VERSION_AC1012) {
          EXPECT_EQ(tk_last_save_report()->objects_dropped, 0u);
          EXPECT_EQ(tk_last_save_report()->dictionaries_unlinked, unlinked ? 1u : 0u);
        }
        tk_close_drawing(d);
        if (!back) continue;
        int lines = 0;
        TkHandle line_dictionary{};
        for (const TkLink* l = list_first(&back->model_entities); l; l = l->next) {
          TkEntityHeader h{};
          static TkEntityData data;
          if (!entity_unpack(const_cast<TkLink*>(l), &h, &data, nullptr, nullptr)) continue;
          if (h.kind != TK_LINE) continue;
          ++lines;
          line_dictionary = h.xdictionary;
        }
        EXPECT_EQ(lines, 1);
        if (v >= TK_VERSION_AC1012) {
          TkObjectHeader h;
          TkObjectData data;
          const TkHandle root = named_objects(back);
          ASSERT_EQ(tk_object_get(back, &root, &h, &data), 1);
          const std::set<std::string> names = entry_names(data.dictionary);
          EXPECT_TRUE(names.count("ACAD_GROUP")) << ::testing::PrintToString(names);
          EXPECT_TRUE(names.count("ACAD_MLINESTYLE")) << ::testing::PrintToString(names);
          TkHandle record{};
          if (c.xrecord) {
            ASSERT_EQ(tk_dict_lookup(back, &root, "MYREC", &record), 1);
            ASSERT_EQ(tk_object_get(back, &record, &h, &data), 1);
            EXPECT_EQ(tk_object_data_kind(back, h.type), TK_OBJDATA_XRECORD);
          }
          if (c.line_dictionary && !unlinked) {
            ASSERT_EQ(tk_object_get(back, &line_dictionary, &h, &data), 1) << "the line's own";
            EXPECT_EQ(h.type, TK_OBJ_DICTIONARY);
            EXPECT_EQ(entry_names(data.dictionary), std::set<std::string>{"DATA"});
          }
        }
        tk_close_drawing(back);
      }
    }
  }
}

}  // namespace
