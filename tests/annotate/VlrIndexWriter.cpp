// One copy of the program naming the side file of a new drawing in a shared annotation folder,
// for the test that starts many at once (VlrIndexWritersTest.cpp). It waits until the go file
// appears, so that the copies start together, names the side file through the index as an open
// does, and writes the name and what went amiss with the index to its answer file.
//   annotate_index_writer FOLDER DRAWING GO_FILE ANSWER_FILE INDEX_DELAY_MS writable|unwritable
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "Vlr.h"
#include "VlrNaming.h"
#include "VlrTestHost.h"

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s FOLDER DRAWING GO_FILE ANSWER_FILE INDEX_DELAY_MS writable|unwritable\n", argv[0]);
    return 2;
  }
  CTestHost host;
  host.m_bFirstFree = TRUE;  // unique names as the system makes them
  host.m_nIndexWriteDelayMs = std::atoi(argv[5]);
  host.m_bIndexWritable = std::string(argv[6]) == "writable";
  SetVlrHost(&host);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!std::filesystem::exists(argv[3])) {
    if (std::chrono::steady_clock::now() > until) return 3;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  VlrIndexReport report;
  const CString name = VlrSideFileFromIndex(argv[2], argv[1], host, &report);
  std::ofstream answer(argv[4], std::ios::binary);
  answer << static_cast<LPCSTR>(name) << "\n" << static_cast<LPCSTR>(report.strIndexError) << "\n";
  answer.close();
  return answer ? 0 : 4;
}
