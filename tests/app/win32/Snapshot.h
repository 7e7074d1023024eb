// The picture a user sees of a drawing, made by the program's own road: the file is opened as a
// document of the program (its open road, with the toolkit's resources and the imaging library)
// and its drawing is drawn through CDwg::Draw into a memory device context with the program's
// callbacks, palette, TrueType text, raster images and fonts, fitted into the picture with a
// margin of 2 pixels, on white paper (black with the setting "DarkDWG"). Message boxes are
// answered and kept, never shown; a missing external reference is drawn as nothing, without the
// question. With `print`, the drawing is drawn as a print draws it; with `exact`, on the exact
// road. Used by vv_snapshot.exe and by the tests of what the program shows.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct SnapshotOptions {
  int width = 1600;
  int height = 1200;
  bool paper = false;  // the drawing's paper space, when it has one
  bool dark = false;   // the setting "DarkDWG"
  // The view's own first paint of the drawing as it opened (which may replay what the open
  // recorded), of the view's whole window, whose inside is made width x height as the drawing
  // opens (larger than the screen when asked: a window maximised on a larger screen).
  bool first_paint = false;
  // With first_paint: F5 pressed in the view once it has painted, as the status bar offers it after
  // a stopped pass (the view drawn again whole), this many times; the picture is of the last paint.
  int f5_presses = 0;
  // As the print road draws: a print copy of the drawing, drawn as on a printer's page (no bound
  // of the screen, the print's pens and detail) into the picture.
  bool print = false;
  // Every approximation of display generation off (the exact road), from the open on.
  bool exact = false;
  // Above 1: the drawing is drawn at the view first, then zoomed in this many times about the
  // view's middle as the program's zoom draws it (from the display lists the view recorded, where
  // they serve such a view, else anew); the picture is the zoomed one. Not with first_paint.
  double zoom = 1;
  // With zoom: the zoomed view drawn anew from the drawing (the display lists let go first), as
  // the program draws a zoom its lists do not serve.
  bool zoom_anew = false;
  // How many times as fast as the machine's the clock runs that a pass keeps its looks at the
  // queue, its progress and its showings by: no picture may change with it.
  double clock_speed = 1.0;
};

struct SnapshotPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // top row first, 3 bytes a pixel
  long ink = 0;              // pixels not of the paper's colour
  unsigned long open_ms = 0, draw_ms = 0;
  std::vector<std::string> boxes;  // texts of the message boxes answered
  // With zoom: the zoomed view was replayed from the display lists the view recorded.
  bool zoom_served = false;
  std::string note;                // what was not as asked (no paper space), or why the program did not start
  const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

enum SnapshotResult { kSnapshotDrawn = 0, kSnapshotNoProgram = 1, kSnapshotNoDrawing = 2, kSnapshotNoBitmap = 3 };

// Starts the program's application for the one file, draws it and closes everything again.
SnapshotResult TakeSnapshot(const char* file, const SnapshotOptions& options, SnapshotPicture* out);
bool WriteSnapshotPng(const char* path, const SnapshotPicture& picture);
