// The bit-stream reader against the writer: every code at all eight bit phases, the decoding
// edge cases of raw bit patterns, texts at their field's capacity, bad handle counters, page
// refills from a file, blob refills, the byte fast paths against a bit-by-bit reference, and
// reads beyond the source that must stay inside the window.
#include "toolkit/read/bits_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TestData.h"
#include "tests/toolkit/core/records_support.h"
#include "toolkit/core/blob.h"
#include "toolkit/core/mem.h"
#include "toolkit/write/bits_writer.h"

namespace {

// Spreads v big-endian over the eight bytes, lowest byte last, by filling from index 7 down while
// v shifts right. handle_of(0x3105) gives six zero bytes, then 0x31 and 0x05, so small values keep
// leading zeros.
TkHandle handle_of(uint64_t v) {
  TkHandle h;
  for (int i = 7; i >= 0; --i, v >>= 8) h.bytes[i] = uint8_t(v & 0xFF);
  return h;
}

// Inverse of handle_of: folds the bytes from the first, most significant one. The tests compare
// handles as numbers through it, so a stale leading byte changes the result as much as a wrong
// last one.
uint64_t value_of(const TkHandle& h) {
  uint64_t v = 0;
  for (uint8_t b : h.bytes) v = (v << 8) | b;
  return v;
}

// Copies the stored content out through a separate read handle and closes just that handle; the
// stored blob still belongs to the caller. An empty blob skips the read, since data() of an empty
// vector may be null.
std::vector<uint8_t> blob_bytes(TkBlob* stored) {
  std::vector<uint8_t> out(size_t(blob_stored_size(stored)));
  TkBlob* r = blob_open_read(stored);
  if (!out.empty()) {
    EXPECT_EQ(blob_read(r, out.data(), out.size()), 1);
  }
  blob_close(r);
  return out;
}

// Counts error reports with code 5 and ignores other codes. SetUp sets it to zero, and a test that
// checks several cases must either reset it per case or expect the running total.
int hook_calls = 0;
void count_hook(int16_t code) {
  if (code == 5) ++hook_calls;
}

// Compares bit patterns because == cannot do this job: it takes -0.0 and 0.0 as equal, and a NaN
// as unequal to itself. The raw pattern cases need to tell +0.0 from -0.0.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, 8) == 0; }

class BitReader : public records_test::StartedToolkit {
 protected:
  // The toolkit starts before the reader is created, and the counting hook goes in last, after the
  // counter is cleared. TearDown undoes this in reverse, so tk_state is used while the toolkit is
  // still up.
  void SetUp() override {
    records_test::StartedToolkit::SetUp();
    r_ = bits_reader_create();
    ASSERT_NE(r_, nullptr);
    hook_calls = 0;
    tk_state->error_callback = count_hook;
  }
  void TearDown() override {
    tk_state->error_callback = nullptr;
    bits_reader_free(r_);
    records_test::StartedToolkit::TearDown();
  }

  // Runs the given write calls on a fresh writer and returns the finished stream as plain bytes.
  // The blob handed back by bits_blob_end is freed here once its bytes are copied, so the result
  // stands on its own.
  std::vector<uint8_t> written(const std::function<void(TkBitWriter*)>& write) {
    std::unique_ptr<TkBitWriter> w(new TkBitWriter());
    EXPECT_EQ(bits_blob_begin(w.get()), 1);
    write(w.get());
    uint32_t n = 0;
    TkBlob* b = bits_blob_end(w.get(), &n);
    std::vector<uint8_t> bytes = blob_bytes(b);
    blob_free(b);
    return bytes;
  }

  // Starts the fixture's reader at the first bit of the bytes and replaces whatever window it had.
  // A failed ASSERT in here leaves this helper alone; the calling test goes on to its next
  // statement.
  void open(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(bits_open_memory(r_, bytes.data(), bytes.size()), 1);
  }

  TkBitReader* r_ = nullptr;
};

// A value written at every bit phase reads back exactly, and the stream stays in step after it.
struct RoundTrip {
  const char* code;
  // Writes exactly one value, starting wherever the phase bits left the stream.
  std::function<void(TkBitWriter*)> write;
  // Must consume exactly the bits that write produced, even when the value is wrong, because the
  // marker byte is read straight afterwards.
  std::function<bool(TkBitReader*)> read_matches;
};

TEST_F(BitReader, EveryCodeAtAllEightBitPhases) {
  // The first component of p3 equals its default in def3 and the other two differ, so the 3DD case
  // covers both an unchanged and a replaced component in one value.
  const double p3[3] = {1.5, -2.25, 1e300}, def3[3] = {1.5, 7.0, -3.0};
  const double start[3] = {10, 20, 0}, end_flat[3] = {10, 25, 0};
  // Here y is the same at both ends while x and z differ; the flat pair above shares x and has z 0
  // at both ends. The two line cases therefore take different forms of the point code.
  const double start_z[3] = {1, 2, 3}, end_z[3] = {4, 2, 6};
  // up is the default direction, which BE stores as a single set bit. tilted has length 1 (0.36 +
  // 0.64) but is not the default, so its three components must follow the flag.
  const double up[3] = {0, 0, 1}, tilted[3] = {0.6, 0, 0.8};
  // The relative handle cases lie around this base: 0x3105 is 0x105 above it, 0x2FF0 is 0x10
  // below, 0x3001 is the direct successor and 0x5 is far away. Whatever form the writer picks, the
  // reader must return the same handle.
  const TkHandle base = handle_of(0x3000);
  const RoundTrip cases[] = {
      {"B", [](TkBitWriter* w) { bits_write_bit(w, 1); }, [](TkBitReader* r) { return bits_read_bit(r) == 1; }},
      {"BB", [](TkBitWriter* w) { bits_write_bb(w, 2); },
       [](TkBitReader* r) { int a = bits_read_bit(r); return a == 1 && bits_read_bit(r) == 0; }},
      {"RC", [](TkBitWriter* w) { bits_write_rc(w, 0xC3); }, [](TkBitReader* r) { return bits_read_char(r) == 0xC3; }},
      {"BS 0", [](TkBitWriter* w) { bits_write_bs(w, 0); }, [](TkBitReader* r) { return bits_read_short(r) == 0; }},
      {"BS 256", [](TkBitWriter* w) { bits_write_bs(w, 256); }, [](TkBitReader* r) { return bits_read_short(r) == 256; }},
      {"BS 200", [](TkBitWriter* w) { bits_write_bs(w, 200); }, [](TkBitReader* r) { return bits_read_short(r) == 200; }},
      {"BS -2", [](TkBitWriter* w) { bits_write_bs(w, -2); }, [](TkBitReader* r) { return bits_read_short(r) == -2; }},
      {"BL big", [](TkBitWriter* w) { bits_write_bl(w, -123456789); },
       [](TkBitReader* r) { return bits_read_long(r) == -123456789; }},
      {"BL byte", [](TkBitWriter* w) { bits_write_bl(w, 77); }, [](TkBitReader* r) { return bits_read_long(r) == 77; }},
      {"BL 0", [](TkBitWriter* w) { bits_write_bl(w, 0); }, [](TkBitReader* r) { return bits_read_long(r) == 0; }},
      // RS stands byte-aligned outside the object streams of these releases (section CRCs); in
      // a stream it is two RC, low byte first.
      {"RS", [](TkBitWriter* w) { bits_write_rs(w, 0xBEEF); },
       [](TkBitReader* r) { int lo = bits_read_char(r); return (lo | bits_read_char(r) << 8) == 0xBEEF; }},
      {"RL", [](TkBitWriter* w) { bits_write_rl(w, 0xDEADBEEF); },
       [](TkBitReader* r) { return uint32_t(bits_read_raw_long(r)) == 0xDEADBEEF; }},
      {"BD", [](TkBitWriter* w) { bits_write_bd(w, -12.375); }, [](TkBitReader* r) { return bits_read_double(r) == -12.375; }},
      {"BD 1", [](TkBitWriter* w) { bits_write_bd(w, 1.0); }, [](TkBitReader* r) { return bits_read_double(r) == 1.0; }},
      {"RD", [](TkBitWriter* w) { bits_write_rd(w, 6.02e23); }, [](TkBitReader* r) { return bits_read_raw_double(r) == 6.02e23; }},
      {"2RD", [](TkBitWriter* w) { const double v[2] = {3, 4}; bits_write_2rd(w, v); },
       [](TkBitReader* r) { double v[2]; bits_read_2rd(r, v); return v[0] == 3 && v[1] == 4; }},
      {"3BD", [&](TkBitWriter* w) { bits_write_3bd(w, p3); },
       [&](TkBitReader* r) { double v[3]; bits_read_3bd(r, v); return std::memcmp(v, p3, 24) == 0; }},
      {"DD same", [](TkBitWriter* w) { bits_write_dd(w, 9.5, 9.5); },
       [](TkBitReader* r) { return bits_read_default_double(r, 9.5) == 9.5; }},
      {"DD other", [](TkBitWriter* w) { bits_write_dd(w, -1.25, 9.5); },
       [](TkBitReader* r) { return bits_read_default_double(r, 9.5) == -1.25; }},
      {"3DD", [&](TkBitWriter* w) { bits_write_3dd(w, p3, def3); },
       [&](TkBitReader* r) { double v[3]; bits_read_3dd(r, v, def3); return std::memcmp(v, p3, 24) == 0; }},
      {"line flat", [&](TkBitWriter* w) { bits_write_line_points(w, start, end_flat); },
       [&](TkBitReader* r) { double a[3], b[3]; bits_read_line_points(r, a, b);
         return std::memcmp(a, start, 24) == 0 && std::memcmp(b, end_flat, 24) == 0; }},
      {"line z", [&](TkBitWriter* w) { bits_write_line_points(w, start_z, end_z); },
       [&](TkBitReader* r) { double a[3], b[3]; bits_read_line_points(r, a, b);
         return std::memcmp(a, start_z, 24) == 0 && std::memcmp(b, end_z, 24) == 0; }},
      {"2RD opt z", [&](TkBitWriter* w) { bits_write_point_zflag(w, start_z); },
       [&](TkBitReader* r) { double v[3]; bits_read_2rd_opt_z(r, v); return std::memcmp(v, start_z, 24) == 0; }},
      // BT and BE: a flag bit, then a BD or 3BD when the value is not the default.
      {"BT", [](TkBitWriter* w) { bits_write_bt(w, 2.5); },
       [](TkBitReader* r) { return bits_read_bit(r) == 0 && bits_read_double(r) == 2.5; }},
      {"BT 0", [](TkBitWriter* w) { bits_write_bt(w, 0.0); }, [](TkBitReader* r) { return bits_read_bit(r) == 1; }},
      {"BE", [&](TkBitWriter* w) { bits_write_be(w, tilted); },
       [&](TkBitReader* r) { double v[3]; if (bits_read_bit(r)) return false; bits_read_3bd(r, v);
         return std::memcmp(v, tilted, 24) == 0; }},
      {"BE up", [&](TkBitWriter* w) { bits_write_be(w, up); }, [](TkBitReader* r) { return bits_read_bit(r) == 1; }},
      // CMC of these releases is a BS colour number.
      {"CMC", [](TkBitWriter* w) { bits_write_bs(w, 256); }, [](TkBitReader* r) { return bits_read_short(r) == 256; }},
      {"TV", [](TkBitWriter* w) { bits_write_text(w, "Layer 0"); },
       [](TkBitReader* r) { char t[32]; return bits_read_text(r, t, sizeof t) == 1 && std::strcmp(t, "Layer 0") == 0; }},
      {"TV empty", [](TkBitWriter* w) { bits_write_text(w, ""); },
       [](TkBitReader* r) { char t[4] = "x"; return bits_read_text(r, t, sizeof t) == 1 && t[0] == 0; }},
      {"H", [](TkBitWriter* w) { TkHandle h = handle_of(0x1F2E3D); bits_write_handle(w, &h, 0x50); },
       [](TkBitReader* r) { TkHandle h; return bits_read_handle(r, &h) == 3 && value_of(h) == 0x1F2E3D; }},
      {"H ref", [](TkBitWriter* w) { TkHandle h = handle_of(0x42); bits_write_handle(w, &h, 0x30); },
       [](TkBitReader* r) { TkHandle h; uint8_t k = 9;
         // k starts at 9, which is not the expected kind, so the case fails if the reader leaves
         // the kind unset. The return value 1 is the number of handle bytes, as 0x42 fits in one.
         return bits_read_handle_ref(r, &h, &k) == 1 && k == TK_REF_HARD_OWNER && value_of(h) == 0x42; }},
      {"H rel above", [&](TkBitWriter* w) { TkHandle h = handle_of(0x3105); bits_write_handle_ref(w, &h, &base, 0x40); },
       [&](TkBitReader* r) { TkHandle h; bits_read_handle_rel(r, &base, &h); return value_of(h) == 0x3105; }},
      {"H rel below", [&](TkBitWriter* w) { TkHandle h = handle_of(0x2FF0); bits_write_handle_ref(w, &h, &base, 0x40); },
       [&](TkBitReader* r) { TkHandle h; bits_read_handle_rel(r, &base, &h); return value_of(h) == 0x2FF0; }},
      {"H rel next", [&](TkBitWriter* w) { TkHandle h = handle_of(0x3001); bits_write_handle_ref(w, &h, &base, 0x40); },
       [&](TkBitReader* r) { TkHandle h; bits_read_handle_rel(r, &base, &h); return value_of(h) == 0x3001; }},
      {"H rel absolute", [&](TkBitWriter* w) { TkHandle h = handle_of(0x5); bits_write_handle_ref(w, &h, &base, 0x40); },
       [&](TkBitReader* r) { TkHandle h; bits_read_handle_rel(r, &base, &h); return value_of(h) == 0x5; }},
      {"bytes", [](TkBitWriter* w) { bits_write_bytes(w, "\x01\x80\xFF\x7E\x00", 5); },
       [](TkBitReader* r) { uint8_t b[5]; bits_read_bytes(r, b, 5); return std::memcmp(b, "\x01\x80\xFF\x7E\x00", 5) == 0; }},
  };
  for (const auto& c : cases) {
    for (int phase = 0; phase < 8; ++phase) {
      std::vector<uint8_t> bytes = written([&](TkBitWriter* w) {
        // The leading bits run 1, 0, 0, 1, 0, 0, 1 and push the value's first bit to the wanted
        // phase. Being mixed, they also show up if they leak into the value, which a run of zeros
        // might not.
        for (int i = 0; i < phase; ++i) bits_write_bit(w, (i % 3) == 0);
        c.write(w);
        // Marker that proves the stream is still in step. 0xA5 is 10100101, so a reader one bit
        // late sees 0x4A or 0x4B and one bit early sees 0x52 or 0xD2; neither can pass for the
        // marker.
        bits_write_rc(w, 0xA5);
      });
      open(bytes);
      for (int i = 0; i < phase; ++i) ASSERT_EQ(bits_read_bit(r_), (i % 3) == 0 ? 1 : 0);
      EXPECT_TRUE(c.read_matches(r_)) << c.code << " at phase " << phase;
      EXPECT_EQ(bits_read_char(r_), 0xA5) << c.code << " at phase " << phase;
      EXPECT_EQ(r_->past_end, 0) << c.code;
    }
  }
}

// Raw bit patterns whose decoding the writer never produces.
struct PatternCase {
  const char* name;
  std::vector<uint8_t> bytes;
  // Gets the reader at the first bit of bytes and does its own reads; returning false fails the
  // case under its name.
  std::function<bool(TkBitReader*)> check;
};

TEST_F(BitReader, DecodingOfRawPatterns) {
  const TkHandle base = handle_of(0x100);
  // Four values the reader is expected to turn into plain +0.0: negative zero, infinity,
  // not-a-number and the smallest positive denormal.
  double neg_zero = -0.0, inf = INFINITY, nan = NAN, denormal = 4.9e-324;
  // Takes the double's bytes in memory order, so the cases describe the stream's low-byte-first
  // layout on a little-endian host.
  auto rd = [](double v) { std::vector<uint8_t> b(8); std::memcpy(b.data(), &v, 8); return b; };
  auto prefixed = [](int two_bits, std::vector<uint8_t> b) {
    // Two prefix bits, then the bytes shifted by two.
    std::vector<uint8_t> out(b.size() + 1, 0);
    // The prefix occupies the top two bits, and from there each byte gives its upper six bits to
    // the current output byte and its lower two to the next. prefixed(1, {1, 2, 3, 4}) becomes 40
    // 40 80 C1 00 in hexadecimal.
    unsigned carry = unsigned(two_bits) << 6;
    for (size_t i = 0; i < b.size(); ++i) {
      out[i] = uint8_t(carry | (b[i] >> 2));
      carry = uint8_t(b[i] << 6);
    }
    // The last two data bits need a byte of their own, which is why the output is one longer than
    // the input; its lower six bits stay zero.
    out[b.size()] = uint8_t(carry);
    return out;
  };
  // In the cases named "takes two bits", 0xE0 is 111 followed by zeros: 11 is the prefix, and the
  // third 1 must still be there for the next bit read. With base 0x100, the relative codes give
  // 0x101 for 60, 0xFF for 80, 0x105 for A1 05 and 0xFB for C1 05.
  const PatternCase cases[] = {
      {"BS 10", {0x80}, [](TkBitReader* r) { return bits_read_short(r) == 0; }},
      {"BS 11", {0xC0}, [](TkBitReader* r) { return bits_read_short(r) == 256; }},
      {"BL 11 takes two bits", {0xE0}, [](TkBitReader* r) { return bits_read_long(r) == 0 && bits_read_bit(r) == 1; }},
      {"BD 11 takes two bits", {0xE0}, [](TkBitReader* r) { return bits_read_double(r) == 0.0 && bits_read_bit(r) == 1; }},
      {"RD -0", rd(neg_zero), [](TkBitReader* r) { return same_bits(bits_read_raw_double(r), 0.0); }},
      {"RD inf", rd(inf), [](TkBitReader* r) { return same_bits(bits_read_raw_double(r), 0.0); }},
      {"RD nan", rd(nan), [](TkBitReader* r) { return same_bits(bits_read_raw_double(r), 0.0); }},
      {"RD denormal", rd(denormal), [](TkBitReader* r) { return same_bits(bits_read_raw_double(r), 0.0); }},
      {"BD 00 -0", prefixed(0, rd(neg_zero)), [](TkBitReader* r) { return same_bits(bits_read_double(r), 0.0); }},
      {"DD 01 patches the low four bytes", prefixed(1, {0x01, 0x02, 0x03, 0x04}), [](TkBitReader* r) {
         // The default 1.0 is 00 00 00 00 00 00 F0 3F in memory. Replacing its first four bytes
         // gives 01 02 03 04 00 00 F0 3F, so the upper half must come from the default.
         double want = 1.0; uint8_t b[8]; std::memcpy(b, &want, 8); b[0] = 1; b[1] = 2; b[2] = 3; b[3] = 4;
         std::memcpy(&want, b, 8); return same_bits(bits_read_default_double(r, 1.0), want); }},
      {"DD 10 patches bytes 4-5 then 0-3", prefixed(2, {0x11, 0x22, 1, 2, 3, 4}), [](TkBitReader* r) {
         // The stream order differs from the memory order: 11 22 comes first but lands in bytes 4
         // and 5, and the next four fill bytes 0 to 3. The result is 01 02 03 04 11 22 F0 3F.
         double want = 1.0; uint8_t b[8]; std::memcpy(b, &want, 8); b[4] = 0x11; b[5] = 0x22;
         b[0] = 1; b[1] = 2; b[2] = 3; b[3] = 4; std::memcpy(&want, b, 8);
         return same_bits(bits_read_default_double(r, 1.0), want); }},
      {"DD 00", {0x00}, [](TkBitReader* r) { return bits_read_default_double(r, 7.5) == 7.5; }},
      {"H 00 null", {0x00}, [](TkBitReader* r) { TkHandle h = handle_of(9); return bits_read_handle(r, &h) == 0 && value_of(h) == 0; }},
      {"H 40 010203", {0x43, 1, 2, 3}, [](TkBitReader* r) { TkHandle h; return bits_read_handle(r, &h) == 3 && value_of(h) == 0x010203; }},
      {"H 8 bytes", {0x48, 1, 2, 3, 4, 5, 6, 7, 8},
       [](TkBitReader* r) { TkHandle h; return bits_read_handle(r, &h) == 8 && value_of(h) == 0x0102030405060708ull; }},
      {"rel 60", {0x60}, [&](TkBitReader* r) { TkHandle h; bits_read_handle_rel(r, &base, &h); return value_of(h) == 0x101; }},
      {"rel 80", {0x80}, [&](TkBitReader* r) { TkHandle h; bits_read_handle_rel(r, &base, &h); return value_of(h) == 0xFF; }},
      {"rel A1 05", {0xA1, 0x05}, [&](TkBitReader* r) { TkHandle h; bits_read_handle_rel(r, &base, &h); return value_of(h) == 0x105; }},
      {"rel C1 05", {0xC1, 0x05}, [&](TkBitReader* r) { TkHandle h; bits_read_handle_rel(r, &base, &h); return value_of(h) == 0xFB; }},
      {"rel 41 07 absolute", {0x41, 0x07}, [&](TkBitReader* r) { TkHandle h; bits_read_handle_rel(r, &base, &h); return value_of(h) == 7; }},
      // An absolute null reference names no object, not the one after the base.
      {"rel 40 null", {0x40}, [&](TkBitReader* r) { TkHandle h; bits_read_handle_rel(r, &base, &h); return value_of(h) == 0; }},
      {"rel 50 null", {0x50}, [&](TkBitReader* r) { TkHandle h; bits_read_handle_rel(r, &base, &h); return value_of(h) == 0; }},
      {"ref kinds", {0x21, 1, 0x41, 2, 0x51, 3, 0x61, 4, 0x31, 5, 0x71, 6}, [](TkBitReader* r) {
         // The expected kinds follow the high half of each lead byte, in the order 2, 4, 5, 6, 3,
         // 7. The low half is the byte count 1, so each reference takes two bytes and a wrong
         // length would upset the ones after it.
         const uint8_t want[] = {0, 1, 2, 3, 4, 4};
         for (uint8_t w : want) { TkHandle h; uint8_t k = 4; bits_read_handle_ref(r, &h, &k); if (k != w) return false; }
         return true; }},
  };
  for (const auto& c : cases) {
    open(c.bytes);
    EXPECT_TRUE(c.check(r_)) << c.name;
  }
  // Odd but decodable input is not an error: replaced numbers, null handles and the unusual
  // prefixes must all pass without a report of code 5.
  EXPECT_EQ(hook_calls, 0);
}

TEST_F(BitReader, HandleCounterAboveEightIsRefusedWithoutConsumingBytes) {
  // The low half of 0x49 asks for nine bytes, more than the eight a handle holds. The lead byte
  // itself is consumed, so the next character is 0x12.
  open({0x49, 0x12, 0x34});
  // Preset to a non-null value so that the check for 0 proves the reader clears the handle when it
  // refuses the counter.
  TkHandle h = handle_of(77);
  EXPECT_EQ(bits_read_handle(r_, &h), 0);
  EXPECT_EQ(value_of(h), 0u);
  EXPECT_EQ(hook_calls, 1);
  EXPECT_EQ(bits_read_char(r_), 0x12);
  // The same rule for a relative reference: the low half of 0xAF is 15. The result must be null
  // and not something computed from the base, and the report count rises to 2 because it is not
  // reset in between.
  open({0xAF, 0x01});
  TkHandle base = handle_of(5);
  EXPECT_EQ(bits_read_handle_rel(r_, &base, &h), 0);
  EXPECT_EQ(value_of(h), 0u);
  EXPECT_EQ(hook_calls, 2);
}

TEST_F(BitReader, TextMustLeaveRoomForItsTerminator) {
  // Capacity counts the terminator: "abc" fits a field of 4 exactly and "abcd" does not. Even the
  // empty text needs one byte, so capacity 0 refuses it.
  struct Case { const char* text; uint16_t capacity; bool stored; } cases[] = {
      {"abc", 4, true}, {"abcd", 4, false}, {"abcde", 4, false}, {"", 1, true}, {"", 0, false}};
  for (const auto& c : cases) {
    hook_calls = 0;
    // The leading bit puts the text off the byte boundary, and the 300 after it shows whether a
    // stored text was consumed to its last bit.
    open(written([&](TkBitWriter* w) { bits_write_bit(w, 1); bits_write_text(w, c.text); bits_write_bs(w, 300); }));
    bits_read_bit(r_);
    char field[8];
    std::memset(field, '#', sizeof field);
    EXPECT_EQ(bits_read_text(r_, field, c.capacity), c.stored ? 1 : 0) << c.text;
    if (c.stored) {
      EXPECT_STREQ(field, c.text);
      EXPECT_EQ(hook_calls, 0);
      EXPECT_EQ(bits_read_short(r_), 300);
    } else {
      // Nothing stored, not even the terminator, and the length is read again next.
      EXPECT_EQ(field[0], '#');
      // Looks at the last byte inside the capacity, where a shortened text would have put its
      // terminator. Capacity 0 has no such byte, so index 0 is checked instead of wrapping around.
      EXPECT_EQ(field[c.capacity ? c.capacity - 1 : 0], '#');
      EXPECT_EQ(hook_calls, 1);
      EXPECT_EQ(bits_read_short(r_), int16_t(std::strlen(c.text)));
    }
  }
}

// The byte fast paths against a reference that takes bit after bit from the buffer.
TEST_F(BitReader, ByteRunsAtEveryPhaseMatchTheBitByBitReference) {
  std::vector<uint8_t> data(600);
  // Multiplying by 151 alone would repeat every 256 bytes. The shifted term makes bytes 256 apart
  // differ by 32, so a read from such a wrong offset is noticed.
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 151 + (i >> 3));
  auto reference = [&](size_t bit_start, size_t n) {
    std::vector<uint8_t> out(n, 0);
    for (size_t i = 0; i < n * 8; ++i) {
      size_t bit = bit_start + i;
      // Bits count from the top of each byte, so bit 0 is the 0x80 of the first byte. A position
      // beyond the data yields 0, matching what the reader promises there.
      int v = bit / 8 < data.size() ? (data[bit / 8] >> (7 - bit % 8)) & 1 : 0;
      out[i / 8] = uint8_t(out[i / 8] | (v << (7 - i % 8)));
    }
    return out;
  };
  // Lengths on and next to 4, 8 and 16 catch slips where a wide step hands over to a narrower one.
  // The longest, 590 bytes at phase 7, ends at bit 4727 of 4800 and so stays inside the source.
  const size_t runs[] = {1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 24, 256, 590};
  for (size_t n : runs) {
    for (int phase = 0; phase < 8; ++phase) {
      open(data);
      for (int i = 0; i < phase; ++i) bits_read_bit(r_);
      std::vector<uint8_t> got(n);
      bits_read_bytes(r_, got.data(), n);
      EXPECT_EQ(got, reference(size_t(phase), n)) << n << " bytes at phase " << phase;
      // Single bytes, which take the pair path while 4 bytes are left and single bits after.
      open(data);
      for (int i = 0; i < phase; ++i) bits_read_bit(r_);
      // This is 594. At phase 7 the five single bytes then cover bits 4759 to 4798, leaving one
      // bit of the source unread, so they come as near the end as possible without passing it.
      size_t skip = data.size() - 6;
      bits_skip(r_, uint32_t(skip * 8));
      for (size_t k = 0; k < 5; ++k)
        EXPECT_EQ(bits_read_char(r_), reference(size_t(phase) + skip * 8 + k * 8, 1)[0]) << phase;
      // A short run that ends a byte or a few before the source does: the wide path must not
      // look past the window for it.
      if (n < 16) {
        // With n + 1 and phase 7 the run stops one bit short of the end; n + 8 and n + 9 leave
        // about a whole eight-byte step behind it. These are the places where a wide read would
        // first reach too far.
        for (size_t before_end : {n + 1, n + 2, n + 8, n + 9}) {
          if (before_end > data.size()) continue;
          open(data);
          for (int i = 0; i < phase; ++i) bits_read_bit(r_);
          const size_t at = data.size() - before_end;
          bits_skip(r_, uint32_t(at * 8));
          std::vector<uint8_t> tail(n);
          bits_read_bytes(r_, tail.data(), n);
          EXPECT_EQ(tail, reference(size_t(phase) + at * 8, n))
              << n << " bytes " << before_end << " before the end at phase " << phase;
        }
      }
    }
  }
}

TEST_F(BitReader, ReadingBeyondTheSourceGivesZerosAndSaysSo) {
  open({0xFF, 0xFF});
  // Taking the very last bit does not count as reading beyond the source. past_end turns to 1 with
  // the first read that needs a bit that is not there.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(bits_read_bit(r_), 1);
  EXPECT_EQ(r_->past_end, 0);
  EXPECT_EQ(bits_read_long(r_), 0);
  EXPECT_EQ(r_->past_end, 1);
  uint8_t big[1000];
  bits_read_bytes(r_, big, sizeof big);
  for (uint8_t b : big) ASSERT_EQ(b, 0);
  bits_skip(r_, 100000);
  char text[16];
  // Zeros beyond the end decode as a text of length 0, so the call succeeds and stores an empty
  // string. Callers have to look at past_end to tell this from a real empty text.
  EXPECT_EQ(bits_read_text(r_, text, sizeof text), 1);
  EXPECT_STREQ(text, "");
  std::vector<uint8_t> empty;
  open(empty);
  EXPECT_EQ(bits_read_char(r_), 0);
  EXPECT_EQ(r_->past_end, 1);
}

TEST_F(BitReader, SkipAndPositionCountBitsAcrossLongRuns) {
  std::vector<uint8_t> data(5000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i);
  // Both sides of a 256-byte boundary (2048 and 2049 bits), an odd count in the middle, and a long
  // run that still leaves 10000 of the 40000 bits.
  const uint32_t skips[] = {0, 1, 7, 2048, 2049, 4096 + 3, 30000};
  for (uint32_t n : skips) {
    open(data);
    bits_skip(r_, n);
    EXPECT_EQ(bits_consumed(r_), n);
    EXPECT_EQ(bits_remaining(r_), 5000u * 8 - n);
    // The position is the byte holding the last consumed bit, not the next one to read: 2048 bits
    // give 255 and 2049 give 256. With nothing consumed it is 0, and subtracting 1 there would
    // wrap.
    EXPECT_EQ(bits_position(r_), (n + 7) / 8 - (n ? 1 : 0)) << n;
  }
}

// A temporary file the reader can open through the toolkit's file layer.
class FileWindow : public BitReader {
 protected:
  // Writes and closes the file with the C library first, so its content is on disk before the
  // toolkit opens it. file_ stays null if a step fails, which TearDown allows for.
  void write_file(const std::vector<uint8_t>& bytes) {
    path_ = ::testing::TempDir() + "bits_window.bin";
    FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    file_ = file_open(path_.c_str());
    ASSERT_NE(file_, nullptr);
  }
  // The file is closed before it is removed, and both happen before the base class shuts the
  // toolkit down, because file_close belongs to it.
  void TearDown() override {
    if (file_) file_close(file_);
    std::remove(path_.c_str());
    BitReader::TearDown();
  }
  std::string path_;
  TkFile* file_ = nullptr;
};

TEST_F(FileWindow, ReadCrossingAPageEndContinuesInTheNextPage) {
  // 100 bytes ahead of the data, a first page of 32768, a second of 32770 and a rest of 10 that
  // forms a cut third page.
  std::vector<uint8_t> bytes(100 + 32768 + 32770 + 10);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + (i >> 9));
  write_file(bytes);
  ASSERT_EQ(bits_open_file(r_, file_, 96, 100, 32768, 2, uint32_t(bytes.size())), 1);
  // Leaves 13 bits of the first page, so the six-byte read below starts in it and must fetch the
  // second page partway through a byte.
  bits_skip(r_, 32766 * 8 + 3);
  uint8_t got[6];
  bits_read_bytes(r_, got, 6);
  for (int i = 0; i < 6; ++i) {
    size_t at = 100 + 32766 + size_t(i);
    // At phase 3 a result is the lower five bits of one source byte followed by the upper three of
    // the next, so the byte at the page end is joined with the first of the new page.
    uint8_t want = uint8_t((bytes[at] << 3) | (bytes[at + 1] >> 5));
    EXPECT_EQ(got[i], want) << i;
  }
  EXPECT_EQ(r_->page_index, 1);
  EXPECT_EQ(r_->window_fill, 32770u);
  EXPECT_EQ(bits_position(r_), 100u + 32772);
  // Beyond the second page the pages are 32,768 bytes, here cut by the end of the source.
  bits_skip(r_, (32770 - 4) * 8);
  // The skip brings the total to 65538 bytes and 3 bits. The first two pages hold exactly 65538
  // bytes, so the reader now stands 3 bits into the third.
  EXPECT_EQ(r_->page_index, 2);
  EXPECT_EQ(r_->window_fill, 10u);
  EXPECT_EQ(r_->past_end, 0);
}

TEST_F(FileWindow, WindowTakesTheLargestSinglePageObjectWithItsCrc) {
  std::vector<uint8_t> bytes(4 + 65535 + 2);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 3);
  write_file(bytes);
  // The window must take 65537 bytes in one page, more than a 16-bit count can express. The two
  // bytes after the 65535 of the object are the last of the file.
  ASSERT_EQ(bits_open_file(r_, file_, 0, 4, 65535 + 2, 1, uint32_t(bytes.size())), 1);
  bits_skip(r_, 65535 * 8);
  EXPECT_EQ(bits_read_char(r_), bytes[4 + 65535]);
  EXPECT_EQ(bits_read_char(r_), bytes[4 + 65536]);
  EXPECT_EQ(r_->past_end, 0);
  // A truncated file serves what it has, then zeros.
  ASSERT_EQ(bits_open_file(r_, file_, 0, 65000, 2000, 1, uint32_t(bytes.size())), 0);
  // Of the 2000 bytes asked for, the file has 541. The open returns 0 yet leaves those 541
  // readable, and the read after them gives 0 and sets past_end.
  bits_skip(r_, uint32_t(bytes.size() - 65000) * 8);
  EXPECT_EQ(bits_read_char(r_), 0);
  EXPECT_EQ(r_->past_end, 1);
}

TEST_F(BitReader, BlobRefillsInStepsAndEndsWithZeros) {
  std::vector<uint8_t> data(140001);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 29 + (i >> 11));
  TkBlob* stored = blob_alloc(TK_BLOB_CHUNK_SIZE);
  TkBlob* w = blob_create(stored);
  ASSERT_EQ(blob_write(w, data.data(), data.size()), 1);
  ASSERT_EQ(blob_close_write(w), 1);
  ASSERT_EQ(bits_open_blob(r_, stored), 1);
  // One bit puts all later byte reads at phase 1, so each result joins seven bits of one byte with
  // one of the next, across refills too.
  bits_read_bit(r_);
  std::vector<uint8_t> got(data.size() - 1);
  size_t at = 0;
  // The pieces add up to 140000, the size of got. The small ones after 65500 place short reads
  // around the 65536-byte mark, and the last one is longer than that mark in a single call.
  const size_t pieces[] = {5, 65500, 3, 1, 74491};
  for (size_t n : pieces) {
    bits_read_bytes(r_, got.data() + at, n);
    at += n;
  }
  ASSERT_EQ(at, got.size());
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_EQ(got[i], uint8_t((data[i] << 1) | (data[i + 1] >> 7))) << i;
  EXPECT_EQ(r_->past_end, 0);
  // One bit and 140000 bytes are consumed, which leaves 7 bits of the last byte. The eighth read
  // is the first beyond the blob and must give 0 with past_end set.
  for (int i = 0; i < 7; ++i) bits_read_bit(r_);
  EXPECT_EQ(bits_read_bit(r_), 0);
  EXPECT_EQ(r_->past_end, 1);
  // Opening another window closes the blob's working copy.
  open({1, 2, 3});
  blob_free(stored);
}

// Long skips move through the window and across its refills at every bit phase, landing where
// reading bit after bit would; a skip beyond the end leaves zeros and says so.
TEST_F(BitReader, SkipsAcrossRefillsLandWhereTheBitRoadWould) {
  std::vector<uint8_t> data(140001);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 29 + (i >> 11));
  // Independent reference: it looks the bit up in the original data and not through the reader,
  // with 0 for positions past the end.
  auto bit_at = [&](size_t bit) { return bit / 8 < data.size() ? (data[bit / 8] >> (7 - bit % 8)) & 1 : 0; };
  TkBlob* stored = blob_alloc(TK_BLOB_CHUNK_SIZE);
  TkBlob* w = blob_create(stored);
  ASSERT_EQ(blob_write(w, data.data(), data.size()), 1);
  ASSERT_EQ(blob_close_write(w), 1);
  // The largest skip, at phase 7, leaves the eight-byte check ending inside byte 139998 of 140001,
  // so past_end must still be 0 in every combination.
  const uint32_t skips[] = {2049, 8 * 65503 + 3, 8 * 70000 + 5, 8 * 139990};
  for (uint32_t skip : skips) {
    for (uint32_t phase = 0; phase < 8; ++phase) {
      // Reopening returns to the blob's first bit, so each phase measures its skip from the start
      // and not from where the last one ended.
      ASSERT_EQ(bits_open_blob(r_, stored), 1);
      for (uint32_t i = 0; i < phase; ++i) bits_read_bit(r_);
      bits_skip(r_, skip);
      uint8_t got[8];
      bits_read_bytes(r_, got, sizeof got);
      for (size_t k = 0; k < sizeof got; ++k) {
        unsigned want = 0;
        for (size_t b = 0; b < 8; ++b) want = (want << 1) | unsigned(bit_at(phase + skip + 8 * k + b));
        ASSERT_EQ(got[k], want) << "skip " << skip << " phase " << phase << " byte " << k;
      }
      EXPECT_EQ(r_->past_end, 0);
    }
  }
  ASSERT_EQ(bits_open_blob(r_, stored), 1);
  // Nine bits more than the blob holds. The buffer below is preset to ones, so the zeros must
  // really be written by the read.
  bits_skip(r_, 8 * 140001 + 9);
  uint8_t after[4] = {1, 1, 1, 1};
  bits_read_bytes(r_, after, sizeof after);
  for (uint8_t b : after) EXPECT_EQ(b, 0);
  EXPECT_EQ(r_->past_end, 1);
  // Moves the reader to another source first, so it no longer works on the blob when the next line
  // frees it.
  open({1, 2, 3});
  blob_free(stored);
}

}  // namespace
