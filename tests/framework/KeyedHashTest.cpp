// The keyed hash: SipHash-2-4's published answers for the authors' test key and messages, the
// same value however the bytes are fed in, and a process key that is not the all-zero key.
#include "KeyedHash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(KeyedHashTest, PublishedAnswersInWholeAndInPieces) {
  // Key bytes 00 01 .. 0f; the message is the first `length` of the bytes 00 01 02 ..
  const uint64_t key[2] = {0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull};
  struct Case {
    size_t length;
    uint64_t hash;
  } const cases[] = {
      {0, 0x726fdb47dd0e0e31ull},
      {1, 0x74f839c593dc67fdull},
      {8, 0x93f5f5799a932462ull},
      {15, 0xa129ca6149be45e5ull},
  };
  unsigned char message[64];
  for (int i = 0; i < 64; ++i)
    message[i] = (unsigned char)i;
  for (const Case& c : cases) {
    EXPECT_EQ(SipHash24(key, message, c.length), c.hash) << c.length;
    for (size_t split = 0; split <= c.length; ++split) {
      CSipHasher hasher(key);
      hasher.Add(message, split);
      hasher.Add(message + split, 0);
      hasher.Add(message + split, c.length - split);
      EXPECT_EQ(hasher.Finish(), c.hash) << c.length << " split at " << split;
    }
  }
}

TEST(KeyedHashTest, ProcessKeyIsDrawn) {
  const uint64_t* key = KeyedHashKey();
  EXPECT_TRUE(key[0] != 0 || key[1] != 0);
  EXPECT_EQ(KeyedHashKey(), key) << "one key for the whole run";
  EXPECT_EQ(KeyedHash("layer", 5), SipHash24(key, "layer", 5));
  unsigned char a[32] = {}, b[32] = {};
  ASSERT_TRUE(PlatformRandomBytes(a, sizeof a));
  ASSERT_TRUE(PlatformRandomBytes(b, sizeof b));
  EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
}

}  // namespace
