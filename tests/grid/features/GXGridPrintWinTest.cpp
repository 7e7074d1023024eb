// Printing a grid under Wine: the grid's own printer (device blocks copied, compared, stored in an
// archive, the system's default printer taken when it holds none, a damaged stored block refused),
// and a three-page grid through the framework's preview (forward and back, each page its own band
// with header and footer) and page loop into the cups-pdf printer the test run starts.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Document.h"
#include "FeatureTestSupport.h"
#include "GXGridPrintImp.h"
#include "GXGridPrintWin.h"
#include "GXPrintDeviceImp.h"
#include "PdfPrinter.h"
#include "Preview.h"
#include "View.h"
#include "WinApp.h"
#include "WinTestSupport.h"

namespace {

class CTestApp : public CWinApp {
 public:
  BOOL InitInstance() override { return TRUE; }
};

// Each test gets a fresh fixture. A fatal assertion in SetUp keeps the test body from running, so
// bodies can use imp_ unchecked. An empty skip_ means the PDF printer can be used; only the tests
// that print or preview look at it, and the device block tests run without a printer.
class GridPrintWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vvtest::MessageBoxes::Install();
    ASSERT_TRUE(AfxWinInit(GetModuleHandleA(nullptr), nullptr, cmdLine_, SW_SHOWNORMAL));
    FeatureState();
    imp_ = dynamic_cast<CGXPrintDeviceImp*>(GXGetAppState()->m_pPrintDeviceImp);
    ASSERT_NE(nullptr, imp_);
    skip_ = vvtest::PdfPrinterSkipReason();
  }
  // A writable buffer, because AfxWinInit takes a non-const command line. As a member declared
  // before app_ it outlives the application object, so a pointer kept there stays valid.
  char cmdLine_[1] = "";
  CTestApp app_;
  CGXPrintDeviceImp* imp_ = nullptr;
  std::string skip_;
};

// The terminating zero is part of the block: "names" gives 6 bytes, not 5.
std::vector<BYTE> Block(const char* s) { return std::vector<BYTE>(s, s + strlen(s) + 1); }

TEST_F(GridPrintWinTest, DeviceBlocksAreCopiedAndCompared) {
  const std::vector<BYTE> names = Block("names block"), mode = Block("a device mode");
  CGXPrintDevice device;
  device.SetDeviceData(names.data(), (DWORD)names.size(), mode.data(), (DWORD)mode.size());
  ASSERT_NE(nullptr, device.m_hDevNames);
  ASSERT_NE(nullptr, device.m_hDevMode);
  // Flips one bit of the fourth byte ('e', 0x65, becomes 'd', 0x64) and keeps the length, so a
  // comparison by size alone would miss the difference.
  std::vector<BYTE> changed = mode;
  changed[3] ^= 1;
  // Each case departs from the stored blocks in one way. "shorter" passes the same pointer with
  // one byte less, so only the size can tell it apart, and the last two check that a missing block
  // does not match one the device holds.
  const struct {
    const char* pszName;
    const BYTE* pNames;
    DWORD nNames;
    const BYTE* pMode;
    DWORD nMode;
    BOOL bSame;
  } kCases[] = {
      {"the same bytes", names.data(), (DWORD)names.size(), mode.data(), (DWORD)mode.size(), TRUE},
      {"a byte differs", names.data(), (DWORD)names.size(), changed.data(), (DWORD)changed.size(), FALSE},
      {"shorter", names.data(), (DWORD)names.size() - 1, mode.data(), (DWORD)mode.size(), FALSE},
      {"no device mode", names.data(), (DWORD)names.size(), nullptr, 0, FALSE},
      {"nothing", nullptr, 0, nullptr, 0, FALSE},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(c.bSame, imp_->IsSameDeviceBytes(&device, c.pNames, c.nNames, c.pMode, c.nMode)) << c.pszName;

  // Copies out as heap bytes and as new handles, which compare equal and set another device alike.
  BYTE* pNames = nullptr;
  BYTE* pMode = nullptr;
  DWORD nNames = 0, nMode = 0;
  device.GetDeviceData(&pNames, &nNames, &pMode, &nMode);
  // The caller owns both arrays, which are released with delete[]. The raw pointers stay usable
  // below because n and m live to the end of the test.
  std::unique_ptr<BYTE[]> n(pNames), m(pMode);
  EXPECT_EQ(names, std::vector<BYTE>(pNames, pNames + nNames));
  EXPECT_EQ(mode, std::vector<BYTE>(pMode, pMode + nMode));
  void* hNames = nullptr;
  void* hMode = nullptr;
  imp_->GetDeviceHandles(&device, &hNames, &hMode);
  // The handles have to be new ones: the caller frees them below while device and other still
  // exist and hold their own blocks.
  ASSERT_NE(hNames, device.m_hDevNames);
  EXPECT_TRUE(imp_->IsSameDevice(&device, hNames, hMode));
  CGXPrintDevice other;
  other.SetDevice(hNames, hMode);
  EXPECT_TRUE(imp_->IsSameDeviceBytes(&other, names.data(), (DWORD)names.size(), mode.data(), (DWORD)mode.size()));
  GlobalFree(hNames);
  GlobalFree(hMode);

  // A device set from its own handles keeps its printer; two null handles leave it without one.
  device.SetDevice(device.m_hDevNames, device.m_hDevMode);
  // Source and target were the same handles here, so releasing the old blocks before copying the
  // new ones would have lost the bytes.
  EXPECT_TRUE(imp_->IsSameDeviceBytes(&device, names.data(), (DWORD)names.size(), mode.data(), (DWORD)mode.size()));
  device.SetDevice(nullptr, nullptr);
  EXPECT_EQ(nullptr, device.m_hDevNames);
  EXPECT_EQ(nullptr, device.m_hDevMode);
  EXPECT_TRUE(imp_->IsSameDeviceBytes(&device, nullptr, 0, nullptr, 0));
  // Both variables still hold the values freed above, so the null results show that the call
  // writes its outputs even when the device has nothing to give.
  imp_->GetDeviceHandles(&device, &hNames, &hMode);
  EXPECT_EQ(nullptr, hNames);
  EXPECT_EQ(nullptr, hMode);
}

TEST_F(GridPrintWinTest, AStoredDeviceReadsBackAndADamagedOneMakesNoPrinterContext) {
  // The names block has 6 bytes, while the four WORDs of a DEVNAMES take 8. It serves for storing
  // and comparing, but cannot be read as a printer's names.
  const std::vector<BYTE> names = Block("names"), mode = Block("mode bytes");
  CGXPrintDevice device;
  device.SetDeviceData(names.data(), (DWORD)names.size(), mode.data(), (DWORD)mode.size());
  const Bytes stored = Store([&](CArchive& ar) { device.Serialize(ar); });
  CGXPrintDevice loaded;
  Load(stored, [&](CArchive& ar) { loaded.Serialize(ar); });
  EXPECT_TRUE(imp_->IsSameDeviceBytes(&loaded, names.data(), (DWORD)names.size(), mode.data(), (DWORD)mode.size()));
  // Its names block is too short for the record, and its offsets lead nowhere: no context, no
  // default printer taken over it.
  EXPECT_EQ(nullptr, loaded.GetPrinterDC());
  // This block is long enough for the record, so only a check of the offsets can refuse it: 4000
  // and 5000 point far beyond its 8 bytes.
  DEVNAMES bad = {};
  bad.wDriverOffset = 4000;
  bad.wDeviceOffset = 5000;
  loaded.SetDeviceData(reinterpret_cast<const BYTE*>(&bad), sizeof bad, nullptr, 0);
  EXPECT_EQ(nullptr, loaded.GetPrinterDC());
  // The refused block is still in the device unchanged, which shows that the default printer did
  // not replace it.
  EXPECT_TRUE(imp_->IsSameDeviceBytes(&loaded, reinterpret_cast<const BYTE*>(&bad), sizeof bad, nullptr, 0));
}

TEST_F(GridPrintWinTest, ADeviceWithoutPrinterTakesTheDefaultOne) {
  if (!skip_.empty())
    GTEST_SKIP() << skip_;
  CGXPrintDevice device;
  ASSERT_EQ(nullptr, device.m_hDevNames);
  HDC hDC = static_cast<HDC>(device.GetPrinterDC());
  ASSERT_NE(nullptr, hDC);
  EXPECT_GT(GetDeviceCaps(hDC, HORZRES), 0);
  EXPECT_EQ(hDC, device.GetPrinterDC());  // made once, then kept
  // Offsets in DEVNAMES count characters from the start of the block, which are bytes for these
  // ANSI names. The pointer may be used only until GlobalUnlock.
  const DEVNAMES* pNames = static_cast<const DEVNAMES*>(GlobalLock(device.m_hDevNames));
  ASSERT_NE(nullptr, pNames);
  EXPECT_STREQ("PDF", reinterpret_cast<const char*>(pNames) + pNames->wDeviceOffset);
  GlobalUnlock(device.m_hDevNames);
  const DEVMODEA* pMode = static_cast<const DEVMODEA*>(GlobalLock(device.m_hDevMode));
  ASSERT_NE(nullptr, pMode);
  EXPECT_EQ(1, pMode->dmTTOption);
  GlobalUnlock(device.m_hDevMode);
  // The same printer chosen again compares equal, so it is not written again.
  CGXPrintDevice again;
  again.EnsureDevice();
  EXPECT_TRUE(imp_->IsSameDevice(&device, again.m_hDevNames, again.m_hDevMode));
  device.ResetDevice();
  EXPECT_EQ(nullptr, device.m_hPrinterDC);
}

// A view that prints the grid it holds (no window of its own).
class CGridView : public CView {
 public:
  explicit CGridView(CGXGridCore* pGrid, BOOL bDirect) : m_pGrid(pGrid), m_bDirect(bDirect) {}
  BOOL OnPreparePrinting(CPrintInfo* pInfo) override {
    // Set before the preparation, where it decides whether a Print dialog is asked for: TRUE
    // prints without one.
    pInfo->m_bDirect = m_bDirect;
    return GXGridPreparePrinting(m_pGrid, this, pInfo);
  }
  void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override { GXGridBeginPrinting(m_pGrid, this, pDC, pInfo); }
  void OnPrint(CDC* pDC, CPrintInfo* pInfo) override { GXGridPrint(m_pGrid, this, pDC, pInfo); }
  void OnEndPrinting(CDC*, CPrintInfo* pInfo) override {
    GXGridEndPrinting(m_pGrid, pInfo);
    // Counted so that a test can check that a whole preview, however many pages it showed, ends
    // printing exactly once.
    ++m_nEnded;
  }
  // CView leaves OnDraw pure virtual, so it needs a body; pages are drawn by OnPrint, which does
  // not call it.
  void OnDraw(CDC*) override {}
  // The base class deletes the view here. These views live on the stack, so that would free memory
  // that was never allocated.
  void PostNcDestroy() override {}
  // Sets the pointer without adding the view to the document's list. The document must outlive the
  // view, so declare it first.
  void SetDocument(CDocument* pDoc) { m_pDocument = pDoc; }  // its title names the print job
  int m_nEnded = 0;

 private:
  CGXGridCore* m_pGrid;
  BOOL m_bDirect;
};

// The texts a page record draws.
std::vector<std::string> RecordTexts(HENHMETAFILE hRecord) {
  std::vector<std::string> texts;
  // Without a target context the records are visited, not played. The lambda captures nothing, as
  // a plain callback pointer is needed, and reaches texts through lParam.
  EnumEnhMetaFile(
      nullptr, hRecord,
      [](HDC, HANDLETABLE*, const ENHMETARECORD* pRecord, int, LPARAM lParam) -> int {
        auto* pTexts = reinterpret_cast<std::vector<std::string>*>(lParam);
        if (pRecord->iType == EMR_EXTTEXTOUTW) {
          const EMREXTTEXTOUTW* p = reinterpret_cast<const EMREXTTEXTOUTW*>(pRecord);
          const wchar_t* w = reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(p) + p->emrtext.offString);
          std::string s;
          // offString counts bytes from the start of the record and each character takes two. With
          // offString 76 and nSize 84 the loop ends after four characters even if nChars claims
          // more. The cast keeps the low byte, enough for the ASCII texts compared here.
          for (DWORD i = 0; i < p->emrtext.nChars && p->emrtext.offString + 2 * i < pRecord->nSize; ++i)
            s += (char)w[i];
          pTexts->push_back(s);
        } else if (pRecord->iType == EMR_EXTTEXTOUTA) {
          const EMREXTTEXTOUTA* p = reinterpret_cast<const EMREXTTEXTOUTA*>(pRecord);
          const char* a = reinterpret_cast<const char*>(p) + p->emrtext.offString;
          pTexts->push_back(std::string(a, p->emrtext.nChars));
        }
        // Zero would end the enumeration at this record.
        return 1;
      },
      &texts, nullptr);
  return texts;
}

// Compares whole texts, not parts, so a search for "A" is not met by a longer text that contains
// it.
bool Has(const std::vector<std::string>& texts, const std::string& s) {
  for (const std::string& t : texts)
    if (t == s)
      return true;
  return false;
}

// 30 rows and 3 columns with explicit row breaks at rows 11 and 21: three pages on any paper.
class ThreePageGrid {
 public:
  ThreePageGrid() {
    FeatureState();
    grid.InitialSetUp();
    grid.SetRowCount(30);
    grid.SetColCount(3);
    for (ROWCOL r = 1; r <= 30; ++r)
      for (ROWCOL c = 1; c <= 3; ++c) {
        // Every cell's text names its place, row 10 and column 3 giving "v10.3", so a text found
        // in a page record tells which rows were printed.
        const std::string s = "v" + std::to_string(r) + "." + std::to_string(c);
        grid.SetStyleRange(CGXCellRange(r, c, r, c), CGXStyle().SetValue(s.c_str()));
      }
    // The entries are the rows that begin a new page, so the pages hold rows 1 to 10, 11 to 20 and
    // 21 to 30.
    CGXProperties& props = *grid.GetParam()->GetProperties();
    props.m_array2.Add(11);
    props.m_array2.Add(21);
  }
  CGXGridCore grid;
};

TEST_F(GridPrintWinTest, PreviewPagesForwardAndBackThroughTheBands) {
  if (!skip_.empty())
    GTEST_SKIP() << skip_;
  ThreePageGrid g;
  CGridView view(&g.grid, FALSE);
  CPreviewView* preview = view.OnFilePrintPreview();
  ASSERT_NE(nullptr, preview);
  HWND window = preview->m_hWnd;
  HWND next = GetDlgItem(window, AFX_ID_PREVIEW_NEXT), prev = GetDlgItem(window, AFX_ID_PREVIEW_PREV);
  ASSERT_TRUE(next && prev);
  EXPECT_EQ(3u, preview->GetPageCount());
  // The order matters, since each click starts from the page the step before left: 1, 2, 3, 2, 1.
  // The first step has no button and checks the page shown on opening. pszOther is mostly the cell
  // just across a break, so a band one row too long is noticed.
  const struct {
    HWND button;
    UINT nPage;
    const char* pszFirst;  // the band's first cell
    const char* pszLast;
    const char* pszOther;  // a cell of another band, not on the page
    const char* pszFooter;
  } kSteps[] = {
      {nullptr, 1, "v1.1", "v10.3", "v11.1", "1/3"}, {next, 2, "v11.1", "v20.3", "v10.3", "2/3"},
      {next, 3, "v21.1", "v30.3", "v20.1", "3/3"},   {prev, 2, "v11.1", "v20.3", "v21.1", "2/3"},
      {prev, 1, "v1.1", "v10.3", "v11.1", "1/3"},
  };
  for (const auto& s : kSteps) {
    SCOPED_TRACE(s.nPage);
    if (s.button != nullptr)
      SendMessageA(s.button, BM_CLICK, 0, 0);
    vvtest::Pump(50);
    EXPECT_EQ(s.nPage, preview->GetCurrentPage());
    // Fetched anew in each step, because the record belongs to the page now shown.
    const std::vector<std::string> texts = RecordTexts(preview->GetPageRecord());
    EXPECT_TRUE(Has(texts, s.pszFirst));
    EXPECT_TRUE(Has(texts, s.pszLast));
    EXPECT_FALSE(Has(texts, s.pszOther));
    EXPECT_TRUE(Has(texts, s.pszFooter));
    EXPECT_TRUE(Has(texts, "A"));  // the column headers print on every page
  }
  // The grid's screen state is its own again between pages.
  EXPECT_EQ(1u, g.grid.GetTopRow());
  EXPECT_FALSE(g.grid.IsPrinting());
  SendMessageA(GetDlgItem(window, AFX_ID_PREVIEW_CLOSE), BM_CLICK, 0, 0);
  vvtest::Pump(50);
  EXPECT_EQ(1, view.m_nEnded);
}

TEST_F(GridPrintWinTest, PreviewOpensAtThePageTheWindowShows) {
  if (!skip_.empty())
    GTEST_SKIP() << skip_;
  ThreePageGrid g;
  // Gives the grid a client area although it has no window, before the top row is set.
  g.grid.m_rectHeadlessClient = CRect(0, 0, 300, 100);
  g.grid.SetTopRow(15);
  ASSERT_EQ(15u, g.grid.GetTopRow());
  CGridView view(&g.grid, FALSE);
  CPreviewView* preview = view.OnFilePrintPreview();
  ASSERT_NE(nullptr, preview);
  // Row 15 lies in the band of rows 11 to 20, hence page 2 and not page 1.
  EXPECT_EQ(2u, preview->GetCurrentPage());
  EXPECT_TRUE(Has(RecordTexts(preview->GetPageRecord()), "v15.1"));
  SendMessageA(GetDlgItem(preview->m_hWnd, AFX_ID_PREVIEW_CLOSE), BM_CLICK, 0, 0);
  vvtest::Pump(50);
}

TEST_F(GridPrintWinTest, PrintsThreePagesIntoThePdfPrinter) {
  if (!skip_.empty())
    GTEST_SKIP() << skip_;
  ThreePageGrid g;
  CDocument doc;
  const std::string job = vvtest::LaneJobName("vvgrid");
  doc.SetTitle(job.c_str());
  CGridView view(&g.grid, TRUE);
  view.SetDocument(&doc);
  // Taken before the job starts, so that files already there are not mistaken for its output.
  const std::set<std::string> before = vvtest::ListPdfs();
  CPrintInfo info;
  EXPECT_TRUE(view.PrintJob(&info));
  EXPECT_EQ(3u, info.GetMaxPage());
  // The printer writes its file outside this process, so it may appear only after PrintJob has
  // returned. The job's title picks it out.
  const std::string pdf = vvtest::WaitForPdfTitled(before, job);
  ASSERT_FALSE(pdf.empty()) << "no PDF appeared in " << vvtest::PdfDirUnix();
  const std::vector<vvtest::GreyPage> pages = vvtest::RenderPdf(pdf, 30);
  ASSERT_EQ(3u, pages.size());
  for (const vvtest::GreyPage& page : pages)
    EXPECT_GT(page.InkShare(0, 0, 1, 1, 250), 0.001);  // the grid's lines and texts
  // Reached only when the assertions above hold; a missing page leaves the PDF in place to be
  // looked at. DeleteFileA needs the Windows form of the Unix path.
  DeleteFileA(vvtest::UnixToWine(vvtest::PdfDirUnix() + "/" + pdf).c_str());
}

}  // namespace
