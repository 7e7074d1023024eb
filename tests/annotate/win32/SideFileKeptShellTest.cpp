// A side file that did not load whole, in the real Vellview.exe: a sheet whose side file holds
// eight lines and ends one byte short opens with the seven lines that were read whole; the user
// draws a line and saves; the side file as it was is kept beside it byte for byte, the message
// names the side file, the number of objects read and where the original now is, and the new
// side file holds the seven lines and the new one.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "AppTestSupport.h"
#include "ProgramDriver.h"

namespace {

using vvdrive::Bytes;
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

  ASSERT_TRUE(program_.Start(drawing + ";/T"));
  ASSERT_EQ(program_.ChildFrameCount(), 1) << "the drawing did not open";
  EXPECT_EQ(program_.Dialog("", 500), nullptr) << "opening asks nothing";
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

}  // namespace
