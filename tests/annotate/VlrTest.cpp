// The annotation set: its side file byte for byte, reading it back, the naming rules beside the
// drawing and through the index of the annotation folder, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AnnLayer.h"
#include "AnnObj.h"
#include "Archive.h"
#include "ArchiveTestSupport.h"
#include "Exception.h"
#include "Vlr.h"
#include "VlrIndexLock.h"
#include "VlrNaming.h"
#include "VlrTestHost.h"

namespace fs = std::filesystem;

namespace {

int IndexCount(const Bytes& bytes);

class VlrFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() /
            ("vv_vlr_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    SetVlrHost(&m_host);
  }
  void TearDown() override {
    SetVlrHost(nullptr);
    fs::remove_all(m_dir);
  }
  std::string Path(const std::string& name) const { return (m_dir / name).string(); }
  std::string Folder() const { return m_dir.string() + "/"; }
  static Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
  }

  fs::path m_dir;
  CTestHost m_host;
};

AnnLogFont Arial() {
  AnnLogFont font{};
  font.lfHeight = 10;
  font.lfWeight = 400;
  font.lfPitchAndFamily = 0x20;
  std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "Arial");
  return font;
}

// One object of each kind on two layers (0 red, 1 green and hidden).
void Fill(CVlr& set) {
  set.m_nReserved = 0x11223344;
  set.m_dScaleFirst = 1.0;
  set.m_dScaleSecond = 100.0;
  set.m_nScaleUnit = 3;
  set.m_nCurrentLayer = 1;
  set.m_dStored[0] = 0.5;
  set.m_dStored[2] = -2.0;
  set.SetLayer(0, new CAnnLayer("0", 0x000000FF, 1));
  set.SetLayer(1, new CAnnLayer("Notes", 0x0000FF00, 0));
  const CAnnLayer* red = set.GetLayer(0);
  const CAnnLayer* green = set.GetLayer(1);
  set.Add(new CAnnLine(RECT{10, 20, 30, 50}, red, 0));
  CAnnRect* pRect = new CAnnRect(RECT{1, 2, 3, 4}, green, 1);
  pRect->m_nFillStyle = 2;
  set.Add(pRect);
  set.Add(new CAnnCircle(RECT{-5, -5, 5, 5}, red, 0));
  CPolygon points;
  points.Add(100, 100);
  points.Add(110, 100);
  points.Add(110, 120);
  set.Add(new CAnnPolygon(points, green, 1));
  set.Add(new CAnnFreehand(points, red, 0));
  set.Add(new CAnnText(CPoint(7, 8), "Hi", Arial(), 25, 0x00808080, 1));
}

// Where two byte strings first differ, for a readable failure of a golden comparison.
std::string FirstDifference(const Bytes& expected, const Bytes& actual) {
  size_t i = 0;
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
  if (i == expected.size() && i == actual.size()) return "equal";
  char text[96];
  std::snprintf(text, sizeof text, "at %zu of %zu/%zu: expected %d, got %d", i, expected.size(), actual.size(),
                i < expected.size() ? expected[i] : -1, i < actual.size() ? actual[i] : -1);
  return text;
}

#define EXPECT_BYTES(expected, actual) EXPECT_EQ("equal", FirstDifference(expected, actual))

ByteString& ClassTag(ByteString& b, const std::string& name) {
  return b.Le(0xFFFF, 2).Le(1, 2).Le(name.size(), 2).Text(name);
}

ByteString& Base(ByteString& b, uint32_t colour, int32_t x, int32_t y, uint16_t layer, int32_t fill) {
  return b.Le(colour, 4).Le((uint32_t)x, 4).Le((uint32_t)y, 4).Le(layer, 2).Le((uint32_t)fill, 4);
}

Bytes ExpectedSideFile() {
  ByteString b;
  b.Text(std::string("VVX3", 5));  // with its NUL
  b.Le(8, 1).Text("plan.tif");
  b.Le(0x11223344, 4);
  b.Le(0x3FF0000000000000ull, 8).Le(0x4059000000000000ull, 8);  // 1.0, 100.0
  b.Le(3, 1).Le(1, 2);
  b.Le(0x3FE0000000000000ull, 8).Le(0, 8).Le(0xC000000000000000ull, 8);  // 0.5, 0.0, -2.0
  // The layer map, in its walking order: ids 0 and 1 share a bucket, the newer first.
  b.Le(2, 2);
  b.Le(1, 2);
  ClassTag(b, "CAnnLayer").Le(5, 1).Text("Notes").Le(0x0000FF00, 4).Le(0, 2);
  b.Le(0, 2).Le(0x8001, 2).Le(1, 1).Text("0").Le(0x000000FF, 4).Le(1, 2);
  // The objects in drawing order; each class first written in full (class 1 is CAnnLayer, each
  // new class and object takes the next index).
  b.Le(6, 2);
  Base(ClassTag(b, "CAnnLine"), 0xFF, 10, 20, 0, -2).Le(20, 4).Le(30, 4);
  Base(ClassTag(b, "CAnnRect"), 0xFF00, 1, 2, 1, 2).Le(2, 4).Le(2, 4);
  Base(ClassTag(b, "CAnnCircle"), 0xFF, -5, -5, 0, -2).Le(10, 4).Le(10, 4);
  Base(ClassTag(b, "CAnnPolygon"), 0xFF00, 100, 100, 1, -2).Le(2, 2).Le(10, 4).Le(0, 4).Le(10, 4).Le(20, 4);
  Base(ClassTag(b, "CAnnFreehand"), 0xFF, 100, 100, 0, -2).Le(2, 2).Le(10, 4).Le(0, 4).Le(10, 4).Le(20, 4);
  Base(ClassTag(b, "CAnnText"), 0x808080, 7, 8, 1, -2).Le(2, 1).Text("Hi");
  // The 60 bytes of the font: height, width, escapement, orientation, weight, eight bytes of
  // flags ending in the pitch and family, the face name padded with zeros.
  b.Le(10, 4).Le(0, 4).Le(0, 4).Le(0, 4).Le(400, 4).B({0, 0, 0, 0, 0, 0, 0, 0x20}).Text("Arial");
  for (int i = 5; i < 32; ++i) b.Le(0, 1);
  b.Le(25, 4);
  return b.bytes;
}

TEST(VlrTest, SideFileBytes) {
  CVlr set;
  set.m_strDrawingPath = "C:\\plans\\plan.tif";
  Fill(set);
  set.m_bModified = TRUE;
  EXPECT_BYTES(ExpectedSideFile(), Store([&](CArchive& ar) { set.Serialize(ar); }));
  EXPECT_FALSE(set.m_bModified) << "saving clears the modified flag";
}

TEST(VlrTest, SideFileReadsBackEqual) {
  CVlr set;
  set.m_strDrawingPath = "D:/elsewhere/PLAN.TIF";  // another folder, the name in other case
  set.m_bModified = TRUE;
  EXPECT_EQ(0u, Load(ExpectedSideFile(), [&](CArchive& ar) { set.Serialize(ar); }));
  EXPECT_TRUE(set.m_bPresent);
  EXPECT_FALSE(set.m_bModified);
  EXPECT_EQ(0x11223344u, set.m_nReserved);
  EXPECT_EQ(100.0, set.m_dScaleSecond);
  EXPECT_EQ(3, set.m_nScaleUnit);
  EXPECT_EQ(1, set.m_nCurrentLayer);
  EXPECT_EQ(-2.0, set.m_dStored[2]);
  ASSERT_NE(nullptr, set.GetLayer(1));
  EXPECT_STREQ("Notes", set.GetLayer(1)->m_strName);
  EXPECT_EQ(0u, set.GetLayer(1)->m_nVisible);
  ASSERT_EQ(6, set.m_objects.GetCount());
  const CAnnText* pText = static_cast<const CAnnText*>(set.m_objects.GetTail());
  ASSERT_TRUE(pText->IsKindOf(RUNTIME_CLASS(CAnnText)));
  EXPECT_STREQ("Hi", pText->m_strText);
  EXPECT_STREQ("Arial", pText->GetFaceName());
  EXPECT_EQ(25, pText->m_nHeight);
  // Stored again, it is the same file but for the order of the two layers, which reading puts
  // into the map's chain the other way round: nothing was lost or added on the way.
  set.m_strDrawingPath = "plan.tif";
  const Bytes expected = ExpectedSideFile();
  const Bytes again = Store([&](CArchive& ar) { set.Serialize(ar); });
  const size_t kObjectsAt = 104;  // after the head (61 bytes) and the layer map (43)
  ASSERT_EQ(expected.size(), again.size());
  EXPECT_BYTES(Bytes(expected.begin(), expected.begin() + 63), Bytes(again.begin(), again.begin() + 63));
  EXPECT_BYTES(Bytes(expected.begin() + kObjectsAt, expected.end()), Bytes(again.begin() + kObjectsAt, again.end()));
}

TEST(VlrTest, ForeignOrDamagedSideFileLoadsNothing) {
  Bytes otherMagic = ExpectedSideFile();
  otherMagic[3] = '2';
  Bytes otherName = ExpectedSideFile();
  otherName[6] = 'x';  // "xlan.tif"
  for (const Bytes& bytes : {otherMagic, otherName}) {
    CVlr set;
    set.m_strDrawingPath = "plan.tif";
    Load(bytes, [&](CArchive& ar) { set.Serialize(ar); });
    EXPECT_FALSE(set.m_bPresent);
    EXPECT_EQ(0, set.m_layers.GetCount());
    EXPECT_EQ(1.0, set.m_dScaleSecond) << "nothing after the stop was read";
  }
  // Cut anywhere after the name: an archive exception, and the set holds the layers and objects
  // that were whole before the cut, never one half-read.
  const Bytes whole = ExpectedSideFile();
  const size_t kLayerEnds[] = {92, 104};
  const size_t kObjectEnds[] = {146, 186, 228, 281, 335, 434};
  ASSERT_EQ(kObjectEnds[5], whole.size());
  for (size_t n = 15; n < whole.size(); n += 7) {
    CVlr set;
    set.m_strDrawingPath = "plan.tif";
    Bytes cut(whole.begin(), whole.begin() + (long)n);
    try {
      Load(cut, [&](CArchive& ar) { set.Serialize(ar); });
      ADD_FAILURE() << "a side file cut at " << n << " loaded";
    } catch (CException* e) {
      e->Delete();
    }
    int nLayers = 0, nObjects = 0;
    for (size_t end : kLayerEnds) nLayers += end <= n ? 1 : 0;
    for (size_t end : kObjectEnds) nObjects += end <= n ? 1 : 0;
    EXPECT_FALSE(set.m_bPresent);
    EXPECT_EQ(nLayers, set.m_layers.GetCount()) << "cut at " << n;
    EXPECT_EQ(nObjects, set.m_objects.GetCount()) << "cut at " << n;
    EXPECT_EQ(nObjects, set.m_nObjectsRead) << "cut at " << n;
  }
}

TEST(VlrTest, HostileReferencesAreRefused) {
  ByteString head;
  head.Text(std::string("VVX3", 5)).Le(8, 1).Text("plan.tif").Le(0, 4).Le(0, 8).Le(0, 8).Le(0, 1).Le(0, 2);
  head.Le(0, 8).Le(0, 8).Le(0, 8);
  struct Case {
    const char* what;
    Bytes tail;
    int nObjects;  // read whole before the hostile reference, so kept
  };
  // A layer named twice by back reference (index 2 is the first layer object).
  ByteString twice;
  twice.Le(2, 2).Le(0, 2);
  ClassTag(twice, "CAnnLayer").Le(1, 1).Text("0").Le(0, 4).Le(1, 2);
  twice.Le(1, 2).Le(2, 2);
  // A layer id given twice.
  ByteString sameId;
  sameId.Le(2, 2).Le(0, 2);
  ClassTag(sameId, "CAnnLayer").Le(1, 1).Text("0").Le(0, 4).Le(1, 2);
  sameId.Le(0, 2).Le(0x8001, 2).Le(1, 1).Text("1").Le(0, 4).Le(1, 2);
  // An object in the list that is a layer.
  ByteString layerAsObject;
  layerAsObject.Le(0, 2).Le(1, 2);
  ClassTag(layerAsObject, "CAnnLayer").Le(1, 1).Text("0").Le(0, 4).Le(1, 2);
  // An object listed twice.
  ByteString objectTwice;
  objectTwice.Le(0, 2).Le(2, 2);
  Base(ClassTag(objectTwice, "CAnnLine"), 0, 0, 0, 0, -2).Le(1, 4).Le(1, 4);
  objectTwice.Le(2, 2);
  // A class that is not an annotation.
  ByteString foreign;
  foreign.Le(0, 2).Le(1, 2);
  ClassTag(foreign, "CPolygon").Le(0, 2);
  const Case cases[] = {{"layer twice", twice.bytes, 0},
                        {"same id", sameId.bytes, 0},
                        {"layer as object", layerAsObject.bytes, 0},
                        {"object twice", objectTwice.bytes, 1},
                        {"foreign class", foreign.bytes, 0}};
  for (const Case& c : cases) {
    Bytes bytes = head.bytes;
    bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
    CVlr set;
    set.m_strDrawingPath = "plan.tif";
    bool bThrown = false;
    try {
      Load(bytes, [&](CArchive& ar) { set.Serialize(ar); });
    } catch (CArchiveException* e) {
      bThrown = true;
      e->Delete();
    }
    EXPECT_TRUE(bThrown) << c.what;
    EXPECT_FALSE(set.m_bPresent) << c.what;
    EXPECT_EQ(c.nObjects, set.m_objects.GetCount()) << c.what;
  }
}

TEST(VlrTest, FreeLayerIdIsLowestUnused) {
  CVlr set;
  EXPECT_EQ(0, set.GetFreeLayerId());
  for (WORD nId : {0, 1, 3}) set.SetLayer(nId, new CAnnLayer("x", 0, 1));
  EXPECT_EQ(2, set.GetFreeLayerId());
}

TEST(VlrTest, ChangesSetBothFlags) {
  CVlr set;
  set.EnsureLayer();
  ASSERT_NE(nullptr, set.GetLayer(0));
  EXPECT_STREQ("0", set.GetLayer(0)->m_strName);
  EXPECT_EQ(0x000000FFu, set.GetLayer(0)->m_crColour);
  CAnnLayer* layer = set.GetLayer(0);
  CAnnLine* pLine = new CAnnLine(RECT{0, 0, 1, 1}, layer, 0);
  set.Add(pLine);
  set.Add(new CAnnRect(RECT{0, 0, 1, 1}, layer, 2));
  EXPECT_TRUE(set.m_bPresent && set.m_bModified);
  EXPECT_EQ(1, set.CountOnLayer(0));
  set.m_pSelected = pLine;
  set.m_bModified = FALSE;
  set.DeleteSelected();
  EXPECT_TRUE(set.m_bModified);
  EXPECT_EQ(nullptr, set.m_pSelected);
  EXPECT_EQ(1, set.m_objects.GetCount());
  set.DeleteLayerObjects(2);
  EXPECT_EQ(0, set.m_objects.GetCount());
}

TEST_F(VlrFileTest, SideFileBesideDrawing) {
  struct Case {
    const char* drawing;
    BOOL bLongNames;
    const char* side;
  } const cases[] = {
      {"C:\\plans\\plan.tif", TRUE, "C:\\plans\\plan.tif.VLR"},
      {"C:\\plans\\plan.tif", FALSE, "C:\\plans\\plan.VLR"},
      {"C:\\plans\\plan", FALSE, "C:\\plans\\plan.VLR"},
      // A point in a folder's name is not the file's extension.
      {"C:\\v1.2\\plan", FALSE, "C:\\v1.2\\plan.VLR"},
  };
  for (const Case& c : cases) {
    m_host.m_bLongNames = c.bLongNames;
    EXPECT_STREQ(c.side, VlrSideFileName(c.drawing, FALSE, "", m_host)) << c.drawing;
    EXPECT_STREQ(c.side, VlrSideFileName(c.drawing, TRUE, "", m_host)) << "an empty folder is no folder";
  }
  EXPECT_STREQ("plan.tif", VlrDrawingName("C:\\a/b\\plan.tif"));
  EXPECT_STREQ("plan.tif", VlrDrawingName("/a/b/plan.tif"));
  EXPECT_STREQ("plan.tif", VlrDrawingName("plan.tif"));
}

TEST_F(VlrFileTest, IndexMapsEachDrawingToItsOwnSideFile) {
  const CString first = VlrSideFileName("C:\\plans\\plan.tif", TRUE, Folder().c_str(), m_host);
  EXPECT_STREQ((Folder() + "VLR0001.VLR").c_str(), first);
  EXPECT_FALSE(fs::exists(Folder() + "VLR0001.tmp")) << "the name's empty file is gone";
  // The same path, in any case, maps to the same side file.
  EXPECT_STREQ(first, VlrSideFileName("C:\\plans\\plan.tif", TRUE, Folder().c_str(), m_host));
  EXPECT_STREQ(first, VlrSideFileName("c:\\PLANS\\Plan.TIF", TRUE, Folder().c_str(), m_host));
  const CString second = VlrSideFileName("C:\\plans\\other.tif", TRUE, Folder().c_str(), m_host);
  EXPECT_STRNE(first, second);

  // The index is a string map, drawing path to side-file path.
  CMapStringToString index;
  Load(ReadFile(Folder() + kVlrIndexName), [&](CArchive& ar) { index.Serialize(ar); });
  EXPECT_EQ(2, index.GetCount());
  CString value;
  ASSERT_TRUE(index.Lookup("C:\\plans\\other.tif", value));
  EXPECT_STREQ(second, value);
}

// A damaged index is copied aside before it is written anew, so that no name it held is thrown
// away; the report says so, once.
TEST_F(VlrFileTest, DamagedIndexIsKeptAsideAndWrittenAnew) {
  const Bytes damaged = {0x05, 0x00, 0x03, 'a'};
  WriteFile(Folder() + kVlrIndexName, damaged);
  VlrIndexReport report;
  const CString name = VlrSideFileName("C:\\plans\\plan.tif", TRUE, Folder().c_str(), m_host, &report);
  EXPECT_FALSE(name.IsEmpty()) << "the drawing still gets a side file";
  EXPECT_TRUE(report.bDamaged);
  EXPECT_EQ(0, report.nEntriesRead);
  EXPECT_STREQ((Folder() + kVlrIndexName + ".original").c_str(), report.strKeptPath);
  EXPECT_EQ(damaged, ReadFile(Folder() + kVlrIndexName + ".original"));
  EXPECT_EQ(1, IndexCount(ReadFile(Folder() + kVlrIndexName)));
  EXPECT_STREQ(name, VlrSideFileName("C:\\plans\\plan.tif", TRUE, Folder().c_str(), m_host, &report));
  EXPECT_FALSE(report.bDamaged) << "told once";
  EXPECT_FALSE(report.bFoundAgain);
}

TEST_F(VlrFileTest, SavedAnnotationsReappear) {
  const std::string drawing = Path("plan.tif");
  {
    CVlr set(drawing.c_str(), FALSE, "");
    EXPECT_STREQ((drawing + ".VLR").c_str(), set.m_strAnnotationPath);
    EXPECT_FALSE(set.Load());
    ASSERT_NE(nullptr, set.GetLayer(0)) << "layer 0 when there is no side file";
    EXPECT_FALSE(set.Save(FALSE)) << "nothing changed";
    EXPECT_EQ(0, m_host.m_nAsked);
    set.Add(new CAnnLine(RECT{1, 2, 3, 4}, set.GetLayer(0), 0));
    m_host.m_bAnswerYes = FALSE;
    EXPECT_FALSE(set.Save(FALSE));
    EXPECT_FALSE(fs::exists(drawing + ".VLR"));
    m_host.m_bAnswerYes = TRUE;
    EXPECT_TRUE(set.Save(FALSE));
    EXPECT_FALSE(set.m_bModified);
  }
  CVlr again(drawing.c_str(), FALSE, "");
  EXPECT_TRUE(again.Load());
  EXPECT_EQ(1, again.m_objects.GetCount());
  // Only the side file is left in the folder: the temporary one was renamed.
  int nFiles = 0;
  for (auto& entry : fs::directory_iterator(m_dir)) nFiles += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(1, nFiles);
}

TEST_F(VlrFileTest, FailedSaveKeepsPreviousSideFile) {
  const std::string drawing = Path("plan.tif");
  CVlr set(drawing.c_str(), FALSE, "");
  set.Load();
  set.Add(new CAnnLine(RECT{1, 2, 3, 4}, set.GetLayer(0), 0));
  ASSERT_TRUE(set.Save(TRUE));
  const Bytes saved = ReadFile(drawing + ".VLR");
  set.Add(new CAnnLine(RECT{5, 6, 7, 8}, set.GetLayer(0), 0));
  m_host.m_bCanReplace = FALSE;
  EXPECT_FALSE(set.Save(TRUE));
  EXPECT_TRUE(set.m_bModified) << "still to be saved";
  EXPECT_EQ(saved, ReadFile(drawing + ".VLR"));
  int nFiles = 0;
  for (auto& entry : fs::directory_iterator(m_dir)) nFiles += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(1, nFiles) << "the temporary file is removed";
}

// A save that could not write says so, apart from one the user did not want, and carries the
// system's reason for the message; the next good save clears it.
TEST_F(VlrFileTest, FailedWriteCarriesTheSystemsReason) {
  struct Case {
    const char* what;
    std::string drawing;  // where the side file goes
    BOOL bCanReplace;
    BOOL bAnswerYes;
    BOOL bFailed;
    const char* reason;
  };
  const Case cases[] = {
      {"answered No", Path("plan.tif"), TRUE, FALSE, FALSE, ""},
      {"no temporary file in the folder", Path("missing/plan.tif"), TRUE, TRUE, TRUE, "system error -1"},
      {"the side file cannot be replaced", Path("plan.tif"), FALSE, TRUE, TRUE, "system error -1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CVlr set(c.drawing.c_str(), FALSE, "");
    set.Load();
    set.Add(new CAnnLine(RECT{1, 2, 3, 4}, set.GetLayer(0), 0));
    m_host.m_bCanReplace = c.bCanReplace;
    m_host.m_bAnswerYes = c.bAnswerYes;
    EXPECT_FALSE(set.Save(FALSE));
    EXPECT_EQ(c.bFailed, set.SaveFailed());
    EXPECT_STREQ(c.reason, set.m_strSaveError);
    EXPECT_TRUE(set.m_bModified) << "still to be saved";
    if (!c.bFailed) continue;
    // Once the folder takes the file again, the save goes through and the reason is gone.
    m_host.m_bCanReplace = TRUE;
    fs::create_directories(fs::path(c.drawing).parent_path());
    EXPECT_TRUE(set.Save(FALSE));
    EXPECT_FALSE(set.SaveFailed());
    EXPECT_TRUE(fs::exists(c.drawing + ".VLR"));
  }
}

// A write that fails part-way (the disk fills up) gives the file layer's reason.
TEST_F(VlrFileTest, WriteFailureGivesTheFileLayersReason) {
  CString reason;
  EXPECT_FALSE(VlrWriteFile(Path("side.VLR").c_str(), m_host,
                            [](CArchive&) { AfxThrowFileException(CFileException::diskFull, 28, "side.VLR"); },
                            &reason));
  EXPECT_STREQ("system error 28", reason);
  EXPECT_FALSE(VlrWriteFile(Path("side.VLR").c_str(), m_host,
                            [](CArchive&) { AfxThrowFileException(CFileException::diskFull, -1, "side.VLR"); },
                            &reason));
  EXPECT_STREQ("Disk full while accessing side.VLR.", reason);
  EXPECT_FALSE(fs::exists(Path("side.VLR")));
  int nFiles = 0;
  for (auto& entry : fs::directory_iterator(m_dir)) nFiles += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(0, nFiles) << "the temporary file is removed";
}

TEST_F(VlrFileTest, DamagedSideFileStillOpensWithLayerZero) {
  const std::string drawing = Path("plan.tif");
  Bytes bytes = ExpectedSideFile();
  bytes.resize(90);  // inside the first layer
  WriteFile(drawing + ".VLR", bytes);
  CVlr set(drawing.c_str(), FALSE, "");
  EXPECT_FALSE(set.Load());
  EXPECT_EQ(0, set.m_objects.GetCount());
  ASSERT_NE(nullptr, set.GetLayer(0));
  EXPECT_STREQ("0", set.GetLayer(0)->m_strName);
}

// A side file that did not load whole is copied aside, byte for byte, before the first save
// writes the annotations that were read (and the new ones) in its place; later saves make no
// second copy. One that loaded whole, or an empty one, is simply written over.
TEST_F(VlrFileTest, SideFileNotReadWholeIsKeptOnSave) {
  const Bytes whole = ExpectedSideFile();
  Bytes otherMagic = whole;
  otherMagic[3] = '2';
  Bytes otherName = whole;
  otherName[6] = 'x';
  struct Case {
    const char* what;
    Bytes bytes;
    int nRead;    // objects the load read
    bool bKept;
  };
  const Case cases[] = {
      {"one byte short", Bytes(whole.begin(), whole.end() - 1), 5, true},
      {"cut inside the layers", Bytes(whole.begin(), whole.begin() + 100), 0, true},
      {"another magic", otherMagic, 0, true},
      {"made for another drawing", otherName, 0, true},
      {"whole", whole, 6, false},
      {"empty", Bytes(), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    const std::string drawing = Path("plan.tif"), side = drawing + ".VLR", kept = side + ".original";
    WriteFile(side, c.bytes);
    CVlr set(drawing.c_str(), FALSE, "");
    set.Load();
    EXPECT_EQ(c.nRead, set.m_nObjectsRead);
    EXPECT_EQ(c.nRead, set.m_objects.GetCount()) << "what was read whole is shown";
    EXPECT_FALSE(set.m_bModified) << "reading changes nothing";
    set.Add(new CAnnLine(RECT{1, 2, 3, 4}, set.GetLayer(set.m_nCurrentLayer), set.m_nCurrentLayer));
    ASSERT_TRUE(set.Save(FALSE)) << set.m_strSaveError;
    EXPECT_EQ(c.bKept, fs::exists(kept));
    EXPECT_STREQ(c.bKept ? kept.c_str() : "", set.m_strKeptPath);
    if (c.bKept) {
      EXPECT_EQ(c.bytes, ReadFile(kept)) << "the original's bytes survive";
    }

    CVlr again(drawing.c_str(), FALSE, "");
    EXPECT_TRUE(again.Load()) << "the new side file reads whole";
    EXPECT_EQ(c.nRead + 1, again.m_objects.GetCount());

    set.m_strKeptPath.Empty();
    set.Add(new CAnnLine(RECT{5, 6, 7, 8}, set.GetLayer(set.m_nCurrentLayer), set.m_nCurrentLayer));
    ASSERT_TRUE(set.Save(FALSE));
    EXPECT_STREQ("", set.m_strKeptPath) << "the second save keeps nothing more";
    int nFiles = 0;
    for (auto& entry : fs::directory_iterator(m_dir)) nFiles += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(c.bKept ? 2 : 1, nFiles);
  }
}

// A copy kept before is never written over: the next one takes the next number.
TEST_F(VlrFileTest, KeptCopiesAreNumberedOn) {
  const std::string side = Path("plan.tif.VLR");
  WriteFile(side, {'a'});
  WriteFile(side + ".original", {'b'});
  CString kept, reason;
  ASSERT_TRUE(VlrKeepFile(side.c_str(), m_host, &kept, &reason)) << reason;
  EXPECT_STREQ((side + ".original-2").c_str(), kept);
  EXPECT_EQ(Bytes{'b'}, ReadFile(side + ".original"));
  EXPECT_EQ(Bytes{'a'}, ReadFile(side + ".original-2"));
  EXPECT_FALSE(VlrKeepFile(Path("missing.VLR").c_str(), m_host, &kept, &reason));
  EXPECT_FALSE(reason.IsEmpty());
}

// Where the series takes no more names, the copy gets a unique name of the folder, but not one
// the next open would remove as a cut-off save's stray file.
TEST_F(VlrFileTest, KeptCopyBeyondTheSeriesIsNoStrayName) {
  const std::string side = Path("plan.tif.VLR");
  Bytes ours = ExpectedSideFile();
  ours.resize(60);
  WriteFile(side, ours);
  WriteFile(side + ".original", {'b'});
  for (int n = 2; n < 100; ++n) WriteFile(side + ".original-" + std::to_string(n), {'b'});
  CString kept, reason;
  ASSERT_TRUE(VlrKeepFile(side.c_str(), m_host, &kept, &reason)) << reason;
  EXPECT_EQ(ours, ReadFile(std::string(kept)));
  int nTemporary = 0;
  for (auto& entry : fs::directory_iterator(m_dir)) nTemporary += entry.path().extension() == ".tmp";
  EXPECT_EQ(0, nTemporary);

  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  fs::last_write_time(std::string(kept), old);
  CVlr set(Path("plan.tif").c_str(), FALSE, "");
  set.Load();
  EXPECT_TRUE(fs::exists(std::string(kept))) << "the next open keeps the copy";
}

}  // namespace

namespace {

// The number of entries of the annotation folder's index, read from its file.
int IndexCount(const Bytes& bytes) {
  CMapStringToString index;
  Load(bytes, [&](CArchive& ar) { index.Serialize(ar); });
  return index.GetCount();
}

// A set of the drawing with count lines, saved through the naming rules of the folder.
void SaveLines(const std::string& drawing, const std::string& folder, int count) {
  CVlr set(drawing.c_str(), TRUE, folder.c_str());
  set.Load();
  for (int i = 0; i < count; ++i) set.Add(new CAnnLine(RECT{i, i, i + 1, i + 1}, set.GetLayer(0), 0));
  ASSERT_TRUE(set.Save(TRUE)) << set.m_strSaveError;
}

int LinesOf(const std::string& drawing, const std::string& folder) {
  CVlr set(drawing.c_str(), TRUE, folder.c_str());
  return set.Load() ? set.m_objects.GetCount() : -1;
}

}  // namespace

// The system gives a unique name back again once its empty file is gone, and the folder may hold
// side files the index no longer names: a new name is neither of those.
TEST_F(VlrFileTest, IndexNamesNoSideFileTwice) {
  m_host.m_bFirstFree = TRUE;
  WriteFile(Folder() + "VLR0001.VLR", {'x'});  // a side file the index does not name
  const CString first = VlrSideFileName("C:\\plans\\a.tif", TRUE, Folder().c_str(), m_host);
  const CString second = VlrSideFileName("C:\\plans\\b.tif", TRUE, Folder().c_str(), m_host);
  EXPECT_STRNE((Folder() + "VLR0001.VLR").c_str(), first);
  EXPECT_STRNE(first, second);
  EXPECT_EQ(2, IndexCount(ReadFile(Folder() + kVlrIndexName)));
  int nTemporary = 0;
  for (auto& entry : fs::directory_iterator(m_dir)) nTemporary += entry.path().extension() == ".tmp";
  EXPECT_EQ(0, nTemporary) << "the names held while choosing are given back";

  // Each drawing keeps its own annotations across saves.
  m_host.m_bFirstFree = TRUE;
  ASSERT_NO_FATAL_FAILURE(SaveLines(Path("a.tif"), Folder(), 1));
  ASSERT_NO_FATAL_FAILURE(SaveLines(Path("b.tif"), Folder(), 2));
  EXPECT_EQ(1, LinesOf(Path("a.tif"), Folder()));
  EXPECT_EQ(2, LinesOf(Path("b.tif"), Folder()));
}

// An index written before names were unique may map two drawings to one side file. The drawing
// whose name the side file holds keeps it (the first path, when the name does not decide); the
// other gets a side file of its own, and neither save replaces the other's annotations.
TEST_F(VlrFileTest, DrawingsSharingAnIndexEntryEachKeepTheirOwn) {
  struct Case {
    const char* what;
    std::string first, second;  // the drawings; the shared side file holds the first's name
    bool bFirstOwns;             // else the second keeps the shared file
  };
  const Case cases[] = {
      {"names differ", Path("x/plan.tif"), Path("y/other.tif"), true},
      {"the same name in two folders: the first path keeps it", Path("y/plan.tif"), Path("x/plan.tif"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    const std::string shared = Folder() + "VLR0042.VLR";
    {
      CMapStringToString index;
      index.SetAt(c.first.c_str(), shared.c_str());
      index.SetAt(c.second.c_str(), shared.c_str());
      WriteFile(Folder() + kVlrIndexName, Store([&](CArchive& ar) { index.Serialize(ar); }));
    }
    // The shared side file holds three lines of the first drawing.
    {
      CVlr set(c.first.c_str(), FALSE, "");
      set.m_strAnnotationPath = shared.c_str();
      set.Load();
      for (int i = 0; i < 3; ++i) set.Add(new CAnnLine(RECT{i, i, i + 1, i + 1}, set.GetLayer(0), 0));
      ASSERT_TRUE(set.Save(TRUE));
    }
    const std::string owner = c.bFirstOwns ? c.first : c.second, other = c.bFirstOwns ? c.second : c.first;
    EXPECT_STREQ(shared.c_str(), VlrSideFileName(owner.c_str(), TRUE, Folder().c_str(), m_host));
    const CString moved = VlrSideFileName(other.c_str(), TRUE, Folder().c_str(), m_host);
    EXPECT_STRNE(shared.c_str(), moved);
    EXPECT_STREQ(moved, VlrSideFileName(other.c_str(), TRUE, Folder().c_str(), m_host)) << "kept in the index";

    ASSERT_NO_FATAL_FAILURE(SaveLines(other, Folder(), 1));
    ASSERT_NO_FATAL_FAILURE(SaveLines(owner, Folder(), 0));
    // A side file names the drawing without its folder, so either drawing of the same name reads it.
    EXPECT_EQ(3, LinesOf(owner, Folder()));
    EXPECT_EQ(1, LinesOf(other, Folder()));
    EXPECT_EQ(2, IndexCount(ReadFile(Folder() + kVlrIndexName)));
  }
}

// A side file whose path the program's file calls do not reach is neither read nor written: a
// save refuses with a reason, and whatever lies there stays as it was.
TEST_F(VlrFileTest, SideFileOutOfReachIsNeitherReadNorWritten) {
  const std::string drawing = Path("plan.tif"), side = drawing + ".VLR";
  const Bytes whole = ExpectedSideFile();
  WriteFile(side, whole);
  m_host.m_bCanReach = FALSE;
  CVlr set(drawing.c_str(), FALSE, "");
  EXPECT_FALSE(set.Load());
  EXPECT_TRUE(set.m_bOutOfReach);
  ASSERT_NE(nullptr, set.GetLayer(0));
  set.Add(new CAnnLine(RECT{1, 2, 3, 4}, set.GetLayer(0), 0));
  EXPECT_FALSE(set.Save(TRUE));
  EXPECT_TRUE(set.SaveFailed());
  EXPECT_TRUE(set.m_bModified) << "still to be saved";
  EXPECT_EQ(whole, ReadFile(side));
  m_host.m_bCanReach = TRUE;
  CVlr reached(drawing.c_str(), FALSE, "");
  EXPECT_TRUE(reached.Load());
  EXPECT_FALSE(reached.m_bOutOfReach);
}

// A side file marked read-only is the user's word that it stays as it is, and an administrator's
// save would replace it all the same: the save refuses, says why, and keeps the work to be saved.
TEST_F(VlrFileTest, ReadOnlySideFileIsNotReplaced) {
  const std::string drawing = Path("plan.tif"), side = drawing + ".VLR";
  const Bytes whole = ExpectedSideFile();
  WriteFile(side, whole);
  fs::permissions(side, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  CVlr set(drawing.c_str(), FALSE, "");
  EXPECT_TRUE(set.Load());
  set.Add(new CAnnLine(RECT{1, 2, 3, 4}, set.GetLayer(0), 0));
  EXPECT_FALSE(set.Save(TRUE));
  EXPECT_TRUE(set.SaveFailed());
  EXPECT_TRUE(set.m_bReadOnly);
  EXPECT_TRUE(set.m_bModified) << "still to be saved";
  EXPECT_EQ(whole, ReadFile(side));
  fs::permissions(side, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_TRUE(set.Save(TRUE));
  EXPECT_FALSE(set.m_bReadOnly);
  EXPECT_NE(whole, ReadFile(side));
}

// The temporary files a cut-off save left beside the side file go at the next open: only names
// the program makes, only when no save can still be writing them, and only when empty or a side
// file of this drawing. The user's files, and other drawings' side files, stay.
TEST_F(VlrFileTest, StrayFilesOfACutOffSaveAreRemovedAtOpen) {
  const std::string drawing = Path("plan.tif");
  Bytes ours = ExpectedSideFile();
  ours.resize(60);  // cut off part-way
  Bytes theirs = ExpectedSideFile();
  theirs[6] = 'x';  // another drawing's name
  struct Case {
    const char* name;
    Bytes bytes;
    bool bOld;
    bool bRemoved;
  };
  const Case cases[] = {
      {"VLR1A2B.tmp", ours, true, true},
      {"VLR7.tmp", Bytes(), true, true},
      {"VLR0003.tmp", ours, false, false},          // a save may be writing it now
      {"VLR0004.tmp", theirs, true, false},         // another drawing's
      {"VLR0005.tmp", Bytes{'n', 'o', 't', 'e'}, true, false},  // not a side file
      {"VLRnotes.tmp", Bytes(), true, false},       // not a name the program makes
      {"VLR00001.tmp", Bytes(), true, false},
      {"ABC0001.tmp", Bytes(), true, false},
  };
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  for (const Case& c : cases) {
    WriteFile(Path(c.name), c.bytes);
    if (c.bOld) fs::last_write_time(Path(c.name), old);
  }
  CVlr set(drawing.c_str(), FALSE, "");
  set.Load();
  for (const Case& c : cases) EXPECT_EQ(c.bRemoved, !fs::exists(Path(c.name))) << c.name;
}

namespace {

// Where each string of an index begins: the count's two bytes, then the key and the value of each
// entry, each a length byte and its characters (the paths of these tests are short).
std::vector<size_t> IndexStrings(const Bytes& bytes) {
  std::vector<size_t> starts;
  for (size_t at = 2; at < bytes.size(); at += 1 + bytes[at]) starts.push_back(at);
  return starts;
}

std::vector<std::string> SideFilesOf(const fs::path& folder) {
  std::vector<std::string> names;
  for (auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".VLR") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// Cut and changed copies of an index of three drawings with saved annotations: each drawing still
// opens with its own annotations, no side file goes, a damage the reader can see is reported with
// the index kept aside as it was, a side file found again by its drawing's name is reported, and
// the index written anew reads whole at the next open.
TEST_F(VlrFileTest, DamagedIndexLosesNoSideFile) {
  const std::string drawings[] = {Path("a.tif"), Path("b.tif"), Path("c.tif")};
  for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(SaveLines(drawings[i], Folder(), i + 1));
  const std::string indexPath = Folder() + kVlrIndexName, keptPath = indexPath + ".original";
  const Bytes whole = ReadFile(indexPath);
  const std::vector<size_t> strings = IndexStrings(whole);
  ASSERT_EQ(6u, strings.size());
  const std::vector<std::string> sideFiles = SideFilesOf(m_dir);
  ASSERT_EQ(3u, sideFiles.size());

  auto cut = [&](size_t n) { return Bytes(whole.begin(), whole.end() - n); };
  // Three bytes of a string changed, from its fourth character on, or from nFromEnd characters
  // before its end (in a side file's name, its number; in a drawing's path, its file name).
  auto changed = [&](int nString, BYTE value, int nFromEnd = -1) {
    Bytes bytes = whole;
    const size_t at = nFromEnd < 0 ? strings[nString] + 4 : strings[nString] + 1 + bytes[strings[nString]] - nFromEnd;
    for (size_t i = at; i < at + 3; ++i) bytes[i] = value;
    return bytes;
  };
  Bytes longerKey = whole;
  ++longerKey[strings[2]];
  Bytes trailing = whole;
  trailing.push_back('x');
  Bytes lowCount = whole, highCount = whole;
  lowCount[0] = 1;
  highCount[0] = 9;
  struct Case {
    const char* what;
    Bytes bytes;
    bool bDamaged;
  };
  const Case cases[] = {
      {"cut by one byte", cut(1), true},
      {"cut by five bytes", cut(5), true},
      {"cut in half", cut(whole.size() / 2), true},
      {"only the count", Bytes(whole.begin(), whole.begin() + 2), true},
      {"one byte", Bytes(whole.begin(), whole.begin() + 1), true},
      {"empty", Bytes(), true},
      {"count too low", lowCount, true},
      {"count too high", highCount, true},
      {"a side file's name with control characters", changed(3, 0x01, 8), true},
      {"a side file's name changed", changed(1, 'Z', 8), false},
      {"a drawing's file name changed", changed(2, 'z', 5), false},
      {"a drawing's path with NUL characters", changed(0, 0x00), true},
      {"a length one longer", longerKey, true},
      {"a byte past the end", trailing, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(indexPath, c.bytes);
    fs::remove(keptPath);
    bool bDamaged = false, bFoundAgain = false;
    for (int i = 0; i < 3; ++i) {
      VlrIndexReport report;
      const CString name = VlrSideFileName(drawings[i].c_str(), TRUE, Folder().c_str(), m_host, &report);
      bDamaged |= report.bDamaged != FALSE;
      bFoundAgain |= report.bFoundAgain != FALSE;
      if (report.bDamaged) {
        EXPECT_STREQ(keptPath.c_str(), report.strKeptPath);
        EXPECT_EQ(c.bytes, ReadFile(keptPath)) << "the index as it was is kept";
      }
      CVlr set(drawings[i].c_str(), TRUE, Folder().c_str());
      EXPECT_TRUE(set.Load()) << drawings[i] << " lost its side file " << set.m_strAnnotationPath;
      EXPECT_EQ(i + 1, set.m_objects.GetCount()) << drawings[i];
      EXPECT_STREQ(name, set.m_strAnnotationPath);
    }
    EXPECT_EQ(c.bDamaged, bDamaged);
    EXPECT_TRUE(bDamaged || bFoundAgain) << "the damage was not told";
    EXPECT_EQ(sideFiles, SideFilesOf(m_dir));
    // Written anew: whole, and leading each drawing to its side file without a word.
    for (int i = 0; i < 3; ++i) {
      VlrIndexReport report;
      VlrSideFileName(drawings[i].c_str(), TRUE, Folder().c_str(), m_host, &report);
      EXPECT_FALSE(report.bDamaged || report.bFoundAgain) << drawings[i];
      EXPECT_EQ(i + 1, LinesOf(drawings[i], Folder())) << drawings[i];
    }
  }
}

// Two side files that hold the same drawing name and that the index no longer names: each records
// its drawing's whole path, and each drawing takes back its own and never the other's. One that
// another drawing of that name still names is that drawing's.
TEST_F(VlrFileTest, ASideFileIsFoundAgainOnlyWhenItCanBeNoOtherDrawingsOwn) {
  const std::string x = Path("x/plan.tif"), y = Path("y/plan.tif"), z = Path("z/plan.tif");
  ASSERT_NO_FATAL_FAILURE(SaveLines(x, Folder(), 1));
  ASSERT_NO_FATAL_FAILURE(SaveLines(y, Folder(), 2));
  const std::string indexPath = Folder() + kVlrIndexName;
  const Bytes both = ReadFile(indexPath);
  // x still in the index: z, new, gets a side file of its own.
  {
    CMapStringToString index;
    Load(both, [&](CArchive& ar) { index.Serialize(ar); });
    index.RemoveKey(y.c_str());
    WriteFile(indexPath, Store([&](CArchive& ar) { index.Serialize(ar); }));
  }
  EXPECT_EQ(2, LinesOf(y, Folder())) << "y's side file is the one no drawing of its name claims";
  EXPECT_EQ(-1, LinesOf(z, Folder())) << "no side file of its own yet";
  // Neither in the index: each takes back its own.
  fs::remove(indexPath);
  EXPECT_EQ(1, LinesOf(x, Folder()));
  EXPECT_EQ(2, LinesOf(y, Folder()));
  EXPECT_EQ(-1, LinesOf(z, Folder()));
}

namespace {

// Drawings named plan.tif in count folders of the test's folder (the files are there), and the
// annotation folder "notes/" beside them.
std::vector<std::string> SameNamedDrawings(const fs::path& dir, int count) {
  std::vector<std::string> drawings;
  for (int i = 0; i < count; ++i) {
    const fs::path folder = dir / ("sheets" + std::to_string(i));
    fs::create_directories(folder);
    std::ofstream((folder / "plan.tif").string()) << "tif";
    drawings.push_back((folder / "plan.tif").string());
  }
  fs::create_directories(dir / "notes");
  return drawings;
}

}  // namespace

// Scanned sheets of one file name in two and three folders share the annotation folder, whose
// index is then lost, cut, or cannot be written at all. Opened in either order, each drawing shows
// its own annotations (drawing i holds i + 1 lines) and never another's, nothing is asked, and once
// the index can be written it leads every drawing to its own side file without a word.
TEST_F(VlrFileTest, SameNamedDrawingsFindOnlyTheirOwnAnnotations) {
  enum Damage { kLost, kCutInHalf, kCutToCount, kWriteFails };
  struct Case {
    const char* what;
    int nFolders;
    bool bAllAnnotated;  // else only the first drawing was annotated, the others never opened
    Damage damage;
    // All opened before any is saved, the system handing back a unique name once its file is gone.
    bool bOpenedTogether = false;
  };
  const Case cases[] = {
      {"two folders, both annotated, index lost", 2, true, kLost},
      {"two folders, the first annotated, index lost", 2, false, kLost},
      {"three folders, all annotated, index lost", 3, true, kLost},
      {"three folders, the first annotated, index lost", 3, false, kLost},
      {"two folders, index cut in half", 2, true, kCutInHalf},
      {"three folders, index cut in half", 3, true, kCutInHalf},
      {"three folders, index cut to its count", 3, true, kCutToCount},
      {"three folders, the first annotated, index cut to its count", 3, false, kCutToCount},
      {"two folders, index write failing", 2, true, kWriteFails},
      {"three folders, index write failing", 3, true, kWriteFails},
      {"three folders, the first annotated, index write failing", 3, false, kWriteFails},
      {"two folders opened together, index write failing", 2, true, kWriteFails, true},
      {"three folders opened together, index write failing", 3, true, kWriteFails, true},
  };
  for (const Case& c : cases) {
    for (const bool bReverse : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (bReverse ? ", opened last first" : ", opened first first"));
      fs::remove_all(m_dir);
      fs::create_directories(m_dir);
      m_host.m_bIndexWritable = c.damage != kWriteFails;
      m_host.m_bFirstFree = c.bOpenedTogether;
      m_host.m_bCanAsk = TRUE;
      m_host.m_questions.clear();
      const std::vector<std::string> drawings = SameNamedDrawings(m_dir, c.nFolders);
      const std::string notes = Folder() + "notes/", indexPath = notes + kVlrIndexName;
      const int nAnnotated = c.bAllAnnotated ? c.nFolders : 1;
      if (c.bOpenedTogether) {
        std::vector<std::unique_ptr<CVlr>> sets;
        for (const std::string& drawing : drawings) {
          sets.push_back(std::make_unique<CVlr>(drawing.c_str(), TRUE, notes.c_str()));
          sets.back()->Load();
        }
        for (int i = 0; i < nAnnotated; ++i) {
          for (int n = 0; n <= i; ++n) sets[i]->Add(new CAnnLine(RECT{n, n, n + 1, n + 1}, sets[i]->GetLayer(0), 0));
          ASSERT_TRUE(sets[i]->Save(TRUE)) << sets[i]->m_strSaveError;
        }
      } else {
        for (int i = 0; i < nAnnotated; ++i) ASSERT_NO_FATAL_FAILURE(SaveLines(drawings[i], notes, i + 1));
      }
      Bytes index = ReadFile(indexPath);
      if (c.damage == kLost) fs::remove(indexPath);
      if (c.damage == kCutInHalf) WriteFile(indexPath, Bytes(index.begin(), index.begin() + index.size() / 2));
      if (c.damage == kCutToCount) WriteFile(indexPath, Bytes(index.begin(), index.begin() + 2));
      const size_t nSideFiles = SideFilesOf(m_dir / "notes").size();

      for (int n = 0; n < c.nFolders; ++n) {
        const int i = bReverse ? c.nFolders - 1 - n : n;
        EXPECT_EQ(i < nAnnotated ? i + 1 : -1, LinesOf(drawings[i], notes)) << drawings[i];
      }
      m_host.m_bIndexWritable = TRUE;
      for (int i = 0; i < c.nFolders; ++i) EXPECT_EQ(i < nAnnotated ? i + 1 : -1, LinesOf(drawings[i], notes));
      EXPECT_TRUE(m_host.m_questions.empty()) << "asked: " << m_host.m_questions.front();
      EXPECT_EQ(nSideFiles, SideFilesOf(m_dir / "notes").size()) << "a side file came or went";
      for (int i = 0; i < c.nFolders; ++i) {
        VlrIndexReport report;
        const CString side = VlrSideFileName(drawings[i].c_str(), TRUE, notes.c_str(), m_host, &report);
        EXPECT_FALSE(report.bDamaged || report.bFoundAgain || report.nCandidates > 0) << drawings[i];
        EXPECT_TRUE(report.strIndexError.IsEmpty()) << report.strIndexError;
        if (i < nAnnotated) {
          EXPECT_STREQ(drawings[i].c_str(), VlrRecordedDrawingPath(side)) << side;
        }
      }
      index = ReadFile(indexPath);
      EXPECT_EQ(c.nFolders, IndexCount(index));
    }
  }
}

// A side file the index lost that records no folder (saved by an older program) may be any
// same-named drawing's: it is offered, with both paths, and taken only on a yes. With two of them
// each is offered in turn; those not taken stay where they are and are told.
TEST_F(VlrFileTest, ASideFileMatchingOnlyByFileNameIsTakenOnlyOnTheUsersWord) {
  const std::vector<std::string> drawings = SameNamedDrawings(m_dir, 2);
  const std::string notes = Folder() + "notes/";
  const std::string older[] = {notes + "VLR00A0.VLR", notes + "VLR00B0.VLR"};
  // Drawing i's side file as an older program left it: its name without a folder, i + 1 lines.
  for (int i = 0; i < 2; ++i) {
    CVlr set(drawings[i].c_str(), FALSE, "");
    set.m_strAnnotationPath = older[i].c_str();
    set.Load();
    for (int n = 0; n <= i; ++n) set.Add(new CAnnLine(RECT{n, n, n + 1, n + 1}, set.GetLayer(0), 0));
    ASSERT_TRUE(set.Save(TRUE));
    ASSERT_TRUE(VlrRecordedDrawingPath(older[i].c_str()).IsEmpty());
  }
  struct Case {
    const char* what;
    int nOlder;             // the older side files in the annotation folder: the first drawing's, or both
    BOOL bCanAsk;
    int nYesTo;             // the older side file the user takes; -1 for none
    int nLines;             // what the second drawing shows
    int nQuestions;
  };
  const Case cases[] = {
      {"one, no question can be asked", 1, FALSE, -1, -1, 0},
      {"one, the user says no", 1, TRUE, -1, -1, 1},
      {"one, the user says yes", 1, TRUE, 0, 1, 1},
      {"two, no question can be asked", 2, FALSE, -1, -1, 0},
      {"two, the user says no to both", 2, TRUE, -1, -1, 2},
      {"two, the user takes its own", 2, TRUE, 1, 2, 2},
  };
  const Bytes olderBytes[] = {ReadFile(older[0]), ReadFile(older[1])};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(m_dir / "notes");
    fs::create_directories(m_dir / "notes");
    for (int i = 0; i < c.nOlder; ++i) WriteFile(older[i], olderBytes[i]);
    m_host.m_bCanAsk = c.bCanAsk;
    m_host.m_strYesTo = c.nYesTo < 0 ? "" : older[c.nYesTo];
    m_host.m_questions.clear();
    VlrIndexReport report;
    const CString side = VlrSideFileName(drawings[1].c_str(), TRUE, notes.c_str(), m_host, &report);
    EXPECT_EQ(c.nLines, LinesOf(drawings[1], notes));
    ASSERT_EQ((size_t)c.nQuestions, m_host.m_questions.size());
    for (int q = 0; q < c.nQuestions; ++q) {
      // The drawing, one of the older side files, no recorded path, and which of how many.
      const std::string& question = m_host.m_questions[q];
      EXPECT_EQ(0u, question.find(drawings[1] + "|" + notes + "VLR00")) << question;
      EXPECT_NE(std::string::npos, question.find(".VLR||" + std::to_string(q + 1) + " of " + std::to_string(c.nOlder)))
          << question;
    }
    if (c.nYesTo >= 0) {
      EXPECT_STREQ(older[c.nYesTo].c_str(), side);
      EXPECT_EQ(0, report.nCandidates);
      continue;
    }
    // Not taken: told, and left as they were; the drawing got a side file of its own.
    EXPECT_EQ(c.nOlder, report.nCandidates);
    for (int i = 0; i < c.nOlder; ++i) {
      EXPECT_NE(-1, report.strCandidates.Find(older[i].c_str())) << report.strCandidates;
      EXPECT_EQ(olderBytes[i], ReadFile(older[i]));
    }
    EXPECT_STRNE(older[0].c_str(), side);
    EXPECT_STRNE(older[1].c_str(), side);
  }
}

// An index that cannot be written does not keep the drawing's side file: told at the open, tried
// again by each save until it is kept; meanwhile the side file is found by the path it records.
TEST_F(VlrFileTest, IndexThatCannotBeWrittenIsToldAndWrittenAgainOnSave) {
  const std::string drawing = SameNamedDrawings(m_dir, 1)[0];
  const std::string notes = Folder() + "notes/", indexPath = notes + kVlrIndexName;
  m_host.m_bIndexWritable = FALSE;
  CVlr set(drawing.c_str(), TRUE, notes.c_str());
  EXPECT_FALSE(set.m_index.strIndexError.IsEmpty()) << "not told at the open";
  EXPECT_TRUE(set.m_bIndexPending);
  set.Load();
  set.Add(new CAnnLine(RECT{1, 2, 3, 4}, set.GetLayer(0), 0));
  ASSERT_TRUE(set.Save(TRUE)) << "the side file is saved all the same";
  EXPECT_FALSE(set.m_strIndexError.IsEmpty()) << "not told at the save";
  EXPECT_FALSE(fs::exists(indexPath));
  EXPECT_EQ(1, LinesOf(drawing, notes)) << "found by the path it records";

  m_host.m_bIndexWritable = TRUE;
  set.Add(new CAnnLine(RECT{5, 6, 7, 8}, set.GetLayer(0), 0));
  ASSERT_TRUE(set.Save(TRUE));
  EXPECT_TRUE(set.m_strIndexError.IsEmpty()) << set.m_strIndexError;
  EXPECT_FALSE(set.m_bIndexPending);
  VlrIndexReport report;
  EXPECT_STREQ(set.m_strAnnotationPath, VlrSideFileName(drawing.c_str(), TRUE, notes.c_str(), m_host, &report));
  EXPECT_FALSE(report.bFoundAgain) << "the index itself leads to it";
  EXPECT_EQ(2, LinesOf(drawing, notes));
}

// A side file of the annotation folder ends in the record of its drawing's whole path; one beside
// the drawing does not. The record is read from the file's end, and a damaged one is no record.
TEST_F(VlrFileTest, SideFileOfTheAnnotationFolderRecordsTheDrawingsPath) {
  CVlr set;
  set.m_strDrawingPath = "C:\\plans\\plan.tif";
  set.m_strIndexFolder = "C:\\notes\\";
  Fill(set);
  ByteString record;
  record.bytes = ExpectedSideFile();
  record.Text("VVXP").Le(17, 1).Text("C:\\plans\\plan.tif").Le(4 + 1 + 17, 4);
  const Bytes whole = Store([&](CArchive& ar) { set.Serialize(ar); });
  EXPECT_BYTES(record.bytes, whole);
  CVlr back;
  back.m_strDrawingPath = "D:\\elsewhere\\PLAN.TIF";
  Load(whole, [&](CArchive& ar) { back.Serialize(ar); });
  EXPECT_TRUE(back.m_bPresent) << "a reader of the layout stops before the record";
  EXPECT_EQ(6, back.m_objects.GetCount());

  // A path long enough for the framework's longer length field.
  CVlr deep;
  deep.m_strDrawingPath = ("C:\\" + std::string(300, 'd') + "\\plan.tif").c_str();
  deep.m_strIndexFolder = "C:\\notes\\";
  deep.EnsureLayer();
  const Bytes deepBytes = Store([&](CArchive& ar) { deep.Serialize(ar); });

  auto changed = [&whole](size_t nFromEnd, BYTE value) {
    Bytes bytes = whole;
    bytes[bytes.size() - nFromEnd] = value;
    return bytes;
  };
  Bytes otherName = whole;
  otherName[6] = 'x';  // the head names xlan.tif
  struct Case {
    const char* what;
    Bytes bytes;
    const char* recorded;
  };
  const Case cases[] = {
      {"whole", whole, "C:\\plans\\plan.tif"},
      {"a long path", deepBytes, deep.m_strDrawingPath},
      {"beside the drawing: none", ExpectedSideFile(), ""},
      {"cut by a byte", Bytes(whole.begin(), whole.end() - 1), ""},
      {"the record's length too long", changed(1, 0x40), ""},
      {"the record's length one short", changed(4, 4 + 1 + 16), ""},
      {"the tag changed", changed(4 + 22, 'W'), ""},
      {"the path's length changed", changed(4 + 18, 16), ""},
      {"the head names another drawing", otherName, ""},
      {"no side file", Bytes{'x', 'V', 'V', 'X', 'P'}, ""},
      {"empty", Bytes(), ""},
  };
  for (const Case& c : cases) {
    WriteFile(Path("side.VLR"), c.bytes);
    EXPECT_STREQ(c.recorded, VlrRecordedDrawingPath(Path("side.VLR").c_str())) << c.what;
  }
  EXPECT_TRUE(VlrSamePath("C:\\Plans/PLAN.tif", "c:/plans\\plan.TIF"));
  EXPECT_FALSE(VlrSamePath("C:\\plans\\plan.tif", "C:\\plans2\\plan.tif"));
}

// An index whose entries of two same-named drawings were swapped: neither drawing shows the
// other's annotations; each finds its own once the wrong entries are gone.
TEST_F(VlrFileTest, AnEntryLeadingToAnotherDrawingsSideFileIsNotFollowed) {
  const std::vector<std::string> drawings = SameNamedDrawings(m_dir, 2);
  const std::string notes = Folder() + "notes/", indexPath = notes + kVlrIndexName;
  for (int i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(SaveLines(drawings[i], notes, i + 1));
  CMapStringToString index;
  Load(ReadFile(indexPath), [&](CArchive& ar) { index.Serialize(ar); });
  CString first, second;
  ASSERT_TRUE(index.Lookup(drawings[0].c_str(), first));
  ASSERT_TRUE(index.Lookup(drawings[1].c_str(), second));
  index.SetAt(drawings[0].c_str(), second);
  index.SetAt(drawings[1].c_str(), first);
  WriteFile(indexPath, Store([&](CArchive& ar) { index.Serialize(ar); }));

  EXPECT_EQ(-1, LinesOf(drawings[0], notes)) << "the other drawing's annotations were shown";
  EXPECT_EQ(2, LinesOf(drawings[1], notes));
  EXPECT_EQ(1, LinesOf(drawings[0], notes));
  EXPECT_EQ(2, LinesOf(drawings[1], notes));
}

// A shell thumbnail only looks: a side file matching the drawing by its file name alone is not
// asked about and not taken, the index and the folder stay as they were, and a drawing the folder
// has no side file for gets none. The first real open then asks. What the index or the drawing's
// recorded path leads to is shown.
TEST_F(VlrFileTest, AThumbnailAsksNothingAndLeavesTheQuestionToTheFirstOpen) {
  const std::vector<std::string> drawings = SameNamedDrawings(m_dir, 3);
  const std::string notes = Folder() + "notes/", indexPath = notes + kVlrIndexName;
  // Drawing 0 through the index; drawing 1 by the path its side file records, the index having
  // lost it; drawing 2 only by a side file of its name saved by an older program.
  ASSERT_NO_FATAL_FAILURE(SaveLines(drawings[0], notes, 1));
  ASSERT_NO_FATAL_FAILURE(SaveLines(drawings[1], notes, 2));
  {
    CMapStringToString index;
    Load(ReadFile(indexPath), [&](CArchive& ar) { index.Serialize(ar); });
    index.RemoveKey(drawings[1].c_str());
    WriteFile(indexPath, Store([&](CArchive& ar) { index.Serialize(ar); }));
  }
  const std::string older = notes + "VLR00A0.VLR";
  {
    CVlr set(drawings[2].c_str(), FALSE, "");
    set.m_strAnnotationPath = older.c_str();
    set.Load();
    for (int n = 0; n < 3; ++n) set.Add(new CAnnLine(RECT{n, n, n + 1, n + 1}, set.GetLayer(0), 0));
    ASSERT_TRUE(set.Save(TRUE));
  }
  const Bytes indexBefore = ReadFile(indexPath);
  const std::vector<std::string> filesBefore = SideFilesOf(m_dir / "notes");
  m_host.m_bCanAsk = TRUE;
  m_host.m_strYesTo = older;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(drawings[i]);
    CVlr set(drawings[i].c_str(), TRUE, notes.c_str(), TRUE);
    EXPECT_EQ(i < 2 ? i + 1 : -1, set.Load() ? set.m_objects.GetCount() : -1);
    EXPECT_TRUE(m_host.m_questions.empty()) << "asked: " << m_host.m_questions.front();
    EXPECT_EQ(indexBefore, ReadFile(indexPath)) << "the index changed";
    EXPECT_EQ(filesBefore, SideFilesOf(m_dir / "notes")) << "a side file came or went";
    EXPECT_FALSE(set.m_index.bFoundAgain || set.m_index.nCandidates > 0 || set.m_index.bNameReserved);
    if (i == 2) {
      EXPECT_FALSE(set.Save(TRUE)) << "a set of no side file saved";
    }
  }
  EXPECT_EQ(indexBefore, ReadFile(indexPath));
  EXPECT_EQ(filesBefore, SideFilesOf(m_dir / "notes"));
  // The first real open asks, and on a yes shows the older annotations.
  EXPECT_EQ(3, LinesOf(drawings[2], notes));
  ASSERT_EQ(1u, m_host.m_questions.size());
  EXPECT_EQ(0u, m_host.m_questions[0].find(drawings[2] + "|" + older + "||1 of 1")) << m_host.m_questions[0];
}

// The question about a side file matched by its file name alone waits for the user, who may take
// long: other copies of the program can take the index meanwhile, and what the user answered
// stands when the index is then changed.
TEST_F(VlrFileTest, TheQuestionIsAskedWithTheIndexFree) {
  class CAskingHost : public CTestHost {
   public:
    std::string m_strFolder;
    int m_nFree = 0;  // questions asked while another copy could take the index's lock
    BOOL AskTakeSideFile(LPCSTR lpszDrawingPath, LPCSTR lpszSidePath, LPCSTR lpszRecordedPath, int nCandidate,
                         int nCandidates) override {
      CVlrIndexLock other;
      m_nFree += other.Take(m_strFolder.c_str(), nullptr, 0) != FALSE;
      return CTestHost::AskTakeSideFile(lpszDrawingPath, lpszSidePath, lpszRecordedPath, nCandidate, nCandidates);
    }
  } host;
  const std::string drawing = SameNamedDrawings(m_dir, 1)[0];
  const std::string notes = Folder() + "notes/", older = notes + "VLR00A0.VLR";
  {
    CVlr set(drawing.c_str(), FALSE, "");
    set.m_strAnnotationPath = older.c_str();
    set.Load();
    set.Add(new CAnnLine(RECT{1, 2, 3, 4}, set.GetLayer(0), 0));
    ASSERT_TRUE(set.Save(TRUE));
  }
  host.m_strFolder = notes;
  host.m_bCanAsk = TRUE;
  host.m_strYesTo = older;
  SetVlrHost(&host);
  VlrIndexReport report;
  EXPECT_STREQ(older.c_str(), VlrSideFileName(drawing.c_str(), TRUE, notes.c_str(), host, &report));
  EXPECT_EQ(1u, host.m_questions.size());
  EXPECT_EQ(1, host.m_nFree) << "the question was asked with the index locked";
  EXPECT_TRUE(report.strIndexError.IsEmpty()) << report.strIndexError;
  EXPECT_STREQ(older.c_str(), VlrSideFileName(drawing.c_str(), TRUE, notes.c_str(), host)) << "the yes was not kept";
  EXPECT_EQ(1u, host.m_questions.size()) << "asked again";
  SetVlrHost(&m_host);
}

// The folder's lock cannot be had (its lock file cannot be opened, as in a folder the user may only
// read): a drawing the index knows opens without a word; a new one is told that the index could
// not be written, naming the lock file, and its name is held by its file until a save writes the
// entry. Every open and save meanwhile finds the side file.
TEST_F(VlrFileTest, AnIndexThatCannotBeLockedIsToldOnlyWhenItMustChange) {
  const std::vector<std::string> drawings = SameNamedDrawings(m_dir, 2);
  const std::string notes = Folder() + "notes/";
  ASSERT_NO_FATAL_FAILURE(SaveLines(drawings[0], notes, 1));
  const Bytes index = ReadFile(notes + kVlrIndexName);
  fs::remove(notes + kVlrLockName);
  fs::create_directories(notes + kVlrLockName);  // no file can be opened by that name
  {
    CVlr known(drawings[0].c_str(), TRUE, notes.c_str());
    EXPECT_TRUE(known.m_index.strIndexError.IsEmpty()) << known.m_index.strIndexError;
    EXPECT_EQ(1, known.Load() ? known.m_objects.GetCount() : -1);
  }
  {
    CVlr fresh(drawings[1].c_str(), TRUE, notes.c_str());
    EXPECT_NE(-1, fresh.m_index.strIndexError.Find(kVlrLockName)) << fresh.m_index.strIndexError;
    EXPECT_TRUE(fresh.m_bIndexPending);
    EXPECT_TRUE(fresh.m_index.bNameReserved);
    EXPECT_TRUE(fs::exists(std::string(fresh.m_strAnnotationPath))) << "the new name is not held";
    EXPECT_EQ(index, ReadFile(notes + kVlrIndexName));
    fresh.Load();
    fresh.Add(new CAnnLine(RECT{1, 2, 3, 4}, fresh.GetLayer(0), 0));
    ASSERT_TRUE(fresh.Save(TRUE));
    EXPECT_NE(-1, fresh.m_strIndexError.Find(kVlrLockName)) << "not told at the save";
    fs::remove(notes + kVlrLockName);
    ASSERT_TRUE(fresh.Save(TRUE));
    EXPECT_TRUE(fresh.m_strIndexError.IsEmpty()) << fresh.m_strIndexError;
  }
  EXPECT_EQ(2, IndexCount(ReadFile(notes + kVlrIndexName)));
  EXPECT_EQ(1, LinesOf(drawings[0], notes));
  EXPECT_EQ(1, LinesOf(drawings[1], notes));
}

namespace {

// A line at x on the layer of that name, added to the set (the layer made under the first free
// id when the set has none of the name).
void AddLineOn(CVlr& set, int x, const char* layer = "0") {
  WORD nId = 0xFFFF;
  POSITION pos = set.m_layers.GetStartPosition();
  while (pos != nullptr) {
    WORD id;
    CObject* p;
    set.m_layers.GetNextAssoc(pos, id, p);
    if (static_cast<CAnnLayer*>(p)->m_strName == layer) nId = id;
  }
  if (nId == 0xFFFF) {
    nId = set.GetFreeLayerId();
    set.SetLayer(nId, new CAnnLayer(layer, 0x00FF0000, 1));
  }
  set.Add(new CAnnLine(RECT{x, 0, x + 1, 1}, set.GetLayer(nId), nId));
}

// The line at x, taken out of the set.
void RemoveLineAt(CVlr& set, int x) {
  POSITION pos = set.m_objects.GetHeadPosition();
  while (pos != nullptr) {
    CAnnObj* pObj = static_cast<CAnnObj*>(set.m_objects.GetNext(pos));
    if (pObj->m_ptAnchor.x == x) return set.Remove(pObj);
  }
}

// The lines of the set, each "layer:x", in drawing order.
std::string LinesIn(const CVlr& set) {
  std::string text;
  POSITION pos = set.m_objects.GetHeadPosition();
  while (pos != nullptr) {
    const CAnnObj* pObj = static_cast<const CAnnObj*>(set.m_objects.GetNext(pos));
    const CAnnLayer* pLayer = set.GetLayer(pObj->m_nLayerId);
    text += (text.empty() ? "" : " ") + std::string(pLayer ? (LPCSTR)pLayer->m_strName : "?") + ":" +
            std::to_string(pObj->m_ptAnchor.x);
  }
  return text;
}

struct TwoCopiesCase {
  const char* name;
  void (*first)(CVlr&);   // what the copy that saves first does
  void (*second)(CVlr&);  // what the copy that saves last does
  const char* lines;      // the side file's lines after both saves
  int nMerged;            // objects of the first copy's save the second found and kept
  double dScale;          // the scale's second value after both saves
  int nRemoved = 0;       // objects of the second copy that the first copy's save had deleted
};

// Both copies opened the drawing with lines at 1, 2 and 3 on layer "0" and scale 1 : 100.
const TwoCopiesCase kTwoCopies[] = {
    {"BothAdd", [](CVlr& s) { AddLineOn(s, 10); }, [](CVlr& s) { AddLineOn(s, 20); }, "0:1 0:2 0:3 0:10 0:20", 1,
     100.0},
    {"SecondDeletesFirstAdds", [](CVlr& s) { AddLineOn(s, 10); }, [](CVlr& s) { RemoveLineAt(s, 2); },
     "0:1 0:3 0:10", 1, 100.0},
    {"FirstDeletesSecondOnlySaves", [](CVlr& s) { RemoveLineAt(s, 1); }, [](CVlr&) {}, "0:2 0:3", 0, 100.0, 1},
    {"FirstMovesSecondAdds",
     [](CVlr& s) {
       RemoveLineAt(s, 3);
       AddLineOn(s, 30);
     },
     [](CVlr& s) { AddLineOn(s, 20); }, "0:1 0:2 0:30 0:20", 1, 100.0, 1},
    {"BothDeleteTheSame", [](CVlr& s) { RemoveLineAt(s, 2); }, [](CVlr& s) { RemoveLineAt(s, 2); }, "0:1 0:3", 0,
     100.0},
    {"BothAddALayerUnderOneId", [](CVlr& s) { AddLineOn(s, 10, "Theirs"); },
     [](CVlr& s) { AddLineOn(s, 20, "Mine"); }, "0:1 0:2 0:3 Theirs:10 Mine:20", 1, 100.0},
    {"BothAddTwoLayersUnderTheSameIds",
     [](CVlr& s) {
       AddLineOn(s, 10, "Theirs1");
       AddLineOn(s, 11, "Theirs2");
     },
     [](CVlr& s) {
       AddLineOn(s, 20, "Mine1");
       AddLineOn(s, 21, "Mine2");
     },
     "0:1 0:2 0:3 Theirs1:10 Theirs2:11 Mine1:20 Mine2:21", 2, 100.0},
    {"FirstSetsTheScale",
     [](CVlr& s) {
       s.m_dScaleSecond = 50.0;
       s.SetModified();
     },
     [](CVlr& s) { AddLineOn(s, 20); }, "0:1 0:2 0:3 0:20", 0, 50.0},
    {"SecondSetsTheScale", [](CVlr& s) { AddLineOn(s, 10); },
     [](CVlr& s) {
       s.m_dScaleSecond = 20.0;
       s.SetModified();
     },
     "0:1 0:2 0:3 0:10", 1, 20.0},
    {"EqualLinesOfBothAreTwo", [](CVlr& s) { AddLineOn(s, 10); }, [](CVlr& s) { AddLineOn(s, 10); },
     "0:1 0:2 0:3 0:10 0:10", 1, 100.0},
    {"FirstDeletesSecondAdds", [](CVlr& s) { RemoveLineAt(s, 2); }, [](CVlr& s) { AddLineOn(s, 20); },
     "0:1 0:3 0:20", 0, 100.0, 1},
    {"FirstDeletesTwoAndAddsSecondAdds",
     [](CVlr& s) {
       RemoveLineAt(s, 1);
       RemoveLineAt(s, 3);
       AddLineOn(s, 10);
     },
     [](CVlr& s) { AddLineOn(s, 20); }, "0:2 0:10 0:20", 1, 100.0, 2},
};

void PrintTo(const TwoCopiesCase& c, std::ostream* os) { *os << c.name; }

class VlrTwoCopiesTest : public VlrFileTest, public ::testing::WithParamInterface<TwoCopiesCase> {};

}  // namespace

// Two copies of the program with one drawing open, each changing its annotations and saving: the
// later save keeps what the first saved, with its own changes since it read the file.
TEST_P(VlrTwoCopiesTest, TheLaterSaveKeepsTheFirstCopysWork) {
  const TwoCopiesCase& c = GetParam();
  const std::string drawing = Path("plan.tif");
  {
    CVlr set(drawing.c_str(), FALSE, "");
    set.Load();
    for (int x = 1; x <= 3; ++x) AddLineOn(set, x);
    set.m_dScaleSecond = 100.0;
    ASSERT_TRUE(set.Save(TRUE));
  }
  CVlr first(drawing.c_str(), FALSE, ""), second(drawing.c_str(), FALSE, "");
  ASSERT_TRUE(first.Load());
  ASSERT_TRUE(second.Load());
  c.first(first);
  c.second(second);
  ASSERT_TRUE(first.Save(TRUE)) << first.m_strSaveError;
  EXPECT_EQ(0, first.m_nMergedObjects) << "the file was as the first copy read it";
  ASSERT_TRUE(second.Save(TRUE)) << second.m_strSaveError;
  EXPECT_EQ(c.nMerged, second.m_nMergedObjects);
  EXPECT_EQ(c.nRemoved, second.m_nMergedRemoved) << "the first copy's deletions were not counted";
  EXPECT_TRUE(second.m_bMerged) << "the set changed under its views without a word";
  EXPECT_EQ(c.lines, LinesIn(second)) << "the set does not show what it saved";
  EXPECT_TRUE(second.m_strKeptPath.IsEmpty()) << "a readable file was kept aside";

  CVlr after(drawing.c_str(), FALSE, "");
  ASSERT_TRUE(after.Load());
  EXPECT_EQ(c.lines, LinesIn(after));
  EXPECT_EQ(c.dScale, after.m_dScaleSecond);
  // Saved again by the second copy: what it took in is its own now, nothing doubles.
  AddLineOn(second, 40);
  ASSERT_TRUE(second.Save(TRUE));
  EXPECT_EQ(0, second.m_nMergedObjects);
  CVlr last(drawing.c_str(), FALSE, "");
  ASSERT_TRUE(last.Load());
  EXPECT_EQ(std::string(c.lines) + " 0:40", LinesIn(last));
}

INSTANTIATE_TEST_SUITE_P(Cases, VlrTwoCopiesTest, ::testing::ValuesIn(kTwoCopies),
                         [](const ::testing::TestParamInfo<TwoCopiesCase>& info) { return std::string(info.param.name); });

namespace {

struct RefusedWriteCase {
  const char* name;
  void (*refuse)(CTestHost&, BOOL bRefuse);  // the write refused, or let through again
};

const RefusedWriteCase kRefusedWrites[] = {
    // The side file in use for a moment (read by another program), so it cannot be replaced.
    {"FileInUse", [](CTestHost& host, BOOL bRefuse) { host.m_bCanReplace = !bRefuse; }},
    // A full volume: no new file for the write.
    {"VolumeFull", [](CTestHost& host, BOOL bRefuse) { host.m_bCanMakeNames = !bRefuse; }},
};

void PrintTo(const RefusedWriteCase& c, std::ostream* os) { *os << c.name; }

class VlrRefusedWriteTest : public VlrFileTest, public ::testing::WithParamInterface<RefusedWriteCase> {};

}  // namespace

// The first copy saved a line of its own and a deletion after the second copy read the file. The
// second copy's save takes them in but cannot write, twice: its set stays as it was (its selection
// too) and still needs saving, and the file as the first copy left it. The try after that writes
// every line once and removes the deleted one, as if the failed tries had not been.
TEST_P(VlrRefusedWriteTest, ARetryAfterAFailedWriteWritesEachAnnotationOnce) {
  const RefusedWriteCase& c = GetParam();
  const std::string drawing = Path("plan.tif"), side = drawing + ".VLR";
  {
    CVlr set(drawing.c_str(), FALSE, "");
    set.Load();
    for (int x = 1; x <= 3; ++x) AddLineOn(set, x);
    ASSERT_TRUE(set.Save(TRUE));
  }
  CVlr first(drawing.c_str(), FALSE, ""), second(drawing.c_str(), FALSE, "");
  ASSERT_TRUE(first.Load());
  ASSERT_TRUE(second.Load());
  AddLineOn(first, 10);
  RemoveLineAt(first, 2);
  ASSERT_TRUE(first.Save(TRUE)) << first.m_strSaveError;
  const Bytes firsts = ReadFile(side);
  AddLineOn(second, 20);
  CAnnObj* pSelected = static_cast<CAnnObj*>(second.m_objects.GetHead());
  second.m_pSelected = pSelected;

  c.refuse(m_host, TRUE);
  for (int nTry = 1; nTry <= 2; ++nTry) {
    SCOPED_TRACE("failed try " + std::to_string(nTry));
    EXPECT_FALSE(second.Save(TRUE));
    EXPECT_TRUE(second.SaveFailed());
    EXPECT_EQ("0:1 0:2 0:3 0:20", LinesIn(second)) << "the failed save changed the set";
    EXPECT_TRUE(second.m_bModified) << "the set no longer needs saving";
    EXPECT_FALSE(second.m_bMerged);
    EXPECT_EQ(0, second.m_nMergedObjects);
    EXPECT_EQ(pSelected, second.m_pSelected);
    EXPECT_EQ(firsts, ReadFile(side)) << "the first copy's file was touched";
  }
  c.refuse(m_host, FALSE);
  ASSERT_TRUE(second.Save(TRUE)) << second.m_strSaveError;
  EXPECT_EQ(1, second.m_nMergedObjects);
  EXPECT_EQ(1, second.m_nMergedRemoved);
  EXPECT_EQ("0:1 0:3 0:10 0:20", LinesIn(second));
  EXPECT_EQ(pSelected, second.m_pSelected) << "the selected line, kept, is no longer selected";
  EXPECT_FALSE(second.m_bModified);
  CVlr after(drawing.c_str(), FALSE, "");
  ASSERT_TRUE(after.Load());
  EXPECT_EQ("0:1 0:3 0:10 0:20", LinesIn(after)) << "a line was written twice or lost";
  // Saved again with nothing new from the first copy: nothing is taken in again.
  AddLineOn(second, 40);
  ASSERT_TRUE(second.Save(TRUE));
  EXPECT_FALSE(second.m_bMerged);
  CVlr last(drawing.c_str(), FALSE, "");
  ASSERT_TRUE(last.Load());
  EXPECT_EQ("0:1 0:3 0:10 0:20 0:40", LinesIn(last));
}

INSTANTIATE_TEST_SUITE_P(Cases, VlrRefusedWriteTest, ::testing::ValuesIn(kRefusedWrites),
                         [](const ::testing::TestParamInfo<RefusedWriteCase>& info) {
                           return std::string(info.param.name);
                         });

// Another process holds the side file's lock (another copy saving it): the save waits through the
// host, which can stop the wait; stopped, nothing is written, the set still needs saving, and the
// reason names the lock file. Once the lock is free the save goes through and leaves no lock file.
TEST_F(VlrFileTest, ASaveWaitsForTheSideFilesLockAndTheWaitCanBeStopped) {
  const std::string drawing = Path("plan.tif"), side = drawing + ".VLR";
  const std::string lock(VlrSideFileLockName(side.c_str()));
  EXPECT_EQ(Path("plan.tif.VLK"), lock);
  CVlr set(drawing.c_str(), FALSE, "");
  set.Load();
  AddLineOn(set, 1);
  ASSERT_TRUE(set.Save(TRUE));
  const Bytes saved = ReadFile(side);
  EXPECT_FALSE(fs::exists(lock)) << "the lock file stayed after the save";
  CVlrIndexLock held;
  ASSERT_TRUE(held.TakeFile(lock.c_str(), TRUE, nullptr, 0));
  AddLineOn(set, 2);
  struct CStopHost : CTestHost {
    int m_nSteps = 0, m_nEnds = 0;
    std::string m_strSide, m_strLock;
    BOOL WaitForSideFileLock(LPCSTR lpszSidePath, LPCSTR lpszLockPath, int, int nStepMs) override {
      m_strSide = lpszSidePath;
      m_strLock = lpszLockPath;
      if (++m_nSteps == 15) return FALSE;
      std::this_thread::sleep_for(std::chrono::milliseconds(nStepMs));
      return TRUE;
    }
    void EndIndexLockWait() override { ++m_nEnds; }
  } host;
  SetVlrHost(&host);
  EXPECT_FALSE(set.Save(TRUE));
  EXPECT_EQ(15, host.m_nSteps);
  EXPECT_EQ(1, host.m_nEnds);
  EXPECT_EQ(side, host.m_strSide);
  EXPECT_EQ(lock, host.m_strLock);
  const std::string reason(set.m_strSaveError);
  EXPECT_NE(std::string::npos, reason.find(lock)) << reason;
  EXPECT_NE(std::string::npos, reason.find("stopped")) << reason;
  EXPECT_TRUE(set.m_bModified);
  EXPECT_EQ(saved, ReadFile(side));
  held.Release();
  ASSERT_TRUE(set.Save(TRUE)) << set.m_strSaveError;
  EXPECT_FALSE(fs::exists(lock));
  CVlr after(drawing.c_str(), FALSE, "");
  ASSERT_TRUE(after.Load());
  EXPECT_EQ("0:1 0:2", LinesIn(after));
  SetVlrHost(&m_host);
}

// A file the other copy left that cannot be read whole is not taken in half: it is kept aside as a
// damaged one is, and this copy's set is written.
TEST_F(VlrFileTest, AChangedSideFileThatCannotBeReadIsKeptAside) {
  const std::string drawing = Path("plan.tif"), side = drawing + ".VLR";
  CVlr set(drawing.c_str(), FALSE, "");
  set.Load();
  AddLineOn(set, 1);
  ASSERT_TRUE(set.Save(TRUE));
  Bytes cut = ReadFile(side);
  cut.pop_back();
  WriteFile(side, cut);
  AddLineOn(set, 2);
  ASSERT_TRUE(set.Save(TRUE)) << set.m_strSaveError;
  EXPECT_EQ(side + ".original", std::string(set.m_strKeptPath));
  EXPECT_EQ(cut, ReadFile(side + ".original"));
  CVlr after(drawing.c_str(), FALSE, "");
  ASSERT_TRUE(after.Load());
  EXPECT_EQ("0:1 0:2", LinesIn(after));
}

namespace {

// A host that counts the steps of lock waits and stops a wait at its nStopAt-th step (never at 0).
class CLockWaitHost : public CTestHost {
 public:
  int m_nSteps = 0, m_nEnds = 0, m_nStopAt = 0;
  std::string m_strLockPath;
  BOOL WaitForIndexLock(LPCSTR lpszLockPath, int, int nStepMs) override {
    m_strLockPath = lpszLockPath;
    if (++m_nSteps == m_nStopAt) return FALSE;
    std::this_thread::sleep_for(std::chrono::milliseconds(nStepMs));
    return TRUE;
  }
  void EndIndexLockWait() override { ++m_nEnds; }
};

}  // namespace

// Another process holds the index's lock file. An open that only looks (a drawing the index
// knows, a shell thumbnail) does not wait for it at all; one that must change the index waits
// through the host, which can stop the wait, and the reason told names the lock file and says
// what is known: the file was in use, not who held it.
TEST_F(VlrFileTest, TheIndexLockIsWaitedForOnlyToChangeTheIndexAndTheWaitCanBeStopped) {
  const std::vector<std::string> drawings = SameNamedDrawings(m_dir, 2);
  const std::string notes = Folder() + "notes/";
  ASSERT_NO_FATAL_FAILURE(SaveLines(drawings[0], notes, 2));
  CLockWaitHost host;
  SetVlrHost(&host);
  CVlrIndexLock held;
  ASSERT_TRUE(held.Take(notes.c_str(), nullptr, 0));
  for (BOOL bLookOnly : {FALSE, TRUE}) {
    CVlr known(drawings[0].c_str(), TRUE, notes.c_str(), bLookOnly);
    EXPECT_EQ(0, host.m_nSteps) << "waited for the lock to look, thumbnail " << bLookOnly;
    EXPECT_TRUE(known.m_index.strIndexError.IsEmpty()) << known.m_index.strIndexError;
    EXPECT_EQ(2, known.Load() ? known.m_objects.GetCount() : -1);
  }
  host.m_nStopAt = 20;
  {
    CVlr fresh(drawings[1].c_str(), TRUE, notes.c_str());
    EXPECT_EQ(20, host.m_nSteps) << "the wait went on after it was stopped, or was begun again";
    EXPECT_EQ(1, host.m_nEnds);
    EXPECT_EQ(notes + kVlrLockName, host.m_strLockPath);
    const std::string reason(fresh.m_index.strIndexError);
    EXPECT_NE(std::string::npos, reason.find(notes + kVlrLockName)) << reason;
    EXPECT_NE(std::string::npos, reason.find("stopped")) << reason;
    EXPECT_EQ(std::string::npos, reason.find("copy of the program")) << reason;
    EXPECT_TRUE(fresh.m_bIndexPending);
    fresh.Load();
    fresh.Add(new CAnnLine(RECT{1, 2, 3, 4}, fresh.GetLayer(0), 0));
    held.Release();
    ASSERT_TRUE(fresh.Save(TRUE));
    EXPECT_TRUE(fresh.m_strIndexError.IsEmpty()) << fresh.m_strIndexError;
  }
  SetVlrHost(&m_host);
  EXPECT_EQ(1, LinesOf(drawings[1], notes));
}

// Two same-named drawings whose side files an older program left without their folders, the
// index lost: the drawing's own file, saved since the drawing was written, is offered before the
// other drawing's older one, whichever the folder lists first.
TEST_F(VlrFileTest, SideFilesOfTheSameNameAreOfferedBestEvidenceFirst) {
  const std::vector<std::string> drawings = SameNamedDrawings(m_dir, 2);
  const std::string notes = Folder() + "notes/";
  const auto drawn = fs::last_write_time(drawings[1]);
  for (const bool bOwnFirstByName : {true, false}) {
    SCOPED_TRACE(bOwnFirstByName ? "own file listed by a lower name" : "own file listed by a higher name");
    fs::remove_all(m_dir / "notes");
    fs::create_directories(m_dir / "notes");
    const std::string own = notes + (bOwnFirstByName ? "VLR00A0.VLR" : "VLR00B0.VLR");
    const std::string other = notes + (bOwnFirstByName ? "VLR00B0.VLR" : "VLR00A0.VLR");
    for (const std::string& side : {own, other}) {
      CVlr set(drawings[side == own ? 1 : 0].c_str(), FALSE, "");
      set.m_strAnnotationPath = side.c_str();
      set.Load();
      set.Add(new CAnnLine(RECT{1, 2, 3, 4}, set.GetLayer(0), 0));
      ASSERT_TRUE(set.Save(TRUE));
    }
    fs::last_write_time(own, drawn + std::chrono::hours(1));
    fs::last_write_time(other, drawn - std::chrono::hours(24));
    m_host.m_bCanAsk = TRUE;
    m_host.m_strYesTo.clear();
    m_host.m_questions.clear();
    VlrSideFileName(drawings[1].c_str(), TRUE, notes.c_str(), m_host);
    ASSERT_EQ(2u, m_host.m_questions.size());
    EXPECT_EQ(0u, m_host.m_questions[0].find(drawings[1] + "|" + own + "|")) << m_host.m_questions[0];
    EXPECT_EQ(0u, m_host.m_questions[1].find(drawings[1] + "|" + other + "|")) << m_host.m_questions[1];
  }
  EXPECT_EQ(1, VlrStoredObjectCount((notes + "VLR00A0.VLR").c_str()));
  EXPECT_EQ(-1, VlrStoredObjectCount((notes + kVlrIndexName).c_str()));
}

// An open that leaves the side-file question for after the drawing shows names nothing, takes
// nothing and writes no entry for the drawing, so that the question made then is the one an open
// would have asked.
TEST_F(VlrFileTest, ADeferredQuestionLeavesTheDrawingUnnamedUntilAsked) {
  const std::vector<std::string> drawings = SameNamedDrawings(m_dir, 1);
  const std::string notes = Folder() + "notes/", older = notes + "VLR00A0.VLR";
  {
    CVlr set(drawings[0].c_str(), FALSE, "");
    set.m_strAnnotationPath = older.c_str();
    set.Load();
    set.Add(new CAnnLine(RECT{1, 2, 3, 4}, set.GetLayer(0), 0));
    ASSERT_TRUE(set.Save(TRUE));
  }
  m_host.m_bCanAsk = TRUE;
  m_host.m_strYesTo = older;
  {
    CVlr deferred(drawings[0].c_str(), TRUE, notes.c_str(), FALSE, TRUE);
    EXPECT_TRUE(deferred.m_index.bQuestionDeferred);
    EXPECT_TRUE(deferred.m_strAnnotationPath.IsEmpty()) << deferred.m_strAnnotationPath;
    EXPECT_TRUE(m_host.m_questions.empty());
    EXPECT_FALSE(fs::exists(notes + kVlrIndexName)) << "an entry was written before the question";
    deferred.Load();
    deferred.Add(new CAnnLine(RECT{5, 6, 7, 8}, deferred.GetLayer(0), 0));
    EXPECT_FALSE(deferred.Save(TRUE)) << "saved somewhere before the question";
  }
  CVlr asked(drawings[0].c_str(), TRUE, notes.c_str());
  EXPECT_EQ(1u, m_host.m_questions.size());
  EXPECT_STREQ(older.c_str(), asked.m_strAnnotationPath);
  EXPECT_EQ(1, asked.Load() ? asked.m_objects.GetCount() : -1);
}

namespace {

// The lines of the set, each "layer:x", in the order of their text: where two copies' lines end up
// in one file depends on which saved first.
std::string SortedLinesIn(const CVlr& set) {
  std::vector<std::string> lines;
  std::string text = LinesIn(set), line;
  for (std::istringstream in(text); in >> line;) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  std::string sorted;
  for (const std::string& l : lines) sorted += (sorted.empty() ? "" : " ") + l;
  return sorted;
}

std::string SortedLinesOf(const std::string& drawing, const std::string& folder) {
  CVlr set(drawing.c_str(), TRUE, folder.c_str());
  set.Load();
  return SortedLinesIn(set);
}

// Two copies of the program with one drawing of the annotation folder open. The first named its
// side file while another process held the index's lock, and could not write the entry; the
// second then entered the drawing with a side file of its own. Each draws two lines, one of them
// equal to one of the other's, and saves.
struct ApartCase {
  const char* name;
  bool bPendingSavesFirst;     // the copy without the entry saves before the other
  bool bPendingSavedBefore;    // it saved once before the second copy opened (the lock still held)
  bool bPendingSavedLocked;    // it saved once after the second copy opened, the lock held again
};

const ApartCase kApart[] = {
    {"TheCopyWithoutTheEntrySavesFirst", true, false, false},
    {"TheCopyThatEnteredSavesFirst", false, false, false},
    {"TheCopyWithoutTheEntrySavedBeforeTheOtherOpened", true, true, false},
    {"TheCopyWithoutTheEntrySavedWhileTheLockWasHeldAgain", false, false, true},
};

void PrintTo(const ApartCase& c, std::ostream* os) { *os << c.name; }

class VlrApartTest : public VlrFileTest, public ::testing::WithParamInterface<ApartCase> {};

}  // namespace

// Whatever the order, the drawing ends with one side file that the index names and that holds the
// four lines; the copy that could not enter the drawing is told where its annotations went when it
// saves into the other's file, and a later open finds nothing else of the drawing.
TEST_P(VlrApartTest, TheyEndWithOneSideFileHoldingBothCopiesLines) {
  const ApartCase& c = GetParam();
  const std::string drawing = SameNamedDrawings(m_dir, 1)[0];
  const std::string notes = Folder() + "notes/";
  m_host.m_nIndexLockWaitMs = 0;  // the lock is tried once, as at the end of a list's wait
  CVlrIndexLock held;
  ASSERT_TRUE(held.Take(notes.c_str(), nullptr, 0));
  CVlr pending(drawing.c_str(), TRUE, notes.c_str());
  ASSERT_TRUE(pending.m_bIndexPending) << "the entry was written";
  pending.Load();
  AddLineOn(pending, 10);
  AddLineOn(pending, 5);
  if (c.bPendingSavedBefore) {
    ASSERT_TRUE(pending.Save(TRUE)) << pending.m_strSaveError;
    EXPECT_FALSE(pending.m_strIndexError.IsEmpty());
  }
  held.Release();
  CVlr entered(drawing.c_str(), TRUE, notes.c_str());
  entered.Load();
  AddLineOn(entered, 20);
  AddLineOn(entered, 5);
  if (c.bPendingSavedLocked) {
    ASSERT_TRUE(held.Take(notes.c_str(), nullptr, 0));
    AddLineOn(pending, 11);
    ASSERT_TRUE(pending.Save(TRUE)) << pending.m_strSaveError;
    EXPECT_TRUE(pending.m_bIndexPending);
    held.Release();
  }
  CVlr* order[2] = {&pending, &entered};
  if (!c.bPendingSavesFirst) std::swap(order[0], order[1]);
  for (CVlr* set : order) {
    SCOPED_TRACE(set == &pending ? "the copy without the entry" : "the copy that entered");
    set->SetModified();
    ASSERT_TRUE(set->Save(TRUE)) << set->m_strSaveError;
    EXPECT_TRUE(set->m_strIndexError.IsEmpty()) << set->m_strIndexError;
    EXPECT_FALSE(set->m_bIndexPending);
  }
  EXPECT_STREQ(entered.m_strAnnotationPath, pending.m_strAnnotationPath) << "two side files for one drawing";
  // Told once, by the save that went into the other copy's file; the other copy's file only when
  // its own was not found by the second open.
  const bool bShared = c.bPendingSavedBefore;
  EXPECT_EQ(!bShared, !pending.m_strAdoptedFrom.IsEmpty()) << pending.m_strAdoptedFrom;
  EXPECT_TRUE(entered.m_strAdoptedFrom.IsEmpty()) << entered.m_strAdoptedFrom;
  EXPECT_EQ(1u, SideFilesOf(m_dir / "notes").size()) << "a side file of the drawing is left beside its own";
  EXPECT_EQ(1, IndexCount(ReadFile(notes + kVlrIndexName)));
  const std::string lines = c.bPendingSavedLocked ? "0:10 0:11 0:20 0:5 0:5" : "0:10 0:20 0:5 0:5";
  EXPECT_EQ(lines, SortedLinesIn(*order[1])) << "the last save does not show what it saved";
  VlrIndexReport report;
  EXPECT_STREQ(pending.m_strAnnotationPath, VlrSideFileName(drawing.c_str(), TRUE, notes.c_str(), m_host, &report));
  EXPECT_TRUE(report.others.empty());
  EXPECT_EQ(lines, SortedLinesOf(drawing, notes));
}

INSTANTIATE_TEST_SUITE_P(Cases, VlrApartTest, ::testing::ValuesIn(kApart),
                         [](const ::testing::TestParamInfo<ApartCase>& info) { return std::string(info.param.name); });

namespace {

// A side file of the annotation folder for the drawing at path, under the name given, holding the
// lines at the xs given, with no index entry written: as a copy that could not write the index
// leaves it.
void SaveUnentered(const std::string& drawing, const std::string& folder, const std::string& side,
                   std::initializer_list<int> xs) {
  CVlr set;
  set.m_strDrawingPath = drawing.c_str();
  set.m_strAnnotationPath = side.c_str();
  set.m_strIndexFolder = folder.c_str();
  set.Load();
  for (int x : xs) AddLineOn(set, x);
  ASSERT_TRUE(set.Save(TRUE)) << set.m_strSaveError;
}

}  // namespace

// The index leads the drawing to one side file, and others of the folder that no entry names record
// the drawing's path (left so by copies that could not write the index, before saves went into the
// entered file). An open takes in their lines that it does not hold (an equal line is the one it
// holds), and is modified; its save removes each file read whole. A damaged file gives what was
// read and stays; a same-named drawing's file is not touched. The next open takes nothing twice.
TEST_F(VlrFileTest, AnOpenTakesInSideFilesOfItsDrawingThatTheIndexDoesNotName) {
  const std::vector<std::string> drawings = SameNamedDrawings(m_dir, 2);
  const std::string notes = Folder() + "notes/";
  ASSERT_NO_FATAL_FAILURE(SaveLines(drawings[0], notes, 0));
  {
    CVlr set(drawings[0].c_str(), TRUE, notes.c_str());
    set.Load();
    AddLineOn(set, 1);
    AddLineOn(set, 2);
    ASSERT_TRUE(set.Save(TRUE));
  }
  const std::string other = notes + "VLR0F00.VLR", damaged = notes + "VLR0F01.VLR", foreign = notes + "VLR0F02.VLR";
  ASSERT_NO_FATAL_FAILURE(SaveUnentered(drawings[0], notes, other, {2, 3}));
  ASSERT_NO_FATAL_FAILURE(SaveUnentered(drawings[0], notes, damaged, {7, 8}));
  ASSERT_NO_FATAL_FAILURE(SaveUnentered(drawings[1], notes, foreign, {9}));
  Bytes damagedBytes = ReadFile(damaged);
  // The last line's class reference (two bytes, then 26 of the line) before the path record
  // (the tag, the path and its length byte, the record's length) made a reference to nothing.
  const size_t at = damagedBytes.size() - (drawings[0].size() + 9) - 28;
  ASSERT_EQ(0x80, damagedBytes[at + 1]);
  damagedBytes[at] = 0x50;
  damagedBytes[at + 1] = 0x00;
  WriteFile(damaged, damagedBytes);
  const Bytes foreignBytes = ReadFile(foreign);
  {
    CVlr set(drawings[0].c_str(), TRUE, notes.c_str());
    EXPECT_EQ(2u, set.m_index.others.size());
    set.Load();
    EXPECT_EQ(2, set.m_nOthersTaken);
    EXPECT_TRUE(set.m_bModified) << "the close would not ask to save what was taken in";
    EXPECT_EQ("0:1 0:2 0:3 0:7", SortedLinesIn(set));
    ASSERT_TRUE(set.Save(FALSE)) << set.m_strSaveError;
  }
  EXPECT_FALSE(fs::exists(other)) << "a file whose lines the side file holds now stayed";
  EXPECT_EQ(damagedBytes, ReadFile(damaged)) << "the damaged file went, with what was not read";
  EXPECT_EQ(foreignBytes, ReadFile(foreign));
  {
    CVlr set(drawings[0].c_str(), TRUE, notes.c_str());
    EXPECT_EQ(1u, set.m_index.others.size());
    set.Load();
    EXPECT_EQ(0, set.m_nOthersTaken);
    EXPECT_FALSE(set.m_bModified);
    EXPECT_EQ("0:1 0:2 0:3 0:7", SortedLinesIn(set));
  }
  EXPECT_EQ("0:9", SortedLinesOf(drawings[1], notes)) << "the same-named drawing found its own file again";
}

// Two side files record the drawing's path and the index names neither (both copies saved while
// the index could not be written): the open takes the one saved last without a question, and
// takes in the other's lines; the save leaves the drawing one side file.
TEST_F(VlrFileTest, OfTwoUnenteredSideFilesOfADrawingOneIsTakenAndTheOtherTakenIn) {
  const std::string drawing = SameNamedDrawings(m_dir, 1)[0];
  const std::string notes = Folder() + "notes/", older = notes + "VLR0E00.VLR", newer = notes + "VLR0E01.VLR";
  ASSERT_NO_FATAL_FAILURE(SaveUnentered(drawing, notes, older, {1, 2}));
  ASSERT_NO_FATAL_FAILURE(SaveUnentered(drawing, notes, newer, {3}));
  fs::last_write_time(older, fs::last_write_time(newer) - std::chrono::hours(1));
  m_host.m_bCanAsk = TRUE;
  {
    CVlr set(drawing.c_str(), TRUE, notes.c_str());
    EXPECT_STREQ(newer.c_str(), set.m_strAnnotationPath);
    EXPECT_TRUE(set.m_index.bFoundAgain);
    set.Load();
    EXPECT_EQ("0:1 0:2 0:3", SortedLinesIn(set));
    ASSERT_TRUE(set.Save(FALSE));
  }
  EXPECT_TRUE(m_host.m_questions.empty()) << "asked: " << m_host.m_questions.front();
  EXPECT_EQ(std::vector<std::string>{"VLR0E01.VLR"}, SideFilesOf(m_dir / "notes"));
  EXPECT_EQ("0:1 0:2 0:3", SortedLinesOf(drawing, notes));
}

// A copy that could not enter the drawing saved its line while the index was locked; a third copy
// opened the drawing, took that line in and saved it into the entered side file, removing the
// other. The first copy's next save goes into the entered file too, and writes that line once.
TEST_F(VlrFileTest, ALineAnotherCopyTookInIsNotWrittenTwice) {
  const std::string drawing = SameNamedDrawings(m_dir, 1)[0];
  const std::string notes = Folder() + "notes/";
  m_host.m_nIndexLockWaitMs = 0;
  CVlrIndexLock held;
  ASSERT_TRUE(held.Take(notes.c_str(), nullptr, 0));
  CVlr pending(drawing.c_str(), TRUE, notes.c_str());
  pending.Load();
  held.Release();
  {
    CVlr entered(drawing.c_str(), TRUE, notes.c_str());
    entered.Load();
    AddLineOn(entered, 20);
    ASSERT_TRUE(entered.Save(TRUE));
  }
  ASSERT_TRUE(held.Take(notes.c_str(), nullptr, 0));
  AddLineOn(pending, 10);
  ASSERT_TRUE(pending.Save(TRUE));
  held.Release();
  const std::string own(pending.m_strAnnotationPath);
  {
    CVlr third(drawing.c_str(), TRUE, notes.c_str());
    third.Load();
    EXPECT_EQ(1, third.m_nOthersTaken);
    ASSERT_TRUE(third.Save(FALSE));
  }
  EXPECT_FALSE(fs::exists(own));
  AddLineOn(pending, 11);
  ASSERT_TRUE(pending.Save(TRUE)) << pending.m_strSaveError;
  EXPECT_STREQ(own.c_str(), pending.m_strAdoptedFrom);
  EXPECT_EQ("0:10 0:11 0:20", SortedLinesIn(pending));
  EXPECT_EQ("0:10 0:11 0:20", SortedLinesOf(drawing, notes));
  EXPECT_EQ(1u, SideFilesOf(m_dir / "notes").size());
}

// The files of a list wait for the index's lock once between them: a file whose turn comes when
// that wait is over, or nearly, is told so and which drawing the wait was for, not that it waited
// all of ten seconds.
TEST_F(VlrFileTest, AFileOfAListThatDidNotWaitSaysWhichDrawingWaited) {
  const std::string drawing = SameNamedDrawings(m_dir, 1)[0];
  const std::string notes = Folder() + "notes/";
  const struct {
    int nLeftMs;
    const char* said;
  } cases[] = {{0, "that wait (at C:\\sheets\\first.tif) was over"},
               {300, "for the rest of the 10 seconds"}};
  CVlrIndexLock held;
  ASSERT_TRUE(held.Take(notes.c_str(), nullptr, 0));
  m_host.m_strIndexLockWaitedAt = "C:\\sheets\\first.tif";
  for (const auto& c : cases) {
    m_host.m_nIndexLockWaitMs = c.nLeftMs;
    CVlr set(drawing.c_str(), TRUE, notes.c_str());
    const std::string reason(set.m_index.strIndexError);
    EXPECT_NE(std::string::npos, reason.find(c.said)) << reason;
    EXPECT_NE(std::string::npos, reason.find("C:\\sheets\\first.tif")) << reason;
    EXPECT_EQ(std::string::npos, reason.find("for all of")) << reason;
  }
}

// Another copy of the program enters the drawing while the question about a side file that
// matches it by its file name alone stands: the drawing keeps the side file that copy entered,
// and the file the user said yes to is taken in, not dropped.
TEST_F(VlrFileTest, AYesGivenWhileAnotherCopyEnteredTheDrawingTakesTheFileIn) {
  class CEnteringHost : public CTestHost {
   public:
    std::string m_strDrawing, m_strFolder;
    CTestHost* m_pOther = nullptr;  // the other copy's platform, which cannot ask
    BOOL AskTakeSideFile(LPCSTR lpszDrawingPath, LPCSTR lpszSidePath, LPCSTR lpszRecordedPath, int nCandidate,
                         int nCandidates) override {
      VlrSideFileName(m_strDrawing.c_str(), TRUE, m_strFolder.c_str(), *m_pOther);
      return CTestHost::AskTakeSideFile(lpszDrawingPath, lpszSidePath, lpszRecordedPath, nCandidate, nCandidates);
    }
  } host;
  const std::string drawing = SameNamedDrawings(m_dir, 1)[0];
  const std::string notes = Folder() + "notes/", older = notes + "VLR00A0.VLR";
  {
    CVlr set(drawing.c_str(), FALSE, "");
    set.m_strAnnotationPath = older.c_str();
    set.Load();
    AddLineOn(set, 7);
    ASSERT_TRUE(set.Save(TRUE));
  }
  host.m_strDrawing = drawing;
  host.m_strFolder = notes;
  host.m_pOther = &m_host;
  host.m_bCanAsk = TRUE;
  host.m_strYesTo = older;
  SetVlrHost(&host);
  {
    CVlr set(drawing.c_str(), TRUE, notes.c_str());
    EXPECT_EQ(1u, host.m_questions.size());
    EXPECT_STRNE(older.c_str(), set.m_strAnnotationPath) << "the other copy's entry was replaced";
    ASSERT_EQ(1u, set.m_index.others.size());
    EXPECT_STREQ(older.c_str(), set.m_index.others[0]);
    set.Load();
    EXPECT_EQ(1, set.m_nOthersTaken);
    EXPECT_EQ("0:7", LinesIn(set));
    ASSERT_TRUE(set.Save(FALSE));
  }
  SetVlrHost(&m_host);
  EXPECT_EQ("0:7", SortedLinesOf(drawing, notes));
  EXPECT_FALSE(fs::exists(older)) << "the file taken in stayed beside the drawing's own";
}
