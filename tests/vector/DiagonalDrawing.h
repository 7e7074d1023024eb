// A release-12 drawing for the view modes: a rectangle with its diagonal in model space, limits
// around it, and a sheet whose viewport shows it, each at another size and place.
#pragma once

#include <sstream>
#include <string>

namespace vvdiagonal {

// The MVIEW extended data of a release-12 viewport: its view of the model.
inline std::string MView(double viewHeight, double cx, double cy) {
  std::ostringstream s;
  s << "1001\nACAD\n1000\nMVIEW\n1002\n{\n1070\n16\n"
    << "1010\n0.0\n1020\n0.0\n1030\n0.0\n1010\n0.0\n1020\n0.0\n1030\n1.0\n1040\n0.0\n"
    << "1040\n" << viewHeight << "\n1040\n" << cx << "\n1040\n" << cy << "\n"
    << "1040\n50.0\n1040\n0.0\n1040\n0.0\n1070\n0\n"
    << "1070\n100\n1070\n1\n1070\n0\n1070\n0\n1070\n0\n1070\n0\n1070\n0\n"
    << "1040\n0.0\n1040\n0.0\n1040\n0.0\n1040\n0.5\n1040\n0.5\n1040\n1.0\n1040\n1.0\n"
    << "1070\n0\n1002\n{\n1002\n}\n1002\n}\n";
  return s.str();
}

inline std::string Line(double x0, double y0, double x1, double y1, int colour, bool paper = false) {
  std::ostringstream s;
  s << "0\nLINE\n8\n0\n" << (paper ? "67\n1\n" : "") << "62\n" << colour << "\n10\n" << x0 << "\n20\n" << y0
    << "\n30\n0.0\n11\n" << x1 << "\n21\n" << y1 << "\n31\n0.0\n";
  return s.str();
}

// A release-12 drawing: a 1000 x 500 rectangle (colour 7) with its diagonal (colour 5, blue)
// from (0, 0) to (1000, 500); limits (-1000, -500) to (3000, 1500), so that the limits show it
// smaller and elsewhere; a 420 x 297 sheet whose viewport shows the model around (500, 250) at
// 200 / 550 of its size, so that the sheet shows it smaller and elsewhere again.
inline std::string Drawing(int tilemode) {
  std::ostringstream s;
  s << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n"
    << "9\n$EXTMIN\n10\n0.0\n20\n0.0\n30\n0.0\n9\n$EXTMAX\n10\n1000.0\n20\n500.0\n30\n0.0\n"
    << "9\n$LIMMIN\n10\n-1000.0\n20\n-500.0\n9\n$LIMMAX\n10\n3000.0\n20\n1500.0\n"
    << "9\n$PEXTMIN\n10\n0.0\n20\n0.0\n30\n0.0\n9\n$PEXTMAX\n10\n420.0\n20\n297.0\n30\n0.0\n"
    << "9\n$PLIMMIN\n10\n0.0\n20\n0.0\n9\n$PLIMMAX\n10\n420.0\n20\n297.0\n"
    << "9\n$TILEMODE\n70\n" << tilemode << "\n0\nENDSEC\n"
    << "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nAPPID\n70\n1\n0\nAPPID\n2\nACAD\n70\n0\n0\nENDTAB\n0\nENDSEC\n"
    << "0\nSECTION\n2\nENTITIES\n"
    << Line(0, 0, 1000, 0, 7) << Line(1000, 0, 1000, 500, 7) << Line(1000, 500, 0, 500, 7)
    << Line(0, 500, 0, 0, 7) << Line(0, 0, 1000, 500, 5)
    << Line(2, 2, 418, 2, 7, true) << Line(418, 2, 418, 295, 7, true) << Line(418, 295, 2, 295, 7, true)
    << Line(2, 295, 2, 2, 7, true)
    << "0\nVIEWPORT\n8\n0\n67\n1\n10\n210.0\n20\n148.5\n30\n0.0\n40\n420.0\n41\n297.0\n68\n1\n69\n1\n"
    << MView(297, 210, 148.5)
    << "0\nVIEWPORT\n8\n0\n67\n1\n10\n210.0\n20\n148.5\n30\n0.0\n40\n400.0\n41\n200.0\n68\n2\n69\n2\n"
    << MView(550, 500, 250) << "0\nENDSEC\n0\nEOF\n";
  return s.str();
}

// Where the viewport shows model (x, y) on the sheet.
inline void ModelOnSheet(double x, double y, double out[2]) {
  const double k = 200.0 / 550.0;
  out[0] = 210 + (x - 500) * k;
  out[1] = 148.5 + (y - 250) * k;
}

}  // namespace vvdiagonal
