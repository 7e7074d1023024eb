// Damaged drawings and files that are no drawings, opened in the program under Wine as a user
// opens them: a DWG with an entity that cannot be read opens with the others and says once, in
// the status bar and in its properties, what was left out; a file the toolkit takes for a
// drawing but cannot load (a later release, one cut short) ends with the toolkit's error and the
// path, whether the quick viewer is on or not; a file that no reader takes ends with the open
// road's own message; and none of them floods the error output. A drawing cut short opens with
// what it holds and says so.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/app/win32/DocAppFixture.h"
#include "tests/toolkit/read/dwg13_drawing.h"
#include "toolkit/core/load.h"
#include "vector/Dwg.h"
#include "vector/ToolkitSession.h"

namespace {

using dwg13_fixture::Drawing;
using dwg13_fixture::Ent;
namespace ents = dwg13_fixture::ents;

class DrawingApp : public CTestDocApp {
 public:
  explicit DrawingApp(int useQuickView) : CTestDocApp(800, 600), m_nQuickView(useQuickView) {}
  BOOL InitInstance() override {
    if (!InitDwgToolkitOnce(GetModuleHandleA(nullptr))) return FALSE;
    if (!CTestDocApp::InitInstance()) return FALSE;
    m_pConfig->m_nUseQuickView = m_nQuickView;
    return TRUE;
  }

 private:
  int m_nQuickView;
};

std::string WriteFile(const char* name, const std::vector<uint8_t>& bytes) {
  const std::string path = vvtest::TempDir() + name + std::to_string(GetCurrentProcessId());
  FILE* f = fopen(path.c_str(), "wb");
  if (f) {
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  return path;
}

// The standard error stream goes to a file while a test runs; what was written is read back.
class ErrorOutput {
 public:
  ErrorOutput() : m_path(vvtest::TempDir() + "vverr" + std::to_string(GetCurrentProcessId())) {
    fflush(stderr);
    m_saved = _dup(2);
    int fd = _open(m_path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC, 0600);
    _dup2(fd, 2);
    _close(fd);
  }
  ~ErrorOutput() {
    Restore();
    DeleteFileA(m_path.c_str());
  }
  std::string Text() {
    Restore();
    std::string text;
    if (FILE* f = fopen(m_path.c_str(), "rb")) {
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
      fclose(f);
    }
    return text;
  }

 private:
  void Restore() {
    if (m_saved < 0) return;
    fflush(stderr);
    _dup2(m_saved, 2);
    _close(m_saved);
    m_saved = -1;
  }
  std::string m_path;
  int m_saved = -1;
};

class DamagedDrawingTest : public ::testing::Test {
 protected:
  void Start(int useQuickView) {
    vvtest::MessageBoxes::Install();
    m_app = new DrawingApp(useQuickView);
    ASSERT_TRUE(AfxWinInit(GetModuleHandleA(nullptr), nullptr, m_cmdLine, SW_SHOWNORMAL));
    ASSERT_TRUE(m_app->InitInstance());
  }
  void TearDown() override {
    if (m_app) vvtest::DestroyTestDocApp(m_app);
    for (const std::string& f : m_files) DeleteFileA(f.c_str());
  }
  // Opens the file as File Open does: a file no document takes goes on to the quick viewer.
  CDocument* Open(const std::string& path) {
    m_files.push_back(path);
    CDocument* doc = m_app->OpenDocumentFile(path.c_str());
    if (!doc) GetVLRApp()->open_in_quick_view(path.c_str());
    vvtest::Pump(40);
    return doc;
  }
  CString StatusText() {
    return static_cast<CMainFrame*>(m_app->m_pMainWnd)->m_wndStatusBar.GetPaneText(0);
  }
  const std::vector<std::string>& Boxes() { return vvtest::MessageBoxes::Get().texts; }

  char m_cmdLine[1] = {0};
  CTestDocApp* m_app = nullptr;  // owned
  std::vector<std::string> m_files;
};

// A LINE whose data is missing: its body runs past its object, its frame and links are sound.
Ent Unreadable() { return Ent(19, nullptr); }

TEST_F(DamagedDrawingTest, ADrawingThatLostAnEntitySaysSoOnceAndKeepsTheRest) {
  Start(1);
  Drawing drawing;
  drawing.model({ents::line(0), Unreadable(), ents::circle(1), ents::line(2)});
  drawing.paper({ents::line(3)});
  CDocument* doc = Open(WriteFile("vvdamaged.dwg", drawing.build()));
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(Boxes().empty()) << (Boxes().empty() ? "" : Boxes().front());
  CVLRDoc* vlr = static_cast<CVLRDoc*>(doc);
  ASSERT_TRUE(vlr->IsVector());
  EXPECT_EQ(std::string(vlr->m_pDwg->GetLoadNote()), "1 objects could not be read and were left out");
  EXPECT_EQ(std::string(StatusText()), "1 objects could not be read and were left out");
  int kept = 0;
  const TkList* model = &vlr->m_pDwg->GetDrawing()->model_entities;
  for (const TkLink* l = list_first(model); l; l = l->next) ++kept;
  EXPECT_EQ(kept, 3);

  // A sound drawing opened after it has no such note, and the status bar no longer shows one.
  Drawing sound;
  sound.model({ents::line(0)});
  CDocument* whole = Open(WriteFile("vvsound.dwg", sound.build()));
  ASSERT_NE(whole, nullptr);
  EXPECT_TRUE(static_cast<CVLRDoc*>(whole)->m_strLoadNote.IsEmpty());
  EXPECT_EQ(std::string(StatusText()).find("could not be read"), std::string::npos);
  EXPECT_TRUE(Boxes().empty());
}

// A drawing cut short (as a mail gateway cuts it) loses its object map, which stands near the
// end: it opens with what it holds. Cut right before the map it keeps every entity and says it
// was mended; cut further into its objects it says how many objects were left out.
TEST_F(DamagedDrawingTest, ADrawingCutShortOpensWithWhatItHolds) {
  Start(1);
  Drawing drawing;
  drawing.model({ents::line(0), ents::circle(1)});
  drawing.paper({ents::line(3)});
  const std::vector<uint8_t> whole = drawing.build();
  // The map's locator: the third record behind the 25 bytes of the file header.
  const size_t map_at = size_t(whole[25 + 19]) | size_t(whole[25 + 20]) << 8;
  ASSERT_LT(map_at, whole.size());
  std::vector<uint8_t> before_map(whole.begin(), whole.begin() + long(map_at));
  CDocument* doc = Open(WriteFile("vvcutmap.dwg", before_map));
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(Boxes().empty()) << (Boxes().empty() ? "" : Boxes().front());
  CVLRDoc* vlr = static_cast<CVLRDoc*>(doc);
  ASSERT_TRUE(vlr->IsVector());
  EXPECT_EQ(std::string(vlr->m_pDwg->GetLoadNote()),
            "The drawing had faults that were mended when it was read");
  EXPECT_EQ(std::string(StatusText()), "The drawing had faults that were mended when it was read");
  int kept = 0;
  for (const TkLink* l = list_first(&vlr->m_pDwg->GetDrawing()->model_entities); l; l = l->next)
    ++kept;
  EXPECT_EQ(kept, 2);

  std::vector<uint8_t> cut = whole;
  cut.resize(whole.size() * 9 / 10);
  CDocument* shorter = Open(WriteFile("vvcut90.dwg", cut));
  ASSERT_NE(shorter, nullptr);
  EXPECT_TRUE(Boxes().empty()) << (Boxes().empty() ? "" : Boxes().front());
  const unsigned passed = tk_passed_over_count(static_cast<CVLRDoc*>(shorter)->m_pDwg->GetDrawing());
  EXPECT_GT(passed, 0u);
  const std::string note = std::to_string(passed) + " objects could not be read and were left out";
  EXPECT_EQ(std::string(static_cast<CVLRDoc*>(shorter)->m_strLoadNote), note);
  EXPECT_EQ(std::string(StatusText()), note);
}

// A file the toolkit takes for a drawing and cannot load is named with the toolkit's error, and
// the quick viewer, on or off, says nothing of it; a file no reader takes goes to the quick
// viewer when it is on, else ends with the open road's message. Nothing floods the error output.
TEST_F(DamagedDrawingTest, FilesThatDoNotOpenSayWhy) {
  std::vector<uint8_t> later(4000, 0);
  const char release[] = "AC1021";
  std::copy(release, release + 6, later.begin());
  Drawing drawing;
  drawing.model({ents::line(0), ents::circle(1)});
  // Cut inside its header variables, without which nothing of it can be found.
  std::vector<uint8_t> cut = drawing.build();
  cut.resize(cut.size() / 10);
  std::vector<uint8_t> noise;
  uint32_t seed = 7;
  for (int i = 0; i < 300000; ++i) {
    seed = seed * 1103515245u + 12345u;
    noise.push_back(uint8_t(seed >> 16));
  }
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    int quick_view;
    const char* says;  // what the one message holds, besides the path
  } cases[] = {
      {"vvlater.dwg", later, 1, "Unsupported file version"},
      {"vvlater2.dwg", later, 0, "Unsupported file version"},
      {"vvcut.dwg", cut, 0, "could not be opened"},
      {"vvnoise.bin", noise, 0, "is no drawing, plot file or image that Vellora reads"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.quick_view);
    const std::string path = WriteFile(c.name, c.bytes);
    ErrorOutput errors;
    EXPECT_EQ(Open(path), nullptr);
    const std::string written = errors.Text();
    EXPECT_LT(written.size(), 200u) << written.substr(0, 400);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find(c.says), std::string::npos) << Boxes()[0];
    EXPECT_NE(Boxes()[0].find(path), std::string::npos) << Boxes()[0];
    EXPECT_EQ(Boxes()[0].find("QuickView"), std::string::npos) << Boxes()[0];
    EXPECT_EQ(Boxes()[0].find("No error"), std::string::npos) << Boxes()[0];
    vvtest::DestroyTestDocApp(m_app);
    m_app = nullptr;
  }
}

}  // namespace
