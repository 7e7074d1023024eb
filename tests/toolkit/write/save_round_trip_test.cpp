// Every drawing of the shared test data saved in every release and layout (DWG, text DXF, binary
// DXF) and opened again: the entities per kind of every space and block come back, less exactly
// those the save report counts as left out; the header variables the file holds keep their
// values; extended data keeps its bytes; the independent readers (Debian's python3-ezdxf and
// gdal-bin, run as programs) read what was written without a complaint or a repair, and count
// the features of the source. One layout per test, so that the three run side by side.
// Skipped where the test data is absent or an independent reader is not installed (after the
// checks that need none).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "tests/support/TestData.h"
#include "tests/toolkit/core/core_support.h"
#include "tests/toolkit/write/root_dictionary_cases.h"
#include "tests/toolkit/write/save_fixture.h"
#include "tests/toolkit/read/dxf_support.h"
#include "toolkit/core/blob.h"
#include "toolkit/core/class_list.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/load.h"
#include "toolkit/core/object.h"
#include "toolkit/core/proxy.h"
#include "toolkit/core/symtab.h"
#include "toolkit/read/dwg13_header_table.h"
#include "toolkit/read/readers.h"
#include "toolkit/write/save.h"

namespace {

using dxf_test::Counts;

constexpr double kPi = 3.14159265358979323846;

const char* const kReleases[8] = {"AC1002", "AC1003", "AC1004", "AC1006",
                                  "AC1009", "AC1012", "AC1014", "AC1015"};

// Kinds the writers turn into another on the way: a light polyline is a POLYLINE with its
// vertices before R14, and the 3D line of the oldest releases an ordinary LINE.
// A class entity of a later release that this toolkit does not read is kept as it was read and
// written back as a proxy entity: it counts as a proxy, whatever its class.
std::string normal_kind(const std::string& k) {
  if (k == "LWPOLYLINE") return "POLYLINE";
  if (k == "3DLINE") return "LINE";
  static const std::set<std::string> read = {"HATCH", "IMAGE", "WIPEOUT", "OLE2FRAME", "RTEXT",
                                             "ARCALIGNEDTEXT"};
  // An R14 proxy entity names no class: it comes back without a name.
  for (uint16_t kind = 1; kind <= TK_LAST_FIXED_KIND && !k.empty(); ++kind)
    if (tk_entity_kind_name(kind) && k == tk_entity_kind_name(kind)) return k;
  return read.count(k) ? k : "(proxy)";
}

Counts normalised(const Counts& c) {
  Counts out;
  for (const auto& [k, n] : c) out[normal_kind(k)] += n;
  return out;
}

bool is_space_or_layout(const TkBlockRecord* b, TkDrawing* d) {
  if (b->entities == &d->model_entities || b->entities == &d->paper_entities) return true;
  // "*P" names the further paper spaces (layouts) before R2000, "*PAPER_SPACE..." from it.
  return !tk_name_compare(b->name, "*MODEL_SPACE") ||
         (b->name[0] == '*' && (b->name[1] == 'P' || b->name[1] == 'p'));
}

// The kind an entity counts as: its DXF name, as dxf_test::count_entities names it, made normal.
// Empty for what that count leaves out (the members of a polyline or an insertion, a block's own
// BLOCK and ENDBLK).
std::string counted_kind(TkDrawing* d, const TkEntityHeader& h, const TkEntityData& data) {
  if (h.kind == TK_VERTEX || h.kind == TK_SEQEND || h.kind == TK_ATTRIB || h.kind == TK_BLOCK ||
      h.kind == TK_ENDBLK)
    return "";
  uint16_t kind = h.kind == 498 ? static_cast<uint16_t>(tk_data_get<uint32_t>(&data, 0)) : h.kind;
  return normal_kind(kind <= TK_LAST_FIXED_KIND ? tk_entity_kind_name(kind)
                                                : dxf_test::class_name_of(d, kind));
}

std::string handle_key(const TkHandle& h) { return std::string(h.bytes, h.bytes + 8); }

// The handles the save reported leaving out (its warnings 0 and 95, which name the entity or
// object), in the order it reported them.
std::vector<std::string> g_reported;
void on_warning(int16_t number, const TkHandle* handle) {
  if ((number == 0 || number == TK_ERR_DROPPED_SHAPE) && handle)
    g_reported.push_back(handle_key(*handle));
}

// The entities of the source a save reported leaving out, per kind of each space and block
// definition: what may be missing from the file written, and nothing else.
struct Dropped {
  Counts model, paper;
  Counts other_layouts;  // of the paper spaces of layouts the release has no place for
  std::map<const TkBlockRecord*, Counts> blocks;
  std::set<std::string> handles;
  int entities = 0;  // reports that name an entity of the source
  // Each entity left out by the name of its kind (a class entity's by its class, a polyface
  // mesh as "POLYLINE (polyface)"); a member of a polyline or an insertion as its kind after
  // the name of the entity it belongs to ("POLYLINE (polyface) / VERTEX"), which must have been
  // left out with it.
  std::vector<std::string> names;
};

Dropped dropped_of(TkDrawing* d, const std::vector<std::string>& reported) {
  // Where each entity of the source lies, by handle; a handle some entities share (a fault of
  // the source) names them in order.
  struct Place {
    const TkBlockRecord* block;  // null for the two spaces
    bool paper;                  // of paper space, or of the block of another layout
    std::string kind;
    std::string name;   // as Dropped::names gives it
    const bool* owner_taken;  // of the entity a member belongs to
    bool taken;
  };
  std::map<std::string, std::vector<Place>> places;
  std::vector<std::pair<std::string, size_t>> order;  // handle and place, in list order
  auto index = [&](const TkList* list, const TkBlockRecord* block, bool paper) {
    std::string owner;
    for (const TkLink* l = list_first(list); l; l = l->next) {
      TkEntityHeader h{};
      TkEntityData data;
      if (!entity_unpack(l, &h, &data, nullptr, nullptr)) continue;
      const bool member = h.kind == TK_VERTEX || h.kind == TK_SEQEND || h.kind == TK_ATTRIB;
      std::string name = h.kind <= TK_LAST_FIXED_KIND ? tk_entity_kind_name(h.kind)
                                                      : dxf_test::class_name_of(d, h.kind);
      if (h.kind == TK_POLYLINE && tk_polyline_is_polyface(&h, &data)) name += " (polyface)";
      if (block && paper && !member) name += " (another layout)";
      if (member) name = owner + " / " + name;
      else owner = name;
      places[handle_key(h.handle)].push_back(
          {block, paper, counted_kind(d, h, data), name, nullptr, false});
      order.push_back({handle_key(h.handle), places[handle_key(h.handle)].size() - 1});
    }
  };
  index(&d->model_entities, nullptr, false);
  index(&d->paper_entities, nullptr, true);
  for (const TkLink* l = list_first(&d->blocks); l; l = l->next) {
    const auto* b = static_cast<const TkBlockRecord*>(tk_link_data(l));
    if (!b->entities || b->entities == &d->model_entities || b->entities == &d->paper_entities)
      continue;
    index(b->entities, b, is_space_or_layout(b, d));
  }
  // A member's owner is the entity before it that is no member (the places stand still now).
  const bool* owner_taken = nullptr;
  for (const auto& [key, i] : order) {
    Place& p = places[key][i];
    if (p.name.find(" / ") == std::string::npos) owner_taken = &p.taken;
    else p.owner_taken = owner_taken;
  }
  Dropped out;
  for (const std::string& key : reported) {
    auto it = places.find(key);
    if (it == places.end()) continue;  // an object
    for (Place& p : it->second) {
      if (p.taken) continue;
      p.taken = true;
      ++out.entities;
      out.handles.insert(key);
      if (p.kind.empty()) break;
      if (p.block && p.paper) out.other_layouts[p.kind]++;
      else if (p.block) out.blocks[p.block][p.kind]++;
      else (p.paper ? out.paper : out.model)[p.kind]++;
      break;
    }
  }
  for (const auto& [key, i] : order) {
    const Place& p = places[key][i];
    if (p.taken)
      out.names.push_back(p.owner_taken && !*p.owner_taken ? p.name + " (its owner kept)" : p.name);
  }
  return out;
}

// Counts less those of another, kinds that come to nothing left out.
Counts less(Counts c, const Counts& minus) {
  for (const auto& [k, n] : minus)
    if ((c[k] -= n) == 0) c.erase(k);
  return c;
}

// What a drawing draws: its spaces' counts and the multiset of its block definitions' counts
// (block names may change: anonymous ones are numbered anew); with less, what it draws without
// the entities a save reported leaving out.
struct Drawn {
  Counts model, paper;
  std::multiset<Counts> blocks;
};

Drawn drawn(TkDrawing* d, const Dropped* without = nullptr) {
  Drawn r;
  r.model = normalised(dxf_test::count_entities(d, &d->model_entities));
  r.paper = normalised(dxf_test::count_entities(d, &d->paper_entities));
  if (without) {
    r.model = less(r.model, without->model);
    r.paper = less(r.paper, without->paper);
  }
  for (const TkLink* l = list_first(&d->blocks); l; l = l->next) {
    const auto* b = static_cast<const TkBlockRecord*>(tk_link_data(l));
    if (is_space_or_layout(b, d)) continue;
    Counts c = b->entities ? normalised(dxf_test::count_entities(d, b->entities)) : Counts{};
    if (without && without->blocks.count(b)) c = less(c, without->blocks.at(b));
    r.blocks.insert(c);
  }
  return r;
}

// Extended data of every entity of a list, an entity per string, application and layer named
// by their records' names, reals of a text file to 12 decimals unless exact, and binary chunks
// joined (a DXF group holds at most 127 bytes, so a
// longer chunk comes back as several). With left_out (the source's side) what a save writes of
// it: the entities it reported leaving out are not there, nor the items of an application the
// drawing has no APPID record for (the report counts those as left out).
std::multiset<std::string> xdata_of(TkDrawing* d, const TkList* list, bool exact,
                                    const std::set<std::string>* left_out = nullptr) {
  std::multiset<std::string> out;
  for (const TkLink* l = list_first(list); l; l = l->next) {
    TkEntityHeader h{};
    TkEntityData data;
    if (!entity_unpack(l, &h, &data, nullptr, nullptr) || !h.xdata) continue;
    if (left_out && left_out->count(handle_key(h.handle))) continue;
    TkBlob* r = blob_open_read(h.xdata);
    if (!r) continue;
    std::string s;
    TkXdataItem item;
    int last = 0;
    bool unnamed = false;
    while (xdata_read_item(r, &item)) {
      if (item.code != 1001 && unnamed) continue;
      if (item.code == 1001) {
        TkHandle app;
        std::memcpy(app.bytes, item.value, 8);
        std::string name = "?";
        for (const TkLink* a = list_first(&d->appids); a; a = a->next) {
          const auto* rec = static_cast<const TkAppIdRecord*>(tk_link_data(a));
          if (!std::memcmp(rec->handle.bytes, app.bytes, 8)) name = rec->name;
        }
        unnamed = left_out && name == "?";
        if (unnamed) continue;
        // Releases before R2000 keep names in upper case.
        for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
        s += "|1001:" + name;
      } else if (item.code == 1003) {
        TkHandle layer;
        std::memcpy(layer.bytes, item.value, 8);
        std::string name = "?";
        for (const TkLink* a = list_first(&d->layers); a; a = a->next) {
          const auto* rec = static_cast<const TkLayerRecord*>(tk_link_data(a));
          if (!std::memcmp(rec->handle.bytes, layer.bytes, 8)) name = rec->name;
        }
        s += "|1003:" + name;
      } else if (item.code == 1002) {
        // Kept as its brace or as 0 for "{" and 1 for "}".
        s += item.value[0] == '{' || item.value[0] == 0 ? "|1002:{" : "|1002:}";
      } else if (item.code == 1000) {
        size_t n = item.length && item.length < sizeof item.value ? item.length : sizeof item.value;
        s += "|1000:" + std::string(reinterpret_cast<const char*>(item.value),
                                    strnlen(reinterpret_cast<const char*>(item.value), n));
      } else {
        size_t n = item.code == 1004 ? item.length
                   : item.code >= 1010 && item.code <= 1013 ? 24
                   : item.code == 1070 ? 2
                   : item.code == 1071 ? 4
                   : 8;
        if (n > sizeof item.value) n = sizeof item.value;
        if (!(item.code == 1004 && last == 1004)) s += "|" + std::to_string(item.code) + ":";
        bool real = item.code == 1040 || item.code == 1041 || item.code == 1042 ||
                    (item.code >= 1010 && item.code <= 1013);
        if (real && !exact) {
          // A text file keeps a real to its decimals (16 after the point here).
          for (size_t i = 0; i + 8 <= n; i += 8) {
            double x;
            std::memcpy(&x, item.value + i, 8);
            char text[64];
            std::snprintf(text, sizeof text, "%.12f ", x);
            s += text;
          }
        } else {
          static const char hex[] = "0123456789ABCDEF";
          for (size_t i = 0; i < n; ++i)
            s += hex[item.value[i] >> 4], s += hex[item.value[i] & 15];
        }
      }
      last = item.code;
    }
    blob_close(r);
    if (!s.empty()) out.insert(s);
  }
  return out;
}

// The extended data of every entity of the spaces and of the block definitions.
std::multiset<std::string> xdata_of_drawing(TkDrawing* d, bool exact,
                                            const std::set<std::string>* left_out = nullptr) {
  std::multiset<std::string> out = xdata_of(d, &d->model_entities, exact, left_out);
  out.merge(xdata_of(d, &d->paper_entities, exact, left_out));
  for (const TkLink* l = list_first(&d->blocks); l; l = l->next) {
    const auto* b = static_cast<const TkBlockRecord*>(tk_link_data(l));
    if (is_space_or_layout(b, d) || !b->entities) continue;
    out.merge(xdata_of(d, b->entities, exact, left_out));
  }
  return out;
}

// The groups of a written DXF file, text or binary, each value as text (a binary file's numbers
// in decimal). The binary layout gives a group's code in two bytes from R13 on, in one before
// (255 and two bytes for a larger code), and its value in the size its code's type has.
struct DxfGroup {
  int code;
  std::string value;
};

std::vector<DxfGroup> dxf_groups(const std::string& path) {
  std::vector<DxfGroup> out;
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  static const char sentinel[] = "AutoCAD Binary DXF\r\n\x1a";
  if (bytes.compare(0, 22, std::string(sentinel, 22)) != 0) {
    std::istringstream lines(bytes);
    std::string code, value;
    while (std::getline(lines, code) && std::getline(lines, value)) {
      if (!value.empty() && value.back() == '\r') value.pop_back();
      out.push_back({std::atoi(code.c_str()), value});
    }
    return out;
  }
  size_t at = 22;
  // "0 SECTION" begins every file: a second zero byte says codes take two bytes.
  const bool wide = bytes.size() > 23 && bytes[23] == 0;
  auto le = [&](size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n && at + i < bytes.size(); ++i)
      v |= uint64_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    at += n;
    return v;
  };
  auto within = [](int c, int a, int b) { return c >= a && c <= b; };
  while (at < bytes.size()) {
    int code = int(int16_t(le(wide ? 2 : 1)));
    if (!wide && code == 255) code = int(int16_t(le(2)));
    if (!wide) code &= 0xFFFF;
    std::string value;
    if (within(code, 10, 59) || within(code, 110, 149) || within(code, 210, 239) ||
        within(code, 460, 469) || within(code, 1010, 1059)) {
      uint64_t bits = le(8);
      double x;
      std::memcpy(&x, &bits, 8);
      char text[40];
      std::snprintf(text, sizeof text, "%.17g", x);
      value = text;
    } else if (within(code, 60, 79) || within(code, 170, 179) || within(code, 270, 289) ||
               within(code, 370, 389) || within(code, 400, 409) || within(code, 1060, 1070)) {
      value = std::to_string(int16_t(le(2)));
    } else if (within(code, 90, 99) || within(code, 420, 429) || within(code, 440, 459) ||
               code == 1071) {
      value = std::to_string(int32_t(le(4)));
    } else if (within(code, 160, 169)) {
      value = std::to_string(int64_t(le(8)));
    } else if (within(code, 290, 299)) {
      value = std::to_string(int(le(1)));
    } else if (within(code, 310, 319) || code == 1004) {
      size_t n = size_t(le(1));
      value = bytes.substr(std::min(at, bytes.size()), n);
      at += n;
    } else {
      size_t end = bytes.find('\0', at);
      if (end == std::string::npos) end = bytes.size();
      value = bytes.substr(at, end - at);
      at = end + 1;
    }
    out.push_back({code, value});
    if (code == 0 && value == "EOF") break;
  }
  return out;
}

// Header variables a written DXF file holds: the names of its HEADER section.
std::vector<std::string> dxf_header_names(const std::string& path) {
  std::vector<std::string> names;
  for (const DxfGroup& g : dxf_groups(path)) {
    if (g.code == 0 && g.value == "ENDSEC") break;
    if (g.code == 9 && !g.value.empty() && g.value[0] == '$') names.push_back(g.value.substr(1));
  }
  return names;
}

// Variables a DXF file gives in degrees and the drawing holds in radians: the one conversion
// on the way, each way, may move the last bit or two.
bool in_degrees(const std::string& name) { return name == "ANGBASE" || name == "SNAPANG"; }

// The distance between two doubles in units in the last place of the larger (for messages).
double ulps_apart(double x, double y) {
  const double m = std::max(std::fabs(x), std::fabs(y));
  const double ulp = std::nextafter(m, INFINITY) - m;
  return std::fabs(x - y) / ulp;
}

// Values of one variable in two drawings, equal to the last place the file stores (a DXF file
// of the older layout leaves out a Z of 0, which its reader takes as the empty extents' value):
// a text file writes a real with 16 decimals, so that it comes back within half the 16th
// decimal and the rounding of reading it; DWG and binary DXF files store the double itself.
// The text of the difference, empty when they agree.
std::string compare_variable(const TkHeader* a, const TkHeader* b, const TkHeaderVarDesc* desc,
                             bool sixteen_decimals, bool three_d) {
  const void* va = hdr_value(const_cast<TkHeader*>(a), desc);
  const void* vb = hdr_value(const_cast<TkHeader*>(b), desc);
  const bool degrees = in_degrees(desc->name);
  auto close = [&](double x, double y) {
    if (x == y) return true;
    // Half the 16th decimal of what the text holds (degrees for an angle), then the rounding
    // of reading it and of the conversion of an angle, two units in the last place at most.
    const double m = std::max(std::fabs(x), std::fabs(y));
    const double ulp = std::nextafter(m, INFINITY) - m;
    double tolerance = 0;
    if (sixteen_decimals) tolerance += 0.5e-16 * (degrees ? kPi / 180 : 1);
    if (sixteen_decimals || degrees) tolerance += 2 * ulp;
    return std::fabs(x - y) <= tolerance;
  };
  std::ostringstream why;
  auto reals = [&](int n) {
    for (int i = 0; i < n; ++i) {
      double x, y;
      std::memcpy(&x, static_cast<const char*>(va) + 8 * i, 8);
      std::memcpy(&y, static_cast<const char*>(vb) + 8 * i, 8);
      if (!close(x, y))
        why << "[" << i << "] " << std::setprecision(17) << x << " / " << y << " ("
            << ulps_apart(x, y) << " ulp) ";
    }
  };
  auto integer = [&](size_t size) {
    int32_t x = 0, y = 0;
    if (size == 1) {
      x = *static_cast<const int8_t*>(va), y = *static_cast<const int8_t*>(vb);
    } else {
      int16_t p, q;
      std::memcpy(&p, va, 2);
      std::memcpy(&q, vb, 2);
      x = p, y = q;
    }
    if (x != y) why << x << " / " << y;
  };
  switch (desc->type) {
    case TK_HV_TEXT:
      if (std::strcmp(static_cast<const char*>(va), static_cast<const char*>(vb)))
        why << static_cast<const char*>(va) << " / " << static_cast<const char*>(vb);
      break;
    case TK_HV_DOUBLE:
    case TK_HV_USER_DOUBLE: reals(1); break;
    case TK_HV_POINT2: reals(2); break;
    case TK_HV_POINT3: reals(three_d ? 3 : 2); break;
    case TK_HV_BYTE: integer(1); break;
    case TK_HV_INT16:
    case TK_HV_USER_INT:
    case TK_HV_CODEPAGE: integer(2); break;
    default:
      break;  // dates and handles: the file's own forms, checked by the readers' tests
  }
  return why.str();
}

// Variables a save sets anew rather than carries: the release, the handle seed and the
// maintenance version belong to the file written.
bool set_by_the_save(const std::string& name) {
  static const std::set<std::string> names = {"ACADVER", "HANDSEED", "ACADMAINTVER"};
  return names.count(name) != 0;
}

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

bool have_ezdxf() { return std::system("/usr/bin/python3 -c 'import ezdxf' > /dev/null 2>&1") == 0; }
bool have_ogrinfo() { return std::system("command -v ogrinfo > /dev/null 2>&1") == 0; }

// ezdxf's readfile and audit of each file, one process for all: "path errors fixes messages".
std::map<std::string, std::string> ezdxf_audit(const std::vector<std::string>& files) {
  std::map<std::string, std::string> found;
  if (files.empty()) return found;
  std::string script =
      "import sys, ezdxf\n"
      "for p in sys.argv[1:]:\n"
      "    try:\n"
      "        d = ezdxf.readfile(p)\n"
      "        a = d.audit()\n"
      "        m = [e.message for e in a.errors] + [f.message for f in a.fixes]\n"
      "        print('%s\\t%d\\t%d\\t%s' % (p, len(a.errors), len(a.fixes), "
      "'; '.join(m).replace('\\n', ' ')))\n"
      "    except Exception as e:\n"
      "        print('%s\\tREAD\\t-\\t%s' % (p, str(e).replace('\\n', ' ')))\n";
  // The script goes through a file: the shell would mangle it on a command line.
  char name[] = "/tmp/vv-audit-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return found;
  if (write(fd, script.data(), script.size()) != ssize_t(script.size())) {
    close(fd);
    return found;
  }
  close(fd);
  for (size_t at = 0; at < files.size(); at += 60) {
    std::string cmd = "/usr/bin/python3 " + std::string(name);
    for (size_t i = at; i < files.size() && i < at + 60; ++i) cmd += " '" + files[i] + "'";
    std::istringstream lines(run(cmd + " 2>&1"));
    std::string line;
    while (std::getline(lines, line)) {
      size_t tab = line.find('\t');
      if (tab != std::string::npos) found[line.substr(0, tab)] = line.substr(tab + 1);
    }
  }
  unlink(name);
  return found;
}

// ogrinfo's features of a file, summed over its layers; -1 when it does not open it.
int ogr_features(const std::string& path) {
  std::string text = run("ogrinfo -ro -al -so '" + path + "' 2>&1; echo \"STATUS $?\"");
  if (text.find("STATUS 0") == std::string::npos) return -1;
  int total = 0;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind("Feature Count:", 0) == 0) total += std::atoi(line.c_str() + 14);
  return total;
}

// What the audit's tolerated repairs are checked against: a written DXF file's polylines in
// block definitions, the handles it gives, and the groups (by name) whose members are all images.
struct DxfFileFacts {
  int block_polylines = 0;
  std::set<std::string> handles;
  std::set<std::string> image_groups;
};

// A handle's hex digits in upper case without leading zeros.
std::string normal_handle(std::string h) {
  for (char& c : h) c = char(std::toupper(static_cast<unsigned char>(c)));
  size_t first = h.find_first_not_of('0');
  return first == std::string::npos ? "0" : h.substr(first);
}

DxfFileFacts dxf_facts(const std::string& path) {
  DxfFileFacts f;
  std::map<std::string, std::string> type_of;                      // handle -> record name
  std::map<std::string, std::vector<std::string>> group_members;  // GROUP handle -> members
  std::vector<std::pair<std::string, std::string>> entries;        // dictionary name -> handle
  std::string section, type, handle, entry;
  bool next_is_section = false;
  for (const DxfGroup& g : dxf_groups(path)) {
    if (g.code == 0) {
      type = g.value;
      handle.clear();
      entry.clear();
      next_is_section = type == "SECTION";
      if (type == "ENDSEC") section.clear();
      if (section == "BLOCKS" && type == "POLYLINE") ++f.block_polylines;
      continue;
    }
    if (next_is_section && g.code == 2) {
      section = g.value;
      next_is_section = false;
    }
    if ((g.code == 5 || (g.code == 105 && type == "DIMSTYLE")) && handle.empty()) {
      handle = g.value;
      f.handles.insert(normal_handle(handle));
      type_of[handle] = type;
    }
    if (type == "GROUP" && g.code == 340) group_members[handle].push_back(g.value);
    if (type == "DICTIONARY" && g.code == 3) entry = g.value;
    if (type == "DICTIONARY" && (g.code == 350 || g.code == 360) && !entry.empty())
      entries.push_back({entry, g.value});
  }
  for (const auto& [name, h] : entries) {
    auto it = group_members.find(h);
    if (it == group_members.end() || it->second.empty()) continue;
    bool images = std::all_of(it->second.begin(), it->second.end(), [&](const std::string& m) {
      return type_of.count(m) && type_of.at(m) == "IMAGE";
    });
    if (images) f.image_groups.insert(name);
  }
  return f;
}

// ezdxf's answer for a file: "errors TAB fixes TAB messages". Clean is 0 and 0, with two
// exceptions that are the reader's own or the release's, each taken only for the objects its
// reason names:
// - for a file of the older layout, ezdxf gives every POLYLINE of a block definition a SEQEND it
//   then deletes as ownerless; it does so to the R12 DXF files AutoCAD wrote as well
//   (dxf/r12_Leader.dxf of the test data). Such a SEQEND has a handle of ezdxf's own, not one
//   the file gives, and there are no more of them than polylines in the file's blocks;
// - an R13 DXF has no IMAGEDEF objects (they came with R14), so ezdxf keeps no IMAGE of it and
//   empties a group of images: the group the message names holds images only in the file.
bool audit_is_clean(const std::string& file, const std::string& answer) {
  if (answer.rfind("0\t0\t", 0) == 0) return true;
  if (answer.rfind("0\t", 0) != 0) return false;
  size_t tab = answer.find('\t', 2);
  if (tab == std::string::npos) return false;
  std::string messages = answer.substr(tab + 1);
  bool older = file.find(".AC1002.") != std::string::npos ||
               file.find(".AC1003.") != std::string::npos ||
               file.find(".AC1004.") != std::string::npos ||
               file.find(".AC1006.") != std::string::npos ||
               file.find(".AC1009.") != std::string::npos;
  bool r13 = file.find(".AC1012.") != std::string::npos;
  const DxfFileFacts facts = dxf_facts(file);
  int seqends = 0;
  size_t at = 0;
  while (at < messages.size()) {
    size_t end = messages.find("; ", at);
    if (end == std::string::npos) end = messages.size();
    std::string m = messages.substr(at, end - at);
    at = end + 2;
    const std::string deleted = "Deleted SEQEND(#";
    if (older && m.rfind(deleted, 0) == 0 &&
        m.find("with invalid owner handle #None") != std::string::npos) {
      std::string h = m.substr(deleted.size(), m.find(')') - deleted.size());
      if (!facts.handles.count(normal_handle(h)) && ++seqends <= facts.block_polylines) continue;
      return false;
    }
    const std::string removed = "Removed empty group \"";
    if (r13 && m.rfind(removed, 0) == 0) {
      size_t close = m.find('"', removed.size());
      if (close != std::string::npos &&
          facts.image_groups.count(m.substr(removed.size(), close - removed.size())))
        continue;
    }
    return false;
  }
  return true;
}

// What a save may leave out of a drawing, by the name Dropped::names gives it: the kinds a
// release has no record for, with their members; nothing else.
// - Before R13: the entities that came with it, and every class entity but the light polyline
//   (which goes out as a POLYLINE with its vertices); a viewport of a layout other than the
//   one paper space the release has ("VIEWPORT (another layout)").
// - Before R11: the viewport and the polyface mesh.
// - Before R2.5 (the oldest release): the 3D line, the 3D face and the dimension.
// A SHAPE whose file names it by what no shape file at hand gives is left out in any release;
// the report counts those apart, and they are checked against its count.
bool release_cannot_hold(int v, const std::string& name) {
  static const std::set<std::string> since_r13 = {"ELLIPSE", "SPLINE", "REGION", "3DSOLID",
                                                  "BODY", "RAY", "XLINE", "MTEXT", "LEADER",
                                                  "TOLERANCE", "MLINE"};
  static const std::set<std::string> fixed_kinds = [] {
    std::set<std::string> names;
    for (uint16_t k = 1; k <= TK_LAST_FIXED_KIND; ++k)
      if (*tk_entity_kind_name(k)) names.insert(tk_entity_kind_name(k));
    names.insert("POLYLINE (polyface)");
    return names;
  }();
  if (name.find("(its owner kept)") != std::string::npos) return false;
  std::string kind = name.substr(0, name.find(" / "));  // a member goes with its owner
  const std::string elsewhere = " (another layout)";
  const bool other_layout = kind.size() > elsewhere.size() &&
                            kind.compare(kind.size() - elsewhere.size(), elsewhere.size(), elsewhere) == 0;
  if (other_layout) kind.resize(kind.size() - elsewhere.size());
  if (v >= TK_VERSION_AC1012) return false;
  if (since_r13.count(kind)) return true;
  if (!fixed_kinds.count(kind)) return kind != "LWPOLYLINE";  // a class entity
  if (kind == "VIEWPORT" && other_layout) return true;
  if (v < TK_VERSION_AC1009 && (kind == "VIEWPORT" || kind == "POLYLINE (polyface)")) return true;
  return v == TK_VERSION_AC1002 && (kind == "3DLINE" || kind == "3DFACE" || kind == "DIMENSION");
}

class SaveRoundTrip : public write_test::SaveFixtureOf<::testing::TestWithParam<uint8_t>> {
 protected:
  void SetUp() override { write_test::start_toolkit_in_folder("vv-roundtrip", &dir); }
};

using write_test::layout_name;

TEST_P(SaveRoundTrip, EveryDrawingInEveryRelease) {
  const uint8_t kind = GetParam();
  std::vector<std::string> files = vvtest::TestDataDrawings();
  if (files.empty()) GTEST_SKIP() << "no shared test data";
  const bool dxf = kind != TK_FILE_DWG;
  int saves = 0, left_out = 0, header_checked = 0, xdata_compared = 0;
  std::set<int> header_release_done;
  std::vector<std::string> written_dxf, kept_for_audit;
  const bool ezdxf = dxf && have_ezdxf();
  int audited = 0, clean = 0, tolerated = 0;
  struct OgrCase {
    std::string source, written;
  };
  std::vector<OgrCase> ogr_cases;
  std::map<std::string, int> left_out_kinds;
  for (const std::string& file : files) {
    std::string source = vvtest::TestDataPath(file);
    TkDrawing* src = tk_open_drawing(source.c_str(), 1, 0);
    if (!src) continue;  // the readers' own tests say why
    Drawn before = drawn(src);
    const int16_t source_version = src->version;
    const bool source_dxf = src->is_dxf;
    for (int v = 0; v < 8; ++v) {
      SCOPED_TRACE(file + " as " + kReleases[v] + " " + layout_name(kind));
      std::string base = file.substr(file.find('/') + 1);
      std::string out = dir + "/" + base + "." + kReleases[v] + (dxf ? ".dxf" : ".dwg");
      g_reported.clear();
      tk_set_warning_callback(on_warning);
      int16_t ok = tk_save_drawing(src, out.c_str(), kind, TkVersion(v), 0, 16, 0, 1);
      tk_set_warning_callback(nullptr);
      if (v == TK_VERSION_AC1015 && source_version < TK_VERSION_AC1015) {
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(tk_get_last_error(), TK_ERR_INCOMPATIBLE_SAVE);
        continue;
      }
      ASSERT_EQ(ok, 1) << tk_error_text(tk_get_last_error());
      ++saves;
      const TkSaveReport report = *tk_last_save_report();
      const Dropped dropped = dropped_of(src, g_reported);
      TkDrawing* back = tk_open_drawing(out.c_str(), 1, 0);
      ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());

      // Nothing is lost that the report does not name: every kind of each space and block
      // definition comes back as often as the source holds it, less exactly the entities of that
      // kind, space and block the save reported leaving out; and no kind comes back more often.
      // Every entity the report counts is one it named.
      EXPECT_EQ(dropped.entities, int(report.entities_dropped))
          << "entities counted as left out and entities named";
      Drawn after = drawn(back);
      const Drawn want = drawn(src, &dropped);
      for (const auto& [space, got, expected, read, left] :
           {std::make_tuple("model", &after.model, &want.model, &before.model, &dropped.model),
            std::make_tuple("paper", &after.paper, &want.paper, &before.paper, &dropped.paper)}) {
        std::set<std::string> kinds;
        for (const Counts* c : std::initializer_list<const Counts*>{got, expected, read})
          for (const auto& kv : *c) kinds.insert(kv.first);
        for (const std::string& k : kinds) {
          auto n = [&](const Counts* c) { return c->count(k) ? c->at(k) : 0; };
          EXPECT_LE(n(got), n(read)) << space << " space: " << k << " more than read";
          EXPECT_EQ(n(got), n(expected))
              << space << " space: " << k << " read " << n(read) << ", reported left out "
              << n(left) << ", read again " << n(got);
        }
      }
      EXPECT_EQ(after.blocks, want.blocks) << "block definitions differ from the source's "
                                              "less what the report names";
      // Every entity left out is of a kind the release cannot hold, by name; the SHAPEs left out
      // are those the report counts as named by nothing a shape file at hand gives.
      int shapes = 0;
      for (const std::string& name : dropped.names) {
        if (name == "SHAPE" || name == "SHAPE (another layout)") {
          ++shapes;
          continue;
        }
        EXPECT_TRUE(release_cannot_hold(v, name)) << name << " left out, which " << kReleases[v] << " holds";
      }
      EXPECT_EQ(shapes, int(report.shapes_without_number + report.shapes_without_name))
          << "SHAPEs left out, and SHAPEs no shape file at hand could name";
      left_out += int(report.entities_dropped);
      for (const Counts* c : {&dropped.model, &dropped.paper})
        for (const auto& [k, n] : *c) left_out_kinds[std::string(kReleases[v]) + " " + k] += n;
      for (const auto& [k, n] : dropped.other_layouts)
        left_out_kinds[std::string(kReleases[v]) + " " + k + " (other layouts)"] += n;
      for (const auto& [b, c] : dropped.blocks)
        for (const auto& [k, n] : c)
          left_out_kinds[std::string(kReleases[v]) + " " + k + " (blocks)"] += n;

      // Extended data, byte for byte, where the release keeps it with the entity: of every
      // entity the save did not report leaving out, less the items of applications without a
      // record (the report counts those).
      if (v >= TK_VERSION_AC1009) {
        EXPECT_EQ(xdata_of_drawing(back, kind != TK_FILE_TEXT_DXF),
                  xdata_of_drawing(src, kind != TK_FILE_TEXT_DXF, &dropped.handles));
        ++xdata_compared;
      }

      // The header variables the file holds, field by field, for the first drawing of each
      // source release saved in the same release.
      if (v == source_version && !header_release_done.count(v)) {
        header_release_done.insert(v);
        std::vector<std::string> names;
        if (dxf) {
          names = dxf_header_names(out);
          EXPECT_FALSE(names.empty()) << "no header variable found in the file";
        } else if (v >= TK_VERSION_AC1012) {
          const Dwg13HeaderItem* items = v >= 7 ? dwg13_header_r15 : dwg13_header_r13;
          size_t count = v >= 7 ? dwg13_header_r15_count : dwg13_header_r13_count;
          for (size_t i = 0; i < count; ++i)
            if (items[i].name) names.push_back(items[i].name);
        }
        for (const std::string& name : names) {
          const TkHeaderVarDesc* desc = hdr_find(name.c_str());
          if (!desc || set_by_the_save(name)) continue;
          std::string why = compare_variable(src->header, back->header, desc,
                                             kind == TK_FILE_TEXT_DXF,
                                             !dxf || v >= TK_VERSION_AC1012);
          EXPECT_TRUE(why.empty()) << "$" << name << ": " << why;
          ++header_checked;
        }
      }
      tk_close_drawing(back);
      if (dxf) written_dxf.push_back(out);
      // The independent reader's DWG driver reads R2000 only; its DXF driver text DXF only.
      if ((kind == TK_FILE_TEXT_DXF && source_dxf && v >= TK_VERSION_AC1012 &&
           file.rfind("dxf/", 0) == 0) ||
          (kind == TK_FILE_DWG && v == TK_VERSION_AC1015 && !source_dxf))
        ogr_cases.push_back({source, out});
      else
        kept_for_audit.push_back(out);
    }
    tk_close_drawing(src);
    // ezdxf reads every DXF written without an error and without a repair (one process per
    // drawing; the files it has read are removed).
    if (!written_dxf.empty() && ezdxf) {
      std::map<std::string, std::string> audit = ezdxf_audit(written_dxf);
      for (const std::string& f : written_dxf) {
        auto it = audit.find(f);
        ASSERT_NE(it, audit.end()) << f << ": no answer from ezdxf";
        bool ok = audit_is_clean(f, it->second);
        EXPECT_TRUE(ok) << f << ": errors, fixes: " << it->second;
        audited += 1;
        clean += it->second.rfind("0\t0\t", 0) == 0;
        tolerated += ok && it->second.rfind("0\t0\t", 0) != 0;
      }
    }
    for (const std::string& f : kept_for_audit) std::remove(f.c_str());
    written_dxf.clear();
    kept_for_audit.clear();
  }
  EXPECT_GT(saves, 0);
  // Every layout's files hold header variables, and every layout keeps extended data from R11.
  EXPECT_GT(header_checked, 0);
  EXPECT_GT(xdata_compared, 0);
  std::printf("%s: %d saves, %d entities left out and counted, %d header values compared, "
              "extended data compared in %d saves\n",
              layout_name(kind).c_str(), saves, left_out, header_checked, xdata_compared);
  for (const auto& [k, n] : left_out_kinds) std::printf("  left out: %s %d\n", k.c_str(), n);

  // The independent readers are part of the check: where one is missing the test says so
  // and skips, which the full test run counts as a failure.
  std::string missing;
  if (dxf) {
    if (ezdxf)
      std::printf("ezdxf: %d of %d files read with 0 errors and 0 fixes; %d with the repairs "
                  "the reader makes of its own accord\n",
                  clean, audited, tolerated);
    else
      missing += "python3-ezdxf is not installed: its audit is not run; ";
  }
  // ogrinfo counts the features of the source in what was written.
  if (!ogr_cases.empty()) {
    if (!have_ogrinfo()) {
      missing += "gdal-bin is not installed: ogrinfo is not run; ";
    } else {
      int same = 0, compared = 0;
      for (const OgrCase& c : ogr_cases) {
        SCOPED_TRACE(c.written);
        int written = ogr_features(c.written);
        EXPECT_GE(written, 0) << "ogrinfo does not open it";
        int original = ogr_features(c.source);
        if (original < 0) continue;  // the driver cannot read the source itself
        ++compared;
        // The oldest releases' 3D line, which that reader does not take, is written as a LINE.
        int lines3d = 0;
        {
          std::ifstream in(c.source, std::ios::binary);
          std::string line;
          while (std::getline(in, line)) lines3d += line == "3DLINE" || line == "3DLINE\r";
        }
        EXPECT_EQ(written, original + lines3d);
        same += written == original + lines3d;
      }
      std::printf("ogrinfo: %zu files opened, %d of %d with the source's feature count\n",
                  ogr_cases.size(), same, compared);
    }
  }
  if (!missing.empty()) GTEST_SKIP() << missing;
}

// The proxies of a drawing (entities of the classes this toolkit does not read) by handle: the
// bytes of each one's graphics, and the kinds of the primitives they draw, in order. The DXF
// reader keeps the graphics in the middle slot (when the word at 8 says so), the DWG reader last.
struct ProxyShown {
  std::string graphics;
  std::vector<uint32_t> primitives;
  bool operator==(const ProxyShown& o) const {
    return graphics == o.graphics && primitives == o.primitives;
  }
};

std::map<std::string, ProxyShown> proxies_of(TkDrawing* d) {
  std::map<std::string, ProxyShown> out;
  const uint16_t read[] = {tk_class_lwpolyline(d), tk_class_hatch(d), tk_class_image(d),
                           tk_class_wipeout(d), tk_class_ole2frame(d), tk_class_rtext(d),
                           tk_class_arcalignedtext(d)};
  for (const TkList* list : {&d->model_entities, &d->paper_entities}) {
    for (const TkLink* l = list_first(list); l; l = l->next) {
      TkEntityHeader h{};
      TkEntityData data;
      if (!entity_unpack(l, &h, &data, nullptr, nullptr) || h.kind <= TK_LAST_FIXED_KIND ||
          std::count(std::begin(read), std::end(read), h.kind))
        continue;
      bool flagged = tk_data_get<uint32_t>(&data, 8) != 0;
      TkBlob* graphics = d->is_dxf ? (flagged ? tk_data_blob(&data, 24) : nullptr)
                                   : tk_data_blob(&data, 32);
      ProxyShown shown;
      if (graphics) {
        std::vector<char> bytes(size_t(blob_stored_size(graphics)));
        TkBlob* r = blob_open_read(graphics);
        if (r && !bytes.empty()) blob_read(r, bytes.data(), bytes.size());
        if (r) blob_close(r);
        shown.graphics.assign(bytes.begin(), bytes.end());
        r = blob_open_read(graphics);
        ProxyPrimitive p{};
        if (r && xd_skip_proxy_header(r)) {
          while (xd_read_proxy_primitive(r, &p)) {
            shown.primitives.push_back(p.type);
            blob_free(p.image_data);
            p.image_data = nullptr;
            if (!blob_seek(r, p.end)) break;
          }
        }
        if (r) blob_close(r);
      }
      char hex[20];
      handle_to_hex(&h.handle, hex);
      out[hex] = shown;
    }
  }
  return out;
}

// ogrinfo's features per entity handle of a DXF file.
std::map<std::string, int> ogr_features_by_handle(const std::string& path) {
  std::map<std::string, int> out;
  std::istringstream lines(run("ogrinfo -ro -al -q '" + path + "' 2>/dev/null"));
  std::string line;
  const std::string key = "EntityHandle (String) = ";
  while (std::getline(lines, line)) {
    size_t at = line.find(key);
    if (at != std::string::npos) ++out[line.substr(at + key.size())];
  }
  return out;
}

// Entities of later releases that a DWG file of R13 to R2000 has no record for (tables,
// multileaders, lights, arc dimensions, helixes, proxies of other programs) go to the file as
// proxy entities that carry the graphics they were read with, and come back with the same
// bytes, drawing the same primitives. From R2000 on, a DXF written from such a file gives
// them back under their own type: the independent reader draws as many features of each as it
// does of the source.
using SaveRoundTripProxies = write_test::SaveFixture;

TEST_F(SaveRoundTripProxies, ProxyEntitiesKeepTheirGraphicsInEveryDwgRelease) {
  std::vector<std::string> files = vvtest::TestDataDrawings();
  if (files.empty()) GTEST_SKIP() << "no shared test data";
  const bool ogr = have_ogrinfo();
  struct Release {
    TkVersion version;
    const char* name;
  };
  const Release releases[] = {{TK_VERSION_AC1012, "AC1012"}, {TK_VERSION_AC1014, "AC1014"},
                              {TK_VERSION_AC1015, "AC1015"}};
  int drawings = 0, proxies = 0, features = 0, proxies_drawn_by_ogr = 0;
  size_t primitives = 0;
  for (const std::string& file : files) {
    std::string source = vvtest::TestDataPath(file);
    TkDrawing* src = tk_open_drawing(source.c_str(), 1, 0);
    if (!src) continue;
    const std::map<std::string, ProxyShown> before = proxies_of(src);
    if (before.empty()) {
      tk_close_drawing(src);
      continue;
    }
    ++drawings;
    std::map<std::string, int> ogr_source;
    if (ogr && src->is_dxf && file.rfind("dxf/", 0) == 0) ogr_source = ogr_features_by_handle(source);
    for (const Release& r : releases) {
      if (r.version == TK_VERSION_AC1015 && src->version < TK_VERSION_AC1015) continue;
      SCOPED_TRACE(file + " as " + r.name);
      std::string out = dir + "/proxies." + r.name + ".dwg";
      ASSERT_EQ(tk_save_drawing(src, out.c_str(), TK_FILE_DWG, r.version, 0, 16, 0, 1), 1)
          << tk_error_text(tk_get_last_error());
      EXPECT_EQ(tk_last_save_report()->entities_dropped, 0u) << "a proxy left out";
      TkDrawing* back = tk_open_drawing(out.c_str(), 1, 0);
      ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
      const std::map<std::string, ProxyShown> after = proxies_of(back);
      EXPECT_EQ(after.size(), before.size());
      for (const auto& [handle, shown] : before) {
        auto it = after.find(handle);
        ASSERT_NE(it, after.end()) << "proxy " << handle << " is missing";
        EXPECT_EQ(it->second.graphics.size(), shown.graphics.size()) << handle;
        EXPECT_TRUE(it->second == shown) << "proxy " << handle << " shows otherwise";
        proxies += 1;
        primitives += shown.primitives.size();
      }
      // The DXF written from that file, read by the independent reader.
      std::string dxf = out + ".dxf";
      if (!ogr_source.empty() && r.version == TK_VERSION_AC1015) {
        ASSERT_EQ(tk_save_drawing(back, dxf.c_str(), TK_FILE_TEXT_DXF, r.version, 0, 16, 0, 1), 1)
            << tk_error_text(tk_get_last_error());
        std::map<std::string, int> ogr_written = ogr_features_by_handle(dxf);
        for (const auto& [handle, shown] : before) {
          int want = ogr_source.count(handle) ? ogr_source.at(handle) : 0;
          int got = ogr_written.count(handle) ? ogr_written.at(handle) : 0;
          EXPECT_EQ(got, want) << "features of proxy " << handle;
          features += got;
          ++proxies_drawn_by_ogr;
        }
      }
      tk_close_drawing(back);
    }
    tk_close_drawing(src);
  }
  std::printf("%d drawings with proxies; %d proxies came back alike, drawing %zu primitives; "
              "ogrinfo drew %d features of them as of the source\n",
              drawings, proxies, primitives, features);
  EXPECT_GT(drawings, 0);
  EXPECT_GT(primitives, 0u);
  // Equal counts of nothing show nothing: where the independent reader was asked, it drew some.
  if (!ogr) GTEST_SKIP() << "gdal-bin is not installed: ogrinfo is not run";
  EXPECT_GT(proxies_drawn_by_ogr, 0) << "no proxy was given to ogrinfo";
  EXPECT_GT(features, 0) << "ogrinfo drew no feature of any proxy";
}

// The records of a text DXF file's OBJECTS section by handle: the record's name and its groups
// after the handle, one "code value" line each.
struct DxfObject {
  std::string name;
  std::vector<std::string> groups;
};

std::map<std::string, DxfObject> dxf_objects(const std::string& path) {
  std::map<std::string, DxfObject> out;
  std::ifstream in(path, std::ios::binary);
  std::string code, value, handle;
  bool objects = false, section = false;
  DxfObject current;
  auto trim = [](std::string& t) {
    while (!t.empty() && (t.back() == '\r' || t.back() == ' ')) t.pop_back();
    size_t first = t.find_first_not_of(' ');
    t.erase(0, first == std::string::npos ? t.size() : first);
  };
  while (std::getline(in, code) && std::getline(in, value)) {
    trim(code);
    trim(value);
    int c = std::atoi(code.c_str());
    if (c == 0) {
      if (objects && !handle.empty()) out[handle] = current;
      handle.clear();
      current = DxfObject{value, {}};
      if (value == "ENDSEC") objects = false;
      section = value == "SECTION";
      continue;
    }
    if (section && c == 2) objects = value == "OBJECTS";
    if (c == 5 && handle.empty()) handle = value;
    else current.groups.push_back(code + " " + value);
  }
  return out;
}

// The entries of every dictionary of a DXF file that name one of the handles: "dictionary
// handle / entry name -> object handle".
std::map<std::string, std::string> entries_naming(const std::map<std::string, DxfObject>& objects,
                                                  const std::set<std::string>& handles) {
  std::map<std::string, std::string> out;
  for (const auto& [owner, o] : objects) {
    if (o.name != "DICTIONARY") continue;
    std::string entry;
    for (const std::string& g : o.groups) {
      if (g.rfind("3 ", 0) == 0) entry = g.substr(2);
      if ((g.rfind("350 ", 0) == 0 || g.rfind("360 ", 0) == 0) && handles.count(g.substr(4)))
        out[owner + " / " + entry] = g.substr(4);
    }
  }
  return out;
}

// Materials and multileader styles of a DXF file (classes whose DWG fields this toolkit does not
// know) go through a DWG file of every release as proxy objects and come back with their
// dictionary entries: from an R2000 file, a DXF gives them back under their class's name with
// every group the DXF written from the source holds (also when that file is saved again); from
// R13 and R14, whose proxy objects do not name their class, as proxy objects. The independent
// reader's audit of those DXF files finds nothing to repair.
TEST_F(SaveRoundTripProxies, ObjectsOfUnknownFieldsComeBackFromEveryDwgRelease) {
  std::vector<std::string> files = vvtest::TestDataDrawings();
  if (files.empty()) GTEST_SKIP() << "no shared test data";
  struct Release {
    TkVersion version;
    const char* name;
    const char* kept_as;  // what the DXF written from the DWG file calls the objects
    bool twice;           // the DWG file saved again from the drawing read from it
  };
  const Release releases[] = {{TK_VERSION_AC1012, "AC1012", "ACAD_ZOMBIE_OBJECT", false},
                              {TK_VERSION_AC1014, "AC1014", "ACAD_PROXY_OBJECT", false},
                              {TK_VERSION_AC1015, "AC1015", nullptr, false},
                              {TK_VERSION_AC1015, "AC1015", nullptr, true}};
  std::vector<std::string> audited;
  int kept = 0;
  for (const char* file : {"dxf/example_2000.dxf", "dxf/2000_PolyLine3D.dxf"}) {
    SCOPED_TRACE(file);
    TkDrawing* src = tk_open_drawing(vvtest::TestDataPath(file).c_str(), 1, 0);
    ASSERT_NE(src, nullptr) << tk_error_text(tk_get_last_error());
    const std::string direct = dir + "/direct.dxf";
    ASSERT_EQ(tk_save_drawing(src, direct.c_str(), TK_FILE_TEXT_DXF, TK_VERSION_AC1015, 0, 16, 0, 1),
              1)
        << tk_error_text(tk_get_last_error());
    const std::map<std::string, DxfObject> before = dxf_objects(direct);
    std::set<std::string> handles;
    for (const auto& [handle, o] : before)
      if (o.name == "MATERIAL" || o.name == "MLEADERSTYLE") handles.insert(handle);
    ASSERT_FALSE(handles.empty());
    const std::map<std::string, std::string> entries = entries_naming(before, handles);
    EXPECT_EQ(entries.size(), handles.size());
    for (const Release& r : releases) {
      SCOPED_TRACE(std::string(r.name) + (r.twice ? " twice" : ""));
      std::string out = dir + "/objects" + std::to_string(audited.size()) + "." + r.name + ".dwg";
      ASSERT_EQ(tk_save_drawing(src, out.c_str(), TK_FILE_DWG, r.version, 0, 16, 0, 1), 1)
          << tk_error_text(tk_get_last_error());
      TkDrawing* back = tk_open_drawing(out.c_str(), 1, 0);
      ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
      if (r.twice) {
        SCOPED_TRACE("saved twice");
        const std::string again = out + ".again.dwg";
        ASSERT_EQ(tk_save_drawing(back, again.c_str(), TK_FILE_DWG, r.version, 0, 16, 0, 1), 1)
            << tk_error_text(tk_get_last_error());
        tk_close_drawing(back);
        back = tk_open_drawing(again.c_str(), 1, 0);
        ASSERT_NE(back, nullptr) << tk_error_text(tk_get_last_error());
      }
      std::string dxf = out + ".dxf";
      ASSERT_EQ(tk_save_drawing(back, dxf.c_str(), TK_FILE_TEXT_DXF, r.version, 0, 16, 0, 1), 1)
          << tk_error_text(tk_get_last_error());
      tk_close_drawing(back);
      audited.push_back(dxf);
      const std::map<std::string, DxfObject> after = dxf_objects(dxf);
      for (const std::string& handle : handles) {
        auto it = after.find(handle);
        ASSERT_NE(it, after.end()) << before.at(handle).name << " #" << handle << " is missing";
        if (r.kept_as) {
          EXPECT_EQ(it->second.name, r.kept_as) << "#" << handle;
        } else {
          EXPECT_EQ(it->second.name, before.at(handle).name) << "#" << handle;
          EXPECT_EQ(it->second.groups, before.at(handle).groups) << "#" << handle;
        }
        ++kept;
      }
      // Entry names are upper case before R2000.
      std::map<std::string, std::string> named = entries;
      if (r.version < TK_VERSION_AC1015) {
        named.clear();
        for (const auto& [entry, handle] : entries) {
          std::string upper = entry;
          for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
          named[upper] = handle;
        }
      }
      EXPECT_EQ(entries_naming(after, handles), named);
    }
    tk_close_drawing(src);
  }
  std::printf("%d materials and multileader styles came back from DWG files\n", kept);
  if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
  std::map<std::string, std::string> audit = ezdxf_audit(audited);
  for (const std::string& f : audited) {
    auto it = audit.find(f);
    ASSERT_NE(it, audit.end()) << f << ": no answer from ezdxf";
    EXPECT_TRUE(audit_is_clean(f, it->second)) << f << ": errors, fixes: " << it->second;
  }
}

// Drawings made in the test that the loader completes: what it adds must be as sound as what
// a file brings. A DXF file without an OBJECTS section gets its multiline style "Standard" at
// load; it must stand in the ACAD_MLINESTYLE dictionary, or ezdxf's audit repairs it.
class SaveAudit : public write_test::SaveFixture {
 protected:
  void SetUp() override { write_test::start_toolkit_in_folder("vv-saveaudit", &dir); }
};

TEST_F(SaveAudit, WhatTheLoaderAddsPassesTheIndependentAudit) {
  if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
  const std::string line = "0\nLINE\n5\n30\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n"
                           "11\n1.0\n21\n1.0\n31\n0.0\n";
  struct Case {
    const char* name;
    std::string dxf;
  };
  const Case cases[] = {
      {"R14 DXF without OBJECTS",
       "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1014\n9\n$HANDSEED\n5\n40\n0\nENDSEC\n"
       "0\nSECTION\n2\nENTITIES\n" + line + "0\nENDSEC\n0\nEOF\n"},
      {"R2000 DXF without OBJECTS",
       "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$HANDSEED\n5\n40\n0\nENDSEC\n"
       "0\nSECTION\n2\nENTITIES\n" + line + "0\nENDSEC\n0\nEOF\n"},
      {"R14 DXF without OBJECTS naming a current style of its own",
       "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1014\n9\n$HANDSEED\n5\n40\n"
       "9\n$CMLSTYLE\n2\nDOUBLE\n0\nENDSEC\n"
       "0\nSECTION\n2\nENTITIES\n" + line + "0\nENDSEC\n0\nEOF\n"},
  };
  std::vector<std::string> written;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string in = dir + "/in" + std::to_string(&c - cases) + ".dxf";
    std::ofstream(in, std::ios::binary) << c.dxf;
    TkDrawing* d = tk_open_drawing(in.c_str(), 1, 0);
    ASSERT_NE(d, nullptr) << tk_error_text(tk_get_last_error());
    for (TkVersion v : {TK_VERSION_AC1012, TK_VERSION_AC1014, TK_VERSION_AC1015}) {
      if (v > d->version) continue;
      std::string out = in + "." + std::to_string(v) + ".dxf";
      ASSERT_EQ(tk_save_drawing(d, out.c_str(), TK_FILE_TEXT_DXF, v, 0, 16, 0, 1), 1)
          << tk_error_text(tk_get_last_error());
      written.push_back(out);
    }
    tk_close_drawing(d);
  }
  std::map<std::string, std::string> audit = ezdxf_audit(written);
  for (const std::string& f : written) {
    auto it = audit.find(f);
    ASSERT_NE(it, audit.end()) << f << ": no answer from ezdxf";
    EXPECT_EQ(it->second.rfind("0\t0\t", 0), 0u) << f << ": errors, fixes: " << it->second;
  }
}

// Drawings whose object tree lacks what the header of a later release names (the root's
// dictionaries of groups and multiline styles, or the root itself), written as DXF in every
// release and both layouts: the independent reader takes each without an error or a repair.
TEST_F(SaveAudit, WhatTheRootLackedPassesTheIndependentAudit) {
  if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
  std::vector<std::string> written;
  int n = 0;
  for (const write_test::RootDictionaryCase& c : write_test::root_dictionary_cases()) {
    SCOPED_TRACE(c.name);
    const std::string in = dir + "/root" + std::to_string(n++) + ".dxf";
    std::ofstream(in, std::ios::binary) << c.dxf;
    for (uint8_t kind : {uint8_t(TK_FILE_TEXT_DXF), uint8_t(TK_FILE_BINARY_DXF)}) {
      for (TkVersion v = TK_VERSION_AC1002; v <= TK_VERSION_AC1015; ++v) {
        TkDrawing* d = tk_open_drawing(in.c_str(), 1, 0);
        ASSERT_NE(d, nullptr) << tk_error_text(tk_get_last_error());
        const std::string out = in + "." + kReleases[v] + (kind == TK_FILE_TEXT_DXF ? ".dxf" : ".b.dxf");
        EXPECT_EQ(tk_save_drawing(d, out.c_str(), kind, v, 0, 16, 0, 1), 1)
            << out << ": " << tk_error_text(tk_get_last_error());
        tk_close_drawing(d);
        written.push_back(out);
      }
    }
  }
  std::map<std::string, std::string> audit = ezdxf_audit(written);
  for (const std::string& f : written) {
    auto it = audit.find(f);
    ASSERT_NE(it, audit.end()) << f << ": no answer from ezdxf";
    EXPECT_EQ(it->second.rfind("0\t0\t", 0), 0u) << f << ": errors, fixes: " << it->second;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SaveRoundTrip, write_test::every_layout(), write_test::layout_test_name);

}  // namespace
