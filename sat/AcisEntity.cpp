// Record base, attributes and the transform record of the SAT reader.
#include "sat/AcisEntity.h"

#include <cstdint>
#include <cstring>
#include <ostream>

#include "sat/SatParser.h"

namespace {

// The 256-colour palette of drawings: 1 to 9 the named colours, 10 to 249 twenty-four hue groups
// of ten at falling brightness with a paler tint after each, 250 to 255 greys.
const uint8_t kAciPalette[256][3] = {
    {0, 0, 0}, {255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255}, {0, 0, 255},
    {255, 0, 255}, {255, 255, 255}, {152, 152, 152}, {192, 192, 192}, {255, 0, 0}, {255, 128, 128},
    {166, 0, 0}, {166, 83, 83}, {128, 0, 0}, {128, 64, 64}, {76, 0, 0}, {76, 38, 38},
    {38, 0, 0}, {38, 19, 19}, {255, 64, 0}, {255, 159, 128}, {166, 41, 0}, {166, 104, 83},
    {128, 32, 0}, {128, 80, 64}, {76, 19, 0}, {76, 48, 38}, {38, 10, 0}, {38, 24, 19},
    {255, 128, 0}, {255, 191, 128}, {166, 83, 0}, {166, 124, 83}, {128, 64, 0}, {128, 96, 64},
    {76, 38, 0}, {76, 57, 38}, {38, 19, 0}, {38, 29, 19}, {255, 191, 0}, {255, 223, 128},
    {166, 124, 0}, {166, 145, 83}, {128, 96, 0}, {128, 112, 64}, {76, 57, 0}, {76, 67, 38},
    {38, 29, 0}, {38, 33, 19}, {255, 255, 0}, {255, 255, 128}, {166, 166, 0}, {166, 166, 83},
    {128, 128, 0}, {128, 128, 64}, {76, 76, 0}, {76, 76, 38}, {38, 38, 0}, {38, 38, 19},
    {191, 255, 0}, {223, 255, 128}, {124, 166, 0}, {145, 166, 83}, {96, 128, 0}, {112, 128, 64},
    {57, 76, 0}, {67, 76, 38}, {29, 38, 0}, {33, 38, 19}, {128, 255, 0}, {191, 255, 128},
    {83, 166, 0}, {124, 166, 83}, {64, 128, 0}, {96, 128, 64}, {38, 76, 0}, {57, 76, 38},
    {19, 38, 0}, {29, 38, 19}, {64, 255, 0}, {159, 255, 128}, {41, 166, 0}, {104, 166, 83},
    {32, 128, 0}, {80, 128, 64}, {19, 76, 0}, {48, 76, 38}, {10, 38, 0}, {24, 38, 19},
    {0, 255, 0}, {128, 255, 128}, {0, 166, 0}, {83, 166, 83}, {0, 128, 0}, {64, 128, 64},
    {0, 76, 0}, {38, 76, 38}, {0, 38, 0}, {19, 38, 19}, {0, 255, 64}, {128, 255, 159},
    {0, 166, 41}, {83, 166, 104}, {0, 128, 32}, {64, 128, 80}, {0, 76, 19}, {38, 76, 48},
    {0, 38, 10}, {19, 38, 24}, {0, 255, 128}, {128, 255, 191}, {0, 166, 83}, {83, 166, 124},
    {0, 128, 64}, {64, 128, 96}, {0, 76, 38}, {38, 76, 57}, {0, 38, 19}, {19, 38, 29},
    {0, 255, 191}, {128, 255, 223}, {0, 166, 124}, {83, 166, 145}, {0, 128, 96}, {64, 128, 112},
    {0, 76, 57}, {38, 76, 67}, {0, 38, 29}, {19, 38, 33}, {0, 255, 255}, {128, 255, 255},
    {0, 166, 166}, {83, 166, 166}, {0, 128, 128}, {64, 128, 128}, {0, 76, 76}, {38, 76, 76},
    {0, 38, 38}, {19, 38, 38}, {0, 191, 255}, {128, 223, 255}, {0, 124, 166}, {83, 145, 166},
    {0, 96, 128}, {64, 112, 128}, {0, 57, 76}, {38, 67, 76}, {0, 29, 38}, {19, 33, 38},
    {0, 128, 255}, {128, 191, 255}, {0, 83, 166}, {83, 124, 166}, {0, 64, 128}, {64, 96, 128},
    {0, 38, 76}, {38, 57, 76}, {0, 19, 38}, {19, 29, 38}, {0, 64, 255}, {128, 159, 255},
    {0, 41, 166}, {83, 104, 166}, {0, 32, 128}, {64, 80, 128}, {0, 19, 76}, {38, 48, 76},
    {0, 10, 38}, {19, 24, 38}, {0, 0, 255}, {128, 128, 255}, {0, 0, 166}, {83, 83, 166},
    {0, 0, 128}, {64, 64, 128}, {0, 0, 76}, {38, 38, 76}, {0, 0, 38}, {19, 19, 38},
    {64, 0, 255}, {159, 128, 255}, {41, 0, 166}, {104, 83, 166}, {32, 0, 128}, {80, 64, 128},
    {19, 0, 76}, {48, 38, 76}, {10, 0, 38}, {24, 19, 38}, {128, 0, 255}, {191, 128, 255},
    {83, 0, 166}, {124, 83, 166}, {64, 0, 128}, {96, 64, 128}, {38, 0, 76}, {57, 38, 76},
    {19, 0, 38}, {29, 19, 38}, {191, 0, 255}, {223, 128, 255}, {124, 0, 166}, {145, 83, 166},
    {96, 0, 128}, {112, 64, 128}, {57, 0, 76}, {67, 38, 76}, {29, 0, 38}, {33, 19, 38},
    {255, 0, 255}, {255, 128, 255}, {166, 0, 166}, {166, 83, 166}, {128, 0, 128}, {128, 64, 128},
    {76, 0, 76}, {76, 38, 76}, {38, 0, 38}, {38, 19, 38}, {255, 0, 191}, {255, 128, 223},
    {166, 0, 124}, {166, 83, 145}, {128, 0, 96}, {128, 64, 112}, {76, 0, 57}, {76, 38, 67},
    {38, 0, 29}, {38, 19, 33}, {255, 0, 128}, {255, 128, 191}, {166, 0, 83}, {166, 83, 124},
    {128, 0, 64}, {128, 64, 96}, {76, 0, 38}, {76, 38, 57}, {38, 0, 19}, {38, 19, 29},
    {255, 0, 64}, {255, 128, 159}, {166, 0, 41}, {166, 83, 104}, {128, 0, 32}, {128, 64, 80},
    {76, 0, 19}, {76, 38, 48}, {38, 0, 10}, {38, 19, 24}, {84, 84, 84}, {118, 118, 118},
    {152, 152, 152}, {187, 187, 187}, {221, 221, 221}, {255, 255, 255},
};

// The length test comes first because text + n - m would otherwise point before the start of a
// text shorter than the tail. For "rgb_color-st-attrib" (19 characters) and "attrib" (6) the
// comparison starts at offset 13.
bool endsWith(const char* text, const char* tail) {
  size_t n = std::strlen(text), m = std::strlen(tail);
  return n >= m && std::strcmp(text + n - m, tail) == 0;
}

}  // namespace

void aciPaletteColour(int32_t index, double rgb[3]) {
  // The cast to unsigned comes before the remainder so that a negative index still lands inside
  // the table: -1 becomes 4294967295, whose remainder is 255, while a signed remainder would give
  // -1.
  uint32_t i = static_cast<uint32_t>(index) % 256u;
  // The factor is 1/255, so a table byte of 255 becomes 1.0 and 128 about 0.502.
  for (int c = 0; c < 3; ++c) rgb[c] = kAciPalette[i][c] * 0.00392156862745098;
}

// While this constructor runs, the virtual setPointerField resolves to the version of this class,
// not to an override. That is enough for code 100, which is handled here; derived classes have to
// read their own pointer fields in their own constructors.
acis_Entity::acis_Entity(satParser& parser, bool withAttribute) {
  if (withAttribute) readPointerFields(parser, 100, 1);
}

void acis_Entity::print(std::ostream& os) const {
  if (attribute_)
    os << " " << static_cast<const void*>(attribute_);
  else
    os << " ---NULL---";
}

// The end of the line for field codes: overrides hand on what they do not know, and a code other
// than 100 is dropped here without notice.
void acis_Entity::setPointerField(int32_t code, acis_Entity* target) {
  if (code == 100) attribute_ = target;
}

// Reads count references in a row and numbers them from firstCode, so the order of the fields in
// the text decides which code each one gets. A target that the parser already has is stored at
// once; otherwise the record number is left with the parser, together with this object and the
// code.
void acis_Entity::readPointerFields(satParser& parser, int32_t firstCode, int32_t count) {
  for (int32_t code = firstCode; code < firstCode + count; ++code) {
    char mark = ' ';
    int32_t number = -1;
    char* word = nullptr;
    // A failed read ends the run, and the fields not reached keep the null they were initialised
    // with.
    if (!parser.readReference(mark, number, word)) return;
    // A reference without the "$" mark leaves its field null but still uses up its code, so the
    // fields after it keep theirs.
    if (mark != '$') continue;
    if (acis_Entity* target = parser.recordAt(number))
      setPointerField(code, target);
    else
      parser.addFixup(number, this, code);
  }
}

// The base constructor has already taken the attribute pointer, so the next three references are
// next, previous and owner. They are read in this body because only now does setPointerField reach
// the override that knows codes 1200 to 1202.
acis_Attribute::acis_Attribute(satParser& parser) : acis_Entity(parser) {
  readPointerFields(parser, 1200, 3);
}

void acis_Attribute::setPointerField(int32_t code, acis_Entity* target) {
  switch (code) {
    case 1200: next_ = target; break;
    case 1201: previous_ = target; break;
    case 1202: owner_ = target; break;
    // Needed for code 100: once the object is complete, a late setting of the attribute pointer
    // arrives at this override and must be passed on.
    default: acis_Entity::setPointerField(code, target);
  }
}

void acis_ColourAttribute::setColour(const double rgb[3]) {
  for (int c = 0; c < 3; ++c) colour_[c] = rgb[c];
}

acis_RgbColourAttribute::acis_RgbColourAttribute(satParser& parser)
    : acis_ColourAttribute(parser) {
  // The numbers go through a local array, so a failed read leaves the colour at its initial black
  // instead of half set.
  double rgb[3] = {0, 0, 0};
  if (parser.readDoubles(rgb, 3)) setColour(rgb);
}

// The name is kept as a pointer, not copied, so it must outlive the record.
acis_IndexedColourAttribute::acis_IndexedColourAttribute(satParser& parser, const char* name)
    : acis_ColourAttribute(parser), name_(name) {
  int32_t index = 0;
  parser.readInt(index);
  // A negative number is turned into 0 here, before the palette function could wrap it to an entry
  // near the end. A number above 255 is kept as read while its colour wraps: 257 takes the red of
  // entry 1, yet index() returns 257.
  mIndex = index < 0 ? 0 : index;
  double rgb[3];
  aciPaletteColour(mIndex, rgb);
  setColour(rgb);
}

acis_IgnoredAttribute::acis_IgnoredAttribute(satParser& parser) : acis_Attribute(parser) {
  // The base constructors have consumed the chain pointers by now; skipping any earlier would lose
  // them.
  parser.skipToEndOfEntity();
}

acis_Transform::acis_Transform(satParser& parser, bool withAttribute)
    : acis_Entity(parser, withAttribute) {
  for (int row = 0; row < 3; ++row) {
    // The text holds three numbers for each of these rows but the matrix has four columns, hence
    // the stride of 4: the second row starts at m_[4], and its fourth element m_[7] is filled in
    // below.
    parser.readDoubles(m_ + 4 * row, 3);
    m_[4 * row + 3] = 0;
  }
  // The last row is complete in the text: three numbers of translation in m_[12] to m_[14] and the
  // scale in m_[15], which makes 13 numbers in all.
  parser.readDoubles(m_ + 12, 4);
  char* word = nullptr;
  parser.readWord(word);
  // The three flags are told apart by position, in the order rotate, reflect, shear. Each may be
  // written as its word or as "1"; anything else counts as false.
  rotate_ = word && (std::strcmp(word, "rotate") == 0 || std::strcmp(word, "1") == 0);
  parser.readWord(word);
  reflect_ = word && (std::strcmp(word, "reflect") == 0 || std::strcmp(word, "1") == 0);
  parser.readWord(word);
  shear_ = word && (std::strcmp(word, "shear") == 0 || std::strcmp(word, "1") == 0);
}

// Each constructor reads its record's fields from the parser, so the name has to be matched first.
// When null is returned the parser has not been touched.
acis_Entity* makeAttribute(satParser& parser, const char* name) {
  static const char kAdesk[] = "color-adesk-attrib";
  static const char kTsl[] = "colour-tsl-attrib";
  if (std::strcmp(name, "transform") == 0) return new acis_Transform(parser, true);
  // The static array is passed instead of the name argument because the record keeps the pointer.
  if (std::strcmp(name, kAdesk) == 0) return new acis_IndexedColourAttribute(parser, kAdesk);
  if (std::strcmp(name, kTsl) == 0) return new acis_IndexedColourAttribute(parser, kTsl);
  if (std::strcmp(name, "rgb_color-st-attrib") == 0) return new acis_RgbColourAttribute(parser);
  // This test has to stay last: the colour names above also end in "attrib" and would lose their
  // colour here.
  if (std::strlen(name) >= 6 && endsWith(name, "attrib")) return new acis_IgnoredAttribute(parser);
  return nullptr;
}
