// The question a close asks about changed annotations, in the real Vellview.exe: it offers Yes,
// No and Cancel whatever the user closes (the document's window, File/Close, the program), and
// Cancel keeps the document open with its annotations, and the program running; No then closes.
#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "AppTestSupport.h"
#include "ProgramDriver.h"

namespace {

const UINT kFileClose = 0xE102;  // "&File/&Close"

enum class Way { Frame, FileClose, Exit };

struct Case {
  const char* name;
  Way way;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SaveQuestionShellTest : public vvdrive::AnnotatingTest<::testing::TestWithParam<Case>> {
 protected:
  void CloseTheWay(Way way) {
    switch (way) {
      case Way::Frame: PostMessageA(program_.FirstChildFrame(), WM_CLOSE, 0, 0); break;
      case Way::FileClose: vvdrive::Command(program_.Main(), kFileClose); break;
      case Way::Exit: PostMessageA(program_.Main(), WM_CLOSE, 0, 0); break;
    }
  }
};

TEST_P(SaveQuestionShellTest, CancelKeepsTheDocumentOpen) {
  const Case& c = GetParam();
  const std::string folder = vvapptest::MakeTempFolder("vv_save_question");
  const std::string drawing = folder + "sheet.tif", side = drawing + ".VLR";
  DeleteFileA(side.c_str());
  ASSERT_TRUE(vvapptest::WriteTiff(drawing, 64, 48, 255));
  ASSERT_TRUE(program_.Start(drawing + ";/T"));
  ASSERT_NO_FATAL_FAILURE(DrawLine());

  CloseTheWay(c.way);
  HWND box = program_.Message();
  ASSERT_NE(box, nullptr) << "no question";
  EXPECT_NE(vvdrive::MessageText(box).find("save changes?"), std::string::npos) << vvdrive::MessageText(box);
  for (int id : {IDYES, IDNO}) EXPECT_NE(GetDlgItem(box, id), nullptr) << "no button " << id;
  HWND cancel = GetDlgItem(box, IDCANCEL);
  ASSERT_NE(cancel, nullptr) << "the question has no Cancel";
  EXPECT_EQ("Cancel", vvdrive::Text(cancel));
  vvdrive::Press(box, IDCANCEL);
  ASSERT_TRUE(vvdrive::WaitGone(box));
  vvdrive::Settle(program_.Main());
  // Nothing more is asked, and the document stays, unsaved, in the running program.
  EXPECT_EQ(program_.Dialog("", 2000), nullptr) << "a second question after Cancel";
  EXPECT_TRUE(program_.Running());
  EXPECT_EQ(program_.ChildFrameCount(), 1) << "Cancel closed the document";
  EXPECT_FALSE(vvdrive::Exists(side)) << "Cancel saved the annotations";

  // No lets the annotations go, and the close goes on.
  CloseTheWay(c.way);
  EXPECT_NE(Answer(IDNO).find("save changes?"), std::string::npos);
  if (c.way == Way::Exit)
    EXPECT_TRUE(vvdrive::WaitUntil([this] { return !program_.Running(); })) << "the program did not end";
  else
    EXPECT_TRUE(vvdrive::WaitUntil([this] { return program_.ChildFrameCount() == 0; })) << "the document stayed";
  EXPECT_FALSE(vvdrive::Exists(side)) << "No saved the annotations";
  EXPECT_TRUE(program_.Close()) << "Vellview.exe did not end";
  DeleteFileA(drawing.c_str());
  RemoveDirectoryA(folder.c_str());
}

INSTANTIATE_TEST_SUITE_P(EveryClose, SaveQuestionShellTest,
                         ::testing::Values(Case{"TheDocumentsWindow", Way::Frame}, Case{"FileClose", Way::FileClose},
                                           Case{"TheProgramsExit", Way::Exit}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
