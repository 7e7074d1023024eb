// The dialogs that list a drawing's tables, in the real Vellview.exe: the DWG layer dialog of a
// drawing naming 60,000 layers, and the SHX mapping of a drawing whose text styles name a thousand
// shape fonts that are nowhere. Their lists ask the program for the lines they show; what the
// user reads in them is read here from the program's own memory, as the list hands it out.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "AppTestSupport.h"
#include "ProgramDriver.h"

namespace {

const UINT kDwgLayers = 32809, kShxMapping = 32813;  // the View menu's commands
const int kLayerList = 1011, kShxList = 1144;

// A list view of the program, read through a block of the program's memory: the list writes a
// line's text or picture where the program can, and the test reads it from there.
class RemoteList {
 public:
  RemoteList(DWORD pid, HWND list) : list_(list) {
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (process_) block_ = VirtualAllocEx(process_, nullptr, kBlock, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
  ~RemoteList() {
    if (block_) VirtualFreeEx(process_, block_, 0, MEM_RELEASE);
    if (process_) CloseHandle(process_);
  }
  RemoteList(const RemoteList&) = delete;
  RemoteList& operator=(const RemoteList&) = delete;

  bool Ready() const { return block_ != nullptr; }
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(list_, message, wParam, lParam, SMTO_NORMAL, 30000, &result)) return -2;
    return LRESULT(result);
  }
  int Count() const { return int(Send(LVM_GETITEMCOUNT, 0, 0)); }
  int Chosen() const { return int(Send(LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); }
  std::string Text(int item, int column) const {
    LVITEMA lvi = {};
    lvi.iSubItem = column;
    lvi.pszText = static_cast<char*>(block_) + kTextAt;
    lvi.cchTextMax = kBlock - kTextAt;
    if (!Put(lvi) || Send(LVM_GETITEMTEXTA, WPARAM(item), LPARAM(block_)) < 0) return "<unread>";
    char text[kBlock - kTextAt] = {};
    if (!ReadProcessMemory(process_, lvi.pszText, text, sizeof text - 1, nullptr)) return "<unread>";
    return text;
  }
  // The line's picture: 1 a layer shown, 0 one hidden; -1 unread.
  int Image(int item) const {
    LVITEMA lvi = {};
    lvi.mask = LVIF_IMAGE;
    lvi.iItem = item;
    if (!Put(lvi) || !Send(LVM_GETITEMA, 0, LPARAM(block_))) return -1;
    if (!ReadProcessMemory(process_, block_, &lvi, sizeof lvi, nullptr)) return -1;
    return lvi.iImage;
  }

 private:
  static const int kBlock = 1024, kTextAt = 256;
  bool Put(const LVITEMA& lvi) const { return WriteProcessMemory(process_, block_, &lvi, sizeof lvi, nullptr) != 0; }

  HWND list_;
  HANDLE process_ = nullptr;
  void* block_ = nullptr;
};

class TableDialogsShellTest : public vvdrive::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    folder_ = vvapptest::MakeTempFolder("vv_table_dialogs_test");
  }
  std::string folder_;
};

std::string LayerName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "L%05d-%s", i, i % 3 == 0 ? "WALLS" : i % 3 == 1 ? "DOORS" : "TEXT");
  return name;
}

// 60,000 layers, every third hidden (a negative colour), one line on every hundredth; the one
// layer whose name starts with a Z stands in the middle of the table.
const int kLayers = 60000, kZone = 30000;

bool WriteLayers(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n");
  std::fprintf(f, "0\nTABLE\n2\nLAYER\n70\n%d\n0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n", kLayers + 2);
  for (int i = 0; i < kLayers; ++i) {
    if (i == kZone) std::fprintf(f, "0\nLAYER\n2\nZONE\n70\n0\n62\n5\n6\nCONTINUOUS\n");
    std::fprintf(f, "0\nLAYER\n2\n%s\n70\n0\n62\n%d\n6\nCONTINUOUS\n", LayerName(i).c_str(),
                 i % 3 == 2 ? -3 : 1 + i % 250);
  }
  std::fprintf(f, "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n");
  for (int i = 0; i < kLayers; i += 100)
    std::fprintf(f, "0\nLINE\n8\n%s\n10\n%d.0\n20\n0.0\n11\n%d.0\n21\n50.0\n", LayerName(i).c_str(), i / 100,
                 i / 100);
  std::fprintf(f, "0\nLINE\n8\nZONE\n10\n0.0\n20\n60.0\n11\n600.0\n21\n60.0\n0\nENDSEC\n0\nEOF\n");
  return std::fclose(f) == 0;
}

// The dialog of a drawing naming 60,000 layers shows (in a fraction of a second: the figure is
// table_dialogs_bench's), and its list is the drawing's: a line for each layer in the drawing's
// order, each with its name and whether it is shown; typing a name's first letter chooses that
// layer's line, and the space bar switches it.
TEST_F(TableDialogsShellTest, TheLayerDialogOfSixtyThousandLayersListsThemAll) {
  const std::string path = folder_ + "layers.dxf";
  ASSERT_TRUE(WriteLayers(path));
  ASSERT_TRUE(program_.Start(path + ";/T"));
  ASSERT_EQ(program_.ChildFrameCount(), 1);
  vvdrive::Command(program_.Main(), kDwgLayers);
  HWND dlg = program_.Dialog("DWG Layers", 120000);
  ASSERT_NE(dlg, nullptr) << "the layer dialog did not show";
  RemoteList list(program_.Pid(), GetDlgItem(dlg, kLayerList));
  ASSERT_TRUE(list.Ready());
  ASSERT_EQ(list.Count(), kLayers + 2);
  struct Line {
    int item;
    std::string name;
    int image;
  } lines[] = {
      {0, "0", 1},
      {1, LayerName(0), 1},
      {3, LayerName(2), 0},
      {kZone, LayerName(kZone - 1), 0},
      {kZone + 1, "ZONE", 1},
      {kZone + 2, LayerName(kZone), 1},
      {kLayers + 1, LayerName(kLayers - 1), 0},
  };
  for (const Line& line : lines) {
    SCOPED_TRACE(line.item);
    EXPECT_EQ(list.Text(line.item, 0), line.name);
    EXPECT_EQ(list.Image(line.item), line.image);
  }
  // Typed into the list as a user types: the list finds the line itself.
  HWND box = GetDlgItem(dlg, kLayerList);
  DWORD_PTR result;
  SendMessageTimeoutA(box, WM_CHAR, 'z', 0x002C0001, SMTO_NORMAL, 30000, &result);
  EXPECT_EQ(list.Chosen(), kZone + 1) << "typing Z chose another line";
  SendMessageTimeoutA(box, WM_KEYDOWN, VK_SPACE, 0x00390001, SMTO_NORMAL, 30000, &result);
  SendMessageTimeoutA(box, WM_KEYUP, VK_SPACE, 0xC0390001, SMTO_NORMAL, 30000, &result);
  EXPECT_EQ(list.Image(kZone + 1), 0) << "the space bar did not hide ZONE";
  EXPECT_EQ(list.Image(kZone + 2), 1);
  vvdrive::Press(dlg, IDCANCEL);
  EXPECT_TRUE(vvdrive::WaitGone(dlg));
  EXPECT_TRUE(program_.Close());
}

// A thousand text styles each of a shape font that no folder holds: the SHX mapping lists each
// font once, with the file drawn in its place.
TEST_F(TableDialogsShellTest, TheShxMappingListsEachMissingFontOnce) {
  const int fonts = 1000;
  const std::string path = folder_ + "fonts.dxf";
  {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n");
    std::fprintf(f, "0\nTABLE\n2\nSTYLE\n70\n%d\n", fonts);
    for (int i = 0; i < fonts; ++i)
      std::fprintf(f, "0\nSTYLE\n2\nS%04d\n70\n0\n40\n0.0\n41\n1.0\n50\n0.0\n71\n0\n42\n2.5\n3\nnofont%04d.shx\n4\n\n",
                   i, i);
    std::fprintf(f, "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n");
    // Two texts of each style: the second asks for a font the list already holds.
    for (int i = 0; i < 2 * fonts; ++i)
      std::fprintf(f, "0\nTEXT\n8\n0\n7\nS%04d\n10\n%d.0\n20\n%d.0\n40\n1.0\n1\nAB\n", i % fonts, i % 50 * 3,
                   i / 50 * 2);
    std::fprintf(f, "0\nENDSEC\n0\nEOF\n");
    ASSERT_EQ(std::fclose(f), 0);
  }
  ASSERT_TRUE(program_.Start(path + ";/T"));
  ASSERT_EQ(program_.ChildFrameCount(), 1);
  // The fonts are looked for as the drawing opens: the command is offered once it has.
  vvdrive::Command(program_.Main(), kShxMapping);
  HWND dlg = program_.Dialog("SHX Mapping", 120000);
  ASSERT_NE(dlg, nullptr) << "the SHX mapping did not show";
  RemoteList list(program_.Pid(), GetDlgItem(dlg, kShxList));
  ASSERT_TRUE(list.Ready());
  const int rows = list.Count();
  std::map<std::string, int> listed;
  int replaced = 0;
  for (int row = 0; row < rows; ++row) {
    std::string font = list.Text(row, 0);
    for (char& c : font) c = char(tolower((unsigned char)c));
    const size_t at = font.find("nofont");
    if (at == std::string::npos) continue;
    ++listed[font.substr(at, 10)];
    // Drawn in its place: the substitute beside the program, or the one it carries.
    const std::string drawn = list.Text(row, 1);
    replaced += !drawn.empty() && drawn != "<unread>" && drawn.find("nofont") == std::string::npos;
  }
  EXPECT_EQ(int(listed.size()), fonts) << "fonts missing from the list";
  for (const auto& font : listed) EXPECT_EQ(font.second, 1) << font.first << " listed more than once";
  EXPECT_EQ(replaced, fonts) << "a font without the file drawn in its place";
  vvdrive::Press(dlg, IDOK);
  EXPECT_TRUE(vvdrive::WaitGone(dlg));
  EXPECT_TRUE(program_.Close());
}

}  // namespace
