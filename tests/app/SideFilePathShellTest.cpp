// Drawings and side files at paths the program's file calls do not reach, in the real
// Vellview.exe: a drawing deeper than MAX_PATH, one whose side file alone is, and names outside
// the system's code page (Cyrillic, CJK). Each either opens with its annotations or is refused
// with a message, and no save ever replaces a side file that was not read. Also the temporary
// files a cut-off save left beside a side file, which the next open removes, and only those; and
// two drawings that an old index of the annotation folder gave one side file.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "ProgramDriver.h"

namespace {

using vvdrive::Bytes;
using vvdrive::SideFile;

std::wstring Wide(const std::string& s) {
  std::wstring w(s.size() + 1, L'\0');
  w.resize(MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, &w[0], int(w.size())) - 1);
  return w;
}

// The path as the wide file calls take it at any length.
std::wstring Extended(const std::wstring& path) { return L"\\\\?\\" + path; }

bool WriteWide(const std::wstring& path, const Bytes& b) {
  HANDLE h = CreateFileW(Extended(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  const bool ok = WriteFile(h, b.data(), DWORD(b.size()), &n, nullptr) && n == b.size();
  return CloseHandle(h) && ok;
}

Bytes ReadWide(const std::wstring& path) {
  Bytes b;
  HANDLE h = CreateFileW(Extended(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return b;
  uint8_t buffer[4096];
  DWORD n = 0;
  while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) b.insert(b.end(), buffer, buffer + n);
  CloseHandle(h);
  return b;
}

// A small sheet at the path, written where the ANSI calls reach and moved there.
bool WriteSheet(const std::wstring& path) {
  const std::string staged = vvapptest::MakeTempFolder("vv_side_path_stage") + "sheet.tif";
  return vvapptest::WriteTiff(staged, 64, 48, 255) &&
         MoveFileExW(Wide(staged).c_str(), Extended(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
}

// A folder under the temporary one, nested until its path has at least length characters
// (with its separator).
std::wstring DeepFolder(const char* name, size_t length) {
  std::wstring folder = Wide(vvapptest::MakeTempFolder(name));
  while (folder.size() < length) {
    folder += std::wstring(std::min<size_t>(40, length - folder.size() + 1), L'd') + L"\\";
    CreateDirectoryW(Extended(folder).c_str(), nullptr);
  }
  return folder;
}

class SideFilePathShellTest : public vvdrive::AnnotatingTest<> {};

// Deeper than MAX_PATH: refused with a message, and its side file stays as it was.
TEST_F(SideFilePathShellTest, DrawingBeyondMaxPathIsRefusedWithAMessage) {
  const std::wstring folder = DeepFolder("vv_side_path_deep", 290);
  const std::wstring drawing = folder + L"sheet.tif", side = drawing + L".VLR";
  ASSERT_TRUE(WriteSheet(drawing));
  const Bytes annotations = SideFile("sheet.tif", 2);
  ASSERT_TRUE(WriteWide(side, annotations));

  ASSERT_TRUE(program_.Start(drawing + L";/T", false));
  const std::string text = Answer(IDOK);
  EXPECT_NE(text.find("could not be opened"), std::string::npos) << text;
  EXPECT_NE(text.find("longer than"), std::string::npos) << text;
  ASSERT_TRUE(program_.WaitMain());
  EXPECT_EQ(program_.ChildFrameCount(), 0);
  EXPECT_TRUE(program_.Close()) << "Vellview.exe did not end";
  EXPECT_EQ(ReadWide(side), annotations);
}

// The drawing within MAX_PATH, its side file not: the drawing opens, the user hears that its
// annotations can be neither read nor saved, a save says so again, and the side file stays.
TEST_F(SideFilePathShellTest, SideFileBeyondMaxPathIsNeitherReadNorReplaced) {
  // A drawing path of 257 characters: its side file's has 261.
  std::wstring folder = DeepFolder("vv_side_path_edge", 200);
  const std::wstring name = std::wstring(257 - folder.size() - 4, L's') + L".tif";
  const std::wstring drawing = folder + name, side = drawing + L".VLR";
  ASSERT_EQ(drawing.size(), 257u);
  ASSERT_TRUE(WriteSheet(drawing));
  const Bytes annotations = SideFile(std::string(name.begin(), name.end()), 2);
  ASSERT_TRUE(WriteWide(side, annotations));

  ASSERT_TRUE(program_.Start(drawing + L";/T", false));
  std::string text = Answer(IDOK);
  EXPECT_NE(text.find("cannot be read or saved"), std::string::npos) << text;
  EXPECT_TRUE(vvdrive::EndsWith(text, "Move the drawing to a folder with a shorter path to work with its annotations."))
      << "the message is cut: " << text;
  ASSERT_TRUE(program_.WaitMain());
  ASSERT_EQ(program_.ChildFrameCount(), 1) << "the drawing did not open";
  ASSERT_NO_FATAL_FAILURE(DrawLine());

  vvdrive::Command(program_.Main(), kSaveAnnotations);
  text = Answer(IDOK);
  EXPECT_NE(text.find("could not be saved"), std::string::npos) << text;
  EXPECT_EQ(ReadWide(side), annotations);

  PostMessageA(program_.FirstChildFrame(), WM_CLOSE, 0, 0);
  EXPECT_NE(Answer(IDNO).find("save changes?"), std::string::npos);
  EXPECT_TRUE(vvdrive::WaitUntil([this] { return program_.ChildFrameCount() == 0; }))
      << program_.ChildFrameCount() << " documents left open";
  EXPECT_TRUE(program_.Close()) << "Vellview.exe did not end";
  EXPECT_EQ(ReadWide(side), annotations);
}

// The same drawing on a start as the shell makes it, the splash shown: the message about its
// side file stays until it is read, and the drawing opens.
TEST_F(SideFilePathShellTest, SideFileBeyondMaxPathIsToldOnAStartWithTheSplash) {
  std::wstring folder = DeepFolder("vv_side_path_splash", 200);
  const std::wstring name = std::wstring(257 - folder.size() - 4, L's') + L".tif";
  const std::wstring drawing = folder + name, side = drawing + L".VLR";
  ASSERT_TRUE(WriteSheet(drawing));
  const Bytes annotations = SideFile(std::string(name.begin(), name.end()), 2);
  ASSERT_TRUE(WriteWide(side, annotations));

  ASSERT_TRUE(program_.Start(drawing, false));
  const std::string text = Answer(IDOK);
  EXPECT_NE(text.find("cannot be read or saved"), std::string::npos) << text;
  ASSERT_TRUE(program_.WaitMain());
  EXPECT_EQ(program_.ChildFrameCount(), 1) << "the drawing did not open";
  EXPECT_TRUE(program_.Close()) << "Vellview.exe did not end";
  EXPECT_EQ(ReadWide(side), annotations);
}

// Names outside the code page reach the program as "?". Where the code page holds them the
// drawing opens with its annotations and a save keeps them; where it does not, the user is told
// and the side file stays as it was.
TEST_F(SideFilePathShellTest, NamesOutsideTheCodePageOpenWholeOrAreRefused) {
  for (const wchar_t* name : {L"\u043f\u043b\u0430\u043d.tif", L"\u56f3\u9762.tif"}) {
    const std::wstring folder = Wide(vvapptest::MakeTempFolder("vv_side_path_names"));
    const std::wstring drawing = folder + name, side = drawing + L".VLR";
    BOOL lossy = FALSE;
    char ansi[MAX_PATH] = "";
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name, -1, ansi, sizeof ansi, nullptr, &lossy);
    SCOPED_TRACE(lossy ? "outside the code page" : "within the code page");
    ASSERT_TRUE(WriteSheet(drawing));
    const Bytes annotations = SideFile(ansi, 2);
    ASSERT_TRUE(WriteWide(side, annotations));

    ASSERT_TRUE(program_.Start(drawing + L";/T", !lossy));
    if (lossy) {
      const std::string text = Answer(IDOK);
      EXPECT_NE(text.find("could not be opened"), std::string::npos) << text;
      EXPECT_NE(text.find("code page"), std::string::npos) << text;
      ASSERT_TRUE(program_.WaitMain());
      EXPECT_EQ(program_.ChildFrameCount(), 0);
    } else {
      ASSERT_EQ(program_.ChildFrameCount(), 1) << "the drawing did not open";
      ASSERT_NO_FATAL_FAILURE(DrawLine());
      vvdrive::SendCommand(program_.Main(), kSaveAnnotations);
      EXPECT_EQ(ReadWide(side).size(), SideFile(ansi, 3).size()) << "the two lines read and the one drawn";
    }
    EXPECT_TRUE(program_.Close()) << "Vellview.exe did not end";
    program_.Kill();
    if (lossy) {
      EXPECT_EQ(ReadWide(side), annotations);
    }
    DeleteFileW(side.c_str());
    DeleteFileW(drawing.c_str());
  }
}

// A save that was cut off leaves its temporary file beside the side file; the next open removes
// it. Only the program's own: a file the user named so holds no side file, and one still being
// written is too new to judge.
TEST_F(SideFilePathShellTest, StrayFileOfACutOffSaveIsRemovedAtTheNextOpen) {
  const std::string folder = vvapptest::MakeTempFolder("vv_side_path_stray");
  const std::string drawing = folder + "sheet.tif", side = drawing + ".VLR";
  ASSERT_TRUE(vvapptest::WriteTiff(drawing, 64, 48, 255));
  const Bytes annotations = SideFile("sheet.tif", 2);
  ASSERT_TRUE(vvdrive::WriteBytes(side, annotations));
  Bytes cut = SideFile("sheet.tif", 3);
  cut.resize(cut.size() - 10);
  struct Stray {
    const char* name;
    Bytes bytes;
    bool old;
    bool removed;
  } strays[] = {
      {"VLR1A2B.tmp", cut, true, true},
      {"VLR1A2C.tmp", Bytes{'n', 'o', 't', 'e', 's'}, true, false},
      {"VLR1A2D.tmp", cut, false, false},
  };
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER past;
  past.LowPart = now.dwLowDateTime;
  past.HighPart = now.dwHighDateTime;
  past.QuadPart -= 10ULL * 60 * 10000000;  // ten minutes ago
  const FILETIME before = {past.LowPart, past.HighPart};
  for (const Stray& s : strays) {
    const std::string path = folder + s.name;
    ASSERT_TRUE(vvdrive::WriteBytes(path, s.bytes));
    if (!s.old) continue;
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &before));
    CloseHandle(h);
  }

  ASSERT_TRUE(program_.Start(drawing + ";/T"));
  ASSERT_EQ(program_.ChildFrameCount(), 1) << "the drawing did not open";
  for (const Stray& s : strays) {
    EXPECT_EQ(GetFileAttributesA((folder + s.name).c_str()) == INVALID_FILE_ATTRIBUTES, s.removed) << s.name;
  }
  EXPECT_EQ(vvdrive::ReadBytes(side), annotations);
  EXPECT_TRUE(program_.Close()) << "Vellview.exe did not end";
  for (const Stray& s : strays) DeleteFileA((folder + s.name).c_str());
  DeleteFileA(side.c_str());
  DeleteFileA(drawing.c_str());
}

// Two drawings of the annotation folder whose index, written before side-file names were kept
// apart, gives both the same side file (holding two lines of the first). Both open together and
// each saves a line: the second no longer saves over the first's file, nor the first over the
// second's annotations; the first keeps its two lines.
TEST_F(SideFilePathShellTest, DrawingsSharingAnIndexEntryKeepTheirOwnAnnotations) {
  const std::string folder = vvapptest::MakeTempFolder("vv_side_path_index");
  const std::string annotations = folder + "annotations\\", shared = annotations + "VLR0042.VLR";
  CreateDirectoryA(annotations.c_str(), nullptr);
  const std::string ini = vvapptest::ProfilePath("Vellview");
  WritePrivateProfileStringA("Config", "UseRedlineDir", "1", ini.c_str());
  WritePrivateProfileStringA("Config", "RedlineDir", annotations.c_str(), ini.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
  for (const char* name : {"first.tif", "second.tif"}) ASSERT_TRUE(vvapptest::WriteTiff(folder + name, 64, 48, 255));
  // The index: a count, then each drawing's path and its side file's, as the framework writes strings.
  Bytes index = {2, 0};
  for (const char* name : {"first.tif", "second.tif"}) {
    for (const std::string& text : {folder + name, shared}) {
      index.push_back(uint8_t(text.size()));
      index.insert(index.end(), text.begin(), text.end());
    }
  }
  ASSERT_TRUE(vvdrive::WriteBytes(annotations + "VLRFile.idx", index));
  ASSERT_TRUE(vvdrive::WriteBytes(shared, SideFile("first.tif", 2)));

  ASSERT_TRUE(program_.Start(folder + "first.tif;" + folder + "second.tif;/T"));
  ASSERT_EQ(program_.ChildFrameCount(), 2);
  for (int i = 0; i < 2; ++i) {
    ASSERT_NO_FATAL_FAILURE(DrawLine());
    vvdrive::SendCommand(program_.Main(), kSaveAnnotations);
    DWORD_PTR r;
    SendMessageTimeoutA(program_.MdiClient(), WM_MDINEXT, 0, 0, SMTO_NORMAL, 30000, &r);
    vvdrive::Settle(program_.Main());
  }
  EXPECT_TRUE(program_.Close()) << "Vellview.exe did not end";

  // The first's two lines and its new one stay where they were, now followed by the record of the
  // first's path (a tag, the path with its length byte, the record's length); the second's line is
  // in a side file of its own.
  const size_t nRecord = 4 + 1 + (folder + "first.tif").size() + 4;
  EXPECT_EQ(vvdrive::ReadBytes(shared).size(), SideFile("first.tif", 3).size() + nRecord);
  std::vector<std::string> stored;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((annotations + "*.VLR").c_str(), &found);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << "no side file was saved";
  do {
    const Bytes b = vvdrive::ReadBytes(annotations + found.cFileName);
    if (b.size() > 6) stored.push_back(std::string(b.begin() + 6, b.begin() + 6 + std::min<size_t>(b[5], b.size() - 6)));
    DeleteFileA((annotations + found.cFileName).c_str());
  } while (FindNextFileA(h, &found));
  FindClose(h);
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, (std::vector<std::string>{"first.tif", "second.tif"}));
  DeleteFileA((annotations + "VLRFile.idx").c_str());
  DeleteFileA((shared + ".original").c_str());
  RemoveDirectoryA(annotations.c_str());
}

}  // namespace
