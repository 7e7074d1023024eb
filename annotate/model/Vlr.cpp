// The annotation set: its layers and objects, the side file's layout, loading and saving.
#include "Vlr.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "AnnLayer.h"
#include "AnnObj.h"
#include "Archive.h"
#include "Exception.h"
#include "File.h"
#include "KeyedHash.h"
#include "MemFile.h"
#include "VlrIndexLock.h"
#include "VlrNaming.h"

IMPLEMENT_SERIAL(CVlr, CObject, 1)

const char kVlrMagic[5] = {'V', 'V', 'X', '3', '\0'};

namespace {
CVlrHost* g_pHost = nullptr;

// An object's or a layer's stored bytes, as a side file holds them when it is the first object of
// its class in the file: what two copies of the program have in common about it. Taken for every
// object of both copies at a merge: the archive's buffer is kept to what the allocator hands out
// from its per-thread cache, not the 4 KB a file's archive clears and takes from its bins each
// time (a quarter of a merge's time went there).
std::string StoredBytes(CObject* pObj) {
  CMemFile file;
  CArchive ar(&file, CArchive::store, 512);
  ar.WriteObject(pObj);
  ar.Close();
  std::string bytes(file.GetLength(), '\0');
  file.SeekToBegin();
  if (!bytes.empty()) file.Read(&bytes[0], (UINT)bytes.size());
  return bytes;
}

}  // namespace

VlrFileStamp VlrStampFile(LPCSTR lpszPath) {
  VlrFileStamp stamp;
  CFileStatus status;
  if (lpszPath == nullptr || *lpszPath == '\0' || !CFile::GetStatus(lpszPath, status)) return stamp;
  // FNV-1a: no defence against a made collision is needed, the stamp only tells whether a file
  // changed.
  uint64_t nHash = 14695981039346656037ull;
  try {
    CFile file(lpszPath, CFile::modeRead | CFile::shareDenyWrite);
    BYTE buffer[16384];
    for (;;) {
      const UINT n = file.Read(buffer, sizeof buffer);
      if (n == 0) break;
      for (UINT i = 0; i < n; ++i) nHash = (nHash ^ buffer[i]) * 1099511628211ull;
    }
  } catch (CException* e) {
    e->Delete();
    return stamp;
  }
  stamp.bThere = TRUE;
  stamp.nSize = status.m_size;
  stamp.tWritten = status.m_mtime;
  stamp.nHash = nHash;
  return stamp;
}

BOOL CVlrHost::WaitForIndexLock(LPCSTR /*lpszLockPath*/, int /*nWaitedMs*/, int nStepMs) {
  std::this_thread::sleep_for(std::chrono::milliseconds(nStepMs));
  return TRUE;
}

void SetVlrHost(CVlrHost* pHost) { g_pHost = pHost; }
CVlrHost* GetVlrHost() { return g_pHost; }

CVlr::CVlr() = default;

CVlr::CVlr(LPCSTR lpszDrawingPath, BOOL bUseRedlineDir, LPCSTR lpszRedlineDir, BOOL bLookOnly, BOOL bDeferQuestion)
    : m_strDrawingPath(lpszDrawingPath) {
  if (g_pHost == nullptr) return;
  m_strAnnotationPath = VlrSideFileName(lpszDrawingPath, bUseRedlineDir, lpszRedlineDir, *g_pHost, &m_index,
                                        bLookOnly, bDeferQuestion);
  if (bUseRedlineDir && lpszRedlineDir != nullptr && *lpszRedlineDir != '\0') {
    m_strIndexFolder = lpszRedlineDir;
    m_bIndexPending = !m_index.strIndexError.IsEmpty();
  }
}

CVlr::~CVlr() {
  DeleteContents();
  // No other copy of the program is given a name its file holds and the index does not name, so
  // the empty file is this set's alone to give back.
  CFileStatus status;
  if (m_index.bNameReserved && CFile::GetStatus(m_strAnnotationPath, status) && status.m_size == 0) {
    try {
      CFile::Remove(m_strAnnotationPath);
    } catch (CException* e) {
      e->Delete();
    }
  }
}

void CVlr::DeleteContents() {
  POSITION pos = m_layers.GetStartPosition();
  while (pos != nullptr) {
    WORD nId;
    CObject* pLayer;
    m_layers.GetNextAssoc(pos, nId, pLayer);
    delete pLayer;
  }
  m_layers.RemoveAll();
  pos = m_objects.GetHeadPosition();
  while (pos != nullptr) delete m_objects.GetNext(pos);
  m_objects.RemoveAll();
  m_pSelected = nullptr;
}

CAnnLayer* CVlr::GetLayer(WORD nId) const {
  CObject* pLayer = nullptr;
  return m_layers.Lookup(nId, pLayer) ? static_cast<CAnnLayer*>(pLayer) : nullptr;
}

WORD CVlr::GetFreeLayerId(WORD nFrom) const {
  for (WORD nId = nFrom; nId < 0xFFFF; ++nId) {
    if (GetLayer(nId) == nullptr) return nId;
  }
  return 0xFFFF;
}

void CVlr::SetLayer(WORD nId, CAnnLayer* pLayer) {
  CAnnLayer* pOld = GetLayer(nId);
  if (pOld == pLayer) return;
  delete pOld;
  m_layers.SetAt(nId, pLayer);
}

void CVlr::EnsureLayer() {
  if (!m_layers.IsEmpty()) return;
  const WORD nId = GetFreeLayerId();
  SetLayer(nId, new CAnnLayer("0", 0x000000FF, 1));
  m_nCurrentLayer = nId;
}

void CVlr::Add(CAnnObj* pObj) {
  m_objects.AddTail(pObj);
  SetModified();
}

CAnnObj* CVlr::HitTest(const CTGraph& graph, int x, int y) const {
  POSITION pos = m_objects.GetHeadPosition();
  while (pos != nullptr) {
    CAnnObj* pObj = static_cast<CAnnObj*>(m_objects.GetNext(pos));
    if (pObj->HitTest(*this, graph, x, y)) return pObj;
  }
  return nullptr;
}

void CVlr::Remove(CAnnObj* pObj) {
  POSITION pos = m_objects.Find(pObj);
  if (pos == nullptr) return;
  m_objects.RemoveAt(pos);
  if (m_pSelected == pObj) m_pSelected = nullptr;
  delete pObj;
  SetModified();
}

void CVlr::DeleteSelected() {
  Remove(m_pSelected);
  m_pSelected = nullptr;
  SetModified();
}

int CVlr::CountOnLayer(WORD nId) const {
  int nCount = 0;
  POSITION pos = m_objects.GetHeadPosition();
  while (pos != nullptr) {
    if (static_cast<const CAnnObj*>(m_objects.GetNext(pos))->m_nLayerId == nId) ++nCount;
  }
  return nCount;
}

void CVlr::DeleteLayerObjects(WORD nId) {
  POSITION pos = m_objects.GetHeadPosition();
  while (pos != nullptr) {
    POSITION here = pos;
    CAnnObj* pObj = static_cast<CAnnObj*>(m_objects.GetNext(pos));
    if (pObj->m_nLayerId != nId) continue;
    m_objects.RemoveAt(here);
    if (m_pSelected == pObj) m_pSelected = nullptr;
    delete pObj;
  }
  SetModified();
}

BOOL CVlr::Load() {
  CFileStatus status;
  m_bKeepSideFile = FALSE;
  m_nObjectsRead = 0;
  m_bOutOfReach = !m_strAnnotationPath.IsEmpty() && g_pHost != nullptr && !g_pHost->CanReachPath(m_strAnnotationPath);
  if (!m_bOutOfReach && !m_strAnnotationPath.IsEmpty() && g_pHost != nullptr)
    VlrRemoveStrayFiles(m_strAnnotationPath, VlrDrawingName(m_strDrawingPath), *g_pHost);
  if (!m_bOutOfReach && !m_strAnnotationPath.IsEmpty() && CFile::GetStatus(m_strAnnotationPath, status)) {
    m_bPresent = FALSE;
    // A damaged side file leaves the drawing with what was read before the damage; it still
    // opens.
    ReadSideFile(m_strAnnotationPath);
    // Annotations that were not read would be lost with the next save; an empty file holds none.
    m_bKeepSideFile = !m_bPresent && status.m_size > 0;
  }
  RememberSaved();
  m_savedStamp = m_bOutOfReach ? VlrFileStamp() : VlrStampFile(m_strAnnotationPath);
  m_others.clear();
  m_nOthersTaken = 0;
  // After the record of what the side file holds: what comes from the others is this set's
  // change, to be saved.
  if (!m_bOutOfReach) {
    for (const CString& other : m_index.others) TakeInOtherFile(other);
  }
  EnsureLayer();
  return m_bPresent;
}

BOOL CVlr::ReadSideFile(LPCSTR lpszPath) {
  try {
    CFile file(lpszPath, CFile::modeRead | CFile::shareDenyWrite);
    CArchive ar(&file, CArchive::load);
    ar.m_strFileName = lpszPath;
    Serialize(ar);
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

void CVlr::TakeInOtherFile(LPCSTR lpszPath) {
  if (g_pHost != nullptr && !g_pHost->CanReachPath(lpszPath)) return;
  CVlr theirs;
  theirs.m_strDrawingPath = m_strDrawingPath;
  const VlrFileStamp stamp = VlrStampFile(lpszPath);
  const bool bWhole = theirs.ReadSideFile(lpszPath) != FALSE;
  // A damaged file gives what was read before the damage; one of another drawing gives nothing.
  if (!theirs.m_bPresent && bWhole) return;
  m_nOthersTaken += TakeInOther(theirs);
  // One not read whole stays: what was not read is still in it, and the next open takes in what
  // this set does not hold then.
  if (bWhole) m_others.push_back(OtherFile{lpszPath, stamp});
}

int CVlr::TakeInOther(CVlr& theirs) {
  std::unordered_map<std::string, int, CKeyedHasher> held;
  POSITION pos = m_objects.GetHeadPosition();
  while (pos != nullptr) ++held[StoredBytes(m_objects.GetNext(pos))];
  std::map<WORD, WORD> layerOf;  // their layer id -> this set's
  int nTaken = 0;
  pos = theirs.m_objects.GetHeadPosition();
  while (pos != nullptr) {
    const POSITION here = pos;
    CAnnObj* pObj = static_cast<CAnnObj*>(theirs.m_objects.GetNext(pos));
    auto it = held.find(StoredBytes(pObj));
    if (it != held.end() && it->second > 0) {
      --it->second;
      continue;
    }
    const WORD nTheirId = pObj->m_nLayerId;
    auto mapped = layerOf.find(nTheirId);
    if (mapped == layerOf.end()) {
      WORD nId = nTheirId;
      CAnnLayer* pTheirs = theirs.GetLayer(nTheirId);
      CAnnLayer* pMine = GetLayer(nTheirId);
      if (pTheirs != nullptr && (pMine == nullptr || StoredBytes(pMine) != StoredBytes(pTheirs))) {
        if (pMine != nullptr) nId = GetFreeLayerId();
        theirs.m_layers.RemoveKey(nTheirId);
        SetLayer(nId, pTheirs);
      }
      mapped = layerOf.emplace(nTheirId, nId).first;
    }
    theirs.m_objects.RemoveAt(here);
    pObj->m_nLayerId = mapped->second;
    m_takenObjects.push_back(StoredBytes(pObj));
    m_objects.AddTail(pObj);
    ++nTaken;
  }
  if (nTaken > 0) SetModified();
  return nTaken;
}

BOOL CVlr::Save(BOOL bForce) {
  m_strSaveError.Empty();
  m_strIndexError.Empty();
  m_bReadOnly = FALSE;
  // A thumbnail's set of a drawing that has no side file yet: nothing to save to.
  if (g_pHost == nullptr || m_strAnnotationPath.IsEmpty()) return FALSE;
  if (!bForce) {
    if (!m_bModified) return FALSE;
    if (!g_pHost->AskSaveChanges(m_strDrawingPath)) return FALSE;
  }
  if (m_bOutOfReach) {
    m_strSaveError = "The path of the annotation file is longer than this program can use, or holds characters "
                     "outside the system's code page, so the file was neither read nor written.";
    return FALSE;
  }
  if (m_bIndexPending) EnterInIndex();
  CString reason;
  // The system lets an administrator replace a read-only file as any other: the mark is the
  // user's word that the file stays as it is.
  if (VlrIsReadOnly(m_strAnnotationPath)) {
    m_bReadOnly = TRUE;
    m_strSaveError = "The annotation file is read-only.";
    return FALSE;
  }
  m_nMergedObjects = 0;
  m_nMergedRemoved = 0;
  m_bMerged = FALSE;
  // Held from the look whether another copy saved until the file is written, so that no copy's
  // save comes between: the last one to write has taken in all the others wrote.
  CVlrIndexLock lock;
  const CString lockPath = VlrSideFileLockName(m_strAnnotationPath);
  long nOsError = 0;
  bool bWaited = false;
  const BOOL bHad = lock.TakeFile(lockPath, TRUE, &nOsError, CVlrIndexLock::kWaitMs, [&](int nWaitedMs, int nStepMs) {
    bWaited = true;
    return g_pHost->WaitForSideFileLock(m_strAnnotationPath, lockPath, nWaitedMs, nStepMs) != FALSE;
  });
  if (bWaited) g_pHost->EndIndexLockWait();
  // A lock file that cannot be made at all (no other process holding it) is a folder that takes
  // no new file: the write, which makes one too, fails and tells the reason of its own. Only a
  // file of the lock's name that is not this program's (read-only, a folder) would let it
  // through, unlocked as before there was a lock.
  if (!bHad && (lock.WasStopped() || nOsError == 0)) {
    // Who holds a file open is not known: another copy of this program most often, but any
    // program may.
    if (lock.WasStopped()) {
      m_strSaveError = "Its lock file " + lockPath + " was in use by another process, and the wait for it was stopped.";
    } else {
      m_strSaveError.Format("Its lock file %s was in use (held open by another process) for all of %d seconds.",
                            static_cast<LPCSTR>(lockPath), CVlrIndexLock::kWaitMs / 1000);
    }
    return FALSE;
  }
  const BOOL bWritten = WriteLocked(reason);
  lock.Release();
  if (!bWritten) {
    // A failure always has a reason to show, even one the system gave no text for.
    m_strSaveError = reason.IsEmpty() ? CString("The file could not be written.") : reason;
    return FALSE;
  }
  RemoveOthers();
  return TRUE;
}

void CVlr::EnterInIndex() {
  // Written before the side file, as an open writes it: a save that then fails leaves the
  // drawing entered with a side file not yet written, which is how every new drawing starts.
  // Without the entry the side file still records the drawing's path, so it is found again.
  CString reason, entered;
  if (!VlrRecordIndexEntry(m_strDrawingPath, m_strIndexFolder, m_strAnnotationPath, *g_pHost, &reason, &entered)) {
    m_strIndexError = reason.IsEmpty() ? CString("The index could not be written.") : reason;
    return;
  }
  m_bIndexPending = FALSE;
  const CString own = m_strAnnotationPath;
  const BOOL bReserved = m_index.bNameReserved;
  m_index.bNameReserved = FALSE;  // the index holds a name for the drawing now
  if (entered.IsEmpty()) return;
  // Another copy entered the drawing with a side file of its own: that file is the drawing's.
  m_strAnnotationPath = entered;
  m_strAdoptedFrom = own;
  // A file as this set left it was taken in by no copy that saved since (a copy that takes it in
  // removes it once its save holds what it took): what this set saved there is its own addition
  // to the entered file, equal annotations of the other copy's or not. Else another copy may
  // have put it in the entered file already.
  const bool bAsLeft = m_savedStamp.bThere && VlrStampFile(own) == m_savedStamp;
  if (!bAsLeft) {
    m_takenObjects.insert(m_takenObjects.end(), m_savedObjects.begin(), m_savedObjects.end());
    for (const auto& layer : m_savedLayers) m_takenLayers[layer.first] = layer.second;
  }
  m_savedObjects.clear();
  m_savedLayers.clear();
  m_savedStamp = VlrFileStamp();
  CFileStatus status;
  if (bReserved && CFile::GetStatus(own, status) && status.m_size == 0) {
    try {
      CFile::Remove(own);
    } catch (CException* e) {
      e->Delete();
    }
  } else if (!m_bKeepSideFile && bAsLeft) {
    // What this set wrote there goes once the entered file holds it; a file this set could not
    // read whole, or that changed since, stays as it is, for an open to take in.
    m_others.push_back(OtherFile{own, VlrStampFile(own)});
  }
  m_bKeepSideFile = FALSE;
}

void CVlr::RemoveOthers() {
  std::vector<OtherFile> others;
  others.swap(m_others);
  for (const OtherFile& other : others) {
    // A copy saving it now, or one that saved it since it was read, has annotations there that
    // the written file does not hold: it stays, for the next open to take in.
    CVlrIndexLock lock;
    if (!lock.TakeFile(VlrSideFileLockName(other.path), TRUE, nullptr, 0)) continue;
    if (VlrStampFile(other.path) != other.stamp) continue;
    try {
      CFile::Remove(other.path);
    } catch (CException* e) {
      e->Delete();
    }
  }
}

BOOL CVlr::WriteLocked(CString& reason) {
  CFileStatus status;
  // Another copy saved since this set read the file: its annotations are taken in, on a copy of
  // this set, or, when its file cannot be read whole, kept aside as a damaged one would be.
  CVlr work;
  std::map<CObject*, CObject*> layerOrigins, objectOrigins;
  if (!m_bKeepSideFile && VlrStampFile(m_strAnnotationPath) != m_savedStamp) {
    CopyTo(work, &layerOrigins, &objectOrigins);
    if (!TakeInChangedFile(work)) m_bKeepSideFile = TRUE;
  }
  if (m_bKeepSideFile && CFile::GetStatus(m_strAnnotationPath, status)) {
    CString kept;
    if (!VlrKeepFile(m_strAnnotationPath, *g_pHost, &kept, &reason)) {
      if (reason.IsEmpty()) reason = "The side file could not be copied aside.";
      return FALSE;
    }
    m_strKeptPath = kept;
  }
  m_bKeepSideFile = FALSE;
  CVlr& written = work.m_bMerged ? work : *this;
  const BOOL bModified = m_bModified;
  if (!VlrWriteFile(m_strAnnotationPath, *g_pHost, [&written](CArchive& ar) { written.Serialize(ar); }, &reason)) {
    m_bModified = bModified;
    return FALSE;
  }
  if (work.m_bMerged) {
    TakeFrom(work, layerOrigins, objectOrigins);
    m_bMerged = TRUE;
    m_nMergedObjects = work.m_nMergedObjects;
    m_nMergedRemoved = work.m_nMergedRemoved;
  }
  m_bModified = FALSE;
  RememberSaved();
  m_savedStamp = VlrStampFile(m_strAnnotationPath);
  return TRUE;
}

namespace {

// A new object read back from the object's stored bytes.
CObject* CloneStored(CObject* pObj) {
  const std::string bytes = StoredBytes(pObj);
  CMemFile file;
  file.Write(bytes.data(), (UINT)bytes.size());
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load, 512);
  CObject* pClone = ar.ReadNewObject(nullptr);
  ar.Close();
  return pClone;
}

}  // namespace

void CVlr::CopyTo(CVlr& work, std::map<CObject*, CObject*>* pLayerOrigins,
                  std::map<CObject*, CObject*>* pObjectOrigins) const {
  work.DeleteContents();
  POSITION pos = m_layers.GetStartPosition();
  while (pos != nullptr) {
    WORD nId;
    CObject* pLayer;
    m_layers.GetNextAssoc(pos, nId, pLayer);
    CObject* pClone = CloneStored(pLayer);
    work.m_layers.SetAt(nId, pClone);
    (*pLayerOrigins)[pClone] = pLayer;
  }
  pos = m_objects.GetHeadPosition();
  while (pos != nullptr) {
    CObject* pObj = m_objects.GetNext(pos);
    CObject* pClone = CloneStored(pObj);
    work.m_objects.AddTail(pClone);
    (*pObjectOrigins)[pClone] = pObj;
  }
  work.m_bPresent = m_bPresent;
  work.m_bModified = m_bModified;
  work.m_nReserved = m_nReserved;
  work.m_dScaleFirst = m_dScaleFirst;
  work.m_dScaleSecond = m_dScaleSecond;
  work.m_nScaleUnit = m_nScaleUnit;
  work.m_strDrawingPath = m_strDrawingPath;
  work.m_strAnnotationPath = m_strAnnotationPath;
  work.m_nCurrentLayer = m_nCurrentLayer;
  std::memcpy(work.m_dStored, m_dStored, sizeof m_dStored);
  work.m_strIndexFolder = m_strIndexFolder;
  work.m_savedStamp = m_savedStamp;
  work.m_savedObjects = m_savedObjects;
  work.m_savedLayers = m_savedLayers;
  std::memcpy(work.m_dSavedScale, m_dSavedScale, sizeof m_dSavedScale);
  work.m_nSavedUnit = m_nSavedUnit;
  work.m_nSavedCurrentLayer = m_nSavedCurrentLayer;
  std::memcpy(work.m_dSavedStored, m_dSavedStored, sizeof m_dSavedStored);
}

void CVlr::TakeFrom(CVlr& work, const std::map<CObject*, CObject*>& layerOrigins,
                    const std::map<CObject*, CObject*>& objectOrigins) {
  // The clones the merge deleted are still keys of the maps, but none of the copy's layers or
  // objects can have their address: all of theirs were made while every clone lived.
  std::unordered_set<CObject*> kept;
  CObList objects;
  POSITION pos = work.m_objects.GetHeadPosition();
  while (pos != nullptr) {
    CAnnObj* pObj = static_cast<CAnnObj*>(work.m_objects.GetNext(pos));
    auto origin = objectOrigins.find(pObj);
    if (origin != objectOrigins.end()) {
      CAnnObj* pMine = static_cast<CAnnObj*>(origin->second);
      pMine->m_nLayerId = pObj->m_nLayerId;
      delete pObj;
      pObj = pMine;
      kept.insert(pMine);
    }
    objects.AddTail(pObj);
  }
  work.m_objects.RemoveAll();
  pos = m_objects.GetHeadPosition();
  while (pos != nullptr) {
    CObject* pObj = m_objects.GetNext(pos);
    if (kept.count(pObj) != 0) continue;
    if (m_pSelected == pObj) m_pSelected = nullptr;
    delete pObj;
  }
  m_objects.RemoveAll();
  m_objects.AddTail(&objects);
  objects.RemoveAll();

  CMapWordToOb layers;
  pos = work.m_layers.GetStartPosition();
  while (pos != nullptr) {
    WORD nId;
    CObject* pLayer;
    work.m_layers.GetNextAssoc(pos, nId, pLayer);
    auto origin = layerOrigins.find(pLayer);
    if (origin != layerOrigins.end()) {
      delete pLayer;
      pLayer = origin->second;
      kept.insert(pLayer);
    }
    layers.SetAt(nId, pLayer);
  }
  work.m_layers.RemoveAll();
  pos = m_layers.GetStartPosition();
  while (pos != nullptr) {
    WORD nId;
    CObject* pLayer;
    m_layers.GetNextAssoc(pos, nId, pLayer);
    if (kept.count(pLayer) == 0) delete pLayer;
  }
  m_layers.RemoveAll();
  pos = layers.GetStartPosition();
  while (pos != nullptr) {
    WORD nId;
    CObject* pLayer;
    layers.GetNextAssoc(pos, nId, pLayer);
    m_layers.SetAt(nId, pLayer);
  }

  m_dScaleFirst = work.m_dScaleFirst;
  m_dScaleSecond = work.m_dScaleSecond;
  m_nScaleUnit = work.m_nScaleUnit;
  m_nCurrentLayer = work.m_nCurrentLayer;
  std::memcpy(m_dStored, work.m_dStored, sizeof m_dStored);
}

void CVlr::RememberSaved() {
  m_savedObjects.clear();
  m_savedLayers.clear();
  m_takenObjects.clear();
  m_takenLayers.clear();
  POSITION pos = m_objects.GetHeadPosition();
  while (pos != nullptr) m_savedObjects.push_back(StoredBytes(m_objects.GetNext(pos)));
  pos = m_layers.GetStartPosition();
  while (pos != nullptr) {
    WORD nId;
    CObject* pLayer;
    m_layers.GetNextAssoc(pos, nId, pLayer);
    m_savedLayers[nId] = StoredBytes(pLayer);
  }
  m_dSavedScale[0] = m_dScaleFirst;
  m_dSavedScale[1] = m_dScaleSecond;
  m_nSavedUnit = m_nScaleUnit;
  m_nSavedCurrentLayer = m_nCurrentLayer;
  for (int i = 0; i < 3; ++i) m_dSavedStored[i] = m_dStored[i];
}

BOOL CVlr::TakeInChangedFile(CVlr& work) {
  CFileStatus status;
  // Gone, or only a name held by its empty file: nothing of another copy's to keep.
  if (!CFile::GetStatus(m_strAnnotationPath, status) || status.m_size == 0) return TRUE;
  CVlr theirs;
  theirs.m_strDrawingPath = m_strDrawingPath;
  if (!theirs.ReadSideFile(m_strAnnotationPath)) theirs.m_bPresent = FALSE;
  if (!theirs.m_bPresent) {
    m_nObjectsRead = theirs.m_nObjectsRead;
    return FALSE;
  }
  // What this set took from other side files of the drawing counts as known to this file where
  // the file holds it beyond what the set read from it: another copy took it in there.
  std::unordered_map<std::string, int, CKeyedHasher> beyond;
  POSITION pos = theirs.m_objects.GetHeadPosition();
  while (pos != nullptr) ++beyond[StoredBytes(theirs.m_objects.GetNext(pos))];
  for (const std::string& bytes : work.m_savedObjects) {
    auto it = beyond.find(bytes);
    if (it != beyond.end() && it->second > 0) --it->second;
  }
  for (const std::string& bytes : m_takenObjects) {
    auto it = beyond.find(bytes);
    if (it == beyond.end() || it->second == 0) continue;
    --it->second;
    work.m_savedObjects.push_back(bytes);
  }
  for (const auto& layer : m_takenLayers) {
    CAnnLayer* pTheirs = theirs.GetLayer(layer.first);
    if (pTheirs != nullptr && work.m_savedLayers.count(layer.first) == 0 && StoredBytes(pTheirs) == layer.second)
      work.m_savedLayers[layer.first] = layer.second;
  }
  work.m_nMergedObjects = work.MergeSaved(theirs, &work.m_nMergedRemoved);
  work.m_bMerged = TRUE;
  return TRUE;
}

int CVlr::MergeSaved(CVlr& theirs, int* pnRemoved) {
  // How many of each object the file held when this set read it.
  // Keyed by what the files hold: hashed under the process's key, so that no side file can send
  // its objects to one bucket.
  std::unordered_map<std::string, int, CKeyedHasher> saved;
  for (const std::string& bytes : m_savedObjects) ++saved[bytes];
  // This set's objects: those it read and still has unchanged (by their bytes), and the rest, its
  // own additions and changes. What is left in deleted was deleted or changed here since the read.
  std::unordered_map<std::string, int, CKeyedHasher> deleted = saved;
  std::unordered_map<std::string, std::vector<CAnnObj*>, CKeyedHasher> unchanged;
  std::vector<CAnnObj*> added;
  POSITION pos = m_objects.GetHeadPosition();
  while (pos != nullptr) {
    CAnnObj* pObj = static_cast<CAnnObj*>(m_objects.GetNext(pos));
    std::string bytes = StoredBytes(pObj);
    auto it = deleted.find(bytes);
    if (it != deleted.end() && it->second > 0) {
      --it->second;
      unchanged[std::move(bytes)].push_back(pObj);
    } else {
      added.push_back(pObj);
    }
  }
  m_objects.RemoveAll();
  // Theirs in their order; an object this set still has unchanged stays this set's own (the
  // selection keeps it), one this set deleted goes.
  int nTheirsNew = 0;
  pos = theirs.m_objects.GetHeadPosition();
  while (pos != nullptr) {
    CAnnObj* pObj = static_cast<CAnnObj*>(theirs.m_objects.GetNext(pos));
    const std::string bytes = StoredBytes(pObj);
    auto gone = deleted.find(bytes);
    if (gone != deleted.end() && gone->second > 0) {
      --gone->second;
      delete pObj;
      continue;
    }
    auto mine = unchanged.find(bytes);
    if (mine != unchanged.end() && !mine->second.empty()) {
      delete pObj;
      pObj = mine->second.front();
      mine->second.erase(mine->second.begin());
    } else {
      ++nTheirsNew;
    }
    m_objects.AddTail(pObj);
  }
  theirs.m_objects.RemoveAll();
  theirs.m_pSelected = nullptr;
  // What this set had unchanged and theirs deleted is gone.
  int nRemoved = 0;
  for (auto& left : unchanged) {
    for (CAnnObj* pObj : left.second) {
      if (m_pSelected == pObj) m_pSelected = nullptr;
      delete pObj;
      ++nRemoved;
    }
  }
  if (pnRemoved) *pnRemoved = nRemoved;

  // Layers: this set's change of a layer stands over theirs; theirs stand where this set changed
  // nothing; a layer both added under one id is two layers.
  std::map<WORD, WORD> moved;
  std::vector<std::pair<WORD, CObject*>> toMove;
  CMapWordToOb mine;
  pos = m_layers.GetStartPosition();
  while (pos != nullptr) {
    WORD nId;
    CObject* pLayer;
    m_layers.GetNextAssoc(pos, nId, pLayer);
    mine.SetAt(nId, pLayer);
  }
  m_layers.RemoveAll();
  pos = theirs.m_layers.GetStartPosition();
  while (pos != nullptr) {
    WORD nId;
    CObject* pLayer;
    theirs.m_layers.GetNextAssoc(pos, nId, pLayer);
    m_layers.SetAt(nId, pLayer);
  }
  theirs.m_layers.RemoveAll();
  std::vector<bool> usedByAdded(0x10000, false);
  for (const CAnnObj* pObj : added) usedByAdded[pObj->m_nLayerId] = true;
  pos = mine.GetStartPosition();
  while (pos != nullptr) {
    WORD nId;
    CObject* pLayer;
    mine.GetNextAssoc(pos, nId, pLayer);
    auto was = m_savedLayers.find(nId);
    const bool bChangedHere = was == m_savedLayers.end() || was->second != StoredBytes(pLayer);
    CAnnLayer* pTheirs = GetLayer(nId);
    if (pTheirs == nullptr) {
      // Deleted by theirs and unchanged here: gone, unless this set's new objects stand on it.
      if (bChangedHere || usedByAdded[nId])
        m_layers.SetAt(nId, pLayer);
      else
        delete pLayer;
    } else if (!bChangedHere || StoredBytes(pTheirs) == StoredBytes(pLayer)) {
      delete pLayer;
    } else if (was != m_savedLayers.end()) {
      SetLayer(nId, static_cast<CAnnLayer*>(pLayer));  // changed here: this set's change stands
    } else {
      toMove.emplace_back(nId, pLayer);
    }
  }
  // Placed after the others, so that the free id is one no layer of either side has. Each is
  // above the one before: the search goes on from there, not again from 0.
  WORD nFrom = 0;
  for (const auto& layer : toMove) {
    const WORD nFree = GetFreeLayerId(nFrom);
    moved[layer.first] = nFree;
    m_layers.SetAt(nFree, layer.second);
    nFrom = WORD(nFree + 1);
  }
  for (CAnnObj* pObj : added) {
    auto it = moved.find(pObj->m_nLayerId);
    if (it != moved.end()) pObj->m_nLayerId = it->second;
    m_objects.AddTail(pObj);
  }

  // The values beside: this set's where it changed them, else theirs.
  if (m_dScaleFirst == m_dSavedScale[0] && m_dScaleSecond == m_dSavedScale[1] && m_nScaleUnit == m_nSavedUnit) {
    m_dScaleFirst = theirs.m_dScaleFirst;
    m_dScaleSecond = theirs.m_dScaleSecond;
    m_nScaleUnit = theirs.m_nScaleUnit;
  }
  if (m_nCurrentLayer == m_nSavedCurrentLayer) m_nCurrentLayer = theirs.m_nCurrentLayer;
  auto movedCurrent = moved.find(m_nCurrentLayer);
  if (movedCurrent != moved.end()) m_nCurrentLayer = movedCurrent->second;
  if (GetLayer(m_nCurrentLayer) == nullptr && !m_layers.IsEmpty()) {
    POSITION first = m_layers.GetStartPosition();
    CObject* pLayer;
    m_layers.GetNextAssoc(first, m_nCurrentLayer, pLayer);
  }
  if (std::memcmp(m_dStored, m_dSavedStored, sizeof m_dStored) == 0)
    std::memcpy(m_dStored, theirs.m_dStored, sizeof m_dStored);
  theirs.DeleteContents();
  return nTheirsNew;
}

void CVlr::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.Write(kVlrMagic, sizeof kVlrMagic);
    ar << VlrDrawingName(m_strDrawingPath);
    ar << (unsigned)m_nReserved << m_dScaleFirst << m_dScaleSecond << (BYTE)m_nScaleUnit << m_nCurrentLayer;
    ar << m_dStored[0] << m_dStored[1] << m_dStored[2];
    ar.WriteCount((DWORD)m_layers.GetCount());
    POSITION pos = m_layers.GetStartPosition();
    while (pos != nullptr) {
      WORD nId;
      CObject* pLayer;
      m_layers.GetNextAssoc(pos, nId, pLayer);
      ar << nId;
      ar.WriteObject(pLayer);
    }
    ar.WriteCount((DWORD)m_objects.GetCount());
    pos = m_objects.GetHeadPosition();
    while (pos != nullptr) ar.WriteObject(m_objects.GetNext(pos));
    if (!m_strIndexFolder.IsEmpty()) VlrStoreDrawingPath(ar, m_strDrawingPath);
    m_bModified = FALSE;
    return;
  }

  m_bPresent = FALSE;
  char magic[sizeof kVlrMagic];
  if (ar.Read(magic, sizeof magic) != sizeof magic || std::memcmp(magic, kVlrMagic, sizeof magic) != 0) return;
  CString name;
  ar >> name;
  if (name.CompareNoCase(VlrDrawingName(m_strDrawingPath)) != 0) return;
  DeleteContents();
  m_nObjectsRead = 0;
  LoadBody(ar);
  m_bPresent = TRUE;
  m_bModified = FALSE;
}

void CVlr::LoadBody(CArchive& ar) {
  unsigned nReserved = 0;
  BYTE nScaleUnit = 0;
  ar >> nReserved >> m_dScaleFirst >> m_dScaleSecond >> nScaleUnit >> m_nCurrentLayer;
  ar >> m_dStored[0] >> m_dStored[1] >> m_dStored[2];
  m_nReserved = nReserved;
  m_nScaleUnit = nScaleUnit;
  // The set owns what it reads, so an object may be read only once: a file that names one
  // object twice (by the archive's back references) or repeats a layer id would have it deleted
  // twice or leaked.
  std::unordered_set<const CObject*> seen;
  for (DWORD nCount = ar.ReadCount(); nCount > 0; --nCount) {
    WORD nId = 0;
    ar >> nId;
    CObject* pLayer = ar.ReadObject(RUNTIME_CLASS(CAnnLayer));
    if (pLayer == nullptr) continue;
    if (!seen.insert(pLayer).second) AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    if (GetLayer(nId) != nullptr) {
      delete pLayer;  // new, so not yet the set's
      AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    }
    m_layers.SetAt(nId, pLayer);
  }
  for (DWORD nCount = ar.ReadCount(); nCount > 0; --nCount) {
    CObject* pObj = ar.ReadObject(RUNTIME_CLASS(CAnnObj));
    if (pObj == nullptr) continue;
    if (!seen.insert(pObj).second) AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    m_objects.AddTail(pObj);
    ++m_nObjectsRead;
  }
}
