// CVlr: the annotation set of one open document: its layers by id, its objects in drawing order,
// the selected object, the drawing scale with its unit, and the side file ("VVX3") that keeps all
// of that beside the drawing or in the annotation folder. The document creates, loads, saves and
// deletes it; views hit-test it; tools add to it; measuring reads its scale.
// What it needs of the platform (the save question, the volume's name length, unique names,
// replacing a file) comes through CVlrHost, which the Windows side fills in.
// Not for: drawing, invalidating and the clipboard (Windows side), naming rules (VlrNaming.h).
#pragma once

#include "List.h"
#include "Map.h"
#include "Object.h"
#include "Array.h"
#include "Str.h"

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

class CAnnLayer;
class CAnnObj;
class CTGraph;

class CVlrHost {
 public:
  virtual ~CVlrHost() = default;
  // "The image information and/or the annotation information for %1 has been changed, save
  // changes?": TRUE for Yes.
  virtual BOOL AskSaveChanges(LPCSTR lpszDrawingPath) = 0;
  // Whether the volume of the path takes file names longer than 8.3 (component length above 32).
  virtual BOOL HasLongFileNames(LPCSTR lpszPath) = 0;
  // A new unique file name in the folder with the prefix; the system creates the (empty) file.
  // Empty when none can be had.
  virtual CString GetUniqueFileName(LPCSTR lpszFolder, LPCSTR lpszPrefix) = 0;
  // Puts the file lpszNew in the place of lpszTarget, replacing it at once when it exists.
  virtual BOOL ReplaceFile(LPCSTR lpszNew, LPCSTR lpszTarget) = 0;
  // The system's text for its error number (as a failed file call leaves it in a file
  // exception), or for the last error of the calling thread when nOsError is -1: what the user
  // is shown as the reason a side file could not be written.
  virtual CString SystemErrorText(long nOsError) = 0;
  // Whether the file roads of the program reach the path. The program's file calls take paths of
  // the system's code page and shorter than MAX_PATH: a longer path is out of reach, and so is
  // one holding a character of a name the code page could not hold, which reached the program
  // as "?". A path out of reach cannot be told apart from a file that is not there.
  virtual BOOL CanReachPath(LPCSTR lpszPath) = 0;
  // The files of the folder named as GetUniqueFileName names them with the prefix (the prefix,
  // up to four hexadecimal digits, ".tmp") that were last written long enough ago that no save
  // still writes them: what a save that was cut off left behind.
  virtual void FindStaleUniqueFiles(LPCSTR lpszFolder, LPCSTR lpszPrefix, CStringArray& paths) = 0;
  // The files of the folder whose names end in ".VLR": the side files an annotation folder holds.
  virtual void FindSideFiles(LPCSTR lpszFolder, CStringArray& paths) = 0;
  // The user's answer whether the side file lpszSidePath, which the annotation folder's index
  // does not name, holds the annotations of lpszDrawingPath: it was made for the drawing at
  // lpszRecordedPath, or for a drawing of the same file name whose folder it does not record
  // (lpszRecordedPath empty). It is candidate nCandidate of nCandidates. A host that cannot ask
  // answers no, so a side file is never taken on its drawing's file name alone.
  // One step of a wait for the lock file lpszLockPath of the annotation folder's index while
  // another process holds it: waits nStepMs, with the program answering its windows and the
  // user told and able to stop the wait; FALSE when the user stopped it. nWaitedMs is how long
  // the wait has run. EndIndexLockWait follows the last step of a wait.
  virtual BOOL WaitForIndexLock(LPCSTR lpszLockPath, int nWaitedMs, int nStepMs);
  virtual void EndIndexLockWait() {}
  // The same for the lock file lpszLockPath of the side file lpszSidePath, which another process
  // holds while it saves that file; EndIndexLockWait follows its last step too.
  virtual BOOL WaitForSideFileLock(LPCSTR /*lpszSidePath*/, LPCSTR lpszLockPath, int nWaitedMs, int nStepMs) {
    return WaitForIndexLock(lpszLockPath, nWaitedMs, nStepMs);
  }
  // How long a wait for that lock may last now, of the nWaitMs one lasts at most: less where
  // waits share one span (the files of a list wait once between them); 0 tries the lock once.
  virtual int IndexLockWaitMs(int nWaitMs) { return nWaitMs; }
  // The drawing whose open began the shared span's wait (IndexLockWaitMs gave less than a whole
  // span), for the reason told to a drawing that came after it; empty when not known.
  virtual CString IndexLockWaitedAt() { return CString(); }
  virtual BOOL AskTakeSideFile(LPCSTR /*lpszDrawingPath*/, LPCSTR /*lpszSidePath*/, LPCSTR /*lpszRecordedPath*/,
                               int /*nCandidate*/, int /*nCandidates*/) {
    return FALSE;
  }
};

// What naming a side file through the annotation folder's index found amiss, for the user.
struct VlrIndexReport {
  // The index could not be read whole, or held entries that are no drawing and side file.
  BOOL bDamaged = FALSE;
  // Where the damaged index was copied before a new one replaced it; empty when it could not be
  // copied, and then it was left as it is.
  CString strKeptPath;
  int nEntriesRead = 0;  // the entries of a damaged index that were read whole and are used
  // The drawing's side file was found again by the drawing name it holds, the index having lost
  // it (or never having kept it); the index names it again.
  BOOL bFoundAgain = FALSE;
  // Side files that may hold the drawing's annotations and were not taken (the user said no, or
  // could not be asked), one path a line; the drawing got a side file of its own.
  CString strCandidates;
  int nCandidates = 0;
  // The index could not be written, so it does not keep the drawing's side file: the system's
  // reason. The set's Save writes the entry again.
  CString strIndexError;
  // The drawing's new side-file name is held by its empty file, the index not holding it: the set
  // removes the file at its end when nothing was saved in it.
  BOOL bNameReserved = FALSE;
  // Side files that may be the drawing's are to be offered once the drawing shows: nothing was
  // named, taken or written for it yet, and the set has no side file until the question is asked.
  BOOL bQuestionDeferred = FALSE;
  // Side files of the folder that record the drawing's path though no entry of the index names
  // them, beside the one named: saved by a copy of the program that could not write the index
  // while another entered the drawing with a side file of its own. The set takes their
  // annotations in (CVlr::Load).
  std::vector<CString> others;
};

// A side file as a set last read or wrote it: its size, last-write time and a hash of its bytes.
// Two stamps that differ in any of them are two different files, whatever the time's coarseness.
struct VlrFileStamp {
  BOOL bThere = FALSE;
  LONG nSize = 0;
  time_t tWritten = 0;
  uint64_t nHash = 0;
  bool operator==(const VlrFileStamp& o) const {
    return bThere == o.bThere && nSize == o.nSize && tWritten == o.tWritten && nHash == o.nHash;
  }
  bool operator!=(const VlrFileStamp& o) const { return !(*this == o); }
};
// The stamp of the file as it is now; bThere FALSE when it is not there or cannot be read.
VlrFileStamp VlrStampFile(LPCSTR lpszPath);

// Borrowed; must be set before a set is named, loaded or saved.
void SetVlrHost(CVlrHost* pHost);
CVlrHost* GetVlrHost();

class CVlr : public CObject {
  DECLARE_SERIAL(CVlr)
 public:
  CVlr();
  // Names the side file of the drawing by the naming rules, with the annotation folder when
  // bUseRedlineDir is on and lpszRedlineDir (ending in a separator) is not empty. With bLookOnly
  // (a shell thumbnail) the annotation folder is only looked at (VlrSideFileFromIndex): a drawing
  // it has no side file for gets none, and such a set saves nothing. With bDeferQuestion a side
  // file that would have to be asked about is not: the set gets no side file and
  // m_index.bQuestionDeferred says so, for a set made again once the drawing shows.
  CVlr(LPCSTR lpszDrawingPath, BOOL bUseRedlineDir, LPCSTR lpszRedlineDir, BOOL bLookOnly = FALSE,
       BOOL bDeferQuestion = FALSE);
  // Gives back a side-file name held by its empty file (m_index.bNameReserved) when nothing was
  // saved in it.
  ~CVlr() override;

  // Reads the side file at lpszPath into this set, serialised whole; FALSE when it could not be
  // read to its end (damaged or in use), and then the set holds what was read before that.
  BOOL ReadSideFile(LPCSTR lpszPath);
  // Reads the side file when it exists; then makes sure there is a layer. The present flag.
  // A side file that is there but could not be read whole (damaged, foreign, made for another
  // drawing, unreadable) keeps what was read before the fault and is marked to be kept. A side
  // file whose path the file roads do not reach is neither read nor, later, written over
  // (m_bOutOfReach). Temporary files that a cut-off save of this drawing's side file left in its
  // folder are removed first.
  // The other side files of the drawing that naming found (VlrIndexReport::others) are read too,
  // and their annotations that the set does not hold are taken in (TakeInOther): the set is then
  // modified, and m_nOthersTaken counts them. The next save writes them into the set's side file
  // and removes each other file that was read whole and is still as it was read.
  BOOL Load();
  // Without bForce nothing is saved unless modified and the user agrees. The side file is written
  // under a temporary name and then put in the place of the old one, so a failure part-way keeps
  // what was saved before. A side file that Load could not read whole is first copied to a name
  // of its own beside it (m_strKeptPath tells where), and is never written over when that copy
  // cannot be made. A side file marked read-only is never replaced (m_bReadOnly). FALSE when
  // nothing was saved; SaveFailed then tells a write that failed from a save that was not wanted.
  // A side file that another copy of the program (or another program) wrote since this set read
  // or last wrote it is not written over: its annotations are taken in with this set's own
  // changes since then (MergeSaved), and the file is written with both; m_bMerged,
  // m_nMergedObjects and m_nMergedRemoved tell. The look whether the file changed, the merge and
  // the write are one step for every copy of the program: they are done holding the side file's
  // lock (VlrSideFileLockName), waited for through the host for a bounded time that the user can
  // cut short; a save that does not get it writes nothing and says why. The merge is made on a
  // copy of the set, which becomes the set only once the file is written: a save that fails
  // leaves the set, and what it knows the file held, as they were.
  // A set whose drawing the annotation folder's index does not yet keep (m_bIndexPending) writes
  // the entry first. When another copy entered the drawing meanwhile with a side file of its own,
  // that file is the drawing's: the set saves into it, taking in what it holds as the merge does
  // (objects this set saved to its former file count as known to the new one only where it holds
  // them too), and its former file goes once the save is written. m_strAdoptedFrom tells.
  BOOL Save(BOOL bForce);
  // Whether the last Save tried to write the side file and could not; m_strSaveError says why.
  BOOL SaveFailed() const { return !m_strSaveError.IsEmpty(); }
  // The side file layout. Loading stops after the magic or the drawing name when either differs;
  // a damaged file throws the archive's exception and leaves the set with the layers and objects
  // read whole before the damage (m_nObjectsRead counts the objects), never one half-read.
  void Serialize(CArchive& ar) override;

  // Takes in the annotations of theirs, the side file as another copy saved it after this set
  // read it: the result is theirs, less the objects this set deleted or changed since it read
  // the file, plus the objects this set added or changed (after theirs, in this set's order).
  // An object is known by its stored bytes (kind, layer, colour, place, shape, text), the only
  // thing two copies share about it; two equal objects are two. Layers and the scale go by the
  // same rule: this set's change stands, else theirs; a layer both added under one id keeps
  // theirs there and this set's moves to a free id with its objects. Theirs is emptied. Returns
  // the objects of theirs that this set did not have when it read the file; *pnRemoved (when
  // given) gets the objects this set had, unchanged since it read the file, that theirs no longer
  // holds.
  int MergeSaved(CVlr& theirs, int* pnRemoved = nullptr);
  // Takes in the objects of theirs, another side file of the drawing, that this set does not
  // hold: an object of theirs equal to one of this set's (by its stored bytes, counted) is that
  // one. Each comes with its layer: under the same id where this set has that layer or none
  // there, else under a free id. The set is modified when anything came; what it took counts as
  // known to this set's side file at the next save only where that file holds it then. Returns
  // the objects taken; theirs keeps the rest.
  int TakeInOther(CVlr& theirs);

  CAnnLayer* GetLayer(WORD nId) const;
  // The lowest id from nFrom on that no layer uses; 65535 when all below are taken.
  WORD GetFreeLayerId(WORD nFrom = 0) const;
  // Adds a layer (owned from now on) under its id, replacing and deleting one there before.
  void SetLayer(WORD nId, CAnnLayer* pLayer);
  // Makes layer "0" (red, visible) the current layer when there is no layer at all.
  void EnsureLayer();

  // Appends the object (owned from now on), drawn on top.
  void Add(CAnnObj* pObj);
  // The first object in list order that the client point hits, or null.
  CAnnObj* HitTest(const CTGraph& graph, int x, int y) const;
  // Takes the object out of the list and deletes it, when it is there.
  void Remove(CAnnObj* pObj);
  void DeleteSelected();
  int CountOnLayer(WORD nId) const;
  void DeleteLayerObjects(WORD nId);
  // A change that the set itself does not see (an object moved, a layer edited).
  void SetModified() { m_bPresent = TRUE; m_bModified = TRUE; }

  BOOL m_bPresent = FALSE;
  BOOL m_bModified = FALSE;
  DWORD m_nReserved = 0;
  double m_dScaleFirst = 1.0;
  double m_dScaleSecond = 1.0;
  short m_nScaleUnit = 0;
  CString m_strDrawingPath;
  CString m_strAnnotationPath;
  WORD m_nCurrentLayer = 0;
  CMapWordToOb m_layers;  // owned CAnnLayer objects
  CObList m_objects;      // owned CAnnObj objects, drawing order
  CAnnObj* m_pSelected = nullptr;  // one of m_objects, or null
  double m_dStored[3] = {0.0, 0.0, 0.0};  // kept in the file and written back unchanged
  CString m_strSaveError;  // the system's reason the last Save could not write; empty otherwise
  int m_nObjectsRead = 0;  // objects the last load read from the side file
  // The side file as Load found it was not read whole: the next Save copies it aside first.
  BOOL m_bKeepSideFile = FALSE;
  // Where a Save put the copy of a side file that was not read whole; empty when no Save did.
  // The caller tells the user and empties it.
  CString m_strKeptPath;
  // The side file's path is out of the file roads' reach: nothing was read, and Save refuses
  // rather than write a file whose old content it never saw.
  BOOL m_bOutOfReach = FALSE;
  // The last Save refused to replace a side file that is marked read-only; nothing was written.
  BOOL m_bReadOnly = FALSE;
  // Objects of another copy's save that the last Save found in the side file and kept beside this
  // set's; 0 when the file was as this set had left it. The caller tells the user and empties it.
  int m_nMergedObjects = 0;
  // Objects of this set that the last Save removed because another copy's save had deleted them.
  int m_nMergedRemoved = 0;
  // The last Save took in another copy's save: the set changed under its views. The caller shows
  // the set again and empties it.
  BOOL m_bMerged = FALSE;
  // What naming the side file through the annotation folder's index found amiss; the caller
  // tells the user.
  VlrIndexReport m_index;
  // The annotation folder whose index names the side file; empty when the side file lies beside
  // the drawing. Its side files record the drawing's whole path.
  CString m_strIndexFolder;
  // The index does not yet keep this drawing's side file (it could not be written): each Save
  // writes the entry again until it is kept.
  BOOL m_bIndexPending = FALSE;
  // Why the last Save, which wrote the side file, could not write the index entry; empty when it
  // could or had none to write. The caller tells the user.
  CString m_strIndexError;
  // Objects the load took in from other side files of the drawing (VlrIndexReport::others). The
  // caller tells the user and empties it.
  int m_nOthersTaken = 0;
  // The side file this set saved to before a save found the drawing entered in the index with
  // another (m_strAnnotationPath now); set by the save that wrote there. The caller tells the
  // user and empties it.
  CString m_strAdoptedFrom;

 private:
  void DeleteContents();
  void LoadBody(CArchive& ar);
  // Remembers the set as it is now as what the side file holds (after a load or a save).
  void RememberSaved();
  // Reads the side file as another copy left it and takes it into pWork, a copy of this set;
  // FALSE when it could not be read whole, and then the file is to be kept aside before it is
  // replaced.
  BOOL TakeInChangedFile(CVlr& work);
  // A copy of this set to merge on and write: clones of its layers and objects (each clone's
  // original in *pLayerOrigins / *pObjectOrigins), its values and what it knows the file held.
  void CopyTo(CVlr& work, std::map<CObject*, CObject*>* pLayerOrigins,
              std::map<CObject*, CObject*>* pObjectOrigins) const;
  // Makes the written copy the set: this set's own layers and objects stand for their clones (a
  // moved layer id carried over), so that what points at them stays good; the rest of this set's
  // go.
  void TakeFrom(CVlr& work, const std::map<CObject*, CObject*>& layerOrigins,
                const std::map<CObject*, CObject*>& objectOrigins);
  // Writes the side file, keeping aside one that is not to be written over first; the Save
  // between its lock and the record of what was written.
  BOOL WriteLocked(CString& reason);
  // Writes the drawing's index entry that naming could not write, or takes the side file
  // another copy entered meanwhile as the set's own (see Save).
  void EnterInIndex();
  // Reads another side file of the drawing and takes its annotations in (see Load).
  void TakeInOtherFile(LPCSTR lpszPath);
  // Removes the other side files whose annotations the written side file now holds, each only
  // while no save holds its lock and while it is as it was read.
  void RemoveOthers();

  // What the side file held when this set last read or wrote it: the stamp, each object's and
  // layer's stored bytes, and the values beside them. A save measures this set's changes
  // against it.
  VlrFileStamp m_savedStamp;
  std::vector<std::string> m_savedObjects;
  std::map<WORD, std::string> m_savedLayers;
  double m_dSavedScale[2] = {1.0, 1.0};
  short m_nSavedUnit = 0;
  WORD m_nSavedCurrentLayer = 0;
  double m_dSavedStored[3] = {0.0, 0.0, 0.0};
  // Objects and layers this set has that another side file of the drawing held (taken in from
  // it, or saved to the set's former side file): the side file may hold them too, when another
  // copy took them in there. A save's merge counts them as known to the file where it holds
  // them, so that they are neither written twice nor lost.
  std::vector<std::string> m_takenObjects;
  std::map<WORD, std::string> m_takenLayers;
  // The other side files whose annotations the set took in, each as it was then: removed once
  // they are saved in the set's own.
  struct OtherFile {
    CString path;
    VlrFileStamp stamp;
  };
  std::vector<OtherFile> m_others;
};

// The side file's first five bytes.
extern const char kVlrMagic[5];
