// Naming side files, the index of the annotation folder, and writing a file safely.
#include "VlrNaming.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Archive.h"
#include "Exception.h"
#include "File.h"
#include "KeyedHash.h"
#include "Map.h"
#include "Vlr.h"
#include "VlrIndexLock.h"

const char kVlrIndexName[] = "VLRFile.idx";

namespace {

// Where the file name begins, less one: Windows takes either separator, and a path can hold
// both ("C:\dir\sub/plan.tif"); -1 when there is none.
int LastSeparator(const CString& path) { return std::max(path.ReverseFind('\\'), path.ReverseFind('/')); }

// A path as Windows tells files apart: the case of its letters and the kind of its separators
// make no difference.
std::string PathKey(LPCSTR lpszPath) {
  std::string key(lpszPath != nullptr ? lpszPath : "");
  for (char& c : key) c = c == '/' ? '\\' : (char)std::toupper(static_cast<unsigned char>(c));
  return key;
}

// Ends a side file of the annotation folder: the record of its drawing's whole path follows.
const char kPathTag[4] = {'V', 'V', 'X', 'P'};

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

int VlrStoredObjectCount(LPCSTR lpszSidePath) {
  CVlr set;
  set.m_strDrawingPath = VlrStoredDrawingName(lpszSidePath);
  if (set.m_strDrawingPath.IsEmpty()) return -1;
  if (!set.ReadSideFile(lpszSidePath)) return -1;
  return set.m_bPresent ? set.m_nObjectsRead : -1;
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

// The side files this program has named, by PathKey, for as long as it runs. A new drawing's side
// file has no file until its first save, and its name is kept only by the index; when the index
// cannot be written, nothing but this set keeps the system (which gives a unique name back once
// its empty file is gone) from naming the same side file for the next new drawing, whose save
// would then replace the first one's annotations. Kept for the process's life, not until the
// save: the save may fail, and a name is no longer wanted only when no drawing holds it, which
// this file cannot know. A name the index keeps is never offered again anyway, so with a sound
// index the names are the ones the system gives.
std::unordered_set<std::string, CKeyedHasher>& NamesHandedOut() {
  static std::unordered_set<std::string, CKeyedHasher> names;
  return names;
}

// A side-file name of the annotation folder that no file has, no drawing of the index uses and
// this program has not named before. The unique names the system makes are held until one is
// chosen: a name given back at once may be given again by the next request. The name is held on
// the disk by its empty file, made only when no file of that name is there (*pbReserved), so
// that no other copy of the program can be given it, whatever index that copy read; a name
// whose file cannot be made for another reason is given all the same, unheld, as the save will
// tell.
CString NewIndexName(LPCSTR lpszFolder, const CMapStringToString& index, CVlrHost& host, BOOL* pbReserved) {
  CStringArray held;
  CString chosen;
  *pbReserved = FALSE;
  for (int attempt = 0; attempt < 64 && chosen.IsEmpty(); ++attempt) {
    const CString unique = host.GetUniqueFileName(lpszFolder, "VLR");
    if (unique.IsEmpty()) break;
    held.Add(unique);
    const CString name = WithVlrExtension(unique);
    CFileStatus status;
    bool taken = CFile::GetStatus(name, status) != FALSE || NamesHandedOut().count(PathKey(name)) != 0;
    POSITION pos = index.GetStartPosition();
    while (pos != nullptr && !taken) {
      CString key, value;
      index.GetNextAssoc(pos, key, value);
      taken = value.CompareNoCase(name) == 0;
    }
    if (taken) continue;
    BOOL bExists = FALSE;
    *pbReserved = VlrCreateNewFile(name, &bExists, nullptr);
    if (!bExists) chosen = name;  // made just now by another copy, else ours
  }
  for (int i = 0; i < held.GetSize(); ++i) RemoveQuietly(held[i]);
  if (!chosen.IsEmpty()) NamesHandedOut().insert(PathKey(chosen));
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
    if (value.CompareNoCase(side) == 0 && !VlrSamePath(key, lpszDrawingPath)) sharers.Add(key);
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
  return VlrSamePath(owner, lpszDrawingPath);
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

BOOL VlrSamePath(LPCSTR lpszA, LPCSTR lpszB) { return PathKey(lpszA) == PathKey(lpszB); }

void VlrStoreDrawingPath(CArchive& ar, LPCSTR lpszDrawingPath) {
  const CString path(lpszDrawingPath);
  const DWORD nLength = (DWORD)path.GetLength();
  // The string's length field takes as many bytes as the framework gives it.
  const DWORD nField = nLength < 255 ? 1 : nLength < 0xFFFE ? 3 : 7;
  ar.Write(kPathTag, sizeof kPathTag);
  ar << path;
  ar << (DWORD)(sizeof kPathTag + nField + nLength);
}

CString VlrRecordedDrawingPath(LPCSTR lpszSidePath) {
  // No path the system takes is longer; a longer record is no record of ours.
  const DWORD kMaxRecord = sizeof kPathTag + 3 + 32767;
  CString path;
  try {
    CFile file(lpszSidePath, CFile::modeRead | CFile::shareDenyWrite);
    const DWORD nFile = file.GetLength();
    BYTE tail[4];
    if (nFile < sizeof kVlrMagic + 1 + sizeof kPathTag + 1 + sizeof tail) return CString();
    file.Seek((LONG)(nFile - sizeof tail), CFile::begin);
    if (file.Read(tail, sizeof tail) != sizeof tail) return CString();
    const DWORD nRecord = tail[0] | (DWORD)tail[1] << 8 | (DWORD)tail[2] << 16 | (DWORD)tail[3] << 24;
    // The record follows at least the magic and the drawing name's length.
    if (nRecord < sizeof kPathTag + 1 || nRecord > kMaxRecord || nRecord > nFile - sizeof tail - sizeof kVlrMagic - 1)
      return CString();
    std::vector<BYTE> record(nRecord);
    file.Seek((LONG)(nFile - sizeof tail - nRecord), CFile::begin);
    if (file.Read(record.data(), nRecord) != nRecord) return CString();
    if (std::memcmp(record.data(), kPathTag, sizeof kPathTag) != 0) return CString();
    DWORD at = sizeof kPathTag;
    DWORD nLength = record[at++];
    if (nLength == 0xFF) {
      if (at + 2 > nRecord) return CString();
      nLength = record[at] | (DWORD)record[at + 1] << 8;
      at += 2;
      if (nLength >= 0xFFFE) return CString();
    }
    if (at + nLength != nRecord) return CString();
    path = CString(reinterpret_cast<const char*>(record.data() + at), (int)nLength);
  } catch (CException* e) {
    e->Delete();
    return CString();
  }
  // The record is the file's own only when it names the drawing that the file's head names.
  if (!IsFileName(path) || VlrDrawingName(path).CompareNoCase(VlrStoredDrawingName(lpszSidePath)) != 0)
    return CString();
  return path;
}

namespace {

// The annotation folder's index as it was read: its entries; whether it may be written (not when
// it is there but could not be opened, or was damaged and could not be copied aside); whether it
// is to be written (a damaged one is written anew with what was read).
struct IndexFile {
  CString path;
  CMapStringToString entries;
  BOOL bWritable = TRUE;
  BOOL bChanged = FALSE;
};

// Reads the index as it is; FALSE when it is there and was not read whole (damaged).
BOOL ReadIndexFile(LPCSTR lpszFolder, IndexFile& index) {
  index.path = CString(lpszFolder) + kVlrIndexName;
  CFileStatus status;
  if (!CFile::GetStatus(index.path, status)) return TRUE;
  BOOL bWhole = FALSE;
  try {
    CFile file(index.path, CFile::modeRead | CFile::shareDenyWrite);
    CArchive ar(&file, CArchive::load);
    ar.m_strFileName = index.path;
    bWhole = VlrReadIndex(ar, index.entries);
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    index.bWritable = FALSE;
    bWhole = TRUE;  // not read, so not known to be damaged
  }
  return bWhole;
}

// Reads the index to change it, under the folder's lock: a damaged one is copied aside first.
void LoadIndex(LPCSTR lpszFolder, CVlrHost& host, IndexFile& index, VlrIndexReport& report) {
  if (ReadIndexFile(lpszFolder, index)) return;
  report.bDamaged = TRUE;
  report.nEntriesRead = (int)index.entries.GetCount();
  CString reason;
  index.bWritable = VlrKeepFile(index.path, host, &report.strKeptPath, &reason);
  // The index is written anew with what was read, so that the next open finds it whole.
  index.bChanged = index.bWritable;
}

// Writes the index's entries; FALSE with the reason when it could not be written, or may not be.
BOOL WriteIndex(IndexFile& index, CVlrHost& host, const VlrIndexReport& report, CString& reason) {
  if (!index.bWritable) {
    reason = report.bDamaged ? "The index is damaged and could not be copied aside, so it is left as it is."
                             : "The index could not be opened, so it is left as it is.";
    return FALSE;
  }
  // A copy that only looks reads the index without the lock, and on Windows a file open for
  // reading cannot be replaced: such a read takes milliseconds, so the write is tried again a
  // few times before it counts as failed.
  for (int nTry = 0;; ++nTry) {
    reason.Empty();
    if (VlrWriteFile(index.path, host, [&index](CArchive& ar) { index.entries.Serialize(ar); }, &reason))
      return TRUE;
    if (nTry == 9 || VlrIsReadOnly(index.path)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (reason.IsEmpty()) reason = "The index could not be written.";
  return FALSE;
}

// Makes the drawing's one entry name the side file, whatever spellings of its path there were.
void SetEntry(IndexFile& index, LPCSTR lpszDrawingPath, LPCSTR lpszSidePath, const CStringArray& keys) {
  for (int i = 0; i < keys.GetSize(); ++i) index.entries.RemoveKey(keys[i]);
  index.entries.SetAt(lpszDrawingPath, lpszSidePath);
  index.bChanged = TRUE;
}

// The index's keys that name the drawing (an index written by hand or by an older program may
// hold it in more than one spelling); found gets the side file of the last.
void EntriesOf(LPCSTR lpszDrawingPath, const CMapStringToString& index, CStringArray& keys, CString& found) {
  POSITION pos = index.GetStartPosition();
  while (pos != nullptr) {
    CString key, value;
    index.GetNextAssoc(pos, key, value);
    if (!VlrSamePath(key, lpszDrawingPath)) continue;
    keys.Add(key);
    found = value;
  }
}

// How side files that may be the drawing's by its file name alone are offered: not at all (a
// shell thumbnail's look, an open of a drawing the index leads elsewhere), to the user, or with
// the answer the user gave before (taken: the file taken on a yes; empty for no to all).
// kDefer asks nothing and says (bNeeded) that a question is to be asked, before anything is
// taken or named.
struct Offer {
  enum Kind { kNone, kDefer, kAsk, kReplay } kind;
  CString taken;
  bool bNeeded;
};

// A side file whose drawing the index may have lost.
struct Suspect {
  CString file;
  CString recorded;   // the drawing path the file records; empty when it records none
  bool bNamed;        // an index entry names the file: one whose drawing is not there
  CString key;        // that entry
};

// Puts the side files that may be the drawing's in the order they are offered, best evidence
// first: one that records the drawing's path; one that an entry of the drawing's own folder
// named (a path damaged in the index); one saved since the drawing was last written (annotations
// are made on the drawing as it is); the rest. Of equal evidence the one saved last comes first.
// A same-named drawing's file that records no path is at best of the third kind, never above a
// file that records this drawing.
void OrderByEvidence(LPCSTR lpszDrawingPath, std::vector<const Suspect*>& suspects) {
  CFileStatus status;
  const time_t tDrawing = CFile::GetStatus(lpszDrawingPath, status) ? status.m_mtime : 0;
  struct Ranked {
    const Suspect* suspect;
    int nRank;
    time_t tSaved;
  };
  std::vector<Ranked> ranked;
  for (const Suspect* suspect : suspects) {
    const time_t tSaved = CFile::GetStatus(suspect->file, status) ? status.m_mtime : 0;
    int nRank = 3;
    if (!suspect->recorded.IsEmpty() && VlrSamePath(suspect->recorded, lpszDrawingPath))
      nRank = 0;
    else if (suspect->bNamed)
      nRank = 1;
    else if (tDrawing != 0 && tSaved >= tDrawing)
      nRank = 2;
    ranked.push_back(Ranked{suspect, nRank, tSaved});
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    return a.nRank != b.nRank ? a.nRank < b.nRank : a.tSaved > b.tSaved;
  });
  for (size_t i = 0; i < ranked.size(); ++i) suspects[i] = ranked[i].suspect;
}

// The side file of the annotation folder that is the drawing's though the index does not lead to
// it. Looked for only where the index shows a loss, so that a sound index costs the folder's
// listing and no file read: side files that no entry names, and the side files of entries of the
// drawing's own folder whose drawing is not there (a path damaged in the index). The side files
// among them that record another drawing's path go back to that drawing in the index (bChanged).
// One that records this drawing's path is taken; one that holds only its file name, or several
// that record its path, are offered one by one as offer says. Empty when none is taken.
CString FindLostSideFile(LPCSTR lpszDrawingPath, LPCSTR lpszFolder, CMapStringToString& index, CVlrHost& host,
                         Offer& offer, VlrIndexReport& report, BOOL& bChanged) {
  const CString drawingFolder = FolderOf(lpszDrawingPath);
  std::unordered_set<std::string, CKeyedHasher> claimed;
  std::vector<Suspect> suspects;
  CFileStatus status;
  POSITION pos = index.GetStartPosition();
  while (pos != nullptr) {
    CString key, value;
    index.GetNextAssoc(pos, key, value);
    if (VlrSamePath(key, lpszDrawingPath)) continue;
    claimed.insert(PathKey(value));
    if (!drawingFolder.IsEmpty() && VlrSamePath(FolderOf(key), drawingFolder) && !CFile::GetStatus(key, status) &&
        CFile::GetStatus(value, status))
      suspects.push_back(Suspect{value, CString(), true, key});
  }
  CStringArray files;
  host.FindSideFiles(lpszFolder, files);
  for (int i = 0; i < files.GetSize(); ++i) {
    if (claimed.count(PathKey(files[i])) == 0) suspects.push_back(Suspect{files[i], CString(), false, CString()});
  }
  if (suspects.empty()) return CString();

  // By PathKey: the drawings the index leads somewhere, and how many unnamed files record each.
  std::unordered_set<std::string, CKeyedHasher> entered;
  std::unordered_map<std::string, int, CKeyedHasher> recordedBy;
  pos = index.GetStartPosition();
  while (pos != nullptr) {
    CString key, value;
    index.GetNextAssoc(pos, key, value);
    entered.insert(PathKey(key));
  }
  for (Suspect& suspect : suspects) {
    suspect.recorded = VlrRecordedDrawingPath(suspect.file);
    if (!suspect.bNamed && !suspect.recorded.IsEmpty()) ++recordedBy[PathKey(suspect.recorded)];
  }
  std::vector<const Suspect*> exact, offered;
  const CString name = VlrDrawingName(lpszDrawingPath);
  for (const Suspect& suspect : suspects) {
    if (suspect.recorded.IsEmpty()) {
      if (VlrStoredDrawingName(suspect.file).CompareNoCase(name) == 0) offered.push_back(&suspect);
      continue;
    }
    if (VlrSamePath(suspect.recorded, lpszDrawingPath)) {
      exact.push_back(&suspect);
      continue;
    }
    // Another drawing's side file that nothing names: its own again, unless the index already
    // leads that drawing elsewhere or another such file records the same drawing.
    const std::string recorded = PathKey(suspect.recorded);
    if (suspect.bNamed || entered.count(recorded) != 0 || recordedBy[recorded] != 1) continue;
    index.SetAt(suspect.recorded, suspect.file);
    bChanged = TRUE;
  }

  const Suspect* taken = nullptr;
  if (!exact.empty()) {
    // Several record the drawing's path when copies of the program saved it while none could
    // write the index: the one saved last is taken, and the set takes in the others' annotations
    // (VlrIndexReport::others).
    OrderByEvidence(lpszDrawingPath, exact);
    taken = exact[0];
    report.bFoundAgain = TRUE;
  } else if (offer.kind != Offer::kNone) {
    std::vector<const Suspect*> asked = offered;
    OrderByEvidence(lpszDrawingPath, asked);
    const int nAsked = (int)asked.size();
    if (offer.kind == Offer::kDefer && nAsked > 0) {
      offer.bNeeded = true;
      return CString();
    }
    for (int i = 0; i < nAsked && taken == nullptr; ++i) {
      const BOOL bYes = offer.kind == Offer::kAsk
                            ? host.AskTakeSideFile(lpszDrawingPath, asked[i]->file, asked[i]->recorded, i + 1, nAsked)
                            : VlrSamePath(asked[i]->file, offer.taken);
      if (bYes) taken = asked[i];
    }
    if (taken != nullptr && offer.kind == Offer::kAsk) offer.taken = taken->file;
    if (taken == nullptr) {
      report.nCandidates = nAsked;
      for (const Suspect* suspect : asked) {
        if (!report.strCandidates.IsEmpty()) report.strCandidates += "\n";
        report.strCandidates += suspect->file;
      }
      return CString();
    }
  }
  if (taken == nullptr) return CString();
  // An entry whose drawing is not there named the file: its path was damaged.
  if (taken->bNamed) {
    index.RemoveKey(taken->key);
    bChanged = TRUE;
  }
  return taken->file;
}

}  // namespace

namespace {

// The side files of the folder that record the drawing's path and that no entry of the index
// names, other than side: a copy of the program saved the drawing's annotations there while it
// could not write the index, and another copy entered the drawing with a side file of its own.
// Their annotations are the drawing's too; the set takes them in (VlrIndexReport::others). Only
// files that no entry names are read, so that a folder without such files costs its listing.
void FindOtherSideFiles(LPCSTR lpszDrawingPath, LPCSTR lpszFolder, const CMapStringToString& index,
                        const CString& side, CVlrHost& host, std::vector<CString>& others) {
  std::unordered_set<std::string, CKeyedHasher> claimed;
  POSITION pos = index.GetStartPosition();
  while (pos != nullptr) {
    CString key, value;
    index.GetNextAssoc(pos, key, value);
    claimed.insert(PathKey(value));
  }
  CStringArray files;
  host.FindSideFiles(lpszFolder, files);
  for (int i = 0; i < files.GetSize(); ++i) {
    if (claimed.count(PathKey(files[i])) != 0 || VlrSamePath(files[i], side)) continue;
    const CString recorded = VlrRecordedDrawingPath(files[i]);
    if (!recorded.IsEmpty() && VlrSamePath(recorded, lpszDrawingPath)) others.push_back(files[i]);
  }
}

// The drawing's side file by the index as read, which this changes as the drawing needs
// (index.bChanged). A drawing the index does not lead to a side file of its own gets a new name
// only with bNewName (*pbReserved says whether its empty file was made); without, the name is
// empty and the index marked changed. Empty, with nothing named, when a question is deferred.
CString NameThroughIndex(LPCSTR lpszDrawingPath, LPCSTR lpszFolder, IndexFile& index, CVlrHost& host, Offer& offer,
                         BOOL bNewName, VlrIndexReport& report, BOOL* pbReserved) {
  *pbReserved = FALSE;
  CStringArray keys;  // this drawing's entries
  CString found;
  EntriesOf(lpszDrawingPath, index.entries, keys, found);
  CString name;
  if (keys.GetSize() > 0 && OwnsSharedSideFile(lpszDrawingPath, found, index.entries)) name = found;
  // An entry leading to a side file that records another drawing's path was damaged: the file is
  // that drawing's, which finds it again by its path once no entry names it.
  if (!name.IsEmpty()) {
    const CString recorded = VlrRecordedDrawingPath(name);
    if (!recorded.IsEmpty() && !VlrSamePath(recorded, lpszDrawingPath)) name.Empty();
  }
  CFileStatus status;
  // A drawing with an entry whose side file is not there (most often one never saved) was offered
  // what its name alone matched when it got the entry: it is not asked again at every open.
  if (name.IsEmpty() || !CFile::GetStatus(name, status)) {
    Offer none{Offer::kNone, CString(), false};
    const CString lost = FindLostSideFile(lpszDrawingPath, lpszFolder, index.entries, host,
                                          keys.GetSize() == 0 ? offer : none, report, index.bChanged);
    if (offer.bNeeded) return CString();
    if (!lost.IsEmpty()) name = lost;
  }
  if (name.IsEmpty()) {
    if (!bNewName) {
      index.bChanged = TRUE;
      return CString();
    }
    name = NewIndexName(lpszFolder, index.entries, host, pbReserved);
  }
  if (!name.IsEmpty() && (keys.GetSize() != 1 || found != name)) SetEntry(index, lpszDrawingPath, name, keys);
  return name;
}

// How a take of the folder's lock went: the span it could wait (less than a copy waits alone
// where the files of a list share one), and why it failed.
struct LockAttempt {
  int nWaitMs = CVlrIndexLock::kWaitMs;
  long nOsError = 0;
  BOOL bStopped = FALSE;
};

// The folder's lock, the steps of a wait for it going through the host, which lets the user see
// and stop it.
BOOL TakeLock(CVlrIndexLock& lock, LPCSTR lpszFolder, CVlrHost& host, LockAttempt& attempt) {
  const CString lockPath = CString(lpszFolder) + kVlrLockName;
  bool bWaited = false;
  attempt.nWaitMs = host.IndexLockWaitMs(CVlrIndexLock::kWaitMs);
  const BOOL bHad = lock.Take(lpszFolder, &attempt.nOsError, attempt.nWaitMs, [&](int nWaitedMs, int nStepMs) {
    bWaited = true;
    return host.WaitForIndexLock(lockPath, nWaitedMs, nStepMs) != FALSE;
  });
  if (bWaited) host.EndIndexLockWait();
  attempt.bStopped = lock.WasStopped();
  return bHad;
}

// Why the folder's lock was not had, as the user is shown it. Who holds a file open is not
// known: another copy of this program most often, but any program may. Where the files opened
// together share one wait, a file whose turn came after that wait was over did not wait itself:
// it says so, and which drawing the wait was for.
CString LockFailure(LPCSTR lpszFolder, const LockAttempt& attempt, CVlrHost& host) {
  const CString lockPath = CString(lpszFolder) + kVlrLockName;
  const int nSpan = CVlrIndexLock::kWaitMs / 1000;
  CString text;
  if (attempt.bStopped) {
    text = "its lock file " + lockPath + " was in use by another process, and the wait for it was stopped.";
  } else if (attempt.nOsError != 0) {
    text = "its lock file " + lockPath + " could not be opened: " + host.SystemErrorText(attempt.nOsError);
  } else if (attempt.nWaitMs >= CVlrIndexLock::kWaitMs) {
    text.Format("its lock file %s was in use (held open by another process) for all of %d seconds.",
                static_cast<LPCSTR>(lockPath), nSpan);
  } else {
    const CString waitedAt = host.IndexLockWaitedAt();
    const CString at = waitedAt.IsEmpty() ? CString() : " (at " + waitedAt + ")";
    if (attempt.nWaitMs <= 0) {
      text.Format("its lock file %s was in use (held open by another process). The files opened together wait for "
                  "it once, for at most %d seconds, and that wait%s was over, so the lock file was tried once.",
                  static_cast<LPCSTR>(lockPath), nSpan, static_cast<LPCSTR>(at));
    } else {
      text.Format("its lock file %s was in use (held open by another process) for the rest of the %d seconds that "
                  "the files opened together wait for it once; that wait began earlier%s.",
                  static_cast<LPCSTR>(lockPath), nSpan, static_cast<LPCSTR>(at));
    }
  }
  return text;
}

}  // namespace

CString VlrSideFileFromIndex(LPCSTR lpszDrawingPath, LPCSTR lpszFolder, CVlrHost& host, VlrIndexReport* pReport,
                             BOOL bLookOnly, BOOL bDeferQuestion) {
  VlrIndexReport report;
  IndexFile first, again;  // the index as read first, and after a question
  CVlrIndexLock lock;
  LockAttempt attempt;
  Offer offer{bLookOnly ? Offer::kNone : Offer::kDefer, CString(), false};
  BOOL bReserved = FALSE;
  // A look that changes nothing takes no lock: a shell thumbnail, and a drawing whose side file
  // the index names, sound, as it is (the writers of the index replace it whole, so a read sees
  // one index or the other). Anything else is done again under the lock.
  {
    IndexFile look;
    const BOOL bWhole = ReadIndexFile(lpszFolder, look);
    VlrIndexReport unused;
    Offer quiet{bLookOnly ? Offer::kNone : Offer::kDefer, CString(), false};
    const CString name = NameThroughIndex(lpszDrawingPath, lpszFolder, look, host, quiet, FALSE, unused, &bReserved);
    if (bLookOnly) {
      // A shell thumbnail: nothing asked, taken, named or told; the first real open does that.
      if (pReport) *pReport = VlrIndexReport();
      return name;
    }
    if (bWhole && look.bWritable && !look.bChanged && !quiet.bNeeded && !name.IsEmpty() && !unused.bFoundAgain) {
      if (pReport) {
        *pReport = VlrIndexReport();
        FindOtherSideFiles(lpszDrawingPath, lpszFolder, look.entries, name, host, pReport->others);
      }
      return name;
    }
  }
  TakeLock(lock, lpszFolder, host, attempt);
  // Read, changed and written back while the lock is held, so that the entries other copies of
  // the program wrote are kept and no two copies choose one new name.
  auto readToChange = [&](IndexFile& fresh, VlrIndexReport& told) {
    if (lock.IsHeld()) {
      LoadIndex(lpszFolder, host, fresh, told);
    } else {
      // Not written without the lock; a new name is still held by its file, and the set's save
      // tries the index again.
      told.bDamaged = !ReadIndexFile(lpszFolder, fresh);
      told.nEntriesRead = told.bDamaged ? (int)fresh.entries.GetCount() : 0;
      fresh.bWritable = FALSE;
    }
  };
  readToChange(first, report);
  IndexFile* index = &first;
  CString name = NameThroughIndex(lpszDrawingPath, lpszFolder, *index, host, offer, TRUE, report, &bReserved);
  if (offer.bNeeded) {
    // A question for the user, who may take long: it is asked with the lock let go. What was
    // mended meanwhile (a damaged index written anew, side files given back) is kept first.
    if (lock.IsHeld() && index->bChanged) WriteIndex(*index, host, report, report.strIndexError);
    if (bDeferQuestion) {
      report.bQuestionDeferred = TRUE;
      if (pReport) *pReport = report;
      return CString();
    }
    const VlrIndexReport before = report;
    lock.Release();
    IndexFile asked;
    ReadIndexFile(lpszFolder, asked);
    offer = Offer{Offer::kAsk, CString(), false};
    VlrIndexReport unused;
    NameThroughIndex(lpszDrawingPath, lpszFolder, asked, host, offer, FALSE, unused, &bReserved);
    // Then as before from the index as it is now, with the user's answer.
    offer.kind = Offer::kReplay;
    // A wait the user stopped once is not begun again for the same open.
    if (!attempt.bStopped) TakeLock(lock, lpszFolder, host, attempt);
    index = &again;
    report = VlrIndexReport();
    readToChange(*index, report);
    name = NameThroughIndex(lpszDrawingPath, lpszFolder, *index, host, offer, TRUE, report, &bReserved);
    // Another copy entered the drawing while the question stood: the file the user took is then
    // one of the drawing's others, taken in as they are.
    if (!offer.taken.IsEmpty() && !name.IsEmpty() && !VlrSamePath(offer.taken, name))
      report.others.push_back(offer.taken);
    if (before.bDamaged && !report.bDamaged) {
      report.bDamaged = TRUE;
      report.strKeptPath = before.strKeptPath;
      report.nEntriesRead = before.nEntriesRead;
    }
  }
  // An index that does not keep the drawing's side file is told, and the set's save tries again.
  // An index that needs no change needs no lock either: a folder the user may only read serves.
  BOOL bWritten = FALSE;
  if (index->bChanged && !lock.IsHeld())
    report.strIndexError = LockFailure(lpszFolder, attempt, host);
  else if (index->bChanged)
    bWritten = WriteIndex(*index, host, report, report.strIndexError);
  // Once the index holds the new name, it holds it for every copy that reads the index under the
  // lock: its empty file goes, and a drawing that is only viewed leaves none behind.
  if (bReserved && bWritten) {
    RemoveQuietly(name);
    bReserved = FALSE;
  }
  report.bNameReserved = bReserved;
  if (!name.IsEmpty()) FindOtherSideFiles(lpszDrawingPath, lpszFolder, index->entries, name, host, report.others);
  if (pReport) *pReport = report;
  return name;
}

BOOL VlrRecordIndexEntry(LPCSTR lpszDrawingPath, LPCSTR lpszFolder, LPCSTR lpszSidePath, CVlrHost& host,
                         CString* pReason, CString* pEntered) {
  if (pEntered) pEntered->Empty();
  CVlrIndexLock lock;
  LockAttempt attempt;
  if (!TakeLock(lock, lpszFolder, host, attempt)) {
    if (pReason) *pReason = LockFailure(lpszFolder, attempt, host);
    return FALSE;
  }
  VlrIndexReport report;
  IndexFile index;
  LoadIndex(lpszFolder, host, index, report);
  CStringArray keys;
  CString found;
  EntriesOf(lpszDrawingPath, index.entries, keys, found);
  // Another copy of the program entered the drawing since this one named its side file: the side
  // file it entered is the drawing's, unless the entry is one the drawing would not follow either.
  const CString entered = keys.GetSize() > 0 && !VlrSamePath(found, lpszSidePath) &&
                                  OwnsSharedSideFile(lpszDrawingPath, found, index.entries)
                              ? found
                              : CString();
  const CString recorded = entered.IsEmpty() ? CString() : VlrRecordedDrawingPath(entered);
  CString reason;
  if (!entered.IsEmpty() && (recorded.IsEmpty() || VlrSamePath(recorded, lpszDrawingPath))) {
    if (pEntered) *pEntered = entered;
    // A damaged index read meanwhile is written anew all the same; the drawing's entry stands.
    if (index.bChanged) WriteIndex(index, host, report, reason);
    return TRUE;
  }
  SetEntry(index, lpszDrawingPath, lpszSidePath, keys);
  if (WriteIndex(index, host, report, reason)) return TRUE;
  if (pReason) *pReason = reason;
  return FALSE;
}

CString VlrSideFileName(LPCSTR lpszDrawingPath, BOOL bUseRedlineDir, LPCSTR lpszRedlineDir, CVlrHost& host,
                        VlrIndexReport* pReport, BOOL bLookOnly, BOOL bDeferQuestion) {
  if (bUseRedlineDir && lpszRedlineDir != nullptr && *lpszRedlineDir != '\0')
    return VlrSideFileFromIndex(lpszDrawingPath, lpszRedlineDir, host, pReport, bLookOnly, bDeferQuestion);
  return VlrSideFileBeside(lpszDrawingPath, host.HasLongFileNames(lpszDrawingPath));
}
