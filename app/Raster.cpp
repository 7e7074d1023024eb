// The raster image object: loading with its retries, the after-load step, pages, progress, and
// the library operations in the orders the library expects.
#include "Raster.h"

#include <cstdio>
#include <vector>

#include "MainFrm.h"
#include "RasterCals.h"
#include "VLRApp.h"
#include "zeri8v98.h"

IMPLEMENT_DYNCREATE(CRaster, CObject)

CRaster::LoadLookFn CRaster::s_pfnLoadLook = nullptr;

namespace {

// Settings the raster object follows; their defaults when the program runs without its record.
int AliasMode() {
  CVLRApp* app = GetVLRApp();
  return (app && app->m_pConfig) ? app->m_pConfig->m_nAlias : 1;
}

bool RotateCalsOn() {
  CVLRApp* app = GetVLRApp();
  return app && app->m_pConfig && app->m_pConfig->m_nRotateCals != 0;
}

// The library's errors for a file it could not open or read: another program may hold a new file
// for a moment (virus scanners look at each one), so these are worth asking again.
constexpr int32_t kImgErrOpen = -2, kImgErrRead = -3;
// The library's answer for content that is no picture it knows: every other error of its probe
// means it knew the format and found the file damaged.
constexpr int32_t kImgErrUnknownFormat = -4;
// The library's error for a file that cannot be opened, for a page file this object could not
// open itself.
constexpr int32_t kPageFileUnreadable = kImgErrOpen;

// The calling thread's processor time in ms.
double ThreadProcessorMs() {
  FILETIME created, exited, kernel, user;
  if (!::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  auto ms = [](const FILETIME& t) { return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e4; };
  return ms(kernel) + ms(user);
}

// A load looks at the queue once it has run this long: a picture that reads in less is over
// before anything could be asked of it, and its shell request is answered as it ends (a look
// answers it at once, and the shell would go on while the document is still being made).
constexpr double kLookAfterMs = 20;

CMainFrame* MainFrame() {
  CVLRApp* app = GetVLRApp();
  if (!app || !app->m_pMainWnd) return nullptr;
  if (!app->m_pMainWnd->IsKindOf(RUNTIME_CLASS(CMainFrame))) return nullptr;
  return static_cast<CMainFrame*>(app->m_pMainWnd);
}

// The path with the extension of its file name replaced (or added).
CString WithExtension(const CString& path, LPCSTR lpszExt) {
  const int dot = path.ReverseFind('.');
  const int sep = path.ReverseFind('\\');
  return (dot > sep ? path.Left(dot) : path) + lpszExt;
}

// A copy of the file in the temporary folder ("VLR" prefix) for the library to read, removed
// when it goes out of scope whatever happened in between. A palette file of the same name beside
// it (a Dr. Halo picture keeps its colours in one) goes along under the copy's name.
class CTempCopy {
 public:
  explicit CTempCopy(LPCSTR lpszSource) {
    char dir[MAX_PATH];
    DWORD n = ::GetTempPathA(MAX_PATH, dir);
    if (n == 0 || n >= MAX_PATH) return;
    char name[MAX_PATH];
    if (!::GetTempFileNameA(dir, "VLR", 0, name)) return;
    m_path = name;
    if (!::CopyFileA(lpszSource, name, FALSE)) m_ok = false;
    else m_ok = true;
    const CString palette = WithExtension(lpszSource, ".PAL");
    if (m_ok && palette.CompareNoCase(lpszSource) != 0 &&
        ::GetFileAttributesA(palette) != INVALID_FILE_ATTRIBUTES) {
      const CString copy = WithExtension(m_path, ".PAL");
      if (::CopyFileA(palette, copy, FALSE)) m_palette = copy;
    }
  }
  ~CTempCopy() {
    if (!m_path.IsEmpty()) ::DeleteFileA(m_path);
    if (!m_palette.IsEmpty()) ::DeleteFileA(m_palette);
  }
  CTempCopy(const CTempCopy&) = delete;
  CTempCopy& operator=(const CTempCopy&) = delete;
  bool IsOk() const { return m_ok; }
  LPCSTR Path() const { return m_path; }

 private:
  CString m_path;
  CString m_palette;  // the palette's copy, when one went along
  bool m_ok = false;
};

// An imaging failure as an error box: the application's message, when it has one, and below it the
// library's text for the error number, which says why.
void ShowImagingError(LPCSTR lpszMessage, int32_t code) {
  CString text = lpszMessage ? lpszMessage : "";
  if (!text.IsEmpty()) text += "\n\n";
  text += ImgGetErrorText(code);
  AfxMessageBox(text, MB_ICONSTOP);
}

bool ReadCalsFields(LPCSTR lpszPath, CalsHeaderFields* fields) {
  HANDLE f = ::CreateFileA(lpszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  std::vector<uint8_t> header(kCalsHeaderSize);
  DWORD got = 0;
  BOOL ok = ::ReadFile(f, header.data(), (DWORD)header.size(), &got, nullptr);
  ::CloseHandle(f);
  return ok && CalsHeaderRead(header.data(), got, fields);
}

}  // namespace

CRaster::CRaster() {
  m_hImage = kNoClipboardImage;
  CWnd* main = AfxGetMainWnd();
  if (!::OpenClipboard(main ? main->m_hWnd : nullptr)) return;
  if (::IsClipboardFormatAvailable(CF_DIB)) {
    HANDLE h = ::GetClipboardData(CF_DIB);
    const void* packed = h ? ::GlobalLock(h) : nullptr;
    if (packed) {
      m_hImage = ImgFromPackedDib(packed);
      ::GlobalUnlock(h);
    }
  } else if (::IsClipboardFormatAvailable(CF_BITMAP)) {
    HBITMAP bitmap = static_cast<HBITMAP>(::GetClipboardData(CF_BITMAP));
    HPALETTE palette = ::IsClipboardFormatAvailable(CF_PALETTE)
                           ? static_cast<HPALETTE>(::GetClipboardData(CF_PALETTE))
                           : nullptr;
    if (bitmap) m_hImage = ImgFromBitmap(bitmap, palette);
  } else {
    ::CloseClipboard();
    return;
  }
  ::CloseClipboard();
  if (m_hImage < 0) return;
  ImgSetDisplayMode(AliasMode());
  m_nResolution = 0;
  AfterLoad(nullptr);
}

CRaster::CRaster(LPCSTR lpszPath) { LoadFromPath(lpszPath); }

CRaster::~CRaster() {
  TakeBackShownPage();
  FreeImage();
}

CRaster* CRaster::FromScanner(CWnd* pOwner, int* pnResult) {
  int32_t handle = ImgAcquire(pOwner ? pOwner->m_hWnd : nullptr, 1);
  if (pnResult) *pnResult = handle < 0 ? handle : 0;
  if (handle < 0) return nullptr;
  return new CRaster(AcquiredTag(), handle);
}

CRaster::CRaster(AcquiredTag, int32_t hImage) {
  m_hImage = hImage;
  ImgSetDisplayMode(AliasMode());
  m_nResolution = 0;
  AfterLoad(nullptr);
}

int CRaster::SelectSource(CWnd* pOwner) { return ImgSelectSource(pOwner ? pOwner->m_hWnd : nullptr); }

void CRaster::FreeImage() {
  if (m_hImage >= 0) ImgFree(m_hImage);
  m_hImage = -1;
}

void CRaster::BeginProgress(ProgressRecord* record) {
  record->nCounter = 0;
  record->pFrame = MainFrame();
  record->pfnLook = s_pfnLoadLook;
  record->dLookFromMs = s_pfnLoadLook ? ThreadProcessorMs() + kLookAfterMs : 0;
  if (record->pFrame && record->pFrame->m_wndProgress.m_hWnd) record->pFrame->m_wndProgress.SetRange(0, 100);
  ImgSetProgressCallback(record, &CRaster::ProgressCallback, 1);
}

void CRaster::EndProgress() {
  ImgSetProgressCallback(nullptr, &CRaster::ProgressCallback, 0);
  if (CMainFrame* frame = MainFrame()) frame->SetProgress(0);
}

void CRaster::LoadFromPath(LPCSTR lpszPath) {
  m_strPath = lpszPath ? lpszPath : "";
  m_hImage = -1;
  // Every drawing is offered here first, and copying a large one only to hear that it is no
  // picture costs a tenth of a second and more: a file the library reads where it stands and
  // does not know is not copied. One it cannot read there goes through the copy as before.
  const int32_t known = ImgGetFileFormat(m_strPath);
  if (known < 0 && known != kImgErrOpen && known != kImgErrRead) {
    if (known != kImgErrUnknownFormat) m_hImage = m_nLoadError = known;
    return;
  }
  CTempCopy copy(m_strPath);
  if (!copy.IsOk()) return;

  // Asked again only while the copy could not be read: what its content says cannot change, and
  // a drawing offered here first would be read three times for the same "unknown".
  int32_t format = -1;
  for (int attempt = 0; attempt < 3; ++attempt) {
    format = ImgGetFileFormat(copy.Path());
    if (format != kImgErrOpen && format != kImgErrRead) break;
  }
  if (format < 0) {
    if (format != kImgErrUnknownFormat) m_hImage = m_nLoadError = format;
    return;
  }

  m_nPages = ImgGetPageCount(copy.Path());
  if (m_nPages < 1) m_nPages = 1;
  int32_t cut = 0;
  m_nPagesDamaged = ImgGetPageLoss(copy.Path(), &cut);
  if (m_nPagesDamaged < 0) m_nPagesDamaged = 0;
  m_bPagesCut = cut != 0;
  m_nCurPage = 0;
  ProgressRecord record;
  BeginProgress(&record);
  int32_t handle = -1;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (record.pFrame) record.pFrame->SetProgress(0);
    handle = ImgIsMultiPage(copy.Path()) ? ImgLoadPage(copy.Path(), m_nCurPage) : ImgLoadFile(copy.Path());
    // A load the user stopped is not tried again.
    if (handle >= 0 || handle == kLoadStopped) break;
  }
  EndProgress();
  m_hImage = handle;
  if (m_hImage < 0) {
    // The library knew the file's format: a load that fails is the file's fault, and says why.
    m_nLoadError = m_hImage;
    return;
  }
  ImgSetDisplayMode(AliasMode());
  m_nResolution = 0;
  AfterLoad(copy.Path());
}

void CRaster::AfterLoad(LPCSTR lpszPath) {
  ImgInfoBlock info;
  memset(&info, 0, sizeof info);
  ImgGetInfo(m_hImage, &info);
  CalsHeaderFields cals = {0, 0};
  if (lpszPath) {
    m_nFormat = ImgGetFileFormat(lpszPath);
    if (m_nFormat == kFormatCals && ReadCalsFields(lpszPath, &cals)) m_nResolution = cals.density;
  }
  if (m_nResolution == 0) m_nResolution = info.dpiX;
  if (m_nResolution < 1 || m_nResolution > 9999) m_nResolution = 400;
  m_nResolutionY = info.dpiY;
  m_nWidth = info.width;
  m_nHeight = info.height;
  m_nBitsPerPixel = info.bitsPerPixel;
  if (RotateCalsOn() && cals.rotation != 0) {
    int32_t rotated = ImgRotate(m_hImage, cals.rotation * 100);
    if (rotated >= 0) {
      if (cals.rotation == 90 || cals.rotation == 270) {
        int w = m_nWidth;
        m_nWidth = m_nHeight;
        m_nHeight = w;
      }
    } else {
      ShowImagingError("Unable to rotate the image!", rotated);
    }
  }
  if (m_nBitsPerPixel == 32) {
    ImgReduceTo24Bpp(m_hImage);
    m_nBitsPerPixel = 24;
  }
}

int CRaster::ProgressPercent(int32_t nCounter, int32_t nTotal) {
  if (nCounter == 0) return 1;
  // A library that reports no total gives no share to show: the load counts as done.
  if (nTotal <= 0) return 100;
  int64_t percent = (int64_t)nCounter * 100 / nTotal;
  if (percent == 0) return 1;
  return percent > 100 ? 100 : (int)percent;
}

int32_t WINAPI CRaster::ProgressCallback(void* record, int32_t total) {
  ProgressRecord* r = static_cast<ProgressRecord*>(record);
  if (!r) return 0;
  int percent = ProgressPercent(r->nCounter, total);
  ++r->nCounter;
  // Every fourth step is left out: the control is not worth a repaint that often.
  if (percent % 4 != 0 && r->pFrame) r->pFrame->StepProgress(percent);
  // The library calls at every band of its decode: the look keeps the user's queue answered
  // throughout (it asks the queue itself only some dozens of times a second).
  if (!r->pfnLook) return 0;
  if (r->dLookFromMs > 0) {
    if (ThreadProcessorMs() < r->dLookFromMs) return 0;
    r->dLookFromMs = 0;
  }
  return r->pfnLook() ? 1 : 0;
}

void CRaster::Draw(CDC* pDC, const CRect& target, const CRect& source) {
  if (m_hImage < 0 || target.Width() == 0 || target.Height() == 0 || source.Width() == 0 ||
      source.Height() == 0)
    return;
  CWaitCursor wait;
  ImgSetDisplayMode(AliasMode());
  ImgSetRegion(m_hImage, source.left, source.top, source.Width(), source.Height());
  if (m_nBitsPerPixel > 2) ImgSetupDcPalette(m_hImage, pDC->GetSafeHdc());
  ImgDrawToDc(m_hImage, pDC->GetSafeHdc(), target.left, target.top, target.Width(), target.Height());
}

UINT CRaster::RealizePalette(CDC* pDC) {
  if (m_hImage < 0 || m_nBitsPerPixel <= 2 || !pDC) return 0;
  ImgSetupDcPalette(m_hImage, pDC->GetSafeHdc());
  const UINT changed = ::RealizePalette(pDC->GetSafeHdc());
  return changed == GDI_ERROR ? 0 : changed;
}

void CRaster::Print(CDC* pDC, const CRect& target, const CRect& source) {
  if (m_hImage < 0) return;
  CWaitCursor wait;
  ImgSetRegion(m_hImage, source.left, source.top, source.Width(), source.Height());
  ImgSetDisplayMode(IMG_DISPLAY_ALIAS);
  ImgPrintToDc(m_hImage, pDC->GetSafeHdc(), target.left, target.top, target.Width(), target.Height());
  ImgSetDisplayMode(AliasMode());
}

void CRaster::Invert() {
  if (m_hImage < 0) return;
  CWaitCursor wait;
  ImgInvert(m_hImage);
}

void CRaster::MirrorY() {
  if (m_hImage < 0) return;
  CWaitCursor wait;
  ImgMirrorY(m_hImage);
}

void CRaster::MirrorX() {
  if (m_hImage < 0) return;
  CWaitCursor wait;
  ImgMirrorX(m_hImage);
}

void CRaster::Rotate(int nAngle) {
  if (m_hImage < 0) return;
  CWaitCursor wait;
  // A turn the library refuses (an image too large for the turned canvas) would otherwise do
  // nothing without a word.
  int32_t rotated = ImgRotate(m_hImage, nAngle);
  if (rotated < 0) ShowImagingError("Unable to rotate the image!", rotated);
  AfterLoad(nullptr);
}

HBITMAP CRaster::CopyRegion(const CRect* pRect) {
  if (m_hImage < 0) return nullptr;
  int32_t x = 0, y = 0, w = 0, h = 0;
  ImgGetRegion(m_hImage, &x, &y, &w, &h);
  CRect region = pRect ? *pRect : CRect(0, 0, m_nWidth, m_nHeight);
  ImgSetRegion(m_hImage, region.left, region.top, region.Width(), region.Height());
  HBITMAP bitmap = ImgCopyRegion(m_hImage, region.Width(), region.Height());
  ImgSetRegion(m_hImage, x, y, w, h);
  return bitmap;
}

int CRaster::Save(LPCSTR lpszPath, int nFormat) {
  if (m_hImage < 0) return m_hImage;
  CWaitCursor wait;
  // The library's region is what the view drew or printed last (a zoomed-in corner, a strip of
  // a scroll, a printed tile); the file gets the whole image, and the view its region back.
  int32_t x = 0, y = 0, w = 0, h = 0;
  ImgGetRegion(m_hImage, &x, &y, &w, &h);
  ImgInfoBlock info;
  memset(&info, 0, sizeof info);
  ImgGetInfo(m_hImage, &info);
  ImgSetRegion(m_hImage, 0, 0, info.width, info.height);
  ImgBeginSave(m_hImage);
  // A save within work that looks at the queue (a drawing's picture written for the pass that
  // shows it) looks as the file is written, and may be stopped there.
  ProgressRecord record;
  if (s_pfnLoadLook) BeginProgress(&record);
  int result = SavesAllPages(nFormat) ? SavePages(lpszPath, nFormat) : ImgSaveFile(m_hImage, lpszPath, nFormat);
  if (s_pfnLoadLook) EndProgress();
  ImgEndSave(m_hImage);
  ImgSetRegion(m_hImage, x, y, w, h);
  // The callers only learn that the save failed; the library knows why (a folder that is not
  // there, a format that cannot hold the image's colours). A stop is the user's own.
  if (result < 0 && result != kLoadStopped) ShowImagingError(lpszPath, result);
  return result;
}

BOOL CRaster::SavesAllPages(int nFormat) const { return m_nPages > 1 && ImgFormatHoldsPages(nFormat) != 0; }

int32_t CRaster::SavePages(LPCSTR lpszPath, int nFormat) {
  std::vector<int32_t> pages;
  int32_t result = 0;
  for (int i = 0; i < m_nPages && result >= 0; ++i) {
    if (i == m_nCurPage) {
      pages.push_back(m_hImage);
      continue;
    }
    const int32_t page = ReadPage(i);
    if (page >= 0) pages.push_back(page);
    else result = page;
  }
  if (result >= 0) result = ImgSavePages(pages.data(), (int32_t)pages.size(), lpszPath, nFormat);
  for (int32_t page : pages)
    if (page != m_hImage) ImgFree(page);
  return result;
}

int32_t CRaster::ReadPage(int nPage) {
  ProgressRecord record;
  BeginProgress(&record);
  int32_t handle = kPageFileUnreadable;
  if (!ImgIsMultiPage(m_strPath)) {
    HANDLE file = ::CreateFileA(m_strPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      handle = ImgLoadFromHandle((int32_t)(intptr_t)file, 0, nPage);
      ::CloseHandle(file);
    }
  } else {
    handle = ImgLoadPage(m_strPath, nPage);
  }
  EndProgress();
  return handle;
}

BOOL CRaster::GetPageSize(int nPage, int* pnWidth, int* pnHeight, int* pnResolution) {
  if (nPage < 0 || nPage >= m_nPages) return FALSE;
  if (nPage == m_nCurPage && IsValid()) {
    *pnWidth = m_nWidth;
    *pnHeight = m_nHeight;
    *pnResolution = m_nResolution;
    return TRUE;
  }
  const int32_t handle = ReadPage(nPage);
  if (handle < 0) return FALSE;
  ImgInfoBlock info;
  memset(&info, 0, sizeof info);
  ImgGetInfo(handle, &info);
  ImgFree(handle);
  *pnWidth = info.width;
  *pnHeight = info.height;
  // A CALS file's pages share the resolution its header gave the first.
  int dpi = m_nFormat == kFormatCals ? m_nResolution : info.dpiX;
  if (dpi < 1 || dpi > 9999) dpi = 400;
  *pnResolution = dpi;
  return TRUE;
}

BOOL CRaster::LoadPageKeepingShown(int nPage) {
  if (m_hShownAside >= 0 && nPage == m_nShownAsidePage) return TakeBackShownPage();
  if (m_hShownAside >= 0 || m_hImage < 0) return LoadPage(nPage);
  if (nPage < 0 || nPage >= m_nPages) return FALSE;
  const int32_t handle = ReadPage(nPage);
  if (handle < 0) return FALSE;
  m_hShownAside = m_hImage;
  m_nShownAsidePage = m_nCurPage;
  m_nShownAsideResolution = m_nResolution;
  Show(handle, nPage, 0, m_strPath);
  return TRUE;
}

BOOL CRaster::TakeBackShownPage() {
  if (m_hShownAside < 0) return FALSE;
  FreeImage();
  const int32_t handle = m_hShownAside;
  m_hShownAside = -1;
  // Without a path nothing is read again: the image keeps its turn, and its sizes are its own.
  Show(handle, m_nShownAsidePage, m_nShownAsideResolution, nullptr);
  m_nShownAsidePage = -1;
  return TRUE;
}

BOOL CRaster::LoadPage(int nPage) {
  if (nPage < 0 || nPage >= m_nPages) return FALSE;
  const int32_t handle = ReadPage(nPage);
  if (handle < 0) return FALSE;
  FreeImage();
  Show(handle, nPage, 0, m_strPath);
  return TRUE;
}

void CRaster::Show(int32_t handle, int nPage, int nResolution, LPCSTR lpszPath) {
  m_hImage = handle;
  m_nCurPage = nPage;
  ImgSetDisplayMode(AliasMode());
  m_nResolution = nResolution;
  AfterLoad(lpszPath);
}
