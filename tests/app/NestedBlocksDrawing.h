// Drawings of a few kilobytes whose blocks nest in blocks, for the tests of a drawing too complex
// to draw whole or holding what cannot be drawn. The first: an R12 DXF text whose block N0 is a
// unit square of four lines, block Nk fan insertions of N(k-1) side by side at 1/fan of its size,
// and model space one insertion of the outermost, 100 units wide: fan^levels x 4 lines once
// expanded. N0 also holds a text of one space with a thickness along a turned extrusion, which
// draws nothing but whose extruded extent is not measured: its insertions are expanded one by one
// however small they are at the view (a nest of lines alone is drawn as dots where its squares
// are under a pixel). Without `unmeasured` N0 is the square alone, and the nest is drawn as its
// squares' places at the view.
#pragma once

#include <cstdio>
#include <string>

namespace vvapptest {

inline bool WriteNestedBlocks(const std::string& path, int levels, int fan, bool unmeasured = true) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n$EXTMIN\n10\n0.0\n20\n0.0\n"
                  "9\n$EXTMAX\n10\n100.0\n20\n100.0\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n");
  std::fprintf(f, "0\nBLOCK\n8\n0\n2\nN0\n70\n0\n10\n0.0\n20\n0.0\n");
  const double square[4][4] = {{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 0, 0}};
  for (const auto& s : square)
    std::fprintf(f, "0\nLINE\n8\n0\n10\n%g\n20\n%g\n11\n%g\n21\n%g\n", s[0], s[1], s[2], s[3]);
  if (unmeasured)
    std::fprintf(f, "0\nTEXT\n8\n0\n39\n1.0\n10\n0.0\n20\n0.0\n40\n1.0\n1\n \n"
                    "210\n0.6\n220\n0.0\n230\n0.8\n");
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

// A chain of blocks `depth` deep: block D0 a diagonal line, block Dk one insertion of D(k-1), and
// model space a horizontal line and one insertion of the last; the diagonal lies `depth`
// insertions deep.
inline bool WriteBlockChain(const std::string& path, int depth) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n"
                  "0\nSECTION\n2\nBLOCKS\n"
                  "0\nBLOCK\n8\n0\n2\nD0\n70\n0\n10\n0.0\n20\n0.0\n"
                  "0\nLINE\n8\n0\n10\n0.0\n20\n0.0\n11\n100.0\n21\n100.0\n0\nENDBLK\n8\n0\n");
  for (int k = 1; k < depth; ++k)
    std::fprintf(f, "0\nBLOCK\n8\n0\n2\nD%d\n70\n0\n10\n0.0\n20\n0.0\n"
                    "0\nINSERT\n8\n0\n2\nD%d\n10\n0.0\n20\n0.0\n0\nENDBLK\n8\n0\n",
                 k, k - 1);
  std::fprintf(f, "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                  "0\nLINE\n8\n0\n10\n0.0\n20\n0.0\n11\n100.0\n21\n0.0\n"
                  "0\nINSERT\n8\n0\n2\nD%d\n10\n0.0\n20\n0.0\n0\nENDSEC\n0\nEOF\n",
               depth - 1);
  const bool ok = std::ferror(f) == 0;
  return std::fclose(f) == 0 && ok;
}

// An array insertion of `cols` x `rows` cells of a unit square at the spacing given as DXF text
// ("inf", "nan", "1e308"), beside a line of model space.
inline bool WriteCellArray(const std::string& path, int cols, int rows, const char* spacing) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n"
                  "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nCELL\n70\n0\n10\n0.0\n20\n0.0\n");
  const double square[4][4] = {{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 0, 0}};
  for (const auto& s : square)
    std::fprintf(f, "0\nLINE\n8\n0\n10\n%g\n20\n%g\n11\n%g\n21\n%g\n", s[0], s[1], s[2], s[3]);
  std::fprintf(f, "0\nENDBLK\n8\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                  "0\nLINE\n8\n0\n10\n0.0\n20\n0.0\n11\n10.0\n21\n10.0\n"
                  "0\nINSERT\n8\n0\n2\nCELL\n10\n0.0\n20\n0.0\n70\n%d\n71\n%d\n44\n%s\n45\n%s\n"
                  "0\nENDSEC\n0\nEOF\n",
               cols, rows, spacing, spacing);
  const bool ok = std::ferror(f) == 0;
  return std::fclose(f) == 0 && ok;
}

}  // namespace vvapptest
