// Damaged drawings and files that are no drawings, opened in the program under Wine as a user
// opens them: a DWG with an entity that cannot be read opens with the others and says once, in
// the status bar and in its properties, what was left out; a file the toolkit takes for a
// drawing but cannot load (a later release, one cut short) ends with the toolkit's error and the
// path, whether the quick viewer is on or not; a file that no reader takes ends with the open
// road's own message; and none of them floods the error output. A drawing cut short opens with
// what it holds and says so: a DXF or an older DWG names the byte where the damage began. A drawing
// holding entities the program does not draw says how many of which kind, and why.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/app/win32/DocAppFixture.h"
#include "tests/toolkit/display/undrawn_fixture.h"
#include "tests/toolkit/read/dwg13_drawing.h"
#include "tests/toolkit/read/dwg_old_support.h"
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
    if (!vvtest::StartToolkit() || !CTestDocApp::InitInstance()) return FALSE;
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

// A DXF whose entity record's kind name was damaged (a byte of "LINE" set to 0xFF) opens with
// its other entities, and the status bar counts what was passed over, by name, said to be
// damaged.
TEST_F(DamagedDrawingTest, ADxfRecordOfAnUnknownKindIsCountedInTheNote) {
  Start(1);
  const std::string text =
      "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n"
      "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n100\n21\n0\n31\n0\n"
      "0\nLI\xFF" "E\n8\n0\n10\n0\n20\n50\n30\n0\n11\n100\n21\n50\n31\n0\n"
      "0\nENDSEC\n0\nEOF\n";
  CDocument* doc =
      Open(WriteFile("vvkind.dxf", std::vector<uint8_t>(text.begin(), text.end())));
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(Boxes().empty()) << (Boxes().empty() ? "" : Boxes().front());
  const std::string note = "1 records of unknown kinds passed over: LI\\xFFE x 1 (a damaged name).";
  EXPECT_NE(std::string(static_cast<CVLRDoc*>(doc)->m_pDwg->GetLoadNote()).find(note),
            std::string::npos);
  EXPECT_NE(std::string(StatusText()).find(note), std::string::npos) << StatusText();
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

int ModelEntities(CDocument* doc) {
  int kept = 0;
  const TkList* model = &static_cast<CVLRDoc*>(doc)->m_pDwg->GetDrawing()->model_entities;
  for (const TkLink* l = list_first(model); l; l = l->next) ++kept;
  return kept;
}

std::string DamagedAt(size_t at) {
  return "The file is damaged at byte " + std::to_string(at) +
         ": the drawing shows what was read before it and may lack what stands after it";
}

// A DXF cut in its last entity, and an older DWG cut in its blocks, open with every entity
// before the cut; the status bar says from which byte the file is damaged, and no box asks the
// user anything.
TEST_F(DamagedDrawingTest, ACutDxfOrOlderDwgShowsWhatStandsBeforeTheCutAndSaysWhere) {
  Start(1);
  std::string dxf = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n"
                    "0\nSECTION\n2\nENTITIES\n";
  size_t last_line = 0;
  for (int i = 0; i < 20; ++i) {
    last_line = dxf.size();
    dxf += "0\nLINE\n8\n0\n10\n" + std::to_string(i) + "\n20\n0\n30\n0\n11\n" +
           std::to_string(i) + "\n21\n5\n31\n0\n";
  }
  // The cut falls in the last LINE's end point.
  dxf.resize(dxf.find("\n21\n", last_line));
  CDocument* doc = Open(WriteFile("vvcut.dxf", std::vector<uint8_t>(dxf.begin(), dxf.end())));
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(Boxes().empty()) << (Boxes().empty() ? "" : Boxes().front());
  ASSERT_TRUE(static_cast<CVLRDoc*>(doc)->IsVector());
  EXPECT_EQ(ModelEntities(doc), 19);
  EXPECT_EQ(std::string(static_cast<CVLRDoc*>(doc)->m_strLoadNote), DamagedAt(last_line));
  EXPECT_EQ(std::string(StatusText()), DamagedAt(last_line));

  using dwg_old_test::Bytes;
  auto line = [](double x) {
    dwg_old_test::Entity e;
    e.kind = 1;
    e.body = Bytes().rd(x).rd(0).rd(0).rd(x).rd(5).rd(0).b;
    return e;
  };
  dwg_old_test::Entity block, endblk;
  block.kind = 12;
  block.body = Bytes().rd(0).rd(0).b;
  endblk.kind = 13;
  dwg_old_test::File file(4);
  file.tables[dwg_old_test::LAYER].push_back(dwg_old_test::record_head(0, "0", 4).u16(7).u16(0).b);
  file.entities = {line(0), line(1), line(2)};
  file.blocks = {{"PART", 0, {block, line(3), line(4), endblk}}};
  std::vector<uint8_t> dwg = file.build();
  // Cut in the block's second LINE: the 16 bytes after the sections, the ENDBLK and half the LINE
  // are gone.
  dwg.resize(dwg.size() - 16 - dwg_old_test::entity_record(endblk, 4).size() - 20);
  CDocument* old = Open(WriteFile("vvcut.dwg", dwg));
  ASSERT_NE(old, nullptr);
  EXPECT_TRUE(Boxes().empty()) << (Boxes().empty() ? "" : Boxes().front());
  ASSERT_TRUE(static_cast<CVLRDoc*>(old)->IsVector());
  EXPECT_EQ(ModelEntities(old), 3);
  EXPECT_EQ(std::string(static_cast<CVLRDoc*>(old)->m_strLoadNote), DamagedAt(dwg.size()));
  EXPECT_EQ(std::string(StatusText()), DamagedAt(dwg.size()));
}

// A release 11 drawing damaged after it was written: one LINE's coordinate changed (its check
// value no longer holds), and an INSERT whose flags lost the bit that says attributes follow
// (which would shift nothing, yet no longer match what the check value vouches for). Both open
// with every entity; the byte of the INSERT is mended from its check value, the LINE is read as
// it stands, and the status bar says both: that faults were mended, and how many records failed
// their check value. A writer that stores no check values is told once, not record by record.
TEST_F(DamagedDrawingTest, AnOldDrawingWhoseRecordsFailTheirCheckValueSaysSo) {
  Start(1);
  using dwg_old_test::Bytes;
  auto line = [](double x) {
    dwg_old_test::Entity e;
    e.kind = 1;
    e.body = Bytes().rd(x).rd(0).rd(0).rd(x).rd(5).rd(0).b;
    return e;
  };
  dwg_old_test::Entity block, endblk, insert, attrib, seqend;
  block.kind = 12;
  block.body = Bytes().rd(0).rd(0).b;
  endblk.kind = 13;
  insert.kind = 14;
  insert.flags = 128;
  insert.body = Bytes().u16(0).rd(20).rd(0).b;
  attrib.kind = 16;
  attrib.body = Bytes().rd(20).rd(1).rd(1).text("42").text("TAG").u8(0).b;
  seqend.kind = 17;
  seqend.body = Bytes().u32(0).b;
  dwg_old_test::File file(4);
  file.tables[dwg_old_test::LAYER].push_back(dwg_old_test::record_head(0, "0", 4).u16(7).u16(0).b);
  file.entities = {line(0), line(1), line(2), insert, attrib, seqend};
  file.blocks = {{"PART", 0, {block, line(3), endblk}}};
  std::vector<uint8_t> dwg = file.build();
  CDocument* sound = Open(WriteFile("vvsound.dwg", dwg));
  ASSERT_NE(sound, nullptr);
  EXPECT_TRUE(static_cast<CVLRDoc*>(sound)->m_strLoadNote.IsEmpty());
  const int entities = ModelEntities(sound);
  const size_t line_size = dwg_old_test::entity_record(line(0), 4).size();
  const size_t first = dwg_old_test::header_sizes[4] + 16;
  dwg[first + line_size + 8 + 3] ^= 0x40;     // the second LINE's start x
  dwg[first + 3 * line_size + 1] = 0;         // the INSERT's flags
  CDocument* doc = Open(WriteFile("vvcheck.dwg", dwg));
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(Boxes().empty()) << (Boxes().empty() ? "" : Boxes().front());
  ASSERT_TRUE(static_cast<CVLRDoc*>(doc)->IsVector());
  EXPECT_EQ(ModelEntities(doc), entities);
  const std::string note =
      "The drawing had faults that were mended when it was read. 1 records failed their check "
      "value and were read as they stand: what they hold may be misread.";
  EXPECT_EQ(std::string(static_cast<CVLRDoc*>(doc)->m_strLoadNote), note);
  EXPECT_EQ(std::string(StatusText()), note);
  // The same drawing from a writer that stores no check values (each one 0), its SEQEND pointing
  // back at the INSERT as such a writer's do: read as it stands, and said once.
  file.entities[5].body = Bytes().u32(uint32_t(first + 3 * line_size)).b;
  file.stamp_records = false;
  for (dwg_old_test::Entity& e : file.entities) e.stamp = false;
  for (dwg_old_test::Entity& e : file.blocks[0].entities) e.stamp = false;
  CDocument* plain = Open(WriteFile("vvplain.dwg", file.build()));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(ModelEntities(plain), entities);
  EXPECT_EQ(std::string(StatusText()),
            "The drawing's writer stored no check values in its records: they were read as they "
            "stand.");
}

// A drawing that holds entities the program does not draw (a table that carries no picture of
// itself, solids whose SAT text is of a version the reader does not read) opens with the rest
// and says in the status bar how many of which kind were not drawn and why; a solid of a version
// the reader reads is not named.
TEST_F(DamagedDrawingTest, EntitiesThatAreNotDrawnAreCountedInTheNote) {
  Start(1);
  namespace fx = undrawn_fixture;
  const std::string versions =
      "3DSOLID entities were not drawn: their solid data is of a SAT version the program does "
      "not read (700, 20800).";
  const struct {
    const char* name;
    std::string entities;
    std::string note;
  } cases[] = {
      {"vvtable.dxf", fx::line() + fx::table() + fx::solid_of(700) + fx::solid_of(20800),
       "1 ACAD_TABLE entity was not drawn: the program does not draw entities of this kind, and "
       "the file holds no picture of it. 2 " + versions},
      {"vvsolids.dxf", fx::line() + fx::solid_of(20800) + fx::solid_of(400) + fx::solid_of(700) +
                           fx::solid_of(700),
       "3 " + versions},
      {"vvsolid400.dxf", fx::line() + fx::solid_of(400), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = fx::dxf(c.entities);
    CDocument* doc = Open(WriteFile(c.name, std::vector<uint8_t>(text.begin(), text.end())));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(Boxes().empty()) << (Boxes().empty() ? "" : Boxes().front());
    ASSERT_TRUE(static_cast<CVLRDoc*>(doc)->IsVector());
    EXPECT_EQ(std::string(static_cast<CVLRDoc*>(doc)->m_strLoadNote), c.note);
    EXPECT_EQ(std::string(StatusText()), c.note);
  }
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
