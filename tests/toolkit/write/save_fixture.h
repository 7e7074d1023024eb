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

// Entity counts by kind name: the releases before AC1009 have no polyface records, so the
// polyface meshes of the list are taken out of the POLYLINE count for them.
void leave_out_polyfaces(std::map<std::string, int>* counts, const TkList* list, TkVersion v);

}  // namespace write_test
