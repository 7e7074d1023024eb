// Annotations whose side file cannot be written, in the real Vellview.exe: a line drawn on a
// sheet, then the toolbar's save, the document's close and the program's end, each answered with
// the side file's path and the system's reason, and the document kept open with its line. Once
// the folder takes files again the close writes the side file. Three folders: one where a folder
// stands in the side file's place, one that takes no new file and one on a full disk (the last
// two made by side_file_folders.sh, which runs this program).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "AppTestSupport.h"
#include "ProgramDriver.h"

namespace {

enum class Obstacle { FolderInPlace, ReadOnlyFolder, FullDisk };

struct Case {
  const char* what;
  Obstacle obstacle;
  const char* folderVariable;  // set by side_file_folders.sh; null: a folder of the test's own
  const char* drawing;
  const char* reason;          // a word of the system's reason; empty: any reason
};

const Case kCases[] = {
    {"a folder stands in the side file's place", Obstacle::FolderInPlace, nullptr, "blocked.tif", ""},
    {"the folder takes no new file", Obstacle::ReadOnlyFolder, "VV_READONLY_DIR", "locked.bmp", "ccess"},
    {"the disk is full", Obstacle::FullDisk, "VV_FULL_DIR", "crowded.bmp", "full"},
};

class SideFileShellTest : public vvdrive::AnnotatingTest<::testing::TestWithParam<Case>> {};

TEST_P(SideFileShellTest, FailureIsToldAndTheDocumentStaysOpen) {
  const Case& c = GetParam();
  std::string folder;
  if (c.folderVariable) {
    const char* given = std::getenv(c.folderVariable);
    if (!given || !*given) GTEST_SKIP() << c.folderVariable << " is not set (side_file_folders.sh runs as root)";
    folder = std::string(given) + "\\";
  } else {
    folder = vvapptest::MakeTempFolder("vv_side_file_test");
  }
  const std::string drawing = folder + c.drawing, side = drawing + ".VLR";
  if (c.obstacle == Obstacle::FolderInPlace) {
    ASSERT_TRUE(vvapptest::WriteTiff(drawing, 64, 48, 255));
    RemoveDirectoryA(side.c_str());
    DeleteFileA(side.c_str());
    ASSERT_TRUE(CreateDirectoryA(side.c_str(), nullptr));
  }

  ASSERT_TRUE(program_.Start(drawing + ";/T"));
  ASSERT_EQ(program_.ChildFrameCount(), 1) << "the drawing did not open";
  ASSERT_NO_FATAL_FAILURE(DrawLine());

  // The toolbar's save: no question, the failure with the path and the reason.
  vvdrive::Command(program_.Main(), kSaveAnnotations);
  std::string text = Answer(IDOK);
  EXPECT_NE(text.find(side), std::string::npos) << text;
  EXPECT_NE(text.find(c.reason), std::string::npos) << text;
  // The reason follows the sentence with the path, in a paragraph of its own.
  const size_t reason = text.find("\n\n");
  ASSERT_NE(reason, std::string::npos) << text;
  EXPECT_GT(text.size(), reason + 4) << "no reason given: " << text;

  // Closing the document: the question, then the failure, and the document is still there.
  PostMessageA(program_.FirstChildFrame(), WM_CLOSE, 0, 0);
  text = Answer(IDYES);
  EXPECT_NE(text.find("has been changed, save changes?"), std::string::npos) << text;
  text = Answer(IDOK);
  EXPECT_NE(text.find(side), std::string::npos) << text;
  EXPECT_NE(text.find(c.reason), std::string::npos) << text;
  EXPECT_NE(text.find("stays open"), std::string::npos) << text;
  EXPECT_EQ(program_.ChildFrameCount(), 1) << "the document was closed with its annotations";

  // Ending the program: the same, and the program keeps running with the document.
  PostMessageA(program_.Main(), WM_CLOSE, 0, 0);
  EXPECT_NE(Answer(IDYES).find("save changes?"), std::string::npos);
  EXPECT_NE(Answer(IDOK).find("stays open"), std::string::npos);
  EXPECT_TRUE(program_.Running()) << "the program ended and lost the annotations";
  EXPECT_TRUE(IsWindowVisible(program_.Main()));
  EXPECT_EQ(program_.ChildFrameCount(), 1);

  // With the obstacle gone, the close writes the side file. A folder that takes no file stays
  // so (only root outside the program can lift it): there the user answers No.
  bool freed = true;
  if (c.obstacle == Obstacle::FolderInPlace) freed = RemoveDirectoryA(side.c_str()) != 0;
  else if (c.obstacle == Obstacle::FullDisk) freed = DeleteFileA((folder + "filler").c_str()) != 0;
  else freed = false;
  PostMessageA(program_.FirstChildFrame(), WM_CLOSE, 0, 0);
  EXPECT_NE(Answer(freed ? IDYES : IDNO).find("save changes?"), std::string::npos);
  EXPECT_TRUE(vvdrive::WaitUntil([this] { return program_.ChildFrameCount() == 0; }))
      << program_.ChildFrameCount() << " documents left open";
  if (freed) {
    FILE* f = fopen(side.c_str(), "rb");
    ASSERT_NE(f, nullptr) << side << " was not written";
    char magic[5] = {};
    EXPECT_EQ(fread(magic, 1, 5, f), 5u);
    fclose(f);
    EXPECT_EQ(std::string(magic, 4), "VVX3");
    DeleteFileA(side.c_str());
  }
  EXPECT_TRUE(program_.Close()) << "Vellview.exe did not end";
  if (c.obstacle == Obstacle::FolderInPlace) {
    DeleteFileA(drawing.c_str());
    RemoveDirectoryA(folder.c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, SideFileShellTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           switch (i.param.obstacle) {
                             case Obstacle::FolderInPlace: return std::string("FolderInPlace");
                             case Obstacle::ReadOnlyFolder: return std::string("ReadOnlyFolder");
                             default: return std::string("FullDisk");
                           }
                         });

}  // namespace
