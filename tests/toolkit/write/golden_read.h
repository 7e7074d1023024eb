// Independent readings of the files the writers' golden bytes and sums pin. A golden taken from
// the writer's own output pins whatever the writer wrote the day it was taken, faults included;
// each test that pins one also has the file read by a reader that shares no code with the
// toolkit, and compares what that reader finds with what the toolkit reads back:
// - a DXF file by ezdxf (Debian's python3-ezdxf, run as a program): read and audited without an
//   error or a repair, its entities per kind of model space;
// - an R13 to R2000 DWG file by the test's own bit reader (dwg_bits.h): every object of the
//   object map names its own handle and ends where its sizes say, its entities per kind;
// - a DWG file before R13 by the walk below, from the file's section addresses and record
//   lengths: the entity records fill their section exactly, each an entity kind of the release.
#pragma once

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/toolkit/write/dwg_bits.h"
#include "toolkit/core/class_list.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/list.h"
#include "toolkit/core/load.h"
#include "toolkit/core/symtab.h"

namespace golden_read {

using Counts = std::map<std::string, int>;

// The entities of every list of a drawing (both spaces and every block) by kind name, but for
// a block's own BLOCK and ENDBLK; class kinds by their class's name. model_only: those of model
// space, without the members of polylines and insertions (as ezdxf gives them).
inline Counts toolkit_entities(TkDrawing* d, bool model_only = false) {
  Counts out;
  auto count = [&](const TkList* list) {
    for (const TkLink* l = list_first(list); l; l = l->next) {
      TkEntityHeader h{};
      TkEntityData data;
      if (!entity_unpack(l, &h, &data, nullptr, nullptr)) {
        ++out["(damaged)"];
        continue;
      }
      if (h.kind == TK_BLOCK || h.kind == TK_ENDBLK) continue;
      // ezdxf gives a space's entities without the members of polylines and insertions.
      if (model_only && (h.kind == TK_VERTEX || h.kind == TK_SEQEND || h.kind == TK_ATTRIB))
        continue;
      std::string name = h.kind <= TK_LAST_FIXED_KIND && tk_entity_kind_name(h.kind)
                             ? tk_entity_kind_name(h.kind)
                             : "";
      for (const TkLink* c = list_first(&d->classes); c && name.empty(); c = c->next) {
        const auto* r = static_cast<const TkClassRecord*>(tk_link_data(c));
        if (r->number == h.kind) name = r->dxf_name;
      }
      ++out[name.empty() ? "class " + std::to_string(h.kind) : name];
    }
  };
  count(&d->model_entities);
  if (model_only) return out;
  count(&d->paper_entities);
  for (const TkLink* l = list_first(&d->blocks); l; l = l->next) {
    const auto* b = static_cast<const TkBlockRecord*>(tk_link_data(l));
    if (b->entities && b->entities != &d->model_entities && b->entities != &d->paper_entities)
      count(b->entities);
  }
  return out;
}

// The entity records of a DWG file before R13, in its entity section and its block entity
// section, by kind; the error, empty when the records fill both sections exactly.
inline std::string dwg12_entities(const std::vector<uint8_t>& f, Counts* out) {
  static const std::map<int, const char*> kinds = {
      {1, "LINE"},      {2, "POINT"},      {3, "CIRCLE"},   {4, "SHAPE"},     {7, "TEXT"},
      {8, "ARC"},       {9, "TRACE"},      {11, "SOLID"},   {12, "BLOCK"},    {13, "ENDBLK"},
      {14, "INSERT"},   {15, "ATTDEF"},    {16, "ATTRIB"},  {17, "SEQEND"},   {19, "POLYLINE"},
      {20, "VERTEX"},   {21, "3DLINE"},    {22, "3DFACE"},  {23, "DIMENSION"}, {24, "VIEWPORT"}};
  auto le = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n && at + size_t(i) < f.size(); ++i) v |= uint32_t(f[at + size_t(i)]) << (8 * i);
    return v;
  };
  if (f.size() < 0x2C) return "short file";
  const uint32_t blocks = le(0x1C, 4);
  const struct {
    uint32_t begin, end;
  } sections[] = {{le(0x14, 4), le(0x18, 4)}, {blocks, blocks + (le(0x20, 4) & 0x3FFFFFFFu)}};
  for (const auto& s : sections) {
    if (s.begin > s.end || s.end > f.size()) return "a section lies outside the file";
    size_t at = s.begin;
    while (at < s.end) {
      const uint32_t length = le(at + 2, 2);
      if (length < 8 || at + length > s.end) {
        char why[80];
        std::snprintf(why, sizeof why, "record at %zu of length %u runs past its section", at,
                      unsigned(length));
        return why;
      }
      auto it = kinds.find(int(f[at] & 0x7F));
      if (it == kinds.end()) return "record at " + std::to_string(at) + " of no entity kind";
      if (it->second != std::string("BLOCK") && it->second != std::string("ENDBLK"))
        ++(*out)[it->second];
      at += length;
    }
  }
  return "";
}

// The entities of an R13 to R2000 DWG file by kind (class entities by their class's name),
// every object of the object map decoded to its end; version 5 (R13) to 7 (R2000).
inline std::string dwg13_entities(const std::vector<uint8_t>& bytes, int version, Counts* out) {
  dwg_bits::DwgFile file(bytes, version);
  if (!file.error().empty()) return file.error();
  if (file.offsets().empty()) return "an empty object map";
  const std::map<int, std::string> classes = file.classes();
  static const std::map<std::string, std::string> dxf = {
      {"VERTEX_2D", "VERTEX"},       {"VERTEX_3D", "VERTEX"},    {"VERTEX_MESH", "VERTEX"},
      {"VERTEX_PFACE", "VERTEX"},    {"VERTEX_PFACE_FACE", "VERTEX"},
      {"POLYLINE_2D", "POLYLINE"},   {"POLYLINE_3D", "POLYLINE"}, {"POLYLINE_PFACE", "POLYLINE"},
      {"POLYLINE_MESH", "POLYLINE"}, {"MINSERT", "INSERT"}};
  for (const auto& entry : file.offsets()) {
    dwg_bits::DwgFile::Object o = file.object(entry.first);
    char hex[24];
    std::snprintf(hex, sizeof hex, "#%llX", static_cast<unsigned long long>(entry.first));
    if (!o.error.empty()) return std::string("object ") + hex + ": " + o.error;
    // From R2000 the light polyline and the hatch have fixed types of their own.
    const bool fixed_class = version >= 7 && (o.type == 77 || o.type == 78);
    if (!file.is_entity(o.type) && !fixed_class) continue;
    std::string name = fixed_class               ? (o.type == 77 ? "LWPOLYLINE" : "HATCH")
                       : classes.count(o.type) ? classes.at(o.type)
                                               : dwg_bits::DwgFile::type_name(o.type);
    if (name.rfind("DIMENSION_", 0) == 0) name = "DIMENSION";
    if (dxf.count(name)) name = dxf.at(name);
    if (name == "BLOCK" || name == "ENDBLK") continue;
    ++(*out)[name];
  }
  return "";
}

#ifndef _WIN32
// ezdxf's reading of a DXF file: "" when it read and audited it without an error or a repair,
// with its model space's entities per kind; "not installed" when python3-ezdxf is not.
inline std::string ezdxf_entities(const std::string& path, Counts* model) {
  const char* script =
      "import sys\n"
      "try:\n"
      "    import ezdxf\n"
      "except ImportError:\n"
      "    sys.exit(77)\n"
      "try:\n"
      "    d = ezdxf.readfile(sys.argv[1])\n"
      "    a = d.audit()\n"
      "except Exception as e:\n"
      "    print('ERROR %s' % str(e).replace('\\n', ' '))\n"
      "    sys.exit(0)\n"
      "for m in [e.message for e in a.errors] + [f.message for f in a.fixes]:\n"
      "    print('ERROR %s' % m.replace('\\n', ' '))\n"
      "for e in d.modelspace():\n"
      "    print('MODEL %s' % e.dxftype())\n";
  char name[] = "/tmp/vv-golden-read-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return "no temporary file for the script";
  FILE* f = fdopen(fd, "w");
  std::fputs(script, f);
  std::fclose(f);
  std::string cmd = "/usr/bin/python3 " + std::string(name) + " '" + path + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string text;
  if (p) {
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;) text.append(chunk, n);
  }
  int status = p ? pclose(p) : -1;
  std::remove(name);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return "not installed";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "ezdxf failed: " + text;
  std::istringstream lines(text);
  std::string line, errors;
  while (std::getline(lines, line)) {
    if (line.rfind("MODEL ", 0) == 0) ++(*model)[line.substr(6)];
    else errors += line + "; ";
  }
  return errors;
}
#endif

}  // namespace golden_read
