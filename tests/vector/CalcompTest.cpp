// The Calcomp decoder over streams the test writes: the preamble, sync run, bias and data header;
// each opcode's operands (so that a following move still decodes where it should); moves of every
// digit count and radix; line breaks inside the stream; and the failures that leave no drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vector/model/Calcomp.h"

namespace {

// Each test builds a plot as a byte string, hands it to the decoder and judges it by the result
// code and by the lines that reach a CalcompOutput. Plot supplies everything up to the first
// instruction, so a case lists only opcodes and operands, and Decode passes the bytes on to a
// Recorder that keeps the lines in drawing order. The tables hold one instruction or one failure
// an entry, while the tests after them cover the data start, a refusing output, the progress look
// and a missing file. No state is shared, as each decoding gets a fresh output.
struct Line {
  double x1, y1, x2, y2;
  int colour;
  // Exact comparison of doubles holds here because the moves add up whole numbers, which a double
  // represents without rounding.
  bool operator==(const Line& o) const {
    return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2 && colour == o.colour;
  }
};

class Recorder : public CalcompOutput {
 public:
  std::vector<Line> lines;
  // The answer true lets the decoding go on; false would end it with kCalcompOutputFailed, as the
  // Refuser below shows.
  bool AddLine(double x1, double y1, double x2, double y2, int16_t colour) override {
    lines.push_back({x1, y1, x2, y2, colour});
    return true;
  }
};

constexpr char kPreamble[] = "&&&&CALCOMP DEVICE CONTROL\r\nDEVICE 907\r\n^^^^END OF FILE\r\n";
constexpr int kSync = '!';
constexpr int kBias = '"';
// Must stay above every plain value in the tables, since Plot tells the two kinds apart by size
// alone: kRaw + 13 is written as byte 13, while 13 is written as 13 + 34 = 47.
constexpr int kRaw = 1000;  // marks a byte written without the bias

// A plot file: the preamble, spaces, a sync run, the bias character, the data header, then the
// values given (each with the bias added, unless marked raw with kRaw + byte).
std::string Plot(const std::vector<int>& values) {
  std::string s = kPreamble;
  s += "  ";
  s += std::string(3, char(kSync));
  s += char(kBias);
  for (int v : {1, 0, 0, 1}) s += char(v + kBias);
  // The mask keeps the sum within one byte: opcode 200 is written as 234, which a signed char
  // holds as a negative number until Decode's cast makes it 234 again.
  for (int v : values) s += v >= kRaw ? char(v - kRaw) : char((v + kBias) & 0xff);
  return s;
}

CalcompResult Decode(const std::string& s, Recorder* r) {
  return DecodeCalcompBytes(reinterpret_cast<const uint8_t*>(s.data()), s.size(), *r);
}

struct Case {
  const char* name;
  std::vector<int> values;
  std::vector<Line> lines;
};

// The pen starts up, at (0, 0), with colour 1. Operand bytes to be skipped are mostly 24, itself a
// move opcode, so a wrong skip shows: were opcode 9 to leave its 24, that would move by (2, 24)
// and no line would follow. Digits run from the highest down: opcode 17 with 0, 1, 2 gives 1 * 64
// + 2 = 66, taken as negative. Opcode 7 sets the radix to its operand plus one: after 99, the
// digits 1, 2 give 1 * 100 + 2 = 102.
const Case kCases[] = {
    {"one-byte move", {2, 24, 5, 7}, {{0, 0, 5, 7, 1}}},
    {"three-byte move at radix 64", {2, 17, 0, 1, 2, 0, 0, 3}, {{0, 0, -66, 3, 1}}},
    {"moves add up", {2, 38, 4, 39, 2}, {{0, 0, 4, 0, 1}, {4, 0, 4, -2, 1}}},
    {"pen up moves are not drawn", {38, 9, 2, 36, 1}, {{9, 0, 9, 1, 1}}},
    {"mixed counts", {2, 52, 1, 0, 0, 9}, {{0, 0, 4096, 9, 1}}},
    {"radix from opcode 7", {7, 99, 2, 20, 1, 2, 0, 3}, {{0, 0, 102, 3, 1}}},
    {"pen 0 selects pen 1 and lifts", {2, 4, 0, 24, 1, 1, 2, 24, 1, 1}, {{1, 1, 2, 2, 1}}},
    {"pen number is the colour", {4, 5, 2, 24, 1, 1}, {{0, 0, 1, 1, 5}}},
    {"opcode 1 skips three", {1, 24, 24, 24, 2, 24, 1, 1}, {{0, 0, 1, 1, 1}}},
    {"opcode 5 skips raw bytes", {5, 3, kRaw + 13, kRaw + 10, kRaw + 2, 2, 24, 1, 1},
     {{0, 0, 1, 1, 1}}},
    {"opcode 8 with one", {8, 2, 24, 2, 24, 1, 1}, {{0, 0, 1, 1, 1}}},
    {"opcode 8 with pairs", {8, 5, 2, 24, 24, 24, 24, 2, 24, 1, 1}, {{0, 0, 1, 1, 1}}},
    {"opcode 8 other", {8, 1, 2, 24, 1, 1}, {{0, 0, 1, 1, 1}}},
    {"opcode 9", {9, 24, 2, 24, 1, 1}, {{0, 0, 1, 1, 1}}},
    {"opcode 14 counted", {14, 6, 2, 24, 24, 2, 24, 1, 1}, {{0, 0, 1, 1, 1}}},
    {"opcode 14 s13", {14, 13, 0, 0, 1, 24, 24, 2, 24, 1, 1}, {{0, 0, 1, 1, 1}}},
    {"opcode 14 s30", {14, 30, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 2, 24, 1, 1},
     {{0, 0, 1, 1, 1}}},
    {"opcode 14 s28", {14, 28, 24, 24, 24, 24, 2, 24, 1, 1}, {{0, 0, 1, 1, 1}}},
    {"opcode 14 other", {14, 3, 2, 24, 1, 1}, {{0, 0, 1, 1, 1}}},
    {"opcode 15 skips to after the sync run",
     {15, kRaw + 'x', kRaw + 'y', kRaw + kSync, kRaw + kSync, kRaw + 'z', 2, 24, 1, 1},
     {{0, 0, 1, 1, 1}}},
    {"opcodes without operands", {0, 6, 10, 11, 12, 13, 64, 200, 2, 24, 1, 1}, {{0, 0, 1, 1, 1}}},
    {"line breaks are invisible", {2, 24, kRaw + 13, kRaw + 10, 1, 1}, {{0, 0, 1, 1, 1}}},
    {"sync and bias after a break are dropped",
     {2, 24, 1, kRaw + 13, kRaw + 10, kRaw + kSync, kRaw + kBias, 1}, {{0, 0, 1, 1, 1}}},
    {"an opcode-place byte of 64 up before CR is an end of line",
     {2, kRaw + 'Z', kRaw + 13, 24, 1, 1}, {{0, 0, 1, 1, 1}}},
};

TEST(CalcompDecoder, DecodesEachInstruction) {
  for (const Case& c : kCases) {
    Recorder r;
    // The streams carry no end mark: running out of bytes between two instructions counts as
    // converted, and only running out inside one is an error.
    EXPECT_EQ(Decode(Plot(c.values), &r), kCalcompConverted) << c.name;
    EXPECT_EQ(r.lines, c.lines) << c.name;
  }
}

TEST(CalcompDecoder, RefusesWhatIsNoCompletePlot) {
  struct Bad {
    const char* name;
    std::string bytes;
    CalcompResult result;
  };
  std::string noEnd = "&&&&CALCOMP DEVICE CONTROL\r\nDEVICE 907\r\n";
  // The header here decodes to 1, 0, 0, 0, so it differs from the accepted 1, 0, 0, 1 in the last
  // value only.
  std::string wrongHeader = std::string(kPreamble) + "!!\"" + char(1 + kBias) + char(kBias) +
                            char(kBias) + char(kBias);
  // The entry with the longer first line goes on with a valid sync, bias and header (with bias 34,
  // '#' is 1 and '"' is 0), so the one extra letter alone causes the refusal. The truncated
  // entries stop short of a known length: opcode 17 needs six digits and gets two, opcode 5
  // announces nine bytes and gets one.
  const Bad bad[] = {
      {"empty", "", kCalcompNoPreamble},
      {"random bytes", "\x01\x02 garbage\n^^^^END OF FILE\n", kCalcompNoPreamble},
      {"preamble without its end line", noEnd + "!!\"" + std::string(20, '\x23'),
       kCalcompNoPreamble},
      {"first line longer", "&&&&CALCOMP DEVICE CONTROLS\n^^^^END OF FILE\n!\"#\"\"#",
       kCalcompNoPreamble},
      {"nothing after the preamble", kPreamble, kCalcompBadHeader},
      {"only a sync run", std::string(kPreamble) + "!!!!", kCalcompBadHeader},
      {"wrong data header", wrongHeader, kCalcompBadHeader},
      {"truncated move", Plot({2, 17, 0, 1}), kCalcompTruncated},
      {"truncated pen", Plot({4}), kCalcompTruncated},
      {"truncated raw skip", Plot({5, 9, kRaw + 1}), kCalcompTruncated},
      {"truncated opcode 14", Plot({14, 30, 1, 2}), kCalcompTruncated},
  };
  for (const Bad& b : bad) {
    Recorder r;
    EXPECT_EQ(Decode(b.bytes, &r), b.result) << b.name;
  }
}

TEST(CalcompDecoder, FindsTheDataStartBehindThePreamble) {
  std::string s = Plot({});
  size_t start = CalcompFindDataStart(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  // The array's size counts its terminating zero, hence the minus one. The start lies right behind
  // the end line's break, before the two spaces and the sync run that Plot adds.
  EXPECT_EQ(start, sizeof kPreamble - 1);
  // Bare line feeds must end the preamble's lines as well as CR LF does; the offset then points at
  // the x.
  std::string lf = "&&&&CALCOMP DEVICE CONTROL\n^^^^END OF FILE\nxyz";
  EXPECT_EQ(CalcompFindDataStart(reinterpret_cast<const uint8_t*>(lf.data()), lf.size()),
            lf.size() - 3);
}

TEST(CalcompDecoder, StopsWhenTheOutputRefusesALine) {
  // The plot holds a single line, so the very first refusal has to surface as the result.
  class Refuser : public CalcompOutput {
   public:
    bool AddLine(double, double, double, double, int16_t) override { return false; }
  } refuser;
  std::string s = Plot({2, 24, 1, 1});
  EXPECT_EQ(DecodeCalcompBytes(reinterpret_cast<const uint8_t*>(s.data()), s.size(), refuser),
            kCalcompOutputFailed);
}

// The caller's look is asked every few kilobytes of the stream, with the share decoded so far,
// and changes nothing of what is decoded; a look that answers true stops the decoding there, as
// stopped, with nothing drawn after it and no look asked again.
TEST(CalcompDecoder, TheLookIsAskedThroughoutAndStopsTheDecoding) {
  std::vector<int> values = {2};
  // Three bytes a move make about 120,000 bytes, enough for at least 29 looks at one every 4096
  // bytes.
  for (int i = 0; i < 40000; ++i) values.insert(values.end(), {24, 1, 1});
  const std::string plot = Plot(values);
  const auto* bytes = reinterpret_cast<const uint8_t*>(plot.data());
  Recorder all;
  CalcompStats stats;
  std::vector<int> shares;
  EXPECT_EQ(DecodeCalcompBytes(bytes, plot.size(), all, &stats,
                               [&](int percent) {
                                 shares.push_back(percent);
                                 return false;
                               }),
            kCalcompConverted);
  EXPECT_EQ(all.lines.size(), 40000u);
  EXPECT_GE(shares.size(), plot.size() / 4096);
  EXPECT_EQ(stats.looks, long(shares.size()));
  // Equal neighbours pass too, so looks may come closer together than one percent of the stream.
  EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
  ASSERT_FALSE(shares.empty());
  // At that spacing the last look falls within 4096 bytes of the end, about 3.4 percent of this
  // stream, so 90 leaves some room.
  EXPECT_GE(shares.back(), 90);
  EXPECT_LE(shares.back(), 100);

  Recorder part;
  int asked = 0;
  size_t drawnAtStop = 0;
  EXPECT_EQ(DecodeCalcompBytes(bytes, plot.size(), part, nullptr,
                               [&](int) {
                                 // Overwritten at each look, so it ends as the number of lines
                                 // drawn when the third look answered true. An equal count after
                                 // the return proves that no line followed the stop, and asked
                                 // staying at 3 that no look did.
                                 drawnAtStop = part.lines.size();
                                 return ++asked == 3;
                               }),
            kCalcompStopped);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(part.lines.size(), drawnAtStop);
  EXPECT_GT(part.lines.size(), 0u);
  EXPECT_LT(part.lines.size(), all.lines.size());
}

TEST(CalcompDecoder, CannotOpenAMissingFile) {
  Recorder r;
  // A file that cannot be opened has its own result, distinct from the kCalcompNoPreamble that an
  // empty one gets.
  EXPECT_EQ(DecodeCalcompPath("/nonexistent/plot.907", r), kCalcompCannotOpen);
}

}  // namespace
