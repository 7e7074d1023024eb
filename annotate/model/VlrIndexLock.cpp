// The annotation folder's index lock and the exclusive creation of a new side-file name, over the
// C library's file calls of each system.
#include "VlrIndexLock.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#ifdef _WIN32
#include <io.h>
#include <share.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

const char kVlrLockName[] = "VLRFile.lck";

namespace {

#ifndef O_BINARY
#define O_BINARY 0
#endif

#ifdef _WIN32
// The system's numbers for a file another holds open without sharing.
const long kSharingViolation = 32;
const long kLockViolation = 33;

long LastOsError() { return (long)_doserrno; }
#else
long LastOsError() { return (long)errno; }
#endif

// Opens the lock file and takes it at once; -1 when another holds it (*pbBusy) or on failure.
// With bRemove the file goes when its holder lets it go.
int TryLock(const CString& path, bool bRemove, bool* pbBusy, long* pnOsError) {
  *pbBusy = false;
#ifdef _WIN32
  // No sharing at all: a second open, of this program or another, fails until this one closes.
  // A file removed on close lets the others only remove it, which none of them asks for.
  const int nFile = _sopen(path, _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT | (bRemove ? _O_TEMPORARY : 0),
                           _SH_DENYRW, _S_IREAD | _S_IWRITE);
  if (nFile < 0) {
    *pnOsError = LastOsError();
    *pbBusy = *pnOsError == kSharingViolation || *pnOsError == kLockViolation;
  }
  return nFile;
#else
  const int nFile = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (nFile < 0) {
    *pnOsError = LastOsError();
    return -1;
  }
  // flock, not fcntl: its lock belongs to this open, so two opens of one process exclude each
  // other as two processes do.
  if (flock(nFile, LOCK_EX | LOCK_NB) != 0) {
    *pnOsError = LastOsError();
    *pbBusy = *pnOsError == EWOULDBLOCK || *pnOsError == EINTR;
    close(nFile);
    return -1;
  }
  // A file removed by its last holder after this open found it: the lock had is that of a file no
  // one else will open, so it is tried again on the file of that name now.
  struct stat held, named;
  if (bRemove && (fstat(nFile, &held) != 0 || stat(path, &named) != 0 || held.st_dev != named.st_dev ||
                  held.st_ino != named.st_ino)) {
    close(nFile);
    *pbBusy = true;
    *pnOsError = 0;
    return -1;
  }
  return nFile;
#endif
}

}  // namespace

BOOL CVlrIndexLock::Take(LPCSTR lpszFolder, long* pnOsError, int nWaitMs, const WaitStep& fnWait) {
  return TakeFile(CString(lpszFolder) + kVlrLockName, FALSE, pnOsError, nWaitMs, fnWait);
}

BOOL CVlrIndexLock::TakeFile(LPCSTR lpszLockPath, BOOL bRemove, long* pnOsError, int nWaitMs,
                             const WaitStep& fnWait) {
  Release();
  m_bStopped = FALSE;
  const auto start = std::chrono::steady_clock::now();
  const CString path(lpszLockPath);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(nWaitMs);
  long nOsError = 0;
  for (int nTry = 0;; ++nTry) {
    bool bBusy = false;
    m_nFile = TryLock(path, bRemove != FALSE, &bBusy, &nOsError);
    if (m_nFile >= 0) {
#ifndef _WIN32
      if (bRemove) m_strRemove = path;
#endif
      return TRUE;
    }
    if (!bBusy) break;
    nOsError = 0;
    if (std::chrono::steady_clock::now() >= until) break;
    // Short steps first: the holder is most often done within a few milliseconds.
    const int nStepMs = nTry < 10 ? 2 : 15;
    if (!fnWait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(nStepMs));
      continue;
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (!fnWait((int)waited.count(), nStepMs)) {
      m_bStopped = TRUE;
      break;
    }
  }
  if (pnOsError) *pnOsError = nOsError;
  return FALSE;
}

void CVlrIndexLock::Release() {
  if (m_nFile < 0) return;
#ifdef _WIN32
  _close(m_nFile);
#else
  // Removed while still held, so that no copy takes the lock of a file that is going.
  if (!m_strRemove.IsEmpty()) unlink(m_strRemove);
  m_strRemove.Empty();
  close(m_nFile);  // lets the flock go
#endif
  m_nFile = -1;
}

CString VlrSideFileLockName(LPCSTR lpszSidePath) {
  CString path(lpszSidePath);
  if (path.IsEmpty()) return path;
  const char last = path[path.GetLength() - 1];
  // Never the side file's own name, whatever it ends in.
  return path.Left(path.GetLength() - 1) + (last == 'K' || last == 'k' ? "~" : "K");
}

BOOL VlrCreateNewFile(LPCSTR lpszPath, BOOL* pbExists, long* pnOsError) {
  *pbExists = FALSE;
#ifdef _WIN32
  const int nFile =
      _sopen(lpszPath, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, _S_IREAD | _S_IWRITE);
#else
  const int nFile = open(lpszPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
  if (nFile < 0) {
    *pbExists = errno == EEXIST;
    if (pnOsError) *pnOsError = LastOsError();
    return FALSE;
  }
#ifdef _WIN32
  _close(nFile);
#else
  close(nFile);
#endif
  return TRUE;
}
