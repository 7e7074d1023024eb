// The HP-GL reader and plotter model. The stream is read one character at a time with one
// character of look-ahead; numbers are held in thousandths (the text 12.5 is 12500) and
// coordinates in thousandths of a plotter unit; angles of arcs and wedges in ten-thousandths of a
// degree. Plotter positions become millimetres at 0.025 mm a unit.
#include "vector/model/Hpgl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/display/fast_roads.h"
#include "vector/model/AciPalette.h"
#include "vector/model/HpglCover.h"

void HpglOutput::Error(const char* text) { std::fprintf(stderr, "HPDW ERROR: %s\n", text); }

namespace {

constexpr double kMmPerUnit = kHpglMmPerThousandth;
constexpr int64_t kFullTurn = 3600000;
constexpr int64_t kPlotWidth = 475600000;
constexpr int64_t kPlotHeight = 336400000;

struct Trig {
  int64_t cosT[46], sinT[46], tanT[46];
  Trig() {
    const double pi = 3.14159265358979323846;
    for (int k = 0; k <= 45; ++k) {
      double r = k * pi / 180.0;
      cosT[k] = int64_t(std::floor(std::cos(r) * 10000.0));
      sinT[k] = int64_t(std::floor(std::sin(r) * 10000.0));
      tanT[k] = int64_t(std::floor(std::tan(r) * 10000.0));
    }
  }
};
const Trig& Tables() {
  static const Trig t;
  return t;
}

// Cosine and sine factors of a whole degree 0 to 359.
void Factors(int64_t deg, int64_t* c, int64_t* s) {
  const Trig& t = Tables();
  deg %= 360;
  if (deg < 0) deg += 360;
  int64_t q = deg / 90, r = deg % 90;
  int64_t cc = r <= 45 ? t.cosT[r] : t.sinT[90 - r];
  int64_t ss = r <= 45 ? t.sinT[r] : t.cosT[90 - r];
  switch (q) {
    case 0: *c = cc; *s = ss; break;
    case 1: *c = -ss; *s = cc; break;
    case 2: *c = -cc; *s = -ss; break;
    default: *c = ss; *s = -cc; break;
  }
}

// Direction of a vector in whole degrees 0 to 359 by the tangent table.
int64_t DirectionDegrees(int64_t dx, int64_t dy) {
  const Trig& t = Tables();
  int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
  int64_t a = std::max(ax, ay), b = std::min(ax, ay);
  if (a == 0) return 0;
  int64_t tn = HpglDiv4(b, a);
  int lo = 0, hi = 45;
  while (hi - lo > 1) {
    int mid = (lo + hi) / 2;
    if (t.tanT[mid] <= tn) lo = mid; else hi = mid;
  }
  int k = (tn - t.tanT[lo] < t.tanT[hi] - tn) ? lo : hi;
  int64_t theta = ax >= ay ? k : 90 - k;
  if (dx >= 0 && dy >= 0) return theta;
  if (dx < 0 && dy >= 0) return 180 - theta;
  if (dx < 0) return 180 + theta;
  return (360 - theta) % 360;
}

// Hostile files can make scales of zero or huge coordinates; conversions stay defined by
// bounding to what a 64-bit coordinate holds with room for sums (and a NaN becomes 0).
int64_t Whole(double v) {
  if (!(v == v)) return 0;
  if (v > 1e18) return int64_t(1e18);
  if (v < -1e18) return -int64_t(1e18);
  return int64_t(v);
}

struct Point64 {
  int64_t x, y;
};

// A mnemonic's entry: its second letter and the number of its handler.
struct HpglCommand {
  char second;
  int handler;
};

// The handler of IN, which resets the plotter.
constexpr int kResetHandler = 16;

// The instructions by first letter, each list ended by a second letter of 0.
const HpglCommand kCommandsA[] = {{'A', 2}, {'R', 3}, {0, 0}};
const HpglCommand kCommandsB[] = {{'P', 0}, {0, 0}};
const HpglCommand kCommandsC[] = {{'A', 4}, {'I', 5}, {'P', 6}, {'S', 7}, {0, 0}};
const HpglCommand kCommandsD[] = {
    {'C', 0}, {'F', 8}, {'I', 9}, {'P', 0}, {'R', 10}, {'T', 11}, {0, 0}};
const HpglCommand kCommandsE[] = {{'A', 12}, {'P', 47}, {'R', 13}, {'W', 14}, {0, 0}};
const HpglCommand kCommandsF[] = {{'P', 46}, {'T', 15}, {0, 0}};
const HpglCommand kCommandsI[] = {{'M', 0}, {'N', 16}, {'P', 17}, {'R', 44}, {'W', 18}, {0, 0}};
const HpglCommand kCommandsL[] = {{'B', 19}, {'T', 20}, {0, 0}};
const HpglCommand kCommandsO[] = {
    {'A', 1}, {'C', 1}, {'D', 1}, {'E', 1}, {'F', 1}, {'H', 1}, {'I', 1}, {'O', 1}, {'P', 1},
    {'S', 1}, {'W', 1}, {0, 0}};
const HpglCommand kCommandsP[] = {
    {'A', 21}, {'D', 22}, {'E', 23}, {'G', 48}, {'M', 45}, {'R', 24}, {'S', 25}, {'U', 26},
    {'W', 43}, {0, 0}};
const HpglCommand kCommandsR[] = {{'A', 27}, {'O', 28}, {'R', 29}, {0, 0}};
const HpglCommand kCommandsS[] = {
    {'A', 30}, {'C', 31}, {'I', 32}, {'L', 33}, {'M', 34}, {'P', 35}, {'R', 36}, {'S', 37}, {0, 0}};
const HpglCommand kCommandsT[] = {{'L', 38}, {0, 0}};
const HpglCommand kCommandsU[] = {{'C', 39}, {0, 0}};
const HpglCommand kCommandsV[] = {{'S', 0}, {0, 0}};
const HpglCommand kCommandsW[] = {{'G', 40}, {0, 0}};
const HpglCommand kCommandsX[] = {{'T', 41}, {0, 0}};
const HpglCommand kCommandsY[] = {{'T', 42}, {0, 0}};

// Indexed by the first letter 'A' to 'Z'; a letter that starts no instruction has no list.
const HpglCommand* const HpglCommandTable[26] = {
    kCommandsA, kCommandsB, kCommandsC, kCommandsD, kCommandsE, kCommandsF, nullptr,
    nullptr,    kCommandsI, nullptr,    nullptr,    kCommandsL, nullptr,    nullptr,
    kCommandsO, kCommandsP, nullptr,    kCommandsR, kCommandsS, kCommandsT, kCommandsU,
    kCommandsV, kCommandsW, kCommandsX, kCommandsY, nullptr};

class Converter {
 public:
  Converter(const uint8_t* data, size_t size, HpglOutput& out, const HpglProgressFn& progress,
            const HpglLookFn& look)
      : data_(data), size_(size), out_(out), progress_(progress), look_(look) {
    allowance_ = HpglDrawingAllowance(size);
    if (progress_ && size_ >= 101) {
      progressStep_ = size_ / 100;
      progressDue_ = progressStep_;
    }
    if (look_) lookDue_ = kLookBytes;
    due_ = std::min(progressDue_, lookDue_);
  }

  HpglStats stats;

  void Run() {
    DetectHpglFile();
    ResetIN();
    ResetDF();
    StartHpglPage(1);
    RunHpglCommands();
    if (!givenUp && !stopped_) FlushFill();
    if (probing_) EndProbe();
  }

  // Set when the first kilobytes held too few plot commands: the file is not read on.
  bool givenUp = false;
  // A printer job that names its language as HP-GL is a plot however its first kilobytes read:
  // they are not weighed, only their error lines held to the same bound.
  bool languageNamed = false;

 private:
  bool probing_ = true;
  std::vector<std::string> held_;
  int written_ = 0;

  // ---- what the drawing may hold ----------------------------------------------------------
  // Bytes of the drawing each output costs (the toolkit's records as measured: a line about 150,
  // a solid fill 1,300 and 34 an edge, a layer 700), and the converter's own 24 for each entry
  // of the polygon buffer, which is paid for when it grows beyond its largest size before.
  static constexpr size_t kEntityCost = 160;
  static constexpr size_t kTextCost = 256;
  static constexpr size_t kHatchCost = 1300;
  static constexpr size_t kHatchEdgeCost = 34;
  static constexpr size_t kLayerCost = 700;
  static constexpr size_t kBufferPairCost = 2 * sizeof(HpglPoint);
  // Weighing whether one fill lies within another, for each edge of the two: about an eighth
  // of what the edge would cost drawn (34 bytes, and the time to draw it at every redraw), and
  // the steps the weighing may take for it, a few looks at the edges beside it.
  static constexpr size_t kWeighCost = 64;
  static constexpr size_t kWeighEdgeCost = 4;
  static constexpr size_t kWeighSteps = 24;

  // False, and the conversion ends here, when the output would pass what the plot's size
  // allows; what was drawn before stays.
  bool Spend(size_t cost) {
    if (cutShort_ || stopped_) return false;
    if (cost > allowance_ - spent_ - reserved_) {
      CutShort();
      return false;
    }
    spent_ += cost;
    LookIfDue();
    return !stopped_;
  }
  // Room for one more pair of polygon-buffer entries.
  bool SpendBufferPair() {
    if (buffer_.size() + 2 <= bufferPaid_) return true;
    if (!Spend(kBufferPairCost)) return false;
    bufferPaid_ = buffer_.size() + 2;
    return true;
  }
  void CutShort() {
    cutShort_ = true;
    stats.cutAt = pos_;
    char text[160];
    std::snprintf(text, sizeof text,
                  "The plot draws more than a file of %zu bytes can hold; it stops at byte %zu.",
                  size_, pos_);
    out_.Error(text);
    // Nothing more is read: every reader sees the end of the file from here.
    pos_ = size_;
    pushback_ = -1;
    la_ = -1;
  }

 public:
  bool WasCutShort() const { return cutShort_; }
  bool WasStopped() const { return stopped_; }

 private:
  size_t allowance_ = 0;
  size_t spent_ = 0;
  size_t reserved_ = 0;  // the cost of the fill held back, spent when it is drawn
  size_t bufferPaid_ = 0;  // the polygon buffer's entries paid for
  bool cutShort_ = false;

  // ---- the caller's look ------------------------------------------------------------------
  // The bytes of plot read, and of drawing made, between two looks. A wedge of ninety chords
  // costs about fifteen bytes of plot, and its weighing, read and written, a few microseconds:
  // a look every 4 KB comes within a few milliseconds; the drawing's bytes bound what one short
  // instruction makes (a fill of a long polygon buffer, drawn again and again).
  static constexpr size_t kLookBytes = 4096;
  static constexpr size_t kLookSpent = size_t(256) << 10;
  void LookIfDue() {
    if (look_ && spent_ - spentAtLook_ >= kLookSpent) Look();
  }
  void Look() {
    lookDue_ = pos_ + kLookBytes;
    spentAtLook_ = spent_;
    ++stats.looks;
    if (!stopped_ && look_()) Stop();
    due_ = stopped_ ? SIZE_MAX : std::min(progressDue_, lookDue_);
  }
  // Nothing more is read or drawn: what was drawn stays with the output.
  void Stop() {
    stopped_ = true;
    stats.cutAt = pos_;
    pos_ = size_;
    pushback_ = -1;
    la_ = -1;
  }
  size_t lookDue_ = SIZE_MAX;  // no look before this position
  size_t spentAtLook_ = 0;
  bool stopped_ = false;

  // ---- raw input -------------------------------------------------------------------------
  int Byte() {
    if (pushback_ >= 0) {
      int c = pushback_;
      pushback_ = -1;
      return c;
    }
    if (pos_ >= size_) return -1;
    return data_[pos_++];
  }

  // Plot files run to tens of megabytes read a character at a time: HpglReadChar takes the usual
  // character (no push-back, no escape, no progress due) straight from the buffer.
  int HpglGetRawChar() {
    int c;
    if (pushback_ < 0) {
      if (pos_ >= size_) return -1;
      c = data_[pos_++];
    } else {
      c = pushback_;
      pushback_ = -1;
    }
    if (pos_ >= due_) Due();
    return c != 27 ? c : Escape();
  }

  // Progress or a look is due at this position.
  void Due() {
    if (pos_ >= progressDue_) Progress();
    if (pos_ >= lookDue_)
      Look();
    else
      due_ = std::min(progressDue_, lookDue_);
  }
  // Progress is sent whenever a character is read at a position that is a multiple of a
  // hundredth of the length; below progressDue_ no position is.
  void Progress() {
    if (pos_ % progressStep_ == 0) {
      progress_(int(uint64_t(pos_) * 100 / size_));
      progressDue_ = pos_;  // a pushed-back character read again here reports again
    } else {
      progressDue_ = (pos_ / progressStep_ + 1) * progressStep_;
    }
  }

  // Device-control sequences after an ESC are skipped; the character behind them is returned.
  int Escape() {
    int c;
    for (;;) {
      if (Byte() == -1) return -1;  // the full stop
      int letter = Byte();
      switch (letter) {
        case -1: return -1;
        case '(': case ')': case 'B': case 'E': case 'J': case 'K': case 'L': case 'O':
        case 'R': case 'Y': case 'Z':
          break;
        case '-':
          Byte();
          Byte();
          break;
        case '@': case 'H': case 'I': case 'M': case 'N': {
          int b;
          while ((b = Byte()) != -1 && b != ':') {
          }
          Byte();
          Byte();
          break;
        }
        default:
          HpglWarning("Illegal escape sequence.");
          break;
      }
      do {
        c = Byte();
      } while (c == ';' || c == '\n' || c == '\r');
      if (c != 27) return c;
    }
  }

  __attribute__((always_inline)) int HpglReadChar() {
    int c = la_;
    if (c != -1 && pushback_ < 0 && pos_ < size_ && pos_ + 1 < due_ &&
        data_[pos_] != 27) {
      la_ = data_[pos_++];
      return c;
    }
    return ReadCharSlowly();
  }
  __attribute__((noinline)) int ReadCharSlowly() {
    if (la_ == -1) {
      la_ = HpglGetRawChar();
      if (la_ == -1) return -1;
    }
    int c = la_;
    la_ = HpglGetRawChar();
    return c;
  }

  // Positions the input at the plot's first instruction. A file that opens (after blanks) with
  // an instruction is read from there: "PA4000,3000;" as the first line is a move the plot
  // needs. Otherwise whatever comes first is a preamble (a printer job's escapes, a header of
  // some program) and the input goes behind the first ';' or "IN" (for a file that starts with
  // ESC, its first "IN"); at the start when there is none.
  void DetectHpglFile() {
    la_ = 0;
    pos_ = 0;
    if (size_ == 0) return;
    if (data_[0] != 27 && data_[0] != ';') {
      size_t i = 0;
      while (i < size_ && (data_[i] == ' ' || data_[i] == '\t' || data_[i] == '\r' ||
                           data_[i] == '\n'))
        ++i;
      // A leading IN is left to the scan below, which passes over it: every conversion starts
      // in the state it sets, and an IN alone does not make a file a plot.
      int h = i + 1 < size_ && IsLetter(data_[i + 1])
                  ? HpglLookupMnemonic(char(data_[i]), char(data_[i + 1]))
                  : -1;
      if (h >= 0 && h != kResetHandler) {
        pos_ = i;
        return;
      }
    }
    int prev = 0;
    size_t start = 0;
    if (data_[0] == 27) {
      for (size_t i = 0; i < size_; ++i) {
        if (prev == 'I' && data_[i] == 'N') {
          pos_ = i + 1;
          return;
        }
        prev = data_[i];
      }
      if (data_[size_ - 1] == ';') {
        HpglWarning("Nothing found, not an HPGL file");
        return;
      }
      prev = data_[size_ - 1];
    } else if (data_[0] == ';') {
      pos_ = 1;
      return;
    }
    for (size_t i = start; i < size_; ++i) {
      if (data_[i] == ';' || (prev == 'I' && data_[i] == 'N')) {
        pos_ = i + 1;
        return;
      }
      prev = data_[i];
    }
    HpglWarning("Nothing found, not an HPGL file");
    pos_ = 0;
  }

  // ---- lexical helpers --------------------------------------------------------------------
  static bool IsTerm(int c) { return c == ';' || c == '\n' || c == '\r'; }
  static bool IsDigit(int c) { return c >= '0' && c <= '9'; }
  static bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
  bool ParamFollows() const { return IsDigit(la_) || la_ == '+' || la_ == '-' || la_ == '.'; }
  bool NoParam() const { return IsTerm(la_); }

  void HpglSkipSeparators() {
    while (la_ == ',' || la_ == ' ' || la_ == '\n' || la_ == '\r' || la_ == '!') HpglReadChar();
  }
  void HpglSkipTerminators() {
    while (IsTerm(la_)) {
      HpglReadChar();
      HpglSkipSeparators();
    }
  }
  void HpglEndCommand() {
    if (!IsTerm(la_) && !IsLetter(la_) && la_ != -1) {
      HpglWarning("Extra parameters ignored");
      while (!IsTerm(la_) && !IsLetter(la_) && la_ != -1) HpglReadChar();
    }
    HpglSkipTerminators();
  }
  bool HpglHasNumber() {
    while (la_ == '\r' || la_ == '\n' || la_ == '!') HpglReadChar();
    return IsDigit(la_);
  }

  bool HpglReadNumber(int64_t* out) {
    bool negative = false;
    if (la_ == '+' || la_ == '-') negative = HpglReadChar() == '-';
    if (!HpglHasNumber() && la_ != '.') {
      HpglWarning("Number expected.");
      return false;
    }
    int64_t value = 0;
    int digits = 0;
    while (IsDigit(la_)) {
      if (digits == 6) {
        HpglWarning("Number out of range.");
        return false;
      }
      value = value * 10 + (HpglReadChar() - '0');
      ++digits;
      if (digits == 1 && value == 0 && la_ == '\r') la_ = '.';
    }
    int fraction = 0;
    if (la_ == '.') {
      while (la_ == '.') HpglReadChar();
      while (IsDigit(la_) && fraction < 3) {
        value = value * 10 + (HpglReadChar() - '0');
        ++fraction;
      }
      if (IsDigit(la_)) {
        HpglWarning("Extra decimal places skipped.");
        while (IsDigit(la_)) HpglReadChar();
      }
    }
    HpglSkipSeparators();
    static const int64_t kPow[] = {1, 10, 100, 1000};
    if (negative) value = -value;
    *out = value * kPow[3 - fraction];
    return true;
  }

  // A whole number: rounded down to a whole multiple of 1000.
  bool HpglReadInteger(int64_t* out) {
    int64_t v;
    if (!HpglReadNumber(&v)) return false;
    int64_t r = v % 1000;
    if (r != 0) v = v - r - (v < 0 ? 1000 : 0);
    *out = v;
    return true;
  }

  bool HpglReadPair(Point64* p) {
    if (!HpglReadNumber(&p->x)) return false;
    HpglSkipSeparators();
    if (!ParamFollows()) {
      HpglWarning("Uneven number of coordinates.");
      return false;
    }
    return HpglReadNumber(&p->y);
  }

  void HpglWarning(const char* text) {
    if (std::strncmp(text, "Useless", 7) == 0 && mnemonic_[0] != 0 && mnemonic_[1] != 0) {
      // Re-read from the second character of the word that was skipped.
      pushback_ = la_;
      la_ = mnemonic_[1];
    }
  }
  // Errors of the first kilobytes wait until those kilobytes show the file is a plot file:
  // a file of another kind is given up without a line. After that at most kMaxErrorLines are
  // written, and one line saying that the rest are not.
  static constexpr size_t kProbeBytes = 4096;
  static constexpr int kMaxErrorLines = 100;

  void HpglError(const char* text) {
    ++stats.errors;
    if (probing_) {
      if (held_.size() <= size_t(kMaxErrorLines)) held_.push_back(text);
      return;
    }
    WriteError(text);
  }

  void WriteError(const char* text) {
    if (written_ < kMaxErrorLines) out_.Error(text);
    if (written_ == kMaxErrorLines) out_.Error("Further errors are not shown.");
    if (written_ <= kMaxErrorLines) ++written_;
  }

  bool LooksLikePlot() const {
    return stats.instructions > 0 && stats.errors <= 4 * stats.instructions;
  }

  // The end of the first kilobytes (or of a shorter file): either the errors held so far are
  // written and the reading goes on, or the file is given up.
  void EndProbe() {
    probing_ = false;
    if (!languageNamed && !LooksLikePlot()) {
      givenUp = true;
      held_.clear();
      return;
    }
    for (const std::string& text : held_) WriteError(text.c_str());
    held_.clear();
  }

  // ---- dispatch ---------------------------------------------------------------------------
  void RunHpglCommands() {
    HpglSkipSeparators();
    while (la_ != -1) {
      if (probing_ && pos_ >= kProbeBytes) {
        EndProbe();
        if (givenUp) return;
      }
      Dispatch(ReadHpglMnemonic());
    }
  }

  int ReadHpglMnemonic() {
    int c = HpglReadChar();
    mnemonic_[0] = c == -1 ? 0 : c;
    mnemonic_[1] = 0;
    if (c >= 'A' && c <= 'Z') {
      HpglSkipSeparators();
      int d = HpglReadChar();
      if (d != -1) mnemonic_[1] = d;
      if (IsLetter(d)) {
        int h = HpglLookupMnemonic(char(c), char(d));
        if (h >= 0) {
          HpglSkipSeparators();
          if (h != 0 && h != 1 && h != 4 && h != 6 && h != 7 && h != 10 && h != 30 && h != 33 &&
              h != 36 && h != 37 && h != 39)
            ++stats.instructions;
          return h;
        }
      }
    }
    HpglError("Illegal HPGL command.");
    return 0;
  }

  void Dispatch(int h) {
    switch (h) {
      case 0: case 4: case 6: case 7: case 10: case 30: case 33: case 36: case 37: case 39:
        HpglWarning("Useless command skipped.");
        HpglEndCommand();
        break;
      case 1: HpglError("Cannot handle commands requiring Plotter-Computer interaction."); break;
      case 2: Arc(false); break;
      case 3: Arc(true); break;
      case 5: CircleCmd(); break;
      case 8: ResetDF(); HpglEndCommand(); break;
      case 9: DirectionCmd(); break;
      case 11: TerminatorCmd(); break;
      case 12: EdgeRect(false); break;
      case 13: EdgeRect(true); break;
      case 14: Wedge(false); break;
      case 15: FillTypeCmd(); break;
      case 16: ResetIN(); ResetDF(); HpglEndCommand(); break;
      case 17: InputP1P2(false); break;
      case 18: WindowCmd(); break;
      case 19: Label(); break;
      case 20: LineTypeCmd(); break;
      case 21: relative_ = false; CoordinateList(); break;
      case 22: PenDown(); CoordinateList(); break;
      case 23: Encoded(); break;
      case 24: relative_ = true; CoordinateList(); break;
      case 25: PlotSizeCmd(); break;
      case 26: PenUp(); CoordinateList(); break;
      case 27: FillRect(false); break;
      case 28: RotateCmd(); break;
      case 29: FillRect(true); break;
      case 31: ScaleCmd(); break;
      case 32: SizeCmd(); break;
      case 34: SymbolCmd(); break;
      case 35: SelectPen(); break;
      case 38: TickLengthCmd(); break;
      case 40: Wedge(true); break;
      case 41: Tick(true); break;
      case 42: Tick(false); break;
      case 43: PenWidthCmd(); break;
      case 44: InputP1P2(true); break;
      case 45: PolygonModeCmd(); break;
      case 46: FillPolygonCmd(); break;
      case 47: EdgePolygonCmd(); break;
      case 48: StartHpglPage(0); HpglEndCommand(); break;
      default: HpglEndCommand(); break;
    }
  }

  // ---- coordinates ------------------------------------------------------------------------
  Point64 ToPlotter(Point64 u) const {
    if (!scaling_) return u;
    return {Whole(double(u.x) * scaleX_ + 0.5) + offsetX_,
            Whole(double(u.y) * scaleY_ + 0.5) + offsetY_};
  }
  Point64 ToUser(Point64 p) const {
    if (!scaling_) return p;
    return {Whole(double(p.x - offsetX_) / scaleX_ + 0.5),
            Whole(double(p.y - offsetY_) / scaleY_ + 0.5)};
  }
  static HpglPoint Mm(Point64 p) { return {double(p.x) * kMmPerUnit, double(p.y) * kMmPerUnit, 0}; }
  static Point64 FromMm(const HpglPoint& d) {
    return {Whole(d.x * 40000.0 + 0.5), Whole(d.y * 40000.0 + 0.5)};
  }
  uint32_t Colour() const { return AciRgbPalette[pen_]; }

  // ---- pen and drawing --------------------------------------------------------------------
  void PenUp() {
    if (!penUp_) {
      drawnSincePenDown_ = false;
      penUp_ = true;
    }
  }
  void PenDown() {
    if (penUp_) {
      drawPoint_ = Mm(ToPlotter(position_));
      penUp_ = false;
    }
  }
  void DrawLine(const HpglPoint& end) {
    if (polygonMode_ ? !SpendBufferPair() : !Spend(kEntityCost)) return;
    if (polygonMode_) {
      buffer_.push_back(drawPoint_);
      buffer_.push_back(end);
    } else {
      Out().AddLine(drawPoint_, end, pageLayer_, Colour());
    }
    drawPoint_ = end;
  }
  void PlotTo(Point64 u) {
    if (!penUp_) {
      drawnSincePenDown_ = true;
      if (lineType_ == 0) {
        PenUp();
        position_ = u;
        PenDown();
        return;
      }
      DrawLine(Mm(ToPlotter(u)));
    }
    position_ = u;
    drawPoint_ = Mm(ToPlotter(u));
  }

  void CoordinateList() {
    while (ParamFollows()) {
      Point64 p;
      if (!HpglReadPair(&p)) return;
      if (relative_) {
        p.x += position_.x;
        p.y += position_.y;
      }
      PlotTo(p);
    }
    if (!IsLetter(la_)) HpglEndCommand();
  }

  // ---- resets -----------------------------------------------------------------------------
  void ResetIN() {
    PenUp();
    rotated_ = false;
    position_ = {0, 0};
    drawPoint_ = Mm(ToPlotter({0, 0}));
    PlotSizeDefaults();
  }
  void PlotSizeDefaults() {
    plotW_ = kPlotWidth;
    plotH_ = kPlotHeight;
    SetP1P2({0, 0}, rotated_ ? Point64{plotH_, plotW_} : Point64{plotW_, plotH_});
  }
  void ScalingOff() {
    if (scaling_) {
      position_ = ToPlotter(position_);
      scaling_ = false;
    }
  }
  void ResetDF() {
    ScalingOff();
    relative_ = false;
    lineType_ = 70000;
    patternLength_ = diagonal_ / 25;
    symbol_ = 0;
    penThickness_ = 1856;
    fillType_ = 10000;
    fillSpacing_ = diagonal_ / 100;
    fillAngle_ = 0;
    tickPlus_ = tickMinus_ = 5000;
    ComputeTickSizes();  // the sizes follow the lengths they are made from
    charWidth_ = 2.095;
    charHeight_ = 3.5;
    labelDirection_ = 0;
    terminator_ = 3;
    polygonMode_ = false;
  }
  void SetP1P2(Point64 a, Point64 b) {
    p1_ = a;
    p2_ = b;
    diagonal_ = HpglIntegerLength(b.x - a.x, b.y - a.y);
    if (scaling_) ComputeScale();
    ComputeTickSizes();
  }
  void ComputeScale() {
    Point64 pp = ToPlotter(position_);
    scaleX_ = double(p2_.x - p1_.x) / double(userMax_.x - userMin_.x);
    scaleY_ = double(p2_.y - p1_.y) / double(userMax_.y - userMin_.y);
    offsetX_ = p1_.x - Whole(double(userMin_.x) * scaleX_ + 0.5);
    offsetY_ = p1_.y - Whole(double(userMin_.y) * scaleY_ + 0.5);
    scaling_ = true;
    position_ = ToUser(pp);
  }

  void StartHpglPage(int reset) {
    if (reset) pageCounter_ = 1;
    char name[32];
    std::snprintf(name, sizeof name, "Page%d", pageCounter_);
    if (!Spend(kLayerCost)) return;
    pageLayer_ = Out().AddLayer(name, AciRgbPalette[7]);
    if (pageCounter_ < 1000000) ++pageCounter_;
  }

  // ---- instructions -----------------------------------------------------------------------
  void InputP1P2(bool percent) {
    if (NoParam() || !ParamFollows()) {
      SetP1P2({0, 0}, rotated_ ? Point64{plotH_, plotW_} : Point64{plotW_, plotH_});
      HpglEndCommand();
      return;
    }
    int64_t w = rotated_ ? plotH_ : plotW_, h = rotated_ ? plotW_ : plotH_;
    auto conv = [&](Point64 p) {
      if (!percent) return p;
      return Point64{Whole(double(p.x) * double(w) * 1e-6), Whole(double(p.y) * double(h) * 1e-6)};
    };
    Point64 a, b;
    if (!HpglReadPair(&a)) return;
    a = conv(a);
    if (ParamFollows()) {
      if (!HpglReadPair(&b)) return;
      b = conv(b);
    } else {
      b = {a.x + (p2_.x - p1_.x), a.y + (p2_.y - p1_.y)};
    }
    SetP1P2(a, b);
    HpglEndCommand();
  }

  void WindowCmd() {
    for (int i = 0; i < 4 && ParamFollows(); ++i) {
      int64_t v;
      if (!HpglReadInteger(&v)) return;
    }
    HpglEndCommand();
  }

  void ScaleCmd() {
    if (!ParamFollows()) {
      ScalingOff();
      HpglEndCommand();
      return;
    }
    int64_t v[4];
    for (int i = 0; i < 4; ++i)
      if (!HpglReadNumber(&v[i])) return;
    int64_t type = 0;
    if (ParamFollows() && !HpglReadInteger(&type)) return;
    if (type == 1000) {
      int64_t unused;
      for (int i = 0; i < 2 && ParamFollows(); ++i)
        if (!HpglReadNumber(&unused)) return;
    }
    if (type == 0 || type == 1000) {
      if (v[0] == v[1] || v[2] == v[3]) {
        HpglWarning("Invalid scale parameters.");
      } else {
        ScalingOff();
        userMin_ = {v[0], v[2]};
        userMax_ = {v[1], v[3]};
        ComputeScale();
      }
    } else if (type == 2000) {
      // Point-factor scaling: the factors are plotter units per user unit, so the window
      // reaches from the minimum as far as P2 is from P1 in user units.
      if (v[1] <= 0 || v[3] <= 0) {
        HpglWarning("Invalid scale parameters.");
      } else {
        ScalingOff();
        userMin_ = {v[0], v[2]};
        userMax_ = {v[0] + Whole(double(p2_.x - p1_.x) * 1000.0 / double(v[1])),
                    v[2] + Whole(double(p2_.y - p1_.y) * 1000.0 / double(v[3]))};
        if (userMax_.x == userMin_.x || userMax_.y == userMin_.y)
          HpglWarning("Invalid scale parameters.");
        else
          ComputeScale();
      }
    }
    HpglEndCommand();
  }

  void Rotate() {
    if (rotated_) return;
    Point64 p = ToPlotter(position_);
    position_ = ToUser({plotH_ - p.y, p.x});
    rotated_ = true;
  }
  void Unrotate() {
    if (!rotated_) return;
    Point64 p = ToPlotter(position_);
    position_ = ToUser({p.y, plotH_ - p.x});
    rotated_ = false;
  }
  void RotateCmd() {
    int64_t a = 0;
    if (ParamFollows() && !HpglReadNumber(&a)) return;
    if (a == 0) Unrotate();
    else if (a == 90000) Rotate();
    else HpglWarning("Erroneous rotation angle.");
    HpglEndCommand();
  }

  void PlotSizeCmd() {
    if (!ParamFollows()) {
      PlotSizeDefaults();
      HpglEndCommand();
      return;
    }
    int64_t a, b = 0;
    if (!HpglReadInteger(&a)) return;
    if (ParamFollows() && !HpglReadInteger(&b)) return;
    plotW_ = std::max(a, b);
    plotH_ = std::min(a, b);
    if (plotH_ == 0) plotH_ = kPlotHeight;
    if (rotated_) {
      Unrotate();
      Rotate();
    }
    SetP1P2({0, 0}, rotated_ ? Point64{plotH_, plotW_} : Point64{plotW_, plotH_});
    HpglEndCommand();
  }

  void SelectPen() {
    int64_t v;
    if (!ParamFollows() || !HpglReadNumber(&v)) {
      pen_ = 0;
    } else {
      // The palette has 256 entries; a larger pen number draws with the last.
      int64_t n = v / 1000;
      pen_ = int(std::clamp<int64_t>(n, 0, 255));
    }
    HpglEndCommand();
  }

  void PenWidthCmd() {
    int64_t v;
    if (!ParamFollows() || !HpglReadNumber(&v)) {
      penThickness_ = 1856;
    } else if (v < 64 || v > 50000) {
      HpglWarning("Illegal pen thickness.");
    } else {
      penThickness_ = v;
    }
    HpglEndCommand();
  }

  void FillTypeCmd() {
    if (!ParamFollows()) {
      fillType_ = 10000;
    } else {
      int64_t* fields[] = {&fillType_, &fillSpacing_, &fillAngle_};
      for (int i = 0; i < 3 && ParamFollows(); ++i)
        if (!HpglReadNumber(fields[i])) return;
    }
    HpglEndCommand();
  }

  void LineTypeCmd() {
    if (!ParamFollows()) {
      lineType_ = 70000;
      patternLength_ = 40000;
      HpglEndCommand();
      return;
    }
    int64_t type, length = 40000;
    if (!HpglReadInteger(&type)) return;
    if (ParamFollows() && !HpglReadNumber(&length)) return;
    if (type != lineType_ || length != patternLength_) {
      lineType_ = type;
      if (length > 0 && length < 1280000) patternLength_ = length;
    }
    HpglEndCommand();
  }

  void TickLengthCmd() {
    if (!ParamFollows()) {
      tickPlus_ = tickMinus_ = 5000;
    } else {
      if (!HpglReadNumber(&tickPlus_)) return;
      tickMinus_ = 0;
      if (ParamFollows() && !HpglReadNumber(&tickMinus_)) return;
    }
    ComputeTickSizes();
    HpglEndCommand();
  }

  // Tick lengths are percentages (in thousandths) of the P1-P2 distance along each axis.
  void ComputeTickSizes() {
    const int64_t dx = (p2_.x > p1_.x ? p2_.x - p1_.x : p1_.x - p2_.x) / 100;
    const int64_t dy = (p2_.y > p1_.y ? p2_.y - p1_.y : p1_.y - p2_.y) / 100;
    stats.tickPlusX = HpglMul4(tickPlus_, dx);
    stats.tickMinusX = HpglMul4(tickMinus_, dx);
    stats.tickPlusY = HpglMul4(tickPlus_, dy);
    stats.tickMinusY = HpglMul4(tickMinus_, dy);
  }

  // XT marks the pen position with a vertical tick, YT with a horizontal one. The tick is worked
  // out and kept but not drawn: on a drawing it would only stand for an axis the plot draws
  // anyway.
  void Tick(bool vertical) {
    const Point64 p = ToPlotter(position_);
    if (vertical)
      stats.lastTick = {p.x, p.y - stats.tickMinusY, p.x, p.y + stats.tickPlusY};
    else
      stats.lastTick = {p.x - stats.tickMinusX, p.y, p.x + stats.tickPlusX, p.y};
    ++stats.ticks;
    HpglEndCommand();
  }

  void SymbolCmd() {
    if (!IsTerm(la_) && la_ != -1) symbol_ = HpglReadChar();
    HpglEndCommand();
  }

  void SizeCmd() {
    if (ParamFollows()) {
      Point64 p;
      if (!HpglReadPair(&p)) return;
      charWidth_ = double(p.x) * 0.01;
      charHeight_ = double(p.y) * 0.01;
    }
    if (IsTerm(la_)) HpglEndCommand();
  }

  void DirectionCmd() {
    if (!ParamFollows()) {
      labelDirection_ = 0;
    } else {
      Point64 p;
      if (!HpglReadPair(&p)) return;
      labelDirection_ = (p.x == 0 && p.y == 0) ? 0.0 : std::atan2(double(p.y), double(p.x));
    }
    if (IsTerm(la_)) HpglEndCommand();
  }

  void TerminatorCmd() {
    if (NoParam() || la_ == -1) terminator_ = 3;
    else terminator_ = HpglReadChar();
    HpglEndCommand();
  }

  // A label is drawn as a plotter draws it: a carriage return goes back to the carriage-return
  // point (where the pen stood when labelling began), a line feed moves that point and the pen
  // one line (twice the character height) down, a backspace one character back; other control
  // characters draw nothing. Each run of printable characters becomes one text.
  void Label() {
    const double c = std::cos(labelDirection_), s = std::sin(labelDirection_);
    // A label that follows a label, the pen not moved between, continues its lines.
    if (drawPoint_.x != labelEnd_.x || drawPoint_.y != labelEnd_.y) carriage_ = drawPoint_;
    const HpglPoint start = drawPoint_;
    std::string run;
    size_t consumed = 0;
    auto flush = [&] {
      if (run.empty()) return;
      if (Spend(kTextCost + run.size())) {
        Out().AddText(drawPoint_, run, charHeight_, "MS Gothic", labelDirection_, 400, 0,
                     pageLayer_, Colour());
        const double n = double(run.size());
        drawPoint_.x += n * charWidth_ * c;
        drawPoint_.y += n * charWidth_ * s;
      }
      run.clear();
    };
    while (la_ != -1 && la_ != terminator_) {
      int ch = HpglReadChar();
      if (consumed++ >= 255) continue;
      if (ch == '\r') {
        flush();
        drawPoint_ = carriage_;
      } else if (ch == '\n') {
        flush();
        const double dx = 2 * charHeight_ * s, dy = -2 * charHeight_ * c;
        drawPoint_.x += dx;
        drawPoint_.y += dy;
        carriage_.x += dx;
        carriage_.y += dy;
      } else if (ch == '\b') {
        flush();
        drawPoint_.x -= charWidth_ * c;
        drawPoint_.y -= charWidth_ * s;
      } else if (ch >= 32) {
        run.push_back(char(ch));
      }
    }
    flush();
    if (la_ == terminator_) HpglReadChar();
    labelEnd_ = drawPoint_;
    if (drawPoint_.x != start.x || drawPoint_.y != start.y) position_ = ToUser(FromMm(drawPoint_));
    HpglEndCommand();
  }

  // ---- polygons ---------------------------------------------------------------------------
  void PolygonStart() {
    polygonMode_ = true;
    buffer_.clear();
    subStart_ = 0;
  }
  HpglPoint SubPolygonFirst() const {
    const HpglPoint& f = buffer_[subStart_];
    if (HpglIsArcCentre(f) && subStart_ + 1 < buffer_.size()) {
      const HpglPoint& a = buffer_[subStart_ + 1];
      return {f.x + f.z * std::cos(a.x), f.y + f.z * std::sin(a.x), 0};
    }
    return {f.x, f.y, 0};
  }
  void CloseSubPolygon() {
    if (buffer_.size() > subStart_) {
      HpglPoint f = SubPolygonFirst();
      if ((std::fabs(drawPoint_.x - f.x) >= 0.0001 || std::fabs(drawPoint_.y - f.y) >= 0.0001) &&
          SpendBufferPair()) {
        buffer_.push_back(drawPoint_);
        buffer_.push_back(f);
      }
      drawPoint_ = f;
      position_ = ToUser(FromMm(f));
    }
  }
  void AppendMarker() {
    if (!SpendBufferPair()) return;
    buffer_.push_back({0, 0, 0});
    buffer_.push_back({0, 0, kHpglMarkerZ});
    subStart_ = buffer_.size();
  }
  void PolygonEnd() {
    CloseSubPolygon();
    if (!buffer_.empty() && !HpglIsMarker(buffer_.back())) AppendMarker();
    polygonMode_ = false;
  }
  void Fill() {
    if (buffer_.empty() || cutShort_ || stopped_) return;
    // Every fill of the buffer costs again: FP repeated draws it again each time.
    const size_t cost = kHatchCost + kHatchEdgeCost * (buffer_.size() / 2);
    const uint32_t rgb = Colour();
    HpglRing* ring = pendingFill_.ring == &rings_[0] ? &rings_[1] : &rings_[0];
    bool ring_made = false;
    if (tk_fast_roads.covered_fills && pendingFill_.held && pendingFill_.layer == pageLayer_ &&
        pendingFill_.rgb == rgb) {
      // Nothing was drawn since the fill held back, in the same colour on the same page. This
      // fill painted inside it changes nothing and is left out; one that holds it paints over it
      // wherever it shows, and it is left out instead (thousands of concentric filled wedges
      // draw their outermost alone, in whichever order they come). Either way the weighing is
      // paid for, and nothing spent is given back.
      const size_t pairs = (buffer_.size() + pendingFill_.buffer.size()) / 2;
      if (!Spend(kWeighCost + kWeighEdgeCost * pairs)) return;
      const size_t steps = kWeighSteps * (pairs + 1);
      if (SameBuffer(buffer_, pendingFill_.buffer)) return;
      // Each outline is made ready once: the one held back is weighed against again and again
      // when fills inside it follow.
      if (!pendingFill_.ring_made) {
        pendingFill_.ring->Make(pendingFill_.buffer, steps);
        pendingFill_.ring_made = true;
      }
      if (pendingFill_.ring->Holds(buffer_, steps)) return;
      ring->Make(buffer_, steps);
      ring_made = true;
      if (ring->Holds(pendingFill_.buffer, steps)) {
        pendingFill_.held = false;
        reserved_ = 0;
      }
    }
    FlushFill();
    if (stopped_) return;
    // A fill held back is paid for when it is drawn; what it will cost is kept free till then.
    if (cost > allowance_ - spent_) {
      CutShort();
      return;
    }
    reserved_ = cost;
    pendingFill_.held = true;
    pendingFill_.buffer = buffer_;
    pendingFill_.layer = pageLayer_;
    pendingFill_.rgb = rgb;
    pendingFill_.ring = ring;
    pendingFill_.ring_made = ring_made;
  }
  static bool SameBuffer(const std::vector<HpglPoint>& a, const std::vector<HpglPoint>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const HpglPoint& p, const HpglPoint& q) {
             return p.x == q.x && p.y == q.y && p.z == q.z;
           });
  }
  // The fill held back goes out before anything else is drawn over it.
  void FlushFill() {
    if (!pendingFill_.held) return;
    pendingFill_.held = false;
    spent_ += reserved_;
    reserved_ = 0;
    out_.AddHatch(pendingFill_.buffer, pendingFill_.layer, pendingFill_.rgb);
    LookIfDue();
  }
  HpglOutput& Out() {
    FlushFill();
    return out_;
  }

  void PolygonModeCmd() {
    int64_t v = 0;
    if (ParamFollows() && !HpglReadInteger(&v)) v = 0;
    if (v == 0) PolygonStart();
    else if (v == 1000) {
      if (polygonMode_) {
        CloseSubPolygon();
        AppendMarker();
      }
    } else if (v == 2000) {
      if (polygonMode_) PolygonEnd();
    }
    HpglEndCommand();
  }
  void FillPolygonCmd() {
    int64_t method;
    if (ParamFollows() && !HpglReadNumber(&method)) return;
    if (polygonMode_) PolygonEnd();
    Fill();
    HpglEndCommand();
  }
  void EdgePolygonCmd() {
    if (polygonMode_) PolygonEnd();
    if (buffer_.size() > 2) {
      for (size_t i = 0; i + 1 < buffer_.size(); i += 2) {
        const HpglPoint& a = buffer_[i];
        const HpglPoint& b = buffer_[i + 1];
        if (HpglIsMarker(b)) continue;
        if (!Spend(kEntityCost)) break;
        if (HpglIsArcCentre(a))
          Out().AddArc({a.x, a.y, 0}, b.x, b.y, a.z, pageLayer_, Colour());
        else
          Out().AddLine(a, b, pageLayer_, Colour());
      }
    }
    HpglEndCommand();
  }

  void FillRect(bool rel) {
    Point64 q;
    if (!HpglReadPair(&q)) return;
    Point64 p = position_;
    if (rel) {
      q.x += p.x;
      q.y += p.y;
    }
    PolygonStart();
    drawPoint_ = Mm(ToPlotter(p));
    DrawLine(Mm(ToPlotter({p.x, q.y})));
    DrawLine(Mm(ToPlotter(q)));
    DrawLine(Mm(ToPlotter({q.x, p.y})));
    DrawLine(Mm(ToPlotter(p)));
    PolygonEnd();
    Fill();
    position_ = p;
    HpglEndCommand();
  }

  void EdgeRect(bool rel) {
    Point64 q;
    if (!HpglReadPair(&q)) return;
    Point64 p = position_;
    if (rel) {
      q.x += p.x;
      q.y += p.y;
    }
    bool wasUp = penUp_;
    PenDown();
    PlotTo({p.x, q.y});
    PlotTo(q);
    PlotTo({q.x, p.y});
    PlotTo(p);
    if (wasUp) PenUp();
    HpglEndCommand();
  }

  // ---- arcs, circles, wedges --------------------------------------------------------------
  Point64 Polar(Point64 c, int64_t radius, int64_t angle) const {
    angle %= kFullTurn;
    if (angle < 0) angle += kFullTurn;
    int64_t cf, sf;
    Factors(angle / 10000, &cf, &sf);
    return {c.x + HpglMul4(cf, radius), c.y + HpglMul4(sf, radius)};
  }

  // The optional chord angle, in ten-thousandths of a degree.
  bool ReadChord(int64_t* chord) {
    *chord = 50000;
    if (!ParamFollows()) return true;
    int64_t v;
    if (!HpglReadInteger(&v)) return false;
    v = v * 10;
    if (v < 0) v = -v;
    *chord = v % kFullTurn;
    return true;
  }

  static int64_t NormaliseSweep(int64_t sweep) {
    return (sweep < -kFullTurn || sweep > kFullTurn) ? kFullTurn : sweep;
  }

  void Arc(bool rel) {
    Point64 c;
    if (!HpglReadPair(&c)) return;
    if (rel) {
      c.x += position_.x;
      c.y += position_.y;
    }
    int64_t sweep;
    if (rel ? !HpglReadInteger(&sweep) : !HpglReadNumber(&sweep)) return;
    sweep = NormaliseSweep(sweep * 10);
    int64_t chord;
    if (!ReadChord(&chord)) return;
    Point64 p = position_;
    int64_t radius = HpglIntegerLength(p.x - c.x, p.y - c.y);
    int64_t start = DirectionDegrees(p.x - c.x, p.y - c.y) * 10000;
    if (penUp_) {
      position_ = Polar(c, radius, start + sweep);
      drawPoint_ = Mm(ToPlotter(position_));
      HpglEndCommand();
      return;
    }
    if (sweep == kFullTurn || sweep == -kFullTurn) {
      Circle(c, radius);
      HpglEndCommand();
      return;
    }
    if (sweep == 0) {
      HpglEndCommand();
      return;
    }
    const double twoPi = 6.283185307179586;
    HpglPoint cm{scaling_ ? (double(c.x) * scaleX_ + double(offsetX_)) * kMmPerUnit
                          : double(c.x) * kMmPerUnit,
                 scaling_ ? (double(c.y) * scaleY_ + double(offsetY_)) * kMmPerUnit
                          : double(c.y) * kMmPerUnit,
                 0};
    double sw = double(sweep) * 1.7453292519943296e-6;
    if (scaling_ && scaleX_ * scaleY_ < 0) sw = -sw;
    double s;
    if (drawPoint_.y == cm.y) s = cm.x >= drawPoint_.x ? twoPi / 2 : 0.0;
    else if (drawPoint_.x == cm.x) s = cm.y >= drawPoint_.y ? 3 * twoPi / 4 : twoPi / 4;
    else {
      s = std::atan2(drawPoint_.y - cm.y, drawPoint_.x - cm.x);
      if (s < 0) s += twoPi;
    }
    double e = s + sw;
    if (e < 0) e += twoPi;
    else if (e >= twoPi) e -= twoPi;
    double r = std::hypot(drawPoint_.x - cm.x, drawPoint_.y - cm.y);
    drawPoint_ = {cm.x + r * std::cos(e), cm.y + r * std::sin(e), 0};
    if (sw < 0) std::swap(s, e);
    if (polygonMode_ ? !SpendBufferPair() : !Spend(kEntityCost)) return;
    if (polygonMode_) {
      buffer_.push_back({cm.x, cm.y, r});
      buffer_.push_back({s, e, 0});
    } else {
      Out().AddArc(cm, s, e, r, pageLayer_, Colour());
    }
    position_ = ToUser(FromMm(drawPoint_));
    HpglEndCommand();
  }

  void Circle(Point64 centre, int64_t radius) {
    Point64 keep = position_;
    bool wasDown = !penUp_;
    PenUp();
    double x0 = scaling_ ? double(centre.x) * scaleX_ : double(centre.x);
    double x1 = scaling_ ? double(centre.x + radius) * scaleX_ : double(centre.x + radius);
    double r = std::fabs(x1 - x0) * kMmPerUnit;
    HpglPoint cm{scaling_ ? (double(centre.x) * scaleX_ + double(offsetX_)) * kMmPerUnit
                          : double(centre.x) * kMmPerUnit,
                 scaling_ ? (double(centre.y) * scaleY_ + double(offsetY_)) * kMmPerUnit
                          : double(centre.y) * kMmPerUnit,
                 0};
    if (r > 0 && Spend(kEntityCost)) Out().AddCircle(cm, r, pageLayer_, Colour());
    position_ = keep;
    if (wasDown) PenDown();
  }

  void CircleCmd() {
    int64_t radius, chord;
    if (!HpglReadNumber(&radius)) return;
    if (!ReadChord(&chord)) return;
    Circle(position_, radius < 0 ? -radius : radius);
    HpglEndCommand();
  }

  void Wedge(bool fill) {
    int64_t radius, start, sweep, chord;
    if (!HpglReadNumber(&radius) || !HpglReadInteger(&start) || !HpglReadInteger(&sweep)) return;
    if (!ReadChord(&chord)) return;
    if (chord > 1200000) {
      HpglWarning("Chord angle out of range.");
      HpglEndCommand();
      return;
    }
    const int64_t minimum = 40000;
    if (chord < minimum) chord = minimum;
    start = (start * 10) % kFullTurn;
    sweep = NormaliseSweep(sweep * 10);
    if (sweep % chord != 0) {
      for (int64_t c = chord - 10000; c > minimum - 1 && c != 0; c -= 10000) {
        if (sweep % c == 0) {
          chord = c;
          break;
        }
      }
    }
    Point64 centre = position_;
    int64_t step = sweep < 0 ? -chord : chord;
    int64_t steps = sweep / step;
    if (fill) {
      bool wasDown = !penUp_;
      PolygonStart();
      if (penUp_) drawPoint_ = Mm(ToPlotter(centre));
      else PenUp();
      int64_t a = start;
      DrawLine(Mm(ToPlotter(Polar(centre, radius, a))));
      for (int64_t i = 0; i < steps; ++i) {
        a += step;
        DrawLine(Mm(ToPlotter(Polar(centre, radius, a))));
      }
      if (sweep % chord != 0) DrawLine(Mm(ToPlotter(Polar(centre, radius, start + sweep))));
      DrawLine(Mm(ToPlotter(centre)));
      PolygonEnd();
      Fill();
      position_ = centre;
      if (wasDown) PenDown();
    } else {
      bool wasUp = penUp_;
      PenDown();
      int64_t a = start;
      PlotTo(Polar(centre, radius, a));
      for (int64_t i = 0; i < steps; ++i) {
        a += step;
        PlotTo(Polar(centre, radius, a));
      }
      if (sweep % chord != 0) PlotTo(Polar(centre, radius, start + sweep));
      PlotTo(centre);
      if (wasUp) PenUp();
    }
    HpglEndCommand();
  }

  // ---- encoded polylines ------------------------------------------------------------------
  bool ReadEncoded(bool base32, int fractionBits, int64_t* out) {
    uint64_t value = 0;
    int shift = 0;
    const int lowEnd = base32 ? 94 : 126;
    const int termStart = base32 ? 95 : 191, termEnd = base32 ? 126 : 254;
    const int bits = base32 ? 5 : 6;
    for (;;) {
      int c = HpglReadChar();
      if (c >= 63 && c <= lowEnd) {
        if (shift > 36) return false;  // beyond any coordinate a plotter can hold
        value += uint64_t(c - 63) << shift;
        shift += bits;
        if (la_ == ';') return false;
        continue;
      }
      if (c >= termStart && c <= termEnd) {
        if (shift > 36) return false;
        value += uint64_t(c - termStart) << shift;
        break;
      }
      return false;
    }
    int64_t v = (value & 1) ? -int64_t(value / 2) : int64_t(value / 2);
    *out = (v * 1000) >> fractionBits;
    return true;
  }

  void Encoded() {
    bool saved = relative_;
    relative_ = true;
    bool base32 = false;
    int fractionBits = 0;
    if (la_ == ';') {
      HpglEndCommand();
      relative_ = saved;
      return;
    }
    bool moveNext = false, absoluteNext = false;
    for (;;) {
      HpglSkipSeparators();
      if (la_ == ';' || la_ == -1) break;
      if (la_ == '7') {
        HpglReadChar();
        base32 = true;
      } else if (la_ == ':') {
        HpglReadChar();
        int64_t v;
        if (!ReadEncoded(base32, fractionBits, &v)) return;
        pen_ = int(std::clamp<int64_t>(v / 1000, 0, 255));
      } else if (la_ == '<') {
        HpglReadChar();
        PenUp();
        moveNext = true;
      } else if (la_ == '=') {
        HpglReadChar();
        absoluteNext = true;
      } else if (la_ == '>') {
        HpglReadChar();
        int64_t v;
        if (!ReadEncoded(base32, 0, &v)) return;
        fractionBits = int(std::clamp<int64_t>(v / 1000, 0, 30));
      } else {
        Point64 p;
        if (!ReadEncoded(base32, fractionBits, &p.x) || !ReadEncoded(base32, fractionBits, &p.y))
          return;
        if (!absoluteNext) {
          p.x += position_.x;
          p.y += position_.y;
        }
        if (!moveNext) PenDown();
        PlotTo(p);
        PenDown();
        moveNext = absoluteNext = false;
      }
    }
    // A stream that ends inside PE leaves the instruction as it is.
    if (la_ == ';') {
      HpglEndCommand();
      relative_ = saved;
    }
  }

  // ---- state ------------------------------------------------------------------------------
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  int pushback_ = -1;
  size_t progressStep_ = 0;
  size_t progressDue_ = SIZE_MAX;  // no progress before this position
  size_t due_ = SIZE_MAX;  // neither progress nor a look before this position
  int la_ = 0;
  int mnemonic_[2] = {0, 0};
  HpglOutput& out_;
  // The last solid fill, held back until something else is drawn or a fill covers it.
  struct PendingFill {
    bool held = false;
    std::vector<HpglPoint> buffer;
    uint64_t layer = 0;
    uint32_t rgb = 0;
    HpglRing* ring = nullptr;  // its outline made ready to weigh others against, once asked
    bool ring_made = false;
  } pendingFill_;
  // The held fill's outline and the next fill's: each made anew in the memory it had.
  HpglRing rings_[2];
  const HpglProgressFn& progress_;
  const HpglLookFn& look_;

  bool penUp_ = true;
  Point64 position_{0, 0};
  bool scaling_ = false;
  double scaleX_ = 1.0, scaleY_ = 1.0;
  int64_t offsetX_ = 0, offsetY_ = 0;
  bool rotated_ = false;
  bool drawnSincePenDown_ = false;
  Point64 p1_{0, 0}, p2_{kPlotWidth, kPlotHeight};
  Point64 userMin_{0, 0}, userMax_{1, 1};
  int64_t plotW_ = kPlotWidth, plotH_ = kPlotHeight;
  int64_t diagonal_ = 0;
  bool relative_ = false;
  int64_t lineType_ = 70000, patternLength_ = 40000;
  int pen_ = 0;
  int64_t penThickness_ = 1856, fillType_ = 10000, fillSpacing_ = 0, fillAngle_ = 0;
  int64_t tickPlus_ = 5000, tickMinus_ = 5000;
  double charWidth_ = 2.095, charHeight_ = 3.5;
  double labelDirection_ = 0;
  int terminator_ = 3;
  int symbol_ = 0;
  bool polygonMode_ = false;
  std::vector<HpglPoint> buffer_;
  size_t subStart_ = 0;
  HpglPoint drawPoint_{0, 0, 0};
  HpglPoint carriage_{0, 0, 0};  // where a carriage return inside a label goes back to
  HpglPoint labelEnd_{NAN, NAN, 0};  // where the last label left the pen
  int pageCounter_ = 1;
  uint64_t pageLayer_ = 0;
};

}  // namespace

size_t HpglDrawingAllowance(size_t size) {
  constexpr size_t kPerByte = 64, kBesides = size_t(16) << 20;
  return size > (SIZE_MAX - kBesides) / kPerByte ? SIZE_MAX : size * kPerByte + kBesides;
}

int HpglLookupMnemonic(char first, char second) {
  if (first < 'A' || first > 'Z') return -1;
  if (second >= 'a' && second <= 'z') second = char(second - 'a' + 'A');
  const HpglCommand* list = HpglCommandTable[first - 'A'];
  for (; list && list->second != 0; ++list)
    if (list->second == second) return list->handler;
  return -1;
}

int HpglMnemonicCount() {
  int n = 0;
  for (const HpglCommand* list : HpglCommandTable)
    for (; list && list->second != 0; ++list) ++n;
  return n;
}

int64_t HpglMul4(int64_t a, int64_t b) {
  __int128 r = __int128(a < 0 ? -a : a) * (b < 0 ? -b : b) / 10000;
  return int64_t(((a < 0) != (b < 0)) ? -r : r);
}

int64_t HpglDiv4(int64_t a, int64_t b) {
  if (b == 0) return 0;
  __int128 r = __int128(a < 0 ? -a : a) * 10000 / (b < 0 ? -b : b);
  return int64_t(((a < 0) != (b < 0)) ? -r : r);
}

int64_t HpglIntegerLength(int64_t dx, int64_t dy) {
  if (dx == 0) return dy < 0 ? -dy : dy;
  int64_t deg = DirectionDegrees(dx, dy);
  int64_t c, s;
  Factors(deg, &c, &s);
  int64_t len = c != 0 ? HpglDiv4(dx, c) : dx;
  return len < 0 ? -len : len;
}

namespace {

// A print job in the printer job language: the universal exit "ESC %-12345X", "@PJL" lines, the
// data of the language the job enters and the universal exit again.
struct PjlJob {
  enum Language { kNone, kHpgl, kOther } language = kNone;
  size_t begin = 0, end = 0;  // the data of the job
};

const char kUniversalExit[] = "\x1b%-12345X";
constexpr size_t kUniversalExitLength = sizeof kUniversalExit - 1;

bool StartsWith(const uint8_t* data, size_t size, size_t at, const char* text) {
  size_t n = std::strlen(text);
  return at <= size && size - at >= n && std::memcmp(data + at, text, n) == 0;
}

// The language named by one "@PJL ENTER LANGUAGE = name" line, compared without regard to case
// or blanks; kNone for any other line.
PjlJob::Language EnteredLanguage(const uint8_t* line, size_t length) {
  std::string compact;
  for (size_t i = 0; i < length; ++i) {
    int c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') continue;
    compact += char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  const std::string enter = "@PJLENTERLANGUAGE=";
  if (compact.compare(0, enter.size(), enter) != 0) return PjlJob::kNone;
  std::string name = compact.substr(enter.size());
  return name == "HPGL2" || name == "HPGL" ? PjlJob::kHpgl : PjlJob::kOther;
}

// Whether the bytes are a job in that wrapper, and where its data lies: after the "@PJL" lines
// (the line that enters the language is the last of them) up to the next universal exit.
bool FindPjlJob(const uint8_t* data, size_t size, PjlJob* job) {
  if (!StartsWith(data, size, 0, kUniversalExit)) return false;
  size_t at = kUniversalExitLength;
  for (;;) {
    while (at < size && (data[at] == '\r' || data[at] == '\n')) ++at;
    if (!StartsWith(data, size, at, "@PJL")) break;
    size_t eol = at;
    while (eol < size && data[eol] != '\n') ++eol;
    PjlJob::Language language = EnteredLanguage(data + at, eol - at);
    at = eol < size ? eol + 1 : size;
    if (language != PjlJob::kNone) {
      job->language = language;
      break;
    }
  }
  job->begin = at;
  job->end = size;
  for (size_t i = at; i + kUniversalExitLength <= size; ++i)
    if (data[i] == 0x1b && StartsWith(data, size, i, kUniversalExit)) {
      job->end = i;
      break;
    }
  return true;
}

}  // namespace

HpglResult ConvertHpglBytes(const uint8_t* data, size_t size, HpglOutput& out,
                            const HpglProgressFn& progress, HpglStats* stats,
                            const HpglLookFn& look) {
  // A job that names its language is taken or refused by that name: a short plot in the wrapper
  // holds more wrapper words than instructions, and a printer job of another language is not a
  // plot however many letter pairs it happens to hold.
  PjlJob job;
  const bool wrapped = FindPjlJob(data, size, &job);
  if (wrapped && job.language == PjlJob::kOther) {
    if (stats) *stats = HpglStats();
    return kHpglNotRecognised;
  }
  if (wrapped) {
    data += job.begin;
    size = job.end - job.begin;
  }
  Converter converter(data, size, out, progress, look);
  converter.languageNamed = wrapped && job.language == PjlJob::kHpgl;
  converter.Run();
  if (stats) *stats = converter.stats;
  if (converter.WasStopped()) return kHpglStopped;
  if (converter.givenUp) return kHpglNotRecognised;
  if (converter.WasCutShort()) return kHpglCutShort;
  if (converter.languageNamed) return kHpglConverted;
  // Binary files of other kinds hold the odd letter pair that names an instruction; in a plot
  // file instructions are the rule and words the reader does not know the exception.
  const HpglStats& st = converter.stats;
  return st.instructions > 0 && st.errors <= 4 * st.instructions ? kHpglConverted
                                                                 : kHpglNotRecognised;
}

HpglResult ConvertHpglPath(const char* path, HpglOutput& out, const HpglProgressFn& progress,
                           HpglStats* stats, const HpglLookFn& look) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return kHpglCannotOpen;
  std::vector<uint8_t> bytes;
  // Plot files run to tens of megabytes: the buffer takes the file's length at once instead of
  // growing, and copying what it holds, as the file is read.
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long length = std::ftell(f);
    if (length > 0) bytes.reserve(size_t(length));
    std::rewind(f);
  }
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return kHpglCannotOpen;
  return ConvertHpglBytes(bytes.data(), bytes.size(), out, progress, stats, look);
}
