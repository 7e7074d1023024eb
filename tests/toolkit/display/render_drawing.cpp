// vv_render_drawing: renders drawings into PNG files so a person can look at what display
// generation makes of them. Test-only; native build.
//   vv_render_drawing [--model|--paper] [--stats] [--exact] [--size WxH] [--stamped-lines N] [--out DIR] FILE...
// Each FILE.dwg/.dxf, or a Calcomp or HP-GL plot file (converted as the program converts it when
// no drawing reader takes it), becomes DIR/FILE.png (DIR defaults to the current folder); the
// drawing's own space is shown unless --model asks for model space or --paper for its current
// paper-space layout. --stats prints, after each drawing's line, one line per entity kind the
// shown space met: "stats KIND drawn N passed-over M invisible I" (invisible: marked so by the
// drawing, DXF group 60, and rightly not drawn), and a last line "stats work N" with the units of
// work the pass took (" too-complex" after it when it reached its bound), and when the pass left
// out insertions nested too deep or cells at no place, "stats left-out too-deep N cells-unplaced M".
// --exact draws with every approximation of display generation off, the picture the fast roads are
// held to. --stamped-lines sets the lines an array's cells may hand the device as their stamps
// (regen_stamped_lines), past which cells of several colours are gathered: lowered, a drawing small
// enough to look at takes the road an array of millions of cells takes.
// It draws as the program does where it can: the program's 256 colours (on white) and TrueType
// text through the program's glyph outlines in the faces the program's test prefix has (DejaVu;
// other faces in the built-in font, as there). What it does not draw as the program does: shape
// fonts (every one in the built-in font, where the program finds the drawing's own or its
// substitute fonts, which also hold accented letters and Greek), raster images (no imaging
// library here) and OLE frames.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>

#include "png_render.h"
#include "tests/toolkit/core/init_data_support.h"
#include "toolkit/core/class_list.h"
#include "toolkit/core/display_block.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/load.h"
#include "toolkit/display/fast_roads.h"
#include "toolkit/display/font.h"
#include "toolkit/display/regen.h"
#include "toolkit/display/regen_kinds.h"
#include "toolkit/read/readers.h"
#include "toolkit/core/truetype.h"
#include "vector/model/AciPalette.h"
#include "vector/model/DrawingBuild.h"
#include "vector/model/Tavelo.h"
#include "vector/model/TrueTypeText.h"

namespace {

// The DXF name of an entity kind: a fixed kind's own, a class kind's from the drawing's classes.
std::string kind_name(TkDrawing* d, uint16_t kind) {
  if (kind <= TK_LAST_FIXED_KIND) return tk_entity_kind_name(kind);
  if (kind == uint16_t(TK_CLASS_ITEM_ENTITY)) return "ACAD_PROXY_ENTITY";
  TkClassRecord c;
  class_list_rewind(d);
  while (class_list_next(d, &c))
    if (c.number == kind) return c.dxf_name;
  return "KIND" + std::to_string(kind);
}

void print_stats(TkDrawing* d) {
  const TkRegenContext& r = tk_regen;
  const size_t n = std::max({r.kind_drawn.size(), r.kind_passed.size(), r.kind_invisible.size()});
  auto at = [](const std::vector<uint32_t>& v, size_t k) { return k < v.size() ? v[k] : 0u; };
  for (size_t k = 0; k < n; ++k) {
    const uint32_t drawn = at(r.kind_drawn, k), passed = at(r.kind_passed, k), invisible = at(r.kind_invisible, k);
    if (drawn || passed || invisible)
      std::printf("stats %s drawn %u passed-over %u invisible %u\n", kind_name(d, uint16_t(k)).c_str(), drawn,
                  passed, invisible);
  }
  std::printf("stats work %llu%s\n", static_cast<unsigned long long>(regen_work_done()),
              regen_too_complex() ? " too-complex" : "");
  if (regen_too_deep() || regen_cells_unplaced())
    std::printf("stats left-out too-deep %u cells-unplaced %llu\n", regen_too_deep(),
                static_cast<unsigned long long>(regen_cells_unplaced()));
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string base_name(const char* path) {
  std::string s = path;
  const size_t cut = s.find_last_of("/\\");
  return cut == std::string::npos ? s : s.substr(cut + 1);
}

// The faces the program's test prefix lists, and their files.
const char* const kFontDir = "/usr/share/fonts/truetype/dejavu/";
const struct {
  const char* face;
  const char* file;
} kFaces[] = {{"DejaVu Sans Mono Bold", "DejaVuSansMono-Bold.ttf"},
              {"DejaVu Sans Mono", "DejaVuSansMono.ttf"},
              {"DejaVu Sans Bold", "DejaVuSans-Bold.ttf"},
              {"DejaVu Sans", "DejaVuSans.ttf"},
              {"DejaVu Serif Bold", "DejaVuSerif-Bold.ttf"},
              {"DejaVu Serif", "DejaVuSerif.ttf"}};

void locate_truetype(TkTrueTypeRequest* r, TkUserData) {
  std::string file;
  if (r->file[0]) {
    const std::string name = base_name(r->file);
    for (const auto& f : kFaces)
      if (strcasecmp(name.c_str(), f.file) == 0) file = f.file;
  } else {
    for (const auto& f : kFaces)
      if (file.empty() && strncasecmp(r->face, f.face, std::strlen(r->face)) == 0 && r->face[0]) file = f.file;
  }
  r->face[0] = 0;
  if (file.empty() || !exists(kFontDir + file)) {
    r->file[0] = 0;
    return;
  }
  std::snprintf(r->file, sizeof r->file, "%s%s", kFontDir, file.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  bool model = false, paper = false, stats = false;
  int width = 1600, height = 1200;
  std::string out = ".";
  int first = 1;
  for (; first < argc && argv[first][0] == '-'; ++first) {
    if (!std::strcmp(argv[first], "--model")) {
      model = true;
    } else if (!std::strcmp(argv[first], "--paper")) {
      paper = true;
    } else if (!std::strcmp(argv[first], "--stats")) {
      stats = true;
    } else if (!std::strcmp(argv[first], "--exact")) {
      tk_set_exact_road(true);
    } else if (!std::strcmp(argv[first], "--size") && first + 1 < argc) {
      if (std::sscanf(argv[++first], "%dx%d", &width, &height) != 2 || width < 16 || height < 16 ||
          width > 10000 || height > 10000) {
        std::fprintf(stderr, "bad size\n");
        return 2;
      }
    } else if (!std::strcmp(argv[first], "--stamped-lines") && first + 1 < argc) {
      char* end = nullptr;
      const unsigned long long lines = std::strtoull(argv[++first], &end, 10);
      if (!end || *end || !lines) {
        std::fprintf(stderr, "bad number of stamped lines\n");
        return 2;
      }
      regen_stamped_lines = lines;
    } else if (!std::strcmp(argv[first], "--out") && first + 1 < argc) {
      out = argv[++first];
    } else {
      std::fprintf(stderr, "usage: %s [--model|--paper] [--stats] [--exact] [--size WxH] [--stamped-lines N] [--out DIR] FILE...\n", argv[0]);
      return 2;
    }
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: %s [--model|--paper] [--stats] [--exact] [--size WxH] [--stamped-lines N] [--out DIR] FILE...\n", argv[0]);
    return 2;
  }
  core_test::serve_init_data(core_test::builtin_init_data());
  uint16_t status = 0;
  if (!tk_init_core(nullptr, 1, &status) || !tk_install_file_readers() || !tk_init()) {
    std::fprintf(stderr, "the toolkit did not start (status %u)\n", status);
    return 1;
  }
  regen_install_core_hooks();
  font_install_hooks();
  uint32_t palette[256];
  std::memcpy(palette, AciRgbPalette, sizeof palette);
  SetBackgroundEntries(palette, false);
  tk_set_find_truetype_font_callback(locate_truetype);
  ResetTrueTypeFaceCache();
  int failures = 0;
  for (int i = first; i < argc; ++i) {
    std::string path = argv[i];
    std::string base = path.substr(path.find_last_of("/\\") + 1);
    std::string png = out + "/" + base + ".png";
    TkDrawing* d = tk_open_drawing(path.c_str(), 1, 0);
    // The plot converters make drawings of their own: the drawing road's error is kept for the
    // file that none of them takes.
    const TkError open_error = d ? TkError{TK_ERR_NONE} : TkError{tk_get_last_error()};
    bool converted = false;
    if (!d) {
      CalcompResult calcomp = kCalcompConverted;
      d = ConvertCalcompFile(path.c_str(), &calcomp);
      converted = d != nullptr;
    }
    if (!d) {
      int status = 0;
      d = ConvertHpglFile(path.c_str(), nullptr, &status);
      converted = d != nullptr;
    }
    if (!d) {
      std::fprintf(stderr, "%s: not opened: no reader takes it (as a drawing: %s)\n", path.c_str(),
                   tk_error_text(open_error));
      ++failures;
      continue;
    }
    // Paper space is the drawing's own space while it is saved so; the renderer keeps what it
    // is given and gives back the drawing's choice.
    const int16_t saved_tilemode = d->header ? d->header->tilemode : 1;
    if (paper && !model && !converted && d->header) d->header->tilemode = 0;
    // render_drawing installs the renderer's callbacks; the colours and the TrueType text then
    // go the program's way.
    display_test::render_use_palette(palette);
    tk_set_draw_truetype_text_callback(DwgDrawTrueTypeText);
    int16_t ok = display_test::render_drawing(d, width, height, png, model || converted);
    if (d->header) d->header->tilemode = saved_tilemode;
    std::printf("%s -> %s%s\n", path.c_str(), png.c_str(), ok ? "" : " (regeneration failed)");
    if (stats) print_stats(d);
    if (!ok) ++failures;
    tk_close_drawing(d);
  }
  FreeTrueTypeFaceCache();
  tk_shutdown();
  tk_shutdown_core();
  return failures ? 1 : 0;
}
