// A drawing of a few kilobytes whose blocks nest in blocks, for the tests of a drawing too complex
// to draw whole: an R12 DXF text whose block N0 is a unit square of four lines, block Nk fan
// insertions of N(k-1) side by side at 1/fan of its size, and model space one insertion of the
// outermost, 100 units wide: fan^levels x 4 lines once expanded.
#pragma once

#include <cstdio>
#include <string>

namespace vvapptest {

inline bool WriteNestedBlocks(const std::string& path, int levels, int fan) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n$EXTMIN\n10\n0.0\n20\n0.0\n"
                  "9\n$EXTMAX\n10\n100.0\n20\n100.0\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n");
  std::fprintf(f, "0\nBLOCK\n8\n0\n2\nN0\n70\n0\n10\n0.0\n20\n0.0\n");
  const double square[4][4] = {{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 0, 0}};
  for (const auto& s : square)
    std::fprintf(f, "0\nLINE\n8\n0\n10\n%g\n20\n%g\n11\n%g\n21\n%g\n", s[0], s[1], s[2], s[3]);
  std::fprintf(f, "0\nENDBLK\n8\n0\n");
  for (int level = 1; level <= levels; ++level) {
    std::fprintf(f, "0\nBLOCK\n8\n0\n2\nN%d\n70\n0\n10\n0.0\n20\n0.0\n", level);
    for (int i = 0; i < fan; ++i)
      std::fprintf(f, "0\nINSERT\n8\n0\n2\nN%d\n10\n%g\n20\n0.0\n41\n%g\n42\n%g\n", level - 1,
                   double(i) / fan, 1.0 / fan, 1.0 / fan);
    std::fprintf(f, "0\nENDBLK\n8\n0\n");
  }
  std::fprintf(f, "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nN%d\n10\n0.0\n20\n0.0\n"
                  "41\n100.0\n42\n100.0\n0\nENDSEC\n0\nEOF\n",
               levels);
  const bool ok = std::ferror(f) == 0;
  return std::fclose(f) == 0 && ok;
}

}  // namespace vvapptest
