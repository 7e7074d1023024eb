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
  if (VlrIsReadOnly(lpszPath)) return failed("The file is read-only.");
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

BOOL VlrIsReadOnly(LPCSTR lpszPath) {
  CFileStatus status;
  return CFile::GetStatus(lpszPath, status) && (status.m_attribute & CFile::readOnly) != 0;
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

namespace {

// A name a file can have: not empty, no control character.
bool IsFileName(const CString& text) {
  if (text.IsEmpty()) return false;
  for (int i = 0; i < text.GetLength(); ++i) {
    if (static_cast<unsigned char>(text[i]) < 0x20) return false;
  }
  return true;
}

bool IsIndexEntry(const CString& drawing, const CString& side) {
  if (!IsFileName(drawing) || !IsFileName(side)) return false;
  const CString name = VlrDrawingName(side);
  return name.GetLength() > 4 && name.Right(4).CompareNoCase(".VLR") == 0;
}

// A string of the archive whose first byte (its length, or the escape to a longer one) was read.
CString ReadStringAfter(CArchive& ar, BYTE first) {
  DWORD nLength = first;
  if (first == 0xFF) {
    WORD wLength = 0;
    ar >> wLength;
    if (wLength == 0xFFFE) AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    nLength = wLength;
    if (wLength == 0xFFFF) ar >> nLength;
  }
  // In pieces, so that a damaged length asks for no more memory than the file holds.
  CString text;
  char piece[4096];
  while (nLength > 0) {
    const UINT n = nLength < sizeof piece ? (UINT)nLength : (UINT)sizeof piece;
    if (ar.Read(piece, n) != n) AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    text += CString(piece, (int)n);
    nLength -= n;
  }
  return text;
}

// The side file of the annotation folder that is the drawing's though the index does not lead to
// it: the one file that holds the drawing's name, when no other drawing of that name in the index
// names it. Empty when there is none, or more than one and so no telling which.
CString FindLostSideFile(LPCSTR lpszDrawingPath, LPCSTR lpszFolder, const CMapStringToString& index,
                         CVlrHost& host) {
  const CString name = VlrDrawingName(lpszDrawingPath);
  CStringArray files;
  host.FindSideFiles(lpszFolder, files);
  CString lost;
  int nFound = 0;
  for (int i = 0; i < files.GetSize(); ++i) {
    if (VlrStoredDrawingName(files[i]).CompareNoCase(name) != 0) continue;
    bool claimed = false;
    POSITION pos = index.GetStartPosition();
    while (pos != nullptr && !claimed) {
      CString key, value;
      index.GetNextAssoc(pos, key, value);
      claimed = value.CompareNoCase(files[i]) == 0 && key.CompareNoCase(lpszDrawingPath) != 0 &&
                VlrDrawingName(key).CompareNoCase(name) == 0;
    }
    if (claimed) continue;
    lost = files[i];
    ++nFound;
  }
  return nFound == 1 ? lost : CString();
}

}  // namespace

BOOL VlrReadIndex(CArchive& ar, CMapStringToString& index) {
  BOOL bWhole = TRUE;
  try {
    const DWORD nCount = ar.ReadCount();
    for (DWORD n = 0;; ++n) {
      BYTE first = 0;
      if (ar.Read(&first, 1) == 0) {
        if (n < nCount) bWhole = FALSE;
        break;
      }
      // Entries past the count: the count is damaged, the entries need not be.
      if (n >= nCount) bWhole = FALSE;
      const CString key = ReadStringAfter(ar, first);
      CString value;
      ar >> value;
      if (!IsIndexEntry(key, value)) {
        bWhole = FALSE;
        continue;
      }
      index.SetAt(key, value);
    }
  } catch (CException* e) {
    e->Delete();
    bWhole = FALSE;
  }
  return bWhole;
}

CString VlrSideFileFromIndex(LPCSTR lpszDrawingPath, LPCSTR lpszFolder, CVlrHost& host, VlrIndexReport* pReport) {
  VlrIndexReport report;
  const CString indexPath = CString(lpszFolder) + kVlrIndexName;
  CMapStringToString index;
  // Whether the index may be written: not when it is there but could not be opened, or was damaged
  // and could not be copied aside.
  BOOL bWritable = TRUE;
  BOOL bChanged = FALSE;
  CFileStatus status;
  if (CFile::GetStatus(indexPath, status)) {
    BOOL bWhole = FALSE;
    try {
      CFile file(indexPath, CFile::modeRead | CFile::shareDenyWrite);
      CArchive ar(&file, CArchive::load);
      ar.m_strFileName = indexPath;
      bWhole = VlrReadIndex(ar, index);
      ar.Close();
    } catch (CException* e) {
      e->Delete();
      bWritable = FALSE;
      bWhole = TRUE;  // not read, so not known to be damaged
    }
    if (!bWhole) {
      report.bDamaged = TRUE;
      report.nEntriesRead = (int)index.GetCount();
      CString reason;
      bWritable = VlrKeepFile(indexPath, host, &report.strKeptPath, &reason);
      // The index is written anew with what was read, so that the next open finds it whole.
      bChanged = bWritable;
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
  CString name;
  if (keys.GetSize() > 0 && OwnsSharedSideFile(lpszDrawingPath, found, index)) name = found;
  // An index that leads nowhere, or to a file that is not there, may have lost the drawing's side
  // file: a file that holds its name and that no other drawing of that name claims is it.
  if (name.IsEmpty() || !CFile::GetStatus(name, status)) {
    const CString lost = FindLostSideFile(lpszDrawingPath, lpszFolder, index, host);
    if (!lost.IsEmpty()) {
      name = lost;
      report.bFoundAgain = TRUE;
    }
  }
  if (name.IsEmpty()) name = NewIndexName(lpszFolder, index, host);
  if (!name.IsEmpty() && (keys.GetSize() != 1 || found != name)) {
    for (int i = 0; i < keys.GetSize(); ++i) index.RemoveKey(keys[i]);
    index.SetAt(lpszDrawingPath, name);
    bChanged = TRUE;
  }
  // When the index cannot be written, the name serves this time all the same.
  if (bWritable && bChanged) VlrWriteFile(indexPath, host, [&index](CArchive& ar) { index.Serialize(ar); });
  if (pReport) *pReport = report;
  return name;
}

CString VlrSideFileName(LPCSTR lpszDrawingPath, BOOL bUseRedlineDir, LPCSTR lpszRedlineDir, CVlrHost& host,
                        VlrIndexReport* pReport) {
  if (bUseRedlineDir && lpszRedlineDir != nullptr && *lpszRedlineDir != '\0')
    return VlrSideFileFromIndex(lpszDrawingPath, lpszRedlineDir, host, pReport);
  return VlrSideFileBeside(lpszDrawingPath, host.HasLongFileNames(lpszDrawingPath));
}
