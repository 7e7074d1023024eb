// The archive forms of the grid model: golden bytes of each stored object made here, round trips,
// and archives that are cut short or lie, which fail with the framework's archive exception and
// leave nothing behind (the sanitizers watch for leaks).
#include "GXBrowseParam.h"
#include "GXGridParam.h"
#include "GXGridState.h"
#include "GXSerializeImp.h"

#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Appends the tag that an MFC archive puts before the first object of a class: 0xFFFF, the class
// schema, the length of the name and the letters without a terminator, the numbers in two bytes
// each, low byte first. "CGXStyle" gives 2 + 2 + 2 + 8 = 14 bytes. The builder is returned so that
// the object's own fields can follow in the same chain.
ByteString& ClassHeader(ByteString& b, const char* pszName, int nSchema) {
  return b.Le(0xFFFF, 2).Le(nSchema, 2).Le(std::strlen(pszName), 2).Text(pszName);
}

// Reads one object and hands it to the caller, who owns it. pClass has to be the runtime class of
// T, because the cast is a static one. The count that Load returns must be zero, so a reader that
// stops before the end of the record fails here even if the object looks right.
template <class T>
std::unique_ptr<T> LoadObject(const Bytes& bytes, CRuntimeClass* pClass) {
  std::unique_ptr<T> p;
  size_t nLeft = Load(bytes, [&](CArchive& ar) { p.reset(static_cast<T*>(ar.ReadNewObject(pClass))); });
  EXPECT_EQ(nLeft, 0u);
  return p;
}

// Loads bytes that must fail with an archive exception; its cause.
int LoadFailure(const Bytes& bytes, CRuntimeClass* pClass) {
  try {
    // An object that is read against expectation is deleted at once, so the failing test does not
    // add a leak of its own.
    Load(bytes, [&](CArchive& ar) { delete ar.ReadNewObject(pClass); });
  } catch (CArchiveException* e) {
    // The cause is copied first, because Delete frees the exception object.
    int nCause = e->m_cause;
    e->Delete();
    return nCause;
  }
  // No archive exception was thrown. The causes are not negative, so -1 cannot match an expected
  // one.
  return -1;
}

TEST(StyleRecord, AnEmptyStyle) {
  CGXStyle s;
  Bytes bytes = Store([&](CArchive& ar) { s.Serialize(ar); });
  // Serialize is called directly, so no class tag comes first. The ten bytes are schema 6, a
  // four-byte mask with no attribute included, a zero word for no borders and a zero word for no
  // attribute map.
  EXPECT_EQ(bytes, ByteString().Le(6, 2).Le(0, 4).Le(0, 2).Le(0, 2).bytes);
}

TEST(StyleRecord, GoldenBytesAndRoundTrip) {
  CGXStyle s;
  s.SetHAlign(2).SetControl(52520).SetValue("ab");
  CGXFont font;
  font.SetWeight(700);
  s.SetFont(font);
  Bytes bytes = Store([&](CArchive& ar) { ar << static_cast<const CObject*>(&s); });
  ByteString expected;
  // The mask 0x609 is 0x400 + 0x200 + 8 + 1: four bits for the four attributes set above. Their
  // values follow without any marks between them, so the reader depends on the mask and on a fixed
  // order: alignment 2, control 52520, the font, then the text.
  ClassHeader(expected, "CGXStyle", 0).Le(6, 2).Le(0x609, 4).Le(2, 4).Le(52520, 4);
  ClassHeader(expected, "CGXFont", 0).Le(2, 2).Le(64, 4).Le(700, 2);
  // The text is stored as a length byte and its letters. After the words for borders and attribute
  // map comes one more zero byte, which the empty style above does not have.
  expected.B({2}).Text("ab").Le(0, 2).Le(0, 2).B({0});
  EXPECT_EQ(bytes, expected.bytes);
  std::unique_ptr<CGXStyle> loaded = LoadObject<CGXStyle>(bytes, RUNTIME_CLASS(CGXStyle));
  ASSERT_NE(loaded, nullptr);
  // The comparison runs both ways: a subset test in one direction could miss an attribute that was
  // lost, and in the other an attribute that was added.
  EXPECT_TRUE(loaded->CompareSubset(s));
  EXPECT_TRUE(s.CompareSubset(*loaded));
}

TEST(StyleRecord, EveryAttributeRoundTrips) {
  CGXStyle s;
  s.SetHAlign(1).SetVerticalAlignment(8).SetReadOnly(TRUE).SetControl(52529).SetTextColor(0x00112233);
  s.SetWrapText(TRUE).SetAllowEnter(FALSE).SetValue("12").SetValueType(CGXStyle::valueNumber);
  s.SetChoiceText("a\nb").SetVertScrollBar(TRUE).SetMaxLength(40).SetEnabled(FALSE).SetTriState(TRUE);
  s.SetDraw3dFrame(2).SetAutoSize(TRUE).SetFloatCell(TRUE).SetFloodCell(FALSE).SetMergeCell(5);
  s.SetItemData(0xCAFE).SetNumberFormat(17).SetDecimalPlaces(3);
  CGXInteriorFill fill;
  fill.SetInterior(2, 0x00445566, 4);
  fill.SetBackColor(0xEF000000);
  s.SetInterior(fill);
  // Just the left side gets a line, so that the check on the top side further down shows whether
  // borders are kept apart by side.
  s.SetBorders(CGXStyle::sideLeft, CGXBorderLine(1, 3, 0x0000FF));
  s.SetCustomAttr(9, "nine");
  CGXFont font;
  font.SetFaceName("Arial");
  font.SetSize(10).SetItalic(TRUE).SetOrientation(450);
  s.SetFont(font);
  Bytes bytes = Store([&](CArchive& ar) { ar << static_cast<const CObject*>(&s); });
  std::unique_ptr<CGXStyle> loaded = LoadObject<CGXStyle>(bytes, RUNTIME_CLASS(CGXStyle));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetIncludeBits(), s.GetIncludeBits());
  EXPECT_TRUE(loaded->CompareSubset(s));
  EXPECT_TRUE(s.CompareSubset(*loaded));
  EXPECT_EQ(loaded->GetBorders(CGXStyle::sideLeft), s.GetBorders(CGXStyle::sideLeft));
  EXPECT_FALSE(loaded->GetBorders(CGXStyle::sideTop).IsSet());
  // The tagged colour is compared because its top byte, 0xEF here, says something that the plain
  // red, green and blue values do not. A reader that dropped the tag would still return the same
  // three colour parts.
  EXPECT_EQ(loaded->GetInterior().GetBackColorTagged(), fill.GetBackColorTagged());
  // Storing what was loaded gives the same bytes.
  EXPECT_EQ(Store([&](CArchive& ar) { ar << static_cast<const CObject*>(loaded.get()); }), bytes);
}

TEST(StyleRecord, NewerSchemasAndOldRecordsWithoutTheirFeatureAreRefused) {
  ByteString schema7;
  // The record stops after the mask. A reader that went on in spite of schema 7 would run out of
  // bytes and report endOfFile, so badSchema shows that the schema is judged first.
  ClassHeader(schema7, "CGXStyle", 0).Le(7, 2).Le(0, 4);
  EXPECT_EQ(LoadFailure(schema7.bytes, RUNTIME_CLASS(CGXStyle)), CArchiveException::badSchema);
  ByteString schema4;
  ClassHeader(schema4, "CGXStyle", 0).Le(4, 2).Le(0, 4).Le(0, 2).Le(0, 2);
  GX_GRID_STATE* pState = GXGetAppState();
  CGXAbstractSerializeCR5CompatibleImp* pOld = pState->m_pSerializeCR5CompatibleImp;
  ASSERT_NE(pOld, nullptr);  // the library's start-up installs it
  // Schemas up to 4 are read through this installed feature. The application state is shared by
  // the tests in this process, so the pointer is taken away for one load only.
  pState->m_pSerializeCR5CompatibleImp = nullptr;
  const int nCause = LoadFailure(schema4.bytes, RUNTIME_CLASS(CGXStyle));
  // Put back before the result is checked: the next test reads schemas 1, 3 and 4 and needs the
  // feature.
  pState->m_pSerializeCR5CompatibleImp = pOld;
  EXPECT_EQ(nCause, CArchiveException::badSchema);
}

// A style record of schema 4 or lower: where the attribute map stands, a null object gives a style
// without user attributes; a map's entries become plain attributes of the style, with their values
// as text. Anything else there is refused and nothing is kept.
TEST(StyleRecord, OldRecordsTakeTheirUserAttributes) {
  // The style record's start: schema, nothing included, no borders (class 1, the style object 2).
  auto start = [](int nSchema) {
    ByteString b;
    ClassHeader(b, "CGXStyle", 0).Le(nSchema, 2).Le(0, 4).Le(0, 2);
    return b;
  };
  for (int nSchema : {1, 3, 4}) {
    ByteString none = start(nSchema);
    // A zero word is the archive's tag for a null object.
    none.Le(0, 2);
    auto pStyle = LoadObject<CGXStyle>(none.bytes, RUNTIME_CLASS(CGXStyle));
    ASSERT_NE(pStyle, nullptr) << nSchema;
    EXPECT_EQ(pStyle->GetUserAttributeMap(), nullptr) << nSchema;
    EXPECT_FALSE(pStyle->GetInclude(CGXStyle::gxUserAttr)) << nSchema;

    // A map (class 3, object 4) of two text attributes, the second of the class already named (5).
    ByteString two = start(nSchema);
    ClassHeader(two, "CGXUserAttributeMap", 0).Le(2, 2);
    // The archive numbers classes and objects in one sequence as they appear: style class 1, style
    // 2, map class 3, map 4, attribute class 5, this attribute 6. The count of 2 before it takes
    // two bytes, as does the attribute id behind the text.
    ClassHeader(two, "CGXUserAttribute", 0).B({3}).B({5}).Text("right").Le(52570, 2);
    // A class that was named before is written as 0x8000 plus its number, here 0x8005, in place of
    // a full tag. The id 52500 is lower than the first one, 52570, so that the order check below
    // proves sorting and not just the order of arrival.
    two.Le(0x8000 | 5, 2).B({3}).B({2}).Text("ab").Le(52500, 2);
    pStyle = LoadObject<CGXStyle>(two.bytes, RUNTIME_CLASS(CGXStyle));
    ASSERT_NE(pStyle, nullptr) << nSchema;
    EXPECT_TRUE(pStyle->GetInclude(CGXStyle::gxUserAttr)) << nSchema;
    ASSERT_TRUE(pStyle->HasUserAttribute(52570)) << nSchema;
    ASSERT_TRUE(pStyle->HasUserAttribute(52500)) << nSchema;
    EXPECT_STREQ(pStyle->GetCustomAttr(52570).GetValue(), "right");
    EXPECT_STREQ(pStyle->GetCustomAttr(52500).GetValue(), "ab");
    // Asserted, because the next check reads through the entry at index 0.
    ASSERT_EQ(pStyle->GetUserAttributeMap()->GetSize(), 2);
    // Kept in order of id, as every map is.
    EXPECT_EQ(pStyle->GetUserAttributeMap()->GetAttributeAt(0)->m_nId, 52500);
  }
  // Each tail is appended to a schema 4 start, so it stands exactly where the attribute map
  // belongs. The causes tell the cases apart: a wrong or unknown class is badClass, the number 2
  // of the style being read is badIndex, and a map that promises three attributes and ends is
  // endOfFile.
  const struct {
    const char* pszWhat;
    std::function<void(ByteString&)> tail;
    int nCause;
  } kBad[] = {
      {"another class where the map stands",
       [](ByteString& b) { ClassHeader(b, "CGXUserAttribute", 0).B({3}).B({1}).Text("x"); },
       CArchiveException::badClass},
      {"a class nobody knows", [](ByteString& b) { ClassHeader(b, "COldAttributeMap", 0).Le(0, 2); },
       CArchiveException::badClass},
      {"a reference back to the style itself", [](ByteString& b) { b.Le(2, 2); }, CArchiveException::badIndex},
      {"a map cut short",
       [](ByteString& b) { ClassHeader(b, "CGXUserAttributeMap", 0).Le(3, 2); }, CArchiveException::endOfFile},
  };
  for (const auto& c : kBad) {
    ByteString b = start(4);
    c.tail(b);
    EXPECT_EQ(LoadFailure(b.bytes, RUNTIME_CLASS(CGXStyle)), c.nCause) << c.pszWhat;
  }
}

TEST(BorderLine, TextForm) {
  // The text holds style, width, red, green, blue and the colour's top byte. A COLORREF keeps red
  // in its low byte, so 0x0000FF is written as 255 0 0.
  EXPECT_STREQ(GXBorderLineDescription(CGXBorderLine(0, 1, 0x0000FF)), "0 1 255 0 0 0");
  // Leading blanks are skipped. The sixth number becomes the top byte of the tagged colour, so 239
  // is found again after a shift by 24 bits.
  CGXBorderLine line = GXParseBorderLine("  2 3 1 2 3 239");
  EXPECT_EQ(line.GetStyle(), 2u);
  EXPECT_EQ(line.GetWidth(), 3u);
  EXPECT_EQ(line.GetColorTagged() >> 24, 239u);
  // Three numbers are too few for a line and leave it unset. In the next check five numbers are
  // given, but style 7 comes back as 0.
  EXPECT_FALSE(GXParseBorderLine("1 2 3").IsSet());
  EXPECT_EQ(GXParseBorderLine("7 1 0 0 0").GetStyle(), 0u);
}

TEST(FontRecord, GoldenBytes) {
  CGXFont font;
  font.SetFaceName("Arial");
  font.SetSize(8).SetUnderline(TRUE);
  const GXFaceEntry* pFace = CGXFont::GetFaceEntry(font.GetFaceIndex());
  // The character set and pitch bytes are taken from the face entry and not written as constants,
  // since they belong to the face table and not to this font. The entry is read through below, so
  // it must exist.
  ASSERT_NE(pFace, nullptr);
  Bytes bytes = Store([&](CArchive& ar) { font.Serialize(ar); });
  // Size 8 is stored as 80, in tenths. Underline has no field behind the mask: it is carried by
  // the mask bits alone, which is why four bits stand for three attributes.
  Bytes expected = ByteString()
                       .Le(2, 2).Le(2 | 16 | 128 | 512, 4).Le(80, 2)
                       .B({5}).Text("Arial").B({pFace->nCharSet, pFace->nPitchAndFamily})
                       .bytes;
  EXPECT_EQ(bytes, expected);
  CGXFont loaded;
  Load(bytes, [&](CArchive& ar) { loaded.Serialize(ar); });
  EXPECT_TRUE(loaded.IsSubSet(font));
  EXPECT_TRUE(font.IsSubSet(loaded));
}

TEST(FontRecord, OlderLayout) {
  // In schema 1 the mask comes last, behind the values, so the reader has to take in the fields
  // before it knows which of them count. "Arial" is in the bytes, but the mask does not include
  // it, and the font ends up without a face name.
  Bytes bytes = ByteString()
                    .Le(1, 2).Le((DWORD)-16, 4).Le(700, 4).B({1, 0, 0}).B({5}).Text("Arial")
                    .Le(1 | 2 | 16, 4)
                    .bytes;
  CGXFont font;
  Load(bytes, [&](CArchive& ar) { font.Serialize(ar); });
  EXPECT_EQ(font.GetWeight(), 700);
  EXPECT_TRUE(font.GetIncludeItalic());
  EXPECT_TRUE(font.GetItalic());
  EXPECT_FALSE(font.GetIncludeUnderline());
  EXPECT_TRUE(font.GetIncludeSize());
  EXPECT_FALSE(font.GetIncludeFaceName());
}

TEST(CellStoreRecord, GoldenBytes) {
  CGXData data;
  CGXStyle s;
  s.SetValue("x");
  data.StoreStyleRowCol(1, 1, &s, CGXStyle::modeCopy, 0);
  Bytes bytes = Store([&](CArchive& ar) { data.Serialize(ar); });
  ByteString expected;
  // The store starts with its schema and the number of rows and columns, 1 and 1. Then come two
  // nested arrays, first the rows and inside them the cells. Each has a schema, a size and pairs
  // of index and content. The size is 2 for index 1, because slot 0 counts as well.
  expected.Le(1, 2).Le(1, 4).Le(1, 4);
  expected.Le(1, 2).Le(2, 4).Le(1, 4);
  expected.Le(1, 2).Le(2, 4).Le(1, 4);
  ClassHeader(expected, "CGXStyle", 0).Le(6, 2).Le(0x400, 4).B({1}).Text("x").Le(0, 2).Le(0, 2).B({0});
  // The index 0xFFFFFFFF ends an array. The first mark closes the cells of row 1, the second
  // closes the rows. Two further arrays follow, both empty: schema, size 0 and the end mark.
  expected.Le(0xFFFFFFFF, 4).Le(0xFFFFFFFF, 4);
  expected.Le(1, 2).Le(0, 4).Le(0xFFFFFFFF, 4);
  expected.Le(1, 2).Le(0, 4).Le(0xFFFFFFFF, 4);
  EXPECT_EQ(bytes, expected.bytes);
  CGXData loaded;
  Load(bytes, [&](CArchive& ar) { loaded.Serialize(ar); });
  ASSERT_NE(loaded.GetStoredStyle(1, 1, 0), nullptr);
  EXPECT_STREQ(loaded.GetStoredStyle(1, 1, 0)->GetValue(), "x");
  // Storing the loaded object again and comparing bytes also covers fields that have no check of
  // their own here.
  EXPECT_EQ(Store([&](CArchive& ar) { loaded.Serialize(ar); }), bytes);
}

TEST(CellStoreRecord, LyingArraysAreRefused) {
  struct Case {
    const char* name;
    Bytes bytes;
    int nCause;
  };
  // The records are built by hand as schema, size, then an index or the end mark. The size
  // 0x40000000 is refused as generic although no bytes follow, so the size is judged before the
  // entries are read. With size 2 the valid indexes are 0 and 1, so index 2 is one too far.
  const Case cases[] = {
      {"a size beyond the cap", ByteString().Le(1, 2).Le(0x40000000, 4).bytes, CArchiveException::generic},
      {"an index beyond the size", ByteString().Le(1, 2).Le(2, 4).Le(2, 4).bytes, CArchiveException::badIndex},
      {"another schema", ByteString().Le(2, 2).Le(0, 4).Le(0xFFFFFFFF, 4).bytes, CArchiveException::badSchema},
      {"no end mark", ByteString().Le(1, 2).Le(1, 4).bytes, CArchiveException::endOfFile},
  };
  for (const Case& c : cases) {
    // A new array for each case, so nothing left by a failed load can affect the next. LoadFailure
    // does not fit here, as it reads tagged objects, while this array reads its fields in place.
    CGXStylePtrArray array;
    int nCause = -1;
    try {
      Load(c.bytes, [&](CArchive& ar) { array.Serialize(ar); });
    } catch (CArchiveException* e) {
      nCause = e->m_cause;
      e->Delete();
    }
    EXPECT_EQ(nCause, c.nCause) << c.name;
  }
  // One style object named twice would be owned twice.
  ByteString twice;
  twice.Le(1, 2).Le(2, 4).Le(0, 4);
  ClassHeader(twice, "CGXStyle", 0).Le(6, 2).Le(0, 4).Le(0, 2).Le(0, 2);
  // Slot 1 holds the tag 2, the number of the style just read into slot 0 (its class is number 1).
  // An archive resolves that to the same pointer, and the array deletes the styles it holds, so
  // the second use has to be refused.
  twice.Le(1, 4).Le(2, 2).Le(0xFFFFFFFF, 4);
  CGXStylePtrArray array;
  try {
    Load(twice.bytes, [&](CArchive& ar) { array.Serialize(ar); });
    FAIL() << "a style was taken twice";
  } catch (CArchiveException* e) {
    EXPECT_EQ(e->m_cause, CArchiveException::badIndex);
    e->Delete();
  }
}

TEST(StylesMapRecord, GoldenBytes) {
  CGXStylesMap map;
  CGXStyle s;
  s.SetHAlign(1);
  map.RegisterStyle("A", s);
  Bytes bytes = Store([&](CArchive& ar) { map.Serialize(ar); });
  // Behind the map's name come two tables, each with a two-byte count: the name index, here id 0
  // and "A", then the styles by id. The style record starts directly with its schema 6 and has no
  // class tag. One style is enough and keeps the bytes independent of the order in which a hash
  // map lists its entries.
  Bytes expected = ByteString()
                       .Le(2, 2).B({6}).Text("Styles").Le(0, 2)
                       .Le(1, 2).Le(0, 2).B({1}).Text("A")
                       .Le(1, 2).Le(0, 2).Le(0, 4).B({1}).Text("A").B({0})
                       .Le(6, 2).Le(1, 4).Le(1, 4).Le(0, 2).Le(0, 2)
                       .Le(1, 2).Le(0, 2)
                       .bytes;
  EXPECT_EQ(bytes, expected);
}

TEST(StylesMapRecord, StandardStylesAndAttributesRoundTrip) {
  CGXStylesMap map;
  map.CreateStandardStyles();
  CGXControlFactory().RegisterUserAttributes(&map);
  CGXStyle based;
  // The standard styles have to exist before this line, since it copies the id of one of them. The
  // style refers to its base by id, so the reloaded map must give the column header style the same
  // id.
  based.SetBaseStyle(map.m_nColHeaderStyleId).SetValue("v");
  map.RegisterStyle("Based", based);
  Bytes bytes = Store([&](CArchive& ar) { map.Serialize(ar); });
  CGXStylesMap loaded;
  Load(bytes, [&](CArchive& ar) { loaded.Serialize(ar); });
  EXPECT_EQ(loaded.m_nColHeaderStyleId, map.m_nColHeaderStyleId);
  WORD nBased;
  ASSERT_TRUE(loaded.LookupBaseStyleId("Based", nBased));
  const CGXStyle* p = nullptr;
  ASSERT_TRUE(loaded.LookupStyle(nBased, p));
  EXPECT_EQ(p->GetBaseStyle(), map.m_nColHeaderStyleId);
  void* pv = nullptr;
  EXPECT_TRUE(loaded.GetCustomAttrMap().Lookup(52792, pv));
}

TEST(StylesMapRecord, SchemaOneKeepsTheUserAttributes) {
  CGXStylesMap map;
  CGXControlFactory().RegisterUserAttributes(&map);
  // One word shorter than an empty map of schema 2: there is no count of user attributes at the
  // end. The two attributes registered before the load must therefore stay, since the record says
  // nothing about them.
  Bytes bytes = ByteString().Le(1, 2).B({0}).Le(0, 2).Le(0, 2).Le(0, 2).Le(0, 2).bytes;
  Load(bytes, [&](CArchive& ar) { map.Serialize(ar); });
  EXPECT_EQ(map.GetCustomAttrMap().GetCount(), 2);
}

TEST(StylesMapRecord, AnUnknownBaseStyleIsLeftOut) {
  CGXStylesMap map;
  map.CreateStandardStyles();
  // A style that names a base style by a name the map does not know.
  Bytes bytes = ByteString().Le(6, 2).Le(1u << 14, 4).Le(0, 2).Le(0, 4).B({7}).Text("Missing").Le(0, 2).bytes;
  CGXStyle s;
  Load(bytes, [&](CArchive& ar) { CGXStyleSerializeImp().SerializeStyle(&s, ar, &map); });
  // The attribute is dropped as a whole and the load still succeeds, so the style does not keep an
  // id that leads nowhere.
  EXPECT_FALSE(s.GetInclude(CGXStyle::gxBaseStyle));
}

TEST(PropertiesRecord, RoundTrip) {
  CGXProperties props;
  props.AddDefaultUserProperties();
  // Four different values, so that margins stored or read in the wrong order are noticed.
  props.m_nMargins[0] = 11;
  props.m_nMargins[1] = 22;
  props.m_nMargins[2] = 33;
  props.m_nMargins[3] = 44;
  props.m_bPrintColHeaders = FALSE;
  Bytes bytes = Store([&](CArchive& ar) { props.Serialize(ar); });
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 3), (ByteString().Le(4, 2).B({5}).bytes));
  CGXProperties loaded;
  Load(bytes, [&](CArchive& ar) { loaded.Serialize(ar); });
  EXPECT_EQ(loaded.m_nMargins[2], 33);
  EXPECT_EQ(loaded.m_nMargins[3], 44);
  EXPECT_FALSE(loaded.m_bPrintColHeaders);
  EXPECT_STREQ(loaded.GetUserProperty(51005).GetValue(), "Invert Thin.");
  EXPECT_EQ(Store([&](CArchive& ar) { loaded.Serialize(ar); }), bytes);
}

TEST(PrintDeviceRecord, EmptyDeviceAndBadSchema) {
  CGXPrintDevice device;
  Bytes bytes = Store([&](CArchive& ar) { device.Serialize(ar); });
  EXPECT_EQ(bytes, ByteString().Le(1, 2).Le(0, 4).Le(0, 4).bytes);
  try {
    // The body is the same as that of the valid empty device, so the schema number alone causes
    // the refusal.
    Load(ByteString().Le(2, 2).Le(0, 4).Le(0, 4).bytes, [&](CArchive& ar) { device.Serialize(ar); });
    FAIL() << "schema 2 was read";
  } catch (CArchiveException* e) {
    EXPECT_EQ(e->m_cause, CArchiveException::badSchema);
    e->Delete();
  }
}

// The stored form of an untouched parameter object. Other tests patch it by offset: the class tag
// takes 2 + 2 + 2 + 12 = 18 bytes, so the record's own version, 10, starts at offset 18, and the
// tail is counted back from the end. A field added here moves those places too.
Bytes DefaultParamBytes() {
  ByteString b;
  ClassHeader(b, "CGXGridParam", 1).Le(10, 2);
  // The four zeros after the tenth flag are ones in the combined grid below, where the styles map,
  // cell store, properties and print device are stored as well. Here none of them follows.
  b.B({1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0});
  b.Le(255, 2).Le(178, 2).Le(178, 2).Le(0, 4).Le(0, 4).Le(0, 4).Le(0, 4).B({0});
  b.Le(3, 2).Le(3, 2).Le(100, 2).Le(512, 2).Le(1, 2).Le(1200, 4).Le(10000, 4);
  b.Le(1, 2).Le(0, 4).Le(1, 2).Le(0, 4);
  b.Le(1, 2).Le(0, 4).Le(1400, 4).Le(1, 2).Le(0, 4).Le(6000, 4);
  b.Le(0, 2).Le(0, 2);
  b.B({1, 0, 0}).Le(1, 4).Le(1, 4).Le(4, 4).Le(0, 2);
  b.B({0}).Le(2, 2).Le(1, 4);
  b.B({0, 0, 0, 0, 0}).Le(0, 2).Le(0, 2).Le(0, 2).Le(0, 2).Le(0, 2).Le(0, 2).Le(0, 2).Le(0, 2);
  b.B({0, 0, 0}).Le(0, 2).B({0});
  return b.bytes;
}

TEST(ParamRecord, GoldenBytesOfADefaultParam) {
  CGXGridParam param;
  Bytes bytes = Store([&](CArchive& ar) { ar << static_cast<const CObject*>(&param); });
  EXPECT_EQ(bytes, DefaultParamBytes());
  std::unique_ptr<CGXGridParam> loaded = LoadObject<CGXGridParam>(bytes, RUNTIME_CLASS(CGXGridParam));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->m_nAllowSelection, 255);
  EXPECT_TRUE(loaded->IsUndoEnabled());
}

// Builds a layout in which many settings differ from their defaults, so that a field lost in
// storage shows up. The parameter object takes over the parts made with new. pMap is still used
// after SetStylesMap, which works because the object keeps that same map.
std::unique_ptr<CGXGridParam> FullParam() {
  auto param = std::make_unique<CGXGridParam>();
  CGXStylesMap* pMap = new CGXStylesMap;
  pMap->CreateStandardStyles();
  CGXControlFactory().RegisterUserAttributes(pMap);
  param->SetStylesMap(pMap);
  CGXProperties* pProps = new CGXProperties;
  pProps->AddDefaultUserProperties();
  param->SetProperties(pProps);
  CGXData* pData = new CGXData;
  CGXStyle s;
  s.SetValue("cell").SetBaseStyle(pMap->m_nRowHeaderStyleId);
  s.SetCustomAttr(51022, "tip");
  pData->StoreStyleRowCol(3, 2, &s, CGXStyle::modeCopy, 0);
  // The same style once more, at row 0 with -1 as the last argument. In the pinned bytes it stands
  // in an array of its own behind the rows of cells, not among them.
  pData->StoreStyleRowCol(0, 2, &s, CGXStyle::modeCopy, -1);
  param->SetData(pData);
  param->SetPrintDevice(new CGXPrintDevice);
  param->m_selection.AddRange(CGXCellRange(1, 1, 2, 2));
  param->m_coveredCells.AddRange(CGXCellRange(4, 4, 5, 6));
  param->m_rowHeights[7] = 300;
  param->m_nFrozenRows = 2;
  param->m_sText = "layout";
  param->m_bUndoEnabled = FALSE;
  param->m_nFloatCellsMode = 1;
  param->m_bSpreadsheetFill = 2;  // whole styles
  return param;
}

TEST(ParamRecord, OwnedPartsRangesAndSettingsRoundTrip) {
  std::unique_ptr<CGXGridParam> param = FullParam();
  Bytes bytes = Store([&](CArchive& ar) { ar << static_cast<const CObject*>(param.get()); });
  std::unique_ptr<CGXGridParam> loaded = LoadObject<CGXGridParam>(bytes, RUNTIME_CLASS(CGXGridParam));
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded->GetStylesMap(), nullptr);
  ASSERT_NE(loaded->GetData(), nullptr);
  ASSERT_NE(loaded->GetProperties(), nullptr);
  ASSERT_NE(loaded->GetPrintDevice(), nullptr);
  const CGXStyle* pCell = loaded->GetData()->GetStoredStyle(3, 2, 0);
  ASSERT_NE(pCell, nullptr);
  EXPECT_STREQ(pCell->GetValue(), "cell");
  // Compared with the loaded map's own id, not the source's: the cell has to fit the styles map
  // that came back with it.
  EXPECT_EQ(pCell->GetBaseStyle(), loaded->GetStylesMap()->m_nRowHeaderStyleId);
  EXPECT_STREQ(pCell->GetCustomAttr(51022).GetValueText(), "tip");
  EXPECT_EQ(loaded->m_selection.GetCount(), 1);
  EXPECT_EQ(*loaded->m_coveredCells.GetRangeAt(loaded->m_coveredCells.GetHeadPosition()), CGXCellRange(4, 4, 5, 6));
  LONG nHeight = 0;
  EXPECT_TRUE(loaded->m_rowHeights.Lookup(7, nHeight));
  EXPECT_EQ(nHeight, 300);
  EXPECT_EQ(loaded->m_nFrozenRows, 2u);
  EXPECT_STREQ(loaded->m_sText, "layout");
  EXPECT_FALSE(loaded->IsUndoEnabled());
  EXPECT_EQ(loaded->m_nFloatCellsMode, 1);
  EXPECT_EQ(loaded->m_bSpreadsheetFill, 2);
  // The same size again (the name index of the styles map may come back in another order).
  EXPECT_EQ(Store([&](CArchive& ar) { ar << static_cast<const CObject*>(loaded.get()); }).size(), bytes.size());
}

// Two digits for each byte, the high half first, so 0x0A becomes "0a" and the text reads in the
// order of the stored bytes.
std::string Hex(const Bytes& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : bytes)
    s += std::string{kDigits[b >> 4], kDigits[b & 15]};
  return s;
}

// The combined grid pinned byte for byte: styles, covered cells, hidden and frozen rows, a cell on a
// base style and a user attribute. A change here changes every stored layout.
const char* const kCombinedGridHex =
    "ffff01000c0043475847726964506172616d0a00010100000001000101010101010101010000ff00b200b2000200"
    "0000000000000000000000000000066c61796f757403000300640000020100b004000010270000ffff00000c0043"
    "47585374796c65734d61700200065374796c65730000030002000a526f772048656164657201000d436f6c756d6e"
    "204865616465720000085374616e646172640300020021ce00000a526f77204865616465720006001800000028cd"
    "000000000000c0c0c0ef000000003f000000ffffff0000000000010022ce00000d436f6c756d6e20486561646572"
    "0006001b020000010000000400000028cd000000000000c0c0c0ef000000003f000000ffffff00ffff0000070043"
    "4758466f6e74020040000000bc0200000000000020ce0000085374616e64617264000600ffbefb03000000000000"
    "00000020cd000000000000fffffff9000000003f000000ffffff0000000000010005800200c70300009001500000"
    "0005417269616c00220000000000010000000000000001010000000000000d000300020038ce0000060008080000"
    "31cd00001e4e6f20656c6c697073650a446f747465642e2e2e2e0a506f756e64232323000000004ec70000060040"
    "000800010100000000ffff0000070043475844617461010003000000020000000100040000000300000001000300"
    "000002000000ffff000008004347585374796c650600004404000463656c6c000021ce0000ffff00001300434758"
    "557365724174747269627574654d61700100ffff000010004347585573657241747472696275746503037469704e"
    "c700ffffffffffffffff010000000000ffffffff010003000000020000000a800600004404000463656c6c000021"
    "ce00000c8001000e8003037469704ec700ffffffffffff00000d0043475850726f70657274696573040005000000"
    "00ed000000fcff000000ff000000000000ef000001010101010447726964640000003dc700000d43757272656e74"
    "2043656c6c2e0a800600080c000031cd00000c496e76657274205468696e2e40496e76657274205468696e2e0a49"
    "6e7665727420546869636b2e0a5468696e20426f726465722e0a546869636b20426f726465722e0a4e6f20426f72"
    "6465722e000000000000000000010000000100000000000000010000000100000000000000010000006c00000048"
    "000000480000006c000000010000001c0000001c000000ffffffff000000000000000001000a0000000300000001"
    "000b00000001000000010004000000010000000a800600000400000224440000000000030000000a800600000400"
    "000524502f244e0000000000ffffffffffffffff010000000000ffffffff010000000000ffffffff01000a000000"
    "0300000001000b00000001000000010004000000020000000a8006000006000005800200c0000000bc02a0000224"
    "520000000000ffffffffffffffff010000000000ffffffff010000000000ffffffff01000000ffff01000e004347"
    "585072696e7444657669636501000000000000000000010001000000010000000100000002000000020000000001"
    "0100010000000400000004000000050000000600000000010200070000002c010000000000007805000001000000"
    "00007017000001001001000801000001000000010000000400000000000202000100000000000000000100000000"
    "0000000000000000000000000000000000";

TEST(ParamRecord, GoldenBytesOfACombinedGrid) {
  std::unique_ptr<CGXGridParam> param = FullParam();
  param->m_hiddenRows.SetSize(1);
  // Hidden rows are kept as bits, and the bit number is the row: 1 << 4 is 16 and hides row 4. The
  // columns below work the same way.
  param->m_hiddenRows[0] = 1 << 4;  // row 4
  param->m_hiddenCols.SetSize(1);
  param->m_hiddenCols[0] = 1 << 3;  // column 3
  Bytes bytes = Store([&](CArchive& ar) { ar << static_cast<const CObject*>(param.get()); });
  // The standard styles store system colours as the machine's plain colours: the pinned bytes are
  // those of the native build's colour table, which Windows' differs from.
  const std::string sHex = Hex(bytes);
#ifndef _WIN32
  EXPECT_EQ(sHex, kCombinedGridHex);
#else
  // Other colour values do not change the length, because a colour takes a fixed number of bytes.
  // The size can therefore still be compared.
  EXPECT_EQ(sHex.size(), std::strlen(kCombinedGridHex));
#endif
  std::unique_ptr<CGXGridParam> loaded = LoadObject<CGXGridParam>(bytes, RUNTIME_CLASS(CGXGridParam));
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->m_hiddenRows.GetSize(), 1);
  EXPECT_EQ(loaded->m_hiddenRows[0], 1 << 4);
  ASSERT_EQ(loaded->m_hiddenCols.GetSize(), 1);
  EXPECT_EQ(loaded->m_hiddenCols[0], 1 << 3);
  EXPECT_EQ(loaded->m_nFrozenRows, 2u);
  EXPECT_EQ(*loaded->m_coveredCells.GetRangeAt(loaded->m_coveredCells.GetHeadPosition()), CGXCellRange(4, 4, 5, 6));
  ASSERT_NE(loaded->GetData(), nullptr);
  const CGXStyle* pCell = loaded->GetData()->GetStoredStyle(3, 2, 0);
  ASSERT_NE(pCell, nullptr);
  EXPECT_EQ(pCell->GetBaseStyle(), loaded->GetStylesMap()->m_nRowHeaderStyleId);
  EXPECT_STREQ(pCell->GetCustomAttr(51022).GetValueText(), "tip");
}

TEST(ParamRecord, EveryTruncationFailsCleanly) {
  std::unique_ptr<CGXGridParam> param = FullParam();
  Bytes bytes = Store([&](CArchive& ar) { ar << static_cast<const CObject*>(param.get()); });
  // Runs over all lengths from 0 to one byte short of the whole. The cause must be endOfFile each
  // time: -1 would mean that a missing field went unnoticed, another cause that leftover data was
  // taken for a value.
  for (size_t n = 0; n < bytes.size(); ++n) {
    Bytes cut(bytes.begin(), bytes.begin() + (ptrdiff_t)n);
    EXPECT_EQ(LoadFailure(cut, RUNTIME_CLASS(CGXGridParam)), CArchiveException::endOfFile) << n;
  }
}

TEST(ParamRecord, ANewerSchemaAndSpanObjectsAreRefused) {
  Bytes newer = DefaultParamBytes();
  // Offset 18 is the low byte of the version behind the 18-byte class tag, so 10 becomes 11.
  newer[18] = 11;
  EXPECT_EQ(LoadFailure(newer, RUNTIME_CLASS(CGXGridParam)), CArchiveException::badSchema);
  // A range list where the float cells' delayed ranges would be: no such object is read.
  Bytes span = DefaultParamBytes();
  // The sum is the length of the tail: eight two-byte object tags, three bytes, a word and a byte,
  // 22 in all. Adding 2 steps over the first tag to the second.
  size_t nAt = span.size() - (2 + 2 + 2 + 2 + 2 + 2 + 2 + 2 + 3 + 2 + 1) + 2;
  Bytes inserted = ByteString().Le(0xFFFF, 2).Le(0, 2).Le(12, 2).Text("CGXRangeList").Le(1, 2).Le(0, 4).bytes;
  // The two bytes of the null tag are removed before the object goes in at the same offset, so the
  // fields behind it stay in step. The range list itself is well formed, which leaves its class as
  // the one reason to refuse it.
  span.erase(span.begin() + (ptrdiff_t)nAt, span.begin() + (ptrdiff_t)nAt + 2);
  span.insert(span.begin() + (ptrdiff_t)nAt, inserted.begin(), inserted.end());
  EXPECT_EQ(LoadFailure(span, RUNTIME_CLASS(CGXGridParam)), CArchiveException::badClass);
}

#ifndef _WIN32
// The resource callback has no parameter for test data, so the bytes reach it through this
// pointer. It does not own them, and null means that there is no resource.
const Bytes* g_pResourceBytes = nullptr;

const BYTE* FindTestResource(LPCTSTR pszName, LPCTSTR pszType, UINT* pnSize) {
  // An integer resource id travels in the name pointer itself, so the pointer is compared as a
  // number and never read as text.
  if ((UINT_PTR)pszName != 325 || std::strcmp(pszType, "GXLAYOUT") != 0 || g_pResourceBytes == nullptr)
    return nullptr;
  *pnSize = (UINT)g_pResourceBytes->size();
  return g_pResourceBytes->data();
}
#endif

TEST(ParamRecord, LayoutsFromResources) {
#ifndef _WIN32
  Bytes layout = DefaultParamBytes();
  g_pResourceBytes = &layout;
  GXSetFindResourceProc(&FindTestResource);
  std::unique_ptr<CGXGridParam> param(CGXGridParam::CreateFromResource(325));
  EXPECT_NE(param, nullptr);
  EXPECT_EQ(CGXGridParam::CreateFromResource(326), nullptr);
  // A layout of another class is refused before it is built.
  Bytes other = ByteString().Le(0xFFFF, 2).Le(0, 2).Le(12, 2).Text("CGXRangeList").Le(1, 2).Le(0, 4).bytes;
  g_pResourceBytes = &other;
  EXPECT_EQ(CGXGridParam::CreateFromResource(325), nullptr);
  // Thirty bytes end inside the flags, which run from offset 20 to 37. CreateFromResource turns
  // the failed read into a null result, and no exception reaches the caller.
  Bytes cut(layout.begin(), layout.begin() + 30);
  g_pResourceBytes = &cut;
  EXPECT_EQ(CGXGridParam::CreateFromResource(325), nullptr);
  // Both are cleared because the byte vectors are locals of this test. The checks above are EXPECT
  // and not ASSERT, so a failed one still gets here.
  GXSetFindResourceProc(nullptr);
  g_pResourceBytes = nullptr;
#else
  EXPECT_EQ(CGXGridParam::CreateFromResource(21396), nullptr);
#endif
}

TEST(BrowseParamRecord, VersionsAndTheArchivedObject) {
  CGXBrowseParam browse;
  browse.m_bStored = TRUE;
  Bytes bytes = Store([&](CArchive& ar) { ar << static_cast<const CObject*>(&browse); });
  std::unique_ptr<CGXBrowseParam> loaded = LoadObject<CGXBrowseParam>(bytes, RUNTIME_CLASS(CGXBrowseParam));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->m_bStored);
  EXPECT_EQ(loaded->m_pArchived, nullptr);
  // Version 1: the base and the flag only.
  Bytes v1 = bytes;
  // The record ends with a two-byte version, the flag byte and a two-byte tag for the archived
  // object, null here. Cutting the tag leaves the version three bytes before the end. In the uncut
  // copy below it is five before the end.
  v1.resize(v1.size() - 2);
  v1[v1.size() - 3] = 1;
  Bytes header = ByteString().Le(0xFFFF, 2).Le(0, 2).Le(14, 2).Text("CGXBrowseParam").bytes;
  EXPECT_TRUE(std::equal(header.begin(), header.end(), v1.begin()));
  std::unique_ptr<CGXBrowseParam> old = LoadObject<CGXBrowseParam>(v1, RUNTIME_CLASS(CGXBrowseParam));
  ASSERT_NE(old, nullptr);
  EXPECT_TRUE(old->m_bStored);
  Bytes v3 = bytes;
  v3[v3.size() - 5] = 3;
  EXPECT_EQ(LoadFailure(v3, RUNTIME_CLASS(CGXBrowseParam)), CArchiveException::badSchema);
}

TEST(BrowseParam, CopyLeavesTheIndexesAlone) {
  CGXBrowseParam a, b;
  a.m_nWord1 = 5;
  a.m_nLimit = 9;
  // The index goes into the target and the source has none, so a copy that included the indexes
  // would leave an empty list.
  b.m_indexes1.Add(3);
  b.CopyFrom(a);
  EXPECT_EQ(b.m_nWord1, 5u);
  EXPECT_EQ(b.m_nLimit, 9);
  EXPECT_EQ(b.m_indexes1.GetSize(), 1);
}

}  // namespace
