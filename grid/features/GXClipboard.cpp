// The clipboard of this process and the installed clipboard (GXClipboard.h).
#include "GXClipboard.h"

#include <cstdlib>

namespace {

CGXClipboard* g_pClipboard = nullptr;

// Registered formats take numbers from here, as the system's do.
const UINT kFirstRegisteredFormat = 0xC000;

// A memory file over a copy of the clipboard's bytes: the clipboard keeps its own.
class CopyFile : public CMemFile {
 public:
  explicit CopyFile(const std::vector<BYTE>& bytes) : m_bytes(bytes) {
    if (!m_bytes.empty())
      Attach(m_bytes.data(), (UINT)m_bytes.size(), 0);
  }
  ~CopyFile() override { Detach(); }

 private:
  std::vector<BYTE> m_bytes;
};

}  // namespace

CGXClipboard* GXGetClipboard() {
  static CGXMemClipboard s_default;
  return g_pClipboard != nullptr ? g_pClipboard : &s_default;
}

void GXSetClipboard(CGXClipboard* pClipboard) { g_pClipboard = pClipboard; }

BOOL CGXMemClipboard::IsOpenByOther(CGXGridCore* pGrid) {
  return m_bHeldByOther || (m_bOpen && m_pOwner != pGrid);
}

BOOL CGXMemClipboard::Open(CGXGridCore* pGrid) {
  if (m_bHeldByOther || m_bOpen)
    return FALSE;
  m_bOpen = TRUE;
  m_pOwner = pGrid;
  ++m_nOpenCount;
  return TRUE;
}

void CGXMemClipboard::Close() {
  m_bOpen = FALSE;
  m_pOwner = nullptr;
}

BOOL CGXMemClipboard::Empty() {
  if (!m_bOpen)
    return FALSE;
  m_data.clear();
  return TRUE;
}

// The names are registered for the whole process, as the system registers them for the session:
// every clipboard object gives a name the same number.
UINT CGXMemClipboard::RegisterFormat(LPCTSTR pszName) {
  static std::map<std::string, UINT> s_formats;
  if (pszName == nullptr || *pszName == '\0')
    return 0;
  auto it = s_formats.find(pszName);
  if (it != s_formats.end())
    return it->second;
  const UINT nFormat = kFirstRegisteredFormat + (UINT)s_formats.size();
  s_formats[pszName] = nFormat;
  return nFormat;
}

BOOL CGXMemClipboard::IsFormatAvailable(UINT nFormat) { return m_data.count(nFormat) != 0; }

CMemFile* CGXMemClipboard::NewDataFile() { return new CMemFile(4096); }

BOOL CGXMemClipboard::SetData(UINT nFormat, CMemFile* pFile) {
  if (!m_bOpen || pFile == nullptr || nFormat == 0)
    return FALSE;
  const DWORD nLength = pFile->GetLength();
  BYTE* p = pFile->Detach();
  std::vector<BYTE>& bytes = m_data[nFormat];
  bytes.assign(p, p + nLength);
  // The text formats end with a zero, as the system's clipboard keeps them.
  if (nFormat == GX_CF_TEXT || nFormat == GX_CF_OEMTEXT)
    bytes.push_back(0);
  std::free(p);
  return TRUE;
}

CFile* CGXMemClipboard::GetData(UINT nFormat) {
  auto it = m_data.find(nFormat);
  if (!m_bOpen || it == m_data.end())
    return nullptr;
  return new CopyFile(it->second);
}

void CGXMemClipboard::SetForeignData(UINT nFormat, const void* pData, size_t nSize) {
  const BYTE* p = static_cast<const BYTE*>(pData);
  m_data[nFormat].assign(p, p + nSize);
}
