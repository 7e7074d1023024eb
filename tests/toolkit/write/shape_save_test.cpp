// SHAPEs through the writers: a DWG file names a shape by its number, a DXF file by its name,
// and a drawing read from one has only what that file gave; the other is looked up in the shape
// file of the shape's style. Where the shape file is at hand a SHAPE reaches every release and
// layout with both; where it is not, the SHAPE is left out and the save report says why. The
// shape files are made by the test; the display's services are installed as the program does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/support/TestData.h"
#include "tests/toolkit/write/save_fixture.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/entity_list.h"
#include "toolkit/core/error.h"
#include "toolkit/core/state.h"
#include "toolkit/core/symtab.h"
#include "toolkit/display/regen_kinds.h"
#include "toolkit/write/save.h"

namespace {

// The folder the shape-font locator looks in: a file is found by its name in lower case.
std::string g_fonts;

void locate_font(const char* name, char* out, TkUserData) {
  std::string lower(name);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  std::string path = g_fonts + "/" + lower;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    out[0] = 0;
    return;
  }
  std::snprintf(out, TK_PATH_MAX, "%s", path.c_str());
}

struct Shape {
  uint16_t number;
  std::string name;
};

// A shapes 1.1 file (".shx" added to the font name) whose shapes each draw one short stroke.
void write_shape_file(const std::string& font, const std::vector<Shape>& shapes) {
  std::string header = "AutoCAD-86 shapes 1.1\r\n";
  std::vector<uint8_t> f(header.begin(), header.end());
  f.push_back(0x1A);
  auto w16 = [&](uint16_t v) {
    f.push_back(uint8_t(v));
    f.push_back(uint8_t(v >> 8));
  };
  const uint8_t stroke[] = {0x14, 0x00};
  w16(1);
  w16(254);
  w16(uint16_t(shapes.size()));
  for (const Shape& s : shapes) {
    w16(s.number);
    w16(uint16_t(s.name.size() + 1 + sizeof stroke));
  }
  for (const Shape& s : shapes) {
    f.insert(f.end(), s.name.begin(), s.name.end());
    f.push_back(0);
    f.insert(f.end(), stroke, stroke + sizeof stroke);
  }
  std::string lower = font;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (lower.find('.') == std::string::npos) lower += ".shx";
  std::ofstream(g_fonts + "/" + lower, std::ios::binary)
      .write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
}

void remove_shape_files() {
  (void)std::system(("rm -f " + g_fonts + "/*").c_str());
}

// Every SHAPE of the drawing (spaces and blocks), with its data.
std::vector<TkEntityData> shapes_of(TkDrawing* d) {
  std::vector<TkEntityData> out;
  std::set<const TkList*> lists = {&d->model_entities, &d->paper_entities};
  for (const TkLink* l = list_first(&d->blocks); l; l = l->next) {
    const auto* b = static_cast<const TkBlockRecord*>(tk_link_data(l));
    if (b && b->entities) lists.insert(b->entities);
  }
  for (const TkList* list : lists)
    for (const TkLink* l = list_first(list); l; l = l->next) {
      TkEntityHeader h{};
      TkEntityData data;
      if (entity_unpack(l, &h, &data, nullptr, nullptr) && h.kind == TK_SHAPE)
        out.push_back(data);
    }
  return out;
}

uint16_t number_of(const TkEntityData& data) {
  return tk_data_get<uint16_t>(&data, TK_SHAPE_NUMBER);
}

std::string font_of(TkDrawing* d, const TkEntityData& data) {
  TkHandle style = tk_data_get<TkHandle>(&data, TK_SHAPE_STYLE);
  TkTextStyleRecord record{};
  return tk_style_get(d, &style, &record) == 1 ? record.font_file : "";
}

class ShapeSave : public write_test::SaveFixture {
 protected:
  void SetUp() override {
    write_test::start_toolkit_in_folder("vv-shapes", &dir);
    regen_install_core_hooks();
    g_fonts = dir + "/fonts";
    ASSERT_EQ(mkdir(g_fonts.c_str(), 0700), 0);
    tk_set_find_shape_font_callback(locate_font);
  }

  TkDrawing* open(const std::string& path) {
    TkDrawing* d = tk_open_drawing(path.c_str(), 1, 0);
    EXPECT_NE(d, nullptr) << path << ": " << tk_error_text(tk_get_last_error());
    return d;
  }
  // Saves and returns the report; a failed save fails the test.
  TkSaveReport save(TkDrawing* d, const std::string& path, uint8_t kind, TkVersion version) {
    EXPECT_EQ(tk_save_drawing(d, path.c_str(), kind, version, 0, 16, 0, 1), 1)
        << path << ": " << tk_error_text(tk_get_last_error());
    return *tk_last_save_report();
  }
};

// One SHAPE named STAR, of a style whose shape file is "vvshapes", in an R2000 DXF file.
const char kStarDxf[] =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$HANDSEED\n5\n40\n0\nENDSEC\n"
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nSTYLE\n5\n3\n330\n0\n100\nAcDbSymbolTable\n70\n1\n"
    "0\nSTYLE\n5\n11\n330\n3\n100\nAcDbSymbolTableRecord\n100\nAcDbTextStyleTableRecord\n"
    "2\n\n70\n1\n40\n0.0\n41\n1.0\n50\n0.0\n71\n0\n42\n0.2\n3\nvvshapes\n4\n\n"
    "0\nENDTAB\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n0\nSHAPE\n5\n30\n100\nAcDbEntity\n8\n0\n100\nAcDbShape\n"
    "10\n1.0\n20\n2.0\n30\n0.0\n40\n2.0\n2\nSTAR\n0\nENDSEC\n0\nEOF\n";
const std::vector<Shape> kVvShapes = {{7, "DIAMOND"}, {9, "STAR"}};

// With the shape file at hand, the name the DXF file gave finds the number every DWG release
// needs, and the number the DWG file then gives finds the name again for DXF.
TEST_F(ShapeSave, ADxfShapeGoesToEveryDwgReleaseAndBack) {
  std::string source = dir + "/star.dxf";
  std::ofstream(source, std::ios::binary) << kStarDxf;
  write_shape_file("vvshapes", kVvShapes);
  for (int v = TK_VERSION_AC1002; v <= TK_VERSION_AC1015; ++v) {
    SCOPED_TRACE("release " + std::to_string(v));
    TkDrawing* d = open(source);
    ASSERT_NE(d, nullptr);
    std::string dwg = dir + "/star.dwg";
    TkSaveReport r = save(d, dwg, TK_FILE_DWG, TkVersion(v));
    tk_close_drawing(d);
    EXPECT_EQ(r.entities_dropped, 0u);
    TkDrawing* back = open(dwg);
    ASSERT_NE(back, nullptr);
    std::vector<TkEntityData> shapes = shapes_of(back);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(number_of(shapes[0]), 9);
    EXPECT_EQ(font_of(back, shapes[0]), "vvshapes");
    std::string dxf = dir + "/star-again.dxf";
    r = save(back, dxf, TK_FILE_TEXT_DXF, TkVersion(v));
    tk_close_drawing(back);
    EXPECT_EQ(r.entities_dropped, 0u);
    TkDrawing* again = open(dxf);
    ASSERT_NE(again, nullptr);
    shapes = shapes_of(again);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_STREQ(tk_data_text(&shapes[0], TK_SHAPE_NAME), "STAR");
    tk_close_drawing(again);
  }
}

// Without the shape file neither the number nor the name can be had: the SHAPE is left out and
// counted for what it lacked. A shape file found only by the save (after the load missed it)
// still gives the number.
TEST_F(ShapeSave, WithoutItsShapeFileAShapeIsLeftOutAndTheReportSaysWhy) {
  std::string source = dir + "/star.dxf";
  std::ofstream(source, std::ios::binary) << kStarDxf;
  // DWG files of the shape in both layouts, made while the shape file was at hand.
  write_shape_file("vvshapes", kVvShapes);
  const TkVersion releases[] = {TK_VERSION_AC1009, TK_VERSION_AC1015};
  for (TkVersion v : releases) {
    TkDrawing* d = open(source);
    ASSERT_NE(d, nullptr);
    save(d, dir + "/star" + std::to_string(v) + ".dwg", TK_FILE_DWG, v);
    tk_close_drawing(d);
  }
  remove_shape_files();
  for (TkVersion v : releases) {
    SCOPED_TRACE("release " + std::to_string(v));
    TkDrawing* d = open(source);
    ASSERT_NE(d, nullptr);
    TkSaveReport r = save(d, dir + "/lost.dwg", TK_FILE_DWG, v);
    EXPECT_EQ(r.entities_dropped, 1u);
    EXPECT_EQ(r.shapes_without_number, 1u);
    EXPECT_EQ(r.shapes_without_name, 0u);
    // The shape file turns up after the load: the save finds the number.
    write_shape_file("vvshapes", kVvShapes);
    r = save(d, dir + "/found.dwg", TK_FILE_DWG, v);
    tk_close_drawing(d);
    EXPECT_EQ(r.entities_dropped, 0u);
    EXPECT_EQ(r.shapes_without_number, 0u);
    TkDrawing* back = open(dir + "/found.dwg");
    ASSERT_NE(back, nullptr);
    std::vector<TkEntityData> shapes = shapes_of(back);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(number_of(shapes[0]), 9);
    tk_close_drawing(back);
    remove_shape_files();
    // A DWG file's SHAPE has its number only.
    d = open(dir + "/star" + std::to_string(v) + ".dwg");
    ASSERT_NE(d, nullptr);
    r = save(d, dir + "/lost.dxf", TK_FILE_TEXT_DXF, v);
    tk_close_drawing(d);
    EXPECT_EQ(r.entities_dropped, 1u);
    EXPECT_EQ(r.shapes_without_name, 1u);
    EXPECT_EQ(r.shapes_without_number, 0u);
  }
}

// The shared drawings that hold SHAPEs come without their shape files: every SHAPE is left out
// of the other family's files and counted for what it lacked. With a shape file made for them
// (the DXF files' names at numbers of the test's choice, the DWG files' numbers under names of
// the test's choice), every SHAPE reaches the file.
TEST_F(ShapeSave, SharedDrawingsKeepTheirShapesWhereAShapeFileIsAtHand) {
  VV_REQUIRE_TESTDATA();
  int tried = 0;
  for (const std::string& rel : vvtest::TestDataDrawings()) {
    std::vector<unsigned char> notes;
    if (!vvtest::ReadWholeFile(vvtest::TestDataPath(rel + ".expected.json"), notes)) continue;
    if (std::string(notes.begin(), notes.end()).find("\"SHAPE\"") == std::string::npos) continue;
    SCOPED_TRACE(rel);
    ++tried;
    remove_shape_files();
    std::string source = vvtest::TestDataPath(rel);
    TkDrawing* d = open(source);
    ASSERT_NE(d, nullptr);
    const bool from_dxf = d->is_dxf != 0;
    const TkVersion own = TkVersion(std::min<int>(d->version, TK_VERSION_AC1015));
    std::vector<TkEntityData> shapes = shapes_of(d);
    ASSERT_FALSE(shapes.empty());
    // A DXF file's SHAPEs go to DWG of both layouts, a DWG file's to DXF of its own release.
    std::vector<std::pair<uint8_t, TkVersion>> targets;
    if (from_dxf) {
      targets.push_back({uint8_t(TK_FILE_DWG), TK_VERSION_AC1009});
      targets.push_back({uint8_t(TK_FILE_DWG), own >= TK_VERSION_AC1015 ? TK_VERSION_AC1015
                                                                        : TK_VERSION_AC1014});
    } else {
      targets.push_back({uint8_t(TK_FILE_TEXT_DXF), own});
    }
    std::string out = dir + "/out";
    for (const auto& [kind, version] : targets) {
      TkSaveReport r = save(d, out, kind, version);
      EXPECT_EQ(from_dxf ? r.shapes_without_number : r.shapes_without_name, shapes.size());
      EXPECT_GE(r.entities_dropped, shapes.size());
    }
    // The shape files: by the fonts of the shape-file styles for names, by each SHAPE's style
    // for numbers.
    std::map<std::string, std::vector<Shape>> files;
    std::map<std::string, uint16_t> numbers;  // the number given to each name
    if (from_dxf) {
      for (const TkEntityData& s : shapes) {
        std::string name = tk_data_text(&s, TK_SHAPE_NAME);
        numbers.emplace(name, uint16_t(100 + numbers.size()));
      }
      TkTextStyleRecord style{};
      tk_style_list_rewind(d);
      while (tk_style_list_next(d, &style)) {
        if (!(style.flags & 1)) continue;
        for (const auto& [name, number] : numbers) files[style.font_file].push_back({number, name});
      }
    } else {
      std::set<std::pair<std::string, uint16_t>> seen;
      for (const TkEntityData& s : shapes)
        if (seen.insert({font_of(d, s), number_of(s)}).second)
          files[font_of(d, s)].push_back({number_of(s), "VV" + std::to_string(number_of(s))});
    }
    tk_close_drawing(d);
    ASSERT_FALSE(files.empty());
    for (const auto& [font, list] : files) write_shape_file(font, list);
    d = open(source);
    ASSERT_NE(d, nullptr);
    for (const auto& [kind, version] : targets) {
      SCOPED_TRACE(write_test::layout_name(kind) + " " + std::to_string(int(version)));
      TkSaveReport r = save(d, out, kind, version);
      EXPECT_EQ(r.shapes_without_number + r.shapes_without_name, 0u);
      TkDrawing* back = open(out);
      ASSERT_NE(back, nullptr);
      std::vector<TkEntityData> written = shapes_of(back);
      EXPECT_EQ(written.size(), shapes.size());
      for (const TkEntityData& s : written) {
        if (from_dxf) {
          EXPECT_GE(number_of(s), 100);
        } else {
          EXPECT_EQ(tk_data_text(&s, TK_SHAPE_NAME), "VV" + std::to_string(number_of(s)));
        }
      }
      tk_close_drawing(back);
    }
    tk_close_drawing(d);
  }
  EXPECT_GT(tried, 0);
}

}  // namespace
