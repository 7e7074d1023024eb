// User attributes: values and their types, equality, the attribute map and the stored forms,
// with the ellipsis kind's range and OLE variants stored neutral.
#include "GXUserAttribute.h"

#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(UserAttribute, ValueTypes) {
  CGXUserAttribute a;
  a.SetValue("");
  EXPECT_EQ(a.GetValueType(), (DWORD)CGXUserAttribute::vtEmpty);
  EXPECT_STREQ(a.GetValueText(), "");
  // Eight characters are the most that the short form takes; the ninth, below, makes it vtText.
  a.SetValue("12345678");
  EXPECT_EQ(a.GetValueType(), (DWORD)CGXUserAttribute::vtShortText);
  EXPECT_STREQ(a.GetValueText(), "12345678");
  a.SetValue("123456789");
  EXPECT_EQ(a.GetValueType(), (DWORD)CGXUserAttribute::vtText);
  // A number is read out of the text, although the attribute was never set as one.
  EXPECT_EQ(a.GetLongValue(), 123456789);
  a.SetLong(-5);
  EXPECT_STREQ(a.GetValueText(), "-5");
  a.SetDWord(7);
  EXPECT_STREQ(a.GetValueText(), "7");
  a.SetDouble(2.5);
  EXPECT_STREQ(a.GetValueText(), "2.5");
  EXPECT_EQ(a.GetLongValue(), 2);
  // Two little-endian 32-bit values, 1 and 2, each shown as eight hex digits, so the text is not
  // the bytes in memory order.
  const BYTE bytes[8] = {1, 0, 0, 0, 2, 0, 0, 0};
  a.SetBytes8(bytes);
  EXPECT_STREQ(a.GetValueText(), "0000000100000002");
}

TEST(UserAttribute, EqualityNeedsTheSameType) {
  CGXUserAttribute number, text("5");
  number.SetLong(5);
  // With equal ids and the same text "5", only the value type is left to tell the two apart.
  number.m_nId = text.m_nId = 3;
  EXPECT_FALSE(number.IsEqual(text));
  CGXUserAttribute text2("5");
  text2.m_nId = 3;
  EXPECT_TRUE(text.IsEqual(text2));
}

TEST(UserAttributeMap, KeepsIdsSortedAndMergesByMode) {
  CGXUserAttributeMap map;
  // Added out of order on purpose; the indexes below follow the id, not the order of insertion.
  map.SetAttribute(7, CGXUserAttribute("seven"));
  map.SetAttribute(3, CGXUserAttribute("three"));
  map.SetAttribute(5, CGXUserAttribute("five"));
  ASSERT_EQ(map.GetSize(), 3);
  EXPECT_EQ(map.GetAttributeAt(0)->m_nId, 3);
  EXPECT_EQ(map.GetAttributeAt(1)->m_nId, 5);
  EXPECT_EQ(map.GetAttributeAt(2)->m_nId, 7);

  CGXUserAttributeMap other;
  other.SetAttribute(5, CGXUserAttribute("FIVE"));
  other.SetAttribute(9, CGXUserAttribute("nine"));
  // Mode 1 only adds: id 5 keeps its old value and id 9 is new. Mode 0 then overwrites id 5, and
  // mode 3 removes the ids the other map names, 5 and 9, which leaves 3 and 7.
  map.ChangeMap(&other, 1);
  EXPECT_STREQ(map.GetAttribute(5)->GetValueText(), "five");
  EXPECT_STREQ(map.GetAttribute(9)->GetValueText(), "nine");
  map.ChangeMap(&other, 0);
  EXPECT_STREQ(map.GetAttribute(5)->GetValueText(), "FIVE");
  map.ChangeMap(&other, 3);
  EXPECT_EQ(map.GetAttribute(5), nullptr);
  EXPECT_EQ(map.GetSize(), 2);
  map.RemoveAttribute(3);
  // Id 4 was never there; removing it changes nothing, so one attribute remains.
  map.RemoveAttribute(4);
  EXPECT_EQ(map.GetSize(), 1);
}

TEST(UserAttributeMap, StoredForm) {
  CGXUserAttributeMap map;
  map.SetAttribute(4, CGXUserAttribute("ab"));
  // Written through a CObject pointer, so the archive puts the class record in front of the map's
  // own data.
  Bytes bytes = Store([&](CArchive& ar) { ar << static_cast<const CObject*>(&map); });
  // Each class record is the new-class tag 0xFFFF, schema 0, and the name's length and characters.
  // After the map's record come the count 1 and the attribute: its record, a byte 3, the text
  // length 2, "ab", and last its id 4.
  Bytes expected = ByteString()
                       .Le(0xFFFF, 2).Le(0, 2).Le(19, 2).Text("CGXUserAttributeMap")
                       .Le(1, 2)
                       .Le(0xFFFF, 2).Le(0, 2).Le(16, 2).Text("CGXUserAttribute")
                       .B({3, 2}).Text("ab")
                       .Le(4, 2)
                       .bytes;
  EXPECT_EQ(bytes, expected);
  std::unique_ptr<CGXUserAttributeMap> loaded;
  Load(bytes, [&](CArchive& ar) {
    // The archive creates the object, and from here the unique_ptr owns it.
    loaded.reset(static_cast<CGXUserAttributeMap*>(ar.ReadNewObject(RUNTIME_CLASS(CGXUserAttributeMap))));
  });
  ASSERT_NE(loaded, nullptr);
  EXPECT_STREQ(loaded->GetAttribute(4)->GetValueText(), "ab");
}

TEST(UserAttributeMap, OneAttributeTwiceInAnArchiveIsRefused) {
  // Two entries that name the same attribute object: the second is a reference back to the
  // first, which the map would own twice.
  Bytes bytes = ByteString()
                    .Le(2, 2)
                    .Le(0xFFFF, 2).Le(0, 2).Le(16, 2).Text("CGXUserAttribute").B({3, 1}).Text("a").Le(4, 2)
                    .Le(2, 2).Le(5, 2)
                    .bytes;
  // The archive numbers classes and objects together from 1: the class is 1 and the first
  // attribute 2. So the second entry, tag 2 with id 5, names that same attribute again.
  CGXUserAttributeMap map;
  try {
    // Serialize is called directly, so the bytes start at the count, with no class record for the
    // map.
    Load(bytes, [&](CArchive& ar) { map.Serialize(ar); });
    FAIL() << "a repeated attribute was taken";
  } catch (CArchiveException* e) {
    EXPECT_EQ(e->m_cause, CArchiveException::badIndex);
    // These exceptions live on the heap and are caught by pointer, so the catcher must free them.
    e->Delete();
  }
}

// Every id in use is one attribute more than the stored count's 16 bits hold: the store is
// refused, never written with a count that lies. With one id fewer it stores and loads whole.
TEST(UserAttributeMap, ACountPastSixteenBitsIsRefusedNotCut) {
  CGXUserAttributeMap map;
  // The ids 0 to 0xFFFE make 65,535 attributes, the largest count that 16 bits hold.
  for (DWORD id = 0; id < 0xFFFF; ++id) map.SetAttribute(WORD(id), CGXUserAttribute(""));
  ASSERT_EQ(map.GetSize(), 0xFFFF);
  Bytes bytes = Store([&](CArchive& ar) { map.Serialize(ar); });
  CGXUserAttributeMap loaded;
  Load(bytes, [&](CArchive& ar) { loaded.Serialize(ar); });
  EXPECT_EQ(loaded.GetSize(), 0xFFFF);
  // The last possible id brings the count to 65,536, which would read as 0 if cut to 16 bits.
  map.SetAttribute(0xFFFF, CGXUserAttribute(""));
  ASSERT_EQ(map.GetSize(), 0x10000);
  try {
    Store([&](CArchive& ar) { map.Serialize(ar); });
    FAIL() << "a map of 65,536 attributes was stored";
  } catch (CArchiveException* e) {
    EXPECT_EQ(e->m_cause, CArchiveException::generic);
    e->Delete();
  }
}

TEST(EllipseUserAttribute, KeepsItsValueOrRefusesToStoreIt) {
  CGXEllipseUserAttribute a(65535);
  Bytes bytes = Store([&](CArchive& ar) { a.Serialize(ar); });
  EXPECT_EQ(bytes, ByteString().Le(65535, 2).bytes);
  CGXEllipseUserAttribute b;
  Load(bytes, [&](CArchive& ar) { b.Serialize(ar); });
  EXPECT_EQ(b.GetNumber(), 65535);
  // The nearest values outside the range on both sides. Cut to 16 bits, 65536 would become 0 and
  // -1 would become 65535, both of which look valid.
  for (LONG nBad : {65536L, -1L}) {
    CGXEllipseUserAttribute big(nBad);
    try {
      Store([&](CArchive& ar) { big.Serialize(ar); });
      FAIL() << nBad << " was cut to 16 bits";
    } catch (CArchiveException* e) {
      e->Delete();
    }
  }
}

TEST(OleVarUserAttribute, StoredNeutralAndLoadedEmpty) {
  COleVariant v(12345L);
  CGXOleVarUserAttribute a(v);
  EXPECT_FALSE(a.IsEmpty());
  Bytes bytes = Store([&](CArchive& ar) { a.Serialize(ar); });
  // Four zero bytes stand in the archive, whatever the variant holds.
  EXPECT_EQ(bytes, ByteString().Le(0, 4).bytes);
  // Starts with a value, so that IsEmpty afterwards shows that loading cleared it. The four bytes
  // loaded are not zero, and the result is empty all the same.
  CGXOleVarUserAttribute b(v);
  Load(ByteString().Le(0xDEADBEEF, 4).bytes, [&](CArchive& ar) { b.Serialize(ar); });
  EXPECT_TRUE(b.IsEmpty());
  // Cloned from a, not from the emptied b: storing left a's value alone, and Clone carries it
  // over, unlike the archive.
  std::unique_ptr<CGXAbstractUserAttribute> clone(a.Clone());
  EXPECT_FALSE(clone->IsEmpty());
}

TEST(OleVarUserAttribute, VariantsReturnToThePool) {
  { CGXOleVarUserAttribute a{COleVariant(1.5)}; }
  // The variant of the attribute just destroyed must be free again. The pool may already hold
  // others, so the check below compares with this count and not with a fixed number.
  int nFree = GXGetVariantPool()->GetFreeCount();
  EXPECT_GE(nFree, 1);
  CGXOleVarUserAttribute b{COleVariant(2L)};
  EXPECT_EQ(GXGetVariantPool()->GetFreeCount(), nFree - 1);
  // The variant taken from the pool holds the new value, with nothing left of its earlier use.
  EXPECT_EQ(b.GetVariant()->lVal, 2);
}

}  // namespace
