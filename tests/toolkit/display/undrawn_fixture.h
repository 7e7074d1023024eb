// DXF drawings (release AC1015, text) holding what display generation draws nothing of: solids
// whose SAT text names any version, or holds none, and a table without a proxy picture, beside
// ordinary lines and insertions. Test-only.
#pragma once

#include <string>

namespace undrawn_fixture {

// A SAT text as DXF stores it in group 1 lines: each byte above the blank but 127 stands for 159
// minus it, and a caret is written as a caret and a blank.
inline std::string sat_lines(const std::string& text) {
  std::string out, line;
  for (char c : text) {
    if (c == '\n') {
      out += "1\n" + line + "\n";
      line.clear();
      continue;
    }
    const auto u = static_cast<unsigned char>(c);
    const char e = u > 32 && u != 127 ? static_cast<char>(159 - u) : c;
    line += e;
    if (e == '^') line += ' ';
  }
  if (!line.empty()) out += "1\n" + line + "\n";
  return out;
}

inline std::string sat_text(int version) {
  return std::to_string(version) +
         " 0 1 0\n16 Autodesk AutoCAD 12 ASM 7.0.0 NT 24 Thu Jan 01 00:00:00 2026\n"
         "1 9.9999999999999995e-007 1e-010\nbody $-1 $-1 $-1 $-1 #\nEnd-of-ACIS-data\n";
}

inline std::string solid(const char* kind, const std::string& sat, bool invisible = false) {
  return std::string("0\n") + kind + "\n8\n0\n" + (invisible ? "60\n1\n" : "") +
         "100\nAcDbEntity\n100\nAcDbModelerGeometry\n70\n1\n" + sat_lines(sat);
}

inline std::string solid_of(int version) { return solid("3DSOLID", sat_text(version)); }

// A table as a newer program writes it for AC1015 readers that do not know tables: its block
// reference part and its own groups, and no proxy picture.
inline std::string table() {
  return "0\nACAD_TABLE\n8\n0\n100\nAcDbEntity\n100\nAcDbBlockReference\n2\n*T1\n10\n0\n20\n0\n"
         "30\n0\n100\nAcDbTable\n280\n0\n342\n0\n343\n0\n11\n1\n21\n0\n31\n0\n90\n22\n91\n2\n"
         "92\n1\n93\n0\n94\n0\n95\n0\n96\n0\n141\n10\n141\n10\n142\n40\n";
}

inline std::string line() { return "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n100\n21\n50\n31\n0\n"; }

inline std::string insert(const char* block, double x) {
  return std::string("0\nINSERT\n8\n0\n2\n") + block + "\n10\n" + std::to_string(x) +
         "\n20\n0\n30\n0\n";
}

// A solid hatch whose boundary runs along a row of `bumps` half circles of one unit and closes
// over them: each bulge of 1 is an arc of as many chords as the curve resolution gives a half
// turn, so that a boundary of a few hundred vertices may ask for millions of points.
inline std::string bumpy_hatch(int bumps) {
  std::string out = "0\nHATCH\n8\n0\n10\n0\n20\n0\n30\n0\n210\n0\n220\n0\n230\n1\n2\nSOLID\n70\n1\n71\n0\n"
                    "91\n1\n92\n2\n72\n1\n73\n1\n93\n" + std::to_string(bumps + 3) + "\n";
  for (int i = 0; i <= bumps; ++i)
    out += "10\n" + std::to_string(i) + "\n20\n0\n42\n" + (i < bumps ? "1" : "0") + "\n";
  out += "10\n" + std::to_string(bumps) + "\n20\n10\n42\n0\n10\n0\n20\n10\n42\n0\n";
  return out + "97\n0\n75\n0\n76\n1\n98\n0\n";
}

inline std::string dxf(const std::string& entities, const std::string& blocks = "") {
  return "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n"
         "0\nSECTION\n2\nCLASSES\n0\nCLASS\n1\nACAD_TABLE\n2\nAcDbTable\n3\nObjectDBX Classes\n"
         "90\n1025\n280\n0\n281\n1\n0\nENDSEC\n"
         "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n"
         "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

inline std::string block(const char* name, const std::string& entities) {
  return std::string("0\nBLOCK\n8\n0\n2\n") + name + "\n70\n0\n10\n0\n20\n0\n30\n0\n3\n" + name +
         "\n" + entities + "0\nENDBLK\n8\n0\n";
}

}  // namespace undrawn_fixture
