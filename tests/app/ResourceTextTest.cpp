// The texts of the resources of the programs and the library the build makes. Every string-table
// entry loads whole through CString::LoadString: what the resource block holds, character for
// character; messages of several hundred characters (the annotation folder's questions) are among
// them. No two items of one menu share a mnemonic, so that each Alt+letter reaches its item.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <map>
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

TEST(ResourceTextTest, EveryStringTableEntryOfEveryModuleLoadsWhole) {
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

// The mnemonics of one menu and of the menus under it: for each letter, the items that have it.
void CheckMnemonics(HMENU menu, const std::string& where, std::vector<std::string>& shared) {
  std::map<char, std::vector<std::string>> byLetter;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    char text[256] = "";
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    const std::string item = text;
    for (size_t at = item.find('&'); at != std::string::npos && at + 1 < item.size(); at = item.find('&', at + 2)) {
      if (item[at + 1] == '&') continue;  // a "&&" is an ampersand shown as it is
      byLetter[static_cast<char>(std::tolower(static_cast<unsigned char>(item[at + 1])))].push_back(item);
      break;
    }
    if (HMENU sub = GetSubMenu(menu, i)) CheckMnemonics(sub, where + " / " + item, shared);
  }
  for (const auto& [letter, items] : byLetter) {
    if (items.size() < 2) continue;
    std::string line = where + ": '" + letter + "' in";
    for (const std::string& item : items) line += " \"" + item + "\"";
    shared.push_back(line);
  }
}

BOOL CALLBACK CollectMenu(HMODULE module, LPCSTR, LPSTR name, LONG_PTR param) {
  std::vector<std::pair<std::string, HMENU>>* menus = reinterpret_cast<std::vector<std::pair<std::string, HMENU>>*>(param);
  const std::string label =
      IS_INTRESOURCE(name) ? "menu " + std::to_string(reinterpret_cast<ULONG_PTR>(name)) : std::string(name);
  if (HMENU menu = LoadMenuA(module, name)) menus->push_back({label, menu});
  return TRUE;
}

// Alt and a letter opens the one menu of that letter on the bar, and a letter in an open menu
// picks the one item of that letter ("&Edit" and "R&edline" once shared the E, and Alt+E never
// reached the annotation menu). Every menu of the programs, the bars and the menus under them.
TEST(ResourceTextTest, NoTwoItemsOfAMenuShareAMnemonic) {
  const std::string dir = vvapptest::ProgramDir() + "..\\..\\app\\";
  size_t menusSeen = 0;
  for (const char* file : {"Vellview.exe", "VLReg.exe"}) {
    SCOPED_TRACE(file);
    HMODULE module = LoadLibraryExA((dir + file).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, module) << GetLastError();
    std::vector<std::pair<std::string, HMENU>> menus;
    EnumResourceNamesA(module, reinterpret_cast<LPCSTR>(RT_MENU), &CollectMenu, reinterpret_cast<LONG_PTR>(&menus));
    for (const auto& [label, menu] : menus) {
      std::vector<std::string> shared;
      CheckMnemonics(menu, std::string(file) + " " + label, shared);
      for (const std::string& line : shared) ADD_FAILURE() << line;
      ++menusSeen;
      DestroyMenu(menu);
    }
    FreeLibrary(module);
  }
  EXPECT_GE(menusSeen, 2u) << "the program's menus were not found";
}

}  // namespace
