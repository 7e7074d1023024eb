// The shared set-up of the save tests (see save_fixture.h); not a test of its own.
#include "tests/toolkit/write/save_fixture.h"

#include <cstdlib>
#include <stdlib.h>

#include "tests/toolkit/core/core_support.h"
#include "toolkit/core/entity_list.h"
#include "toolkit/core/state.h"
#include "toolkit/read/readers.h"
#include "toolkit/write/save.h"
#include "toolkit/write/writer.h"

namespace write_test {

// The ASSERT macros return from this function alone, so a failed step leaves *dir untouched and
// the caller still runs on; *dir is set only once every step has succeeded.
void start_toolkit_in_folder(const char* prefix, std::string* dir) {
  core_test::serve_init_data(core_test::builtin_init_data());
  uint16_t status = 0;
  ASSERT_EQ(tk_init_core(nullptr, 1, &status), 1);
  ASSERT_EQ(tk_install_file_readers(), 1);
  std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
  // mkdtemp overwrites the six X's in place, so it needs the string's own writable buffer.
  ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
  *dir = tmpl;
}

void stop_toolkit_and_remove(const std::string& dir) {
  // An empty dir means that set-up never made a folder, so there is nothing to remove.
  if (!dir.empty()) {
    std::string cmd = "rm -rf '" + dir + "'";
    (void)std::system(cmd.c_str());
  }
  tk_set_warning_callback(nullptr);
  tk_shutdown_core();
}

namespace {

int polyface_meshes(const TkList* list) {
  int n = 0;
  TkEntityHeader h;
  static TkEntityData data;
  for (const TkLink* l = list_first(list); l; l = l->next)
    n += entity_unpack(l, &h, &data, nullptr, nullptr) && tk_polyline_is_polyface(&h, &data);
  return n;
}

}  // namespace

// Lowers the expected POLYLINE count for releases before AC1009, which leave polyface meshes out.
// With 5 polylines in list, 2 of them meshes, 3 remain; with 2 of 2 the key is erased rather than
// left at zero.
void leave_out_polyfaces(std::map<std::string, int>* counts, const TkList* list, TkVersion v) {
  if (v >= TK_VERSION_AC1009 || !counts->count("POLYLINE")) return;
  int left = (*counts)["POLYLINE"] - polyface_meshes(list);
  if (left > 0)
    (*counts)["POLYLINE"] = left;
  else
    counts->erase("POLYLINE");
}

std::string layout_name(uint8_t kind) {
  return kind == TK_FILE_DWG ? "dwg" : kind == TK_FILE_TEXT_DXF ? "dxf" : "binary-dxf";
}

std::string layout_test_name(const ::testing::TestParamInfo<uint8_t>& info) {
  return info.param == TK_FILE_DWG ? "Dwg" : info.param == TK_FILE_TEXT_DXF ? "TextDxf" : "BinaryDxf";
}

}  // namespace write_test
