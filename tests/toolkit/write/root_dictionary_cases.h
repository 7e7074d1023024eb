// DXF files of R2000 whose object tree lacks what a file of R13 and later names in its header:
// a root dictionary that lists nothing, one that lists an XRECORD alone, one beside a line with
// an extension dictionary of its own, and a line's extension dictionary without any root. The
// save tests write each in every release and layout and read what they wrote.
#pragma once

#include <string>
#include <vector>

namespace write_test {

struct RootDictionaryCase {
  const char* name;
  std::string dxf;
  bool xrecord;          // the root lists the XRECORD "MYREC"
  bool line_dictionary;  // the line has an extension dictionary listing the XRECORD "DATA"
};

inline std::vector<RootDictionaryCase> root_dictionary_cases() {
  auto file = [](const std::string& entities, const std::string& objects) {
    return "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$HANDSEED\n5\nFFF\n0\nENDSEC\n"
           "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n"
           "0\nSECTION\n2\nOBJECTS\n" + objects + "0\nENDSEC\n0\nEOF\n";
  };
  const std::string line_body = "100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n0\n20\n0\n30\n0\n"
                                "11\n10\n21\n10\n31\n0\n";
  const std::string line = "0\nLINE\n5\n20\n330\n1F\n" + line_body;
  const std::string line_with_dictionary =
      "0\nLINE\n5\n20\n102\n{ACAD_XDICTIONARY\n360\n40\n102\n}\n330\n1F\n" + line_body;
  const std::string root = "0\nDICTIONARY\n5\nC\n330\n0\n100\nAcDbDictionary\n";
  const std::string xrecord = "0\nXRECORD\n5\n30\n330\nC\n100\nAcDbXrecord\n1\nhello\n";
  const std::string line_dictionary =
      "0\nDICTIONARY\n5\n40\n330\n20\n100\nAcDbDictionary\n3\nDATA\n350\n41\n"
      "0\nXRECORD\n5\n41\n330\n40\n100\nAcDbXrecord\n1\nkept\n";
  return {
      {"a root that lists nothing", file(line, root), false, false},
      {"a root that lists one XRECORD", file(line, root + "3\nMYREC\n350\n30\n" + xrecord), true,
       false},
      {"a root that lists nothing and a line with its own dictionary",
       file(line_with_dictionary, root + line_dictionary), false, true},
      {"a line's own dictionary and no root", file(line_with_dictionary, line_dictionary), false,
       true},
  };
}

}  // namespace write_test
