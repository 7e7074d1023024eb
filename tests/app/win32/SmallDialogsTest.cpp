// The small dialogs and controls of the application shell under Wine, driven by timer steps while
// the system runs their dialogs: the text entry dialog, the folder picker with the shell's folder
// browser and the old-style folder chooser, the file-name picker in both dialog styles with its
// replace question, the program's file dialog's record, and reading the registry.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <shlobj.h>

#include "AboutDlg.h"
#include "EnterText.h"
#include "FileDialogEx.h"
#include "GetFilenameControl.h"
#include "GetFolderControl.h"
#include "Helpers.h"
#include "resource.h"
#include "tests/framework/win32/WinTestSupport.h"

namespace {

// InitInstance opens no window here; the dialogs get their owner from the fixture's host_ instead.
class CTestApp : public CWinApp {
 public:
  BOOL InitInstance() override { return TRUE; }
};

// Texts of the message boxes asked for so far, oldest first; a null text is kept as an empty one.
std::vector<std::string> g_boxes;
// Replies for the coming message boxes, used from the front.
std::vector<int> g_answers;

// Stands in for the message box, so nothing waits for a person. Each call uses up one answer: with
// {IDNO, IDYES} the first box gets No, the second Yes, and a third would get IDOK.
int RecordMessageBox(LPCSTR text, UINT, UINT) {
  g_boxes.push_back(text ? text : "");
  if (g_answers.empty()) return IDOK;
  int a = g_answers.front();
  g_answers.erase(g_answers.begin());
  return a;
}

// Timer steps against a dialog the system runs, 100 ms apart. A step that returns false is
// tried again at the next tick (the dialog may not stand yet); after 20 s every dialog still
// open is cancelled, so a failing test ends instead of hanging.
std::vector<std::function<bool()>> g_steps;
// Index of the step to run next; once it equals the number of steps, ticks only count towards the
// time limit.
size_t g_next = 0;
int g_ticks = 0;
HWND FindDialog();
// The timer has no window, so the message loop running on this thread calls this, which is the
// loop of the dialog under test. g_next moves on only after a step has returned true: a step that
// ran a message loop of its own would be entered again at the next tick.
void CALLBACK StepTimer(HWND, UINT, UINT_PTR, DWORD) {
  // 200 ticks of 100 ms make the 20 s. Each later tick cancels one dialog, so nested ones close
  // one after another.
  if (++g_ticks > 200) {
    if (HWND d = FindDialog()) PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  if (g_next < g_steps.size() && g_steps[g_next]()) ++g_next;
}

// `run` must block in a message loop until its dialog ends, or the steps never get a turn. Steps
// not reached by then are dropped. The closures stay in g_steps and refer to the caller's locals,
// so the timer has to be gone before this returns.
void RunWithSteps(const std::function<void()>& run, std::vector<std::function<bool()>> steps) {
  g_steps = std::move(steps);
  g_next = 0;
  g_ticks = 0;
  // Without a window the system picks the timer's id, and KillTimer needs that returned value.
  UINT_PTR timer = SetTimer(nullptr, 0, 100, &StepTimer);
  run();
  KillTimer(nullptr, timer);
}

// The newest visible dialog window of this thread other than the given ones.
HWND g_exclude1 = nullptr, g_exclude2 = nullptr;
// Null when no such dialog is up, which the steps take as "try again at the next tick".
HWND FindDialog() {
  struct Search {
    HWND found = nullptr;
  } search;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM lp) -> BOOL {
        char cls[16] = "";
        GetClassNameA(h, cls, sizeof cls);
        // "#32770" is the system's window class for dialogs. A test's own page can be such a
        // window too, hence the excluded handles.
        if (IsWindowVisible(h) && strcmp(cls, "#32770") == 0 && h != g_exclude1 && h != g_exclude2) {
          reinterpret_cast<Search*>(lp)->found = h;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Works for controls as well as for titles, as they belong to this process. Text beyond MAX_PATH -
// 1 characters is cut.
std::string WindowText(HWND h) {
  char text[MAX_PATH] = "";
  GetWindowTextA(h, text, sizeof text);
  return text;
}

// Makes the folder under the temporary path, which already ends in a backslash. A folder left by
// an earlier run is used again, since the result of the creation is not looked at.
std::string TempFolder(const char* name) {
  char tmp[MAX_PATH];
  GetTempPathA(sizeof tmp, tmp);
  std::string dir = std::string(tmp) + name;
  CreateDirectoryA(dir.c_str(), nullptr);
  char full[MAX_PATH];
  // The temporary path may contain short 8.3 names, while the tests compare with what the dialogs
  // give back. The lookup needs an existing folder, so it comes after the creation.
  GetLongPathNameA(dir.c_str(), full, sizeof full);
  return full;
}

// The hyperlink page's template holds a read-only edit control: the pickers' host.
class CPickerPage : public CDialog {
 public:
  CPickerPage() : CDialog(IDD_HLINK_PAGE) {}
  // Runs at the dialog's start and again at each UpdateData, so the exchange has to cope with a
  // picker that is already attached.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_FolderControl(pDX, IDC_HLINK_ADDRESS, m_folder, m_dwFolderFlags, "Select folder");
  }
  CGetFolderControl m_folder;
  DWORD m_dwFolderFlags = 0;
};

// The text entry template's edit control is writable: no picker can be made of it.
class CWritableHost : public CDialog {
 public:
  CWritableHost() : CDialog(IDD_ENTERTEXT) {}
  void DoDataExchange(CDataExchange* pDX) override { DDX_FolderControl(pDX, IDC_ENTER_TEXT, m_folder, 0, ""); }
  CGetFolderControl m_folder;
};

// Gives each test an empty record of message boxes, the hook in place and a visible owner window.
// app_ is a member, so the application object exists before SetUp initializes the framework, and
// it outlives host_, which is declared after it.
class SmallDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_boxes.clear();
    g_answers.clear();
    // Set before the framework starts, so that a message from the start-up is recorded too.
    AfxSetMessageBoxHook(&RecordMessageBox);
    ASSERT_TRUE(AfxWinInit(GetModuleHandleA(nullptr), nullptr, cmdLine_, SW_SHOWNORMAL));
    ASSERT_TRUE(host_.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 0, 0, 500, 200, nullptr,
                               nullptr));
    g_exclude1 = g_exclude2 = nullptr;
  }
  void TearDown() override {
    host_.DestroyWindow();
    AfxSetMessageBoxHook(nullptr);
  }

  // An array and not a literal, because the framework takes a writable command line.
  char cmdLine_[1] = "";
  CTestApp app_;
  CWnd host_;
};

// One step presses OK twice: first on blanks, which must leave the dialog open with the focus in
// the edit, then on a padded name, which must come back trimmed.
TEST_F(SmallDialogsTest, EnterTextKeepsABlankTextAndTrimsTheRest) {
  CEnterText dlg;
  dlg.m_strCaption = "Name of the layer setting";
  dlg.m_strText = "proposal";
  dlg.m_nMaxLength = 12;
  std::string caption, shown;
  LRESULT limit = 0;
  bool openAfterBlank = false;
  HWND focusAfterBlank = nullptr, edit = nullptr;
  INT_PTR result = IDCANCEL;
  RunWithSteps([&] { result = dlg.DoModal(); },
               {[&] {
                  // The handle exists before the dialog is shown, so the step also waits for it to
                  // be visible.
                  if (!dlg.m_hWnd || !IsWindowVisible(dlg.m_hWnd)) return false;
                  caption = WindowText(GetDlgItem(dlg.m_hWnd, IDC_ENTER_CAPTION));
                  edit = GetDlgItem(dlg.m_hWnd, IDC_ENTER_TEXT);
                  shown = WindowText(edit);
                  limit = SendMessageA(edit, EM_GETLIMITTEXT, 0, 0);
                  SetWindowTextA(edit, "  \t ");
                  // Sent, not posted: the handler of OK has finished when this returns, so the
                  // next lines see its outcome.
                  SendMessageA(dlg.m_hWnd, WM_COMMAND, IDOK, 0);
                  openAfterBlank = IsWindow(dlg.m_hWnd) && IsWindowVisible(dlg.m_hWnd);
                  focusAfterBlank = vvtest::FocusIn(dlg.m_hWnd);
                  SetWindowTextA(edit, "  new name  ");
                  SendMessageA(dlg.m_hWnd, WM_COMMAND, IDOK, 0);
                  return true;
                },
                [&] {
                  // Reached only if the second OK left the dialog open; the result is then
                  // IDCANCEL and the test fails without waiting for the time limit.
                  if (dlg.m_hWnd) dlg.EndDialog(IDCANCEL);
                  return true;
                }});
  EXPECT_EQ(caption, "Name of the layer setting");
  EXPECT_EQ(shown, "proposal");
  EXPECT_EQ(limit, 12);
  EXPECT_TRUE(openAfterBlank);
  EXPECT_EQ(focusAfterBlank, edit);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dlg.m_strText, "new name");
  EXPECT_TRUE(g_boxes.empty());
}

// Covers a refused edit control first, then the place and look of the button, then the browser
// cancelled and taken.
TEST_F(SmallDialogsTest, FolderPickerGetsItsButtonAndKeepsItsTextWhenCancelled) {
  CWritableHost writable;
  // The dialog's first exchange, at its start, fails with the framework's message.
  ASSERT_TRUE(writable.Create(IDD_ENTERTEXT, &host_));
  // The whole list is compared, so a second message would fail the test as well.
  EXPECT_EQ(g_boxes, std::vector<std::string>{"Unsupported operation was attempted."});
  EXPECT_EQ(writable.m_folder.m_hWnd, nullptr);
  writable.DestroyWindow();

  CPickerPage page;
  ASSERT_TRUE(page.Create(IDD_HLINK_PAGE, &host_));
  ASSERT_NE(page.m_folder.m_hWnd, nullptr);
  EXPECT_EQ(page.m_folder.m_strTitle, "Select folder");
  // The button: right of the edit, as high, a quarter as wide, "..." in the page's font.
  HWND button = page.m_folder.m_button.m_hWnd;
  ASSERT_NE(button, nullptr);
  RECT e, b;
  GetWindowRect(page.m_folder.m_hWnd, &e);
  GetWindowRect(button, &b);
  EXPECT_EQ(b.left, e.right);
  EXPECT_EQ(b.top, e.top);
  EXPECT_EQ(b.bottom, e.bottom);
  // Whole-number division: an edit 203 pixels wide gets a button of 50.
  EXPECT_EQ(b.right - b.left, (e.right - e.left) / 4);
  EXPECT_EQ(WindowText(button), "...");
  EXPECT_EQ(SendMessageA(button, WM_GETFONT, 0, 0), SendMessageA(page.m_hWnd, WM_GETFONT, 0, 0));
  // A second exchange leaves the picker as it is.
  ASSERT_TRUE(page.UpdateData(FALSE));
  EXPECT_EQ(page.m_folder.m_button.m_hWnd, button);

  const std::string start = TempFolder("vv_folder_start");
  SetWindowTextA(page.m_folder.m_hWnd, start.c_str());
  // Without this the step could take the page itself for the folder browser.
  g_exclude1 = page.m_hWnd;
  std::string browserTitle;
  // BM_CLICK is sent, so it returns only when the browser opened by the click has closed; that is
  // the blocking RunWithSteps relies on.
  RunWithSteps([&] { SendMessageA(button, BM_CLICK, 0, 0); },
               {[&] {
                  HWND browser = FindDialog();
                  if (!browser) return false;
                  browserTitle = WindowText(browser);
                  // Posted, so the step returns first and the browser closes from its own message
                  // loop.
                  PostMessageA(browser, WM_COMMAND, IDCANCEL, 0);
                  return true;
                }});
  EXPECT_FALSE(browserTitle.empty()) << "the folder browser did not show";
  EXPECT_EQ(WindowText(page.m_folder.m_hWnd), start);

  // Taken, the browser gives the folder it started at.
  SetWindowTextA(page.m_folder.m_hWnd, start.c_str());
  RunWithSteps([&] { SendMessageA(button, BM_CLICK, 0, 0); },
               {[&] {
                  HWND browser = FindDialog();
                  if (!browser) return false;
                  PostMessageA(browser, WM_COMMAND, IDOK, 0);
                  return true;
                }});
  // Paths are compared without regard to case, as Windows treats them.
  EXPECT_EQ(_stricmp(WindowText(page.m_folder.m_hWnd).c_str(), start.c_str()), 0)
      << WindowText(page.m_folder.m_hWnd);
  page.DestroyWindow();
}

// Runs the chooser twice, taken and then cancelled. The controls are looked at inside the step,
// because they are gone once the call returns.
TEST_F(SmallDialogsTest, OldStyleFolderChooserShowsOnlyFoldersAndGivesTheFolder) {
  const std::string start = TempFolder("vv_folder_old");
  CString path = start.c_str();
  bool fileListHidden = false, typesHidden = false;
  std::string name;
  BOOL chosen = FALSE;
  RunWithSteps([&] { chosen = ChooseFolder(path, &host_, kChooseFolderOldStyle, "Select folder"); },
               {[&] {
                  HWND dlg = FindDialog();
                  if (!dlg) return false;
                  fileListHidden = !IsWindowVisible(GetDlgItem(dlg, 0x460));
                  typesHidden = !IsWindowVisible(GetDlgItem(dlg, 0x470));
                  name = WindowText(GetDlgItem(dlg, 0x480));
                  PostMessageA(dlg, WM_COMMAND, IDOK, 0);
                  return true;
                }});
  EXPECT_TRUE(fileListHidden);
  EXPECT_TRUE(typesHidden);
  // The name box holds this filler when OK is pressed; the path checked below is the folder alone,
  // without it.
  EXPECT_EQ(name, "Junk");
  EXPECT_TRUE(chosen);
  EXPECT_EQ(_stricmp(path, start.c_str()), 0) << path;

  // Cancelled: the path stays.
  CString kept = start.c_str();
  RunWithSteps([&] { chosen = ChooseFolder(kept, &host_, kChooseFolderOldStyle, ""); },
               {[&] {
                  HWND dlg = FindDialog();
                  if (!dlg) return false;
                  PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
                  return true;
                }});
  // `chosen` was TRUE after the first run, so FALSE here comes from the cancelled one.
  EXPECT_FALSE(chosen);
  EXPECT_EQ(kept, start.c_str());
}

// The same exchange in each style: OK on an existing file, No to the question, OK again, Yes.
TEST_F(SmallDialogsTest, FilenamePickerAsksBeforeTakingAnExistingFileInBothStyles) {
  const std::string folder = TempFolder("vv_filename_pick");
  const std::string existing = folder + "\\plan.tif";
  HANDLE f = CreateFileA(existing.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  // The file was opened without sharing, so the handle must be closed before the dialog looks at
  // the file.
  CloseHandle(f);
  CString question;
  // The expected question is built from the program's own string resource, so the test does not
  // depend on its wording.
  AfxFormatString1(question, IDS_FILE_EXISTS, existing.c_str());

  for (DWORD style : {DWORD(0), kFilenameOldStyle}) {
    SCOPED_TRACE(style ? "old style" : "explorer style");
    CDialog page(IDD_HLINK_PAGE);
    ASSERT_TRUE(page.Create(IDD_HLINK_PAGE, &host_));
    g_exclude1 = page.m_hWnd;
    CGetFilenameControl picker;
    ASSERT_TRUE(picker.SubclassEdit(IDC_HLINK_ADDRESS, &page, kFilenameOverwritePrompt | style, "tif",
                                    "TIFF (*.tif)|*.tif|All files (*.*)|*.*||"));
    g_boxes.clear();
    // Set anew for each style, as the hook uses the answers up.
    g_answers = {IDNO, IDYES};
    std::string okCaption;
    bool openAfterNo = false;
    RunWithSteps([&] { SendMessageA(picker.m_button.m_hWnd, BM_CLICK, 0, 0); },
                 {[&] {
                    HWND dlg = FindDialog();
                    if (!dlg) return false;
                    okCaption = WindowText(GetDlgItem(dlg, IDOK));
                    HWND nameBox = GetDlgItem(dlg, 0x47c);  // the explorer dialog's name box
                    // The old-style dialog has no control with the first id, so its name box is
                    // looked up by this one.
                    if (!nameBox) nameBox = GetDlgItem(dlg, 0x480);
                    SetWindowTextA(nameBox, existing.c_str());
                    // The question comes up and is answered No within this call, so the line below
                    // can tell whether the dialog stayed open.
                    SendMessageA(dlg, WM_COMMAND, IDOK, 0);
                    openAfterNo = IsWindow(dlg) && IsWindowVisible(dlg);
                    // This second OK is handled after the step returns and gets the Yes, which
                    // ends the dialog.
                    if (openAfterNo) PostMessageA(dlg, WM_COMMAND, IDOK, 0);
                    return true;
                  }});
    EXPECT_EQ(okCaption, "OK");
    EXPECT_TRUE(openAfterNo);
    // Exactly two equal questions: one for each OK, and none after the Yes.
    EXPECT_EQ(g_boxes, (std::vector<std::string>{std::string(question), std::string(question)}));
    EXPECT_EQ(_stricmp(WindowText(picker.m_hWnd).c_str(), existing.c_str()), 0) << WindowText(picker.m_hWnd);
    page.DestroyWindow();
  }
  DeleteFileA(existing.c_str());
}

// The size field must hold the older, shorter record size after the dialog has run, not that of
// the full structure.
TEST_F(SmallDialogsTest, FileDialogExKeepsTheOlderRecordAfterItsRun) {
  CFileDialogEx dlg(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, nullptr, &host_);
  g_exclude1 = nullptr;
  // Starts as IDOK so that IDCANCEL can only come from the run.
  INT_PTR result = IDOK;
  bool ownerDisabled = false;
  RunWithSteps([&] { result = dlg.DoModal(); },
               {[&] {
                  HWND d = FindDialog();
                  if (!d) return false;
                  // Noted while the dialog is up, since the owner is enabled again once it closes.
                  ownerDisabled = !IsWindowEnabled(host_.m_hWnd);
                  PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
                  return true;
                }});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(host_.m_hWnd));
  EXPECT_EQ(dlg.m_ofn.lStructSize, CFileDialogEx::kOldRecordSize);
  EXPECT_LT(CFileDialogEx::kOldRecordSize, sizeof(OPENFILENAMEA));
}

// Writes values of several lengths and types, then reads them through the helpers. A failed read
// must return FALSE and leave the caller's string as it was.
TEST_F(SmallDialogsTest, RegistryStringsOfAnyLength) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\VellviewTest", &key), ERROR_SUCCESS);
  const std::string longText(10000, 'v');
  // The size counts the closing zero: seven characters and one make 8.
  RegSetValueExA(key, "Short", 0, REG_SZ, reinterpret_cast<const BYTE*>("C:\\Scan"), 8);
  RegSetValueExA(key, "Long", 0, REG_SZ, reinterpret_cast<const BYTE*>(longText.c_str()),
                 static_cast<DWORD>(longText.size() + 1));
  // One byte, the closing zero alone: an empty value is found, unlike a missing one.
  RegSetValueExA(key, "Empty", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
  // Stored without its closing zero.
  RegSetValueExA(key, "Unclosed", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3);
  // A value that exists but is no string must be refused like a missing one.
  DWORD number = 5;
  RegSetValueExA(key, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(key);

  HKEY opened = nullptr;
  ASSERT_TRUE(OpenRegKey(HKEY_CURRENT_USER, "Software\\VellviewTest", opened));
  const struct {
    const char* name;
    BOOL found;
    std::string value;
  } cases[] = {
      {"Short", TRUE, "C:\\Scan"}, {"Long", TRUE, longText}, {"Empty", TRUE, ""},
      {"Unclosed", TRUE, "abc"},   {"Missing", FALSE, "untouched"}, {"Number", FALSE, "untouched"},
  };
  for (const auto& c : cases) {
    // Preset afresh for each case, so a value carried over from the case before cannot pass for a
    // result.
    CString value = "untouched";
    EXPECT_EQ(ReadRegString(opened, c.name, value), c.found) << c.name;
    EXPECT_EQ(std::string(value), c.value) << c.name;
  }
  CloseRegKey(opened);
  EXPECT_EQ(opened, nullptr);
  CloseRegKey(opened);  // a closed key stays closed
  // Starts as something other than null, to show that a failed open clears the handle.
  HKEY missing = reinterpret_cast<HKEY>(1);
  EXPECT_FALSE(OpenRegKey(HKEY_CURRENT_USER, "Software\\VellviewTest\\NoSuchKey", missing));
  EXPECT_EQ(missing, nullptr);
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\VellviewTest");
}

}  // namespace

// The About box's "Add to Favorites" and "Add to Desktop" make shell links that the shell reads
// back with their target.
TEST(HyperlinkShortcut, AShellLinkKeepsItsTarget) {
  // COM must be running on this thread before the shell link objects are made; the CoUninitialize
  // at the end pairs with it.
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, sizeof windows);
  const std::string target = std::string(windows) + "\\notepad.exe";
  char tmp[MAX_PATH];
  GetTempPathA(sizeof tmp, tmp);
  // The process id keeps two runs at the same time from writing the same link.
  const std::string link = std::string(tmp) + "vvlink" + std::to_string(GetCurrentProcessId()) + ".lnk";
  ASSERT_TRUE(CHLinkCtrl::CreateShellLink(target.c_str(), link.c_str(), "Vellora"));
  IShellLinkA* shell = nullptr;
  // A new, empty link object, so the target read below can only come from the file.
  ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                         reinterpret_cast<void**>(&shell))));
  IPersistFile* file = nullptr;
  ASSERT_TRUE(SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
  WCHAR wide[MAX_PATH];
  // IPersistFile takes wide paths only; the length of -1 converts the closing zero too.
  MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, wide, MAX_PATH);
  EXPECT_TRUE(SUCCEEDED(file->Load(wide, STGM_READ)));
  char path[MAX_PATH] = {};
  EXPECT_TRUE(SUCCEEDED(shell->GetPath(path, MAX_PATH, nullptr, 0)));
  EXPECT_EQ(0, lstrcmpiA(path, target.c_str()));
  // Both interfaces are released before COM is shut down.
  file->Release();
  shell->Release();
  DeleteFileA(link.c_str());
  CoUninitialize();
}
