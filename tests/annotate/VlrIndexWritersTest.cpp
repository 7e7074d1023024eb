// Copies of the program started at once on one annotation folder, each opening a new drawing:
// separate processes (annotate_index_writer) naming their side files through the index together.
// No entry may be lost and no side-file name given twice, whether the index can be written or not.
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

#include "Archive.h"
#include "ArchiveTestSupport.h"
#include "Map.h"
#include "VlrNaming.h"

namespace fs = std::filesystem;

namespace {

// The writer program lies beside this test program.
fs::path WriterPath() {
#ifdef _WIN32
  char self[MAX_PATH] = "";
  ::GetModuleFileNameA(nullptr, self, sizeof self);
  return fs::path(self).parent_path() / "annotate_index_writer.exe";
#else
  return fs::read_symlink("/proc/self/exe").parent_path() / "annotate_index_writer";
#endif
}

// A started writer; Wait gives its exit status, or -1 when it could not be started or waited for.
class Writer {
 public:
  bool Start(const std::vector<std::string>& args) {
#ifdef _WIN32
    std::string command = "\"" + WriterPath().string() + "\"";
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
    const std::string program = WriterPath().string();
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
