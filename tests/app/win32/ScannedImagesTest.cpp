// Bitonal scans placed under a drawing's mark-up as IMAGE entities, as the program shows them.
// The test makes each sheet's pixels itself, has independent programs code them as TIFF G4
// (libtiff's tiffcp, one strip as scanners write them or strips of a few rows, and ImageMagick's
// convert) and read them back (tiffcp, uncompressed: the oracle's pixels), then draws the drawing
// through the program's screen road and its exact road and holds both against the oracle.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/win32/Snapshot.h"
#include "tests/framework/win32/PdfPrinter.h"

namespace {

// A sheet's pixels, top row first, eight a byte with the leftmost in the high bit; a set bit is
// ink.
struct Sheet {
  int width = 0, height = 0;
  size_t stride = 0;
  std::vector<uint8_t> bits;
  bool Ink(int x, int y) const { return bits[size_t(y) * stride + size_t(x) / 8] >> (7 - x % 8) & 1; }
};

// A drawing sheet of sorts: a thick border, a grid of lines one pixel wide, a diagonal and
// blocks like the words of a title block, so that a part left out, a row out of place and ink
// where the sheet has none all show at any reduction.
Sheet MakeSheet(int w, int h) {
  Sheet s;
  s.width = w;
  s.height = h;
  s.stride = size_t(w + 7) / 8;
  s.bits.assign(s.stride * size_t(h), 0);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = s.bits.data() + size_t(y) * s.stride;
    auto set = [&](int from, int to) {  // [from, to)
      for (int x = std::max(from, 0); x < std::min(to, w); ++x) row[x / 8] = uint8_t(row[x / 8] | 0x80 >> (x % 8));
    };
    if (y < 30 || y >= h - 30 || y % 1000 == 500) {
      set(0, w);
      continue;
    }
    set(0, 30);
    set(w - 30, w);
    for (int x = 500; x < w; x += 1000) set(x, x + 1);
    const int diagonal = int(int64_t(y) * w / h);
    set(diagonal - 1, diagonal + 2);
    if (y % 89 < 30)
      for (int x = 60; x < w - 100; x += 97)
        if ((x / 97 + y / 89) % 13 == 0) set(x, x + 40);
  }
  return s;
}

void Put16(std::vector<uint8_t>& o, uint32_t v) {
  o.push_back(uint8_t(v));
  o.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& o, uint32_t v) {
  Put16(o, v & 0xFFFF);
  Put16(o, v >> 16);
}

// The sheet as an uncompressed TIFF of one strip, white is zero: what the coders start from.
bool WriteRawTiff(const std::string& path, const Sheet& s) {
  std::vector<uint8_t> o = {'I', 'I', 42, 0};
  Put32(o, uint32_t(8 + s.bits.size()));
  o.insert(o.end(), s.bits.begin(), s.bits.end());
  const uint32_t entries[][3] = {{256, 4, uint32_t(s.width)}, {257, 4, uint32_t(s.height)}, {258, 3, 1},
                                 {259, 3, 1}, {262, 3, 0}, {273, 4, 8}, {277, 3, 1},
                                 {278, 4, uint32_t(s.height)}, {279, 4, uint32_t(s.bits.size())}};
  Put16(o, uint16_t(std::size(entries)));
  for (const auto& e : entries) {
    Put16(o, e[0]);
    Put16(o, e[1]);
    Put32(o, 1);
    if (e[1] == 3) {
      Put16(o, e[2]);
      Put16(o, 0);
    } else {
      Put32(o, e[2]);
    }
  }
  Put32(o, 0);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(o.data(), 1, o.size(), f) == o.size();
  return std::fclose(f) == 0 && ok;
}

// The pixels of an uncompressed bilevel TIFF of one directory (what tiffcp -c none writes), a set
// bit ink whichever way its photometric tag has it; false when it is anything else.
bool ReadRawTiff(const std::string& path, Sheet* s, std::string* why) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *why = "no file " + path;
    return false;
  }
  std::vector<uint8_t> b;
  uint8_t piece[65536];
  size_t n;
  while ((n = std::fread(piece, 1, sizeof piece, f)) > 0) b.insert(b.end(), piece, piece + n);
  std::fclose(f);
  if (b.size() < 8 || b[0] != 'I' || b[1] != 'I') {
    *why = "not a little-endian TIFF";
    return false;
  }
  auto u16 = [&](size_t at) { return uint32_t(b[at] | b[at + 1] << 8); };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  const size_t ifd = u32(4);
  if (ifd + 2 > b.size()) return false;
  const uint32_t count = u16(ifd);
  uint32_t tag[300] = {}, offsets_at = 0, counts_at = 0, strips = 0;
  for (uint32_t i = 0; i < count && ifd + 14 + 12 * i <= b.size(); ++i) {
    const size_t e = ifd + 2 + 12 * size_t(i);
    const uint32_t id = u16(e), type = u16(e + 2), items = u32(e + 4);
    const uint32_t value = type == 3 ? u16(e + 8) : u32(e + 8);
    if (id < 300) tag[id] = value;
    if (id == 273) {
      strips = items;
      offsets_at = items == 1 ? uint32_t(e + 8) : value;
    }
    if (id == 279) counts_at = items == 1 ? uint32_t(e + 8) : value;
  }
  if (tag[259] != 1 || tag[258] != 1 || tag[262] > 1 || !strips || !offsets_at || !counts_at) {
    *why = "not an uncompressed bilevel TIFF";
    return false;
  }
  s->width = int(tag[256]);
  s->height = int(tag[257]);
  s->stride = size_t(s->width + 7) / 8;
  s->bits.clear();
  for (uint32_t i = 0; i < strips; ++i) {
    const size_t at = u32(offsets_at + 4 * i), length = u32(counts_at + 4 * i);
    if (at + length > b.size()) return false;
    s->bits.insert(s->bits.end(), b.begin() + long(at), b.begin() + long(at + length));
  }
  s->bits.resize(s->stride * size_t(s->height));
  if (tag[262] == 1)
    for (uint8_t& byte : s->bits) byte = uint8_t(~byte);
  return true;
}

// Runs the commands by the host's shell in the folder (Unix path) and waits for their end.
bool RunShell(const std::string& unixDir, const std::string& commands) {
  const std::string dir = vvtest::UnixToWine(unixDir);
  const std::string script = dir + "\\run.sh", done = dir + "\\done";
  ::DeleteFileA(done.c_str());
  FILE* f = std::fopen(script.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "cd '%s' && { %s; } >log 2>&1; touch done\n", unixDir.c_str(), commands.c_str());
  std::fclose(f);
  // start.exe hands the script to the host and comes back; its end is the marker it writes last,
  // waited for with a deadline that holds on a busy machine.
  std::string cmd = "start.exe /unix /bin/sh " + unixDir + "/run.sh";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!::CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
    return false;
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  for (const DWORD start = ::GetTickCount(); ::GetTickCount() - start < 300000; ::Sleep(100))
    if (::GetFileAttributesA(done.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  return false;
}

// A release 2000 DXF holding the one IMAGE of the file, a unit a pixel.
bool WriteImageDrawing(const std::string& path, const std::string& image, int w, int h) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fprintf(f,
               "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$EXTMIN\n10\n0.0\n20\n0.0\n30\n0.0\n"
               "9\n$EXTMAX\n10\n%d\n20\n%d\n30\n0.0\n0\nENDSEC\n0\nSECTION\n2\nCLASSES\n"
               "0\nCLASS\n1\nIMAGE\n2\nAcDbRasterImage\n3\nVellview test\n90\n127\n280\n0\n281\n1\n"
               "0\nCLASS\n1\nIMAGEDEF\n2\nAcDbRasterImageDef\n3\nVellview test\n90\n0\n280\n0\n281\n0\n"
               "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
               "0\nIMAGE\n5\n100\n100\nAcDbEntity\n8\n0\n100\nAcDbRasterImage\n90\n0\n"
               "10\n0.0\n20\n0.0\n30\n0.0\n11\n1.0\n21\n0.0\n31\n0.0\n12\n0.0\n22\n1.0\n32\n0.0\n"
               "13\n%d\n23\n%d\n340\n200\n70\n7\n280\n0\n281\n50\n282\n50\n283\n0\n"
               "0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n"
               "0\nIMAGEDEF\n5\n200\n100\nAcDbRasterImageDef\n90\n0\n1\n%s\n10\n%d\n20\n%d\n11\n1.0\n21\n1.0\n"
               "280\n1\n281\n0\n0\nENDSEC\n0\nEOF\n",
               w, h, w, h, image.c_str(), w, h);
  return std::fclose(f) == 0;
}

bool Dark(const SnapshotPicture& p, int x, int y) {
  const uint8_t* c = p.At(x, y);
  return c[0] + c[1] + c[2] < 384;
}

// Pixels of the mask without a pixel of the other within three pixels; the first of them in *at.
long Unmatched(const std::vector<uint8_t>& mask, const std::vector<uint8_t>& other, int w, int h, POINT* at) {
  long count = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!mask[size_t(y) * size_t(w) + size_t(x)]) continue;
      bool close_by = false;
      for (int dy = -3; dy <= 3 && !close_by; ++dy)
        for (int dx = -3; dx <= 3 && !close_by; ++dx) {
          const int xx = x + dx, yy = y + dy;
          close_by = xx >= 0 && yy >= 0 && xx < w && yy < h && other[size_t(yy) * size_t(w) + size_t(xx)];
        }
      if (!close_by && count++ == 0) *at = {x, y};
    }
  return count;
}

std::vector<uint8_t> InkOf(const SnapshotPicture& p) {
  std::vector<uint8_t> ink(size_t(p.width) * size_t(p.height));
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) ink[size_t(y) * size_t(p.width) + size_t(x)] = Dark(p, x, y);
  return ink;
}

// The oracle's ink brought to a picture of w x h: each ink pixel's centre where the picture puts
// it. The sheet's border is ink, so its outermost ink on the picture is the sheet's edge there
// (give or take its frame). False when the picture holds no sheet of the oracle's proportions.
bool OracleOnView(const Sheet& oracle, const std::vector<uint8_t>& ink, int w, int h, std::vector<uint8_t>* out) {
  int left = w, top = h, right = -1, bottom = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!ink[size_t(y) * size_t(w) + size_t(x)]) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  EXPECT_GT(right - left, w / 2) << "the sheet is not drawn";
  const double sx = double(right + 1 - left) / oracle.width, sy = double(bottom + 1 - top) / oracle.height;
  EXPECT_NEAR(sx, sy, 0.01) << "the sheet drawn out of its proportions";
  if (right - left <= w / 2 || std::fabs(sx - sy) > 0.01) return false;
  out->assign(size_t(w) * size_t(h), 0);
  for (int y = 0; y < oracle.height; ++y) {
    const uint8_t* row = oracle.bits.data() + size_t(y) * oracle.stride;
    const int dy = top + int((y + 0.5) * sy);
    for (size_t k = 0; k < oracle.stride; ++k) {
      if (!row[k]) continue;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = int(k) * 8 + bit;
        if (x >= oracle.width || !(row[k] >> (7 - bit) & 1)) continue;
        const int dx = left + int((x + 0.5) * sx);
        if (dx < w && dy < h) (*out)[size_t(dy) * size_t(w) + size_t(dx)] = 1;
      }
    }
  }
  return true;
}

struct ScanCase {
  const char* name;
  int width, height;
  const char* coder;  // the shell command that codes raw.tif as g4.tif
};

class ScannedImages : public ::testing::TestWithParam<ScanCase> {};

// The sheet drawn on the screen's road is the exact road's, pixel for pixel; it and the print
// road's are the oracle's pixels brought to the view: each oracle ink pixel has ink within three
// pixels of where the view puts its centre, and each pixel of ink drawn has such an oracle pixel
// within three pixels of it (the sheet's place is taken from its outermost ink, its frame
// included, and a sheet shown smaller than its pixels is drawn halved: a halved pixel is ink when
// any under it is, and stands up to a device pixel from some of them). A garbled scan (ink in
// blocks and streaks where the sheet has none, a part left out, nothing drawn) fails.
TEST_P(ScannedImages, BitonalG4ScansAreDrawnAsTheirPixels) {
  const ScanCase& c = GetParam();
  char folder[96];
  std::snprintf(folder, sizeof folder, "/tmp/vv_scans_%lu_%s", ::GetCurrentProcessId(), c.name);
  const std::string unixDir = folder, dir = vvtest::UnixToWine(unixDir);
  ::CreateDirectoryA(dir.c_str(), nullptr);
  const Sheet sheet = MakeSheet(c.width, c.height);
  ASSERT_TRUE(WriteRawTiff(dir + "\\raw.tif", sheet));
  ASSERT_TRUE(RunShell(unixDir, std::string(c.coder) + " && tiffinfo g4.tif && tiffcp -c none -r " +
                                    std::to_string(c.height) + " g4.tif back.tif"))
      << "the host's shell did not run";
  Sheet oracle;
  std::string why;
  ASSERT_TRUE(ReadRawTiff(dir + "\\back.tif", &oracle, &why))
      << why << ": libtiff-tools (tiffcp) and ImageMagick (convert) coded or read nothing; see " << unixDir << "/log";
  ASSERT_EQ(oracle.width, c.width);
  ASSERT_EQ(oracle.height, c.height);
  ASSERT_TRUE(oracle.bits == sheet.bits) << "the coder and the oracle disagree with the sheet made";

  const std::string drawing = dir + "\\scan.dxf";
  ASSERT_TRUE(WriteImageDrawing(drawing, dir + "\\g4.tif", c.width, c.height));
  SnapshotOptions options;
  options.width = 1000;
  options.height = 760;
  SnapshotPicture screen, exact;
  ASSERT_EQ(TakeSnapshot(drawing.c_str(), options, &screen), kSnapshotDrawn);
  options.exact = true;
  ASSERT_EQ(TakeSnapshot(drawing.c_str(), options, &exact), kSnapshotDrawn);
  EXPECT_TRUE(screen.boxes.empty()) << screen.boxes.front();
  const int w = screen.width, h = screen.height;
  ASSERT_EQ(exact.width, w);
  ASSERT_EQ(exact.height, h);
  const std::vector<uint8_t> drawn = InkOf(screen), exactInk = InkOf(exact);
  long differ = 0;
  for (size_t i = 0; i < drawn.size(); ++i) differ += drawn[i] != exactInk[i];
  EXPECT_EQ(differ, 0) << "pixels where the screen's road and the exact road differ";
  // The print road (a print copy of the drawing, which takes over the pictures the shown
  // drawing decoded) draws the same sheet.
  SnapshotPicture print;
  options.exact = false;
  options.print = true;
  ASSERT_EQ(TakeSnapshot(drawing.c_str(), options, &print), kSnapshotDrawn);
  ASSERT_EQ(print.width, w);
  ASSERT_EQ(print.height, h);
  const std::vector<uint8_t> printed = InkOf(print);
  for (const auto& road : {std::make_pair("screen", &drawn), std::make_pair("print", &printed)}) {
    SCOPED_TRACE(road.first);
    const std::vector<uint8_t>& ink = *road.second;
    std::vector<uint8_t> expected;
    ASSERT_TRUE(OracleOnView(oracle, ink, w, h, &expected));
    POINT missing = {}, extra = {};
    const long lost = Unmatched(expected, ink, w, h, &missing);
    const long added = Unmatched(ink, expected, w, h, &extra);
    EXPECT_EQ(lost, 0) << "oracle ink not drawn, first at (" << missing.x << ", " << missing.y << ")";
    EXPECT_EQ(added, 0) << "ink drawn where the oracle has none, first at (" << extra.x << ", " << extra.y << ")";
  }
  if (::testing::Test::HasFailure()) {
    WriteSnapshotPng((dir + "\\screen.png").c_str(), screen);
    WriteSnapshotPng((dir + "\\exact.png").c_str(), exact);
    WriteSnapshotPng((dir + "\\print.png").c_str(), print);
    std::printf("pictures in %s\n", unixDir.c_str());
  } else {
    for (const char* name : {"raw.tif", "g4.tif", "back.tif", "scan.dxf", "run.sh", "log", "done"})
      ::DeleteFileA((dir + "\\" + name).c_str());
    ::RemoveDirectoryA(dir.c_str());
  }
}

const ScanCase kScans[] = {
    {"im_2000x1400", 2000, 1400, "convert raw.tif -compress Group4 g4.tif"},
    {"strips_8000x6000", 8000, 6000, "tiffcp -c g4 -r 64 raw.tif g4.tif"},
    {"one_strip_14000x10000", 14000, 10000, "tiffcp -c g4 -r 10000 raw.tif g4.tif"},
};
INSTANTIATE_TEST_SUITE_P(Sheets, ScannedImages, ::testing::ValuesIn(kScans),
                         [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

}  // namespace
