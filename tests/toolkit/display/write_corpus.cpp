// vv_write_corpus: writes the drawings of the fast roads' corpus (corpus_drawings.h) into a folder,
// so that other renderers (the program under Wine, ezdxf's draw) can be set beside them.
//   vv_write_corpus [--share S] DIR
// Each class becomes DIR/NAME.dxf (NAME.plt for the HP-GL plots), beside the files some classes
// refer to (sheet.dxf, photo.bmp); the ordinary drawings are written at the share of their size
// the program's test draws them at, or at S. Test-only; native build.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/toolkit/display/corpus_drawings.h"

namespace {

bool write_file(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && written && !text.empty();
}

}  // namespace

int main(int argc, char** argv) {
  double share = 0;
  int first = 1;
  if (first + 1 < argc && !std::strcmp(argv[first], "--share")) {
    share = std::atof(argv[first + 1]);
    first += 2;
    if (!(share > 0 && share <= 1)) {
      std::fprintf(stderr, "the share is a number above 0 and at most 1\n");
      return 2;
    }
  }
  if (first + 1 != argc) {
    std::fprintf(stderr, "usage: %s [--share S] DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[first];
  int failures = 0;
  auto put = [&](const char* name, bool hpgl, const std::string& text) {
    const std::string path = dir + "/" + name + (hpgl ? ".plt" : ".dxf");
    if (write_file(path, text)) {
      std::printf("%s\n", path.c_str());
    } else {
      std::fprintf(stderr, "%s: not written\n", path.c_str());
      ++failures;
    }
  };
  for (const CorpusCase& c : kCorpus) put(c.name, c.hpgl, c.make(dir));
  for (const CorpusCase& c : kDrawnOverCorpus) put(c.name, c.hpgl, c.make(dir));
  for (const CorpusCase& c : kDenseSymbolsCorpus) put(c.name, c.hpgl, c.make(dir));
  for (const CorpusCase& c : kArraysOfArraysCorpus) put(c.name, c.hpgl, c.make(dir));
  for (const OrdinaryCase& c : kOrdinaryCorpus) put(c.name, false, c.make(dir, share > 0 ? share : c.program_share));
  return failures ? 1 : 0;
}
