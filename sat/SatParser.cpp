// The SAT parser: header, records, references between records and subtypes.
#include "sat/SatParser.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>

#include "sat/AcisEntity.h"
#include "sat/AcisGeometry.h"
#include "sat/AcisTopology.h"
#include "sat/Geometry.h"

namespace {

// Every word and string the parser returns lives here until the next one is read.
char g_token[kSatTokenSize];

// Takes the int that get and peek return: their -1 at the end of the text is not a blank, so loops
// that skip blanks stop there.
bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool isDigit(int c) { return c >= '0' && c <= '9'; }

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The two lists choose the reader in parseSubtype. A name in neither list gets no object but still
// uses up a number in the subtype table.
const char* const kIntcurveSubtypes[] = {
    "bldcur",  "blndsprngcur", "exactcur",      "exppc",    "lawintcur",     "offintcur",
    "offsetintcur", "offsurfintcur", "parcur", "projcur", "subsetintcur", "surfcur",
    "surfintcur"};
const char* const kSplineSubtypes[] = {"exactsur", "netsur",  "offsur",  "pipesur",
                                       "rbblnsur", "rotsur",  "skinsur", "sumsur",
                                       "sweepsur", "vertexblendsur"};

template <size_t N>
bool inList(const char* word, const char* const (&list)[N]) {
  for (const char* name : list)
    if (is(word, name)) return true;
  return false;
}

}  // namespace

// ---- subtype table ----

SatSubtypeTable::SatSubtypeTable(int32_t capacity) : entries_(size_t(capacity < 5 ? 20 : capacity)) {}

// The table owns its objects; pointers obtained through lookup are borrowed and die with it.
SatSubtypeTable::~SatSubtypeTable() {
  for (SatSubtype* s : entries_) delete s;
}

// Hands out the number before the object exists, so the entry stays null until set fills it. A
// full table grows by half plus one, for example from 20 entries to 31; callers hold the index,
// which survives the move.
int32_t SatSubtypeTable::reserve() {
  if (size_t(count_) >= entries_.size()) entries_.resize(entries_.size() + entries_.size() / 2 + 1);
  return count_++;
}

// Takes ownership in every case: an object with an index outside the table is deleted at once, and
// one already in the slot is deleted before being replaced.
void SatSubtypeTable::set(int32_t i, SatSubtype* object) {
  if (i < 0 || size_t(i) >= entries_.size()) {
    delete object;
    return;
  }
  delete entries_[size_t(i)];
  entries_[size_t(i)] = object;
}

// Bounded by the numbers handed out, not by the capacity.
SatSubtype* SatSubtypeTable::lookup(int32_t i) const {
  return i >= 0 && i < count_ ? entries_[size_t(i)] : nullptr;
}

// ---- parser ----

satParser::satParser(std::streambuf* buffer) : in_(buffer), failed_(buffer == nullptr), subtypes_(200) {}

// Only owned_ deletes records; records_ and bodies_ merely point at them. The subtype table is a
// member and goes after this body has run, so subtypes are still alive while the records are
// deleted.
satParser::~satParser() {
  for (acis_Entity* record : owned_) delete record;
}

// The end of the text is sticky: once failed_ is set, this and peek return -1 without touching the
// buffer again.
int satParser::get() {
  if (failed_) return -1;
  int c = in_->sbumpc();
  if (c == std::char_traits<char>::eof()) {
    failed_ = true;
    return -1;
  }
  return static_cast<unsigned char>(c);
}

// Looking at the end of the text also sets failed_, which readString has to undo for a last word.
int satParser::peek() {
  if (failed_) return -1;
  int c = in_->sgetc();
  if (c == std::char_traits<char>::eof()) {
    failed_ = true;
    return -1;
  }
  return static_cast<unsigned char>(c);
}

void satParser::skipBlanks() {
  while (!failed_) {
    int c = peek();
    if (c < 0 || !isBlank(c)) return;
    in_->sbumpc();
  }
}

int satParser::nextNonBlank() {
  skipBlanks();
  return get();
}

// The text of one number at the read position, as formatted extraction takes it: a sign,
// digits, and for a double a fraction and an exponent. False when no digit stands there or the
// text outgrows the buffer (it is then read to its end). A number that cannot be read leaves the
// stream usable: the record's reader goes on, and the missing "#" brings the parser back in step
// at the next record. Only the end of the text ends the stream.
bool satParser::readNumberText(char* out, int32_t size, bool fractional) {
  int32_t n = 0;
  bool digits = false, overlong = false;
  int c = peek();
  auto take = [&]() {
    if (n < size - 1)
      out[n++] = static_cast<char>(c);
    else
      overlong = true;
    // Consumed even when it no longer fits, so an overlong number is passed completely and the
    // next read starts behind it.
    in_->sbumpc();
    // Asks the buffer directly instead of calling peek, so a number that is the very last thing in
    // the text does not set failed_.
    c = in_->sgetc() == std::char_traits<char>::eof() ? -1 : in_->sgetc();
  };
  auto takeDigits = [&]() {
    while (isDigit(c)) {
      digits = true;
      take();
    }
  };
  if (c == '+' || c == '-') take();
  takeDigits();
  if (fractional) {
    if (c == '.') {
      take();
      takeDigits();
    }
    // An exponent counts only after a digit. In integer mode this whole part is skipped: "1.5"
    // yields 1 and leaves ".5" in the stream.
    if (digits && (c == 'e' || c == 'E')) {
      take();
      if (c == '+' || c == '-') take();
      while (isDigit(c)) take();
    }
  }
  out[n] = 0;
  return digits && !overlong;
}

// On failure value keeps what it held, so callers can preset a default. Digits beyond the range of
// long long make strtoll return its limit, which the range check then rejects.
bool satParser::readInt(int32_t& value) {
  skipBlanks();
  char text[24];
  if (failed_ || !readNumberText(text, sizeof text, false)) return false;
  long long v = std::strtoll(text, nullptr, 10);
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    return false;
  value = static_cast<int32_t>(v);
  return true;
}

bool satParser::readDouble(double& value) {
  skipBlanks();
  char text[80];
  if (failed_ || !readNumberText(text, sizeof text, true)) return false;
  double v = std::strtod(text, nullptr);
  // A text such as "1e999" overflows to infinity and is refused here; value is then left as it
  // was.
  if (!std::isfinite(v)) return false;
  value = v;
  return true;
}

// Stops at the first failure, with the values before it already overwritten.
bool satParser::readDoubles(double* values, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (!readDouble(values[i])) return false;
  return true;
}

// With n below 1 this reads a word up to the next blank; otherwise it takes n characters, blanks
// among them, after skipping those in front. Text beyond the token buffer is consumed but dropped,
// so the stream stays in step.
bool satParser::readString(char*& text, int32_t n) {
  text = g_token;
  g_token[0] = 0;
  skipBlanks();
  int32_t kept = 0;
  if (n < 1) {
    for (int c = peek(); c >= 0 && !isBlank(c); c = peek()) {
      if (kept < kSatTokenSize - 1) g_token[kept++] = static_cast<char>(c);
      in_->sbumpc();
    }
  } else {
    for (int32_t i = 0; i < n; ++i) {
      int c = get();
      if (c < 0) break;
      if (kept < kSatTokenSize - 1) g_token[kept++] = static_cast<char>(c);
    }
  }
  g_token[kept] = 0;
  // A word that ends the text is still a word.
  if (failed_ && kept > 0 && in_->sgetc() == std::char_traits<char>::eof() && n < 1) {
    // The peek that found the end behind the word set failed_. Clearing it lets this word count as
    // read; the next read meets the end again and sets it anew.
    failed_ = false;
    return true;
  }
  return good();
}

// For "@4 body" the length 4 is read first, then the blank is skipped and four characters are
// taken. Where no length can be read, the text is taken as a plain word.
bool satParser::readCountedString(char*& text) {
  skipBlanks();
  // Later writers put "@" before the length.
  if (peek() == '@') in_->sbumpc();
  int32_t length = 0;
  if (!readInt(length)) return readString(text, 0);
  // An empty string (real headers write the date that way) reads nothing further.
  if (length < 1) {
    text = g_token;
    g_token[0] = 0;
    return good();
  }
  return readString(text, length);
}

// Splits a token into a mark and its content: "$12" gives '$' and 12, "$-1" gives '$' and -1, and
// "body" gives a blank mark and the word. With a mark but no readable number, number is left
// unchanged and the result is still true, so callers should preset it.
bool satParser::readReference(char& mark, int32_t& number, char*& word) {
  skipBlanks();
  int c = peek();
  if (c < 0) return false;
  if (c == '-' || c == '$') {
    in_->sbumpc();
    mark = static_cast<char>(c);
    char text[24];
    if (readNumberText(text, sizeof text, false)) {
      long long v = std::strtoll(text, nullptr, 10);
      // A number beyond the range names no record.
      number = v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()
                   ? static_cast<int32_t>(v)
                   : -1;
    }
    return true;
  }
  mark = ' ';
  int32_t kept = 0;
  while (c >= 0 && !isBlank(c)) {
    if (kept < kSatTokenSize - 1) g_token[kept++] = static_cast<char>(c);
    in_->sbumpc();
    c = peek();
  }
  g_token[kept] = 0;
  word = g_token;
  if (c >= 0) in_->sbumpc();  // the blank after the word
  return kept > 0;
}

acis_Entity* satParser::recordAt(int32_t n) const {
  if (n < 0) return nullptr;
  auto it = records_.find(n);
  return it == records_.end() ? nullptr : it->second;
}

// A record may refer to one that comes later in the text, so the link is noted here and made in
// resolveReferences. A negative number means no reference and is dropped.
void satParser::addFixup(int32_t n, acis_Entity* holder, int32_t code) {
  if (n < 0 || !holder) return;
  fixups_.push_back(Fixup{n, holder, code});
}

// Bounds the recursion that nested blocks in the text can cause. Beyond the limit failed_ is set,
// so all further reads fail and the levels above unwind. leaveNested belongs only after a true
// result.
bool satParser::enterNested() {
  if (nesting_ >= kSatMaxNesting) {
    failed_ = true;
    return false;
  }
  ++nesting_;
  return true;
}

// Expects the opening brace to be consumed already. The object returned belongs to the subtype
// table, and after a "ref" several holders may share it.
SatSubtype* satParser::parseSubtype() {
  if (!enterNested()) return nullptr;
  SatSubtype* result = nullptr;
  char* word = nullptr;
  if (readWord(word)) {
    if (is(word, "ref")) {
      int32_t n = -1;
      if (readInt(n)) {
        result = subtypes_.lookup(n);
        skipSubtype();
      }
    } else {
      // Reserved before the content is read, so an outer block gets a lower number than the blocks
      // inside it: the outer one 0, the first nested one 1. Later "ref" numbers depend on this
      // order.
      int32_t slot = subtypes_.reserve();
      if (inList(word, kIntcurveSubtypes)) {
        result = acis_int_cur::read(*this, word);
      } else if (inList(word, kSplineSubtypes)) {
        result = acis_spl_sur::read(*this, word);
      }
      subtypes_.set(slot, result);
      // Moves on to the closing brace wherever the reader stopped, unless the record's "#" has
      // been consumed; skipping then would run into the next record.
      if (!hashSeen_) skipSubtype();
    }
  }
  leaveNested();
  return result;
}

bool satParser::skipSubtype() {
  char* word = nullptr;
  // The second condition still handles a word that came with a failed read; an empty word ends the
  // loop.
  while (readWord(word) || word[0]) {
    if (word[0] == '}') return true;
    if (word[0] == '#') {
      // The record ended inside the block: the block was never closed.
      hashSeen_ = true;
      terminated_ = true;
      return false;
    }
    if (word[0] == '{') {
      // Nested blocks are parsed, not just passed over, so that they take their numbers in the
      // subtype table.
      parseSubtype();
      if (hashSeen_) return false;
    }
    if (failed_) break;
  }
  return false;
}

// Reads an embedded curve only to move the stream past it; the object is deleted at once. For a
// kind not listed nothing beyond the name is consumed.
void satParser::restoreCurve() {
  char* word = nullptr;
  if (!readWord(word) || !enterNested()) return;
  acis_Entity* dropped = nullptr;
  if (is(word, "straight"))
    dropped = new acis_Straight(*this, false);
  else if (is(word, "ellipse"))
    dropped = new acis_Ellipse(*this, false);
  else if (is(word, "intcurve"))
    dropped = new acis_Intcurve(*this, false);
  delete dropped;
  leaveNested();
}

// Works as restoreCurve does, with the surface kinds.
void satParser::restoreSurface() {
  char* word = nullptr;
  if (!readWord(word) || !enterNested()) return;
  acis_Entity* dropped = nullptr;
  if (is(word, "cone"))
    dropped = new acis_Cone(*this, false);
  else if (is(word, "plane"))
    dropped = new acis_Plane(*this, false);
  else if (is(word, "sphere"))
    dropped = new acis_Sphere(*this, false);
  else if (is(word, "spline"))
    dropped = new acis_Spline(*this, false);
  else if (is(word, "torus"))
    dropped = new acis_Torus(*this, false);
  delete dropped;
  leaveNested();
}

void satParser::restoreLaw() {
  if (!enterNested()) return;
  readLaw(*this);
  leaveNested();
}

// Unlike restoreCurve and restoreSurface, no kind word is read first.
void satParser::restorePcurve() {
  if (!enterNested()) return;
  delete new acis_Pcurve(*this, false);
  leaveNested();
}

bool satParser::skipToEndOfEntity() {
  // Tells readRecord not to look for a "#" of its own afterwards.
  terminated_ = true;
  // The "#" of this record is already behind the read position; searching on would swallow the
  // following record.
  if (hashSeen_) return true;
  for (;;) {
    int c = nextNonBlank();
    if (c < 0) break;
    if (c == '#') {
      hashSeen_ = true;
      return true;
    }
    if (c == '{') {
      // Blocks in a skipped record still have to be numbered, or every later "ref" would point at
      // the wrong subtype.
      parseSubtype();
      if (hashSeen_) return true;
    }
  }
  std::cerr << "*** ERROR: " << "Unexpected EOF in satParser::skipToEndOfEntity" << std::endl;
  return false;
}

// The result is that of the skipping, so a bad record does not end the parse; only running out of
// text does.
bool satParser::syntaxError(const char* text) {
  std::cerr << "*** ERROR: " << "Syntax error at sequence number " << currentRecord_ << ": "
            << text << std::endl;
  return skipToEndOfEntity();
}

int32_t satParser::readHeader() {
  if (failed_) return kSatUnreadable;
  int32_t unused = 0;
  readInt(version_);
  readInt(recordCount_);
  readInt(unused);
  readInt(unused);
  // Tested before the state of the stream, so a text with an unknown version is reported as
  // unsupported even if it also ends early.
  if (!versionRead(version_)) return kSatUnsupported;
  if (!good()) return kSatPrematureEnd;
  // Below version 200 the header is just the four integers. From 200 on, three counted strings and
  // three numbers follow and must be consumed for the first record to be found.
  if (version_ >= 200) {
    char* text = nullptr;
    for (int i = 0; i < 3; ++i)
      if (!readCountedString(text)) return kSatPrematureEnd;
    double ignored[3];
    if (!readDoubles(ignored, 3)) return kSatPrematureEnd;
  }
  return kSatParsed;
}

// If two records carry the same number the later one takes over the entry in records_, while
// owned_ keeps both, so each is deleted exactly once. A record with a negative number is owned but
// cannot be referred to.
void satParser::storeRecord(acis_Entity* record, bool isBody) {
  owned_.push_back(record);
  ++recordsMade_;
  if (currentRecord_ >= 0) records_[currentRecord_] = record;
  if (isBody) {
    ++bodyCount_;
    bodies_.push_back(static_cast<acis_Body*>(record));
  }
}

// False ends the loop in parse, be it for an end marker, the record limit or the end of the text.
bool satParser::readRecord() {
  terminated_ = false;
  hashSeen_ = false;
  if (recordsMade_ >= kSatMaxRecords) return false;
  char mark = ' ';
  int32_t number = 0;
  char* word = nullptr;
  if (!readReference(mark, number, word)) return false;
  if (mark == '-') {
    // An explicit number overrides the running count: after "-12" the record is number 12, and an
    // unnumbered one behind it becomes 13.
    currentRecord_ = number;
    if (!readReference(mark, number, word)) return false;
  }
  if (mark != ' ') return syntaxError("Bad tag");
  if (is(word, "End-of-ACIS-data") || is(word, "Begin-of-ACIS-History-Data")) return false;
  // The name is copied: reading the record reuses the token buffer.
  char name[kSatTokenSize];
  std::memcpy(name, word, std::strlen(word) + 1);
  // The makers are tried in turn until one returns a record. A name that none of them takes is
  // skipped as a whole.
  acis_Entity* record = makeTopologyRecord(*this, name);
  if (!record) record = makeGeometryRecord(*this, name);
  if (!record) record = makeAttribute(*this, name);
  bool result;
  if (record) {
    // Stored before the "#" is checked, so a record with unexpected trailing text is kept.
    storeRecord(record, dynamic_cast<acis_Body*>(record) != nullptr);
    if (!terminated_) {
      int c = nextNonBlank();
      result = c == '#' ? true : syntaxError("Expected '#'");
    } else {
      result = hashSeen_ || good();
    }
  } else {
    result = skipToEndOfEntity();
  }
  // Advances for skipped records as well, so the numbers of those that follow still match the
  // references to them. The test prevents integer overflow.
  if (currentRecord_ < std::numeric_limits<int32_t>::max()) ++currentRecord_;
  return result;
}

// Must run after the last record is read. A reference to a number that was never stored leaves the
// holder's field untouched.
void satParser::resolveReferences() {
  for (const Fixup& f : fixups_)
    if (acis_Entity* target = recordAt(f.number)) f.holder->setPointerField(f.code, target);
  fixups_.clear();
}

int32_t satParser::parseHeader() { return readHeader(); }

int32_t satParser::parse() {
  int32_t result = readHeader();
  // Set on the class c_Point, not on this parser, so it stays in force after the parse.
  c_Point::setTolerance(0.007);
  if (result == kSatParsed)
    while (readRecord()) {
    }
  resolveReferences();
  // A text that breaks off after its header still counts as parsed if at least one body was read;
  // a failed header keeps its own code.
  if (result == kSatParsed && bodyCount_ == 0) return kSatNoBody;
  return result;
}

// Restarts the walk. The cursor belongs to the parser, so two walks over the bodies cannot be
// interleaved.
acis_Body* satParser::firstBody() {
  cursor_ = 0;
  return nextBody();
}

acis_Body* satParser::nextBody() {
  if (cursor_ >= bodies_.size()) return nullptr;
  // With three bodies the indices are 2, 1, 0, after which the cursor stands at 3 and the check
  // above returns null.
  return bodies_[bodies_.size() - 1 - cursor_++];
}
