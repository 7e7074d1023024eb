// A text DXF written group by group straight to a file: the small drawings the program's tests
// open, and the large ones of its benchmarks, which would not fit a string comfortably.
#pragma once

#include <cstdio>
#include <string>

namespace vvtest {

class DxfFile {
 public:
  explicit DxfFile(const std::string& path) : f_(std::fopen(path.c_str(), "w")) {}
  ~DxfFile() {
    if (f_) std::fclose(f_);
  }
  DxfFile(const DxfFile&) = delete;
  DxfFile& operator=(const DxfFile&) = delete;

  bool IsOpen() const { return f_ != nullptr; }

  DxfFile& g(int code, const char* value) {
    if (f_) std::fprintf(f_, "%3d\n%s\n", code, value);
    return *this;
  }
  DxfFile& g(int code, const std::string& value) { return g(code, value.c_str()); }
  DxfFile& g(int code, double value) {
    if (f_) std::fprintf(f_, "%3d\n%.6f\n", code, value);
    return *this;
  }
  DxfFile& g(int code, int value) {
    if (f_) std::fprintf(f_, "%3d\n%d\n", code, value);
    return *this;
  }

  // A point as its three groups, code, code + 10 and code + 20.
  DxfFile& Point(int code, double x, double y, double z = 0.0) { return g(code, x).g(code + 10, y).g(code + 20, z); }

  // A release 12 header needs no handles or tables: the release and the extents, from the
  // origin to (maxX, maxY).
  DxfFile& HeaderR12(double maxX, double maxY) {
    g(0, "SECTION").g(2, "HEADER").g(9, "$ACADVER").g(1, "AC1009");
    g(9, "$EXTMIN").Point(10, 0.0, 0.0);
    g(9, "$EXTMAX").Point(10, maxX, maxY);
    return *this;
  }
  DxfFile& Section(const char* name) { return g(0, "SECTION").g(2, name); }
  DxfFile& EndSection() { return g(0, "ENDSEC"); }

  DxfFile& Line(double x1, double y1, double x2, double y2, const char* layer = "0") {
    return g(0, "LINE").g(8, layer).Point(10, x1, y1).Point(11, x2, y2);
  }

  // Ends the file; false when it could not be written whole.
  bool Close() {
    if (!f_) return false;
    g(0, "EOF");
    const bool written = !std::ferror(f_);
    const bool closed = std::fclose(f_) == 0;
    f_ = nullptr;
    return written && closed;
  }

 private:
  FILE* f_;
};

// A small drawing of eight lines, a little different for each n: what the benchmarks of long
// lists of drawings open by the hundred.
inline bool WriteEightLines(const std::string& path, int n) {
  DxfFile f(path);
  if (!f.IsOpen()) return false;
  f.HeaderR12(100.0, 100.0).EndSection();
  f.Section("ENTITIES");
  for (int i = 0; i < 8; ++i) f.Line(0.0, i * 10.0, 100.0, (i + n % 10) * 10.0 / 2);
  f.EndSection();
  return f.Close();
}

}  // namespace vvtest
