// One copy of the program saving its annotations of a drawing that other copies have open too,
// for the test that starts several at once (VlrIndexWritersTest.cpp). It reads the side file and
// says so with its ready file, waits until the go file appears, so that the copies save together,
// draws a line at x on layer "0", saves, and writes to its answer file whether the save went
// through and how many annotations of the others it took in.
//   annotate_side_file_saver DRAWING READY_FILE GO_FILE ANSWER_FILE X WRITE_DELAY_MS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "AnnObj.h"
#include "Vlr.h"
#include "VlrTestHost.h"

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s DRAWING READY_FILE GO_FILE ANSWER_FILE X WRITE_DELAY_MS\n", argv[0]);
    return 2;
  }
  CTestHost host;
  host.m_bFirstFree = TRUE;  // unique names as the system makes them
  host.m_nWriteDelayMs = std::atoi(argv[6]);
  SetVlrHost(&host);
  CVlr set(argv[1], FALSE, "");
  set.Load();
  std::ofstream(argv[2]) << "ready";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!std::filesystem::exists(argv[3])) {
    if (std::chrono::steady_clock::now() > until) return 3;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const int x = std::atoi(argv[5]);
  set.Add(new CAnnLine(RECT{x, 0, x + 1, 1}, set.GetLayer(set.m_nCurrentLayer), set.m_nCurrentLayer));
  const BOOL bSaved = set.Save(TRUE);
  std::ofstream answer(argv[4], std::ios::binary);
  answer << (bSaved ? "saved" : "failed") << "\n"
         << set.m_nMergedObjects << "\n"
         << static_cast<LPCSTR>(set.m_strSaveError) << "\n";
  answer.close();
  return answer ? 0 : 4;
}
