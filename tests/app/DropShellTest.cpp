// Files dropped on the real Vellview.exe running on a virtual desktop of Wine's, as the shell's
// drag and drop hands them over: a block of DROPFILES made with GlobalAlloc and posted with
// WM_DROPFILES to the main window. Wine posts the handle as it stands, so the program receives a
// handle made in another process (as it does from the desktop's own process when a file is
// dragged onto it): whatever that names in the program, the drop is said to be unreadable, the
// program stays, and the document open before it stays open. Again and again, with several
// names, wide names and a long name.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "ProgramDriver.h"

namespace {

TEST(DropShellTest, DropsFromAnotherProcessOnAVirtualDesktopLeaveTheProgramAndItsWork) {
  const std::string folder = vvapptest::MakeTempFolder("vv_drop_shell");
  const std::string open = folder + "open.tif", a = folder + "drop a.tif", b = folder + "drop-b.tif";
  const std::string longName = folder + std::string(MAX_PATH - 1 - folder.size() - 4, 'n') + ".tif";
  for (const std::string& f : {open, a, b, longName}) ASSERT_TRUE(vvapptest::WriteTiff(f, 16, 8, 100));
  const std::string ini = vvapptest::ProfilePath("Vellview");
  WritePrivateProfileStringA("Config", "UseQuickView", "0", ini.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());

  vvdrive::Program program;
  // The raw command line is a list of files: the splash window shows and goes by itself.
  ASSERT_TRUE(program.StartOnDesktop("vvdrop", open));
  for (int i = 0; i < 100 && program.ChildFrameCount() == 0; ++i) Sleep(100);
  ASSERT_EQ(program.ChildFrameCount(), 1) << vvdrive::Text(program.Main());
  struct Case {
    const char* name;
    std::vector<std::string> names;
    bool wide;
  } cases[] = {
      {"two files", {a, b}, false},
      {"wide names", {b, a}, true},
      {"a long name", {longName}, false},
  };
  // Each round posts blocks that the program finds at different handles of its own.
  for (int round = 0; round < 3; ++round) {
    for (const Case& c : cases) {
      HGLOBAL h = vvapptest::DropBlock(c.names, c.wide, sizeof(DROPFILES), true, POINT{200, 200});
      ASSERT_TRUE(PostMessageA(program.Main(), WM_DROPFILES, reinterpret_cast<WPARAM>(h), 0)) << c.name;
      HWND box = program.Dialog("", 30000);
      ASSERT_NE(box, nullptr) << c.name << ", round " << round << ": nothing said";
      EXPECT_EQ(vvdrive::MessageText(box), "The dropped files could not be read.") << c.name;
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      ASSERT_TRUE(vvdrive::WaitGone(box)) << c.name;
      vvdrive::Settle(program.Main());
      ASSERT_TRUE(program.Running()) << c.name << ", round " << round << ": the drop ended the program";
      EXPECT_EQ(program.ChildFrameCount(), 1) << c.name << ": the open document went";
      GlobalFree(h);
    }
  }
  EXPECT_TRUE(program.Close());
  for (const std::string& f : {open, a, b, longName}) DeleteFileA(f.c_str());
}

}  // namespace
