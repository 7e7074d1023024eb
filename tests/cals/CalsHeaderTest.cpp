// The header fields the CALS header editor shows and writes back, over CALS files the imaging
// library writes (its headers carry "NONE" in the document-id, class and notes records).
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CalsHeader.h"
#include "img_core.h"
#include "img_fixture.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// A whole file in memory: the 2048-byte header of sixteen 128-byte records, then the image data.
// The checks are EXPECT because the fatal ASSERT macros need a function that returns void.
Bytes CalsFile() {
  Bytes bytes;
  EXPECT_EQ(img_save_memory(imgtest::Drawing(64, 48), IMG_FMT_CALS, bytes), IMG_OK);
  EXPECT_GT(bytes.size(), kCalsHeaderBytes);
  return bytes;
}

// Puts a record's text (blank-padded to 128 bytes) at a record of the header.
void SetRecord(Bytes* bytes, size_t record, const char* text) {
  // Blanking the whole record first removes what the library wrote there, such as "NONE". The text
  // is copied without its terminating zero and must fit in 128 bytes, or it runs into the next
  // record.
  std::memset(bytes->data() + record * 128, ' ', 128);
  std::memcpy(bytes->data() + record * 128, text, std::strlen(text));
}

// Start counts from 1 within the value that follows the record's label. The casts narrow to 16
// bits, so the values passed must fit. Name and editable flag keep the defaults of CalsField.
CalsField Field(int kind, int start, int length, const char* def = "") {
  CalsField f;
  f.nKind = (int16_t)kind;
  f.nStart = (int16_t)start;
  f.nLength = (int16_t)length;
  f.strDefault = def;
  return f;
}

std::string At(const Bytes& bytes, size_t offset, size_t n) {
  return std::string(reinterpret_cast<const char*>(bytes.data()) + offset, n);
}

// One read of a field. Blanks around the value are dropped: in "dstdocid: NONE  Q", start 5 and
// length 4 cover two blanks, the Q and a blank, and "Q" is shown.
struct ReadCase {
  const char* what;
  size_t record;  // record changed before reading (16 for none)
  const char* text;
  CalsField field;
  const char* shown;
  bool fromDefault;  // the shown text is the field's default, not what the file holds
};

// What the editor shows is what the file holds; only blank bytes show the field's default.
const ReadCase kReads[] = {
    {"document id", 0, "srcdocid: ABC-123   X", Field(0, 1, 10), "ABC-123", false},
    {"part of a value", 0, "srcdocid: ABC-123   X", Field(0, 5, 3), "123", false},
    {"NONE is what the file holds", 16, "", Field(1, 1, 8), "NONE", false},
    {"NONE is held: no default over it", 16, "", Field(1, 1, 8, "draft"), "NONE", false},
    {"part of NONE and what follows", 1, "dstdocid: NONEXYZ", Field(1, 3, 6), "NEXYZ", false},
    {"a field past the marker", 1, "dstdocid: NONE  Q", Field(1, 5, 4), "Q", false},
    {"NONE elsewhere is text", 0, "srcdocid: AB NONE", Field(0, 1, 10), "AB NONE", false},
    {"blanks show the default", 1, "dstdocid:         X", Field(1, 1, 8, "draft"), "draft", true},
    {"blanks without a default", 1, "dstdocid:         X", Field(1, 1, 8), "", false},
    {"class record", 5, "doccls: SECRET", Field(3, 1, 10), "SECRET", false},
    {"notes record", 10, "notes: first note", Field(2, 7, 4), "note", false},
    {"empty length", 0, "srcdocid: ABC", Field(0, 1, 0, "d"), "d", true},
};

TEST(CalsHeaderFields, ReadAsTheEditorShowsThem) {
  for (const ReadCase& c : kReads) {
    Bytes bytes = CalsFile();
    // Record 16 would begin at byte 2048, past the header, so it serves as the mark for leaving
    // the file as the library wrote it.
    if (c.record < 16) SetRecord(&bytes, c.record, c.text);
    CString text;
    // Starts as the opposite of the expected answer, so a call that never sets the flag fails the
    // check below.
    bool fromDefault = !c.fromDefault;
    ASSERT_TRUE(CalsReadField(bytes.data(), c.field, &text, &fromDefault)) << c.what;
    EXPECT_STREQ(text, c.shown) << c.what;
    EXPECT_EQ(fromDefault, c.fromDefault) << c.what;
  }
}

// Valid kinds are 0 to 3. A refused call has to leave its outputs and the header as they were,
// which is why each of them holds a known value beforehand.
TEST(CalsHeaderFields, InvalidKindsAreRefused) {
  Bytes bytes = CalsFile();
  Bytes before = bytes;
  CString text = "kept";
  for (int kind : {-1, 4, 100}) {
    EXPECT_FALSE(CalsReadField(bytes.data(), Field(kind, 1, 4), &text));
    EXPECT_FALSE(CalsWriteField(bytes.data(), Field(kind, 1, 4), "x"));
  }
  EXPECT_STREQ(text, "kept");
  Bytes out(kCalsHeaderBytes, 0);
  // The first field is valid and its text differs from the shown one, yet the bad kind in the
  // second must keep the whole output untouched.
  EXPECT_FALSE(CalsRebuildHeader(bytes.data(), {Field(0, 1, 4), Field(9, 1, 4)}, {"a", "b"},
                                 {"", ""}, out.data()));
  EXPECT_EQ(out, Bytes(kCalsHeaderBytes, 0));
  EXPECT_EQ(bytes, before);
}

// The expected bytes of a field. The values of kinds 0 to 3 begin at 10, 138, 1287 and 648, and
// start - 1 is added. Kind 2 with start 700 gives 1287 + 699 = 1986, leaving 62 of the 100 bytes
// before 2048. Kind 0 with start -20 gives -11; its 15 bytes end before byte 4, so 0 to 3 remain.
struct SpanCase {
  CalsField field;
  size_t offset, count;
};

// Start and length come from the profile: whatever reaches past the header is cut off.
const SpanCase kSpans[] = {
    {Field(0, 1, 40), 10, 40},    {Field(2, 1, 512), 1287, 512},   {Field(2, 700, 100), 1986, 62},
    {Field(2, 762, 10), 2048, 0}, {Field(2, 32000, 512), 2048, 0}, {Field(3, 1, -5), 648, 0},
    {Field(0, -20, 15), 0, 4},    {Field(0, -30, 15), 0, 0},       {Field(0, -5, 20), 4, 20},
};

TEST(CalsHeaderFields, SpansAreClippedToTheHeader) {
  for (const SpanCase& c : kSpans) {
    // No case expects 99, so a value left unset shows up.
    size_t offset = 99, count = 99;
    ASSERT_TRUE(CalsFieldSpan(c.field, &offset, &count));
    EXPECT_EQ(count, c.count) << c.field.nStart << "/" << c.field.nLength;
    // For an empty span the offset has no meaning to a caller and is not compared.
    if (count) {
      EXPECT_EQ(offset, c.offset) << c.field.nStart;
    }
    // Reading and writing over an exact 2048-byte buffer stays inside it (the sanitizers watch).
    Bytes header(kCalsHeaderBytes, 'h');
    CString text;
    EXPECT_TRUE(CalsReadField(header.data(), c.field, &text));
    EXPECT_TRUE(CalsWriteField(header.data(), c.field, "value"));
  }
}

TEST(CalsHeaderFields, WrittenTextsArePaddedOrCut) {
  Bytes bytes = CalsFile();
  SetRecord(&bytes, 0, "srcdocid: 12345678D");
  ASSERT_TRUE(CalsWriteField(bytes.data(), Field(0, 1, 8), "AB  "));
  EXPECT_EQ(At(bytes, 10, 9), "AB      D");  // the byte after the field is kept
  // Start 2 is byte 11, so the A at byte 10 survives and three letters of the text fit: "A" +
  // "LON".
  ASSERT_TRUE(CalsWriteField(bytes.data(), Field(0, 2, 3), "LONGER"));
  EXPECT_EQ(At(bytes, 10, 5), "ALON ");
}

// The rebuild compares each text with what was shown for that field and writes only where the two
// differ. The header bytes themselves do not decide, so a default that was merely displayed does
// not slip into the file.
TEST(CalsHeaderFields, OnlyFieldsTheUserChangedAreRebuilt) {
  Bytes disk = CalsFile();
  SetRecord(&disk, 0, "srcdocid: OLD");
  SetRecord(&disk, 5, "doccls:");
  // Only the label, so the value is blank and the field's default "OPEN" is shown.
  const CalsFieldList fields = {Field(0, 1, 8), Field(1, 1, 8), Field(3, 1, 6, "OPEN"),
                                Field(2, 1, 20)};
  std::vector<CString> shown(fields.size());
  for (size_t i = 0; i < fields.size(); ++i)
    ASSERT_TRUE(CalsReadField(disk.data(), fields[i], &shown[i]));
  EXPECT_STREQ(shown[2], "OPEN");

  Bytes out(kCalsHeaderBytes);
  ASSERT_TRUE(CalsRebuildHeader(disk.data(), fields, shown, shown, out.data()));
  EXPECT_EQ(0, std::memcmp(out.data(), disk.data(), kCalsHeaderBytes))
      << "nothing changed, nothing rebuilt";

  std::vector<CString> texts = shown;
  texts[0] = "NEW";
  texts[3] = "a note";
  ASSERT_TRUE(CalsRebuildHeader(disk.data(), fields, texts, shown, out.data()));
  EXPECT_EQ(At(out, 10, 8), "NEW     ");
  EXPECT_EQ(At(out, 138, 4), "NONE");  // unchanged "NONE" stays
  EXPECT_EQ(At(out, 648, 4), "    ");  // the shown default is not written

  EXPECT_EQ(At(out, 1287, 20), "a note              ");
  // The document id field covers bytes 10 to 17; the rest of its record must equal the disk.
  EXPECT_EQ(0, std::memcmp(out.data() + 18, disk.data() + 18, 128 - 18));
  // Passing the file's own empty text as what was shown writes the default (an explicit save).
  std::vector<CString> held = shown;
  // Now "OPEN" differs from the held "", so the same text counts as a change and is written.
  held[2] = "";
  ASSERT_TRUE(CalsRebuildHeader(disk.data(), fields, shown, held, out.data()));
  EXPECT_EQ(At(out, 648, 6), "OPEN  ");
}

// Gives each test its own file, named after the test so that tests do not share one, and removes
// it afterwards.
class CalsHeaderFile : public ::testing::Test {
 protected:
  void SetUp() override {
    m_path = ::testing::TempDir() + "cals_header_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".cal";
  }
  void TearDown() override {
    // A test may leave the file read-only, which can block its removal and a later run's opening
    // for writing. If the file is already gone, both calls fail harmlessly.
    chmod(m_path.c_str(), 0644);
    std::remove(m_path.c_str());
  }
  void Write(const Bytes& bytes) {
    FILE* f = std::fopen(m_path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // A file that cannot be opened reads as empty, which differs from any file these tests write.
  Bytes Read() {
    Bytes bytes;
    FILE* f = std::fopen(m_path.c_str(), "rb");
    if (!f) return bytes;
    // An int, since a char could not tell the byte 0xFF from EOF.
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back((uint8_t)c);
    std::fclose(f);
    return bytes;
  }
  std::string m_path;
};

TEST_F(CalsHeaderFile, AChangedFieldIsWrittenInPlaceAndTheRestKept) {
  Bytes file = CalsFile();
  Write(file);
  const CalsFieldList fields = {Field(1, 1, 8), Field(0, 1, 8)};
  uint8_t header[kCalsHeaderBytes];
  ASSERT_TRUE(CalsReadHeaderFile(m_path.c_str(), header));
  std::vector<CString> shown(2);
  for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(CalsReadField(header, fields[i], &shown[i]));

  // With texts equal to what was shown, the result has its own code and the file keeps its bytes.
  EXPECT_EQ(CalsSaveHeaderFile(m_path.c_str(), fields, shown, shown), kCalsSaveUnchanged);
  EXPECT_EQ(Read(), file);

  EXPECT_STREQ(shown[1], "NONE");
  // Texts pair with fields by index: the first field is kind 1, so the new text lands at byte 138,
  // not 10.
  std::vector<CString> texts = {"DRW-0042", shown[1]};
  EXPECT_EQ(CalsSaveHeaderFile(m_path.c_str(), fields, texts, shown), kCalsSaveWritten);
  Bytes after = Read();
  // Fatal, because the comparison below reads as many bytes from the new file as the old one has.
  ASSERT_EQ(after.size(), file.size());
  EXPECT_EQ(At(after, 138, 8), "DRW-0042");
  EXPECT_EQ(At(after, 10, 4), "NONE");
  // The field ends at 138 + 8 = 146; from there on, the other records and the image data must be
  // identical.
  EXPECT_EQ(0, std::memcmp(after.data() + 146, file.data() + 146, file.size() - 146));
  // The image still loads.
  ImgImage img;
  EXPECT_EQ(img_load_memory(after.data(), after.size(), 0, img, nullptr), IMG_OK);
}

TEST_F(CalsHeaderFile, ShortOrMissingFilesAreLeftAlone) {
  Bytes file = CalsFile();
  // One byte short of a header, the largest size that must still be refused.
  file.resize(kCalsHeaderBytes - 1);
  Write(file);
  uint8_t header[kCalsHeaderBytes];
  EXPECT_FALSE(CalsReadHeaderFile(m_path.c_str(), header));
  // "X" against "" is a change, so the save cannot end early as unchanged and has to look at the
  // file.
  EXPECT_EQ(CalsSaveHeaderFile(m_path.c_str(), {Field(0, 1, 8)}, {"X"}, {""}), kCalsSaveNoHeader);
  EXPECT_EQ(Read(), file);
  std::remove(m_path.c_str());
  EXPECT_FALSE(CalsReadHeaderFile(m_path.c_str(), header));
  EXPECT_EQ(CalsSaveHeaderFile(m_path.c_str(), {Field(0, 1, 8)}, {"X"}, {""}), kCalsSaveNoHeader);
}

TEST_F(CalsHeaderFile, AFileThatCannotBeWrittenIsReported) {
  Bytes file = CalsFile();
  Write(file);
#ifdef _WIN32
  // Another program holds the file and lets others only read it.
  HANDLE holder = CreateFileA(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CalsSaveHeaderFile(m_path.c_str(), {Field(0, 1, 8)}, {"X"}, {""}),
            kCalsSaveCannotWrite);
  // The handle does not share deletion, so it must be closed before TearDown can remove the file.
  CloseHandle(holder);
#else
  chmod(m_path.c_str(), 0444);
  // Permissions do not hold root back: as root, the save runs as an ordinary user would.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(seteuid(65534), 0);
  }
  // AT_EACCESS checks with the effective user id. Without it the real id counts, which is still
  // root after seteuid.
  const bool writable = faccessat(AT_FDCWD, m_path.c_str(), W_OK, AT_EACCESS) == 0;
  const int saved = CalsSaveHeaderFile(m_path.c_str(), {Field(0, 1, 8)}, {"X"}, {""});
  if (root) {
    ASSERT_EQ(seteuid(0), 0);
  }
  // Checked only after root is restored, since a failing ASSERT leaves the test at once and later
  // tests would run as the other user.
  ASSERT_FALSE(writable) << "a read-only file is writable here";
  EXPECT_EQ(saved, kCalsSaveCannotWrite);
#endif
  EXPECT_EQ(Read(), file);
}

// A separator is added unless the folder already ends in a backslash or a slash. An empty folder
// still gets one, and the extension keeps its case.
TEST(CalsHeaderWalk, SearchPatterns) {
  const struct {
    const char *folder, *ext, *pattern;
  } kCases[] = {
      {"C:\\Drawings", "CAL", "C:\\Drawings\\*.CAL"},
      {"C:\\Drawings\\", "CAL", "C:\\Drawings\\*.CAL"},
      {"C:/Drawings/", "cg4", "C:/Drawings/*.cg4"},
      {"", "CAL", "\\*.CAL"},
  };
  for (const auto& c : kCases)
    EXPECT_STREQ(CalsSearchPattern(c.folder, c.ext), c.pattern) << c.folder;
}

}  // namespace
