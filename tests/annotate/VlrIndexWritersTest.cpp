// Copies of the program started at once on one annotation folder, each opening a new drawing:
// separate processes (annotate_index_writer) naming their side files through the index together.
// No entry may be lost and no side-file name given twice, whether the index can be written or not.
// Copies with one drawing open saving its annotations together (annotate_side_file_saver): no
// copy's annotations may be lost.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include "AnnObj.h"
#include "Archive.h"
#include "ArchiveTestSupport.h"
#include "Map.h"
#include "Vlr.h"
#include "VlrIndexLock.h"
#include "VlrNaming.h"
#include "VlrTestHost.h"

namespace fs = std::filesystem;

namespace {

// The programs the test starts lie beside this test program.
fs::path ProgramPath(const char* name) {
#ifdef _WIN32
  char self[MAX_PATH] = "";
  ::GetModuleFileNameA(nullptr, self, sizeof self);
  return fs::path(self).parent_path() / (std::string(name) + ".exe");
#else
  return fs::read_symlink("/proc/self/exe").parent_path() / name;
#endif
}

fs::path WriterPath() { return ProgramPath("annotate_index_writer"); }

// A started writer (or another program of the test); Wait gives its exit status, or -1 when it
// could not be started or waited for.
class Writer {
 public:
  explicit Writer(fs::path program = WriterPath()) : m_program(std::move(program)) {}
  bool Start(const std::vector<std::string>& args) {
#ifdef _WIN32
    std::string command = "\"" + m_program.string() + "\"";
    // In quotes; a backslash before the closing quote is doubled, or it would escape the quote.
    for (const std::string& arg : args) command += " \"" + arg + (arg.back() == '\\' ? "\\\"" : "\"");
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!::CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    ::CloseHandle(pi.hThread);
    m_process = pi.hProcess;
    return true;
#else
    const std::string program = m_program.string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
#endif
  }
  int Wait() {
#ifdef _WIN32
    if (m_process == nullptr || ::WaitForSingleObject(m_process, 120000) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    ::GetExitCodeProcess(m_process, &code);
    ::CloseHandle(m_process);
    m_process = nullptr;
    return (int)code;
#else
    int status = 0;
    if (m_pid <= 0 || waitpid(m_pid, &status, 0) != m_pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  }

 private:
  fs::path m_program;
#ifdef _WIN32
  HANDLE m_process = nullptr;
#else
  pid_t m_pid = 0;
#endif
};

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// Each writer opens a drawing of its own for the first time, all released by one go file. Writing
// the index takes a while (as on a network share), so that every copy reads it while others are
// writing. With an index that can be written, it ends with every drawing's entry and each entry
// names another side file. With one that cannot, every copy is told so, and no two copies are
// given one name: each would save over the other's annotations.
TEST(VlrIndexWritersTest, CopiesStartedAtOnceLoseNoEntryAndShareNoName) {
  ASSERT_TRUE(fs::exists(WriterPath())) << WriterPath();
  struct Case {
    int nWriters;
    bool bIndexWritable;
  };
  const Case cases[] = {{2, true}, {8, true}, {20, true}, {2, false}, {8, false}, {20, false}};
  const fs::path dir = fs::temp_directory_path() /
                       ("vv_vlr_writers_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nWriters) + " writers, index " + (c.bIndexWritable ? "writable" : "not writable"));
    fs::remove_all(dir);
    fs::create_directories(dir / "notes");
    const std::string folder = (dir / "notes").string() + (char)fs::path::preferred_separator;
    const fs::path go = dir / "go";
    // One entry of an earlier drawing, which every copy must keep.
    {
      CMapStringToString index;
      index.SetAt((dir / "earlier.tif").string().c_str(), (folder + "VLR9999.VLR").c_str());
      const Bytes bytes = Store([&](CArchive& ar) { index.Serialize(ar); });
      std::ofstream((dir / "notes" / kVlrIndexName), std::ios::binary)
          .write((const char*)bytes.data(), (std::streamsize)bytes.size());
    }
    std::vector<Writer> writers(c.nWriters);
    std::vector<std::string> drawings;
    for (int i = 0; i < c.nWriters; ++i) {
      drawings.push_back((dir / ("sheet" + std::to_string(i) + ".tif")).string());
      ASSERT_TRUE(writers[i].Start({folder, drawings[i], go.string(), (dir / ("answer" + std::to_string(i))).string(),
                                    "30", c.bIndexWritable ? "writable" : "unwritable"}));
    }
    std::ofstream(go.string()) << "go";
    std::vector<std::string> names;
    for (int i = 0; i < c.nWriters; ++i) {
      ASSERT_EQ(0, writers[i].Wait()) << "writer " << i;
      std::ifstream answer(dir / ("answer" + std::to_string(i)));
      std::string name, error;
      std::getline(answer, name);
      std::getline(answer, error);
      EXPECT_FALSE(name.empty()) << "writer " << i;
      EXPECT_EQ(c.bIndexWritable, error.empty()) << "writer " << i << ": " << error;
      names.push_back(name);
    }
    const std::set<std::string> distinct(names.begin(), names.end());
    EXPECT_EQ(names.size(), distinct.size()) << "a side-file name was given to two drawings";
    EXPECT_EQ(0u, distinct.count(folder + "VLR9999.VLR")) << "the earlier drawing's name was given again";

    CMapStringToString index;
    Load(ReadBytes(dir / "notes" / kVlrIndexName), [&](CArchive& ar) { index.Serialize(ar); });
    CString value;
    EXPECT_TRUE(index.Lookup((dir / "earlier.tif").string().c_str(), value)) << "the earlier entry was lost";
    if (!c.bIndexWritable) {
      EXPECT_EQ(1, index.GetCount());
      continue;
    }
    EXPECT_EQ(c.nWriters + 1, index.GetCount());
    int nLost = 0;
    for (int i = 0; i < c.nWriters; ++i) {
      if (!index.Lookup(drawings[i].c_str(), value)) {
        ++nLost;
        continue;
      }
      EXPECT_STREQ(names[i].c_str(), value) << drawings[i];
    }
    EXPECT_EQ(0, nLost) << "entries lost of " << c.nWriters;
  }
  fs::remove_all(dir);
}

// Copies of the program with one drawing open, each drawing a line and saving at the same moment
// (released together by one go file, and putting the side file in place taking a while, as on a
// network share, so that every save looks at the file while the others write it). Whatever the
// order, the side file ends with the lines all copies read and every copy's own, each once, and
// every copy but the first to write took in the lines of those that wrote before it.
TEST(VlrIndexWritersTest, CopiesSavingOneDrawingAtOnceKeepEveryCopysAnnotations) {
  const fs::path saver = ProgramPath("annotate_side_file_saver");
  ASSERT_TRUE(fs::exists(saver)) << saver;
  const fs::path dir = fs::temp_directory_path() /
                       ("vv_vlr_savers_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  const int rounds[] = {2, 2, 2, 2, 5, 8};
  for (size_t nRound = 0; nRound < sizeof rounds / sizeof rounds[0]; ++nRound) {
    const int nCopies = rounds[nRound];
    SCOPED_TRACE("round " + std::to_string(nRound) + ", " + std::to_string(nCopies) + " copies");
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string drawing = (dir / "plan.tif").string(), side = drawing + ".VLR";
    const fs::path go = dir / "go";
    {
      CTestHost host;
      SetVlrHost(&host);
      CVlr set(drawing.c_str(), FALSE, "");
      set.Load();
      set.Add(new CAnnLine(RECT{1, 0, 2, 1}, set.GetLayer(set.m_nCurrentLayer), set.m_nCurrentLayer));
      ASSERT_TRUE(set.Save(TRUE)) << set.m_strSaveError;
      SetVlrHost(nullptr);
    }
    std::vector<Writer> copies(nCopies, Writer(saver));
    for (int i = 0; i < nCopies; ++i) {
      const std::string n = std::to_string(i);
      ASSERT_TRUE(copies[i].Start({drawing, (dir / ("ready" + n)).string(), go.string(),
                                   (dir / ("answer" + n)).string(), std::to_string(100 + i), "30"}));
    }
    // Every copy has read the file before any saves.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0; i < nCopies; ++i) {
      while (!fs::exists(dir / ("ready" + std::to_string(i))) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ofstream(go.string()) << "go";
    std::multiset<int> merged;
    for (int i = 0; i < nCopies; ++i) {
      ASSERT_EQ(0, copies[i].Wait()) << "copy " << i;
      std::ifstream answer(dir / ("answer" + std::to_string(i)));
      std::string saved, count, error;
      std::getline(answer, saved);
      std::getline(answer, count);
      std::getline(answer, error);
      EXPECT_EQ("saved", saved) << "copy " << i << ": " << error;
      merged.insert(std::atoi(count.c_str()));
    }
    // The copies wrote one after the other: the k-th took in the lines of the k - 1 before it.
    std::multiset<int> expected;
    for (int k = 0; k < nCopies; ++k) expected.insert(k);
    EXPECT_EQ(expected, merged) << "a copy saved without taking in the others' lines";

    CTestHost host;
    SetVlrHost(&host);
    CVlr after(drawing.c_str(), FALSE, "");
    ASSERT_TRUE(after.Load());
    std::multiset<int> lines;
    for (POSITION pos = after.m_objects.GetHeadPosition(); pos != nullptr;)
      lines.insert(static_cast<CAnnObj*>(after.m_objects.GetNext(pos))->m_ptAnchor.x);
    SetVlrHost(nullptr);
    std::multiset<int> all{1};
    for (int i = 0; i < nCopies; ++i) all.insert(100 + i);
    EXPECT_EQ(all, lines) << "a copy's line was lost or doubled";
    EXPECT_FALSE(fs::exists(std::string(VlrSideFileLockName(side.c_str())))) << "the lock file stayed";
  }
  fs::remove_all(dir);
}
