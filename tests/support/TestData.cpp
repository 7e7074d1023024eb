// See TestData.h.
#include "TestData.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace vvtest {

namespace fs = std::filesystem;

// Reads the variable anew on each call and gives "" when it is unset, empty or names no directory,
// so callers need to test only for an empty string.
std::string TestDataRoot() {
  const char* env = std::getenv("VV_TESTDATA");
  if (!env || !*env) return "";
  std::string root = env;
#ifdef _WIN32
  // ctest hands the Unix path through Wine's environment; Wine maps the Unix root to drive Z:.
  if (root[0] == '/') {
    std::replace(root.begin(), root.end(), '/', '\\');
    // The slashes are already turned, so /data/vv becomes Z:\data\vv.
    root = "Z:" + root;
  }
#endif
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return "";
  return root;
}

std::string TestDataPath(const std::string& relative) {
  std::string root = TestDataRoot();
  if (root.empty()) return "";
  std::string rel = relative;
#ifdef _WIN32
  std::replace(rel.begin(), rel.end(), '/', '\\');
  return root + "\\" + rel;
#else
  return root + "/" + rel;
#endif
}

// Bare names of the regular files directly in the folder; a missing folder gives an empty list.
std::vector<std::string> TestDataFiles(const std::string& subfolder) {
  std::vector<std::string> names;
  std::string dir = TestDataPath(subfolder);
  std::error_code ec;
  if (dir.empty() || !fs::is_directory(dir, ec)) return names;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  // Directory iteration has no specified order; sorting makes runs repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// Entries such as "dwg/a.dwg" stay relative to the root, with a forward slash, which TestDataPath
// accepts and converts.
std::vector<std::string> TestDataDrawings() {
  std::vector<std::string> out;
  for (const char* folder : {"dwg", "dxf", "dxf-binary"})
    for (const std::string& name : TestDataFiles(folder)) {
      if (name.size() > 5 && name.substr(name.size() - 5) == ".json") continue;
      out.push_back(std::string(folder) + "/" + name);
    }
  return out;
}

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& out) {
  out.clear();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  // fread returns 0 both at the end and on an error; on an error, out keeps the bytes read so far.
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace vvtest
