// The CALS header editor as a user drives it in the real Vellview.exe: a folder of five CALS
// files made by the imaging library, the walk with "S&tart" and "&Nästa", a value typed into the
// header grid and written into its file, an untouched file left alone, a file that cannot be
// written reported with the edit kept, the editor closed and reopened from the document's menu,
// and a field specification created, edited and deleted in the second dialog, kept in
// Vellview.INI across a restart.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "CalsResource.h"
#include "ProgramDriver.h"
#include "img_core.h"
#include "img_fixture.h"

namespace {

const UINT kCalsHeaderCommand = 32786;  // "&Tools/&CALS Header..."
const int kEnterTextEdit = 1026;

typedef std::vector<uint8_t> Bytes;

Bytes ReadFileBytes(const std::string& path) {
  Bytes bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return bytes;
  int c;
  while ((c = fgetc(f)) != EOF) bytes.push_back((uint8_t)c);
  fclose(f);
  return bytes;
}

FILETIME WriteTime(const std::string& path) {
  FILETIME t = {};
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) t = data.ftLastWriteTime;
  return t;
}

struct FindArgs {
  DWORD pid;
  const char* prefix;
  bool needMenu;
  HWND found;
  HWND except = nullptr;
  HWND except2 = nullptr;
};

BOOL CALLBACK FindTopLevel(HWND hWnd, LPARAM lParam) {
  FindArgs* args = reinterpret_cast<FindArgs*>(lParam);
  DWORD pid = 0;
  GetWindowThreadProcessId(hWnd, &pid);
  if (pid != args->pid || !IsWindowVisible(hWnd)) return TRUE;
  if (args->needMenu && !GetMenu(hWnd)) return TRUE;
  if (hWnd == args->except || hWnd == args->except2) return TRUE;
  char klass[64] = "";
  GetClassNameA(hWnd, klass, sizeof klass);
  // Without a menu only dialogs count (the main window and its helpers are no answer).
  if (!args->needMenu && std::strcmp(klass, "#32770") != 0) return TRUE;
  char title[512] = "";
  GetWindowTextA(hWnd, title, sizeof title);
  if (std::strncmp(title, args->prefix, std::strlen(args->prefix)) != 0) return TRUE;
  args->found = hWnd;
  return FALSE;
}

// A visible top-level window of the process whose title starts so; waits generously.
HWND WaitWindow(DWORD pid, const char* prefix, bool needMenu = false, DWORD ms = 60000,
                HWND except = nullptr, HWND except2 = nullptr) {
  const DWORD start = GetTickCount();
  for (;;) {
    FindArgs args = {pid, prefix, needMenu, nullptr, except, except2};
    EnumWindows(&FindTopLevel, reinterpret_cast<LPARAM>(&args));
    if (args.found || GetTickCount() - start > ms) return args.found;
    Sleep(100);
  }
}

bool WaitGone(HWND hWnd, DWORD ms = 30000) {
  const DWORD start = GetTickCount();
  while (IsWindow(hWnd) && IsWindowVisible(hWnd)) {
    if (GetTickCount() - start > ms) return false;
    Sleep(100);
  }
  return true;
}

// Returns once the window's thread has finished what it was doing (what a closed modal dialog
// handed back, the profile writes after it) and reads its messages again.
void Settle(HWND hWnd) {
  DWORD_PTR result;
  SendMessageTimeoutA(hWnd, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result);
}

std::string Text(HWND hWnd) {
  char text[1024] = "";
  // Not given up on a thread that counts as hung: a box shown after seconds of work on a loaded
  // machine does until its thread reads its first message (see ProgramDriver.h, Text).
  SendMessageTimeoutA(hWnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 60000, nullptr);
  return text;
}

// A value of the profile once it is the one expected, or the last value read: the editor writes
// it after its dialog is gone, which a loaded machine may reach late.
std::string IniOnce(const std::string& ini, const char* section, const char* key, const std::string& expected) {
  return vvdrive::WaitValue([&] { return vvapptest::ReadIni(ini, section, key); }, expected);
}

// A button of a dialog pressed: sent when it opens nothing modal, posted when it does.
void Press(HWND dlg, int id, bool opensModal = false) {
  HWND button = GetDlgItem(dlg, id);
  const WPARAM wParam = MAKEWPARAM(id, BN_CLICKED);
  if (opensModal) {
    PostMessageA(dlg, WM_COMMAND, wParam, reinterpret_cast<LPARAM>(button));
  } else {
    DWORD_PTR result;
    SendMessageTimeoutA(dlg, WM_COMMAND, wParam, reinterpret_cast<LPARAM>(button), SMTO_NORMAL,
                        60000, &result);
  }
}

// The window that has the keyboard focus in the thread of the window.
HWND FocusOf(HWND hWnd) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(hWnd, nullptr), &info);
  return info.hwndFocus;
}

// A key pressed where the keyboard focus is.
void Key(HWND anyWindowOfTheThread, UINT vk) {
  HWND focus = FocusOf(anyWindowOfTheThread);
  DWORD_PTR result;
  SendMessageTimeoutA(focus, WM_KEYDOWN, vk, 1, SMTO_NORMAL, 30000, &result);
  SendMessageTimeoutA(focus, WM_KEYUP, vk, 0xC0000001, SMTO_NORMAL, 30000, &result);
}

// A click into a grid at a point of its client area, as the mouse gives it.
void Click(HWND grid, int x, int y) {
  DWORD_PTR result;
  SendMessageTimeoutA(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y), SMTO_NORMAL, 30000,
                      &result);
  SendMessageTimeoutA(grid, WM_LBUTTONUP, 0, MAKELPARAM(x, y), SMTO_NORMAL, 30000, &result);
}

// What the cell being edited holds, then cleared with the keys a user presses (End, then
// Backspace over it) so that typing replaces it.
void Key(HWND anyWindowOfTheThread, UINT vk);
void Type(HWND anyWindowOfTheThread, const char* text);
std::string SelectCellText(HWND anyWindowOfTheThread) {
  const std::string text = Text(FocusOf(anyWindowOfTheThread));
  Key(anyWindowOfTheThread, VK_END);
  for (size_t i = 0; i < text.size(); ++i) Type(anyWindowOfTheThread, "\b");
  return text;
}

// Typed characters go where the keyboard focus is.
void Type(HWND anyWindowOfTheThread, const char* text) {
  for (const char* p = text; *p; ++p) {
    HWND focus = FocusOf(anyWindowOfTheThread);
    DWORD_PTR result;
    SendMessageTimeoutA(focus, WM_CHAR, (WPARAM)(unsigned char)*p, 1, SMTO_NORMAL, 30000, &result);
  }
}

class CalsEditorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = vvapptest::MakeTempFolder("vv_cals_editor");
    for (int i = 1; i <= 5; ++i) {
      Bytes bytes;
      ASSERT_EQ(img_save_memory(imgtest::Drawing(96, 64), IMG_FMT_CALS, bytes), IMG_OK);
      const std::string path = folder_ + "sheet" + std::to_string(i) + ".cal";
      FILE* f = fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      fwrite(bytes.data(), 1, bytes.size(), f);
      fclose(f);
      files_.push_back(path);
    }
    ini_ = vvapptest::ProfilePath("Vellview");
    DeleteFileA(ini_.c_str());
    WritePrivateProfileStringA("Config", "UseQuickView", "0", ini_.c_str());
    WritePrivateProfileStringA("Config", "CALSDir", folder_.c_str(), ini_.c_str());
    WritePrivateProfileStringA("Config", "CALSExt", "cal", ini_.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini_.c_str());
  }
  static void TearDownTestSuite() {
    for (const std::string& f : files_) DeleteFileA(f.c_str());
    RemoveDirectoryA(folder_.c_str());
    // The next program's tests start from their own profile.
    DeleteFileA(ini_.c_str());
  }
  void TearDown() override { Stop(); }

  void Start(const std::string& arguments = "") {
    std::string exe = vvapptest::ProgramDir() + "..\\..\\app\\Vellview.exe";
    std::string cmd = "\"" + exe + "\" " + arguments;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    ASSERT_TRUE(CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &si, &process_));
    main_ = WaitWindow(process_.dwProcessId, "", true);
    ASSERT_NE(main_, nullptr) << "Vellview.exe showed no main window";
  }
  // Ends the program as the user does, so that it writes its settings.
  void Stop() {
    if (!process_.hProcess) return;
    if (main_ && IsWindow(main_)) PostMessageA(main_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process_.hProcess, 60000) != WAIT_OBJECT_0) {
      ADD_FAILURE() << "Vellview.exe did not end";
      TerminateProcess(process_.hProcess, 1);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
    process_ = {};
    main_ = nullptr;
  }
  // Opens the editor from the application's menu.
  HWND OpenEditor() {
    PostMessageA(main_, WM_COMMAND, kCalsHeaderCommand, 0);
    return WaitWindow(process_.dwProcessId, "CALS Header");
  }
  // A modal dialog that a pressed button opened.
  HWND WaitDialog(const char* prefix) {
    return WaitWindow(process_.dwProcessId, prefix, false, 30000);
  }

  // A client point inside column 1 of a row of a grid, right of where a check box sits: the
  // grid's standard font is 8-point Arial, its rows 1.2 of the font's height and the row headers
  // ten average characters wide.
  static POINT CellPoint(HWND grid, int row, int col) {
    HDC dc = GetDC(grid);
    HFONT font = CreateFontA(-MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0,
                             0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(grid, dc);
    const int rowHeight = tm.tmHeight * 12 / 10;
    POINT p = {tm.tmAveCharWidth * (10 * col + 6), rowHeight * row + rowHeight / 2};
    return p;
  }

  static std::string folder_;
  static std::vector<std::string> files_;
  static std::string ini_;
  PROCESS_INFORMATION process_ = {};
  HWND main_ = nullptr;
};

std::string CalsEditorTest::folder_;
std::vector<std::string> CalsEditorTest::files_;
std::string CalsEditorTest::ini_;

TEST_F(CalsEditorTest, WalkTypeIntoAFieldAndMoveOn) {
  ASSERT_NO_FATAL_FAILURE(Start());
  HWND dlg = OpenEditor();
  ASSERT_NE(dlg, nullptr) << "the CALS header editor did not open";
  const Bytes first = ReadFileBytes(files_[0]);
  const Bytes second = ReadFileBytes(files_[1]);
  ASSERT_GT(first.size(), 2048u);

  // An extension no file has finds nothing: nothing to walk.
  HWND ext = GetDlgItem(dlg, IDC_CALS_EXT);
  SendMessageA(ext, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("xyz"));
  Press(dlg, IDC_CALS_START);
  EXPECT_EQ(Text(GetDlgItem(dlg, IDC_CALS_COUNT)), "");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_CALS_NEXT)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_CALS_SLIDER)));
  SendMessageA(ext, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("cal"));

  // The folder is typed as well as browsed: keys into its edit replace what it held.
  HWND folder = GetDlgItem(dlg, IDC_CALS_DIR);
  SendMessageA(folder, EM_SETSEL, 0, -1);
  SendMessageA(folder, WM_CHAR, 'x', 1);
  EXPECT_EQ(Text(folder), "x");
  SendMessageA(folder, EM_SETSEL, 0, -1);
  for (char c : folder_) SendMessageA(folder, WM_CHAR, (WPARAM)(unsigned char)c, 1);
  EXPECT_EQ(Text(folder), folder_);

  Press(dlg, IDC_CALS_START);
  EXPECT_EQ(Text(GetDlgItem(dlg, IDC_CALS_COUNT)), "5");
  EXPECT_EQ(Text(GetDlgItem(dlg, IDC_CALS_CURRENT)), "1");
  const std::string title = Text(dlg);
  ASSERT_NE(title.find(" - "), std::string::npos) << title;
  const std::string shown = title.substr(title.find(" - ") + 3);
  EXPECT_EQ(_stricmp(shown.c_str(), files_[0].c_str()), 0) << title;
  // The first file is a document of the main window now.
  HWND mdi = FindWindowExA(main_, nullptr, "MDICLIENT", nullptr);
  ASSERT_NE(GetWindow(mdi, GW_CHILD), nullptr);

  // The built-in specification's one field: the source document id, "NONE" in these files.
  HWND grid = GetDlgItem(dlg, IDC_CALS_GRID);
  const POINT cell = CellPoint(grid, 1, 1);
  Click(grid, cell.x, cell.y);
  // It shows what the file holds there, the "NONE" of a record without a value.
  EXPECT_EQ(SelectCellText(grid), "NONE");
  Type(grid, "DRW-0042");
  Press(dlg, IDC_CALS_NEXT);
  EXPECT_EQ(Text(GetDlgItem(dlg, IDC_CALS_CURRENT)), "2");

  const Bytes written = ReadFileBytes(files_[0]);
  ASSERT_EQ(written.size(), first.size());
  EXPECT_EQ(std::string(written.begin() + 10, written.begin() + 50),
            "DRW-0042" + std::string(32, ' '));
  EXPECT_TRUE(std::equal(written.begin(), written.begin() + 10, first.begin()));
  EXPECT_TRUE(std::equal(written.begin() + 50, written.end(), first.begin() + 50));

  // Moving on from a file nobody changed leaves it as it was, "NONE" and its time included.
  const FILETIME before = WriteTime(files_[1]);
  Sleep(1100);
  Press(dlg, IDC_CALS_NEXT);
  EXPECT_EQ(Text(GetDlgItem(dlg, IDC_CALS_CURRENT)), "3");
  EXPECT_EQ(ReadFileBytes(files_[1]), second);
  const FILETIME after = WriteTime(files_[1]);
  EXPECT_EQ(CompareFileTime(&before, &after), 0);

  // A file another program holds cannot be written: the user is told, stays on it with the typed
  // text in the grid, and it is written once the file is free.
  const Bytes third = ReadFileBytes(files_[2]);
  HANDLE holder = CreateFileA(files_[2].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  Click(grid, cell.x, cell.y);
  SelectCellText(grid);
  Type(grid, "HELD");
  Press(dlg, IDC_CALS_NEXT, true);
  HWND report = WaitWindow(process_.dwProcessId, "", false, 30000, dlg);
  ASSERT_NE(report, nullptr) << "the failed write was not reported";
  PostMessageA(report, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitGone(report));
  Settle(dlg);
  CloseHandle(holder);
  EXPECT_EQ(Text(GetDlgItem(dlg, IDC_CALS_CURRENT)), "3");
  EXPECT_EQ(ReadFileBytes(files_[2]), third);
  Press(dlg, IDC_CALS_NEXT);
  EXPECT_EQ(Text(GetDlgItem(dlg, IDC_CALS_CURRENT)), "4");
  const Bytes freed = ReadFileBytes(files_[2]);
  ASSERT_EQ(freed.size(), third.size());
  EXPECT_EQ(std::string(freed.begin() + 10, freed.begin() + 14), "HELD");

  // Chosen again from the menu while open, the editor comes forward as it is: the same window,
  // the same file of the walk.
  SetForegroundWindow(main_);
  PostMessageA(main_, WM_COMMAND, kCalsHeaderCommand, 0);
  Settle(main_);
  EXPECT_TRUE(IsWindow(dlg) && IsWindowVisible(dlg));
  EXPECT_EQ(WaitWindow(process_.dwProcessId, "CALS Header"), dlg);
  EXPECT_EQ(Text(GetDlgItem(dlg, IDC_CALS_CURRENT)), "4");
  // Coming forward ends when the window manager has made the editor active: a click into the
  // grid before that loses its edit when the activation lands and gives the focus back.
  for (int i = 0; i < 100 && GetForegroundWindow() != dlg; ++i) Sleep(50);
  EXPECT_EQ(GetForegroundWindow(), dlg);
  Settle(dlg);

  // Close with a file another program holds: the user is told and the editor stays, with the
  // typed text, which reaches the file once it is free.
  const Bytes held = ReadFileBytes(files_[3]);
  holder = CreateFileA(files_[3].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  Click(grid, cell.x, cell.y);
  SelectCellText(grid);
  Type(grid, "KEPT");
  EXPECT_EQ(Text(FocusOf(grid)), "KEPT") << "the typed text did not reach the cell";
  Press(dlg, IDOK, true);
  report = WaitWindow(process_.dwProcessId, "", false, 30000, dlg);
  ASSERT_NE(report, nullptr) << "the failed write on Close was not reported";
  PostMessageA(report, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitGone(report));
  Settle(dlg);
  CloseHandle(holder);
  EXPECT_TRUE(IsWindow(dlg) && IsWindowVisible(dlg)) << "the editor closed and lost the edit";
  EXPECT_EQ(ReadFileBytes(files_[3]), held);
  Press(dlg, IDOK);
  ASSERT_TRUE(WaitGone(dlg));
  const Bytes kept = ReadFileBytes(files_[3]);
  ASSERT_EQ(kept.size(), held.size());
  EXPECT_EQ(std::string(kept.begin() + 10, kept.begin() + 14), "KEPT");

  // Reopened from the open document's menu it goes on where it was, with that document's header.
  dlg = OpenEditor();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(Text(GetDlgItem(dlg, IDC_CALS_CURRENT)), "4");
  EXPECT_EQ(Text(GetDlgItem(dlg, IDC_CALS_COUNT)), "5");
  const std::string reopened = Text(dlg);
  ASSERT_NE(reopened.find(" - "), std::string::npos) << reopened;
  EXPECT_EQ(_stricmp(reopened.substr(reopened.find(" - ") + 3).c_str(), files_[3].c_str()), 0)
      << reopened;
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_CALS_GRID)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_CALS_PREVIOUS)));

  // Ending the program with the editor open keeps what was typed and where the walk went.
  const Bytes fourth = ReadFileBytes(files_[3]);
  Click(grid = GetDlgItem(dlg, IDC_CALS_GRID), cell.x, cell.y);
  SelectCellText(grid);
  Type(grid, "LAST");
  SendMessageA(GetDlgItem(dlg, IDC_CALS_EXT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("CAL"));
  Stop();
  const Bytes ended = ReadFileBytes(files_[3]);
  ASSERT_EQ(ended.size(), fourth.size());
  EXPECT_EQ(std::string(ended.begin() + 10, ended.begin() + 14), "LAST");
  EXPECT_EQ(vvapptest::ReadIni(ini_, "Config", "CALSExt"), "CAL");
}

// The program's own text of a string of its string table.
std::string ProgramString(UINT id) {
  const std::string exe = vvapptest::ProgramDir() + "..\\..\\app\\Vellview.exe";
  HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  char text[1024] = "";
  if (module) {
    LoadStringA(module, id, text, sizeof text);
    FreeLibrary(module);
  }
  return text;
}

// (Before the test on Wine's virtual desktop, whose windows take the keyboard from the grid's
// typing.)
// Moving on from a CALS file whose annotations were changed asks the program's question about
// them once, before the edited header is written: Cancel leaves both as they were and the walk
// on the file; No moves on with the header written and the annotations let go; Yes moves on with
// both saved.
TEST_F(CalsEditorTest, MovingOnAsksAboutUnsavedAnnotationsBeforeTheHeaderIsWritten) {
  const UINT kSaveChanges = 133;  // "The image information and/or the annotation information ..."
  const std::string question = ProgramString(kSaveChanges);
  ASSERT_NE(question.find("%1"), std::string::npos) << question;
  for (const std::string& f : files_) DeleteFileA((f + ".VLR").c_str());
  ASSERT_NO_FATAL_FAILURE(Start());
  HWND dlg = OpenEditor();
  ASSERT_NE(dlg, nullptr);
  Press(dlg, IDC_CALS_START);
  ASSERT_EQ(Text(GetDlgItem(dlg, IDC_CALS_CURRENT)), "1");
  HWND grid = GetDlgItem(dlg, IDC_CALS_GRID);
  const POINT cell = CellPoint(grid, 1, 1);
  struct Case {
    const char* name;
    int answer;
    int file;         // the file the walk is on
    bool moved;
    bool sideFileSaved;
  } cases[] = {{"Cancel", IDCANCEL, 0, false, false}, {"No", IDNO, 0, true, false}, {"Yes", IDYES, 1, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& file = files_[c.file];
    const Bytes before = ReadFileBytes(file);
    // Typed while the editor has the keyboard, as the walk left it.
    Click(grid, cell.x, cell.y);
    SelectCellText(grid);
    const std::string typed = std::string("ROW-") + c.name;
    Type(grid, typed.c_str());
    // A change of the annotations: the drawing's scale, confirmed as it stands.
    PostMessageA(main_, WM_COMMAND, 32808, 0);
    HWND scale = WaitDialog("Original scale");
    ASSERT_NE(scale, nullptr);
    Press(scale, IDOK, true);
    ASSERT_TRUE(WaitGone(scale));
    Settle(main_);
    Press(dlg, IDC_CALS_NEXT, true);
    HWND ask = WaitWindow(process_.dwProcessId, "", false, 30000, dlg);
    ASSERT_NE(ask, nullptr) << "moved on without asking";
    std::string expected = question;
    expected.replace(expected.find("%1"), 2, file);
    EXPECT_EQ(_stricmp(Text(GetDlgItem(ask, 0xFFFF)).c_str(), expected.c_str()), 0)
        << Text(GetDlgItem(ask, 0xFFFF));
    EXPECT_NE(GetDlgItem(ask, IDCANCEL), nullptr) << "no Cancel";
    // Asked before the header is written.
    EXPECT_EQ(ReadFileBytes(file), before);
    PostMessageA(ask, WM_COMMAND, c.answer, 0);
    ASSERT_TRUE(WaitGone(ask));
    Settle(dlg);
    EXPECT_EQ(WaitWindow(process_.dwProcessId, "", false, 1000, dlg), nullptr) << "asked again";
    EXPECT_EQ(Text(GetDlgItem(dlg, IDC_CALS_CURRENT)), std::to_string(c.file + (c.moved ? 2 : 1)));
    const Bytes after = ReadFileBytes(file);
    ASSERT_EQ(after.size(), before.size());
    const std::string field(after.begin() + 10, after.begin() + 10 + typed.size());
    if (c.moved) {
      EXPECT_EQ(field, typed) << "the header was not written on the move";
    } else {
      EXPECT_EQ(after, before) << "Cancel left the header written";
    }
    EXPECT_EQ(GetFileAttributesA((file + ".VLR").c_str()) != INVALID_FILE_ATTRIBUTES, c.sideFileSaved);
  }
  Press(dlg, IDOK);
  Stop();
  for (const std::string& f : files_) DeleteFileA((f + ".VLR").c_str());
}

TEST_F(CalsEditorTest, SpecificationsAreCreatedEditedAndDeletedAndKept) {
  ASSERT_NO_FATAL_FAILURE(Start());
  HWND dlg = OpenEditor();
  ASSERT_NE(dlg, nullptr);

  Press(dlg, IDC_CALS_ADDSPEC, true);
  HWND enter = WaitDialog("Text");
  ASSERT_NE(enter, nullptr) << "no name was asked for";
  SendMessageA(GetDlgItem(enter, kEnterTextEdit), WM_SETTEXT, 0,
               reinterpret_cast<LPARAM>("Drawing"));
  Press(enter, IDOK, true);
  HWND fieldsDlg = WaitDialog("CALS Header, Field specification - Drawing");
  ASSERT_NE(fieldsDlg, nullptr) << "the field specification dialog did not open";
  // Row 1 made active with the space bar, then four cells to the right its length typed: 12.
  HWND fieldsGrid = GetDlgItem(fieldsDlg, IDC_CALS_GRID);
  POINT p = CellPoint(fieldsGrid, 1, 1);
  Click(fieldsGrid, p.x, p.y);
  Type(fieldsGrid, " ");
  for (int i = 0; i < 4; ++i) Key(fieldsGrid, VK_RIGHT);
  Type(fieldsGrid, "12");
  // The last of the twenty rows counts like every other.
  Click(fieldsGrid, p.x, p.y);
  for (int i = 0; i < 19; ++i) Key(fieldsGrid, VK_DOWN);
  Type(fieldsGrid, " ");
  Press(fieldsDlg, IDOK, true);
  ASSERT_TRUE(WaitGone(fieldsDlg));
  Settle(dlg);
  EXPECT_EQ(IniOnce(ini_, "CALSHeaders", "Header0", "Drawing"), "Drawing");
  EXPECT_EQ(IniOnce(ini_, "CALS_Drawing", "Field1", "0,1,12,Field1|1|"), "0,1,12,Field1|1|");
  EXPECT_EQ(IniOnce(ini_, "CALS_Drawing", "Field2", "0,1,1,Field20|1|"), "0,1,1,Field20|1|");
  EXPECT_EQ(SendMessageA(GetDlgItem(dlg, IDC_CALS_SPEC), CB_GETCOUNT, 0, 0), 2);

  // Kept across a restart: the program lists it and selects it again.
  Press(dlg, IDOK);
  Stop();
  EXPECT_EQ(vvapptest::ReadIni(ini_, "Config", "CALSSpec"), "Drawing");
  ASSERT_NO_FATAL_FAILURE(Start());
  dlg = OpenEditor();
  ASSERT_NE(dlg, nullptr);
  HWND combo = GetDlgItem(dlg, IDC_CALS_SPEC);
  EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_CALS_EDITSPEC)));

  // Edited: the field starts at 10 instead of 1.
  Press(dlg, IDC_CALS_EDITSPEC, true);
  fieldsDlg = WaitDialog("CALS Header, Field specification - Drawing");
  ASSERT_NE(fieldsDlg, nullptr);
  fieldsGrid = GetDlgItem(fieldsDlg, IDC_CALS_GRID);
  p = CellPoint(fieldsGrid, 1, 1);
  Click(fieldsGrid, p.x, p.y);
  for (int i = 0; i < 3; ++i) Key(fieldsGrid, VK_RIGHT);
  Type(fieldsGrid, "10");
  Press(fieldsDlg, IDOK, true);
  ASSERT_TRUE(WaitGone(fieldsDlg));
  Settle(dlg);
  // Fields of one kind are kept in the order of their start.
  EXPECT_EQ(vvapptest::ReadIni(ini_, "CALS_Drawing", "Field1"), "0,1,1,Field20|1|");
  EXPECT_EQ(vvapptest::ReadIni(ini_, "CALS_Drawing", "Field2"), "0,10,12,Field1|1|");

  // Deleted after the question.
  Press(dlg, IDC_CALS_DELETESPEC, true);
  HWND question = WaitWindow(process_.dwProcessId, "", false, 30000, dlg);
  ASSERT_NE(question, nullptr) << "no question before deleting";
  PostMessageA(question, WM_COMMAND, IDYES, 0);
  ASSERT_TRUE(WaitGone(question));
  Settle(dlg);
  EXPECT_EQ(IniOnce(ini_, "CALSHeaders", "Header0", ""), "");
  EXPECT_EQ(IniOnce(ini_, "CALS_Drawing", "Field1", ""), "");
  EXPECT_EQ(IniOnce(ini_, "CALS_Drawing", "Field2", ""), "");
  EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 1);
}

TEST_F(CalsEditorTest, ASpecificationWithMoreFieldsThanRowsKeepsThemAll) {
  WritePrivateProfileStringA("CALSHeaders", "Header0", "Many", ini_.c_str());
  for (int i = 1; i <= 22; ++i) {
    const std::string value = "0," + std::to_string(i) + ",1,F" + std::to_string(i) + "|1|";
    WritePrivateProfileStringA("CALS_Many", ("Field" + std::to_string(i)).c_str(), value.c_str(),
                               ini_.c_str());
  }
  WritePrivateProfileStringA("Config", "CALSSpec", "Many", ini_.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini_.c_str());
  ASSERT_NO_FATAL_FAILURE(Start());
  HWND dlg = OpenEditor();
  ASSERT_NE(dlg, nullptr);
  Press(dlg, IDC_CALS_EDITSPEC, true);
  HWND fieldsDlg = WaitDialog("CALS Header, Field specification - Many");
  ASSERT_NE(fieldsDlg, nullptr);
  Press(fieldsDlg, IDOK, true);
  ASSERT_TRUE(WaitGone(fieldsDlg));
  Settle(dlg);
  EXPECT_EQ(IniOnce(ini_, "CALS_Many", "Field21", "0,21,1,F21|1|"), "0,21,1,F21|1|");
  EXPECT_EQ(IniOnce(ini_, "CALS_Many", "Field22", "0,22,1,F22|1|"), "0,22,1,F22|1|");
  Press(dlg, IDOK);
}

TEST_F(CalsEditorTest, ALengthOutsideItsBoundsIsRefusedAndCancelStoresNothing) {
  ASSERT_NO_FATAL_FAILURE(Start());
  HWND dlg = OpenEditor();
  ASSERT_NE(dlg, nullptr);
  Press(dlg, IDC_CALS_ADDSPEC, true);
  HWND enter = WaitDialog("Text");
  ASSERT_NE(enter, nullptr);
  SendMessageA(GetDlgItem(enter, kEnterTextEdit), WM_SETTEXT, 0,
               reinterpret_cast<LPARAM>("Bounds"));
  Press(enter, IDOK, true);
  HWND fieldsDlg = WaitDialog("CALS Header, Field specification - Bounds");
  ASSERT_NE(fieldsDlg, nullptr);
  HWND fieldsGrid = GetDlgItem(fieldsDlg, IDC_CALS_GRID);
  const POINT p = CellPoint(fieldsGrid, 1, 1);
  Click(fieldsGrid, p.x, p.y);
  Type(fieldsGrid, " ");
  for (int i = 0; i < 4; ++i) Key(fieldsGrid, VK_RIGHT);
  Type(fieldsGrid, "600");
  Press(fieldsDlg, IDOK, true);
  // The cell's bound is told and the dialog stays.
  HWND warning = WaitWindow(process_.dwProcessId, "", false, 30000, fieldsDlg, dlg);
  ASSERT_NE(warning, nullptr) << "no warning for a length of 600";
  PostMessageA(warning, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitGone(warning));
  EXPECT_TRUE(IsWindowVisible(fieldsDlg));
  Press(fieldsDlg, IDCANCEL, true);
  ASSERT_TRUE(WaitGone(fieldsDlg));
  Settle(dlg);
  EXPECT_EQ(vvapptest::ReadIni(ini_, "CALS_Bounds", "Field1"), "<missing>");
  for (const char* key : {"Header0", "Header1", "Header2"})
    EXPECT_NE(vvapptest::ReadIni(ini_, "CALSHeaders", key), "Bounds") << key;
  Press(dlg, IDOK);
}

// Whether the first window is above the second in the desktop's stacking.
bool Above(HWND upper, HWND lower) {
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == upper) return true;
    if (w == lower) return false;
  }
  return false;
}

// On a virtual desktop Wine stacks the windows itself: the document each step opens activates
// the main window, and the editor, a tool window of that window, must stay above it and keep the
// activation so that the user goes on pressing its buttons.
TEST_F(CalsEditorTest, TheEditorStaysInFrontOnAVirtualDesktop) {
  // The walk's documents are not restored to their previous window.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini_.c_str());
  vvdrive::Program program;
  ASSERT_TRUE(program.StartOnDesktop("vvcals", "/T"));
  PostMessageA(program.Main(), WM_COMMAND, kCalsHeaderCommand, 0);
  HWND dlg = program.Dialog("CALS Header");
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(GetWindow(dlg, GW_OWNER), program.Main());
  struct Step {
    const char* name;
    int button;
    const char* current;
  } steps[] = {{"Start", IDC_CALS_START, "1"}, {"Next", IDC_CALS_NEXT, "2"}, {"Next", IDC_CALS_NEXT, "3"},
               {"Previous", IDC_CALS_PREVIOUS, "2"}};
  for (const Step& step : steps) {
    Press(dlg, step.button);
    Settle(dlg);
    EXPECT_EQ(Text(GetDlgItem(dlg, IDC_CALS_CURRENT)), step.current) << step.name;
    EXPECT_EQ(program.ChildFrameCount(), 1) << step.name;
    EXPECT_TRUE(Above(dlg, program.Main())) << "after " << step.name << " the editor is behind the main window";
    EXPECT_EQ(GetForegroundWindow(), dlg) << "after " << step.name;
  }
  Press(dlg, IDOK);
  EXPECT_TRUE(program.Close());
}

// Start closes the document the editor was opened from; work the user has not saved in it is
// asked about, as closing its window asks: Cancel keeps it and the walk does not start on it,
// No lets it go unsaved, Yes saves it first.
TEST_F(CalsEditorTest, StartAsksBeforeItClosesADocumentWithUnsavedWork) {
  const std::string drawing = folder_ + "vv_cals_unsaved.tif";
  const std::string sideFile = drawing + ".VLR";
  struct Case {
    const char* name;
    int answer;
    bool closed;
    bool saved;
  } cases[] = {{"Cancel", IDCANCEL, false, false}, {"No", IDNO, true, false}, {"Yes", IDYES, true, true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(vvapptest::WriteTiff(drawing, 16, 8, 100));
    DeleteFileA(sideFile.c_str());
    ASSERT_NO_FATAL_FAILURE(Start(drawing));
    // Any change of the annotation set: the drawing's scale, confirmed as it stands.
    PostMessageA(main_, WM_COMMAND, 32808, 0);
    HWND scale = WaitDialog("Original scale");
    ASSERT_NE(scale, nullptr) << c.name;
    Press(scale, IDOK, true);
    ASSERT_TRUE(WaitGone(scale)) << c.name;
    HWND dlg = OpenEditor();
    ASSERT_NE(dlg, nullptr) << c.name;
    Press(dlg, IDC_CALS_START, true);
    HWND ask = WaitWindow(process_.dwProcessId, "", false, 30000, dlg);
    ASSERT_NE(ask, nullptr) << c.name << ": closed without asking";
    EXPECT_NE(Text(GetDlgItem(ask, 0xFFFF)).find("vv_cals_unsaved.tif"), std::string::npos) << c.name;
    EXPECT_NE(GetDlgItem(ask, IDCANCEL), nullptr) << c.name << ": no Cancel";
    PostMessageA(ask, WM_COMMAND, c.answer, 0);
    ASSERT_TRUE(WaitGone(ask)) << c.name;
    Settle(dlg);
    // Nothing more is asked.
    EXPECT_EQ(WaitWindow(process_.dwProcessId, "", false, 1000, dlg), nullptr) << c.name;
    HWND mdi = FindWindowExA(main_, nullptr, "MDICLIENT", nullptr);
    const std::string shown = Text(GetWindow(mdi, GW_CHILD));
    EXPECT_EQ(shown.find("vv_cals_unsaved.tif") == std::string::npos, c.closed) << c.name << ": " << shown;
    EXPECT_EQ(Text(GetDlgItem(dlg, IDC_CALS_CURRENT)), c.closed ? "1" : "") << c.name;
    EXPECT_EQ(Text(GetDlgItem(dlg, IDC_CALS_COUNT)), "5") << c.name;
    EXPECT_EQ(GetFileAttributesA(sideFile.c_str()) != INVALID_FILE_ATTRIBUTES, c.saved) << c.name;
    Press(dlg, IDOK);
    if (!c.closed) {
      // The kept document asks again when the program ends: its work is let go then.
      PostMessageA(main_, WM_CLOSE, 0, 0);
      HWND atEnd = WaitWindow(process_.dwProcessId, "", false, 30000);
      ASSERT_NE(atEnd, nullptr) << c.name;
      PostMessageA(atEnd, WM_COMMAND, IDNO, 0);
    }
    Stop();
  }
  DeleteFileA(drawing.c_str());
  DeleteFileA(sideFile.c_str());
}

}  // namespace
