// Side files that cannot be taken as they are, in the real Vellview.exe. A sheet whose side file
// holds eight lines and ends one byte short opens with the seven lines that were read whole, and
// the user is told so at once; the user draws a line and saves; the side file as it was is kept
// beside it byte for byte, the message names the side file, the number of objects read and where
// the original now is, and the new side file holds the seven lines and the new one. A side file
// marked read-only is not replaced by a save, and the user is told. A damaged index of the
// annotation folder is kept aside and told, and the drawing finds its annotations again.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "ProgramDriver.h"

namespace {

using vvdrive::Bytes;

// The side files of a folder.
std::vector<std::string> SideFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "*.VLR").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do names.push_back(folder + found.cFileName);
  while (FindNextFileA(find, &found));
  FindClose(find);
  return names;
}
using vvdrive::ReadBytes;
using vvdrive::SideFile;
using vvdrive::WriteBytes;

class SideFileKeptShellTest : public vvdrive::AnnotatingTest<> {};

TEST_F(SideFileKeptShellTest, OriginalIsKeptAndTheUserTold) {
  const std::string folder = vvapptest::MakeTempFolder("vv_side_file_kept_test");
  const std::string drawing = folder + "sheet.tif", side = drawing + ".VLR", kept = side + ".original";
  DeleteFileA(side.c_str());
  DeleteFileA(kept.c_str());
  ASSERT_TRUE(vvapptest::WriteTiff(drawing, 64, 48, 255));
  const Bytes whole = SideFile("sheet.tif", 8);
  const Bytes damaged(whole.begin(), whole.end() - 1);
  ASSERT_TRUE(WriteBytes(side, damaged));

  ASSERT_TRUE(program_.Start(drawing + ";/T", false));
  // Told at open, while the user can still decide what to do.
  const std::string atOpen = Answer(IDOK);
  EXPECT_NE(atOpen.find(side), std::string::npos) << atOpen;
  EXPECT_NE(atOpen.find(": 7 annotation objects were read"), std::string::npos) << atOpen;
  ASSERT_TRUE(program_.WaitMain());
  ASSERT_EQ(program_.ChildFrameCount(), 1) << "the drawing did not open";
  EXPECT_EQ(program_.Dialog("", 500), nullptr) << "told once";
  ASSERT_NO_FATAL_FAILURE(DrawLine());

  vvdrive::Command(program_.Main(), kSaveAnnotations);
  HWND box = program_.Dialog("");
  ASSERT_NE(box, nullptr) << "the save told nothing";
  const std::string text = vvdrive::MessageText(box);
  vvdrive::Press(box, IDOK);
  EXPECT_TRUE(vvdrive::WaitGone(box));
  vvdrive::Settle(program_.Main());
  EXPECT_NE(text.find(side), std::string::npos) << text;
  EXPECT_NE(text.find(": 7 annotation objects were read"), std::string::npos) << text;
  EXPECT_NE(text.find(kept), std::string::npos) << text;

  EXPECT_EQ(ReadBytes(kept), damaged) << "the side file as it was is kept";
  // The seven lines read and the one drawn: as long as the eight lines of the whole file.
  const Bytes saved = ReadBytes(side);
  EXPECT_EQ(saved.size(), whole.size());
  EXPECT_TRUE(saved.size() > 4 && std::string(saved.begin(), saved.begin() + 4) == "VVX3");

  // Saved: the close asks nothing more and keeps no second copy.
  // A message sent to the program is handled before one posted to it, so the close is waited for.
  HWND frame = program_.FirstChildFrame();
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_TRUE(vvdrive::WaitGone(frame, 20000)) << "the close asked something or did not close";
  EXPECT_EQ(program_.ChildFrameCount(), 0);
  EXPECT_EQ(GetFileAttributesA((side + ".original-2").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(program_.Close()) << "Vellview.exe did not end";
  DeleteFileA(side.c_str());
  DeleteFileA(kept.c_str());
  DeleteFileA(drawing.c_str());
  RemoveDirectoryA(folder.c_str());
}

// Root replaces a read-only file as any other: the program looks at the mark itself. The save
// is refused with a word, the file stays as it was, the close keeps the document open with its
// work, and once the mark is gone the save goes through.
TEST_F(SideFileKeptShellTest, ReadOnlySideFileIsNotReplaced) {
  const std::string folder = vvapptest::MakeTempFolder("vv_side_file_read_only_test");
  const std::string drawing = folder + "sheet.tif", side = drawing + ".VLR";
  SetFileAttributesA(side.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(side.c_str());
  ASSERT_TRUE(vvapptest::WriteTiff(drawing, 64, 48, 255));
  const Bytes three = SideFile("sheet.tif", 3);
  ASSERT_TRUE(WriteBytes(side, three));
  ASSERT_TRUE(SetFileAttributesA(side.c_str(), FILE_ATTRIBUTE_READONLY));

  ASSERT_TRUE(program_.Start(drawing + ";/T"));
  ASSERT_EQ(program_.ChildFrameCount(), 1);
  ASSERT_NO_FATAL_FAILURE(DrawLine());
  vvdrive::Command(program_.Main(), kSaveAnnotations);
  std::string text = Answer(IDOK);
  EXPECT_NE(text.find("read-only"), std::string::npos) << text;
  EXPECT_NE(text.find(side), std::string::npos) << text;
  EXPECT_EQ(ReadBytes(side), three) << "the read-only side file was replaced";
  EXPECT_NE(GetFileAttributesA(side.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);

  // Closing asks, and Yes meets the same refusal: the document stays, with its line.
  HWND frame = program_.FirstChildFrame();
  PostMessageA(frame, WM_CLOSE, 0, 0);
  Answer(IDYES);
  text = Answer(IDOK);
  EXPECT_NE(text.find("read-only"), std::string::npos) << text;
  EXPECT_EQ(program_.ChildFrameCount(), 1) << "the document closed and its line was lost";
  EXPECT_EQ(ReadBytes(side), three);

  SetFileAttributesA(side.c_str(), FILE_ATTRIBUTE_NORMAL);
  vvdrive::SendCommand(program_.Main(), kSaveAnnotations);
  EXPECT_EQ(ReadBytes(side).size(), SideFile("sheet.tif", 4).size()) << "the three lines and the new one";
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_TRUE(vvdrive::WaitGone(frame, 20000));
  EXPECT_TRUE(program_.Close());
  DeleteFileA(side.c_str());
  DeleteFileA(drawing.c_str());
  RemoveDirectoryA(folder.c_str());
}

// The annotation folder's index cut by five bytes: the drawing's only entry is gone. The next open
// tells that the index was damaged and kept aside, and that the drawing's side file was found
// again; the line drawn before is there; the open after that tells nothing.
TEST_F(SideFileKeptShellTest, DamagedIndexIsToldAndLosesNoSideFile) {
  const std::string folder = vvapptest::MakeTempFolder("vv_index_damaged_test");
  const std::string redlines = vvapptest::MakeTempFolder("vv_index_damaged_redlines");
  const std::string drawing = folder + "sheet.tif", index = redlines + "VLRFile.idx", kept = index + ".original";
  DeleteFileA(index.c_str());
  DeleteFileA(kept.c_str());
  ASSERT_TRUE(vvapptest::WriteTiff(drawing, 64, 48, 255));
  const std::string ini = vvapptest::ProfilePath("Vellview");
  WritePrivateProfileStringA("Config", "UseRedlineDir", "1", ini.c_str());
  WritePrivateProfileStringA("Config", "RedlineDir", redlines.c_str(), ini.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());

  ASSERT_TRUE(program_.Start(drawing + ";/T"));
  ASSERT_NO_FATAL_FAILURE(DrawLine());
  vvdrive::SendCommand(program_.Main(), kSaveAnnotations);
  ASSERT_TRUE(program_.Close());
  const std::vector<std::string> sides = SideFilesIn(redlines);
  ASSERT_EQ(sides.size(), 1u);
  const Bytes line = ReadBytes(sides[0]);
  Bytes bytes = ReadBytes(index);
  ASSERT_GT(bytes.size(), 5u);
  bytes.resize(bytes.size() - 5);
  ASSERT_TRUE(WriteBytes(index, bytes));

  ASSERT_TRUE(program_.Start(drawing + ";/T", false));
  const std::string text = Answer(IDOK);
  EXPECT_NE(text.find(index), std::string::npos) << text;
  EXPECT_NE(text.find(kept), std::string::npos) << text;
  EXPECT_NE(text.find("found again"), std::string::npos) << text;
  ASSERT_TRUE(program_.WaitMain());
  EXPECT_EQ(ReadBytes(kept), bytes) << "the damaged index as it was";
  // The line was read back: a save writes it again into the same side file, and no other.
  vvdrive::SendCommand(program_.Main(), kSaveAnnotations);
  EXPECT_EQ(SideFilesIn(redlines), sides);
  EXPECT_EQ(ReadBytes(sides[0]), line);
  ASSERT_TRUE(program_.Close());

  ASSERT_TRUE(program_.Start(drawing + ";/T", false));
  EXPECT_EQ(program_.Dialog("", 3000), nullptr) << "told again";
  ASSERT_TRUE(program_.WaitMain());
  ASSERT_TRUE(program_.Close());
  for (const std::string& name : {index, kept, drawing}) DeleteFileA(name.c_str());
  for (const std::string& name : SideFilesIn(redlines)) DeleteFileA(name.c_str());
  RemoveDirectoryA(redlines.c_str());
  RemoveDirectoryA(folder.c_str());
}

}  // namespace
