// The real print system the printing tests print through: the cups-pdf printer
// "PDF" that Wine lists from CUPS, the PDF files it writes, and pdftoppm
// (poppler) turning a page into a grey image whose ink the tests look for.
// scripts/test.sh starts CUPS (vv_start_print); without it the tests say
// skipped and why.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "WinTestSupport.h"

namespace vvtest {

inline std::string EnvText(const char* name) {
  char value[1024] = "";
  const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? std::string(value) : std::string();
}

// Why the PDF printer cannot be used, or empty when it can.
inline std::string PdfPrinterSkipReason() {
  const std::string skip = EnvText("VV_PRINT_SKIP");
  if (!skip.empty()) return "no print system: " + skip;
  if (EnvText("VV_PDF_DIR").empty())
    return "no print system: VV_PDF_DIR is not set (scripts/test.sh sets it "
           "when it starts CUPS)";
  char name[256] = "";
  DWORD size = sizeof name;
  if (!GetDefaultPrinterA(name, &size))
    return "no print system: Wine lists no default printer (scripts/test.sh "
           "starts CUPS with the cups-pdf printer)";
  if (std::string(name) != "PDF")
    return std::string("the default printer is \"") + name + "\", not the cups-pdf printer \"PDF\"";
  return std::string();
}

// A machine without a printer, for the cases that need one, on a machine that has one: the
// user's default printer ("Device" under the Windows key) is set aside while the object lives and
// put back after it. Set() says whether the system now reports no default printer; when it still
// names one the case cannot be made here and must fail, not pass unchecked.
class DefaultPrinterSetAside {
 public:
  DefaultPrinterSetAside() = default;
  DefaultPrinterSetAside(const DefaultPrinterSetAside&) = delete;
  DefaultPrinterSetAside& operator=(const DefaultPrinterSetAside&) = delete;
  ~DefaultPrinterSetAside() { Restore(); }

  bool Set(std::string* still) {
    char name[256] = "";
    DWORD size = sizeof name;
    if (!GetDefaultPrinterA(name, &size)) return true;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kWindowsKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      char device[512] = "";
      DWORD bytes = sizeof device;
      if (RegQueryValueExA(key, "Device", nullptr, nullptr, reinterpret_cast<BYTE*>(device), &bytes) ==
          ERROR_SUCCESS) {
        m_device = device;
        m_hadDevice = true;
        RegDeleteValueA(key, "Device");
      }
      RegCloseKey(key);
    }
    size = sizeof name;
    if (!GetDefaultPrinterA(name, &size)) return true;
    if (still) *still = name;
    return false;
  }

  void Restore() {
    if (!m_hadDevice) return;
    m_hadDevice = false;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kWindowsKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    RegSetValueExA(key, "Device", 0, REG_SZ, reinterpret_cast<const BYTE*>(m_device.c_str()),
                   DWORD(m_device.size() + 1));
    RegCloseKey(key);
  }

 private:
  static constexpr const char* kWindowsKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
  std::string m_device;
  bool m_hadDevice = false;
};

// The folder cups-pdf writes into, as a Unix path and as Wine sees it.
inline std::string PdfDirUnix() { return EnvText("VV_PDF_DIR"); }

inline std::string UnixToWine(const std::string& unix) {
  std::string s = "Z:" + unix;
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

inline std::set<std::string> ListPdfs() {
  std::set<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((UnixToWine(PdfDirUnix()) + "\\*.pdf").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do names.insert(fd.cFileName);
  while (FindNextFileA(h, &fd));
  FindClose(h);
  return names;
}

inline long long FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return -1;
  return ((long long)a.nFileSizeHigh << 32) | a.nFileSizeLow;
}

// The name of a new PDF that `ours` takes, once its size has stopped growing; empty when none
// came. The print system converts the machine's jobs one after another, and on a busy machine a
// job waits behind the others' (the window tests print from several lanes at once) for minutes:
// the wait goes on while new PDFs keep appearing or growing in the folder, and gives up after
// `idleMs` in which nothing new came there.
inline std::string WaitForPdfOf(const std::set<std::string>& before,
                                const std::function<bool(const std::string&)>& ours, DWORD idleMs = 120000) {
  std::string found;
  long long lastSize = -2, lastFolder = -1;
  int stable = 0;
  DWORD changed = GetTickCount();
  PumpUntil(
      [&] {
        // What has come into the folder since: the count of new files and their sizes.
        long long folder = 0;
        for (const std::string& n : ListPdfs()) {
          if (before.count(n)) continue;
          folder += 1 + std::max(0LL, FileSize(UnixToWine(PdfDirUnix() + "/" + n)));
          if (found.empty() && ours(n)) found = n;
        }
        if (folder != lastFolder) changed = GetTickCount();
        lastFolder = folder;
        if (!found.empty()) {
          const long long size = FileSize(UnixToWine(PdfDirUnix() + "/" + found));
          stable = size > 0 && size == lastSize ? stable + 1 : 0;
          lastSize = size;
          if (stable >= 3) return true;
        }
        if (GetTickCount() - changed > idleMs) return true;
        Sleep(300);
        return false;
      },
      INFINITE);
  return stable >= 3 ? found : std::string();
}

// The PDF of the job of a document named `title` (up to its first dot): the print system begins
// the file's name with it, so the other lanes' jobs are not taken for ours. A job with no name, or
// a name with spaces, takes the user's name there, which every lane shares: a test that waits for
// its job gives it a name of its own.
inline std::string WaitForPdfTitled(const std::set<std::string>& before, const std::string& title,
                                    DWORD idleMs = 120000) {
  const std::string stem = title.substr(0, title.find('.'));
  return WaitForPdfOf(
      before, [&stem](const std::string& n) { return n.compare(0, stem.size(), stem) == 0; }, idleMs);
}

// A name for a test's print job that no other lane's job has.
inline std::string LaneJobName(const char* what) { return what + std::to_string(GetCurrentProcessId()); }

// One page as pdftoppm renders it in grey.
struct GreyPage {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  // Share of pixels darker than the threshold (mid-grey unless given) in the
  // part given as fractions of the page. Thin lines render light at a low
  // resolution: they take a threshold near white.
  double InkShare(double x0, double y0, double x1, double y1, int threshold = 128) const {
    int dark = 0, all = 0;
    for (int y = (int)(y0 * height); y < (int)(y1 * height); ++y)
      for (int x = (int)(x0 * width); x < (int)(x1 * width); ++x, ++all)
        if (pixels[(size_t)y * width + x] < threshold) ++dark;
    return all ? (double)dark / all : 0;
  }
};

inline bool ReadPgm(const std::string& path, GreyPage* page) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  int maxval = 0;
  const bool ok = fscanf(f, "P5 %d %d %d", &page->width, &page->height, &maxval) == 3 && fgetc(f) != EOF &&
                  page->width > 0 && page->height > 0 && page->width < 20000 && page->height < 20000 && maxval == 255;
  if (ok) {
    page->pixels.resize((size_t)page->width * page->height);
    const bool whole = fread(page->pixels.data(), 1, page->pixels.size(), f) == page->pixels.size();
    fclose(f);
    return whole;
  }
  fclose(f);
  return false;
}

// Every page of the PDF, rendered by the host's pdftoppm (Wine starts Unix
// programs as it starts its own).
inline std::vector<GreyPage> RenderPdf(const std::string& name, int dpi) {
  std::vector<GreyPage> pages;
  const std::string pdf = PdfDirUnix() + "/" + name;
  // The prefix lives in /tmp of the host: both sides reach it by the same name.
  const std::string prefix = "/tmp/vvpdf" + std::to_string(GetCurrentProcessId());
  // Wine's start runs a Unix program; the pages are read once the first has
  // appeared and the set has stopped growing.
  std::string cmd =
      "start.exe /wait /unix /usr/bin/pdftoppm -gray -r " + std::to_string(dpi) + " " + pdf + " " + prefix;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::vector<char> line(cmd.begin(), cmd.end());
  line.push_back('\0');
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return pages;
  WaitForSingleObject(pi.hProcess, 120000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  auto pageFile = [&prefix](int n) -> std::string {
    for (const char* fmt : {"%s-%d.pgm", "%s-%02d.pgm", "%s-%03d.pgm"}) {
      char file[MAX_PATH];
      snprintf(file, sizeof file, fmt, prefix.c_str(), n);
      if (GetFileAttributesA(UnixToWine(file).c_str()) != INVALID_FILE_ATTRIBUTES) return UnixToWine(file);
    }
    return std::string();
  };
  long long lastTotal = -1;
  int stable = 0;
  PumpUntil(
      [&] {
        long long total = 0;
        for (int n = 1; n < 100; ++n) {
          const std::string f = pageFile(n);
          if (f.empty()) break;
          total += FileSize(f) + 1;
        }
        stable = total > 0 && total == lastTotal ? stable + 1 : 0;
        lastTotal = total;
        if (stable < 3) Sleep(300);
        return stable >= 3;
      },
      120000);
  for (int n = 1; n < 100; ++n) {
    GreyPage page;
    const std::string f = pageFile(n);
    if (f.empty() || !ReadPgm(f, &page)) break;
    DeleteFileA(f.c_str());
    pages.push_back(page);
  }
  return pages;
}

}  // namespace vvtest
