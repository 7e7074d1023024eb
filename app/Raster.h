// CRaster: the one raster image of a document, over an image handle of the imaging library
// (zeri8v98.dll). It loads a file (through a temporary copy), a clipboard image or a scan, keeps
// the image's size, depth, resolution, pages and file format, and draws, prints, rotates,
// mirrors, inverts, copies and saves through the library. It owns its image.
// It also sends an area to a raster printer on a parallel port (RasterPrinter.cpp).
// Not for: the raster dialogs.
#pragma once

#include <cstdint>

#include "FrameworkWin.h"

class CMainFrame;

class CRaster : public CObject {
  DECLARE_DYNCREATE(CRaster)
 public:
  enum { kFormatCals = 18, kNoClipboardImage = -14 };

  // The clipboard's image (a new document shows it); handle -14 when there is none.
  CRaster();
  // The file's image (its current page 0); a negative handle when the library can't read it.
  explicit CRaster(LPCSTR lpszPath);
  ~CRaster() override;

  // A scanned image; null when the scan gives none, with the library's result in *pnResult.
  static CRaster* FromScanner(CWnd* pOwner, int* pnResult = nullptr);
  // The library's result: 0, or a negative error number.
  static int SelectSource(CWnd* pOwner);

  BOOL IsValid() const { return m_hImage >= 0; }
  // The library's error for a load that the look asked to stop (see CLoadLook).
  enum { kLoadStopped = -23 };
  BOOL WasLoadStopped() const { return m_nLoadError == kLoadStopped; }

  // What the loads of this thread look at the user's queue with while they decode, at each step
  // of their progress (many a second, however large the image): TRUE stops the load, which then
  // keeps no image and reports kLoadStopped. Set for as long as the object lives; the work that
  // reads a picture says what a stop is there (an open's Esc, a pass's stop). Without one, a
  // load looks at nothing.
  typedef BOOL (*LoadLookFn)();
  class CLoadLook {
   public:
    explicit CLoadLook(LoadLookFn fn) : m_pfnBefore(s_pfnLoadLook) { s_pfnLoadLook = fn; }
    ~CLoadLook() { s_pfnLoadLook = m_pfnBefore; }
    CLoadLook(const CLoadLook&) = delete;
    CLoadLook& operator=(const CLoadLook&) = delete;

   private:
    LoadLookFn m_pfnBefore;
  };
  // The library's error for a file it took for a picture of a format it knows but could not
  // read (damaged, cut short, a variant it cannot decode); 0 when the image loaded or when the
  // library did not take the file for a picture at all.
  int32_t GetLoadError() const { return m_nLoadError; }

  // Target in device units, source in image pixels; nothing for an empty rectangle.
  void Draw(CDC* pDC, const CRect& target, const CRect& source);
  void Print(CDC* pDC, const CRect& target, const CRect& source);
  // Selects the image's palette into the context and realises it; the number of colours that
  // changed (0 for images without a palette).
  UINT RealizePalette(CDC* pDC);
  void Invert();
  void MirrorY();
  void MirrorX();
  // Hundredths of a degree; width and height follow the turn. A refused turn is shown with the
  // library's text.
  void Rotate(int nAngle);
  // A bitmap of the rectangle (the whole image when null) for the clipboard, owned by the caller.
  HBITMAP CopyRegion(const CRect* pRect);
  // Saves the whole image, whatever part of it was drawn or printed last; for a file of several
  // pages and a format that holds them (SavesAllPages), every page in file order: the shown page
  // as it is now (turned, mirrored, inverted), the others as the file holds them. The library's
  // result: negative on failure, which is shown in an error box with the path and the library's
  // text.
  int Save(LPCSTR lpszPath, int nFormat);
  // Whether Save writes every page of the file: it has several and the format holds them.
  BOOL SavesAllPages(int nFormat) const;
  // FALSE, keeping the current image, when the page does not exist or can't be read.
  BOOL LoadPage(int nPage);
  // For printing the other pages of the file: the shown page's image, with what was done to it
  // (a turn, a mirror, an inversion), is set aside instead of freed while another page is loaded,
  // and is taken back as it is when its own page comes or the print ends. FALSE, keeping the
  // current image, when the page can't be read.
  BOOL LoadPageKeepingShown(int nPage);
  // Puts the image set aside back; FALSE when none was.
  BOOL TakeBackShownPage();
  // The size in pixels and the resolution of a page of the file, read without changing the
  // image shown (the shown page as it is now); FALSE when the page can't be read.
  BOOL GetPageSize(int nPage, int* pnWidth, int* pnHeight, int* pnResolution);
  // Saves the pixel rectangle as CALS (or TIFF G4, as the settings say), fitted to paper format
  // nSize of the raster printer's table, and sends it to port nPort (0: LPT1) nCopies times;
  // TRUE when every copy was sent. Every failure is shown in an error box.
  BOOL PrintToRasterPrinter(int nSize, const CRect& rect, int nPort, int nCopies);
  // Copies the file byte for byte to the port (or any file name); a failure is shown and FALSE.
  static BOOL CopyToPort(LPCSTR lpszPath, LPCSTR lpszPort);

  // The percentage the progress control shows at a callback: 1 at the first call, then the share
  // of the calls made, at least 1. A total of 0 or less counts as done.
  static int ProgressPercent(int32_t nCounter, int32_t nTotal);

  int m_nPages = 1;
  int m_nCurPage = 0;
  CString m_strPath;  // the file opened, not its temporary copy
  int m_hImage = -1;
  int m_hShownAside = -1;  // the shown page's image while other pages print
  int m_nShownAsidePage = -1;
  int m_nShownAsideResolution = 0;
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nBitsPerPixel = 0;
  int m_nResolution = 0;   // dpi: the CALS header's for CALS files, else the image's; 400 when unknown
  int m_nResolutionY = 0;  // the image's vertical dpi
  int m_nFormat = -1;      // the library's code of the file's format
  // What a file of pages lost to damage, as the library found it when the file was opened: its
  // pages whose data it does not hold whole, and whether its chain of pages breaks off after
  // the last page it names.
  int m_nPagesDamaged = 0;
  BOOL m_bPagesCut = FALSE;

 private:
  int32_t m_nLoadError = 0;  // see GetLoadError

  struct AcquiredTag {};
  CRaster(AcquiredTag, int32_t hImage);

  struct ProgressRecord {
    int32_t nCounter;
    CMainFrame* pFrame;  // borrowed; null when there is no main frame
    LoadLookFn pfnLook;  // the look in force when the load began; null: none
    double dLookFromMs;  // the thread's processor time (ms) from which the load looks
  };
  static LoadLookFn s_pfnLoadLook;
  static int32_t WINAPI ProgressCallback(void* record, int32_t total);

  void LoadFromPath(LPCSTR lpszPath);
  // Reads the image's information; with a path, the file's format and its CALS header.
  void AfterLoad(LPCSTR lpszPath);
  // The image becomes the shown one, page nPage; a resolution of 0 is taken from the file at the
  // path again (no path: from the image).
  void Show(int32_t handle, int nPage, int nResolution, LPCSTR lpszPath);
  void FreeImage();
  void BeginProgress(ProgressRecord* record);
  void EndProgress();
  // A new image of the page of the file, read with the status bar's progress: its handle, or the
  // library's error (its "cannot open" error when the file cannot be opened).
  int32_t ReadPage(int nPage);
  // Every page of the file into one file, the shown one as it is now; inside a save bracket.
  int32_t SavePages(LPCSTR lpszPath, int nFormat);
};
