// The set-up every save test of this folder shares: the toolkit started over its built-in init
// data with the file readers installed, and a fresh temporary folder for the files a test writes,
// removed with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "toolkit/core/list.h"
#include "toolkit/core/load.h"
#include "toolkit/write/writer.h"

namespace write_test {

// Starts the toolkit and makes the folder (prefix names it in /tmp, for a look after a crash);
// reports a failure through gtest's assertions.
void start_toolkit_in_folder(const char* prefix, std::string* dir);
// Removes the folder, forgets a warning callback a test installed and shuts the toolkit down.
void stop_toolkit_and_remove(const std::string& dir);

// Base is ::testing::Test or ::testing::TestWithParam<T>.
template <class Base>
class SaveFixtureOf : public Base {
 protected:
  void SetUp() override { start_toolkit_in_folder("vv-save", &dir); }
  void TearDown() override { stop_toolkit_and_remove(dir); }
  std::string dir;
};

using SaveFixture = SaveFixtureOf<::testing::Test>;

// The three layouts a save is tested in (TK_FILE_DWG, TK_FILE_TEXT_DXF, TK_FILE_BINARY_DXF):
// their short names for messages, and the names of a test instantiated over them (Dwg, TextDxf,
// BinaryDxf), which the ctest entries filter on.
std::string layout_name(uint8_t kind);
std::string layout_test_name(const ::testing::TestParamInfo<uint8_t>& info);
inline auto every_layout() {
  return ::testing::Values(uint8_t(TK_FILE_DWG), uint8_t(TK_FILE_TEXT_DXF), uint8_t(TK_FILE_BINARY_DXF));
}

// Entity counts by kind name: the releases before AC1009 have no polyface records, so the
// polyface meshes of the list are taken out of the POLYLINE count for them.
void leave_out_polyfaces(std::map<std::string, int>* counts, const TkList* list, TkVersion v);

}  // namespace write_test
