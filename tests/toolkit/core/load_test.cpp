// Tests of the load road over the recording fake readers: sniffing the file kind and version,
// the numbered steps and the error each leaves, the defaults the table loaders add, the VPORT
// limit, block headers, progress, and every failure leaving nothing allocated and no file open.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core_support.h"
#include "load_support.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/load_entities.h"

namespace {

using namespace load_test;
using core_test::counts;

// Fixture for the load tests: the base class starts the toolkit, the memory files stand in for the
// disk, and fake readers answer from a Script. The bytes of a file therefore decide the sniffing,
// while the tables, entities and objects a load sees come from the script.
class LoadTest : public core_test::StartedToolkit {
 protected:
  // The order matters: the toolkit is started by the base class before its file layer is replaced,
  // and open_files is emptied so that the check in TearDown sees this test's files alone.
  void SetUp() override {
    StartedToolkit::SetUp();
    use_memory_files(core_test::counting_alloc, core_test::counting_free);
    mem_files.clear();
    open_files.clear();
    install_fake_readers();
  }
  // The progress callback is removed while tk_state still belongs to this test, before the base
  // class shuts the toolkit down.
  void TearDown() override {
    EXPECT_TRUE(open_files.empty()) << "a file was left open";
    tk_state->progress = nullptr;
    StartedToolkit::TearDown();
  }
  // Replaces the content under the one name "drawing" and installs the script anew, so a test can
  // call this repeatedly with different inputs. The caller owns the drawing that comes back and
  // must close it; a failed open gives null.
  TkDrawing* open(const std::string& content, const Script& s = Script{}) {
    mem_files["drawing"] = bytes_of(content);
    install_fake_readers(s);
    return tk_open_drawing("drawing", 1, 0);
  }
};

// Fills the text with spaces up to size and never shortens it. The default of 3000 bytes is more
// than the 2000 that are sniffed, so a padded file is never a short one.
std::string padded(std::string text, size_t size = 3000) {
  text.resize(std::max(size, text.size()), ' ');
  return text;
}

// ---- Sniffing ----

struct SniffCase {
  const char* what;
  std::string content;
  // In rows with -1 the version has to come from the file's own bytes. Where the content names
  // none, the value here is what ends up in the drawing.
  int16_t version;  // the version the fake open reads, -1: none
  TkError error;    // 0: the open succeeds
  uint8_t kind;
  int16_t expect_version;
};

TEST_F(LoadTest, SniffsKindAndVersionFromTheFirstBytes) {
  // 1993 filler bytes and the 7 of SECTION make exactly 2000, the last position at which the
  // marker still counts. The row with 1994 moves its final N to offset 2000, one byte outside, and
  // the same text is then refused.
  const std::string section_at_end = std::string(1993, 'x') + "SECTION";  // ends at byte 2000
  // In the rows that expect an error, kind and expect_version stay 0 and are not looked at. The
  // binary DXF text is built with an explicit length of 31 because it holds zero bytes, at which a
  // plain C string would end.
  const SniffCase cases[] = {
      {"DWG AC1015", padded("AC1015"), -1, 0, TK_FILE_DWG, TK_VERSION_AC1015},
      {"DWG AC1009", padded("AC1009"), -1, 0, TK_FILE_DWG, TK_VERSION_AC1009},
      {"unknown DWG version", padded("AC1018"), -1, TK_ERR_FILE_VERSION, 0, 0},
      {"beta AC1013", padded("AC1013"), -1, TK_ERR_BETA_FORMAT, 0, 0},
      {"binary DXF", padded(std::string("AutoCAD Binary DXF\r\n\x1a\0\0\0SECTION", 31)),
       TK_VERSION_AC1014, 0, TK_FILE_BINARY_DXF, TK_VERSION_AC1014},
      {"text DXF", padded("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1012\n"), -1, 0,
       TK_FILE_TEXT_DXF, TK_VERSION_AC1012},
      {"leading comment", padded("999\nmade by hand\n"), TK_VERSION_AC1009, 0,
       TK_FILE_TEXT_DXF, TK_VERSION_AC1009},
      {"SECTION ending the window", section_at_end, TK_VERSION_AC1009, 0, TK_FILE_TEXT_DXF,
       TK_VERSION_AC1009},
      {"SECTION past the window", std::string(1994, 'x') + "SECTION", TK_VERSION_AC1009,
       TK_ERR_FILE_TYPE, 0, 0},
      {"short file without markers", "hello", TK_VERSION_AC1009, TK_ERR_FILE_TYPE, 0, 0},
      {"short DXF ending in its marker", "0\nSECTION", TK_VERSION_AC1009, 0, TK_FILE_TEXT_DXF,
       TK_VERSION_AC1009},
  };
  for (const SniffCase& c : cases) {
    SCOPED_TRACE(c.what);
    Script s;
    s.version = c.version;
    TkDrawing* d = open(c.content, s);
    if (c.error) {
      EXPECT_EQ(d, nullptr);
      EXPECT_EQ(tk_get_last_error(), c.error);
      // Null is what is expected here, so this relies on tk_close_drawing accepting it; the call
      // matters when an open succeeds against expectation, as that drawing would otherwise stay
      // allocated.
      tk_close_drawing(d);
      continue;
    }
    ASSERT_NE(d, nullptr) << tk_get_last_error();
    EXPECT_EQ(d->file_kind, c.kind);
    EXPECT_EQ(d->version, c.expect_version);
    EXPECT_EQ(d->is_dxf != 0, c.kind != TK_FILE_DWG);
    // The reader set is compared by address: a drawing points to the shared DWG or DXF set, and
    // the kind that was sniffed picks which one.
    EXPECT_EQ(d->readers, c.kind == TK_FILE_DWG ? tk_dwg_readers() : tk_dxf_readers());
    EXPECT_EQ(tk_get_last_error(), TK_ERR_NONE);
    tk_close_drawing(d);
  }
}

TEST_F(LoadTest, VersionSearchCoversTheWholeBuffer) {
  // The beta value is the flag that tk_detect_version leaves in tk_state beside its result. AC1013
  // yields AC1014 with the flag at 1, and the row after it expects 0 again, so each search has to
  // reset the flag even when it finds nothing.
  struct {
    std::string buffer;
    int16_t version;
    uint16_t beta;
  } const cases[] = {
      {"AC1015", TK_VERSION_AC1015, 0},
      {"xxxxxxAC1009", TK_VERSION_AC1009, 0},  // at the last start position
      {"AC1015 and AC1002", TK_VERSION_AC1002, 0},  // table order decides
      {"AC1013", TK_VERSION_AC1014, 1},
      {"AC101", -1, 0},
      {"", -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.buffer);
    // For the empty string data() may be null, so the search must go by the size before it reads a
    // byte. "AC101" is the same edge one step on: five bytes cannot hold a six-character version.
    auto bytes = bytes_of(c.buffer);
    EXPECT_EQ(tk_detect_version(bytes.data(), bytes.size()), c.version);
    EXPECT_EQ(tk_state->codepage_beta, c.beta);
  }
  // The lookup by string is stricter than the search in a buffer: case counts, and AC1013 gives -1
  // here although the search maps it to AC1014.
  EXPECT_EQ(tk_version_from_string("AC1012"), TK_VERSION_AC1012);
  EXPECT_EQ(tk_version_from_string("ac1012"), -1);
  EXPECT_EQ(tk_version_from_string("AC1013"), -1);
}

TEST_F(LoadTest, MissingOrEmptyFileFailsWithError3) {
  mem_files["empty"] = {};
  install_fake_readers();
  EXPECT_EQ(tk_open_drawing("nowhere", 1, 0), nullptr);
  EXPECT_EQ(tk_get_last_error(), TK_ERR_OPEN_FILE);
  EXPECT_EQ(tk_open_drawing("empty", 1, 0), nullptr);
  EXPECT_EQ(tk_get_last_error(), TK_ERR_OPEN_FILE);
  // Both failures come before any reader is called, so the error cannot have been left by a load
  // step.
  EXPECT_TRUE(calls.empty());
}

TEST_F(LoadTest, DxfDrawingReadsThroughTheDxfSetOnly) {
  TkReaderOps none{};
  // An all-zero operation table replaces the DWG half of the fakes. Any load step that went to the
  // DWG set by mistake would meet a null function instead of quietly working.
  tk_install_readers_full(&none);  // a DWG set that would fail every read
  Script s;
  s.version = TK_VERSION_AC1015;
  s.names[S_LAYER] = {"0", "WALLS"};
  mem_files["drawing"] = bytes_of(padded("  0\nSECTION\n"));
  // The script is assigned directly, not through open(), because install_fake_readers would put
  // the fake DWG set back and undo the line above.
  script = s;
  TkDrawing* d = tk_open_drawing("drawing", 2, 0);
  ASSERT_NE(d, nullptr) << tk_get_last_error();
  EXPECT_EQ(d->load_mode, 2);
  for (const Call& c : calls) EXPECT_TRUE(c.dxf_set) << "slot " << c.slot;
  // The slot is still null after the load, so opening a DXF has not filled or swapped the DWG set
  // either.
  EXPECT_EQ(tk_dwg_readers()->read_block_record, nullptr);
  tk_close_drawing(d);
}

// ---- Steps ----

TEST_F(LoadTest, EachStepStoresItsNumberBeforeItRuns) {
  // A table's begin call and its record call share one number: S_BEGIN_LAYERS and S_LAYER both
  // leave TK_ERR_LOAD_LAYERS. A new step in the loader needs a row here, since slots without one
  // are skipped by the order check below.
  struct {
    int slot;
    TkError error;
  } const steps[] = {
      {S_OPEN, TK_ERR_DXF_VERSION},       {S_BEGIN_LTYPES, TK_ERR_LOAD_LTYPES},
      {S_LTYPE, TK_ERR_LOAD_LTYPES},      {S_BEGIN_LAYERS, TK_ERR_LOAD_LAYERS},
      {S_LAYER, TK_ERR_LOAD_LAYERS},      {S_BEGIN_CLASSES, TK_ERR_LOAD_CLASSES},
      {S_BEGIN_VPORTS, TK_ERR_LOAD_VPORTS}, {S_VPORT, TK_ERR_LOAD_VPORTS},
      {S_BEGIN_UCSS, TK_ERR_LOAD_UCSS},   {S_UCS, TK_ERR_LOAD_UCSS},
      {S_BEGIN_APPIDS, TK_ERR_LOAD_APPIDS}, {S_APPID, TK_ERR_LOAD_APPIDS},
      {S_BEGIN_VIEWS, TK_ERR_LOAD_VIEWS}, {S_VIEW, TK_ERR_LOAD_VIEWS},
      {S_BEGIN_STYLES, TK_ERR_LOAD_STYLES}, {S_STYLE, TK_ERR_LOAD_STYLES},
      {S_BEGIN_BLOCK_HEADERS, TK_ERR_LOAD_BLOCK_HEADERS},
      {S_BLOCK_HEADER, TK_ERR_LOAD_BLOCK_HEADERS},
      {S_BEGIN_DIMSTYLES, TK_ERR_LOAD_DIMSTYLES}, {S_DIMSTYLE, TK_ERR_LOAD_DIMSTYLES},
      {S_BEGIN_ENTITIES, TK_ERR_LOAD_ENTITIES},
      {S_BEGIN_BLOCK_ENTITIES, TK_ERR_LOAD_BLOCK_ENTITIES},
      {S_BEGIN_OBJECTS, TK_ERR_LOAD_OBJECTS},
  };
  Script s;
  s.classes = 2;
  s.objects = {TK_OBJ_DICTIONARY};
  // Two records for each table, so that each record slot is really called and can be made to fail
  // in the second half.
  for (int slot : {S_LTYPE, S_LAYER, S_VPORT, S_UCS, S_APPID, S_VIEW, S_STYLE, S_BLOCK_HEADER,
                   S_DIMSTYLE})
    s.names[slot] = {"ONE", "TWO"};

  // A full load first: the calls arrive in load order, each after its step's number was stored.
  long live_before = counts.live;
  TkDrawing* d = open(padded("AC1015"), s);
  ASSERT_NE(d, nullptr) << tk_get_last_error();
  tk_close_drawing(d);
  EXPECT_EQ(counts.live, live_before);
  for (const Call& c : calls) {
    SCOPED_TRACE(c.slot);
    auto it = std::find_if(std::begin(steps), std::end(steps),
                           [&](const auto& st) { return st.slot == c.slot; });
    // The stored number is compared as it stood when the reader was entered, which proves it was
    // set before the call and not on failure. S_OPEN is left out here; its number is tested
    // through the failing open below.
    if (it != std::end(steps) && c.slot != S_OPEN) {
      EXPECT_EQ(c.error_before, it->error);
    }
  }

  for (const auto& step : steps) {
    SCOPED_TRACE(step.slot);
    Script failing = s;
    // One slot fails per round while the rest of the script stays the same, so the later the step,
    // the more finished tables the failed open has to free.
    failing.fail_slot = step.slot;
    EXPECT_EQ(open(padded("AC1015"), failing), nullptr);
    EXPECT_EQ(tk_get_last_error(), step.error);
    EXPECT_EQ(counts.live, live_before) << "the failed open left memory allocated";
  }

  // An object that cannot be read costs only itself: the drawing opens, counts it and ends
  // with the number of the step that passed it over.
  Script failing = s;
  failing.fail_slot = S_DICTIONARY;
  TkDrawing* partial = open(padded("AC1015"), failing);
  ASSERT_NE(partial, nullptr);
  EXPECT_EQ(tk_passed_over_count(partial), 1u);
  EXPECT_EQ(tk_get_last_error(), TK_ERR_LOAD_OBJECTS);
  tk_close_drawing(partial);
  EXPECT_EQ(counts.live, live_before);
}

TEST_F(LoadTest, ReaderMayNameAPreciseOpenFailure) {
  Script s;
  s.open_result = 0;
  // The number set by the reader itself wins over TK_ERR_DXF_VERSION, which a failing open leaves
  // when the reader names nothing, as in the step test above.
  s.open_error = TK_ERR_FILE_VERSION;
  EXPECT_EQ(open(padded("AC1015"), s), nullptr);
  EXPECT_EQ(tk_get_last_error(), TK_ERR_FILE_VERSION);
}

TEST_F(LoadTest, EveryFailedAllocationDuringOpenFreesAllAndClosesTheFile) {
  // An older drawing (handles from the seed, default objects) and a newer one with entities in
  // a block, an undefined layer and a polyline turned into an LWPOLYLINE.
  Script older;
  older.version = TK_VERSION_AC1009;
  for (int slot : {S_LTYPE, S_LAYER, S_VPORT, S_APPID, S_STYLE, S_BLOCK_HEADER, S_DIMSTYLE})
    older.names[slot] = {"ONE", "TWO"};
  Script newer = older;
  newer.version = TK_VERSION_AC1015;
  newer.classes = 1;
  newer.class_names = {"LWPOLYLINE"};
  newer.objects = {TK_OBJ_DICTIONARY};
  newer.dictionary_entries[0] = {{"ACAD_PLOTSTYLENAME", 0x99}};
  // The list follows the file order of a polyline: the POLYLINE, its vertices, then the SEQEND
  // that ends it. The two vertices differ in reals[0], so they are not the same point twice.
  FakeEntity line, poly, vertex, seqend;
  line.kind = TK_LINE;
  line.layer = "UNDEFINED";
  poly.kind = TK_POLYLINE;
  vertex.kind = TK_VERTEX;
  vertex.reals[56] = 0.5;
  seqend.kind = TK_SEQEND;
  FakeEntity second = vertex;
  second.reals[0] = 1.0;
  newer.entities = {line, poly, vertex, second, seqend};
  newer.block_entities["ONE"] = {line};
  // Without this switch the polyline would not be converted and the count of 2 further down would
  // not hold.
  tk_state->convert_polylines = 1;

  mem_files["drawing"] = bytes_of(padded("  0\nSECTION\n"));
  long live_before = counts.live;
  for (const Script* s : {&older, &newer}) {
    bool opened = false;
    // Each round lets one more allocation succeed before the failure. The first open that succeeds
    // never reached the failing call, so by then each allocation of the load has failed once. If
    // an open needed 300 allocations, 300 rounds would fail and the next would open. The 10000
    // merely keeps the loop from running forever.
    for (long fail_at = 0; !opened && fail_at < 10000; ++fail_at) {
      SCOPED_TRACE(fail_at);
      install_fake_readers(*s);
      // The failure point is an absolute call number, so the calls already made by earlier rounds
      // have to be added.
      counts.fail_at = counts.calls + fail_at;
      TkDrawing* d = tk_open_drawing("drawing", 1, 0);
      // Switched off at once, so that nothing after the open, closing the drawing included, runs
      // into the planned failure.
      counts.fail_at = -1;
      // This holds for a successful open too: the file is already closed when tk_open_drawing
      // returns.
      EXPECT_TRUE(open_files.empty());
      if (d) {
        opened = true;
        if (s == &newer) {
          // The five scripted entities become two: the line, and one LWPOLYLINE made from the
          // polyline, both vertices and the SEQEND.
          EXPECT_EQ(list_count(&d->model_entities), 2);
        }
        tk_close_drawing(d);
      } else {
        EXPECT_NE(tk_get_last_error(), TK_ERR_NONE);
      }
      // An assertion, not an expectation: a leak would shift the count for all later rounds, so
      // the test stops at the first allocation whose failure leaks.
      ASSERT_EQ(counts.live, live_before);
    }
    EXPECT_TRUE(opened);
  }
  tk_state->convert_polylines = 0;
}

// ---- Table loaders ----

TEST_F(LoadTest, DxfGetsTheRecordsItLacks) {
  Script s;
  s.version = TK_VERSION_AC1012;
  // The file brings none of the three standard linetypes, no layer 0, no ACAD application, no
  // Standard style, and no dimension style or viewport at all, so what is found below was added by
  // the table loaders.
  s.names[S_LTYPE] = {"DASHED"};
  s.names[S_LAYER] = {"WALLS", "walls", "X|HIDDEN"};
  s.names[S_STYLE] = {"ROMANS"};
  s.names[S_APPID] = {"MYAPP"};
  TkDrawing* d = open(padded("  0\nSECTION\n"), s);
  ASSERT_NE(d, nullptr) << tk_get_last_error();

  TkHandle h;
  ASSERT_TRUE(tk_ltype_find(d, "CONTINUOUS", &h));
  // The load also copies the handle of the continuous linetype into tk_state, and all 8 bytes must
  // match the record in this drawing.
  EXPECT_EQ(std::memcmp(tk_state->continuous_linetype_handle, h.bytes, 8), 0);
  EXPECT_TRUE(tk_ltype_find(d, "ByBlock", &h));
  EXPECT_TRUE(tk_ltype_find(d, "ByLayer", &h));
  EXPECT_TRUE(tk_layer_find(d, "0", &h));
  // Layer 0, WALLS and X|HIDDEN make three.
  EXPECT_EQ(tk_layer_list_count(d), 3) << "a second WALLS differing in case is skipped";
  EXPECT_TRUE(tk_appid_find(d, "ACAD", &h));
  EXPECT_TRUE(tk_style_find(d, "Standard", &h));
  EXPECT_EQ(tk_dimstyle_count(d), 1);
  EXPECT_EQ(tk_vport_count(d), 1) << "the *ACTIVE viewport";

  // A layer of an external reference draws continuous while VISRETAIN is off.
  TkHandle xref, continuous;
  ASSERT_TRUE(tk_layer_find(d, "X|HIDDEN", &xref));
  ASSERT_TRUE(tk_ltype_find(d, "Continuous", &continuous));
  TkLayerRecord layer;
  ASSERT_TRUE(tk_layer_get(d, &xref, &layer));
  EXPECT_EQ(tk_handle_compare(&layer.linetype, &continuous), 0);
  tk_close_drawing(d);
}

TEST_F(LoadTest, FileByLinetypesBecomeTheDrawingsOwn) {
  Script s;
  // The spelling differs on purpose from the toolkit's own ByBlock and ByLayer, so the records
  // must be recognised without regard to case.
  s.names[S_LTYPE] = {"BYBLOCK", "Continuous", "bylayer"};
  TkDrawing* d = open(padded("AC1015"), s);
  ASSERT_NE(d, nullptr) << tk_get_last_error();
  // The fake hands out handles 0x100, 0x101, 0x102 in file order.
  EXPECT_EQ(d->byblock_linetype.bytes[6], 1);
  EXPECT_EQ(d->byblock_linetype.bytes[7], 0x00);
  EXPECT_EQ(d->bylayer_linetype.bytes[7], 0x02);
  // Still three: the file's records were taken over, and no second pair was added beside them.
  EXPECT_EQ(tk_ltype_count(d), 3);
  TkLinetypeRecord r;
  ASSERT_TRUE(tk_ltype_get(d, &d->bylayer_linetype, &r));
  // The file wrote "bylayer"; the stored record carries the toolkit's spelling, under the file's
  // handle.
  EXPECT_STREQ(r.name, "ByLayer");
  tk_close_drawing(d);
}

TEST_F(LoadTest, VportTableIsLimitedTo5000Records) {
  for (int32_t n : {5000, 5001}) {
    SCOPED_TRACE(n);
    Script s;
    s.counts[S_VPORT] = n;
    // 6000 bytes keep the file longer than both counts. With the usual 3000, a count of 5000 could
    // be refused for exceeding the file's length, and the limit itself would go untested.
    TkDrawing* d = open(padded("AC1015", 6000), s);
    if (n > TK_MAX_VPORTS) {
      EXPECT_EQ(d, nullptr);
      EXPECT_EQ(tk_get_last_error(), TK_ERR_LOAD_VPORTS);
    } else {
      ASSERT_NE(d, nullptr) << tk_get_last_error();
      // The limit applies to the count in the file, not to the finished table: 5000 records pass,
      // and the added default brings the table to 5001.
      EXPECT_EQ(tk_vport_count(d), n + 1) << "no *ACTIVE among them: the default is added";
      tk_close_drawing(d);
    }
  }
}

TEST_F(LoadTest, OlderDrawingsNumberTheirRecordsFromTheSeed) {
  Script s;
  s.version = TK_VERSION_AC1009;
  s.names[S_LAYER] = {"0"};
  TkDrawing* d = open(padded("  0\nSECTION\n"), s);
  ASSERT_NE(d, nullptr) << tk_get_last_error();
  // Twelve fixed handles, then ByBlock and ByLayer, then the file's records.
  EXPECT_EQ(d->fixed[0].bytes[7], 1);
  EXPECT_EQ(d->byblock_linetype.bytes[7], 13);
  TkHandle layer0;
  ASSERT_TRUE(tk_layer_find(d, "0", &layer0));
  EXPECT_LT(layer0.bytes[7], 0x40);
  // The fake numbers its records from 0x100, so a kept handle would show 1 in this byte.
  EXPECT_EQ(layer0.bytes[6], 0) << "the file's own handle is not kept";
  EXPECT_GT(tk_handle_compare(&d->fixed[TK_FIXED_MODEL_SPACE], &layer0), 0)
      << "the space blocks are numbered after the tables";
  // Once loading is done the header must carry the seed as it stands after all the new handles. A
  // stale copy would let a handle be given out twice.
  EXPECT_EQ(tk_handle_compare(&d->header->handseed, &d->seed), 0);

  // It gains the dictionaries and multiline style that newer drawings carry.
  EXPECT_EQ(tk_object_count(d), 4);
  TkHandle groups, styles, standard;
  // Follows the links as a reader of the drawing would: from the named objects to ACAD_GROUP and
  // ACAD_MLINESTYLE, and from the latter to its entry Standard.
  EXPECT_TRUE(tk_dict_lookup(d, &d->named_objects, "ACAD_GROUP", &groups));
  EXPECT_EQ(tk_handle_compare(&groups, &d->group_dictionary), 0);
  EXPECT_TRUE(tk_dict_lookup(d, &d->named_objects, "ACAD_MLINESTYLE", &styles));
  ASSERT_TRUE(tk_dict_lookup(d, &styles, "Standard", &standard));
  TkObjectHeader h;
  TkObjectData data;
  ASSERT_TRUE(tk_object_get(d, &standard, &h, &data));
  EXPECT_EQ(h.type, TK_OBJ_MLINESTYLE);
  EXPECT_EQ(data.mlinestyle.element_count, 2);
  tk_close_drawing(d);

  // A newer drawing keeps the dictionaries its file has; one whose file had none at all gets the
  // same four, or a DWG saved from it would not open again.
  d = open(padded("AC1015"));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(tk_object_count(d), 4);
  EXPECT_TRUE(tk_dict_lookup(d, &d->named_objects, "ACAD_GROUP", &groups));
  tk_close_drawing(d);
}

// Whether a load numbers entities from the seed or keeps the file's handles.
TEST_F(LoadTest, LoadSwitchesFollowVersionKindSeedAndRenumbering) {
  // The rows add up to this: from AC1012 on, both flags stay 0 whatever else is set. For older
  // files both become 1 on a second load, with renumbering, without a seed in the file, or for
  // AC1004. Otherwise both are 0, except in an AC1006 DXF with its own seed, where the spaces keep
  // their handles and the blocks do not.
  struct Case {
    int16_t version;
    bool dxf, own_seed, second_load, renumber;
    uint8_t space, block;
  } const cases[] = {
      {TK_VERSION_AC1012, false, false, false, false, 0, 0},
      {TK_VERSION_AC1015, true, false, true, true, 0, 0},  // newer files always keep theirs
      {TK_VERSION_AC1004, false, true, false, false, 1, 1},
      {TK_VERSION_AC1009, false, true, false, false, 0, 0},
      {TK_VERSION_AC1009, true, true, false, false, 0, 0},
      {TK_VERSION_AC1009, false, false, false, false, 1, 1},
      {TK_VERSION_AC1006, false, true, false, false, 0, 0},
      {TK_VERSION_AC1006, false, false, false, false, 1, 1},
      {TK_VERSION_AC1006, true, true, false, false, 0, 1},
      {TK_VERSION_AC1006, true, false, false, false, 1, 1},
      {TK_VERSION_AC1009, false, true, true, false, 1, 1},
      {TK_VERSION_AC1006, true, true, false, true, 1, 1},
      {TK_VERSION_AC1006, false, true, true, true, 1, 1},
  };
  for (const Case& c : cases) {
    // A zeroed drawing is enough, as the flags are worked out from these four fields and the
    // global renumber switch; no file is opened, so there is nothing to close.
    TkDrawing d{};
    d.version = c.version;
    d.is_dxf = c.dxf;
    d.has_file_seed = c.own_seed;
    d.second_load = c.second_load;
    tk_state->renumber_handles = c.renumber;
    tk_set_load_flags(&d);
    EXPECT_EQ(d.fresh_space_handles, c.space)
        << "version " << c.version << " dxf " << c.dxf << " seed " << c.own_seed << " second "
        << c.second_load << " renumber " << c.renumber;
    EXPECT_EQ(d.fresh_block_handles, c.block)
        << "version " << c.version << " dxf " << c.dxf << " seed " << c.own_seed << " second "
        << c.second_load << " renumber " << c.renumber;
  }
  // The switch lives in the shared tk_state, so it is put back after the last row.
  tk_state->renumber_handles = 0;
}

TEST_F(LoadTest, OlderLayersTakeTheirLinetypeByNameOrPosition) {
  for (bool dxf : {true, false}) {
    SCOPED_TRACE(dxf ? "DXF" : "DWG");
    Script s;
    s.version = TK_VERSION_AC1009;
    s.names[S_LTYPE] = {"CONTINUOUS", "DASHED", "HIDDEN"};
    s.names[S_LAYER] = {"0", "A", "B", "C", "X|Y"};
    // DXF layers name their linetype and DWG layers give its position, written "#n" in the script.
    // Positions count from 0 in file order, so "#2" is HIDDEN, and "#32767" stands for ByLayer.
    // "#9" lies beyond the three records and, like the unknown name MISSING, falls back to
    // CONTINUOUS.
    s.layer_linetypes = {{"A", dxf ? "hidden" : "#2"},
                         {"B", dxf ? "BYLAYER" : "#32767"},
                         {"C", dxf ? "MISSING" : "#9"},
                         {"X|Y", dxf ? "DASHED" : "#1"}};
    TkDrawing* d = open(padded(dxf ? "  0\nSECTION\n" : "AC1009"), s);
    ASSERT_NE(d, nullptr) << tk_get_last_error();
    TkHandle hidden, continuous;
    ASSERT_TRUE(tk_ltype_find(d, "HIDDEN", &hidden));
    ASSERT_TRUE(tk_ltype_find(d, "CONTINUOUS", &continuous));
    // Layer X|Y asks for DASHED in both forms, a linetype that does exist, so getting CONTINUOUS
    // shows the external reference rule at work and not the fallback for a missing one.
    const struct {
      const char* layer;
      const TkHandle* linetype;
    } expect[] = {{"A", &hidden},
                  {"B", &d->bylayer_linetype},
                  {"C", &continuous},
                  {"X|Y", &continuous}};  // an external reference's layer while VISRETAIN is 0
    for (const auto& e : expect) {
      SCOPED_TRACE(e.layer);
      TkHandle h;
      TkLayerRecord layer;
      ASSERT_TRUE(tk_layer_find(d, e.layer, &h));
      ASSERT_TRUE(tk_layer_get(d, &h, &layer));
      EXPECT_EQ(tk_handle_compare(&layer.linetype, e.linetype), 0);
    }
    tk_close_drawing(d);
  }
}

TEST_F(LoadTest, CountsBeyondTheFilesLengthAreRefused) {
  const struct {
    int slot;
    TkError error;
  } tables[] = {{S_LAYER, TK_ERR_LOAD_LAYERS}, {S_UCS, TK_ERR_LOAD_UCSS},
                {S_BLOCK_HEADER, TK_ERR_LOAD_BLOCK_HEADERS}};
  for (const auto& t : tables) {
    SCOPED_TRACE(t.slot);
    Script s;
    // Two thousand million still fits an int32_t, so the count arrives positive and must be
    // refused for its size against a 3000-byte file, under the number of the table that claims it.
    s.counts[t.slot] = 2000000000;
    EXPECT_EQ(open(padded("AC1015"), s), nullptr);
    EXPECT_EQ(tk_get_last_error(), t.error);
  }
}

// ---- Block headers ----

TEST_F(LoadTest, SpaceBlocksLeadTheBlockList) {
  // In the first row the file lists DOOR before the two space blocks, so they must be moved to the
  // front. Their spelling is kept as the file has it, *PAPER_SPACE, while a block added by default
  // is called *Paper_Space.
  struct {
    const char* what;
    std::vector<std::string> names;
    const char* model;
    const char* paper;
  } const cases[] = {
      {"from the file", {"DOOR", "*Model_Space", "*PAPER_SPACE"}, "*Model_Space", "*PAPER_SPACE"},
      {"defaults", {"DOOR"}, "*Model_Space", "*Paper_Space"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Script s;
    s.names[S_BLOCK_HEADER] = c.names;
    TkDrawing* d = open(padded("  0\nSECTION\n"), [&] {
      Script t = s;
      t.version = TK_VERSION_AC1014;
      return t;
    }());
    ASSERT_NE(d, nullptr) << tk_get_last_error();
    ASSERT_EQ(block_list_count(d), 3);
    block_list_rewind(d);
    TkBlockRecord b;
    ASSERT_TRUE(block_list_next(d, &b));
    EXPECT_STREQ(b.name, c.model);
    // The space blocks do not own a separate list: their records point at the entity lists inside
    // the drawing. DOOR, an ordinary block, gets a list of its own, present even while empty.
    EXPECT_EQ(b.entities, &d->model_entities);
    EXPECT_EQ(tk_handle_compare(&b.handle, &d->fixed[TK_FIXED_MODEL_SPACE]), 0);
    ASSERT_TRUE(block_list_next(d, &b));
    EXPECT_STREQ(b.name, c.paper);
    EXPECT_EQ(b.entities, &d->paper_entities);
    ASSERT_TRUE(block_list_next(d, &b));
    EXPECT_STREQ(b.name, "DOOR");
    ASSERT_NE(b.entities, nullptr);
    EXPECT_EQ(list_count(b.entities), 0);
    tk_close_drawing(d);
  }
}

// ---- Progress ----

std::vector<int16_t> reported;
void record_progress(int16_t percent, TkUserData) { reported.push_back(percent); }

TEST_F(LoadTest, ProgressClimbsFrom0To100) {
  reported.clear();
  tk_state->progress = record_progress;
  TkDrawing* d = open(padded("AC1015"));
  ASSERT_NE(d, nullptr);
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.front(), 0);
  EXPECT_EQ(reported.back(), 100);
  // Equal neighbours count as sorted, so a percentage may be reported twice but may never drop.
  EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
  tk_close_drawing(d);
}

// The application stops a load from its progress callback. Stopped at any report but the last
// (which comes once every step has run), the open fails: no drawing, nothing left allocated or
// open. The next open reads the whole drawing.
int stop_at_report = -1;
void stop_at(int16_t percent, TkUserData) {
  // The size is read before the push, so it is the index of the current report: with
  // stop_at_report at 0 the very first report asks for the stop. At -1 no index ever matches and
  // the load runs through.
  if (int(reported.size()) == stop_at_report) tk_stop_load();
  reported.push_back(percent);
}

TEST_F(LoadTest, ALoadAskedToStopFailsWithNothingLeftOfIt) {
  Script s;
  s.version = TK_VERSION_AC1015;
  for (int slot : {S_LTYPE, S_LAYER, S_STYLE, S_BLOCK_HEADER})
    s.names[slot] = {"ONE", "TWO"};
  FakeEntity line;
  line.kind = TK_LINE;
  s.entities.assign(40, line);
  s.block_entities["ONE"] = {line};
  tk_state->progress = stop_at;
  stop_at_report = -1;
  reported.clear();
  // A run without a stop, made to learn how many reports this script produces; the loop below
  // relies on the same script giving the same sequence again.
  TkDrawing* whole = open(padded("AC1015"), s);
  ASSERT_NE(whole, nullptr);
  tk_close_drawing(whole);
  const int reports = int(reported.size());
  ASSERT_GT(reports, 10);
  const long live_before = counts.live;
  // Leaves out the last index: with 12 reports, the stops are tried at 0 to 10.
  for (stop_at_report = 0; stop_at_report + 1 < reports; ++stop_at_report) {
    SCOPED_TRACE(stop_at_report);
    reported.clear();
    EXPECT_EQ(open(padded("AC1015"), s), nullptr);
    EXPECT_TRUE(open_files.empty());
    EXPECT_EQ(counts.live, live_before);
  }
  stop_at_report = -1;
  // A stop request must end with the load it was meant for. All 40 lines arriving shows that none
  // of the earlier requests is still pending.
  TkDrawing* again = open(padded("AC1015"), s);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(list_count(&again->model_entities), 40);
  tk_close_drawing(again);
}

TEST_F(LoadTest, ReadProgressNeverGoesBack) {
  mem_files["big"] = std::vector<uint8_t>(20000, 'x');
  // An empty drawing gets its file attached by hand, so that tk_read_progress can be tried at
  // chosen positions without running a load.
  TkDrawing* d = tk_new_drawing(nullptr, nullptr, 0, 0);
  ASSERT_NE(d, nullptr);
  d->file = file_open("big");
  ASSERT_NE(d->file, nullptr);
  // The rows share one drawing and build on each other, so their order matters. Position 6000 is
  // halfway through 1000 to 11000 and gives 50 + 1 = 51; 500 and 15000 lie outside the range and
  // leave the 51 standing; 10999 gives 99 + 1 = 100. The empty range 5000 to 5000 must also yield
  // 100 without dividing by its zero length.
  struct {
    uint32_t start, end, position;
    int16_t expect;
  } const cases[] = {
      {1000, 11000, 1000, 1},   {1000, 11000, 6000, 51}, {1000, 11000, 500, 51},
      {1000, 11000, 15000, 51}, {1000, 11000, 10999, 100}, {5000, 5000, 5000, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    d->progress_start = c.start;
    d->progress_end = c.end;
    file_seek(d->file, c.position, 0);
    EXPECT_EQ(tk_read_progress(d), c.expect);
  }
  file_close(d->file);
  // The test closed the file itself, so the pointer is cleared before the drawing is closed and no
  // closed file is left behind in it.
  d->file = nullptr;
  tk_close_drawing(d);
}

}  // namespace
