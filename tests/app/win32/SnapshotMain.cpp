// vv_snapshot (this is vv_snapshot_draw.exe, which vv_snapshot.exe runs once Wine's desktop
// stands: SnapshotLauncher.cpp): a drawing as the program shows it, written as a PNG file, so that
// what the program shows can be measured and compared (see Snapshot.h).
//   vv_snapshot.exe FILE OUT.png [--paper] [--size WxH] [--dark] [--first-paint] [--f5 N] [--print]
//                  [--exact] [--clock SPEED] [--zoom Z [--anew]]
// --print draws the picture as the print road draws a page (a print copy of the drawing, the
// print's pens and detail); --exact with every approximation of display generation off (the exact
// road), to hold any picture against it. Without them the picture is drawn as the screen draws
// it. --clock makes the clock a pass keeps time by run SPEED times as fast (as on a slower or
// busier machine). --first-paint paints the view in a window of the size given; --f5 then
// presses F5 in the view N times (the view drawn again whole), the picture being of the last
// paint. --zoom draws the view, then the view zoomed in Z times about its middle as the program's zoom draws it (from the
// display lists where they serve it), or with --anew drawn anew there from the drawing (as a zoom the lists do not serve
// is drawn), to hold a zoom from the lists against. --print and --zoom do not go with --first-paint.
// Prints "vv_snapshot: FILE open MS draw MS ink N boxes N" (with --zoom, then "served" or "anew": whether the
// zoom was replayed from the lists) (then each box's text) and returns 0;
// 1 for wrong arguments or when the program does not start (with the reason), 2 when the file is no drawing, 3
// when the picture could not be made or written.
#include <cstdio>
#include <cstring>

#include "tests/app/win32/Snapshot.h"

int main(int argc, char** argv) {
  const char* file = nullptr;
  const char* out = nullptr;
  SnapshotOptions options;
  bool bad = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--paper")) {
      options.paper = true;
    } else if (!std::strcmp(argv[i], "--dark")) {
      options.dark = true;
    } else if (!std::strcmp(argv[i], "--first-paint")) {
      options.first_paint = true;
    } else if (!std::strcmp(argv[i], "--f5") && i + 1 < argc) {
      bad = bad || std::sscanf(argv[++i], "%d", &options.f5_presses) != 1 || options.f5_presses < 0 ||
            options.f5_presses > 100;
    } else if (!std::strcmp(argv[i], "--print")) {
      options.print = true;
    } else if (!std::strcmp(argv[i], "--exact")) {
      options.exact = true;
    } else if (!std::strcmp(argv[i], "--clock") && i + 1 < argc) {
      bad = bad || std::sscanf(argv[++i], "%lf", &options.clock_speed) != 1 || !(options.clock_speed > 0);
    } else if (!std::strcmp(argv[i], "--zoom") && i + 1 < argc) {
      bad = bad || std::sscanf(argv[++i], "%lf", &options.zoom) != 1 || !(options.zoom >= 1 && options.zoom <= 64);
    } else if (!std::strcmp(argv[i], "--anew")) {
      options.zoom_anew = true;
    } else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
      bad = bad || std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) != 2;
    } else if (!file) {
      file = argv[i];
    } else if (!out) {
      out = argv[i];
    } else {
      bad = true;
    }
  }
  if (bad || !file || !out || ((options.print || options.zoom > 1) && options.first_paint) ||
      (options.f5_presses > 0 && !options.first_paint) || (options.zoom_anew && !(options.zoom > 1)) || options.width < 16 || options.height < 16 ||
      options.width > 10000 || options.height > 10000) {
    std::fprintf(stderr, "usage: vv_snapshot FILE OUT.png [--paper] [--size WxH] [--dark] [--first-paint [--f5 N]] [--print] [--exact] [--clock SPEED] [--zoom Z [--anew]]\n");
    return 1;
  }
  SnapshotPicture picture;
  const SnapshotResult result = TakeSnapshot(file, options, &picture);
  for (const std::string& text : picture.boxes) std::printf("box: %s\n", text.c_str());
  if (result == kSnapshotNoProgram) {
    std::fprintf(stderr, "vv_snapshot: the program did not start: %s\n",
                 picture.note.empty() ? "the application could not be set up" : picture.note.c_str());
    return 1;
  }
  if (result == kSnapshotNoDrawing) {
    std::fprintf(stderr, "vv_snapshot: %s: not opened as a drawing\n", file);
    return 2;
  }
  if (result != kSnapshotDrawn || !WriteSnapshotPng(out, picture)) {
    std::fprintf(stderr, "vv_snapshot: %s: no picture written\n", out);
    return 3;
  }
  if (!picture.note.empty()) std::fprintf(stderr, "vv_snapshot: %s: %s\n", file, picture.note.c_str());
  std::printf("vv_snapshot: %s open %lu draw %lu ink %ld boxes %u%s\n", file, picture.open_ms, picture.draw_ms,
              picture.ink, unsigned(picture.boxes.size()),
              options.zoom > 1 ? (picture.zoom_served ? " served" : " anew") : "");
  return 0;
}
