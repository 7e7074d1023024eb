// The display side of the plot-file converters' drawing wrapper: it draws a CTavelo drawing into
// a device context through the wrapper's own set of display callbacks (sixteen pen-and-brush
// slots in the palette colours, a fitted device scale, TrueType-styled texts in GDI fonts).
// Not for: building the drawing (CTavelo and its entity wrappers) or drawing a document's
// drawing (the vector drawing object, whose callbacks come back when it is made or has drawn).
#pragma once

#include <windows.h>

#include <string>

#include "vector/PenTable.h"
#include "vector/model/Tavelo.h"
#include "vector/model/TaveloModel.h"

class CTaveloDisplay {
 public:
  // Installs the callbacks and opens the drawing's display over a 10,000 by 10,000 device with
  // the view over the drawing's extents (a 1000 by 1000 view when they are empty or beyond
  // 1e9). shapeDir, when not empty, is searched for shape fonts before the program's own;
  // penSection, when not empty, names the profile section whose pen lists give the pen widths.
  CTaveloDisplay(CTavelo* drawing, const std::string& shapeDir,
                 const std::string& penSection = std::string());
  ~CTaveloDisplay();
  CTaveloDisplay(const CTaveloDisplay&) = delete;
  CTaveloDisplay& operator=(const CTaveloDisplay&) = delete;

  bool IsOpen() const { return m_open; }
  // The view over the model extents (0), the drawing limits (1) or the paper-space extents (2);
  // the header's tile mode follows (1, but 0 for paper space) and the display is opened anew.
  void SetSpace(int space);
  int Space() const { return m_space; }
  // Draws the view rectangle (view units: 10,000,000 over the larger side of the view) fitted
  // into the device rectangle; nothing for an empty device rectangle. A draw in the scales and
  // client rectangle of the last one is a pan: the last view moves and keeps its size.
  void Draw(HDC dc, const RECT& deviceRect, const RECT& viewRect);
  // A drawing point on the device of the last draw.
  TaveloPoint WorldToDevice(double x, double y) const;
  double Scale() const { return m_scale; }
  // The view rectangle the last draw used, and whether it was a pan.
  TaveloRect DrawnView() const { return m_pan.view; }
  bool LastDrawPanned() const { return m_panned; }
  // The pen widths: the section's lists, or 18 for every pen.
  const CPenTable& PenTable() const { return m_penTable; }
  // Called with the regeneration's percentages and with 0 at the end of a draw (the first draw
  // only while quiet redraw is on, as it is after construction).
  void SetProgress(void (*progress)(int percent)) { m_progress = progress; }
  void SetQuietRedraw(bool quiet) { m_quietRedraw = quiet; }
  // When set, a draw first fills the device rectangle with black.
  void SetClearBackground(bool clear) { m_clearBackground = clear; }
  // When set, every callback does nothing.
  void SetSuppressDrawing(bool suppress) { m_suppressDrawing = suppress; }

  // The toolkit's callbacks; user data is the display.
  static void MoveTo(int32_t x, int32_t y, TkUserData user);
  static void LineTo(int32_t x, int32_t y, TkUserData user);
  static void FillPolygon(const int16_t range[2], const int32_t* points, TkUserData user);
  // A set of loops filled by their parity (holes and crossings) in one call.
  static void FillLoops(const int32_t* points, const int32_t* counts, int32_t loops, TkUserData user);
  static void SetColour(int16_t colour, TkUserData user);
  static void Progress(int16_t percent, TkUserData user);
  static void FindShapeFont(const char* name, char* out, TkUserData user);
  static void FindXref(const char* name, char* out, TkUserData user);
  static void BeginXref(TkDrawing* child, TkUserData user);
  static void EndXref(TkDrawing* child, TkUserData user);
  static void TextHook(TkEntityHeader* header, TkEntityData* data, TkUserData user);

 private:
  void InstallCallbacks();
  void CreateGdiObjects();
  void DeleteGdiObjects();
  void RefillSlot(int slot, int colour);
  void DrawTrueTypeText(const TkEntityHeader& header, const TkEntityData& data,
                        const std::string& face, uint32_t flags);
  bool Live() const { return !m_suppressDrawing && m_dc; }

  CTavelo* m_owner;           // borrowed: the wrapper whose drawing this draws; outlives this
  TkDrawing* m_drawing;       // the drawing being drawn (a child while a reference is drawn)
  TkDrawing* m_savedDrawing = nullptr;
  std::string m_shapeDir;     // with its final backslash, or empty
  bool m_open = false;
  int m_space = 0;
  double m_viewOrigin[2] = {0, 0};  // drawing point of the view's top-left corner
  double m_scale = 1;               // view units a drawing unit
  TaveloFit m_fit;
  TaveloPanState m_pan;  // scales, client and view rectangle of the last draw
  bool m_panned = false;
  CPenTable m_penTable;  // loaded, not applied: the pens are hairlines in palette colours
  POINT m_deviceOrigin = {0, 0};    // left and bottom of the last device rectangle
  HDC m_dc = nullptr;               // borrowed while a draw runs
  HPEN m_pens[16] = {};
  HBRUSH m_brushes[16] = {};
  TaveloColourSlots m_slots;
  int m_currentSlot = 7;
  void (*m_progress)(int) = nullptr;
  bool m_quietRedraw = true;
  bool m_firstDraw = true;
  bool m_clearBackground = false;
  bool m_suppressDrawing = false;
};
