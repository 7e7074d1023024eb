// The locks by which copies of the program running at once take turns at the annotation folder's
// index and at a side file, and the exclusive creation that holds a new side-file name for one
// drawing. Both go
// straight to the C library's file calls: the framework's file keeps no share modes natively and
// cannot create a file only when it is not there. The lock is the file "VLRFile.lck" of the
// folder held open with no sharing (Windows) or under an exclusive flock (POSIX): the system lets
// it go when the holder ends, however it ends, so no lock is ever left behind. A side file's lock
// is a file beside it that is there only while it is held (VlrSideFileLockName).
// Not for: reading or writing the index (VlrNaming.h).
#pragma once

#include <functional>

#include "Str.h"

// The lock file's name in the annotation folder.
extern const char kVlrLockName[];

class CVlrIndexLock {
 public:
  CVlrIndexLock() = default;
  CVlrIndexLock(const CVlrIndexLock&) = delete;
  CVlrIndexLock& operator=(const CVlrIndexLock&) = delete;
  ~CVlrIndexLock() { Release(); }

  // How a caller waits out one step while another holds the lock: given the milliseconds waited
  // so far and the step's length, it waits that long (answering its window meanwhile) and says
  // whether to go on; false stops the wait.
  using WaitStep = std::function<bool(int nWaitedMs, int nStepMs)>;
  // Takes the lock of the folder (ending in a separator), trying again in short steps while
  // another holds it, for at most nWaitMs; each step is waited through fnWait when given, else
  // slept. FALSE when it was not had: another held it for all that time (*pnOsError 0), the wait
  // was stopped (WasStopped), or the lock file cannot be made at all (*pnOsError the system's
  // error number).
  BOOL Take(LPCSTR lpszFolder, long* pnOsError, int nWaitMs = kWaitMs, const WaitStep& fnWait = WaitStep());
  // As Take, for the lock file lpszLockPath itself. With bRemove the file is there only while a
  // copy holds it: the system removes it when its holder lets it go or ends.
  BOOL TakeFile(LPCSTR lpszLockPath, BOOL bRemove, long* pnOsError, int nWaitMs = kWaitMs,
                const WaitStep& fnWait = WaitStep());
  // Whether the last Take ended because its fnWait stopped it.
  BOOL WasStopped() const { return m_bStopped; }
  void Release();
  BOOL IsHeld() const { return m_nFile >= 0; }

  // How long a copy waits for the others: each holds the lock only while it reads and writes the
  // index, a matter of milliseconds.
  static const int kWaitMs = 10000;

 private:
  int m_nFile = -1;
  BOOL m_bStopped = FALSE;
  CString m_strRemove;  // the lock file to remove on release (POSIX; Windows removes it itself)
};

// The lock file of a side file: its path with the last letter made "K" (plan.tif.VLR has the lock
// plan.tif.VLK), as long as the side file's, so that it is in reach wherever the side file is.
CString VlrSideFileLockName(LPCSTR lpszSidePath);

// Creates the file, empty, only when there is none of that name: TRUE when this call made it.
// *pbExists says whether it failed because the name is taken; *pnOsError gets the system's error
// number otherwise.
BOOL VlrCreateNewFile(LPCSTR lpszPath, BOOL* pbExists, long* pnOsError);
