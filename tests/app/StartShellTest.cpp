// The real Vellview.exe whose start fails, as the shell starts it on files: the toolkit cannot
// write its shape fonts because the temporary folder is not there. The program must not end
// without a word: it says what failed, why, and which of the files it was handed it did not open.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "ProgramDriver.h"

namespace {

class StartShellTest : public vvdrive::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    for (const char* name : {"TMP", "TEMP"}) {
      char value[MAX_PATH] = "";
      GetEnvironmentVariableA(name, value, sizeof value);
      saved_.push_back(value);
    }
  }
  void TearDown() override {
    // The program's dialog is answered by the test; one still up ends with the program.
    program_.Kill();
    SetEnvironmentVariableA("TMP", saved_[0].c_str());
    SetEnvironmentVariableA("TEMP", saved_[1].c_str());
    ProgramTest::TearDown();
  }
  // The program started with its temporary folder there.
  static void SetTempFolder(const std::string& dir) {
    SetEnvironmentVariableA("TMP", dir.c_str());
    SetEnvironmentVariableA("TEMP", dir.c_str());
  }

  std::vector<std::string> saved_;
};

TEST_F(StartShellTest, AToolkitThatCannotWriteItsFontsSaysWhyAndNamesTheFilesNotOpened) {
  const std::string dir = vvapptest::MakeTempFolder("vv_start_shell");
  const std::string plan = dir + "plan.dxf", sheet = dir + "sheet.tif";
  for (const std::string& path : {plan, sheet}) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("0\nEOF\n", f);
    fclose(f);
  }
  const std::string gone = dir + "gone\\";  // never made
  SetTempFolder(gone);
  // As the shell hands over a list: two files and a piece that names none.
  ASSERT_TRUE(program_.Start(plan + ";" + dir + "nothing.dwg;" + sheet, false));
  HWND box = program_.Message(60000);
  ASSERT_NE(box, nullptr) << "the start ended without a word";
  const std::string text = vvdrive::MessageText(box);
  EXPECT_EQ(text.rfind("Can not init DWG/DXF reader\n\n", 0), 0u) << text;
  // Why: the font file it could not make, and where (the folder that is not there).
  EXPECT_NE(text.find("The shape font 102 could not be written"), std::string::npos) << text;
  EXPECT_NE(text.find(gone), std::string::npos) << text;
  // What it leaves undone: each file handed over, and only those.
  EXPECT_NE(text.find("These files were not opened:\n" + plan + "\n" + sheet), std::string::npos) << text;
  EXPECT_EQ(text.find("nothing.dwg"), std::string::npos) << text;
  vvdrive::Press(box, IDOK);
  for (const DWORD start = GetTickCount(); program_.Running() && GetTickCount() - start < 30000;) Sleep(100);
  EXPECT_FALSE(program_.Running()) << "the program went on after its start failed";
  DeleteFileA(plan.c_str());
  DeleteFileA(sheet.c_str());
  RemoveDirectoryA(dir.c_str());
}

}  // namespace
