// The bitmaps of "#BMP(" texts: parsing the texts, the shared pool and the bitmap holder.
#include "GXDIBPool.h"

#include <cstdlib>
#include <memory>

// Turns a "#BMP(" text into a key, looks the key up in the pool's map and, on a miss, loads the
// bitmap through the installed platform and keeps it until RemoveAll. CGXDIB is a separate holder
// for a single handle and does not use the pool. Both free handles through the same global
// platform pointer, so the platform has to stay installed for as long as they hold bitmaps.
IMPLEMENT_DYNAMIC(CGXDIB, CObject)
IMPLEMENT_DYNAMIC(CGXDIBPool, CObject)

namespace {

CGXDIBPlatform* g_pDIBPlatform = nullptr;

const char kBitmapPrefix[] = "#BMP(";

}  // namespace

void GXSetDIBPlatform(CGXDIBPlatform* pPlatform) { g_pDIBPlatform = pPlatform; }
CGXDIBPlatform* GXGetDIBPlatform() { return g_pDIBPlatform; }

CGXDIB::~CGXDIB() { Free(); }

void CGXDIB::Free() {
  // With m_bAutoFree off the handle is only forgotten, and freeing it stays with whoever else
  // holds it.
  if (m_hDIB != nullptr && m_bAutoFree && g_pDIBPlatform != nullptr)
    g_pDIBPlatform->FreeDIB(m_hDIB, m_nKind);
  m_hDIB = nullptr;
}

BOOL CGXDIB::Attach(void* hDIB, int nKind) {
  Free();
  if (hDIB == nullptr)
    return FALSE;
  m_hDIB = hDIB;
  m_nKind = nKind;
  // Cleared first, so the former bitmap's numbers do not remain when there is no platform to read
  // the header.
  m_nWidth = m_nHeight = 0;
  m_nColors = 0;
  if (g_pDIBPlatform != nullptr)
    g_pDIBPlatform->ReadHeader(hDIB, nKind, m_nWidth, m_nHeight, m_nColors);
  return TRUE;
}

// Ownership passes to the caller: with the member null, the destructor has nothing left to free.
void* CGXDIB::Detach() {
  void* h = m_hDIB;
  m_hDIB = nullptr;
  return h;
}

CGXDIBPool::~CGXDIBPool() { RemoveAll(); }

void CGXDIBPool::RemoveAll() {
  for (POSITION pos = m_map.GetStartPosition(); pos != nullptr;) {
    CString sKey;
    void* p = nullptr;
    m_map.GetNextAssoc(pos, sKey, p);
    Entry* pEntry = static_cast<Entry*>(p);
    if (g_pDIBPlatform != nullptr && pEntry->hDIB != nullptr)
      g_pDIBPlatform->FreeDIB(pEntry->hDIB, pEntry->nKind);
    delete pEntry;
  }
  m_map.RemoveAll();
}

void CGXDIBPool::MakeNamedKey(LPCTSTR pszPrefix, TCHAR chOpen, UINT nNumber, TCHAR chClose, CString& sKey) {
  // For example "#BMP(", '<', 7 and '>' give "#BMP(<7>)"; a null prefix counts as empty.
  sKey.Format("%s%c%u%c)", pszPrefix != nullptr ? pszPrefix : "", chOpen, nNumber, chClose);
}

void CGXDIBPool::MakeIdKey(UINT nId, CString& sKey) { sKey.Format("%s%u)", kBitmapPrefix, nId); }

BOOL GXIsBitmapText(LPCTSTR pszText) {
  if (pszText == nullptr)
    return FALSE;
  const CString sText = pszText;
  // sizeof counts the terminating zero, hence 6 - 1 = 5 characters.
  const int nPrefix = (int)sizeof(kBitmapPrefix) - 1;
  return sText.GetLength() >= nPrefix && sText.Left(nPrefix).CompareNoCase(kBitmapPrefix) == 0;
}

int CGXDIBPool::ParseBitmapText(LPCTSTR pszText, CString& sKey, UINT& nId, CString& sName) {
  nId = 0;
  sName.Empty();
  sKey.Empty();
  if (!GXIsBitmapText(pszText))
    return 0;
  const CString sText = pszText;
  const int nPrefix = (int)sizeof(kBitmapPrefix) - 1;
  const int nQuote = sText.Find('"', nPrefix);
  if (nQuote < 0) {
    // Parsing stops at the first non-digit, so "#BMP(012)" and "#BMP(12" both give 12 and share
    // the key "#BMP(12)". Text without a number gives 0 and is refused, as is a value above 65535.
    const unsigned long n = std::strtoul((LPCTSTR)sText + nPrefix, nullptr, 10);
    if (n == 0 || n > 0xFFFF)
      return 0;
    nId = (UINT)n;
    MakeIdKey(nId, sKey);
    return 1;
  }
  const int nEnd = sText.Find('"', nQuote + 1);
  if (nEnd < 0 || nEnd == nQuote + 1)
    return 0;
  // In #BMP("LOGO") the quotes stand at 5 and 10, so Mid(6, 4) yields LOGO.
  sName = sText.Mid(nQuote + 1, nEnd - nQuote - 1);
  sKey = sName;
  return 1;
}

void* CGXDIBPool::GetDIB(LPCTSTR pszText) {
  int nKind = gxDibGlobal;
  return GetDIB(pszText, nKind);
}

void* CGXDIBPool::GetDIB(LPCTSTR pszText, int& nKind) {
  CString sKey, sName;
  UINT nId = 0;
  if (!ParseBitmapText(pszText, sKey, nId, sName))
    return nullptr;
  void* p = nullptr;
  // A failed load is never entered in the map, so the next request for that text tries again.
  if (m_map.Lookup(sKey, p)) {
    nKind = static_cast<Entry*>(p)->nKind;
    return static_cast<Entry*>(p)->hDIB;
  }
  if (g_pDIBPlatform == nullptr)
    return nullptr;
  nKind = gxDibGlobal;
  void* hDIB = g_pDIBPlatform->LoadDIBResource(sName.IsEmpty() ? nullptr : (LPCTSTR)sName, nId, nKind);
  if (hDIB == nullptr)
    return nullptr;
  std::unique_ptr<Entry> pEntry(new Entry{hDIB, nKind});
  try {
    // SetAt can throw when memory runs out; the catch then frees the bitmap and pEntry frees the
    // entry. Only after success does release leave the entry to the map.
    m_map.SetAt(sKey, pEntry.get());
  } catch (...) {
    g_pDIBPlatform->FreeDIB(hDIB, nKind);
    throw;
  }
  pEntry.release();
  return hDIB;
}

CGXDIBPool* GetDIBPool(CGXDIBPool*& pSlot) {
  if (pSlot == nullptr)
    pSlot = new CGXDIBPool;
  return pSlot;
}

CGXDIBPool* GXGetLibraryDIBPool() {
  // Freed at exit with the bitmaps it holds.
  static std::unique_ptr<CGXDIBPool> s_pool(new CGXDIBPool);
  return s_pool.get();
}
