// Toolkit start-up from the program's resources, and its shutdown at exit.
#include "ToolkitSession.h"

#include "WinApp.h"

#include "toolkit/core/display_block.h"
#include "toolkit/core/error.h"
#include "toolkit/core/mem.h"
#include "toolkit/core/reader_ops.h"
#include "toolkit/core/state.h"
#include "toolkit/display/regen_kinds.h"
#include "toolkit/read/readers.h"
#include "vector/model/LoadReport.h"


namespace {

const WORD kInitDataResource = 101;
const WORD kOemFontResource = 102;
const WORD kAnsiFontResource = 103;

// Where the init-data hooks read: the locked resource and the position in it.
struct InitDataStream {
  HINSTANCE module = nullptr;
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
} g_stream;

// The most names tried for one font file before the start gives up: far more than instances of
// the program that start together in one temporary folder.
const int kFontNameTries = 256;

// The reason a font file could not be made: the system's error and the file or folder it was for.
struct FontFileFailure {
  DWORD error = 0;
  CString where;        // empty: the resource could not be read
  bool folder = false;  // where is the temporary folder, in which no file could be made
};

// Writes the resource to a new file "TTxxxx.SHX" in the temporary folder and gives its path.
// GetTempFileName hands out "TTxxxx.tmp" by making it, and the font goes beside it under ".SHX".
// Every instance of the program in one temporary folder draws its numbers from the same clock, so
// two that start together are handed the same number once the first has let go of its ".tmp": the
// font file is therefore made only where none stands (another instance's, which it may hold open,
// or one a stopped instance left), and each name found taken keeps its ".tmp" until the search
// ends, so that the next name asked for is another one.
BOOL MakeFontFile(HINSTANCE module, WORD id, CString& path, FontFileFailure& failure) {
  HRSRC res = ::FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(10));  // RT_RCDATA
  const void* bytes = res ? ::LockResource(::LoadResource(module, res)) : nullptr;
  if (!bytes) {
    failure.error = ::GetLastError();
    failure.where.Empty();
    return FALSE;
  }
  const DWORD size = ::SizeofResource(module, res);
  char dir[MAX_PATH];
  if (!::GetTempPathA(sizeof dir, dir)) {
    failure.error = ::GetLastError();
    failure.where.Empty();
    return FALSE;
  }
  CStringArray reserved;
  HANDLE f = INVALID_HANDLE_VALUE;
  for (int i = 0; i < kFontNameTries && f == INVALID_HANDLE_VALUE; ++i) {
    char name[MAX_PATH];
    if (!::GetTempFileNameA(dir, "TT", 0, name)) {
      failure.error = ::GetLastError();
      failure.where = dir;
      failure.folder = true;
      break;
    }
    reserved.Add(name);
    CString candidate(name);
    candidate = candidate.Left(candidate.GetLength() - 3) + "SHX";
    f = ::CreateFileA(candidate, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
      path = candidate;
      break;
    }
    failure.error = ::GetLastError();
    failure.where = candidate;
    failure.folder = false;
    // Taken, or being let go of by the instance that had it: another name. Any other refusal
    // (a folder that cannot be written, a full disk) is the same for every name.
    if (failure.error != ERROR_FILE_EXISTS && failure.error != ERROR_ALREADY_EXISTS &&
        failure.error != ERROR_SHARING_VIOLATION && failure.error != ERROR_ACCESS_DENIED)
      break;
  }
  for (int i = 0; i < reserved.GetSize(); ++i) ::DeleteFileA(reserved[i]);
  if (f == INVALID_HANDLE_VALUE) return FALSE;
  DWORD written = 0;
  BOOL ok = ::WriteFile(f, bytes, size, &written, nullptr);
  if (!ok) failure.error = ::GetLastError();
  if (ok && written != size) {
    ok = FALSE;
    failure.error = ERROR_DISK_FULL;
  }
  ::CloseHandle(f);
  if (!ok) {
    // Half a font would draw wrong text: none at all is told instead.
    ::DeleteFileA(path);
    failure.where = path;
    path.Empty();
  }
  return ok;
}

// A block about to be filled through is made present in one call: each page the system supplies
// on first touch is a fault of its own, and in a virtual machine a fault costs as much as
// filling several pages. The lock is let go at once; a lock refused (a working set too small)
// leaves the pages to come as they are touched.
void BringPagesIn(void* block, size_t size) {
  if (::VirtualLock(block, size)) ::VirtualUnlock(block, size);
}

}  // namespace

// Made during static initialisation, so the toolkit is up before the application starts; the
// stream above needs no construction and is ready before it.
namespace {
CToolkitSession g_session;
}  // namespace

CToolkitSession& GetToolkitSession() { return g_session; }

CToolkitSession::CToolkitSession() { Init(m_hModule); }

CToolkitSession::~CToolkitSession() {
  // The toolkit first lets go of the fonts it opened: a file still open cannot be deleted, and
  // each run would leave its two fonts behind in the temporary folder.
  if (m_bInitialised) tk_shutdown();
  if (m_bCoreStarted) tk_shutdown_core();
  if (!m_strOemFont.IsEmpty()) ::DeleteFileA(m_strOemFont);
  if (!m_strAnsiFont.IsEmpty()) ::DeleteFileA(m_strAnsiFont);
}

void CToolkitSession::Init(HINSTANCE module) {
  m_hModule = module;
  g_stream.module = module;
  if (m_bInitialised) return;
  m_nFailure = kToolkitStarted;
  m_dwError = 0;
  m_strFailurePath.Empty();
  if (!m_bCoreStarted) {
    // A font file already made is kept; one that could not be made is tried again under a new
    // name when the application asks once more.
    const struct {
      WORD id;
      CString* path;
    } fonts[] = {{kOemFontResource, &m_strOemFont}, {kAnsiFontResource, &m_strAnsiFont}};
    for (const auto& font : fonts) {
      if (!font.path->IsEmpty()) continue;
      FontFileFailure failure;
      if (!MakeFontFile(module, font.id, *font.path, failure)) {
        m_nFailure = kToolkitFontNotWritten;
        m_dwError = failure.error;
        m_strFailurePath = failure.where;
        m_bFailureInFolder = failure.folder;
        m_nFontResource = font.id;
        return;
      }
    }
    tk_set_initdata_open_callback(&OpenInitData);
    tk_set_initdata_getc_callback(&ReadInitDataByte);
    tk_set_initdata_read_callback(&ReadInitDataBlock);
    tk_set_initdata_close_callback(&DoNothing);
    // Repairs made while a drawing loads are counted, so the program can say the drawing is
    // not as its file was.
    tk_set_error_callback(&DwgLoadReportOnToolkitError);
    // The C library's memory and files, and hard failures reported to the user.
    TkHostLayer layer{};
    layer.critical_error = &OnDwgCriticalError;
    layer.fill_ahead = &BringPagesIn;
    tk_set_host_layer(&layer);
    if (!tk_init_core(nullptr, 1, &m_nStatus)) {
      m_nFailure = kToolkitCoreNotStarted;
      return;
    }
    m_bCoreStarted = TRUE;
    // What loads and outlines ask of the display: standard arrowhead blocks, spline points.
    regen_install_core_hooks();
    tk_install_readers_full(tk_dwg_reader_ops());
    tk_install_readers(tk_dxf_reader_ops());
  }
  if (tk_init()) {
    m_bInitialised = TRUE;
  } else {
    m_nStatus = 65534;
    m_nFailure = kToolkitDisplayNotStarted;
  }
  tk_set_draw_enabled(1);
}

CString CToolkitSession::GetFailureText() const {
  CString text;
  switch (m_nFailure) {
    case kToolkitStarted:
      break;
    case kToolkitFontNotWritten:
      if (m_strFailurePath.IsEmpty())
        text.Format("The shape font %u carried by the program could not be read: %s", unsigned(m_nFontResource),
                    (LPCSTR)AfxSystemErrorText(m_dwError));
      else if (m_bFailureInFolder)
        text.Format("The shape font %u could not be written: no temporary file can be made in the folder %s: %s",
                    unsigned(m_nFontResource), (LPCSTR)m_strFailurePath, (LPCSTR)AfxSystemErrorText(m_dwError));
      else
        text.Format("The shape font %u could not be written to the temporary file %s: %s", unsigned(m_nFontResource),
                    (LPCSTR)m_strFailurePath, (LPCSTR)AfxSystemErrorText(m_dwError));
      break;
    case kToolkitCoreNotStarted:
      text.Format("The toolkit's data could not be set up: %s (%u).", tk_error_text(TkError(m_nStatus)),
                  unsigned(m_nStatus));
      break;
    case kToolkitDisplayNotStarted:
      text = "The toolkit's display could not be set up: the memory it needs is not free.";
      break;
  }
  return text;
}

int16_t CToolkitSession::OpenInitData() {
  HRSRC res = ::FindResourceA(g_stream.module, MAKEINTRESOURCEA(kInitDataResource), MAKEINTRESOURCEA(10));
  if (!res) return 0;
  HGLOBAL loaded = ::LoadResource(g_stream.module, res);
  const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
  if (!bytes) return 0;
  g_stream.data = static_cast<const uint8_t*>(bytes);
  g_stream.size = ::SizeofResource(g_stream.module, res);
  g_stream.pos = 0;
  return 1;
}

int CToolkitSession::ReadInitDataByte() {
  if (!g_stream.data || g_stream.pos >= g_stream.size) return -1;
  return g_stream.data[g_stream.pos++];
}

size_t CToolkitSession::ReadInitDataBlock(void* buffer, size_t n) {
  if (!g_stream.data || g_stream.pos >= g_stream.size) return 0;
  size_t left = g_stream.size - g_stream.pos;
  if (n > left) n = left;
  memcpy(buffer, g_stream.data + g_stream.pos, n);
  g_stream.pos += n;
  return n;
}

void CToolkitSession::DoNothing() {}

BOOL InitDwgToolkitOnce(HINSTANCE module) {
  CToolkitSession& session = GetToolkitSession();
  if (!session.IsInitialised()) session.Init(module);
  return session.IsInitialised();
}

CString GetModuleRelativePath(const CString& name) {
  char module[MAX_PATH];
  DWORD n = ::GetModuleFileNameA(nullptr, module, sizeof module);
  CString dir(module, static_cast<int>(n));
  int slash = dir.ReverseFind('\\');
  return (slash >= 0 ? dir.Left(slash + 1) : CString()) + name;
}
