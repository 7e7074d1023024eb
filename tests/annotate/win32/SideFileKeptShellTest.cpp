// Side files that cannot be taken as they are, in the real Vellview.exe. A sheet whose side file
// holds eight lines and ends one byte short opens with the seven lines that were read whole, and
// the user is told so at once; the user draws a line and saves; the side file as it was is kept
// beside it byte for byte, the message names the side file, the number of objects read and where
// the original now is, and the new side file holds the seven lines and the new one. A side file
// marked read-only is not replaced by a save, and the user is told. A damaged index of the
// annotation folder is kept aside and told, and the drawing finds its annotations again. Sheets
// of one file name in two folders never show each other's annotations when the index is lost; a
// side file that matches by the file name alone is asked about, naming both paths, over the sheet
// once it is painted, or before a print from the shell that comes first; an index that
// cannot be written is told at the open and at the save, and written once it can be. A shell
// thumbnail asks nothing and leaves the question to the sheet's first real open. Two copies saving
// one sheet keep each other's annotations; a deletion saved by another copy leaves the screen at
// the next save and is counted; a save refused once writes nothing twice when tried again; a save
// waits for the side file's lock, which another process holds, until Esc; a wait for the annotation folder's lock, which another
// process holds, is shown, answers other programs and stops at Esc.
#include <windows.h>
#include <dde.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "ProgramDriver.h"
#include "ShellConversation.h"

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

// When the file was last written, as the user's locale writes a short date and a time.
std::string SavedAt(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  FILETIME local;
  SYSTEMTIME st;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
      !FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &st))
    return "?";
  char date[80] = "", time[80] = "";
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, sizeof date);
  GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, time, sizeof time);
  return std::string(date) + " " + time;
}

// Pixels of one grey, give or take a little, that a window shows on the screen outside another
// window (a box standing over it).
long GreyShownOutside(HWND hWnd, HWND over, uint8_t grey) {
  RECT rc, box = {};
  if (!GetWindowRect(hWnd, &rc) || (over && !GetWindowRect(over, &box))) return -1;
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  if (w <= 0 || h <= 0) return -1;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, screen, rc.left, rc.top, SRCCOPY);
  GdiFlush();
  long count = 0;
  const uint32_t* px = static_cast<const uint32_t*>(bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const POINT at = {rc.left + x, rc.top + y};
      if (PtInRect(&box, at)) continue;
      const uint32_t c = px[size_t(y) * size_t(w) + size_t(x)];
      const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      if (r == g && g == b && std::abs(r - grey) <= 8) ++count;
    }
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return count;
}

// Pixels of the window that the screen shows red (an annotation of layer "0"), outside another
// window (a box standing over it).
long RedShownOutside(HWND hWnd, HWND over) {
  RECT rc, box = {};
  if (!GetWindowRect(hWnd, &rc) || (over && !GetWindowRect(over, &box))) return -1;
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  if (w <= 0 || h <= 0) return -1;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, screen, rc.left, rc.top, SRCCOPY);
  GdiFlush();
  long count = 0;
  const uint32_t* px = static_cast<const uint32_t*>(bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const POINT at = {rc.left + x, rc.top + y};
      if (PtInRect(&box, at)) continue;
      const uint32_t c = px[size_t(y) * size_t(w) + size_t(x)];
      const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      if (r > 200 && g < 80 && b < 80) ++count;
    }
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return count;
}

// The annotation folder in use, through the program's profile.
void UseAnnotationFolder(const std::string& redlines) {
  const std::string ini = vvapptest::ProfilePath("Vellview");
  WritePrivateProfileStringA("Config", "UseRedlineDir", "1", ini.c_str());
  WritePrivateProfileStringA("Config", "RedlineDir", redlines.c_str(), ini.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
}

class SideFileKeptShellTest : public vvdrive::AnnotatingTest<> {
 protected:
  // The program started on the drawing, a line drawn and saved, the program closed.
  void SaveOneLine(const std::string& drawing) {
    ASSERT_TRUE(program_.Start(drawing + ";/T"));
    ASSERT_NO_FATAL_FAILURE(DrawLine());
    vvdrive::SendCommand(program_.Main(), kSaveAnnotations);
    ASSERT_TRUE(program_.Close());
  }
  // The program answers a message while its wait for a lock stands: the answer is waited for as
  // long as a loaded machine takes, and counts when the wait's end has not been told yet.
  void ExpectAnswersDuringTheWait() {
    DWORD_PTR result = 0;
    EXPECT_NE(0, SendMessageTimeoutA(program_.Main(), WM_NULL, 0, 0, SMTO_NORMAL, 180000, &result))
        << "the window does not answer during the wait";
    HWND box = program_.Dialog("", 0);
    EXPECT_EQ(box, nullptr) << "the window answered only once the wait was over: "
                            << (box ? vvdrive::MessageText(box) : std::string());
  }
};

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
  EXPECT_TRUE(vvdrive::WaitUntil([this] { return program_.ChildFrameCount() == 0; })) << "the document stayed";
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
  // The close just refused may still be ending (a loaded machine): the save waits for it and then runs.
  const size_t four = SideFile("sheet.tif", 4).size();
  EXPECT_EQ(vvdrive::WaitValue([&] { return ReadBytes(side).size(); }, four), four) << "the three lines and the new one";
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
  UseAnnotationFolder(redlines);
  ASSERT_NO_FATAL_FAILURE(SaveOneLine(drawing));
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
  EXPECT_NE(text.find("is found again by the drawing's path it holds."), std::string::npos)
      << "the message is cut: " << text;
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
  for (const std::string& name : {index, redlines + "VLRFile.lck", kept, drawing}) DeleteFileA(name.c_str());
  for (const std::string& name : SideFilesIn(redlines)) DeleteFileA(name.c_str());
  RemoveDirectoryA(redlines.c_str());
  RemoveDirectoryA(folder.c_str());
}

// The size of a side file of the annotation folder: the layout, then the record of its
// drawing's path (a tag, the path with its length byte, the record's length).
size_t RecordedSize(const std::string& drawing, int nLines) {
  return SideFile("sheet.tif", nLines).size() + 4 + 1 + drawing.size() + 4;
}

// Two sheets named sheet.tif in two folders share the annotation folder, whose index is lost.
// The second sheet opens without a word and without the first one's line; its own line goes to
// a side file of its own, and the first sheet's side file is left as it was. The first sheet
// then opens, without a word, with its own line.
TEST_F(SideFileKeptShellTest, SameNamedSheetNeverShowsAnothersAnnotations) {
  const std::string a = vvapptest::MakeTempFolder("vv_same_name_a"), b = vvapptest::MakeTempFolder("vv_same_name_b");
  const std::string redlines = vvapptest::MakeTempFolder("vv_same_name_redlines");
  const std::string first = a + "sheet.tif", second = b + "sheet.tif", index = redlines + "VLRFile.idx";
  for (const std::string& name : SideFilesIn(redlines)) DeleteFileA(name.c_str());
  DeleteFileA(index.c_str());
  ASSERT_TRUE(vvapptest::WriteTiff(first, 64, 48, 255));
  ASSERT_TRUE(vvapptest::WriteTiff(second, 64, 48, 255));
  UseAnnotationFolder(redlines);
  ASSERT_NO_FATAL_FAILURE(SaveOneLine(first));
  const std::vector<std::string> firsts = SideFilesIn(redlines);
  ASSERT_EQ(firsts.size(), 1u);
  const Bytes firstLine = ReadBytes(firsts[0]);
  EXPECT_EQ(firstLine.size(), RecordedSize(first, 1));
  ASSERT_TRUE(DeleteFileA(index.c_str()));

  ASSERT_TRUE(program_.Start(second + ";/T", false));
  EXPECT_EQ(program_.Dialog("", 3000), nullptr) << "the other sheet's side file was offered or taken";
  ASSERT_TRUE(program_.WaitMain());
  ASSERT_NO_FATAL_FAILURE(DrawLine());
  vvdrive::SendCommand(program_.Main(), kSaveAnnotations);
  ASSERT_TRUE(program_.Close());
  std::vector<std::string> sides = SideFilesIn(redlines);
  ASSERT_EQ(sides.size(), 2u) << "the second sheet's line went into the first one's side file";
  EXPECT_EQ(ReadBytes(firsts[0]), firstLine);
  const std::string secondSide = sides[0] == firsts[0] ? sides[1] : sides[0];
  EXPECT_EQ(ReadBytes(secondSide).size(), RecordedSize(second, 1)) << "one line, its own";

  ASSERT_TRUE(program_.Start(first + ";/T", false));
  EXPECT_EQ(program_.Dialog("", 3000), nullptr) << "told or asked";
  ASSERT_TRUE(program_.WaitMain());
  ASSERT_NO_FATAL_FAILURE(DrawLine());
  vvdrive::SendCommand(program_.Main(), kSaveAnnotations);
  ASSERT_TRUE(program_.Close());
  EXPECT_EQ(ReadBytes(firsts[0]).size(), RecordedSize(first, 2)) << "its own line and the new one";
  for (const std::string& name : SideFilesIn(redlines)) DeleteFileA(name.c_str());
  for (const std::string& name : {index, redlines + "VLRFile.lck", first, second}) DeleteFileA(name.c_str());
  for (const std::string& folder : {a, b, redlines}) RemoveDirectoryA(folder.c_str());
}

// A side file the index lost that an older program wrote records no folder: the sheet of that
// file name is asked, with both paths, and the answer decides. No leaves the file as it is and
// is not asked again; Yes shows its annotations.
TEST_F(SideFileKeptShellTest, SideFileMatchingOnlyByNameIsAskedAbout) {
  const std::string a = vvapptest::MakeTempFolder("vv_name_only_a"), b = vvapptest::MakeTempFolder("vv_name_only_b");
  const std::string redlines = vvapptest::MakeTempFolder("vv_name_only_redlines");
  const std::string first = a + "sheet.tif", second = b + "sheet.tif", index = redlines + "VLRFile.idx";
  const std::string older = redlines + "VLR00A0.VLR";
  for (const std::string& name : SideFilesIn(redlines)) DeleteFileA(name.c_str());
  DeleteFileA(index.c_str());
  // The first sheet dark, so that its picture tells itself from the paper and the grey around.
  const uint8_t dark = 40;
  ASSERT_TRUE(vvapptest::WriteTiff(first, 64, 48, dark));
  ASSERT_TRUE(vvapptest::WriteTiff(second, 64, 48, 255));
  const Bytes three = SideFile("sheet.tif", 3);
  ASSERT_TRUE(WriteBytes(older, three));
  UseAnnotationFolder(redlines);

  ASSERT_TRUE(program_.Start(first + ";/T", false));
  // Asked over the drawing it is about: the program's window and the sheet's are shown.
  HWND box = program_.Message();
  ASSERT_NE(box, nullptr) << "nothing was asked";
  HWND main = vvdrive::WaitWindow(program_.Pid(), "", true, 1000);
  EXPECT_NE(main, nullptr) << "asked before the program's window shows";
  HWND sheet = main ? GetWindow(FindWindowExA(main, nullptr, "MDICLIENT", nullptr), GW_CHILD) : nullptr;
  EXPECT_TRUE(sheet && IsWindowVisible(sheet)) << "asked before the sheet shows";
  // The drawing itself is there to see: its view shows, with a size.
  HWND view = sheet ? program_.ViewOf(sheet) : nullptr;
  RECT client = {};
  EXPECT_TRUE(view && IsWindowVisible(view) && GetClientRect(view, &client) && client.right > 16 &&
              client.bottom > 16)
      << "asked before the drawing's view shows";
  // And painted: the sheet's dark picture is on the screen beside the box (a sheet maximised
  // after its first paint paints again while the box stands).
  EXPECT_TRUE(view && vvdrive::WaitUntil([&] { return GreyShownOutside(view, box, dark) > 1000; }, 10000))
      << "asked before the drawing is painted: " << (view ? GreyShownOutside(view, box, dark) : -1)
      << " pixels of the sheet show";
  std::string question = vvdrive::MessageText(box);
  vvdrive::Press(box, IDNO);
  EXPECT_TRUE(vvdrive::WaitGone(box));
  EXPECT_NE(question.find(first), std::string::npos) << question;
  EXPECT_NE(question.find(older), std::string::npos) << question;
  // The question itself, whole, over its Yes and No: what the file holds and when it was saved,
  // in the user's own format.
  EXPECT_TRUE(vvdrive::EndsWith(question, "in another folder. It holds 3 annotations, saved " + SavedAt(older) +
                                              ".\n\nShow these annotations with " + first + "?"))
      << "the question is cut or does not say what the file holds: " << question;
  ASSERT_TRUE(program_.WaitMain());
  ASSERT_TRUE(program_.Close());
  EXPECT_EQ(ReadBytes(older), three);
  ASSERT_TRUE(program_.Start(first + ";/T", false));
  EXPECT_EQ(program_.Dialog("", 3000), nullptr) << "asked again";
  ASSERT_TRUE(program_.WaitMain());
  ASSERT_TRUE(program_.Close());

  ASSERT_TRUE(program_.Start(second + ";/T", false));
  question = Answer(IDYES);
  EXPECT_NE(question.find(second), std::string::npos) << question;
  EXPECT_NE(question.find(older), std::string::npos) << question;
  ASSERT_TRUE(program_.WaitMain());
  ASSERT_NO_FATAL_FAILURE(DrawLine());
  vvdrive::SendCommand(program_.Main(), kSaveAnnotations);
  ASSERT_TRUE(program_.Close());
  EXPECT_EQ(ReadBytes(older).size(), RecordedSize(second, 4)) << "its three lines and the new one";
  for (const std::string& name : SideFilesIn(redlines)) DeleteFileA(name.c_str());
  for (const std::string& name : {index, redlines + "VLRFile.lck", first, second}) DeleteFileA(name.c_str());
  for (const std::string& folder : {a, b, redlines}) RemoveDirectoryA(folder.c_str());
}

// An index marked read-only cannot be written: the open of a new sheet says so, naming the index
// and the side file; the save that writes the side file says so again; once the mark is gone the
// next save writes the entry, and the sheet opens with its lines without a word.
TEST_F(SideFileKeptShellTest, IndexThatCannotBeWrittenIsTold) {
  const std::string folder = vvapptest::MakeTempFolder("vv_index_unwritable");
  const std::string redlines = vvapptest::MakeTempFolder("vv_index_unwritable_redlines");
  const std::string drawing = folder + "sheet.tif", index = redlines + "VLRFile.idx";
  for (const std::string& name : SideFilesIn(redlines)) DeleteFileA(name.c_str());
  SetFileAttributesA(index.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(index.c_str());
  ASSERT_TRUE(vvapptest::WriteTiff(drawing, 64, 48, 255));
  // An index of no entry, marked read-only.
  ASSERT_TRUE(WriteBytes(index, Bytes{0, 0}));
  ASSERT_TRUE(SetFileAttributesA(index.c_str(), FILE_ATTRIBUTE_READONLY));
  UseAnnotationFolder(redlines);

  ASSERT_TRUE(program_.Start(drawing + ";/T", false));
  std::string text = Answer(IDOK);
  EXPECT_NE(text.find(index), std::string::npos) << text;
  EXPECT_NE(text.find("could not be written"), std::string::npos) << text;
  EXPECT_NE(text.find(redlines + "VLR"), std::string::npos) << "the side file is named: " << text;
  ASSERT_TRUE(program_.WaitMain());
  ASSERT_NO_FATAL_FAILURE(DrawLine());
  vvdrive::Command(program_.Main(), kSaveAnnotations);
  text = Answer(IDOK);
  EXPECT_NE(text.find(index), std::string::npos) << text;
  EXPECT_NE(text.find("were saved"), std::string::npos) << text;
  ASSERT_EQ(SideFilesIn(redlines).size(), 1u);

  ASSERT_TRUE(SetFileAttributesA(index.c_str(), FILE_ATTRIBUTE_NORMAL));
  ASSERT_NO_FATAL_FAILURE(DrawLine());
  vvdrive::SendCommand(program_.Main(), kSaveAnnotations);
  EXPECT_EQ(program_.Dialog("", 2000), nullptr) << "told again";
  ASSERT_TRUE(program_.Close());
  EXPECT_GT(ReadBytes(index).size(), 2u) << "the entry was not written";
  ASSERT_TRUE(program_.Start(drawing + ";/T", false));
  EXPECT_EQ(program_.Dialog("", 3000), nullptr) << "told at the open";
  ASSERT_TRUE(program_.WaitMain());
  ASSERT_TRUE(program_.Close());
  const std::vector<std::string> sides = SideFilesIn(redlines);
  ASSERT_EQ(sides.size(), 1u);
  EXPECT_EQ(ReadBytes(sides[0]).size(), RecordedSize(drawing, 2));
  for (const std::string& name : sides) DeleteFileA(name.c_str());
  for (const std::string& name : {index, redlines + "VLRFile.lck", drawing}) DeleteFileA(name.c_str());
  RemoveDirectoryA(redlines.c_str());
  RemoveDirectoryA(folder.c_str());
}

// The shell asks for a thumbnail of a sheet whose only side file in the annotation folder matches
// it by its file name alone: the thumbnail is made without a question, the side file is neither
// taken nor changed, and the index is not written. The sheet's first real open then asks, and a
// Yes shows those annotations.
TEST_F(SideFileKeptShellTest, ThumbnailAsksNothingAndTheFirstOpenAsks) {
  const std::string folder = vvapptest::MakeTempFolder("vv_thumb_name_only");
  const std::string redlines = vvapptest::MakeTempFolder("vv_thumb_name_only_redlines");
  const std::string drawing = folder + "sheet.tif", index = redlines + "VLRFile.idx";
  const std::string older = redlines + "VLR00A0.VLR";
  for (const std::string& name : SideFilesIn(redlines)) DeleteFileA(name.c_str());
  DeleteFileA(index.c_str());
  ASSERT_TRUE(vvapptest::WriteTiff(drawing, 64, 48, 255));
  const Bytes three = SideFile("sheet.tif", 3);
  ASSERT_TRUE(WriteBytes(older, three));
  UseAnnotationFolder(redlines);
  ASSERT_TRUE(program_.Start("/T"));
  vvdrive::ShellConversation shell(program_.Main());
  ASSERT_TRUE(shell.Connected()) << "Vellview.exe did not answer on the System topic";

  shell.Post("#THUMB#|" + drawing);
  // A question would hold the answer back: answered No, as a user who did not ask for it would.
  vvdrive::WaitUntil([&] { return shell.Answered(0) || program_.Dialog("", 0); }, shell.kAnswerMs);
  if (HWND question = program_.Dialog("", 0)) {
    ADD_FAILURE() << "a question came for the thumbnail: " << vvdrive::MessageText(question);
    vvdrive::Press(question, IDNO);
    vvdrive::WaitGone(question);
  }
  EXPECT_TRUE(shell.Answered(shell.kAnswerMs)) << "the thumbnail was not answered";
  EXPECT_FALSE(vvdrive::Exists(index)) << "the thumbnail wrote the index";
  EXPECT_EQ(SideFilesIn(redlines), std::vector<std::string>{older});
  EXPECT_EQ(ReadBytes(older), three);

  shell.Post("#OPENFILE#|" + drawing);
  const std::string question = Answer(IDYES);
  EXPECT_NE(question.find(drawing), std::string::npos) << question;
  EXPECT_NE(question.find(older), std::string::npos) << question;
  EXPECT_TRUE(shell.Answered(shell.kAnswerMs)) << "the open was not answered";
  ASSERT_NO_FATAL_FAILURE(DrawLine());
  vvdrive::SendCommand(program_.Main(), kSaveAnnotations);
  ASSERT_TRUE(program_.Close());
  EXPECT_EQ(ReadBytes(older).size(), RecordedSize(drawing, 4)) << "its three lines and the new one";
  for (const std::string& name : SideFilesIn(redlines)) DeleteFileA(name.c_str());
  for (const std::string& name : {index, redlines + "VLRFile.lck", drawing}) DeleteFileA(name.c_str());
  RemoveDirectoryA(redlines.c_str());
  RemoveDirectoryA(folder.c_str());
}

// The shell opens a sheet and prints it at once, before the sheet was ever painted: the question
// about the side file that matches it by its file name alone comes before the print, not from
// inside the print job nor after it, and only once.
TEST_F(SideFileKeptShellTest, APrintFromTheShellAsksBeforeItPrints) {
  const std::string folder = vvapptest::MakeTempFolder("vv_print_name_only");
  const std::string redlines = vvapptest::MakeTempFolder("vv_print_name_only_redlines");
  const std::string drawing = folder + "sheet.tif", index = redlines + "VLRFile.idx";
  const std::string older = redlines + "VLR00A0.VLR";
  for (const std::string& name : SideFilesIn(redlines)) DeleteFileA(name.c_str());
  DeleteFileA(index.c_str());
  ASSERT_TRUE(vvapptest::WriteTiff(drawing, 64, 48, 255));
  ASSERT_TRUE(WriteBytes(older, SideFile("sheet.tif", 3)));
  UseAnnotationFolder(redlines);
  ASSERT_TRUE(program_.Start("/T"));
  vvdrive::ShellConversation shell(program_.Main());
  ASSERT_TRUE(shell.Connected()) << "Vellview.exe did not answer on the System topic";
  const int before = shell.Answers();

  // Back to back, as the shell's print verb sends them: the print comes before any paint.
  shell.Post("#OPENFILE#|" + drawing);
  shell.Post("#PRINT#|" + drawing + ";0");
  HWND box = program_.Message();
  ASSERT_NE(box, nullptr) << "nothing was asked";
  const std::string question = vvdrive::MessageText(box);
  EXPECT_NE(question.find(older), std::string::npos) << "not the side-file question: " << question;
  // (The print's request may be answered while the question stands: requests are answered as
  // they come, and carried out once the open is over. No print job has begun.)
  EXPECT_EQ(program_.Dialog("Printing", 1), nullptr) << "asked from inside the print job";
  vvdrive::Press(box, IDNO);
  EXPECT_TRUE(vvdrive::WaitGone(box));
  EXPECT_TRUE(vvdrive::WaitUntil([&] { return shell.Answers() - before >= 2; }, shell.kAnswerMs))
      << "the print was not answered";
  if (HWND again = program_.Dialog("", 3000)) {
    const std::string text = vvdrive::MessageText(again);
    EXPECT_EQ(text.find(older), std::string::npos) << "asked again: " << text;
  }
  EXPECT_TRUE(program_.Close());
  for (const std::string& name : SideFilesIn(redlines)) DeleteFileA(name.c_str());
  for (const std::string& name : {index, redlines + "VLRFile.lck", drawing}) DeleteFileA(name.c_str());
  RemoveDirectoryA(redlines.c_str());
  RemoveDirectoryA(folder.c_str());
}

}  // namespace

// Two copies of the program with one sheet open, each drawing a line: the first saves, then the
// second. The second save finds the file changed since its copy read it, keeps the first copy's
// line beside its own and says so; the side file then holds the line both read and the two drawn.
TEST_F(SideFileKeptShellTest, TwoCopiesSavingOneSheetKeepEachOthersAnnotations) {
  const std::string folder = vvapptest::MakeTempFolder("vv_side_file_two_copies_test");
  const std::string drawing = folder + "sheet.tif", side = drawing + ".VLR";
  DeleteFileA(side.c_str());
  ASSERT_TRUE(vvapptest::WriteTiff(drawing, 64, 48, 255));
  ASSERT_TRUE(WriteBytes(side, SideFile("sheet.tif", 1)));
  vvdrive::Program second;
  ASSERT_TRUE(program_.Start(drawing + ";/T"));
  ASSERT_TRUE(second.Start(drawing + ";/T"));
  ASSERT_EQ(program_.ChildFrameCount(), 1);
  ASSERT_EQ(second.ChildFrameCount(), 1);
  ASSERT_NO_FATAL_FAILURE(DrawLine());
  HWND secondFrame = second.FirstChildFrame(), secondView = second.ViewOf(secondFrame);
  ASSERT_TRUE(vvdrive::WaitUntil([&] {
    RECT rc = {};
    return IsWindowVisible(secondFrame) && GetClientRect(secondView, &rc) && rc.right > 16 && rc.bottom > 16;
  }));
  vvdrive::DrawAnnotationLine(second.Main(), secondView);

  // The file is as the first copy read it: saved without a word.
  const size_t nTwo = SideFile("sheet.tif", 2).size(), nThree = SideFile("sheet.tif", 3).size();
  vvdrive::Command(program_.Main(), kSaveAnnotations);
  EXPECT_EQ(nTwo, vvdrive::WaitValue([&] { return ReadBytes(side).size(); }, nTwo));
  EXPECT_EQ(program_.Dialog("", 1000), nullptr) << "the first save asked or told something";

  vvdrive::Command(second.Main(), kSaveAnnotations);
  HWND box = second.Message();
  ASSERT_NE(box, nullptr) << "the second save did not tell that it kept the first copy's annotations";
  const std::string text = vvdrive::MessageText(box);
  vvdrive::Press(box, IDOK);
  EXPECT_TRUE(vvdrive::WaitGone(box));
  EXPECT_NE(text.find(side), std::string::npos) << text;
  EXPECT_NE(text.find("did not have: 1."), std::string::npos) << text;
  EXPECT_EQ(nThree, ReadBytes(side).size()) << "a copy's line was lost";

  // Both saved what they have: the closes ask nothing.
  EXPECT_TRUE(second.Close()) << "the second copy did not end";
  EXPECT_TRUE(program_.Close()) << "the first copy did not end";
  EXPECT_EQ(nThree, ReadBytes(side).size());
  DeleteFileA(side.c_str());
  DeleteFileA(drawing.c_str());
  RemoveDirectoryA(folder.c_str());
}

// Another program saved the sheet's side file with the line this copy drew deleted. This copy's
// next save takes the deletion in: the line leaves the screen at once (it is not drawn while the
// message stands, nor after), the message counts it, and the side file holds no line.
TEST_F(SideFileKeptShellTest, AnotherCopysDeletionLeavesTheScreenAndIsCounted) {
  const std::string folder = vvapptest::MakeTempFolder("vv_side_file_deletion_taken_test");
  const std::string drawing = folder + "sheet.tif", side = drawing + ".VLR";
  DeleteFileA(side.c_str());
  ASSERT_TRUE(vvapptest::WriteTiff(drawing, 64, 48, 255));
  ASSERT_TRUE(program_.Start(drawing + ";/T"));
  ASSERT_NO_FATAL_FAILURE(DrawLine());
  vvdrive::Command(program_.Main(), kSaveAnnotations);
  const size_t nOne = SideFile("sheet.tif", 1).size();
  ASSERT_EQ(nOne, vvdrive::WaitValue([&] { return ReadBytes(side).size(); }, nOne));
  EXPECT_EQ(program_.Dialog("", 1000), nullptr) << "the first save told something";
  HWND view = program_.ViewOf(program_.FirstChildFrame());
  vvdrive::Settle(view);
  ASSERT_GT(RedShownOutside(view, nullptr), 20) << "the line drawn does not show";

  // The other program's save: the layer without the line.
  ASSERT_TRUE(WriteBytes(side, SideFile("sheet.tif", 0)));
  vvdrive::Command(program_.Main(), kSaveAnnotations);
  HWND box = program_.Message();
  ASSERT_NE(box, nullptr) << "the save took in a deletion without a word";
  const std::string text = vvdrive::MessageText(box);
  // Shown as the file now is while the message stands, not only where the box was.
  EXPECT_EQ(0, vvdrive::WaitValue([&] { return RedShownOutside(view, box); }, 0L, 10000))
      << "the deleted line is still drawn";
  vvdrive::Press(box, IDOK);
  EXPECT_TRUE(vvdrive::WaitGone(box));
  vvdrive::Settle(program_.Main());
  EXPECT_NE(text.find(side), std::string::npos) << text;
  EXPECT_NE(text.find("did not have: 0."), std::string::npos) << text;
  EXPECT_NE(text.find("no longer holds: 1."), std::string::npos) << text;
  EXPECT_EQ(0, RedShownOutside(view, nullptr)) << "the deleted line is drawn again";
  EXPECT_EQ(SideFile("sheet.tif", 0).size(), ReadBytes(side).size());
  EXPECT_TRUE(program_.Close());
  DeleteFileA(side.c_str());
  DeleteFileA(drawing.c_str());
  RemoveDirectoryA(folder.c_str());
}

// Another copy added a line to the side file, and the file is then in use for a moment (another
// program reads it and lets no one replace it): the save that took the line in cannot write, says
// why and keeps the document's work. Once the file is free, the next save writes each line once,
// and tells again what it took in.
TEST_F(SideFileKeptShellTest, ASaveRefusedOnceWritesEachAnnotationOnceWhenTriedAgain) {
  const std::string folder = vvapptest::MakeTempFolder("vv_side_file_refused_test");
  const std::string drawing = folder + "sheet.tif", side = drawing + ".VLR";
  DeleteFileA(side.c_str());
  ASSERT_TRUE(vvapptest::WriteTiff(drawing, 64, 48, 255));
  ASSERT_TRUE(WriteBytes(side, SideFile("sheet.tif", 1)));
  ASSERT_TRUE(program_.Start(drawing + ";/T"));
  ASSERT_NO_FATAL_FAILURE(DrawLine());
  ASSERT_TRUE(WriteBytes(side, SideFile("sheet.tif", 2)));
  const Bytes theirs = ReadBytes(side);
  HANDLE held = CreateFileA(side.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  for (int nTry = 1; nTry <= 2; ++nTry) {
    SCOPED_TRACE("refused try " + std::to_string(nTry));
    vvdrive::Command(program_.Main(), kSaveAnnotations);
    const std::string refused = Answer(IDOK);
    EXPECT_NE(refused.find("could not be saved"), std::string::npos) << refused;
    EXPECT_EQ(theirs, ReadBytes(side));
  }
  CloseHandle(held);
  vvdrive::Command(program_.Main(), kSaveAnnotations);
  const std::string text = Answer(IDOK);
  EXPECT_NE(text.find("did not have: 1."), std::string::npos) << text;
  const size_t nThree = SideFile("sheet.tif", 3).size();
  EXPECT_EQ(nThree, ReadBytes(side).size()) << "a line was written twice or lost";
  // Saved: the close asks nothing.
  EXPECT_TRUE(program_.Close()) << "Vellview.exe did not end";
  EXPECT_EQ(nThree, ReadBytes(side).size());
  DeleteFileA(side.c_str());
  DeleteFileA(drawing.c_str());
  RemoveDirectoryA(folder.c_str());
}

// Another process holds the sheet's side-file lock (another copy saving it) when the user saves:
// the program waits for it, answering other programs meanwhile; Esc stops the wait, nothing is
// written, and the message names the lock file and says the wait was stopped. Once the lock is
// free the save goes through, and no lock file stays beside the side file.
TEST_F(SideFileKeptShellTest, ASaveWaitsForTheSideFilesLockUntilEsc) {
  const std::string folder = vvapptest::MakeTempFolder("vv_side_file_lock_wait_test");
  const std::string drawing = folder + "sheet.tif", side = drawing + ".VLR", lock = folder + "sheet.tif.VLK";
  DeleteFileA(side.c_str());
  ASSERT_TRUE(vvapptest::WriteTiff(drawing, 64, 48, 255));
  ASSERT_TRUE(WriteBytes(side, SideFile("sheet.tif", 1)));
  ASSERT_TRUE(program_.Start(drawing + ";/T"));
  ASSERT_NO_FATAL_FAILURE(DrawLine());
  HANDLE held = CreateFileA(lock.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  vvdrive::Command(program_.Main(), kSaveAnnotations);
  // Still waiting well past a save's moment, and answering.
  EXPECT_EQ(program_.Dialog("", 1500), nullptr) << "the save did not wait for the lock";
  HWND status = GetDlgItem(GetDlgItem(program_.Main(), vvdrive::kStatusBar), 0x8051);
  vvdrive::WaitUntil(
      [&] { return vvdrive::Text(status).find(lock) != std::string::npos || program_.Dialog("", 0); }, 180000);
  EXPECT_NE(vvdrive::Text(status).find(lock), std::string::npos) << "the wait is not shown: " << vvdrive::Text(status);
  ExpectAnswersDuringTheWait();
  PostMessageA(program_.Main(), WM_KEYDOWN, VK_ESCAPE, 0);
  const std::string text = Answer(IDOK);
  EXPECT_NE(text.find("could not be saved"), std::string::npos) << text;
  EXPECT_NE(text.find(lock), std::string::npos) << text;
  EXPECT_NE(text.find("stopped"), std::string::npos) << text;
  EXPECT_EQ(SideFile("sheet.tif", 1), ReadBytes(side)) << "written without the lock";
  CloseHandle(held);
  vvdrive::Command(program_.Main(), kSaveAnnotations);
  const size_t nTwo = SideFile("sheet.tif", 2).size();
  EXPECT_EQ(nTwo, vvdrive::WaitValue([&] { return ReadBytes(side).size(); }, nTwo));
  EXPECT_EQ(program_.Dialog("", 1000), nullptr) << "the save told something";
  EXPECT_EQ(GetFileAttributesA(lock.c_str()), INVALID_FILE_ATTRIBUTES) << "the lock file stayed";
  EXPECT_TRUE(program_.Close());
  DeleteFileA(side.c_str());
  DeleteFileA(drawing.c_str());
  RemoveDirectoryA(folder.c_str());
}

namespace {

// The next message box of the program, answered with the button; its text.
std::string AnswerOf(const vvdrive::Program& program, int button, DWORD ms = 30000) {
  HWND box = program.Message(ms);
  if (!box) return "<no message>";
  const std::string text = vvdrive::MessageText(box);
  vvdrive::Press(box, button);
  EXPECT_TRUE(vvdrive::WaitGone(box));
  vvdrive::Settle(program.Main());
  return text;
}

// A side file of the annotation folder as the program writes it: the layout, then the record of
// its drawing's path.
Bytes WithRecordedPath(Bytes side, const std::string& drawing) {
  const size_t nStart = side.size();
  vvdrive::PutText(side, "VVXP");
  vvdrive::PutLe(side, drawing.size(), 1);
  vvdrive::PutText(side, drawing);
  vvdrive::PutLe(side, side.size() - nStart, 4);
  return side;
}

// The annotation folder's index: one entry, the drawing's path to its side file.
Bytes IndexOfOne(const std::string& drawing, const std::string& side) {
  Bytes index = {1, 0};
  vvdrive::PutLe(index, drawing.size(), 1);
  vvdrive::PutText(index, drawing);
  vvdrive::PutLe(index, side.size(), 1);
  vvdrive::PutText(index, side);
  return index;
}

}  // namespace

// A copy of the program opens a new sheet while another process holds the annotation folder's
// lock, and the wait is stopped: the index does not keep the sheet. A second copy then opens the
// sheet and enters it with a side file of its own. Each draws a line and saves, in either order:
// the copy that could not enter the sheet saves into the side file the other entered, taking in
// what it holds, and says so; the folder ends with one side file holding both lines, and the sheet
// opens with them without a word. Before, each saved its own side file without a word, and the
// sheet then showed one copy's line only.
TEST_F(SideFileKeptShellTest, TwoCopiesEnteringANewSheetApartKeepOneSideFile) {
  for (const bool bWaiterFirst : {true, false}) {
    SCOPED_TRACE(bWaiterFirst ? "the copy that waited saves first" : "the copy that entered saves first");
    const std::string folder = vvapptest::MakeTempFolder("vv_apart_test");
    const std::string redlines = vvapptest::MakeTempFolder("vv_apart_redlines");
    const std::string drawing = folder + "sheet.tif", index = redlines + "VLRFile.idx";
    const std::string lock = redlines + "VLRFile.lck";
    for (const std::string& name : SideFilesIn(redlines)) DeleteFileA(name.c_str());
    DeleteFileA(index.c_str());
    ASSERT_TRUE(vvapptest::WriteTiff(drawing, 64, 48, 255));
    UseAnnotationFolder(redlines);
    HANDLE held = CreateFileA(lock.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(program_.Start(drawing + ";/T", false));
    ASSERT_NE(program_.WaitMainShown(), nullptr);
    HWND status = GetDlgItem(GetDlgItem(program_.Main(), vvdrive::kStatusBar), 0x8051);
    EXPECT_TRUE(vvdrive::WaitUntil([&] { return vvdrive::Text(status).find(lock) != std::string::npos; }, 9000))
        << "the open does not wait: " << vvdrive::Text(status);
    PostMessageA(program_.Main(), WM_KEYDOWN, VK_ESCAPE, 0);
    const std::string notWritten = Answer(IDOK);
    EXPECT_NE(notWritten.find("could not be written"), std::string::npos) << notWritten;
    CloseHandle(held);
    ASSERT_TRUE(vvdrive::WaitUntil([this] { return program_.ChildFrameCount() == 1; })) << "the sheet did not open";

    vvdrive::Program second;
    ASSERT_TRUE(second.Start(drawing + ";/T"));
    EXPECT_EQ(second.Dialog("", 1000), nullptr) << "the second copy's open told something";
    HWND secondFrame = second.FirstChildFrame(), secondView = second.ViewOf(secondFrame);
    ASSERT_TRUE(vvdrive::WaitUntil([&] {
      RECT rc = {};
      return IsWindowVisible(secondFrame) && GetClientRect(secondView, &rc) && rc.right > 16 && rc.bottom > 16;
    }));
    ASSERT_NO_FATAL_FAILURE(DrawLine());
    vvdrive::DrawAnnotationLine(second.Main(), secondView);

    if (bWaiterFirst) {
      vvdrive::Command(program_.Main(), kSaveAnnotations);
      const std::string told = Answer(IDOK);
      EXPECT_NE(told.find("another copy entered " + drawing), std::string::npos) << told;
      EXPECT_NE(told.find("did not have: 0."), std::string::npos) << told;
      vvdrive::Command(second.Main(), kSaveAnnotations);
      const std::string merged = AnswerOf(second, IDOK);
      EXPECT_NE(merged.find("did not have: 1."), std::string::npos) << merged;
    } else {
      vvdrive::SendCommand(second.Main(), kSaveAnnotations);
      EXPECT_EQ(second.Dialog("", 1000), nullptr) << "the copy that entered the sheet told something";
      vvdrive::Command(program_.Main(), kSaveAnnotations);
      const std::string told = Answer(IDOK);
      EXPECT_NE(told.find("another copy entered " + drawing), std::string::npos) << told;
      EXPECT_NE(told.find("did not have: 1."), std::string::npos) << told;
    }
    const std::vector<std::string> sides = SideFilesIn(redlines);
    ASSERT_EQ(sides.size(), 1u) << "the sheet has two side files";
    EXPECT_EQ(ReadBytes(sides[0]).size(), RecordedSize(drawing, 2)) << "a copy's line was lost";
    // Both saved what they have: the closes ask nothing.
    EXPECT_TRUE(second.Close()) << "the second copy did not end";
    EXPECT_TRUE(program_.Close()) << "the first copy did not end";
    program_.Kill();

    ASSERT_TRUE(program_.Start(drawing + ";/T", false));
    EXPECT_EQ(program_.Dialog("", 3000), nullptr) << "told at the next open";
    ASSERT_TRUE(program_.WaitMain());
    ASSERT_TRUE(program_.Close());
    program_.Kill();
    EXPECT_EQ(SideFilesIn(redlines), sides);
    for (const std::string& name : SideFilesIn(redlines)) DeleteFileA(name.c_str());
    for (const std::string& name : {index, lock, drawing}) DeleteFileA(name.c_str());
    RemoveDirectoryA(redlines.c_str());
    RemoveDirectoryA(folder.c_str());
  }
}

// What the fault above left behind: the index leads the sheet to one side file, and another side
// file of the folder records the sheet's path with lines of its own. The sheet's open takes those
// lines in (one equal to a line it holds counts as that one) and says so, naming the other file;
// the save writes all of them into the sheet's side file and removes the other, and the sheet then
// opens with them without a word. Before, those lines were in a file that nothing showed or
// offered.
TEST_F(SideFileKeptShellTest, ASideFileOfTheSheetThatTheIndexDoesNotNameIsTakenIn) {
  const std::string folder = vvapptest::MakeTempFolder("vv_other_side_file_test");
  const std::string redlines = vvapptest::MakeTempFolder("vv_other_side_file_redlines");
  const std::string drawing = folder + "sheet.tif", index = redlines + "VLRFile.idx";
  const std::string entered = redlines + "VLR0A01.VLR", other = redlines + "VLR0A02.VLR";
  for (const std::string& name : SideFilesIn(redlines)) DeleteFileA(name.c_str());
  ASSERT_TRUE(vvapptest::WriteTiff(drawing, 64, 48, 255));
  ASSERT_TRUE(WriteBytes(entered, WithRecordedPath(SideFile("sheet.tif", 1), drawing)));
  ASSERT_TRUE(WriteBytes(other, WithRecordedPath(SideFile("sheet.tif", 3), drawing)));
  ASSERT_TRUE(WriteBytes(index, IndexOfOne(drawing, entered)));
  UseAnnotationFolder(redlines);

  ASSERT_TRUE(program_.Start(drawing + ";/T", false));
  const std::string told = Answer(IDOK);
  EXPECT_NE(told.find(other), std::string::npos) << told;
  EXPECT_NE(told.find("did not hold: 2."), std::string::npos) << told;
  ASSERT_TRUE(program_.WaitMain());
  ASSERT_EQ(program_.ChildFrameCount(), 1);
  vvdrive::SendCommand(program_.Main(), kSaveAnnotations);
  EXPECT_EQ(SideFilesIn(redlines), std::vector<std::string>{entered}) << "the other side file stayed";
  EXPECT_EQ(ReadBytes(entered).size(), RecordedSize(drawing, 3)) << "the three lines, each once";
  // Saved: the close asks nothing.
  ASSERT_TRUE(program_.Close());
  program_.Kill();
  ASSERT_TRUE(program_.Start(drawing + ";/T", false));
  EXPECT_EQ(program_.Dialog("", 3000), nullptr) << "told again";
  ASSERT_TRUE(program_.WaitMain());
  ASSERT_TRUE(program_.Close());
  for (const std::string& name : SideFilesIn(redlines)) DeleteFileA(name.c_str());
  for (const std::string& name : {index, redlines + "VLRFile.lck", drawing}) DeleteFileA(name.c_str());
  RemoveDirectoryA(redlines.c_str());
  RemoveDirectoryA(folder.c_str());
}

// A close of the sheet that comes while a save waits for the side file's lock, which another
// process holds, runs once the save is over and its message answered: the message that the wait
// was stopped stands alone, the close's question comes after it, and its Yes saves (the lock is
// free by then) and closes the sheet with no other word. Before, the question stood over the
// save's message, and after a Yes that saved, that message still said that the annotations could
// not be saved. The session's end that comes while the save's message stands is refused at once,
// as during any work on a drawing, and asks nothing over it; ended again afterwards, it asks, and
// its Yes saves.
TEST_F(SideFileKeptShellTest, ACloseDuringASavesWaitComesAfterTheSavesMessage) {
  const struct {
    const char* name;
    bool session;  // the session's end, else the sheet's own close
  } cases[] = {{"close", false}, {"session end", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = vvapptest::MakeTempFolder("vv_side_file_close_during_wait_test");
    const std::string drawing = folder + "sheet.tif", side = drawing + ".VLR", lock = folder + "sheet.tif.VLK";
    DeleteFileA(side.c_str());
    ASSERT_TRUE(vvapptest::WriteTiff(drawing, 64, 48, 255));
    ASSERT_TRUE(WriteBytes(side, SideFile("sheet.tif", 1)));
    ASSERT_TRUE(program_.Start(drawing + ";/T"));
    ASSERT_NO_FATAL_FAILURE(DrawLine());
    HANDLE held = CreateFileA(lock.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    HWND main = program_.Main();
    vvdrive::Command(main, kSaveAnnotations);
    HWND status = GetDlgItem(GetDlgItem(main, vvdrive::kStatusBar), 0x8051);
    EXPECT_TRUE(vvdrive::WaitUntil([&] { return vvdrive::Text(status).find(lock) != std::string::npos; }, 9000))
        << "the save does not wait: " << vvdrive::Text(status);
    if (!c.session) PostMessageA(program_.FirstChildFrame(), WM_CLOSE, 0, 0);
    vvdrive::Settle(main);
    PostMessageA(main, WM_KEYDOWN, VK_ESCAPE, 0);
    // The save's message, whichever box the system shows first.
    HWND box = nullptr, other = nullptr;
    vvdrive::WaitUntil([&] {
      HWND first = program_.Dialog("", 10), second = first ? program_.Dialog("", 10, first) : nullptr;
      for (HWND w : {first, second}) {
        if (!w) continue;
        if (vvdrive::MessageText(w).find("could not be saved") != std::string::npos) box = w;
        else other = w;
      }
      return box != nullptr;
    });
    ASSERT_NE(box, nullptr) << "the stopped save told nothing";
    DWORD_PTR answer = 0xBAD;
    if (c.session) {
      std::thread session([&] {
        SendMessageTimeoutA(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 120000, &answer);
      });
      if (!other) other = program_.Dialog("", 3000, box);
      if (other) vvdrive::Press(other, IDCANCEL);
      session.join();
      EXPECT_EQ(answer, 0u) << "the session may end while the save's message stands";
    }
    if (!other) other = program_.Dialog("", 2000, box);
    EXPECT_EQ(other, nullptr) << "over the save's message: " << vvdrive::MessageText(other);
    CloseHandle(held);
    vvdrive::Press(box, IDOK);
    EXPECT_TRUE(vvdrive::WaitGone(box));
    std::thread session;
    if (c.session)
      session = std::thread([&] {
        SendMessageTimeoutA(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 120000, &answer);
      });
    // The close's question after the message; a question that stood over it was answered there.
    if (other && IsWindow(other)) vvdrive::Press(other, IDYES);
    const std::string question = other ? std::string("save changes?") : Answer(IDYES);
    EXPECT_NE(question.find("save changes?"), std::string::npos) << question;
    if (session.joinable()) {
      session.join();
      EXPECT_EQ(answer, 1u) << "the session's end was refused once the save was over";
    }
    HWND after = program_.Dialog("", 2000);
    EXPECT_EQ(after, nullptr) << "after the Yes: " << vvdrive::MessageText(after);
    const size_t nTwo = SideFile("sheet.tif", 2).size();
    EXPECT_EQ(nTwo, vvdrive::WaitValue([&] { return ReadBytes(side).size(); }, nTwo)) << "the Yes did not save";
    if (!c.session) {
      EXPECT_TRUE(vvdrive::WaitUntil([this] { return program_.ChildFrameCount() == 0; })) << "the sheet stayed";
    }
    program_.Kill();
    DeleteFileA(side.c_str());
    DeleteFileA(drawing.c_str());
    RemoveDirectoryA(folder.c_str());
  }
}

// Two copies of the program with one sheet open, each drawing a line, told to save at the same
// moment (as two users pressing Yes together, or a log-off closing both): whichever writes second
// takes the other's line in and says so, the other says nothing, and the side file holds the line
// both read and the two drawn. Several times, since the order and the overlap differ each time.
TEST_F(SideFileKeptShellTest, TwoCopiesSavingAtTheSameMomentKeepBothLines) {
  const std::string folder = vvapptest::MakeTempFolder("vv_side_file_same_moment_test");
  const std::string drawing = folder + "sheet.tif", side = drawing + ".VLR";
  ASSERT_TRUE(vvapptest::WriteTiff(drawing, 64, 48, 255));
  const size_t nThree = SideFile("sheet.tif", 3).size();
  for (int nRound = 1; nRound <= 5; ++nRound) {
    SCOPED_TRACE("round " + std::to_string(nRound));
    ASSERT_TRUE(WriteBytes(side, SideFile("sheet.tif", 1)));
    vvdrive::Program second;
    ASSERT_TRUE(program_.Start(drawing + ";/T"));
    ASSERT_TRUE(second.Start(drawing + ";/T"));
    ASSERT_NO_FATAL_FAILURE(DrawLine());
    HWND secondFrame = second.FirstChildFrame(), secondView = second.ViewOf(secondFrame);
    ASSERT_TRUE(vvdrive::WaitUntil([&] {
      RECT rc = {};
      return IsWindowVisible(secondFrame) && GetClientRect(secondView, &rc) && rc.right > 16 && rc.bottom > 16;
    }));
    vvdrive::DrawAnnotationLine(second.Main(), secondView);
    vvdrive::Settle(program_.Main());
    vvdrive::Settle(second.Main());

    vvdrive::Command(program_.Main(), kSaveAnnotations);
    vvdrive::Command(second.Main(), kSaveAnnotations);
    HWND box = nullptr;
    const vvdrive::Program* told = nullptr;
    vvdrive::WaitUntil([&] {
      for (const vvdrive::Program* p : {&program_, &second}) {
        if ((box = p->Dialog("", 10)) != nullptr) told = p;
        if (box) return true;
      }
      return false;
    });
    ASSERT_NE(box, nullptr) << "neither copy took the other's line in";
    const std::string text = vvdrive::MessageText(box);
    vvdrive::Press(box, IDOK);
    EXPECT_TRUE(vvdrive::WaitGone(box));
    EXPECT_NE(text.find("did not have: 1."), std::string::npos) << text;
    const vvdrive::Program& other = told == &program_ ? second : program_;
    vvdrive::Settle(other.Main());
    EXPECT_EQ(other.Dialog("", 500), nullptr) << "both copies told";
    EXPECT_EQ(nThree, ReadBytes(side).size()) << "a copy's line was lost";
    EXPECT_TRUE(second.Close()) << "the second copy did not end";
    EXPECT_TRUE(program_.Close()) << "the first copy did not end";
    program_.Kill();  // its handles, before the next round starts it again
  }
  DeleteFileA(side.c_str());
  DeleteFileA(drawing.c_str());
  RemoveDirectoryA(folder.c_str());
}

// Another process holds the annotation folder's lock file while a new sheet opens: the program
// goes on answering other programs and shows what it waits for, naming the lock file; Esc stops
// the wait, and the message says that the lock file was in use and the wait stopped, without
// guessing who held it. The sheet opens with its annotations all the same.
TEST_F(SideFileKeptShellTest, AWaitForTheIndexLockIsShownAnsweredAndStoppedByEsc) {
  const std::string folder = vvapptest::MakeTempFolder("vv_index_lock_wait_test");
  const std::string redlines = vvapptest::MakeTempFolder("vv_index_lock_wait_redlines");
  const std::string drawing = folder + "sheet.tif", lock = redlines + "VLRFile.lck";
  ASSERT_TRUE(vvapptest::WriteTiff(drawing, 64, 48, 255));
  UseAnnotationFolder(redlines);
  HANDLE held = CreateFileA(lock.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  ASSERT_TRUE(program_.Start("/T"));
  vvdrive::Command(program_.Main(), vvdrive::kFileOpen);
  HWND dlg = program_.Dialog("Open");
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(vvdrive::ChooseFile(dlg, drawing));
  ASSERT_TRUE(vvdrive::WaitGone(dlg));
  HWND status = GetDlgItem(GetDlgItem(program_.Main(), vvdrive::kStatusBar), 0x8051);
  // Watched until it shows or a message says the wait is over: a loaded machine comes to it late.
  vvdrive::WaitUntil(
      [&] { return vvdrive::Text(status).find(lock) != std::string::npos || program_.Dialog("", 0); }, 180000);
  EXPECT_NE(vvdrive::Text(status).find(lock), std::string::npos) << "the wait is not shown: " << vvdrive::Text(status);
  ExpectAnswersDuringTheWait();
  PostMessageA(program_.Main(), WM_KEYDOWN, VK_ESCAPE, 0);
  const std::string text = Answer(IDOK);
  EXPECT_NE(text.find(lock), std::string::npos) << text;
  EXPECT_NE(text.find("in use"), std::string::npos) << text;
  EXPECT_NE(text.find("stopped"), std::string::npos) << text;
  EXPECT_EQ(text.find("copy of the program"), std::string::npos) << text;
  EXPECT_TRUE(vvdrive::WaitUntil([this] { return program_.ChildFrameCount() == 1; })) << "the sheet did not open";
  EXPECT_EQ(vvdrive::Text(status).find(lock), std::string::npos) << "the wait is still shown";
  CloseHandle(held);
  EXPECT_TRUE(program_.Close());
  DeleteFileA(drawing.c_str());
  RemoveDirectoryA(folder.c_str());
}
