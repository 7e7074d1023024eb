// A side file that did not load whole, in the real Vellview.exe: a sheet whose side file holds
// eight lines and ends one byte short opens with the seven lines that were read whole; the user
// draws a line and saves; the side file as it was is kept beside it byte for byte, the message
// names the side file, the number of objects read and where the original now is, and the new
// side file holds the seven lines and the new one.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "ProgramDriver.h"

namespace {

const UINT kLineTool = 10213;         // the annotation bar's line
const UINT kSaveAnnotations = 32815;  // the annotation bar's save

using Bytes = std::vector<uint8_t>;

void Le(Bytes& b, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void Text(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// The side file of drawing name with one layer "0" and count lines, written as the program
// writes it: the line class in full once, then referred to by its index (3, after the layer's
// class and the layer).
Bytes SideFile(const std::string& name, int count) {
  Bytes b;
  Text(b, std::string("VVX3", 5));
  Le(b, name.size(), 1);
  Text(b, name);
  Le(b, 0, 4);
  Le(b, 0x3FF0000000000000ull, 8);  // scale 1.0 : 1.0
  Le(b, 0x3FF0000000000000ull, 8);
  Le(b, 0, 1);
  Le(b, 0, 2);
  for (int i = 0; i < 3; ++i) Le(b, 0, 8);
  Le(b, 1, 2);  // one layer
  Le(b, 0, 2);
  Le(b, 0xFFFF, 2), Le(b, 1, 2), Le(b, 9, 2), Text(b, "CAnnLayer");
  Le(b, 1, 1), Text(b, "0"), Le(b, 0x000000FF, 4), Le(b, 1, 2);
  Le(b, uint64_t(count), 2);
  for (int i = 0; i < count; ++i) {
    if (i == 0) {
      Le(b, 0xFFFF, 2), Le(b, 1, 2), Le(b, 8, 2), Text(b, "CAnnLine");
    } else {
      Le(b, 0x8003, 2);
    }
    Le(b, 0x000000FF, 4), Le(b, uint64_t(100 * i), 4), Le(b, 50, 4), Le(b, 0, 2), Le(b, uint32_t(-2), 4);
    Le(b, 1000, 4), Le(b, 500, 4);
  }
  return b;
}

bool WriteBytes(const std::string& path, const Bytes& b) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
  return fclose(f) == 0 && ok;
}

Bytes ReadBytes(const std::string& path) {
  Bytes b;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return b;
  int c;
  while ((c = fgetc(f)) != EOF) b.push_back(uint8_t(c));
  fclose(f);
  return b;
}

class SideFileKeptShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string ini = vvapptest::ProfilePath("Vellview");
    DeleteFileA(ini.c_str());
    WritePrivateProfileStringA("Config", "UseQuickView", "0", ini.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
  }
  void TearDown() override {
    program_.Kill();
    DeleteFileA(vvapptest::ProfilePath("Vellview").c_str());
  }

  // A line drawn with the annotation bar's line tool across the view.
  void DrawLine() {
    HWND view = program_.ViewOf(program_.FirstChildFrame());
    ASSERT_NE(view, nullptr);
    vvdrive::SendCommand(program_.Main(), kLineTool);
    vvdrive::Settle(view);
    RECT rc;
    GetClientRect(view, &rc);
    DWORD_PTR r;
    const int y = rc.bottom / 2;
    SendMessageTimeoutA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rc.right / 4, y), SMTO_NORMAL, 30000, &r);
    SendMessageTimeoutA(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(rc.right / 2, y + 10), SMTO_NORMAL, 30000, &r);
    SendMessageTimeoutA(view, WM_LBUTTONUP, 0, MAKELPARAM(rc.right * 3 / 4, y + 20), SMTO_NORMAL, 30000, &r);
    vvdrive::Settle(view);
  }

  vvdrive::Program program_;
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
