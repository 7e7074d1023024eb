// A small reader of R13 and R14 DWG files for the writer's tests, written from the format's bit
// codes and record layouts alone: it shares no code with the toolkit's reader, so that a record
// the writer gets wrong is not read back wrong the same way. It finds objects through the file's
// object map and decodes an object into named fields; handles are given as what they lead to
// ("LAYER 0", "SEQEND #3A", "null").
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace dwg_bits {

// A field's value: numbers (one, or the coordinates of points one after another) or a text.
struct Value {
  std::vector<double> n;
  std::string s;
  bool is_text = false;
  static Value numbers(std::initializer_list<double> v) {
    Value x;
    x.n = v;
    return x;
  }
  static Value numbers(std::vector<double> v) {
    Value x;
    x.n = std::move(v);
    return x;
  }
  static Value text(std::string s) {
    Value x;
    x.s = std::move(s);
    x.is_text = true;
    return x;
  }
  std::string str() const {
    if (is_text) return "\"" + s + "\"";
    std::string out;
    for (double d : n) {
      char b[32];
      std::snprintf(b, sizeof b, "%s%.17g", out.empty() ? "" : " ", d);
      out += b;
    }
    return out;
  }
  bool operator==(const Value& o) const {
    if (is_text != o.is_text) return false;
    // An expected handle of "KIND #*" stands for any handle of that kind.
    if (is_text && o.s.size() > 2 && o.s.compare(o.s.size() - 2, 2, "#*") == 0)
      return s.compare(0, o.s.size() - 1, o.s, 0, o.s.size() - 1) == 0;
    if (is_text) return s == o.s;
    if (n.size() != o.n.size()) return false;
    for (size_t i = 0; i < n.size(); ++i)
      if (std::fabs(n[i] - o.n[i]) > 1e-12 * (1 + std::fabs(o.n[i]))) return false;
    return true;
  }
};

using Fields = std::vector<std::pair<std::string, Value>>;

// Field by field, in order: the first name that differs ends the comparison (everything after a
// misplaced field is misread).
inline void expect_fields(const Fields& got, const Fields& want) {
  size_t i = 0;
  for (; i < got.size() && i < want.size(); ++i) {
    if (got[i].first != want[i].first) {
      ADD_FAILURE() << "field " << i << ": decoded \"" << got[i].first << "\", expected \""
                    << want[i].first << "\"";
      return;
    }
    EXPECT_TRUE(got[i].second == want[i].second)
        << got[i].first << ": written " << got[i].second.str() << ", expected "
        << want[i].second.str();
  }
  if (got.size() != want.size()) {
    std::string rest;
    for (size_t k = i; k < got.size(); ++k) rest += " " + got[k].first;
    for (size_t k = i; k < want.size(); ++k) rest += " " + want[k].first;
    ADD_FAILURE() << "decoded " << got.size() << " fields, expected " << want.size()
                  << "; unmatched:" << rest;
  }
}

// Bits, most significant first, over one object's data; reading past its end sets `over` and
// gives zeros.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t bytes) : data_(data), bits_(bytes * 8) {}
  size_t pos() const { return pos_; }
  void seek(size_t bit) { pos_ = bit; }
  bool over() const { return over_; }

  unsigned bit() {
    if (pos_ >= bits_) {
      over_ = true;
      return 0;
    }
    unsigned b = (data_[pos_ / 8] >> (7 - pos_ % 8)) & 1;
    ++pos_;
    return b;
  }
  unsigned bits(int n) {
    unsigned v = 0;
    for (int i = 0; i < n; ++i) v = v << 1 | bit();
    return v;
  }
  uint8_t rc() { return uint8_t(bits(8)); }
  uint16_t rs() {
    uint16_t lo = rc();
    return uint16_t(lo | rc() << 8);
  }
  uint32_t rl() {
    uint32_t lo = rs();
    return lo | uint32_t(rs()) << 16;
  }
  double rd() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(rc()) << (8 * i);
    double d;
    std::memcpy(&d, &v, 8);
    return d;
  }
  int bs() {
    switch (bits(2)) {
      case 0: return int16_t(rs());
      case 1: return rc();
      case 2: return 0;
      default: return 256;
    }
  }
  int32_t bl() {
    switch (bits(2)) {
      case 0: return int32_t(rl());
      case 1: return rc();
      case 2: return 0;
      default: over_ = true; return 0;  // not a code of this type
    }
  }
  double bd() {
    switch (bits(2)) {
      case 0: return rd();
      case 1: return 1.0;
      case 2: return 0.0;
      default: over_ = true; return 0.0;
    }
  }
  std::vector<double> bd3() { return {bd(), bd(), bd()}; }
  std::vector<double> rd2() { return {rd(), rd()}; }
  std::string tv() {
    int n = bs();
    std::string s;
    for (int i = 0; i < n && !over_; ++i) s += char(rc());
    return s;
  }
  // A handle reference: its code and the handle it gives, relative codes resolved against the
  // object's own handle.
  uint64_t h(uint64_t own, int* code_out = nullptr) {
    unsigned code = bits(4), count = bits(4);
    uint64_t v = 0;
    for (unsigned i = 0; i < count; ++i) v = v << 8 | rc();
    if (code_out) *code_out = int(code);
    switch (code) {
      case 6: return own + 1;
      case 8: return own - 1;
      case 0xA: return own + v;
      case 0xC: return own - v;
      default: return v;
    }
  }

 private:
  const uint8_t* data_;
  size_t bits_;
  size_t pos_ = 0;
  bool over_ = false;
};

// One decoded object.
struct Record {
  std::string error;  // empty when the object decoded to its end
  int type = 0;
  uint64_t handle = 0;
  Fields fields;
};

class DwgFile {
 public:
  // version: 5 for R13, 6 for R14.
  DwgFile(std::vector<uint8_t> bytes, int version) : b_(std::move(bytes)), version_(version) {
    read_object_map();
  }
  const std::string& error() const { return error_; }
  const std::map<uint64_t, size_t>& offsets() const { return offsets_; }

  // The object's data: a reader over it and the bit at which its handles begin.
  bool open(uint64_t handle, std::vector<uint8_t>* data) const {
    auto it = offsets_.find(handle);
    if (it == offsets_.end()) return false;
    size_t at = it->second, size = 0;
    for (int shift = 0; at + 2 <= b_.size(); shift += 15) {
      unsigned w = b_[at] | b_[at + 1] << 8;
      at += 2;
      size |= size_t(w & 0x7FFF) << shift;
      if (!(w & 0x8000)) break;
    }
    if (at + size > b_.size()) return false;
    data->assign(b_.begin() + long(at), b_.begin() + long(at + size));
    return true;
  }

  // The object's type number; -1 when it is not in the file.
  int type_of(uint64_t handle) const {
    std::vector<uint8_t> data;
    if (!open(handle, &data)) return -1;
    BitReader r(data.data(), data.size());
    return r.bs();
  }

  // The type number of an object and, for a table record or a named object, its name.
  std::string describe(uint64_t handle) const {
    if (handle == 0) return "null";
    std::vector<uint8_t> data;
    if (!open(handle, &data)) return "missing";
    BitReader r(data.data(), data.size());
    int type = r.bs();
    char hex[24];
    std::snprintf(hex, sizeof hex, " #%llX", static_cast<unsigned long long>(handle));
    const char* name = type_name(type);
    if (!is_named(type)) return std::string(name) + hex;
    r.h(handle);
    skip_eed(r, handle);
    r.rl();  // the data's size in bits
    r.bl();  // reactors
    return std::string(name) + " " + r.tv();
  }

  // A non-entity object in its three parts: the type, the bits of its data (the reactor count
  // and the object's own fields, up to where its size in bits says its handles begin), and its
  // handle references resolved to handles (owner, reactors, extension dictionary and the
  // object's own, in file order). error names what does not hold together.
  struct Object {
    std::string error;
    int type = 0;
    std::string data_bits;  // '0' and '1'
    std::vector<uint64_t> handles;
  };
  Object object(uint64_t handle) const;
  // The classes of the file by number: their DXF names.
  std::map<int, std::string> classes() const;

  // An entity record decoded into fields: common entity data, body, then handles. A class
  // entity is decoded as the named class (LWPOLYLINE or HATCH).
  Record entity(uint64_t handle, const std::string& class_name = "LWPOLYLINE") const;

  static const char* type_name(int type) {
    static const std::map<int, const char*> names = {
        {1, "TEXT"},         {2, "ATTRIB"},        {3, "ATTDEF"},           {4, "BLOCK"},
        {5, "ENDBLK"},       {6, "SEQEND"},        {7, "INSERT"},           {8, "MINSERT"},
        {10, "VERTEX_2D"},   {11, "VERTEX_3D"},    {12, "VERTEX_MESH"},     {13, "VERTEX_PFACE"},
        {14, "VERTEX_PFACE_FACE"}, {15, "POLYLINE_2D"}, {16, "POLYLINE_3D"}, {17, "ARC"},
        {18, "CIRCLE"},      {19, "LINE"},         {20, "DIMENSION_ORDINATE"},
        {21, "DIMENSION_LINEAR"}, {22, "DIMENSION_ALIGNED"}, {23, "DIMENSION_ANG3PT"},
        {24, "DIMENSION_ANG2LN"}, {25, "DIMENSION_RADIUS"}, {26, "DIMENSION_DIAMETER"},
        {27, "POINT"},       {28, "3DFACE"},       {29, "POLYLINE_PFACE"},  {30, "POLYLINE_MESH"},
        {31, "SOLID"},       {32, "TRACE"},        {33, "SHAPE"},           {34, "VIEWPORT"},
        {35, "ELLIPSE"},     {36, "SPLINE"},       {37, "REGION"},          {38, "3DSOLID"},
        {39, "BODY"},        {40, "RAY"},          {41, "XLINE"},           {42, "DICTIONARY"},
        {44, "MTEXT"},       {45, "LEADER"},       {46, "TOLERANCE"},       {47, "MLINE"},
        {48, "BLOCK_CONTROL"}, {49, "BLOCK_HEADER"}, {50, "LAYER_CONTROL"}, {51, "LAYER"},
        {52, "STYLE_CONTROL"}, {53, "STYLE"},      {56, "LTYPE_CONTROL"},   {57, "LTYPE"},
        {68, "DIMSTYLE_CONTROL"}, {69, "DIMSTYLE"}, {72, "GROUP"},          {73, "MLINESTYLE"},
        {66, "APPID_CONTROL"}, {67, "APPID"},     {70, "VP_ENT_HDR_CONTROL"}, {71, "VP_ENT_HDR"}};
    auto it = names.find(type);
    return it == names.end() ? "CLASS" : it->second;
  }
  static bool is_named(int type) {
    return type == 49 || type == 51 || type == 53 || type == 57 || type == 67 || type == 69 ||
           type == 73;
  }

  void eed_fields(BitReader& r, uint64_t own, Fields* f) const;
  static void skip_eed(BitReader& r, uint64_t own) {
    for (int size; (size = r.bs()) != 0 && !r.over();) {
      r.h(own);
      for (int i = 0; i < size; ++i) r.rc();
    }
  }

 private:
  bool section(int number, size_t* at, size_t* size) const {
    auto le32 = [&](size_t p) {
      return uint32_t(b_[p] | b_[p + 1] << 8 | b_[p + 2] << 16 | uint32_t(b_[p + 3]) << 24);
    };
    if (b_.size() < 0x19) return false;
    uint32_t records = le32(0x15);
    for (uint32_t i = 0; i < records && 0x19 + 9 * (i + 1) <= b_.size(); ++i) {
      size_t rec = 0x19 + 9 * i;
      if (b_[rec] == number) {
        *at = le32(rec + 1);
        *size = le32(rec + 5);
        return *at + *size <= b_.size();
      }
    }
    return false;
  }

  void read_object_map() {
    if (b_.size() < 0x19 + 9) {
      error_ = "short file";
      return;
    }
    auto le32 = [&](size_t at) {
      return uint32_t(b_[at] | b_[at + 1] << 8 | b_[at + 2] << 16 | uint32_t(b_[at + 3]) << 24);
    };
    uint32_t records = le32(0x15);
    size_t map_at = 0, map_size = 0;
    for (uint32_t i = 0; i < records && 0x19 + 9 * (i + 1) <= b_.size(); ++i) {
      size_t rec = 0x19 + 9 * i;
      if (b_[rec] == 2) {
        map_at = le32(rec + 1);
        map_size = le32(rec + 5);
      }
    }
    if (!map_at || map_at + map_size > b_.size()) {
      error_ = "no object map";
      return;
    }
    // Sections of at most 2,032 bytes: a big-endian size that counts itself, pairs of modular
    // chars (handle step, signed offset step, both from 0 in each section), a CRC.
    size_t at = map_at;
    while (at + 2 <= map_at + map_size) {
      size_t size = size_t(b_[at]) << 8 | b_[at + 1];
      if (size <= 2) break;
      size_t end = at + size, p = at + 2;
      uint64_t handle = 0;
      int64_t offset = 0;
      while (p < end && end <= b_.size()) {
        handle += mc(&p, false);
        offset += mc(&p, true);
        offsets_[handle] = size_t(offset);
      }
      at = end + 2;
    }
  }
  int64_t mc(size_t* p, bool is_signed) const {
    int64_t v = 0;
    for (int shift = 0; *p < b_.size(); shift += 7) {
      uint8_t c = b_[(*p)++];
      if (c & 0x80) {
        v |= int64_t(c & 0x7F) << shift;
        continue;
      }
      if (is_signed) {
        v |= int64_t(c & 0x3F) << shift;
        return (c & 0x40) ? -v : v;
      }
      return v | int64_t(c & 0x7F) << shift;
    }
    return v;
  }

  std::vector<uint8_t> b_;
  int version_;
  std::string error_;
  std::map<uint64_t, size_t> offsets_;
  mutable std::set<int> entity_classes_;  // filled by classes()

 public:
  // Whether objects of the type are entities (classes() must have run for class numbers).
  bool is_entity(int type) const {
    return (type >= 1 && type <= 41) || (type >= 44 && type <= 47) || type == 498 ||
           entity_classes_.count(type);
  }
};

}  // namespace dwg_bits
