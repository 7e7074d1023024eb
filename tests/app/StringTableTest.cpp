// Every string-table entry of the programs and the library the build makes loads whole through
// CString::LoadString: what the resource block holds, character for character. Messages of several
// hundred characters (the annotation folder's questions) are among them.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "Framework.h"

namespace {

struct Entry {
  UINT id;
  std::string text;  // in the code page, as the program's ANSI calls read it
};

// The entries of one module, read from its RT_STRING blocks: sixteen counted UTF-16 strings
// each, the block named by the entry's number / 16 + 1.
BOOL CALLBACK CollectBlock(HMODULE module, LPCSTR, LPSTR name, LONG_PTR param) {
  std::vector<Entry>* entries = reinterpret_cast<std::vector<Entry>*>(param);
  if (!IS_INTRESOURCE(name)) return TRUE;
  const UINT block = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
  HRSRC found = FindResourceA(module, name, reinterpret_cast<LPCSTR>(RT_STRING));
  if (!found) return TRUE;
  const WCHAR* p = static_cast<const WCHAR*>(LockResource(LoadResource(module, found)));
  const WCHAR* end = p + SizeofResource(module, found) / sizeof(WCHAR);
  for (UINT i = 0; i < 16 && p < end; ++i) {
    const UINT length = *p++;
    if (length > 0 && p + length <= end) {
      std::string text(length * 2 + 1, '\0');
      const int n = WideCharToMultiByte(CP_ACP, 0, p, static_cast<int>(length), &text[0],
                                        static_cast<int>(text.size()), nullptr, nullptr);
      text.resize(n > 0 ? n : 0);
      entries->push_back({(block - 1) * 16 + i, text});
    }
    p += length;
  }
  return TRUE;
}

HMODULE g_module = nullptr;

int LoadFromModule(UINT id, LPSTR buf, UINT size) { return LoadStringA(g_module, id, buf, static_cast<int>(size)); }

TEST(StringTableTest, EveryEntryOfEveryModuleLoadsWhole) {
  const std::string dir = vvapptest::ProgramDir() + "..\\..\\app\\";
  struct Module {
    const char* file;
    size_t least;  // entries it has at the least, so that a module read wrong shows
  };
  const Module modules[] = {{"Vellview.exe", 100}, {"VLReg.exe", 1}, {"zeri8v98.dll", 0}};
  size_t beyond255 = 0;
  AfxSetLoadStringProc(&LoadFromModule);
  for (const Module& m : modules) {
    SCOPED_TRACE(m.file);
    g_module = LoadLibraryExA((dir + m.file).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, g_module) << GetLastError();
    std::vector<Entry> entries;
    EnumResourceNamesA(g_module, reinterpret_cast<LPCSTR>(RT_STRING), &CollectBlock,
                       reinterpret_cast<LONG_PTR>(&entries));
    EXPECT_GE(entries.size(), m.least);
    for (const Entry& e : entries) {
      CString loaded;
      EXPECT_TRUE(loaded.LoadString(e.id)) << e.id;
      EXPECT_EQ(static_cast<int>(e.text.size()), loaded.GetLength()) << "entry " << e.id << ": " << e.text;
      EXPECT_TRUE(e.text == static_cast<LPCTSTR>(loaded)) << "entry " << e.id;
      if (e.text.size() > 255) ++beyond255;
    }
    FreeLibrary(g_module);
    g_module = nullptr;
  }
  AfxSetLoadStringProc(nullptr);
  // The annotation folder's long questions and messages are read too.
  EXPECT_GE(beyond255, 3u);
}

}  // namespace
