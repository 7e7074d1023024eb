// Keyed hashing for tables whose keys come from files: SipHash-2-4 under a key drawn from the
// platform's random source once, when the program first hashes. A file made to send many names
// to one bucket would have to know that key, which never leaves the process, so every table
// built on it sees its keys spread as if at random. The tables choose their buckets from these
// values only for finding; whatever order a table is walked in must not come from them, since it
// changes from run to run.
// Not for: anything stored or exchanged (a value is meaningful within one run only), or
// checksums.
#ifndef FRAMEWORK_KEYEDHASH_H
#define FRAMEWORK_KEYEDHASH_H

#include <cstddef>
#include <cstdint>
#include <string>

// SipHash-2-4 of the bytes under a chosen 128-bit key (key[0] the first eight key bytes, read
// as a little-endian number, key[1] the next eight).
uint64_t SipHash24(const uint64_t key[2], const void* data, size_t size);

// SipHash-2-4 fed in pieces; the same bytes in any split give the same value.
class CSipHasher {
 public:
  explicit CSipHasher(const uint64_t key[2]);
  // Under the process's key.
  CSipHasher();
  void Add(const void* data, size_t size);
  uint64_t Finish() const;

 private:
  uint64_t m_v[4];
  uint64_t m_tail = 0;    // the bytes after the last full word, the first lowest
  uint64_t m_length = 0;  // bytes added
};

// SipHash-2-4 of the bytes under the process's key.
uint64_t KeyedHash(const void* data, size_t size);

// The hasher for std::unordered_map and std::unordered_set keyed by numbers or names from files
// (the standard library's hash of a number is the number itself, so numbers chosen as multiples
// of the table's size would all share a bucket).
struct CKeyedHasher {
  size_t operator()(uint64_t key) const { return (size_t)KeyedHash(&key, sizeof key); }
  size_t operator()(const std::string& key) const { return (size_t)KeyedHash(key.data(), key.size()); }
};

// The process's key: drawn once from the platform's random source at the first call.
const uint64_t* KeyedHashKey();

// Fills the buffer from the platform's random source (the system's generator on Windows, the
// kernel's elsewhere); false when it could not, the buffer then undefined.
bool PlatformRandomBytes(void* buffer, size_t size);

#endif  // FRAMEWORK_KEYEDHASH_H
