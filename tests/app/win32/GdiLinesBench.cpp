// Benchmark under Wine: what GDI alone takes to draw lines into an off-screen bitmap, the floor
// under a first paint of the standard large drawing. Its 300,000 lines run between random points
// of the drawing, so in the fitted view they run between random points of the window; its texts,
// circles and arcs are short strokes. Each kind is drawn with a pen switch before every call, as
// the drawing's colours change from entity to entity, and then all in one call, which shows
// whether the time goes to the calls or to the pixels.
//   gdi_lines_bench [WIDTH HEIGHT]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double Now() {
  LARGE_INTEGER t, f;
  QueryPerformanceCounter(&t);
  QueryPerformanceFrequency(&f);
  return 1000.0 * double(t.QuadPart) / double(f.QuadPart);
}

struct Batch {
  const char* name;
  std::vector<POINT> points;
  std::vector<DWORD> counts;  // points of each polyline
  int per_call;               // polylines a call
  long long pixels = 0;       // pixels the polylines cover, counting each segment's longer side
};

// Median of three runs of drawing the batch, with a pen switch before each call.
double Draw(HDC dc, const HPEN* pens, int pen_count, const Batch& b, int per_call) {
  double times[3];
  for (double& t : times) {
    const double start = Now();
    size_t point = 0;
    int call = 0;
    for (size_t i = 0; i < b.counts.size(); i += size_t(per_call), ++call) {
      const size_t n = std::min(b.counts.size() - i, size_t(per_call));
      ::SelectObject(dc, pens[call % pen_count]);
      ::PolyPolyline(dc, b.points.data() + point, b.counts.data() + i, DWORD(n));
      for (size_t k = 0; k < n; ++k) point += b.counts[i + k];
    }
    ::GdiFlush();
    t = Now() - start;
  }
  std::sort(times, times + 3);
  return times[1];
}

}  // namespace

int main(int argc, char** argv) {
  // By default the size of open_paint_bench's main window, which the view does not quite fill.
  const int width = argc > 2 ? std::atoi(argv[1]) : 1024, height = argc > 2 ? std::atoi(argv[2]) : 768;
  if (width < 16 || height < 16 || width > 8000 || height > 8000) {
    std::printf("usage: gdi_lines_bench [WIDTH HEIGHT]\n");
    return 1;
  }
  BITMAPINFO bmi = {};
  bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = -height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = ::GetDC(nullptr);
  HBITMAP bitmap = ::CreateDIBSection(screen, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = ::CreateCompatibleDC(screen);
  ::ReleaseDC(nullptr, screen);
  if (!bitmap || !dc) {
    std::printf("no bitmap\n");
    return 1;
  }
  ::SelectObject(dc, bitmap);
  HPEN pens[7];
  for (int i = 0; i < 7; ++i) pens[i] = ::CreatePen(PS_SOLID, 0, RGB(40 * i, 255 - 30 * i, 20 * i));

  std::srand(1);
  auto rnd = [](int n) { return std::rand() % n; };
  Batch lines{"300,000 lines between random points", {}, {}, 1};
  for (int i = 0; i < 300000; ++i) {
    const POINT a = {rnd(width), rnd(height)}, b = {rnd(width), rnd(height)};
    lines.points.push_back(a);
    lines.points.push_back(b);
    lines.counts.push_back(2);
    lines.pixels += std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
  }
  // The rest of the drawing in the fitted view: runs of short strokes of a pixel or two.
  Batch strokes{"430,000 runs of 3 short strokes", {}, {}, 1};
  for (int i = 0; i < 430000; ++i) {
    POINT p = {rnd(width), rnd(height)};
    strokes.points.push_back(p);
    for (int k = 0; k < 3; ++k) {
      const POINT q = {p.x + rnd(5) - 2, p.y + rnd(5) - 2};
      strokes.pixels += std::max(std::abs(q.x - p.x), std::abs(q.y - p.y));
      strokes.points.push_back(q);
      p = q;
    }
    strokes.counts.push_back(4);
  }
  std::printf("%d x %d, 32-bit DIB section, cosmetic solid pens; median of 3 runs\n", width, height);
  for (const Batch* b : {&lines, &strokes}) {
    const double each = Draw(dc, pens, 7, *b, b->per_call);
    const double whole = Draw(dc, pens, 7, *b, int(b->counts.size()));
    std::printf("%s (%lld pixels), a call each: %.0f ms; all in one call: %.0f ms\n", b->name, b->pixels, each,
                whole);
  }
  for (HPEN pen : pens) ::DeleteObject(pen);
  ::DeleteDC(dc);
  ::DeleteObject(bitmap);
  return 0;
}
