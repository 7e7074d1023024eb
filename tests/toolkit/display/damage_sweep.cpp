// vv_damage_sweep: finds one-byte damage that loses what a drawing draws without a word.
//   vv_damage_sweep [--random N] [--seed S] [--list N] [--layout] [--at P --value V] FILE...
// Each FILE is opened and drawn sound, then again in every damaged copy: for a DWG of the record
// releases (AC1002 to AC1009) every byte set to 0xFF, to 0x00 and inverted (a copy equal to the
// sound file or to one made already left out); for any other file the same three at N random
// places (default 2000, drawn from the seed, default 1). A copy is opened from memory as the
// program opens a file and drawn as the program first draws it (the whole of its own space, then
// the whole of model space), and its entities are counted as loaded (model space, paper space and blocks) and
// as drawn (what the passes drew, block contents each time they are inserted).
// A copy that loads or draws fewer entities than the sound file has lost them; it was told when
// the open failed (an error number), when the load counted records passed over, met damage,
// mended something (the error callback's 5 and 6) or noted anything (the load note), or when a
// pass left something out and counted it or ended as too complex. The copies that lost entities
// without any of these are listed (up to --list per file, default 20) and counted:
//   FILE: loaded N drawn M; copies C, lost L (told T), silent S
//   silent FILE byte P 0xOLD->0xNEW loaded a/b drawn c/d
// and a last line "total: copies C, lost L, silent S". It exits 0 whatever it finds. --at and
// --value make the one copy with byte P set to V and say all the load told of it. --layout (for
// a DWG of the record releases) makes, in place of the three values of every byte, every value of
// the bytes of each entity record's head that choose its fields: the flags, the options word and
// the extra flags where the record has them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/toolkit/read/dxf_support.h"
#include "toolkit/core/display_block.h"
#include "toolkit/core/display_state.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/list.h"
#include "toolkit/core/load.h"
#include "toolkit/core/state.h"
#include "toolkit/core/symtab.h"
#include "toolkit/display/regen.h"

namespace {

int g_mends = 0;
int g_at = -1, g_value = 0;  // --at P --value V: one copy only
bool g_layout = false;       // --layout: every value of the records' layout bytes
void count_mends(int16_t code) {
  if (code == 5 || code == 6) ++g_mends;
}

void take_xy(int32_t, int32_t, TkUserData) {}
void take_fill(const int16_t*, const int32_t*, TkUserData) {}
void take_colour(int16_t, TkUserData) {}

struct Outcome {
  bool opened = false;
  bool told = false;
  uint64_t loaded = 0;
  uint64_t drawn = 0;
};

uint64_t count_list(const TkList* list) {
  uint64_t n = 0;
  for (const TkLink* l = list_first(list); l; l = l->next) {
    TkEntityHeader h{};
    static TkEntityData data;
    if (!entity_unpack(l, &h, &data, nullptr, nullptr)) continue;
    if (h.kind == TK_VERTEX || h.kind == TK_ATTRIB || h.kind == TK_SEQEND || h.kind == TK_BLOCK ||
        h.kind == TK_ENDBLK)
      continue;
    ++n;
  }
  return n;
}

uint64_t count_loaded(TkDrawing* d) {
  uint64_t n = count_list(&d->model_entities) + count_list(&d->paper_entities);
  for (const TkLink* l = list_first(&d->blocks); l; l = l->next) {
    const auto* b = static_cast<const TkBlockRecord*>(tk_link_data(l));
    if (!b->entities || b->entities == &d->model_entities || b->entities == &d->paper_entities)
      continue;
    n += count_list(b->entities);
  }
  return n;
}

uint64_t drawn_by_last_pass() {
  uint64_t n = 0;
  for (uint32_t k : tk_regen.kind_drawn) n += k;
  return n;
}

Outcome open_and_draw(const std::vector<uint8_t>& bytes, const char* name) {
  Outcome out;
  g_mends = 0;
  TkDrawing* d = dxf_test::open_bytes(bytes, name);
  if (!d) {
    out.told = true;  // the open refused it with an error number
    return out;
  }
  out.opened = true;
  out.loaded = count_loaded(d);
  char note[16];
  out.told = tk_passed_over_count(d) > 0 || tk_damage_position(d, nullptr) ||
             tk_load_note_text(d, note, sizeof note) > 0;
  for (int pass = 0; pass < 2; ++pass) {
    const int16_t tilemode = d->header ? d->header->tilemode : 1;
    if (pass == 1 && d->header) d->header->tilemode = 1;
    const int16_t shown = tk_display_open(d, nullptr, 1000, 800, nullptr);
    if (d->header) d->header->tilemode = tilemode;
    if (!shown) continue;
    TkViewDesc full{};
    if (tk_display_full_view(d, &full)) {
      const int32_t rect[4] = {0, 0, 1000, 800};
      tk_display_set_view(d, &full, rect);
    }
    regen_drawing(d);
    out.drawn += drawn_by_last_pass();
    if (regen_too_complex() || regen_too_deep() || regen_cells_unplaced() ||
        regen_dimensions_unblocked())
      out.told = true;
    tk_display_close(d);
  }
  tk_close_drawing(d);
  if (g_mends) out.told = true;
  return out;
}

bool is_record_dwg(const std::vector<uint8_t>& b) {
  static const char* const versions[] = {"AC1002", "AC1003", "AC1004", "AC1006", "AC1009"};
  for (const char* v : versions)
    if (b.size() >= 6 && std::memcmp(b.data(), v, 6) == 0) return true;
  return false;
}

struct Totals {
  uint64_t copies = 0, lost = 0, silent = 0;
};

void sweep(const char* path, int random_changes, unsigned seed, int list_max, Totals* all) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> sound((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (sound.empty()) {
    std::printf("%s: cannot be read\n", path);
    return;
  }
  const bool dwg = sound.size() >= 4 && std::memcmp(sound.data(), "AC10", 4) == 0;
  const char* name = dwg ? "sweep.dwg" : "sweep.dxf";
  const Outcome base = open_and_draw(sound, name);
  if (!base.opened) {
    std::printf("%s: the sound file does not open (error %d)\n", path, tk_get_last_error());
    return;
  }
  Totals here;
  int listed = 0;
  if (g_at >= 0) {
    // One copy, told in full.
    if (static_cast<size_t>(g_at) >= sound.size()) return;
    std::vector<uint8_t> copy = sound;
    copy[static_cast<size_t>(g_at)] = static_cast<uint8_t>(g_value);
    g_mends = 0;
    TkDrawing* d = dxf_test::open_bytes(copy, name);
    char note[2048] = "";
    if (d) tk_load_note_text(d, note, sizeof note);
    std::printf("%s byte %d 0x%02X->0x%02X: %s, error %d, passed over %u, mends %d, note \"%s\"\n",
                path, g_at, sound[static_cast<size_t>(g_at)], g_value, d ? "opened" : "refused",
                tk_get_last_error(), tk_passed_over_count(d), g_mends, note);
    if (d) tk_close_drawing(d);
    const Outcome o = open_and_draw(copy, name);
    std::printf("loaded %llu/%llu drawn %llu/%llu told %d\n",
                static_cast<unsigned long long>(o.loaded), static_cast<unsigned long long>(base.loaded),
                static_cast<unsigned long long>(o.drawn), static_cast<unsigned long long>(base.drawn),
                o.told ? 1 : 0);
    return;
  }
  auto try_copy = [&](size_t at, uint8_t value) {
    if (sound[at] == value) return;
    std::vector<uint8_t> copy = sound;
    copy[at] = value;
    ++here.copies;
    const Outcome o = open_and_draw(copy, name);
    const bool lost = !o.opened || o.loaded < base.loaded || o.drawn < base.drawn;
    if (!lost) return;
    ++here.lost;
    if (o.told) return;
    ++here.silent;
    if (listed++ < list_max)
      std::printf("silent %s byte %zu 0x%02X->0x%02X loaded %llu/%llu drawn %llu/%llu\n", path, at,
                  sound[at], value, static_cast<unsigned long long>(o.loaded),
                  static_cast<unsigned long long>(base.loaded),
                  static_cast<unsigned long long>(o.drawn),
                  static_cast<unsigned long long>(base.drawn));
  };
  if (is_record_dwg(sound) && g_layout) {
    // The records of the entity, block-entity and extra-entity sections, walked by their lengths.
    auto u32 = [&](size_t at) {
      return at + 4 <= sound.size() ? uint32_t(sound[at] | sound[at + 1] << 8 | sound[at + 2] << 16 |
                                               uint32_t(sound[at + 3]) << 24)
                                    : 0u;
    };
    const size_t sections[3][2] = {{u32(20), u32(24)},
                                   {u32(28), u32(28) + (u32(32) & 0x3FFFFFFF)},
                                   {u32(36), u32(36) + (u32(40) & 0x3FFFFFFF)}};
    for (const auto& section : sections) {
      size_t at = section[0];
      const size_t end = section[1] < sound.size() ? section[1] : sound.size();
      while (at + 8 <= end) {
        const size_t length = size_t(sound[at + 2] | sound[at + 3] << 8);
        if (length < 8 || length > end - at) break;
        const bool extra = (sound[at + 1] & 64) != 0;
        for (size_t place : {size_t{1}, size_t{6}, size_t{7}, size_t{8}})
          if (place < length && (place < 8 || extra))
            for (int v = 0; v < 256; ++v) try_copy(at + place, static_cast<uint8_t>(v));
        at += length;
      }
    }
  } else if (is_record_dwg(sound)) {
    for (size_t at = 0; at < sound.size(); ++at) {
      try_copy(at, 0xFF);
      try_copy(at, 0x00);
      // The inverse of 0x00 or 0xFF is a copy made already.
      const auto inverse = static_cast<uint8_t>(~sound[at]);
      if (inverse != 0xFF && inverse != 0x00) try_copy(at, inverse);
    }
  } else {
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> place(0, sound.size() - 1);
    for (int i = 0; i < random_changes; ++i) {
      const size_t at = place(random);
      try_copy(at, 0xFF);
      try_copy(at, 0x00);
      const auto inverse = static_cast<uint8_t>(~sound[at]);
      if (inverse != 0xFF && inverse != 0x00) try_copy(at, inverse);
    }
  }
  std::printf("%s: loaded %llu drawn %llu; copies %llu, lost %llu (told %llu), silent %llu\n", path,
              static_cast<unsigned long long>(base.loaded),
              static_cast<unsigned long long>(base.drawn),
              static_cast<unsigned long long>(here.copies),
              static_cast<unsigned long long>(here.lost),
              static_cast<unsigned long long>(here.lost - here.silent),
              static_cast<unsigned long long>(here.silent));
  std::fflush(stdout);
  all->copies += here.copies;
  all->lost += here.lost;
  all->silent += here.silent;
}

}  // namespace

int main(int argc, char** argv) {
  int random_changes = 2000, list_max = 20;
  unsigned seed = 1;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--random") && i + 1 < argc) {
      random_changes = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) {
      seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (!std::strcmp(argv[i], "--at") && i + 1 < argc) {
      g_at = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--value") && i + 1 < argc) {
      g_value = static_cast<int>(std::strtol(argv[++i], nullptr, 0));
    } else if (!std::strcmp(argv[i], "--layout")) {
      g_layout = true;
    } else if (!std::strcmp(argv[i], "--list") && i + 1 < argc) {
      list_max = std::atoi(argv[++i]);
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: vv_damage_sweep [--random N] [--seed S] [--list N] [--layout] [--at P --value V] FILE...\n");
    return 2;
  }
  if (!dxf_test::start_toolkit() || tk_init() != 1) {
    std::fprintf(stderr, "vv_damage_sweep: the toolkit did not start\n");
    return 1;
  }
  tk_set_error_callback(count_mends);
  tk_set_moveto_callback(take_xy);
  tk_set_lineto_callback(take_xy);
  tk_set_fill_polygon_callback(take_fill);
  tk_set_color_callback(take_colour);
  // What one pass may do, as the program's screen passes of a small drawing: a damaged copy
  // that asks for more ends as too complex, which the program tells.
  tk_set_regen_limits(2000000, uint64_t(256) << 20);
  Totals all;
  for (const char* f : files) sweep(f, random_changes, seed, list_max, &all);
  std::printf("total: copies %llu, lost %llu, silent %llu\n",
              static_cast<unsigned long long>(all.copies), static_cast<unsigned long long>(all.lost),
              static_cast<unsigned long long>(all.silent));
  return 0;
}
