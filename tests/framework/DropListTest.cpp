// The names of dropped-files blocks as senders build them, and blocks that must not be read:
// short heads, offsets outside the block, lists without their ending and names cut by the end.
#include "DropList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A block: the 20-byte head (names offset, drop point, non-client flag, wide flag), then body.
std::vector<uint8_t> Block(uint32_t offset, bool wide, const std::string& body) {
  std::vector<uint8_t> b(20, 0);
  for (int i = 0; i < 4; ++i) b[i] = uint8_t(offset >> (8 * i));
  b[16] = wide ? 1 : 0;
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

std::string Wide(const std::string& narrow) {
  std::string w;
  for (char c : narrow) {
    w.push_back(c);
    w.push_back('\0');
  }
  return w;
}

TEST(DropListTest, ReadsWhatTheBlockHoldsAndNothingPastIt) {
  const std::string z(1, '\0');
  struct Case {
    const char* name;
    std::vector<uint8_t> block;
    bool read;
    std::vector<std::string> names;
  } cases[] = {
      {"two names", Block(20, false, "C:\\a.tif" + z + "D:\\b c.dwg" + z + z), true, {"C:\\a.tif", "D:\\b c.dwg"}},
      {"no names", Block(20, false, z), true, {}},
      {"names after a gap", Block(24, false, "xxxxC:\\a" + z + z), true, {"C:\\a"}},
      {"wide names", Block(20, true, Wide("C:\\a") + z + z + Wide("C:\\bb") + z + z + z + z), true, {"C:\\a", "C:\\bb"}},
      {"a head alone", Block(20, false, ""), false, {}},
      {"a short head", std::vector<uint8_t>(19, 0), false, {}},
      {"an offset inside the head", Block(8, false, "C:\\a" + z + z), false, {}},
      {"an offset at the end", Block(26, false, "C:\\a" + z + z), false, {}},
      {"an offset far past the end", Block(0xFFFFFFF0u, false, "C:\\a" + z + z), false, {}},
      {"no ending empty name", Block(20, false, "C:\\a" + z), false, {}},
      {"a name without its zero", Block(20, false, "C:\\a"), false, {}},
      {"a wide name cut in a unit", Block(20, true, Wide("C:\\a") + z), false, {}},
      {"a wide list without its ending", Block(20, true, Wide("C:\\a") + z + z), false, {}},
  };
  for (const Case& c : cases) {
    DropList list;
    list.names.push_back("stale");
    EXPECT_EQ(DropListRead(c.block.data(), c.block.size(), &list), c.read) << c.name;
    std::vector<std::string> names = list.names;
    for (const std::u16string& w : list.wideNames) names.emplace_back(w.begin(), w.end());
    EXPECT_EQ(names, c.names) << c.name;
  }
  DropList list;
  EXPECT_FALSE(DropListRead(nullptr, 40, &list));
}

}  // namespace
