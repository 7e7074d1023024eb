// Start-up failures and their messages, in a program that carries the program's resources but
// not the toolkit's data: OLE that cannot start, a main frame without its resources, and the
// toolkit without its shape fonts each end the start with their own message, which says why when
// the reason is known and names the files of the command line that were therefore not opened.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "VLRApp.h"
#include "WinTestSupport.h"
#include "vector/ToolkitSession.h"

namespace {

class StartFailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vvtest::MessageBoxes::Install();
    // Two files handed over, between them a piece that names none (never opened, never named).
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    char full[MAX_PATH];
    GetLongPathNameA(tmp, full, sizeof full);
    plan_ = std::string(full) + "vv_startfail_plan.dxf";
    sheet_ = std::string(full) + "vv_startfail_sheet.tif";
    for (const std::string& path : {plan_, sheet_}) {
      FILE* f = fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      fputs("0\nEOF\n", f);
      fclose(f);
    }
    cmdLine_ = "/T;" + plan_ + ";" + std::string(full) + "vv_startfail_none.dwg;" + sheet_;
  }
  void TearDown() override {
    DeleteFileA(plan_.c_str());
    DeleteFileA(sheet_.c_str());
    if (app_) {
      if (app_->m_pMainWnd && app_->m_pMainWnd->m_hWnd) app_->m_pMainWnd->DestroyWindow();
      app_->m_pMainWnd = nullptr;
      vvtest::Pump(10);
      delete app_;
    }
  }
  BOOL Start() {
    app_ = new CVLRApp;
    EXPECT_TRUE(AfxWinInit(GetModuleHandleA(nullptr), nullptr, &cmdLine_[0], SW_SHOWNORMAL));
    return app_->InitInstance();
  }
  const std::vector<std::string>& Messages() const { return vvtest::MessageBoxes::Get().texts; }
  // The end of every start failure's message.
  std::string NotOpened() const { return "\n\nThese files were not opened:\n" + plan_ + "\n" + sheet_; }

  std::string plan_, sheet_;
  std::string cmdLine_;
  CVLRApp* app_ = nullptr;
};

TEST_F(StartFailTest, OleThatCannotStart) {
  // A thread already in the multithreaded apartment cannot take OLE's single-threaded one.
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  EXPECT_FALSE(Start());
  CoUninitialize();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0],
            "OLE initialization failed.  Make sure that the OLE libraries are the correct version." + NotOpened());
  EXPECT_EQ(app_->m_pMainWnd, nullptr);
}

TEST_F(StartFailTest, AMainFrameWithoutItsResources) {
  HINSTANCE own = AfxGetResourceHandle();
  AfxSetResourceHandle(GetModuleHandleA("kernel32.dll"));
  EXPECT_FALSE(Start());
  AfxSetResourceHandle(own);
  ASSERT_EQ(Messages().size(), 1u);
  const std::string& text = Messages()[0];
  EXPECT_EQ(text.rfind("Can not load mainframe", 0), 0u) << text;
  ASSERT_GE(text.size(), NotOpened().size());
  EXPECT_EQ(text.substr(text.size() - NotOpened().size()), NotOpened()) << text;
  EXPECT_EQ(app_->m_pMainWnd, nullptr);
  EXPECT_EQ(app_->m_pConfig, nullptr);
}

TEST_F(StartFailTest, TheToolkitWithoutItsFonts) {
  EXPECT_FALSE(Start());
  ASSERT_EQ(Messages().size(), 1u);
  const std::string& text = Messages()[0];
  // Why: the font the program should carry is not in it.
  const std::string why = "Can not init DWG/DXF reader\n\nThe shape font 102 carried by the program could not be read: ";
  EXPECT_EQ(text.rfind(why, 0), 0u) << text;
  ASSERT_GE(text.size(), why.size() + NotOpened().size()) << text;
  EXPECT_EQ(text.substr(text.size() - NotOpened().size()), NotOpened()) << text;
  EXPECT_FALSE(GetToolkitSession().IsCoreStarted());
  // The frame was made before the toolkit was asked; the settings were not read.
  EXPECT_NE(app_->m_pMainWnd, nullptr);
  EXPECT_EQ(app_->m_pConfig, nullptr);
}

}  // namespace

TEST_F(StartFailTest, AFailureNoBoxCanShowGoesToStandardError) {
  // A message box that cannot be made answers 0; the reason and the files must still be told.
  char tmp[MAX_PATH];
  GetTempPathA(sizeof tmp, tmp);
  const std::string errPath = std::string(tmp) + "vv_startfail_stderr.txt";
  HANDLE file = CreateFileA(errPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE own = GetStdHandle(STD_ERROR_HANDLE);
  SetStdHandle(STD_ERROR_HANDLE, file);
  vvtest::MessageBoxes::Get().answers.push_back(0);
  HINSTANCE res = AfxGetResourceHandle();
  AfxSetResourceHandle(GetModuleHandleA("kernel32.dll"));
  EXPECT_FALSE(Start());
  AfxSetResourceHandle(res);
  SetStdHandle(STD_ERROR_HANDLE, own);
  std::string written(4096, '\0');
  DWORD n = 0;
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  ReadFile(file, &written[0], static_cast<DWORD>(written.size()), &n, nullptr);
  CloseHandle(file);
  DeleteFileA(errPath.c_str());
  written.resize(n);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(written.rfind("Vellview: Can not load mainframe", 0), 0u) << written;
  EXPECT_NE(written.find(NotOpened()), std::string::npos) << written;
}
