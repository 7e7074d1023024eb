// Naming side files, the index of the annotation folder, and writing a file safely.
#include "VlrNaming.h"

#include <algorithm>
#include <cstring>

#include "Archive.h"
#include "Exception.h"
#include "File.h"
#include "Map.h"
#include "Vlr.h"

const char kVlrIndexName[] = "VLRFile.idx";

namespace {

// Where the file name begins, less one: Windows takes either separator, and a path can hold
// both ("C:\dir\sub/plan.tif"); -1 when there is none.
int LastSeparator(const CString& path) { return std::max(path.ReverseFind('\\'), path.ReverseFind('/')); }

// The folder part of a path, with its separator; empty when there is none.
CString FolderOf(LPCSTR lpszPath) {
  CString path(lpszPath);
  const int nSep = LastSeparator(path);
  return nSep < 0 ? CString() : path.Left(nSep + 1);
}

// The path with the extension of its file name (not of a folder) replaced.
CString WithExtension(LPCSTR lpszPath, LPCSTR lpszExtension) {
  CString path(lpszPath);
  const int nDot = path.ReverseFind('.');
  if (nDot >= FolderOf(path).GetLength() && nDot >= 0) return path.Left(nDot + 1) + lpszExtension;
  return path + "." + lpszExtension;
}

CString WithVlrExtension(LPCSTR lpszPath) { return WithExtension(lpszPath, "VLR"); }

void RemoveQuietly(LPCSTR lpszPath) {
  try {
    CFile::Remove(lpszPath);
  } catch (CException* e) {
    e->Delete();
  }
}

// The system's reason for a failed file call, as the user is shown it.
CString ReasonOf(CException* e, CVlrHost& host) {
  CFileException* fe = e->IsKindOf(RUNTIME_CLASS(CFileException)) ? static_cast<CFileException*>(e) : nullptr;
  if (fe && fe->m_lOsError != -1) return host.SystemErrorText(fe->m_lOsError);
  char text[512] = "";
  e->GetErrorMessage(text, sizeof text);
  return text;
}

// Copies lpszFrom into lpszTo, which is created (or emptied); the caller removes a failed copy.
void CopyFileBytes(LPCSTR lpszFrom, LPCSTR lpszTo) {
  CFile from(lpszFrom, CFile::modeRead | CFile::shareDenyWrite);
  CFile to(lpszTo, CFile::modeCreate | CFile::modeWrite);
  BYTE buffer[16384];
  for (;;) {
    const UINT n = from.Read(buffer, sizeof buffer);
    if (n == 0) break;
    to.Write(buffer, n);
  }
  to.Close();
}

}  // namespace

CString VlrDrawingName(LPCSTR lpszPath) {
  CString path(lpszPath);
  const int nSep = LastSeparator(path);
  return nSep < 0 ? path : path.Mid(nSep + 1);
}

CString VlrSideFileBeside(LPCSTR lpszDrawingPath, BOOL bLongFileNames) {
  if (bLongFileNames) return CString(lpszDrawingPath) + ".VLR";
  return WithVlrExtension(lpszDrawingPath);
}

BOOL VlrWriteFile(LPCSTR lpszPath, CVlrHost& host, const std::function<void(CArchive&)>& fnStore,
                  CString* pReason) {
  CString reason;
  // Each failing step takes the system's reason at once, before a clean-up call replaces it.
  auto failed = [&](const CString& why) {
    if (pReason) *pReason = why;
    return FALSE;
  };
  const CString temp = host.GetUniqueFileName(FolderOf(lpszPath), "VLR");
  if (temp.IsEmpty()) return failed(host.SystemErrorText(-1));
  try {
    CFile file(temp, CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store, 4096);
    ar.m_strFileName = temp;
    fnStore(ar);
    ar.Close();
    file.Close();
  } catch (CException* e) {
    reason = ReasonOf(e, host);
    e->Delete();
    RemoveQuietly(temp);
    return failed(reason);
  }
  if (!host.ReplaceFile(temp, lpszPath)) {
    reason = host.SystemErrorText(-1);
    RemoveQuietly(temp);
    return failed(reason);
  }
  return TRUE;
}

BOOL VlrKeepFile(LPCSTR lpszPath, CVlrHost& host, CString* pKept, CString* pReason) {
  // The first free name of the series; the copy never replaces a file kept before.
  CString kept;
  CFileStatus status;
  for (int n = 1; n < 100 && kept.IsEmpty(); ++n) {
    CString name(lpszPath);
    name += ".original";
    if (n > 1) {
      CString number;
      number.Format("-%d", n);
      name += number;
    }
    if (!CFile::GetStatus(name, status)) kept = name;
  }
  CString reason;
  for (int attempt = 0; attempt < 2; ++attempt) {
    CString held;
    if (attempt == 1) {
      // A volume of short names takes no such name: a unique one of the folder serves, with an
      // extension of its own; under the unique name itself the next open would take the copy
      // for what a cut-off save left behind and remove it.
      held = host.GetUniqueFileName(FolderOf(lpszPath), "VLR");
      if (held.IsEmpty()) break;
      kept = WithExtension(held, "ORG");
      if (CFile::GetStatus(kept, status)) {
        RemoveQuietly(held);
        break;
      }
    }
    if (kept.IsEmpty()) continue;
    try {
      CopyFileBytes(lpszPath, kept);
      if (!held.IsEmpty()) RemoveQuietly(held);
      *pKept = kept;
      return TRUE;
    } catch (CException* e) {
      reason = ReasonOf(e, host);
      e->Delete();
      RemoveQuietly(kept);
      if (!held.IsEmpty()) RemoveQuietly(held);
    }
  }
  if (pReason) *pReason = reason;
  return FALSE;
}

CString VlrStoredDrawingName(LPCSTR lpszSidePath) {
  CString name;
  try {
    CFile file(lpszSidePath, CFile::modeRead | CFile::shareDenyWrite);
    CArchive ar(&file, CArchive::load);
    ar.m_strFileName = lpszSidePath;
    char magic[sizeof kVlrMagic];
    if (ar.Read(magic, sizeof magic) == sizeof magic && std::memcmp(magic, kVlrMagic, sizeof magic) == 0) ar >> name;
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    name.Empty();
  }
  return name;
}

void VlrRemoveStrayFiles(LPCSTR lpszSidePath, LPCSTR lpszDrawingName, CVlrHost& host) {
  CStringArray stale;
  host.FindStaleUniqueFiles(FolderOf(lpszSidePath), "VLR", stale);
  for (int i = 0; i < stale.GetSize(); ++i) {
    CFileStatus status;
    if (!CFile::GetStatus(stale[i], status)) continue;
    // Empty: cut off before the first byte; else it must be this drawing's side file.
    if (status.m_size == 0 || VlrStoredDrawingName(stale[i]).CompareNoCase(lpszDrawingName) == 0)
      RemoveQuietly(stale[i]);
  }
}

namespace {

// A side-file name of the annotation folder that no file has and no drawing of the index uses.
// The unique names the system makes are held until one is chosen: a name given back at once may
// be given again by the next request.
CString NewIndexName(LPCSTR lpszFolder, const CMapStringToString& index, CVlrHost& host) {
  CStringArray held;
  CString chosen;
  for (int attempt = 0; attempt < 64 && chosen.IsEmpty(); ++attempt) {
    const CString unique = host.GetUniqueFileName(lpszFolder, "VLR");
    if (unique.IsEmpty()) break;
    held.Add(unique);
    const CString name = WithVlrExtension(unique);
    CFileStatus status;
    bool taken = CFile::GetStatus(name, status) != FALSE;
    POSITION pos = index.GetStartPosition();
    while (pos != nullptr && !taken) {
      CString key, value;
      index.GetNextAssoc(pos, key, value);
      taken = value.CompareNoCase(name) == 0;
    }
    if (!taken) chosen = name;
  }
  for (int i = 0; i < held.GetSize(); ++i) RemoveQuietly(held[i]);
  return chosen;
}

// Whether the drawing keeps the side file its index entry names, when other drawings of the
// index name it too.
bool OwnsSharedSideFile(LPCSTR lpszDrawingPath, const CString& side, const CMapStringToString& index) {
  CStringArray sharers;  // the drawings naming the side file, this one among them
  sharers.Add(lpszDrawingPath);
  POSITION pos = index.GetStartPosition();
  while (pos != nullptr) {
    CString key, value;
    index.GetNextAssoc(pos, key, value);
    if (value.CompareNoCase(side) == 0 && key.CompareNoCase(lpszDrawingPath) != 0) sharers.Add(key);
  }
  if (sharers.GetSize() == 1) return true;
  // The side file says whose it is, by the drawing's name; the first path of those it may be
  // decides between the rest, so that every drawing of them comes to the same answer.
  const CString stored = VlrStoredDrawingName(side);
  bool anyNamed = false;
  for (int i = 0; i < sharers.GetSize(); ++i) anyNamed |= VlrDrawingName(sharers[i]).CompareNoCase(stored) == 0;
  CString owner;
  for (int i = 0; i < sharers.GetSize(); ++i) {
    if (anyNamed && VlrDrawingName(sharers[i]).CompareNoCase(stored) != 0) continue;
    if (owner.IsEmpty() || sharers[i].CompareNoCase(owner) < 0) owner = sharers[i];
  }
  return owner.CompareNoCase(lpszDrawingPath) == 0;
}

}  // namespace

CString VlrSideFileFromIndex(LPCSTR lpszDrawingPath, LPCSTR lpszFolder, CVlrHost& host) {
  const CString indexPath = CString(lpszFolder) + kVlrIndexName;
  CMapStringToString index;
  BOOL bIndexReadable = TRUE;
  CFileStatus status;
  if (CFile::GetStatus(indexPath, status)) {
    try {
      CFile file(indexPath, CFile::modeRead | CFile::shareDenyWrite);
      CArchive ar(&file, CArchive::load);
      ar.m_strFileName = indexPath;
      index.Serialize(ar);
      ar.Close();
    } catch (CException* e) {
      e->Delete();
      bIndexReadable = FALSE;
    }
  }
  // Paths name the same file whatever their case, as side-file names match.
  CStringArray keys;  // this drawing's entries
  CString found;
  POSITION pos = index.GetStartPosition();
  while (pos != nullptr) {
    CString key, value;
    index.GetNextAssoc(pos, key, value);
    if (key.CompareNoCase(lpszDrawingPath) != 0) continue;
    keys.Add(key);
    found = value;
  }
  if (keys.GetSize() > 0 && OwnsSharedSideFile(lpszDrawingPath, found, index)) return found;

  const CString name = NewIndexName(lpszFolder, index, host);
  if (name.IsEmpty()) return name;
  if (bIndexReadable) {
    for (int i = 0; i < keys.GetSize(); ++i) index.RemoveKey(keys[i]);
    index.SetAt(lpszDrawingPath, name);
    // When the index cannot be written, the name serves this time all the same.
    VlrWriteFile(indexPath, host, [&index](CArchive& ar) { index.Serialize(ar); });
  }
  return name;
}

CString VlrSideFileName(LPCSTR lpszDrawingPath, BOOL bUseRedlineDir, LPCSTR lpszRedlineDir, CVlrHost& host) {
  if (bUseRedlineDir && lpszRedlineDir != nullptr && *lpszRedlineDir != '\0')
    return VlrSideFileFromIndex(lpszDrawingPath, lpszRedlineDir, host);
  return VlrSideFileBeside(lpszDrawingPath, host.HasLongFileNames(lpszDrawingPath));
}
