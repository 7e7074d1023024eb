// The Windows side of the annotation set: the platform services it asks for (the save question,
// volume name lengths, unique names, replacing files, the settings and the locale's numbers),
// creating a document's set, and redrawing it on the document's views.
#include "AnnotateWin.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "AnnObj.h"
#include "AnnResource.h"
#include "AnnTools.h"
#include "Dwg.h"
#include "MainFrm.h"
#include "Raster.h"
#include "TGraph.h"
#include "TextHeight.h"
#include "Units.h"
#include "VLRApp.h"
#include "VLRDoc.h"
#include "VLRView.h"
#include "Vlr.h"
#include "VlrIndexLock.h"
#include "VlrNaming.h"
#include "resource.h"

int AnnAskSaveChanges(LPCSTR lpszDrawingPath, BOOL bOfferCancel) {
  CString text;
  AfxFormatString1(text, IDS_SAVE_CHANGES, lpszDrawingPath);
  return AfxMessageBox(text, (bOfferCancel ? MB_YESNOCANCEL : MB_YESNO) | MB_ICONQUESTION);
}

namespace {

class CVlrWinHost : public CVlrHost {
 public:
  BOOL AskSaveChanges(LPCSTR lpszDrawingPath) override { return AnnAskSaveChanges(lpszDrawingPath, FALSE) == IDYES; }

  BOOL HasLongFileNames(LPCSTR lpszPath) override {
    char root[MAX_PATH] = {};
    lstrcpynA(root, lpszPath, MAX_PATH);
    // The volume's root: "C:\" or "\\server\share\".
    char* p = root;
    if (p[0] == '\\' && p[1] == '\\') {
      p = strchr(p + 2, '\\');
      p = p ? strchr(p + 1, '\\') : nullptr;
    } else {
      p = strchr(p, '\\');
    }
    if (p) p[1] = '\0';
    DWORD nMaxComponent = 0;
    if (!::GetVolumeInformationA(root, nullptr, 0, nullptr, &nMaxComponent, nullptr, nullptr, 0)) return TRUE;
    return nMaxComponent > 32;
  }

  CString GetUniqueFileName(LPCSTR lpszFolder, LPCSTR lpszPrefix) override {
    char name[MAX_PATH];
    if (!::GetTempFileNameA(*lpszFolder ? lpszFolder : ".", lpszPrefix, 0, name)) return CString();
    return name;
  }

  BOOL ReplaceFile(LPCSTR lpszNew, LPCSTR lpszTarget) override {
    return ::MoveFileExA(lpszNew, lpszTarget, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  }

  BOOL CanReachPath(LPCSTR lpszPath) override {
    // The ANSI file calls take fewer than MAX_PATH characters; "?" is no character of a file
    // name, only what the code page made of one it could not hold.
    return strlen(lpszPath) < MAX_PATH && strchr(lpszPath, '?') == nullptr;
  }

  void FindStaleUniqueFiles(LPCSTR lpszFolder, LPCSTR lpszPrefix, CStringArray& paths) override {
    // A save writes its file within moments; one untouched for a minute was cut off.
    const ULONGLONG kStale = 60ULL * 10000000ULL;
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    const ULONGLONG nowTicks = (ULONGLONG(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    const CString folder = *lpszFolder ? CString(lpszFolder) : CString(".\\");
    WIN32_FIND_DATAA found;
    HANDLE hFind = ::FindFirstFileA(folder + lpszPrefix + "*.tmp", &found);
    if (hFind == INVALID_HANDLE_VALUE) return;
    const size_t nPrefix = strlen(lpszPrefix);
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      // The prefix, one to four hexadecimal digits, ".tmp": nothing else is a name of ours.
      const char* name = found.cFileName;
      if (_strnicmp(name, lpszPrefix, nPrefix) != 0) continue;
      const char* digits = name + nPrefix;
      size_t nDigits = 0;
      while (nDigits < 5 && isxdigit(static_cast<unsigned char>(digits[nDigits]))) ++nDigits;
      if (nDigits < 1 || nDigits > 4 || _stricmp(digits + nDigits, ".tmp") != 0) continue;
      const ULONGLONG written =
          (ULONGLONG(found.ftLastWriteTime.dwHighDateTime) << 32) | found.ftLastWriteTime.dwLowDateTime;
      if (written + kStale > nowTicks) continue;
      paths.Add(folder + name);
    } while (::FindNextFileA(hFind, &found));
    ::FindClose(hFind);
  }

  void FindSideFiles(LPCSTR lpszFolder, CStringArray& paths) override {
    const CString folder = *lpszFolder ? CString(lpszFolder) : CString(".\\");
    WIN32_FIND_DATAA found;
    HANDLE hFind = ::FindFirstFileA(folder + "*.VLR", &found);
    if (hFind == INVALID_HANDLE_VALUE) return;
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      // The pattern also matches a longer extension through the name's short form.
      const size_t n = strlen(found.cFileName);
      if (n > 4 && _stricmp(found.cFileName + n - 4, ".VLR") == 0) paths.Add(folder + found.cFileName);
    } while (::FindNextFileA(hFind, &found));
    ::FindClose(hFind);
  }

  BOOL AskTakeSideFile(LPCSTR lpszDrawingPath, LPCSTR lpszSidePath, LPCSTR lpszRecordedPath, int nCandidate,
                       int nCandidates) override;
  BOOL WaitForIndexLock(LPCSTR lpszLockPath, int nWaitedMs, int nStepMs) override;
  BOOL WaitForSideFileLock(LPCSTR lpszSidePath, LPCSTR lpszLockPath, int nWaitedMs, int nStepMs) override;
  void EndIndexLockWait() override;
  int IndexLockWaitMs(int nWaitMs) override;
  CString IndexLockWaitedAt() override;

  CString SystemErrorText(long nOsError) override {
    return AfxSystemErrorText(nOsError == -1 ? ::GetLastError() : (DWORD)nOsError);
  }
};

class CUnitWinSettings : public CUnitSettings {
 public:
  int GetUnit() const override {
    const CConfig* config = Config();
    return config ? config->m_nUnit : 0;
  }
  BOOL GetDecimals() const override {
    const CConfig* config = Config();
    return config ? config->m_nDecimals != 0 : FALSE;
  }
  CString FormatNumber(LPCSTR lpszFixed) const override {
    char text[128];
    if (!::GetNumberFormatA(LOCALE_USER_DEFAULT, 0, lpszFixed, nullptr, text, sizeof text)) return lpszFixed;
    return text;
  }

 private:
  static const CConfig* Config() {
    CVLRApp* app = GetVLRApp();
    return app ? app->m_pConfig : nullptr;
  }
};

CVlrWinHost g_host;
CUnitWinSettings g_units;

}  // namespace

namespace {

// A text of the string table with up to five arguments put in.
CString FormattedText(UINT nID, LPCSTR lpsz1, LPCSTR lpsz2, LPCSTR lpsz3 = "", LPCSTR lpsz4 = "", LPCSTR lpsz5 = "") {
  CString format;
  format.LoadString(nID);
  LPCSTR args[5] = {lpsz1, lpsz2, lpsz3, lpsz4, lpsz5};
  CString text;
  AfxFormatStrings(text, format, args, 5);
  return text;
}

CString Number(int n) {
  CString text;
  text.Format("%d", n);
  return text;
}

void AddParagraph(CString& text, const CString& paragraph) {
  if (!text.IsEmpty()) text += "\n\n";
  text += paragraph;
}

}  // namespace

namespace {

// When the file was last written, in the user's own date and time format; empty when unknown.
CString SavedAt(LPCSTR lpszPath) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  FILETIME local;
  SYSTEMTIME st;
  if (!::GetFileAttributesExA(lpszPath, GetFileExInfoStandard, &data) ||
      !::FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !::FileTimeToSystemTime(&local, &st))
    return CString();
  char date[80] = "", time[80] = "";
  if (!::GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, sizeof date) ||
      !::GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, time, sizeof time))
    return CString();
  return CString(date) + " " + time;
}

}  // namespace

// Asked while the document opens: the question names the drawing and the annotation file, what
// the file holds and when it was saved, so that the user can tell whose annotations they are.
BOOL CVlrWinHost::AskTakeSideFile(LPCSTR lpszDrawingPath, LPCSTR lpszSidePath, LPCSTR lpszRecordedPath,
                                  int nCandidate, int nCandidates) {
  const BOOL bRecorded = lpszRecordedPath != nullptr && *lpszRecordedPath != '\0';
  const int nObjects = VlrStoredObjectCount(lpszSidePath);
  CString holds;
  if (nObjects >= 0) {
    AfxFormatString2(holds, nObjects == 1 ? IDS_ANN_SIDE_FILE_HOLDS_ONE : IDS_ANN_SIDE_FILE_HOLDS, Number(nObjects),
                     SavedAt(lpszSidePath));
  }
  const CString text = FormattedText(bRecorded ? IDS_ANN_SIDE_FILE_ASK_RECORDED : IDS_ANN_SIDE_FILE_ASK_NAME_ONLY,
                                     lpszDrawingPath, lpszSidePath, Number(nCandidate), Number(nCandidates), holds);
  return AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

namespace {

// Keys typed during a wait for the index's lock while no document is at work: they go back to the
// queue when the wait is over.
std::vector<MSG> g_keysDuringWait;
bool g_bWaitShown = false;
bool g_bWaiting = false;
DWORD g_dwWaitStart = 0;
// The drawing whose set is being named, whose open a wait for the index's lock is for; empty at
// other times (a save's wait).
CString g_strNamingDrawing;

}  // namespace

// The files of one shell list, or of one start's command line, wait for the lock once between
// them: each waiting its own ten seconds held a list of new drawings for a minute and more.
int CVlrWinHost::IndexLockWaitMs(int nWaitMs) {
  CVLRApp* app = GetVLRApp();
  if (!app || !app->SharesIndexLockWait()) return nWaitMs;
  return std::max(0, nWaitMs - app->m_nIndexLockWaitedMs);
}

CString CVlrWinHost::IndexLockWaitedAt() {
  CVLRApp* app = GetVLRApp();
  return app && app->SharesIndexLockWait() ? app->m_strIndexLockWaitedAt : CString();
}

// The wait is shown once it lasts beyond what a copy that writes the index takes, and the window
// goes on painting and answering other programs meanwhile. Posted commands and closes stay in the
// queue until the wait is over; keys are taken out to find an Esc, the others kept in their order.
namespace {

// One step of a wait for a lock file, told in text once the wait lasts. An Esc ends the wait of
// the list or the start it belongs to, and stops the list.
BOOL WaitForLockStep(const CString& text, int nWaitedMs, int nStepMs) {
  CMainFrame* frame = CMainFrame::TheMainFrame();
  if (!g_bWaiting) {
    g_bWaiting = true;
    g_dwWaitStart = ::GetTickCount() - (DWORD)nWaitedMs;
  }
  if (!g_bWaitShown && nWaitedMs >= 250) {
    g_bWaitShown = true;
    if (frame) frame->ShowWaitText(text);
  }
  const DWORD start = ::GetTickCount();
  for (;;) {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
      if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
        if (CVLRApp* app = GetVLRApp()) {
          if (app->SharesIndexLockWait()) app->m_nIndexLockWaitedMs = CVlrIndexLock::kWaitMs;
          app->AskShellListStop(msg.time);
        }
        return FALSE;
      }
      if (frame && CMainFrame::MustWait())
        frame->KeepKey(msg);
      else
        g_keysDuringWait.push_back(msg);
    }
    // Paints only; a message another program sends is answered by the look itself.
    while (::PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) ::DispatchMessageA(&msg);
    const DWORD elapsed = ::GetTickCount() - start;
    if (elapsed >= (DWORD)nStepMs) return TRUE;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, (DWORD)nStepMs - elapsed, QS_KEY | QS_PAINT | QS_SENDMESSAGE);
  }
}

}  // namespace

BOOL CVlrWinHost::WaitForIndexLock(LPCSTR lpszLockPath, int nWaitedMs, int nStepMs) {
  CString text;
  AfxFormatString1(text, IDS_ANN_INDEX_LOCK_WAIT, lpszLockPath);
  return WaitForLockStep(text, nWaitedMs, nStepMs);
}

BOOL CVlrWinHost::WaitForSideFileLock(LPCSTR lpszSidePath, LPCSTR lpszLockPath, int nWaitedMs, int nStepMs) {
  CString text;
  AfxFormatString2(text, IDS_ANN_SIDE_FILE_LOCK_WAIT, lpszSidePath, lpszLockPath);
  return WaitForLockStep(text, nWaitedMs, nStepMs);
}

void CVlrWinHost::EndIndexLockWait() {
  if (g_bWaiting) {
    g_bWaiting = false;
    CVLRApp* app = GetVLRApp();
    if (app && app->SharesIndexLockWait()) {
      const DWORD waited = ::GetTickCount() - g_dwWaitStart;
      app->m_nIndexLockWaitedMs = (int)std::min<DWORD>(CVlrIndexLock::kWaitMs, app->m_nIndexLockWaitedMs + waited);
      // The files whose turn comes after the span is over are told which drawing waited.
      if (app->m_strIndexLockWaitedAt.IsEmpty()) app->m_strIndexLockWaitedAt = g_strNamingDrawing;
    }
  }
  if (g_bWaitShown) {
    g_bWaitShown = false;
    if (CMainFrame* frame = CMainFrame::TheMainFrame()) frame->EndWaitText();
  }
  const std::vector<MSG> keys = std::move(g_keysDuringWait);
  g_keysDuringWait.clear();
  for (const MSG& key : keys) ::PostMessageA(key.hwnd, key.message, key.wParam, key.lParam);
}

namespace {

// The full path of the drawing a shell thumbnail is being made of; empty at other times.
CString g_strThumbnailPath;

CString FullPathOf(LPCSTR lpszPath) {
  char full[MAX_PATH];
  const DWORD n = ::GetFullPathNameA(lpszPath, sizeof full, full, nullptr);
  return n > 0 && n < sizeof full ? CString(full) : CString(lpszPath);
}

}  // namespace

CAnnThumbnailOpen::CAnnThumbnailOpen(LPCSTR lpszPath) { g_strThumbnailPath = FullPathOf(lpszPath); }

CAnnThumbnailOpen::~CAnnThumbnailOpen() { g_strThumbnailPath.Empty(); }

namespace {

CVlr* CreateSet(LPCSTR lpszDrawingPath, BOOL bDeferQuestion) {
  SetVlrHost(&g_host);
  SetUnitSettings(&g_units);
  CVLRApp* app = GetVLRApp();
  const CConfig* config = app ? app->m_pConfig : nullptr;
  const BOOL bLookOnly = !g_strThumbnailPath.IsEmpty() && VlrSamePath(FullPathOf(lpszDrawingPath), g_strThumbnailPath);
  g_strNamingDrawing = lpszDrawingPath;
  CVlr* pSet = new CVlr(lpszDrawingPath, config && config->m_nUseRedlineDir,
                        config ? (LPCSTR)config->m_strRedlineDir : "", bLookOnly, bDeferQuestion && !bLookOnly);
  g_strNamingDrawing.Empty();
  pSet->Load();
  // A thumbnail is made for another program, with no user to answer.
  if (bLookOnly) return pSet;
  // What went amiss is told now, while the user can still decide what to do about it.
  CString text;
  const VlrIndexReport& index = pSet->m_index;
  const CString indexPath = pSet->m_strIndexFolder + kVlrIndexName;
  if (index.bDamaged) {
    AddParagraph(text, FormattedText(index.strKeptPath.IsEmpty() ? IDS_ANN_INDEX_DAMAGED_LEFT : IDS_ANN_INDEX_DAMAGED,
                                     indexPath, Number(index.nEntriesRead), index.strKeptPath));
  }
  // A damaged index that could not be copied aside is told above with what that means.
  if (!index.strIndexError.IsEmpty() && !index.bDamaged)
    AddParagraph(text, FormattedText(IDS_ANN_INDEX_NOT_WRITTEN, indexPath, index.strIndexError, lpszDrawingPath,
                                     pSet->m_strAnnotationPath));
  if (index.bFoundAgain)
    AddParagraph(text, FormattedText(IDS_ANN_SIDE_FILE_FOUND_AGAIN, lpszDrawingPath, pSet->m_strAnnotationPath));
  if (pSet->m_nOthersTaken > 0) {
    CString others;
    for (const CString& other : index.others) others += (others.IsEmpty() ? "" : "\n") + other;
    AddParagraph(text, FormattedText(IDS_ANN_SIDE_FILE_OTHERS_TAKEN, lpszDrawingPath, others,
                                     pSet->m_strAnnotationPath, Number(pSet->m_nOthersTaken)));
    pSet->m_nOthersTaken = 0;
  }
  if (pSet->m_bOutOfReach) {
    AddParagraph(text, FormattedText(IDS_ANN_SIDE_FILE_OUT_OF_REACH, lpszDrawingPath, pSet->m_strAnnotationPath));
  } else if (pSet->m_bKeepSideFile) {
    AddParagraph(text, FormattedText(IDS_ANN_SIDE_FILE_NOT_WHOLE, lpszDrawingPath, pSet->m_strAnnotationPath,
                                     Number(pSet->m_nObjectsRead)));
  }
  if (!text.IsEmpty()) AfxMessageBox(text, MB_ICONEXCLAMATION);
  return pSet;
}

}  // namespace

CVlr* AnnCreateSet(LPCSTR lpszDrawingPath) { return CreateSet(lpszDrawingPath, TRUE); }

void AnnAskDeferredSideFile(CVLRDoc* pDoc) {
  if (!pDoc || !pDoc->m_pVlr || !pDoc->m_pVlr->m_index.bQuestionDeferred) return;
  CVlr* pOld = pDoc->m_pVlr;
  pOld->m_index.bQuestionDeferred = FALSE;
  // Work on the document: nothing closes it or takes its set while the question stands.
  pDoc->BeginWork();
  CVlr* pSet = CreateSet(pOld->m_strDrawingPath, FALSE);
  // What was drawn before the question came stays, on the layer of the same id.
  while (!pOld->m_objects.IsEmpty()) {
    CAnnObj* pObj = static_cast<CAnnObj*>(pOld->m_objects.RemoveHead());
    if (pSet->GetLayer(pObj->m_nLayerId) == nullptr) pObj->m_nLayerId = pSet->m_nCurrentLayer;
    pSet->Add(pObj);
  }
  pOld->m_pSelected = nullptr;
  // The set and a drawing share three values, as at the open: a side file that was read gives
  // them to the drawing.
  if (!pDoc->IsVector()) {
    pSet->m_nScaleUnit = 0;
  } else if (pSet->m_bPresent) {
    for (int i = 0; i < 3; ++i) pDoc->m_pDwg->m_dViewValues[i] = pSet->m_dStored[i];
  } else {
    for (int i = 0; i < 3; ++i) pSet->m_dStored[i] = pDoc->m_pDwg->m_dViewValues[i];
  }
  pDoc->m_pVlr = pSet;
  delete pOld;
  pDoc->EndWork();
  if (CMainFrame* frame = CMainFrame::TheMainFrame()) frame->ReleaseWaiting();
  pDoc->UpdateAllViews(nullptr);
}

// The side file that was not read whole has been copied aside by a save: where to find it.
void TellKeptSideFile(CVlr& set) {
  if (set.m_strKeptPath.IsEmpty()) return;
  const CString text =
      FormattedText(IDS_ANN_SIDE_FILE_KEPT, set.m_strAnnotationPath, Number(set.m_nObjectsRead), set.m_strKeptPath);
  set.m_strKeptPath.Empty();
  AfxMessageBox(text, MB_ICONEXCLAMATION);
}

namespace {

// The document whose set it is; null when none holds it.
CVLRDoc* DocumentOf(const CVlr& set) {
  CWinApp* app = AfxGetApp();
  if (!app) return nullptr;
  for (POSITION tpos = app->GetFirstDocTemplatePosition(); tpos;) {
    CDocTemplate* tmpl = app->GetNextDocTemplate(tpos);
    for (POSITION dpos = tmpl ? tmpl->GetFirstDocPosition() : nullptr; dpos;) {
      CDocument* doc = tmpl->GetNextDoc(dpos);
      CVLRDoc* vlrDoc = dynamic_cast<CVLRDoc*>(doc);
      if (vlrDoc && vlrDoc->m_pVlr == &set) return vlrDoc;
    }
  }
  return nullptr;
}

// The save is work on its document: a wait for the index's lock answers the window meanwhile,
// and no close may take the set away under it.
class CSaveWork {
 public:
  explicit CSaveWork(CDocument* doc) : m_pDoc(doc) {
    if (m_pDoc) m_pDoc->BeginWork();
  }
  ~CSaveWork() {
    if (!m_pDoc) return;
    m_pDoc->EndWork();
    // What came meanwhile runs now, unless other work goes on.
    if (CMainFrame* frame = CMainFrame::TheMainFrame()) frame->ReleaseWaiting();
  }
  CSaveWork(const CSaveWork&) = delete;
  CSaveWork& operator=(const CSaveWork&) = delete;

 private:
  CDocument* m_pDoc;  // not owned
};

}  // namespace

AnnSaveResult AnnSaveSet(CVlr& set, BOOL bForce, BOOL bClosing) {
  CVLRDoc* doc = DocumentOf(set);
  // The save's messages belong to its work: a close or a command that came during its wait runs
  // once they are answered. Run before, a close's question stood over the failure box, and a Yes
  // that saved left that box saying the annotations could not be saved.
  CSaveWork work(doc);
  const BOOL bSaved = set.Save(bForce);
  // Another copy saved annotations of the drawing meanwhile: the set is now what the file holds,
  // theirs taken in and their deletions made here too, and the views show it so.
  if (bSaved && set.m_bMerged) {
    set.m_bMerged = FALSE;
    if (doc) doc->UpdateAllViews(nullptr);
  }
  // Another copy entered the drawing in the index with a side file of its own while this one
  // could not write the index: the annotations went there, with what it held.
  if (bSaved && !set.m_strAdoptedFrom.IsEmpty()) {
    const CString text = FormattedText(IDS_ANN_SIDE_FILE_ENTERED_ELSEWHERE, set.m_strDrawingPath,
                                       set.m_strAnnotationPath, Number(set.m_nMergedObjects), set.m_strAdoptedFrom);
    set.m_strAdoptedFrom.Empty();
    set.m_nMergedObjects = 0;
    set.m_nMergedRemoved = 0;
    AfxMessageBox(text, MB_ICONINFORMATION);
  }
  if (bSaved && (set.m_nMergedObjects > 0 || set.m_nMergedRemoved > 0)) {
    const CString text = FormattedText(IDS_ANN_SIDE_FILE_MERGED, set.m_strAnnotationPath, set.m_strDrawingPath,
                                       Number(set.m_nMergedObjects), Number(set.m_nMergedRemoved));
    AfxMessageBox(text, MB_ICONINFORMATION);
  }
  set.m_nMergedObjects = 0;
  set.m_nMergedRemoved = 0;
  TellKeptSideFile(set);
  if (bSaved && !set.m_strIndexError.IsEmpty()) {
    const CString text = FormattedText(IDS_ANN_INDEX_NOT_WRITTEN_ON_SAVE, set.m_strDrawingPath, set.m_strAnnotationPath,
                                       set.m_strIndexFolder + kVlrIndexName, set.m_strIndexError);
    set.m_strIndexError.Empty();
    AfxMessageBox(text, MB_ICONEXCLAMATION);
  }
  if (bSaved) return kAnnSaveDone;
  if (!set.SaveFailed()) return kAnnSaveSkipped;
  CString text;
  if (set.m_bReadOnly) {
    text = FormattedText(IDS_ANN_SIDE_FILE_READ_ONLY, set.m_strDrawingPath, set.m_strAnnotationPath);
  } else {
    text.Format("The annotations of %s could not be saved in %s.\n\n%s",
                static_cast<LPCSTR>(set.m_strDrawingPath), static_cast<LPCSTR>(set.m_strAnnotationPath),
                static_cast<LPCSTR>(set.m_strSaveError));
  }
  if (bClosing) text += "\n\nThe document stays open, so that the annotations are not lost.";
  AfxMessageBox(text, MB_ICONSTOP);
  return kAnnSaveFailed;
}

void AnnDrawSet(CVlr& set, CVLRView* pView, CDC* pDC) {
  POSITION pos = set.m_objects.GetHeadPosition();
  while (pos != nullptr) AnnDrawObject(*static_cast<CAnnObj*>(set.m_objects.GetNext(pos)), set, pView, pDC);
}

void AnnRedrawAllViews(CVLRDoc* pDoc) {
  if (!pDoc || !pDoc->m_pVlr) return;
  POSITION pos = pDoc->GetFirstViewPosition();
  while (pos) {
    CView* view = pDoc->GetNextView(pos);
    if (!view->IsKindOf(RUNTIME_CLASS(CVLRView))) continue;
    CVLRView* pView = static_cast<CVLRView*>(view);
    if (!pView->GetGraph()) continue;
    CClientDC dc(pView);
    AnnDrawSet(*pDoc->m_pVlr, pView, &dc);
  }
}

// --- true millimetres ------------------------------------------------------------------------------

// A raster without a resolution is taken at the scanners' usual 400 dpi.
double AnnRasterDpi(const CVLRDoc* pDoc) {
  return pDoc && pDoc->IsRaster() && pDoc->m_pRaster->m_nResolution > 0 ? pDoc->m_pRaster->m_nResolution : 400.0;
}

namespace {

bool IsDrawing(const CVLRDoc* pDoc) { return pDoc && pDoc->IsVector(); }

}  // namespace

double AnnBaseToTrueMm(const CVLRDoc* pDoc, double dBase, double dFirst, double dSecond, int nScaleUnit) {
  return IsDrawing(pDoc) ? BaseToTrueMm(dBase, dFirst, dSecond, nScaleUnit)
                         : BaseToTrueMm(dBase, dFirst, dSecond, nScaleUnit, AnnRasterDpi(pDoc));
}

double AnnBaseAreaToTrueMm2(const CVLRDoc* pDoc, double dBase, double dFirst, double dSecond, int nScaleUnit) {
  return IsDrawing(pDoc) ? BaseAreaToTrueMm2(dBase, dFirst, dSecond, nScaleUnit)
                         : BaseAreaToTrueMm2(dBase, dFirst, dSecond, nScaleUnit, AnnRasterDpi(pDoc));
}

int AnnTrueMmToBase(const CVLRDoc* pDoc, double dMillimetres, double dFirst, double dSecond, int nScaleUnit) {
  return IsDrawing(pDoc) ? TrueMmToBase(dMillimetres, dFirst, dSecond, nScaleUnit)
                         : TrueMmToBase(dMillimetres, dFirst, dSecond, nScaleUnit, AnnRasterDpi(pDoc));
}

bool AnnTextMeasureOf(CVLRView* pView, AnnTextMeasure& m) {
  const CTGraph* graph = pView ? pView->GetGraph() : nullptr;
  const CVLRDoc* doc = pView ? pView->GetDocument() : nullptr;
  if (!graph || !doc || !doc->m_pVlr || !(graph->GetImageScale() > 0)) return false;
  m.bDrawing = IsDrawing(doc);
  m.dDpi = AnnRasterDpi(doc);
  m.dFirst = doc->m_pVlr->m_dScaleFirst;
  m.dSecond = doc->m_pVlr->m_dScaleSecond;
  m.nScaleUnit = doc->m_pVlr->m_nScaleUnit;
  m.dImageScale = graph->GetImageScale();
  return true;
}
