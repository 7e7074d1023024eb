// The shell's text rules: DDE command strings, VLFormat.ini lines, the command line's file
// list, and the plain helpers.
#include <gtest/gtest.h>

#include "model/DdeCommand.h"
#include "model/PaperFormats.h"
#include "model/PlainHelpers.h"

namespace {

// Checks the text-parsing functions by feeding them tables of input strings with the results
// expected, without a window or a running program. A DDE command goes through ParseDdeCommand,
// whose kind decides which other results matter: a path, a pending list, a wait in milliseconds or
// the print fields. The pending list left by an open command is in the form that the two
// name-taking functions then walk. Paper lines, file lists, the filter and line counting are
// tested apart from that. The tests share no state, and the table checks print the failing row's
// input.
struct DdeCase {
  const char* command;
  DdeKind kind;
  const char* path;
  const char* pending;  // null: no pending list
};

// A keyword that needs an argument is TooShort when nothing follows it, yet one character after it
// is enough: "#OPENFILE#" fails while "#OPENFILE#x" is an open with an empty path. "#CLOSEFILE#"
// is the exception, since without an argument it closes all.
TEST(DdeCommand, KeywordsArgumentsAndTooShortCommands) {
  static const DdeCase cases[] = {
      {"#EXIT#", DdeKind::Exit, "", nullptr},
      {"#EXIT#now", DdeKind::Exit, "", nullptr},
      {"#RESTOREWINDOW#", DdeKind::RestoreWindow, "", nullptr},
      {"#MINIMIZEWINDOW#", DdeKind::MinimizeWindow, "", nullptr},
      {"#MAXIMIZEWINDOW#", DdeKind::MaximizeWindow, "", nullptr},
      {"#THUMB#|C:\\a.tif", DdeKind::Thumb, "C:\\a.tif", nullptr},
      {"#THUMB#", DdeKind::TooShort, "", nullptr},
      {"#THUMB#|", DdeKind::Thumb, "", nullptr},
      {"#OPENFILE#|C:\\a.tif", DdeKind::OpenFile, "C:\\a.tif", nullptr},
      {"#OPENFILE#|a.tif;b.tif;c.tif", DdeKind::OpenFile, "a.tif", "b.tif;c.tif"},
      {"#OPENFILE#|a.tif;", DdeKind::OpenFile, "a.tif", ""},
      {"#OPENFILE#", DdeKind::TooShort, "", nullptr},
      {"#OPENFILE#x", DdeKind::OpenFile, "", nullptr},  // the separator itself is not compared
      {"#CLOSEFILE#", DdeKind::CloseAll, "", nullptr},
      {"#CLOSEFILE#|C:\\a.tif", DdeKind::CloseFile, "C:\\a.tif", nullptr},
      {"#CLOSEFILE#|", DdeKind::CloseFile, "", nullptr},
      {"#PRINT#", DdeKind::TooShort, "", nullptr},
      {"#SLEEP#", DdeKind::TooShort, "", nullptr},
      {"#openfile#|a.tif", DdeKind::Other, "", nullptr},  // compared with case
      {"[open(\"a.tif\")]", DdeKind::Other, "", nullptr},
      {"", DdeKind::Other, "", nullptr},
      {"#EXI", DdeKind::Other, "", nullptr},
  };
  for (const DdeCase& c : cases) {
    DdeCommand cmd = ParseDdeCommand(c.command);
    EXPECT_EQ(cmd.kind, c.kind) << c.command;
    EXPECT_STREQ(cmd.path, c.path) << c.command;
    // A list that is empty differs from no list: "a.tif;" has a pending list of "", while a path
    // without ";" has none. The flag is therefore compared in rows without a list too.
    EXPECT_EQ(cmd.hasPending, c.pending != nullptr) << c.command;
    if (c.pending) {
      EXPECT_STREQ(cmd.pending, c.pending) << c.command;
    }
  }
  // A null command is read like an empty one, not dereferenced.
  EXPECT_EQ(ParseDdeCommand(nullptr).kind, DdeKind::Other);
}

struct SleepCase {
  const char* command;
  int ms;
};

// The character after the keyword is skipped whatever it is, and the number ends at the next "|",
// so "#SLEEP#x250|x" waits 250. Text that is no number and negative values give 0. The last row
// exceeds a 32-bit int and must still end at the cap instead of wrapping to a small or negative
// wait.
TEST(DdeCommand, SleepTimes) {
  static const SleepCase cases[] = {
      {"#SLEEP#|500", 500}, {"#SLEEP#|500|and more", 500}, {"#SLEEP#|abc", 0},
      {"#SLEEP#|", 0},      {"#SLEEP#|-5", 0},             {"#SLEEP#x250|x", 250},
      // Longer waits are held to the cap, so one message cannot freeze the program for weeks.
      {"#SLEEP#|60000", kDdeSleepCapMs}, {"#SLEEP#|60001", kDdeSleepCapMs},
      {"#SLEEP#|2000000000", kDdeSleepCapMs}, {"#SLEEP#|99999999999999", kDdeSleepCapMs},
  };
  for (const SleepCase& c : cases) {
    DdeCommand cmd = ParseDdeCommand(c.command);
    EXPECT_EQ(cmd.kind, DdeKind::Sleep) << c.command;
    EXPECT_EQ(cmd.milliseconds, c.ms) << c.command;
  }
}

struct PrintCase {
  const char* command;
  const char* path;
  int mode, scale, fileName, time, text;
  const char* userText;
};

// Fields are taken by position, so an empty one still counts: in "a.tif;x;;7" the mode and scale
// become 0 and the 7 lands in fileName, kept as 7. The user text is the rest of the command, with
// its own ";" included, and is dropped when the text field is 0.
TEST(DdeCommand, PrintFields) {
  static const PrintCase cases[] = {
      {"#PRINT#|C:\\a.tif", "C:\\a.tif", 0, 0, 0, 0, 0, ""},
      {"#PRINT#|C:\\a.tif;2", "C:\\a.tif", 2, 0, 0, 0, 0, ""},
      {"#PRINT#|a.tif;1;1;0;1;1;Checked; by me", "a.tif", 1, 1, 0, 1, 1, "Checked; by me"},
      {"#PRINT#|a.tif;1;1;1;1;0;ignored", "a.tif", 1, 1, 1, 1, 0, ""},
      {"#PRINT#|a.tif;x;;7", "a.tif", 0, 0, 7, 0, 0, ""},
      {"#PRINT#|a.tif;4;1;1;1;1", "a.tif", 4, 1, 1, 1, 1, ""},
  };
  for (const PrintCase& c : cases) {
    DdeCommand cmd = ParseDdeCommand(c.command);
    // The print fields mean something only for this kind, so another kind ends the test here.
    ASSERT_EQ(cmd.kind, DdeKind::Print) << c.command;
    EXPECT_STREQ(cmd.print.path, c.path) << c.command;
    EXPECT_EQ(cmd.print.mode, c.mode) << c.command;
    EXPECT_EQ(cmd.print.scale, c.scale) << c.command;
    EXPECT_EQ(cmd.print.fileName, c.fileName) << c.command;
    EXPECT_EQ(cmd.print.time, c.time) << c.command;
    EXPECT_EQ(cmd.print.text, c.text) << c.command;
    EXPECT_STREQ(cmd.print.userText, c.userText) << c.command;
  }
}

TEST(DdeCommand, PendingNamesAreTakenFromTheFront) {
  CString list = "b.tif;c.tif";
  EXPECT_STREQ(TakeFirstPendingName(list), "b.tif");
  EXPECT_STREQ(list, "c.tif");
  EXPECT_STREQ(TakeFirstPendingName(list), "c.tif");
  EXPECT_STREQ(list, "");
  list = ";d.tif";
  // An empty name can come from the front of a list that still holds names, so an empty result
  // does not mean the list is used up; the list itself has to be looked at.
  EXPECT_STREQ(TakeFirstPendingName(list), "");
  EXPECT_STREQ(list, "d.tif");
}

// The names taken by position leave the list as it is and end where the names end, empty names
// and a list ending in ";" included.
TEST(DdeCommand, PendingNamesAreTakenByPosition) {
  const CString list = "b.tif;;c.dxf;";
  int at = 0;
  EXPECT_STREQ(TakePendingNameAt(list, &at), "b.tif");
  // "b.tif" fills positions 0 to 4 and its ";" is at 5, so the next name starts at 6.
  EXPECT_EQ(at, 6);
  EXPECT_STREQ(TakePendingNameAt(list, &at), "");
  EXPECT_STREQ(TakePendingNameAt(list, &at), "c.dxf");
  // The closing ";" is stepped over with the name before it, so the position is already the
  // length, 13, and no further empty name is due.
  EXPECT_EQ(at, list.GetLength());
  // Asking again at the end gives an empty name and leaves the position where it is, so a loop can
  // stop on the position.
  EXPECT_STREQ(TakePendingNameAt(list, &at), "");
  EXPECT_EQ(at, list.GetLength());
  EXPECT_STREQ(list, "b.tif;;c.dxf;");
  const CString one = "d.tif";
  at = 0;
  EXPECT_STREQ(TakePendingNameAt(one, &at), "d.tif");
  // With no ";" after the name the position stops at the length, 5, not one past it.
  EXPECT_EQ(at, one.GetLength());
}

struct PaperCase {
  const char* value;
  bool ok;
  int width, height;
  const char* name;
};

// The line is trimmed as a whole, not field by field, so the blank before " A4 portrait" stays,
// and commas after the second belong to the name. A width of 0 is accepted with or without a
// height, but a height of 0 beside a real width is refused. 70000 is refused too; it would not fit
// the 16-bit elements of a CWordArray.
TEST(PaperFormats, LinesAreTakenOnlyWhole) {
  static const PaperCase cases[] = {
      {"297,210,A4 landscape", true, 297, 210, "A4 landscape"},
      {"  210,297, A4 portrait  ", true, 210, 297, " A4 portrait"},
      {"841,1189,A0,wide", true, 841, 1189, "A0,wide"},
      {"297", false, 0, 0, ""},
      {"297,210", false, 0, 0, ""},
      {"297,210,", false, 0, 0, ""},
      {"0,0,Do not fit", true, 0, 0, "Do not fit"},
      {"0,210,Unfitted", true, 0, 210, "Unfitted"},
      {"297,0,Flat", false, 0, 0, ""},
      {"-5,210,Negative", false, 0, 0, ""},
      {"297,70000,Huge", false, 0, 0, ""},
      {"", false, 0, 0, ""},
  };
  for (const PaperCase& c : cases) {
    // Filled beforehand so that a refused line can be seen to leave the caller's name alone.
    PaperFormat f{"unchanged", 1, 1};
    EXPECT_EQ(ParsePaperFormat(c.value, f) != FALSE, c.ok) << c.value;
    if (c.ok) {
      EXPECT_EQ(f.width, c.width) << c.value;
      EXPECT_EQ(f.height, c.height) << c.value;
      EXPECT_STREQ(f.name, c.name) << c.value;
    } else {
      EXPECT_STREQ(f.name, "unchanged") << c.value;
    }
  }
}

// The sizes array holds two words for each name, width then height: format i is at 2 * i and 2 * i
// + 1, so the fourth format's 297 and 210 are at 6 and 7. Code that adds to one array must keep
// the other in step.
TEST(PaperFormats, BuiltInListAndParallelArrays) {
  int count = 0;
  const PaperFormat* f = BuiltInPaperFormats(count);
  ASSERT_EQ(count, 4);
  EXPECT_STREQ(f[0].name, "A1 (594 x 841 mm)");
  EXPECT_STREQ(f[3].name, "A4 (297 x 210 mm)");
  CStringArray names;
  CWordArray sizes;
  for (int i = 0; i < count; ++i) AppendPaperFormat(names, sizes, f[i]);
  ASSERT_EQ(names.GetSize(), 4);
  ASSERT_EQ(sizes.GetSize(), 8);
  EXPECT_EQ(sizes[0], 594);
  EXPECT_EQ(sizes[1], 841);
  EXPECT_EQ(sizes[6], 297);
  EXPECT_EQ(sizes[7], 210);
}

// Empty pieces are kept, so a list has one piece more than it has ";" and a lone ";" gives two. An
// empty or null list is the exception and gives no pieces.
TEST(PlainHelpers, FileListOfTheCommandLine) {
  std::vector<CString> pieces = SplitFileList("a.tif;;b.tif");
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_STREQ(pieces[0], "a.tif");
  EXPECT_STREQ(pieces[1], "");
  EXPECT_STREQ(pieces[2], "b.tif");
  pieces = SplitFileList(" \"a b.tif\" ");
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_STREQ(pieces[0], " \"a b.tif\" ");  // not trimmed
  EXPECT_TRUE(SplitFileList("").empty());
  EXPECT_TRUE(SplitFileList(nullptr).empty());
  EXPECT_EQ(SplitFileList(";").size(), 2u);
}

// The program's File Open filter names the formats it reads: a file of one of them that no reader
// takes is the program's to explain, not the quick viewer's.
TEST(PlainHelpers, FilterNamesTheExtensionsOfItsPatterns) {
  // Descriptions and patterns alternate between the "|" signs, and "||" ends the filter. The
  // upper-case "*.JPG" is there to be matched by a lower-case name.
  const char filter[] =
      "All files (*.*)|*.*|DWG - AutoCAD (*.dwg)|*.dwg|DXF - CAD (*.dxf)|*.dxf|Pictures (*.tif;*.JPG)|*.tif;*.JPG|"
      "SUN Raster (*.*)|*.*||";
  const struct {
    const char* path;
    bool named;
  } cases[] = {
      {"C:\\drawings\\noise.dwg", true},
      {"C:\\drawings\\EMPTY.DXF", true},     // without regard to case
      {"scan.jpg", true},                      // a pattern after a ";"
      {"scan.tif", true},
      {"C:\\drawings\\letter.doc", false},   // "*.*" names no extension
      {"C:\\drawings\\noise.dwg.bak", false},
      {"C:\\draw.dwg\\README", false},       // the folder's dot is not the file's
      {"C:\\drawings\\dwg", false},
      {"C:\\drawings\\trailing.", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FilterNamesExtension(filter, c.path), c.named) << c.path;
  // An empty or null filter, or a null path, names nothing and gives false.
  EXPECT_FALSE(FilterNamesExtension("", "a.dwg"));
  EXPECT_FALSE(FilterNamesExtension(nullptr, "a.dwg"));
  EXPECT_FALSE(FilterNamesExtension(filter, nullptr));
}

// The count is the number of line feeds plus one, so text ending in "\n" counts the empty line
// after it: "one\ntwo\n" gives 3. Empty and null text both count as one line.
TEST(PlainHelpers, CountLines) {
  EXPECT_EQ(CountLines(""), 1);
  EXPECT_EQ(CountLines("one"), 1);
  EXPECT_EQ(CountLines("one\ntwo\n"), 3);
  EXPECT_EQ(CountLines(nullptr), 1);
}

}  // namespace
