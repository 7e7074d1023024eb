// The platform as the annotation set's tests and benchmarks see it, over a real folder of the
// machine: unique names counted up, files replaced by rename, folder listings, and the question
// whether a side file is a drawing's answered as the test says.
#pragma once

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "Vlr.h"
#include "VlrNaming.h"

namespace fs = std::filesystem;

// The platform as a test sees it: unique names counted up (or, as the system makes them, the
// first number whose file is not there), files replaced by rename.
class CTestHost : public CVlrHost {
 public:
  BOOL m_bAnswerYes = TRUE;
  BOOL m_bLongNames = TRUE;
  BOOL m_bCanReplace = TRUE;
  BOOL m_bCanReach = TRUE;
  BOOL m_bFirstFree = FALSE;
  BOOL m_bIndexWritable = TRUE;  // FALSE: the index cannot be put in place, as on a full volume
  // How long putting the index in place takes, as on a slow network share.
  int m_nIndexWriteDelayMs = 0;
  // The same for any other file (a side file).
  int m_nWriteDelayMs = 0;
  // FALSE: no new file can be made in a folder, as on a full volume.
  BOOL m_bCanMakeNames = TRUE;
  // How long a wait for the index's lock may last (the files of a list share one wait), and the
  // drawing that wait was for.
  int m_nIndexLockWaitMs = 10000;
  std::string m_strIndexLockWaitedAt;
  int m_nAsked = 0;
  int m_nNext = 1;
  // The question whether a side file is a drawing's: asked only when m_bCanAsk (else the host's
  // own answer, as a host that cannot ask gives it), answered yes for m_strYesTo alone.
  BOOL m_bCanAsk = FALSE;
  std::string m_strYesTo;
  std::vector<std::string> m_questions;  // "drawing|side file|recorded path|n of N"

  BOOL AskSaveChanges(LPCSTR) override {
    ++m_nAsked;
    return m_bAnswerYes;
  }
  BOOL HasLongFileNames(LPCSTR) override { return m_bLongNames; }
  int IndexLockWaitMs(int nWaitMs) override { return nWaitMs < m_nIndexLockWaitMs ? nWaitMs : m_nIndexLockWaitMs; }
  CString IndexLockWaitedAt() override { return m_strIndexLockWaitedAt.c_str(); }
  CString GetUniqueFileName(LPCSTR lpszFolder, LPCSTR lpszPrefix) override {
    CString name;
    if (!m_bCanMakeNames) return name;
    int nNumber = m_bFirstFree ? m_nNext : m_nNext++;
    if (m_bFirstFree) {
      // As the system makes them: the first number whose file this call can create anew, so that
      // programs running at once are never given one name together.
      do name.Format("%s%s%04X.tmp", lpszFolder, lpszPrefix, nNumber++);
      while (!CreateNew(name) && nNumber < 0x10000);
      return nNumber < 0x10000 ? name : CString();
    }
    name.Format("%s%s%04X.tmp", lpszFolder, lpszPrefix, nNumber);
    std::ofstream created(std::string(name), std::ios::binary);
    if (!created) return CString();
    return name;
  }
  static bool CreateNew(LPCSTR lpszPath) {
#ifdef _WIN32
    const int nFile = _open(lpszPath, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    return nFile >= 0 && _close(nFile) == 0;
#else
    const int nFile = open(lpszPath, O_WRONLY | O_CREAT | O_EXCL, 0666);
    return nFile >= 0 && close(nFile) == 0;
#endif
  }
  BOOL ReplaceFile(LPCSTR lpszNew, LPCSTR lpszTarget) override {
    const bool bIndex = fs::path(lpszTarget).filename() == kVlrIndexName;
    if (!m_bIndexWritable && bIndex) return FALSE;
    if (bIndex && m_nIndexWriteDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_nIndexWriteDelayMs));
    if (!bIndex && m_nWriteDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_nWriteDelayMs));
    // Replaces an existing target on every system, as the program's own host does.
    std::error_code error;
    if (m_bCanReplace) fs::rename(lpszNew, lpszTarget, error);
    return m_bCanReplace && !error;
  }
  CString SystemErrorText(long nOsError) override {
    CString text;
    text.Format("system error %ld", nOsError);
    return text;
  }
  BOOL CanReachPath(LPCSTR) override { return m_bCanReach; }
  // Names of the prefix, one to four hexadecimal digits and ".tmp", untouched for a minute.
  void FindStaleUniqueFiles(LPCSTR lpszFolder, LPCSTR lpszPrefix, CStringArray& paths) override {
    const std::string prefix(lpszPrefix);
    auto ours = [&prefix](const std::string& name) {
      if (name.compare(0, prefix.size(), prefix) != 0 || name.size() < prefix.size() + 5) return false;
      const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
      return name.compare(name.size() - 4, 4, ".tmp") == 0 && digits.size() <= 4 &&
             digits.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
    };
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(lpszFolder, error)) {
      if (!entry.is_regular_file() || !ours(entry.path().filename().string())) continue;
      if (entry.last_write_time() > fs::file_time_type::clock::now() - std::chrono::minutes(1)) continue;
      paths.Add(entry.path().string().c_str());
    }
  }
  BOOL AskTakeSideFile(LPCSTR lpszDrawingPath, LPCSTR lpszSidePath, LPCSTR lpszRecordedPath, int nCandidate,
                       int nCandidates) override {
    if (!m_bCanAsk)
      return CVlrHost::AskTakeSideFile(lpszDrawingPath, lpszSidePath, lpszRecordedPath, nCandidate, nCandidates);
    m_questions.push_back(std::string(lpszDrawingPath) + "|" + lpszSidePath + "|" + lpszRecordedPath + "|" +
                          std::to_string(nCandidate) + " of " + std::to_string(nCandidates));
    return m_strYesTo == lpszSidePath;
  }
  void FindSideFiles(LPCSTR lpszFolder, CStringArray& paths) override {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(lpszFolder, error)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && name.size() > 4 && name.compare(name.size() - 4, 4, ".VLR") == 0)
        paths.Add(entry.path().string().c_str());
    }
  }
};

