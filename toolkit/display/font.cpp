// Font resolution: the font file names of a style to a loaded font record, through the
// shape-font locator and the drawing's font cache; reading SHX files of the three layouts from
// memory with every count and offset checked against the file's length; glyph lookup.
#include "toolkit/display/font.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <cstring>

#include "toolkit/core/display_block.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/state.h"
#include "toolkit/display/shx.h"

// Asked of every text's font name, every pass: the C library's search under Windows costs as
// much as the rest of finding the font.
bool font_name_holds(const char* s, const char* part) {
  for (; *s; ++s) {
    size_t i = 0;
    while (part[i] && s[i] == part[i]) ++i;
    if (!part[i]) return true;
  }
  return !*part;
}

namespace {

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) { return u16(p) | (uint32_t(u16(p + 2)) << 16); }

void copy_name(char* out, size_t size, const char* in) {
  size_t n = strnlen(in, size - 1);
  std::memcpy(out, in, n);
  out[n] = 0;
}

// As toupper in the C locale the program runs in, without the library's call for every letter
// of every text's font name.
void upper(char* s) {
  for (; *s; ++s)
    if (*s >= 'a' && *s <= 'z') *s = char(*s - 'a' + 'A');
}

uint8_t detect_kind(const uint8_t* b, uint32_t size, uint32_t* header_end) {
  char text[42] = {};
  uint32_t n = 0;
  while (n < size && n < 41) {
    text[n] = char(b[n]);
    ++n;
    if (n >= 24 && b[n - 1] == 0x1A) break;
  }
  text[n] = 0;
  // The header text ends at its 0x1A; a NUL inside it ends the search as well.
  *header_end = n;
  if (std::strstr(text, "bigfont")) return TK_FONT_BIG;
  if (std::strstr(text, "unifont 1.0")) return TK_FONT_UNIFONT;
  if (std::strstr(text, "1.0")) return TK_FONT_SHAPES_10;
  if (std::strstr(text, "1.1")) return TK_FONT_SHAPES_11;
  return 0;
}

bool set_pages(TkFont* font, uint8_t* bytes, uint32_t size) {
  font->page_count = int16_t(size / TK_FONT_PAGE_SIZE + 1);
  font->pages = static_cast<TkFontPage*>(mem_alloc(sizeof(TkFontPage) * font->page_count));
  if (!font->pages) return false;
  for (int16_t p = 0; p < font->page_count; ++p) {
    uint32_t start = uint32_t(p) * TK_FONT_PAGE_SIZE;
    font->pages[p].file_offset = start;
    font->pages[p].valid = uint16_t(size - start < TK_FONT_PAGE_SIZE ? size - start : TK_FONT_PAGE_SIZE);
    font->pages[p].buffer = bytes + start;
  }
  return true;
}

// The information record of code 0: its name, then above, below and modes (or the big font's
// height, width and modes).
void read_info(TkFont* font, const uint8_t* b, uint32_t size, uint32_t offset) {
  uint32_t at = offset;
  while (at < size && b[at]) ++at;
  ++at;
  if (at + 5 > size) return;
  const uint8_t* i = b + at;
  if (font->kind == TK_FONT_BIG) {
    font->big_height = i[0];
    if (i[1] == 0) {
      font->modes = i[2];
      font->big_width = i[3];
    } else {
      font->big_width = i[1];
      font->modes = i[2];
    }
  } else {
    font->above = i[0];
    font->below = i[1];
    font->modes = i[2];
  }
}

bool find_missing(const TkDrawing* d, const char* name) {
  if (!name || !*name) return false;
  for (int i = 0; i < d->missing_count && i < 5; ++i)
    if (std::strcmp(d->missing_fonts[i], name) == 0) return true;
  return false;
}

void note_missing(TkDrawing* d, const char* name) {
  if (!name || !*name) return;
  int16_t slot = d->missing_next;
  if (slot < 0 || slot > 4) slot = 0;
  copy_name(d->missing_fonts[slot], sizeof d->missing_fonts[slot], name);
  d->missing_next = int16_t((slot + 1) % 5);
  if (d->missing_count < 5) ++d->missing_count;
}

bool ends_with_any(const char* s, const char* const* items) {
  for (; *items; ++items)
    if (font_name_holds(s, *items)) return true;
  return false;
}

}  // namespace

void font_free(TkFont* font) {
  if (!font) return;
  shx_forget_font(font);
  if (font->pages) mem_free(font->pages[0].buffer);
  mem_free(font->pages);
  mem_free(font->shape_index);
  mem_free(font->big_index);
  mem_free(font->big_by_code);
  mem_free(font);
}

TkFont* font_load_bytes(const uint8_t* src, uint32_t size, uint16_t mask) {
  if (!src || size < 24 || size > TK_FONT_MAX_FILE) return nullptr;
  uint32_t at = 0;
  uint8_t kind = detect_kind(src, size, &at);
  if (!kind || !(kind & mask)) return nullptr;
  auto* font = static_cast<TkFont*>(mem_alloc(sizeof(TkFont)));
  auto* bytes = static_cast<uint8_t*>(mem_alloc(size));
  if (!font || !bytes) {
    mem_free(font);
    mem_free(bytes);
    tk_fail_alloc(TK_ERR_SHAPEFILE_ALLOC);
    return nullptr;
  }
  std::memset(font, 0, sizeof *font);
  std::memcpy(bytes, src, size);
  font->kind = kind;
  bool ok = set_pages(font, bytes, size);
  if (!ok) mem_free(bytes);
  int64_t info = -1;
  if (ok && (kind == TK_FONT_SHAPES_10 || kind == TK_FONT_SHAPES_11)) {
    ok = at + 6 <= size;
    uint16_t count = ok ? u16(bytes + at + 4) : 0;
    if (ok) {
      font->first_code = u16(bytes + at);
      font->last_code = u16(bytes + at + 2);
      font->shape_count = int16_t(count);
      at += 6;
      ok = at + 4u * count <= size;
    }
    if (ok && count) {
      font->shape_index =
          static_cast<TkShapeIndexEntry*>(mem_alloc(sizeof(TkShapeIndexEntry) * count));
      ok = font->shape_index != nullptr;
      if (!ok) tk_fail_alloc(TK_ERR_FONT_INDEX);
    }
    if (ok) {
      uint32_t base = at + 4u * count, running = 0;
      int special = 0;
      for (uint16_t i = 0; i < count; ++i) {
        uint16_t code = u16(bytes + at + 4u * i), len = u16(bytes + at + 4u * i + 2);
        font->shape_index[i] = TkShapeIndexEntry{code, 0, base + running};
        if (code == 0) info = base + running;
        if (code == 127 || code == 248) ++special;
        running += len;
      }
      font->index_count = count;
      if (special == 2) font->kind = TK_FONT_TEXT;
    }
  } else if (ok && kind == TK_FONT_UNIFONT) {
    ok = at + 4 <= size;
    uint16_t count = ok ? u16(bytes + at) : 0;
    if (ok && count) {
      font->shape_index =
          static_cast<TkShapeIndexEntry*>(mem_alloc(sizeof(TkShapeIndexEntry) * count));
      ok = font->shape_index != nullptr;
      if (!ok) tk_fail_alloc(TK_ERR_FONT_INDEX);
    }
    // The count's high half is the first entry's code; each entry's bytes follow its head.
    uint32_t pos = at + 2;
    uint16_t n = 0;
    for (uint16_t i = 0; ok && i < count && pos + 4 <= size; ++i) {
      uint16_t code = u16(bytes + pos), len = u16(bytes + pos + 2);
      font->shape_index[n++] = TkShapeIndexEntry{code, 0, pos + 4};
      if (i == 0 && code == 0) info = pos + 4;
      pos += 4u + len;
    }
    font->index_count = n;
    font->shape_count = int16_t(n);
  } else if (ok) {  // big font
    ok = at + 6 <= size;
    if (ok) {
      font->big_header_length = u16(bytes + at);
      font->big_entry_count = u16(bytes + at + 2);
      uint16_t ranges = u16(bytes + at + 4);
      at += 6;
      // More escape ranges than the record holds are refused: such a file is damaged.
      ok = ranges <= TK_FONT_ESCAPE_RANGES && at + 4u * ranges <= size;
      for (uint16_t i = 0; ok && i < ranges; ++i) {
        font->escape_ranges[i][0] = u16(bytes + at + 4u * i);
        font->escape_ranges[i][1] = u16(bytes + at + 4u * i + 2);
      }
      font->escape_range_count = ok ? ranges : 0;
      at += 4u * ranges;
    }
    uint32_t n = font->big_entry_count;
    ok = ok && at + 8u * n <= size;
    if (ok) {
      font->big_index_start[0] = font->big_index_start[1] = at;
      font->big_data_start = at + 8u * n;
      if (n) {
        font->big_index = static_cast<uint8_t*>(mem_alloc(5u * n));
        font->big_by_code = static_cast<uint32_t*>(mem_alloc(sizeof(uint32_t) * n));
        ok = font->big_index != nullptr && font->big_by_code != nullptr;
        if (!ok) tk_fail_alloc(TK_ERR_FONT_BIGINDEX);
      }
      for (uint32_t i = 0; ok && i < n; ++i) {
        const uint8_t* e = bytes + at + 8u * i;
        uint32_t offset = u32(e + 4) & 0xFFFFFF;
        uint32_t rel = offset >= font->big_data_start ? offset - font->big_data_start : 0;
        uint8_t* out = font->big_index + 5u * i;
        out[0] = e[0];
        out[1] = e[1];
        out[2] = uint8_t(rel);
        out[3] = uint8_t(rel >> 8);
        out[4] = uint8_t(rel >> 16);
        // The record of code 0 most often is the first definition, at the data's start; an
        // empty slot of the index (code and offset 0) points before it.
        if (e[0] == 0 && e[1] == 0 && offset >= font->big_data_start) info = offset;
        font->big_by_code[i] = uint32_t(e[0] | e[1] << 8) << 16 | i;
      }
      if (ok && n) std::sort(font->big_by_code, font->big_by_code + n);
    }
  }
  if (ok && info >= 0 && info < int64_t(size)) read_info(font, bytes, size, uint32_t(info));
  if (!ok) {
    font_free(font);
    return nullptr;
  }
  // Without the record's height a style's letters would be scaled to nothing: the letters
  // themselves say how tall the font is.
  if (kind == TK_FONT_BIG && !font->big_height) font->glyph_height = shx_big_font_glyph_height(font);
  return font;
}

TkFont* font_resolve(TkDrawing* d, const char* spec, uint16_t mask, TkFont* fallback,
                     const char* face, uint32_t style_bits) {
  if (!spec) spec = "";
  if (!*spec && (!face || !*face)) return fallback;
  TkState* st = tk_state;
  TkFont* first_builtin = st ? st->builtin_fonts[0] : nullptr;
  char name[TK_PATH_MAX];
  copy_name(name, sizeof name, spec);
  static const char* const tt_marks[] = {"|b", ".ttc", ".TTC", ".ttf", ".TTF", nullptr};
  bool truetype = (face && *face) || ends_with_any(spec, tt_marks);
  // "Face|b1|i0|c0|p34" (a paragraph text's font switch) names a face with its options, not a
  // font file: the face is what the locator looks for.
  const bool face_with_options = std::strchr(name, '|') != nullptr;
  if (face_with_options) {
    style_bits = 0;
    const char* bar = std::strchr(spec, '|');
    for (const char* p = bar; p && *p; p = std::strchr(p + 1, '|')) {
      char option = p[1];
      const char* value = p[2] ? p + 2 : nullptr;
      if (option == 'b' && value && *value != '0') style_bits |= 0x02000000;
      if (option == 'i' && value && *value != '0') style_bits |= 0x01000000;
      if (option == 'c' && value) style_bits |= uint32_t(std::atoi(value)) << 8;
      if (option == 'p' && value) style_bits |= uint32_t(std::atoi(value));
    }
    *std::strchr(name, '|') = 0;
  }
  if (find_missing(d, spec) || (!*spec && find_missing(d, face))) return fallback;
  if (!truetype) {
    size_t len = std::strlen(name);
    if (!(len > 4 && name[len - 4] == '.') && len + 4 < sizeof name) std::strcat(name, ".shx");
    upper(name);
    if (tk_name_compare(name, "GDT.SHX") == 0) return st ? st->builtin_fonts[1] : fallback;
  }
  for (TkFont* f = d->font_cache; f; f = f->next) {
    if (std::strcmp(f->name, name) != 0) continue;
    if ((f->kind & mask) && f->kind != TK_FONT_TRUETYPE) return f;
    if (f->kind == TK_FONT_TRUETYPE && f->truetype.style == style_bits) return f;
    break;
  }
  char path[TK_PATH_MAX] = {};
  TkTrueTypeRequest request{};
  if (!truetype) {
    TkFindFileFn locate = st ? st->find_shape_font : nullptr;
    if (locate)
      locate(name, path, d->user_data);
    else
      copy_name(path, sizeof path, name);
  } else if (st && st->find_truetype_font && tk_display_callbacks &&
             tk_display_callbacks->truetype_text) {
    request.style = style_bits;
    if (!face_with_options) copy_name(request.file, sizeof request.file, name);
    if (face && *face)
      copy_name(request.face, sizeof request.face, face);
    else if (face_with_options)
      copy_name(request.face, sizeof request.face, name);
    st->find_truetype_font(&request, d->user_data);
    copy_name(path, sizeof path, request.file[0] ? request.file : request.face);
  }
  path[sizeof path - 1] = 0;
  if (!*path) {
    note_missing(d, *spec ? spec : face);
    return fallback;
  }
  if (!truetype && std::strchr(path, '.') && !std::strstr(path, ".shx") &&
      !std::strstr(path, ".SHX")) {
    note_missing(d, spec);
    return fallback;
  }
  upper(path);
  for (TkFont* f = d->font_cache; f; f = f->next)
    if (std::strcmp(f->path, path) == 0 && (f->kind & mask)) return f;
  TkFont* font = nullptr;
  if (truetype) {
    font = static_cast<TkFont*>(mem_alloc(sizeof(TkFont)));
    if (!font) {
      tk_fail_alloc(TK_ERR_SHAPEFILE_ALLOC);
      return fallback;
    }
    std::memset(font, 0, sizeof *font);
    font->truetype = request;
    font->kind = TK_FONT_TRUETYPE;
    font->above = 1000;
    if (!(font->kind & mask)) {
      mem_free(font);
      return fallback;
    }
  } else {
    TkFile* file = file_open(path);
    if (!file) {
      if (st && st->font_open_failed) st->font_open_failed(name, d->user_data);
      note_missing(d, spec);
      return fallback;
    }
    uint32_t size = file_length(file);
    uint8_t* bytes = size && size <= TK_FONT_MAX_FILE ? static_cast<uint8_t*>(mem_alloc(size))
                                                      : nullptr;
    bool read = bytes && file_read(bytes, 1, size, file) == size;
    file_close(file);
    if (read) font = font_load_bytes(bytes, size, mask);
    mem_free(bytes);
    if (!font) {
      note_missing(d, spec);
      return fallback ? fallback : (mask & TK_FONT_MASK_MAIN) ? first_builtin : nullptr;
    }
  }
  copy_name(font->path, sizeof font->path, path);
  copy_name(font->name, sizeof font->name, name);
  TkFont** tail = &d->font_cache;
  while (*tail) tail = &(*tail)->next;
  *tail = font;
  return font;
}

bool font_is_substitute(const TkFont* font) {
  if (!font || font->kind == TK_FONT_TRUETYPE || !font->name[0]) return false;
  auto file_part = [](const char* p) {
    const char* cut = p;
    for (const char* q = p; *q; ++q)
      if (*q == '/' || *q == '\\' || *q == ':') cut = q + 1;
    return cut;
  };
  const char* asked = file_part(font->name);
  const char* got = file_part(font->path);
  // The requested name may lack the ".shx" the located file has.
  size_t n = std::strlen(asked);
  if (tk_name_compare(asked, got) == 0) return false;
  if (std::strlen(got) == n + 4 && tk_name_compare(got + n, ".SHX") == 0) {
    char stem[TK_PATH_MAX];
    std::memcpy(stem, got, n);
    stem[n] = 0;
    return tk_name_compare(asked, stem) != 0;
  }
  return true;
}

namespace {

// The offset the index gives the code's definition (by a binary search: an index with a code
// twice gives the one the search meets); false when the index lacks the code.
bool search_code(const TkFont* font, uint16_t want, uint32_t* offset) {
  int32_t lo = 0, hi = int32_t(font->index_count) - 1;
  while (lo <= hi && font->shape_index) {
    int32_t mid = (lo + hi) / 2;
    uint16_t c = font->shape_index[mid].code;
    if (c == want) {
      *offset = font->shape_index[mid].offset;
      return true;
    }
    if (c < want)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return false;
}

// Positions the main font at the code's definition; false when its index lacks the code.
bool seek_code(TkFont* font, uint16_t want) {
  uint32_t off = 0;
  if (want < 256) {
    if (font->byte_codes_of != font->shape_index || font->byte_codes_count != font->index_count) {
      for (uint16_t code = 0; code < 256; ++code)
        font->byte_codes[code] = search_code(font, code, &off) ? off + 1 : 0;
      font->byte_codes_of = font->shape_index;
      font->byte_codes_count = font->index_count;
    }
    if (!font->byte_codes[want]) return false;
    off = font->byte_codes[want] - 1;
  } else if (!search_code(font, want, &off)) {
    return false;
  }
  font->big_position = 0;
  font->current_page = uint16_t(off / TK_FONT_PAGE_SIZE);
  font->page_offset = uint16_t(off % TK_FONT_PAGE_SIZE);
  return true;
}

// The drawing's stand-in font, looked for once; null when the application has none or when it
// is the main font itself. The search leaves the missing-font ring as it was: the stand-in is
// not a font of the drawing's styles, and must not push one of theirs out.
TkFont* standin_font(TkDrawing* d, const TkFont* main) {
  if (!d) return nullptr;
  if (!d->font_standin_tried) {
    d->font_standin_tried = 1;
    char ring[5][TK_PATH_MAX];
    std::memcpy(ring, d->missing_fonts, sizeof ring);
    const int16_t count = d->missing_count, next = d->missing_next;
    TkFont* f = font_resolve(d, "SIMPLEX.SHX", TK_FONT_MASK_MAIN, nullptr, nullptr, 0xFFFFFFFF);
    std::memcpy(d->missing_fonts, ring, sizeof ring);
    d->missing_count = count;
    d->missing_next = next;
    TkState* st = tk_state;
    if (f && (f->kind == TK_FONT_TRUETYPE || (st && (f == st->builtin_fonts[0] || f == st->builtin_fonts[1]))))
      f = nullptr;
    d->font_standin = f;
  }
  return d->font_standin != main ? d->font_standin : nullptr;
}

// The code in the stand-in's terms: a unifont takes Unicode, a shapes font the drawing's code
// page below 256 (and Unicode above, as the application's fonts hold their extra letters).
uint16_t standin_code(const TkDrawing* d, const TkFont* standin, uint16_t code, uint8_t codepage) {
  const int16_t page = d && d->header ? d->header->dwgcodepage : 0;
  uint16_t mapped = 0;
  if (standin->kind == TK_FONT_UNIFONT) {
    if (codepage && tk_codepage_map_char(page, code, &mapped) && mapped) return mapped;
    return code;
  }
  if (!codepage && code >= 128 && code <= 255) {
    // A Unicode value (from "\U+"): the page's byte of that letter.
    for (uint16_t b = 128; b <= 255; ++b)
      if (tk_codepage_map_char(page, b, &mapped) && mapped == code) return b;
  }
  return code;
}

TkFont* find_glyph(TkDrawing* d, TkFont* main, TkFont* big, uint16_t code, uint8_t codepage,
                   bool text) {
  if (!main) return nullptr;
  if (main->kind == TK_FONT_TRUETYPE) return main;
  if (big && big->big_index && big->big_entry_count) {
    bool use = false;
    uint8_t high = uint8_t(code >> 8);
    if (code >= 222) {
      for (uint16_t i = 0; i < big->escape_range_count && i < TK_FONT_ESCAPE_RANGES; ++i)
        if (big->escape_ranges[i][0] <= high && high <= big->escape_ranges[i][1]) use = true;
    } else {
      use = big->escape_range_count > 0;
    }
    if (use) {
      int32_t n = big->big_entry_count;
      int32_t start = (int32_t((code & 0xFF) * 256 + high) % n) - 1;
      if (start < 0 || start >= n - 2) start = 0;
      // The guess is only where the search begins: the entries are taken round from it, so a
      // font whose index is not in hash order still finds every code, and of an index that
      // gives a code twice the first entry from the guess on is the one taken. The entries by
      // code give that entry in a binary search: the first of the code at or past the guess,
      // else the first of the code.
      const uint32_t* first = big->big_by_code;
      const uint32_t* last = first + n;
      const uint32_t* at = std::lower_bound(first, last, uint32_t(code) << 16 | uint32_t(start));
      if (at == last || *at >> 16 != code) at = std::lower_bound(first, last, uint32_t(code) << 16);
      if (at != last && *at >> 16 == code) {
        const uint8_t* e = big->big_index + 5 * (*at & 0xFFFF);
        big->big_position = big->big_data_start + (e[2] | (e[3] << 8) | (uint32_t(e[4]) << 16));
        return big;
      }
    }
  }
  const uint16_t asked = code;
  if (main->kind == TK_FONT_UNIFONT && codepage && d && d->header) {
    uint16_t mapped = code;
    if (tk_codepage_map_char(d->header->dwgcodepage, code, &mapped) && mapped)
      code = mapped;
  }
  if (seek_code(main, code)) return main;
  // A letter the style's font lacks is drawn from the stand-in rather than shown as "?";
  // blanks and control codes are not letters to look for.
  if (text && asked > 32) {
    if (TkFont* standin = standin_font(d, main))
      if (seek_code(standin, standin_code(d, standin, asked, codepage))) return standin;
  }
  for (uint16_t want : {uint16_t('?'), uint16_t(' ')})
    if (seek_code(main, want)) return main;
  return nullptr;
}

}  // namespace

TkFont* font_find_glyph(TkDrawing* d, TkFont* main, TkFont* big, uint16_t code,
                        uint8_t codepage) {
  return find_glyph(d, main, big, code, codepage, false);
}

TkFont* font_find_text_glyph(TkDrawing* d, TkFont* main, TkFont* big, uint16_t code,
                             uint8_t codepage) {
  return find_glyph(d, main, big, code, codepage, true);
}

TkFontPos font_tell(const TkFont* font) {
  return TkFontPos{font->current_page, font->page_offset, font->big_position};
}

int16_t font_seek(TkFont* font, const TkFontPos& pos) {
  font->current_page = pos.page;
  font->page_offset = pos.offset;
  font->big_position = pos.big;
  return 1;
}
