// Font resolution and glyph reading: turning a style's font file names into a loaded shape
// font (shapes 1.0/1.1, unifont, big font) or a TrueType request, caching the loaded fonts per
// drawing, positioning a font at one character's definition and handing out its bytes. What
// the bytes mean is the shape interpreter's business (shx.h).
#pragma once

#include <cstdint>

#include "toolkit/core/drawing.h"
#include "toolkit/core/font.h"

enum : TkError {
  TK_ERR_FONT_INDEX = 267,
  TK_ERR_FONT_TEMP = 268,
  TK_ERR_FONT_BIGINDEX = 270,
  TK_ERR_FONT_OPEN = 296,
  TK_ERR_BIGFONT_OPEN = 297,
};

// Kind masks callers pass: the main font of a style, its big font.
constexpr uint16_t TK_FONT_MASK_MAIN = 0x37;
constexpr uint16_t TK_FONT_MASK_BIG = 0x08;
// A font file larger than this is not a shape font this program reads.
constexpr uint32_t TK_FONT_MAX_FILE = 16u * 1024u * 1024u;

// Read position of a font: page, offset in page, big-font position.
struct TkFontPos {
  uint16_t page;
  uint16_t offset;
  uint32_t big;
};

// The loaded font, the fallback or the first built-in font (see the rules in font.cpp).
// Whether the name `s` holds `part` (as strstr finds it).
bool font_name_holds(const char* s, const char* part);
TkFont* font_resolve(TkDrawing* drawing, const char* spec, uint16_t mask, TkFont* fallback,
                     const char* face, uint32_t style_bits);
// Positions the font that defines the code (the big font or the main font) and returns it; null
// when neither the code, "?" nor a blank is defined.
// True when the shape font in the cache is not the file it was asked for (the application's
// locator gave a substitute of another name): it stands in for text, never for the shapes of a
// shape file, whose numbers mean nothing in it.
bool font_is_substitute(const TkFont* font);
TkFont* font_find_glyph(TkDrawing* drawing, TkFont* main, TkFont* big, uint16_t code,
                        uint8_t codepage);
// The next definition byte; 0 past the end of the font's bytes.
// The same for a character of a text: a code that neither font defines is looked for in the
// drawing's stand-in font before "?" stands for it. The stand-in is the full font file of the
// first built-in font's name, as the application's shape-font locator gives it (the built-in
// copy holds ASCII only; the application's font holds the accented letters, symbols and Greek
// of the drawing's code page). The interpreter scales a stand-in's glyph to the main font.
TkFont* font_find_text_glyph(TkDrawing* drawing, TkFont* main, TkFont* big, uint16_t code,
                             uint8_t codepage);
// Inline: the interpreter reads every definition byte of every letter drawn through it.
inline uint8_t font_next_byte(TkFont* font) {
  if (!font || !font->pages) return 0;
  uint32_t at;
  if (font->kind == TK_FONT_BIG) {
    at = font->big_position++;
  } else {
    at = uint32_t(font->current_page) * TK_FONT_PAGE_SIZE + font->page_offset;
    if (++font->page_offset >= TK_FONT_PAGE_SIZE) {
      font->page_offset = 0;
      ++font->current_page;
    }
  }
  const uint32_t page = at / TK_FONT_PAGE_SIZE, offset = at % TK_FONT_PAGE_SIZE;
  if (page >= uint32_t(font->page_count) || offset >= font->pages[page].valid) return 0;
  return font->pages[page].buffer[offset];
}
TkFontPos font_tell(const TkFont* font);
int16_t font_seek(TkFont* font, const TkFontPos& pos);
// Loads a shape font from bytes in memory (the file's whole contents); null when they are not
// a shape font of the mask. The record is not cached anywhere: the caller owns it and frees it
// with font_free.
TkFont* font_load_bytes(const uint8_t* bytes, uint32_t size, uint16_t mask);
void font_free(TkFont* font);

// The name of shape `number` in the shape file of the style (cached per drawing); 1 and the
// name, or 0.
int16_t font_shape_name(TkDrawing* drawing, const TkHandle* style, uint8_t number, char name[32]);
// The style whose shape file defines the named shape, and the shape's number; 1, or 0 with a
// null handle and number 0.
int16_t font_find_shape(TkDrawing* drawing, const char* name, TkHandle* style, uint8_t* number);
// Installs the core's shape lookup (a DXF SHAPE names its shape) over font_find_shape. Called
// once the core has started, by regen_install_core_hooks.
void font_install_hooks();
