// The independent R13-R2000 record decoder of the writer's tests (see dwg_bits.h): the body layouts
// of the entity types and the object frame. Not the toolkit's reader, and never used by it.
#include "tests/toolkit/write/dwg_bits.h"

namespace dwg_bits {

namespace {

// A scalar becomes a list of one number, so a short, a byte or a bit ends up in the same form as a
// double.
Value num(double d) { return Value::numbers({d}); }
Value nums(std::vector<double> v) { return Value::numbers(std::move(v)); }

// The text part shared by types 1, 2 and 3. Each push_back also advances the reader, so the order
// of these lines is the order of the stream: swapping two of them shifts every value read after
// them, not just the names.
void text_fields(BitReader& r, Fields& f) {
  f.push_back({"elevation", num(r.bd())});
  f.push_back({"insertion", nums(r.rd2())});
  f.push_back({"alignment", nums(r.rd2())});
  f.push_back({"extrusion", nums(r.bd3())});
  f.push_back({"thickness", num(r.bd())});
  f.push_back({"oblique", num(r.bd())});
  f.push_back({"rotation", num(r.bd())});
  f.push_back({"height", num(r.bd())});
  f.push_back({"width factor", num(r.bd())});
  f.push_back({"text", Value::text(r.tv())});
  f.push_back({"generation", num(r.bs())});
  f.push_back({"horizontal", num(r.bs())});
  f.push_back({"vertical", num(r.bs())});
}

// Handles named after the body of types 15, 16, 29 and 30, in the order entity() will read them.
const std::vector<std::string> kPolylineHandles = {"first vertex", "last vertex", "seqend"};

// The body of an R13 or R14 entity record; gives the names of the handles that follow the common
// ones. An empty name list with `known` false: a type this reader does not decode.
std::vector<std::string> body(int type, BitReader& r, Fields& f, int version, bool* known) {
  *known = true;
  // Each case reads its fields in stream order and returns only the names of its handles. The
  // handles themselves lie after the data bits, so entity() reads them once the body is finished.
  switch (type) {
    case 1:
      text_fields(r, f);
      return {"style"};
    case 2:
    case 3:
      text_fields(r, f);
      f.push_back({"tag", Value::text(r.tv())});
      f.push_back({"field length", num(r.bs())});
      f.push_back({"flags", num(r.rc())});
      // Only type 3 stores a prompt; for type 2 the record's data ends with the flags byte.
      if (type == 3) f.push_back({"prompt", Value::text(r.tv())});
      return {"style"};
    case 4:
      f.push_back({"name", Value::text(r.tv())});
      return {};
    case 5:
    case 6:
      return {};
    case 7:
    case 8: {
      f.push_back({"insertion", nums(r.bd3())});
      f.push_back({"scale", nums(r.bd3())});
      f.push_back({"rotation", num(r.bd())});
      f.push_back({"extrusion", nums(r.bd3())});
      // This bit comes before the row and column values but decides the handle list, so it is kept
      // until the end of the case: 1 gives four handles, 0 gives the block alone.
      int follow = int(r.bit());
      f.push_back({"attributes follow", num(follow)});
      if (type == 8) {
        f.push_back({"columns", num(r.bs())});
        f.push_back({"rows", num(r.bs())});
        f.push_back({"column spacing", num(r.bd())});
        f.push_back({"row spacing", num(r.bd())});
      }
      if (follow) return {"block", "first attribute", "last attribute", "seqend"};
      return {"block"};
    }
    case 10: {
      f.push_back({"flags", num(r.rc())});
      f.push_back({"x", num(r.bd())});
      f.push_back({"y", num(r.bd())});
      f.push_back({"z", num(r.bd())});
      double start = r.bd();
      // A negative start width stands for two equal widths and no second value follows. A stored
      // -0.5 gives {0.5, 0.5} after one read; a stored 0.5 makes the next double the end width.
      // The test must come before the sign is dropped below.
      double end = start < 0 ? -start : r.bd();
      if (start < 0) start = -start;
      f.push_back({"widths", nums({start, end})});
      f.push_back({"bulge", num(r.bd())});
      f.push_back({"tangent", num(r.bd())});
      return {};
    }
    case 11:
    case 12:
    case 13:
      f.push_back({"flags", num(r.rc())});
      f.push_back({"point", nums(r.bd3())});
      return {};
    case 14: {
      std::vector<double> v;
      for (int i = 0; i < 4; ++i) v.push_back(r.bs());
      f.push_back({"indexes", nums(v)});
      return {};
    }
    case 15:
      f.push_back({"flags", num(r.bs())});
      f.push_back({"curve type", num(r.bs())});
      f.push_back({"start width", num(r.bd())});
      f.push_back({"end width", num(r.bd())});
      f.push_back({"thickness", num(r.bd())});
      f.push_back({"elevation", num(r.bd())});
      f.push_back({"extrusion", nums(r.bd3())});
      return kPolylineHandles;
    case 16:
      f.push_back({"curve flags", num(r.rc())});
      f.push_back({"flags", num(r.rc())});
      return kPolylineHandles;
    case 17:
    case 18:
      f.push_back({"centre", nums(r.bd3())});
      f.push_back({"radius", num(r.bd())});
      f.push_back({"thickness", num(r.bd())});
      f.push_back({"extrusion", nums(r.bd3())});
      // Types 17 and 18 share everything up to the extrusion; the two angles are present for type
      // 17 only.
      if (type == 17) {
        f.push_back({"start angle", num(r.bd())});
        f.push_back({"end angle", num(r.bd())});
      }
      return {};
    case 19:
      f.push_back({"start", nums(r.bd3())});
      f.push_back({"end", nums(r.bd3())});
      f.push_back({"thickness", num(r.bd())});
      f.push_back({"extrusion", nums(r.bd3())});
      return {};
    // The seven dimension types start with the same ten fields. The inner switch then reads the
    // points of each type, whose order differs from type to type.
    case 20: case 21: case 22: case 23: case 24: case 25: case 26: {
      f.push_back({"extrusion", nums(r.bd3())});
      f.push_back({"text point", nums(r.rd2())});
      f.push_back({"elevation", num(r.bd())});
      f.push_back({"text flags", num(r.rc())});
      f.push_back({"text", Value::text(r.tv())});
      f.push_back({"text rotation", num(r.bd())});
      f.push_back({"horizontal direction", num(r.bd())});
      f.push_back({"insertion scale", nums(r.bd3())});
      f.push_back({"insertion rotation", num(r.bd())});
      f.push_back({"clone point", nums(r.rd2())});
      // Reads a point at the moment of the call. The calls below are joined by the comma operator,
      // which runs them from left to right, so the points are taken in the order written.
      auto p3 = [&](const char* name) { f.push_back({name, nums(r.bd3())}); };
      switch (type) {
        case 20:
          p3("10"), p3("13"), p3("14");
          f.push_back({"x type", num(r.rc())});
          break;
        case 21:
        case 22:
          p3("13"), p3("14"), p3("10");
          f.push_back({"extension rotation", num(r.bd())});
          // Type 22 ends with the extension rotation; type 21 has one more angle after it.
          if (type == 21) f.push_back({"rotation", num(r.bd())});
          break;
        case 23:
          p3("10"), p3("13"), p3("14"), p3("15");
          break;
        case 24:
          f.push_back({"16", nums(r.rd2())});
          p3("13"), p3("14"), p3("15"), p3("10");
          break;
        case 25:
          p3("10"), p3("15");
          f.push_back({"leader length", num(r.bd())});
          break;
        // Only type 26 gets here. It has the fields of type 25, but point 15 comes before point
        // 10.
        default:
          p3("15"), p3("10");
          f.push_back({"leader length", num(r.bd())});
      }
      return {"style", "block"};
    }
    case 27:
      f.push_back({"point", nums(r.bd3())});
      f.push_back({"thickness", num(r.bd())});
      f.push_back({"extrusion", nums(r.bd3())});
      f.push_back({"x-axis angle", num(r.bd())});
      return {};
    case 28:
      for (const char* c : {"corner 1", "corner 2", "corner 3", "corner 4"})
        f.push_back({c, nums(r.bd3())});
      f.push_back({"invisible edges", num(r.bs())});
      return {};
    case 29:
      f.push_back({"vertices", num(r.bs())});
      f.push_back({"faces", num(r.bs())});
      return kPolylineHandles;
    case 30:
      f.push_back({"flags", num(r.bs())});
      f.push_back({"curve type", num(r.bs())});
      f.push_back({"m", num(r.bs())});
      f.push_back({"n", num(r.bs())});
      f.push_back({"m density", num(r.bs())});
      f.push_back({"n density", num(r.bs())});
      return kPolylineHandles;
    case 31:
    case 32:
      f.push_back({"thickness", num(r.bd())});
      f.push_back({"elevation", num(r.bd())});
      for (const char* c : {"corner 1", "corner 2", "corner 3", "corner 4"})
        f.push_back({c, nums(r.rd2())});
      f.push_back({"extrusion", nums(r.bd3())});
      return {};
    case 34:
      f.push_back({"centre", nums(r.bd3())});
      f.push_back({"width", num(r.bd())});
      f.push_back({"height", num(r.bd())});
      return {"header"};
    case 35:
      f.push_back({"centre", nums(r.bd3())});
      f.push_back({"major axis", nums(r.bd3())});
      f.push_back({"extrusion", nums(r.bd3())});
      f.push_back({"ratio", num(r.bd())});
      f.push_back({"start parameter", num(r.bd())});
      f.push_back({"end parameter", num(r.bd())});
      return {};
    case 36: {
      int scenario = r.bs();
      f.push_back({"scenario", num(scenario)});
      f.push_back({"degree", num(r.bs())});
      // Scenario 2 holds a tolerance, two tangents and fit points. Any other value is read as
      // knots and control points, so nothing of the two layouts may be mixed.
      if (scenario == 2) {
        f.push_back({"fit tolerance", num(r.bd())});
        f.push_back({"begin tangent", nums(r.bd3())});
        f.push_back({"end tangent", nums(r.bd3())});
        int n = r.bl();
        f.push_back({"fit points", num(n)});
        std::vector<double> pts;
        // The count comes from the record, so the loop also stops once the reader has run over its
        // data; a damaged huge count cannot keep it going. A zero or negative count gives an empty
        // list. The other counted loops use the same guard.
        for (int i = 0; i < n && !r.over(); ++i)
          for (double c : r.bd3()) pts.push_back(c);
        f.push_back({"points", nums(pts)});
        return {};
      }
      f.push_back({"rational", num(r.bit())});
      f.push_back({"closed", num(r.bit())});
      f.push_back({"periodic", num(r.bit())});
      f.push_back({"knot tolerance", num(r.bd())});
      f.push_back({"control tolerance", num(r.bd())});
      // Both counts come before the weighted bit and before the values. The two initialisers run
      // in the order written, so the knot count is read first.
      int knots = r.bl(), points = r.bl();
      f.push_back({"knots", num(knots)});
      f.push_back({"control points", num(points)});
      int weighted = int(r.bit());
      f.push_back({"weighted", num(weighted)});
      std::vector<double> k, p;
      for (int i = 0; i < knots && !r.over(); ++i) k.push_back(r.bd());
      for (int i = 0; i < points && !r.over(); ++i) {
        for (double c : r.bd3()) p.push_back(c);
        // A weight follows its own point instead of standing in a separate list. "points"
        // therefore holds four numbers per control point when weighted is set and three otherwise.
        if (weighted) p.push_back(r.bd());
      }
      f.push_back({"knot values", nums(k)});
      f.push_back({"points", nums(p)});
      return {};
    }
    case 37:
    case 38:
    case 39: {
      int empty = int(r.bit());
      f.push_back({"empty", num(empty)});
      f.push_back({"unknown", num(r.bit())});
      if (!empty) {
        // Read from the record, and hides the file version passed as the parameter of the same
        // name until the end of this block.
        int version = r.bs();
        f.push_back({"version", num(version)});
        // Version 1 is a chain of blocks, each with its size in front, ended by a size of zero or
        // less. For any other version the first test fails before a size is read, so no bits are
        // consumed here.
        for (int32_t size; version == 1 && (size = r.bl()) > 0 && !r.over();) {
          std::string block;
          for (int32_t i = 0; i < size && !r.over(); ++i) {
            uint8_t c = r.rc();
            // Bytes from 0x21 to 0x7E are stored mirrored within that range: 0x21 becomes 159 - 33
            // = 126, that is 0x7E, and 0x7E becomes 0x21. Spaces and control characters lie
            // outside it and pass unchanged.
            block += char(c >= 0x21 && c <= 0x7E ? 159 - c : c);
          }
          f.push_back({"block", Value::text(block)});
        }
      }
      f.push_back({"wireframe", num(r.bit())});
      return {};
    }
    case 40:
    case 41:
      f.push_back({"point", nums(r.bd3())});
      f.push_back({"direction", nums(r.bd3())});
      return {};
    case 44:
      f.push_back({"insertion", nums(r.bd3())});
      f.push_back({"extrusion", nums(r.bd3())});
      f.push_back({"x direction", nums(r.bd3())});
      f.push_back({"width", num(r.bd())});
      f.push_back({"height", num(r.bd())});
      f.push_back({"attachment", num(r.bs())});
      f.push_back({"direction", num(r.bs())});
      f.push_back({"extents height", num(r.bd())});
      f.push_back({"extents width", num(r.bd())});
      f.push_back({"text", Value::text(r.tv())});
      return {"style"};
    case 45: {
      f.push_back({"unknown", num(r.bit())});
      f.push_back({"annotation type", num(r.bs())});
      f.push_back({"path type", num(r.bs())});
      int n = r.bl();
      std::vector<double> pts;
      for (int i = 0; i < n && !r.over(); ++i)
        for (double c : r.bd3()) pts.push_back(c);
      f.push_back({"points", nums(pts)});
      f.push_back({"origin", nums(r.bd3())});
      f.push_back({"extrusion", nums(r.bd3())});
      f.push_back({"x direction", nums(r.bd3())});
      f.push_back({"offset to block", nums(r.bd3())});
      // Present only from version 6 on. Reading it for an older file would take the gap and the
      // two box sizes as a point and shift all that follows.
      if (version >= 6) f.push_back({"end projection", nums(r.bd3())});
      f.push_back({"gap", num(r.bd())});
      f.push_back({"box height", num(r.bd())});
      f.push_back({"box width", num(r.bd())});
      f.push_back({"hook line", num(r.bit())});
      f.push_back({"arrowhead", num(r.bit())});
      f.push_back({"arrow kind", num(r.bs())});
      f.push_back({"arrow size", num(r.bd())});
      f.push_back({"unknown 1", num(r.bit())});
      f.push_back({"unknown 2", num(r.bit())});
      f.push_back({"dimension colour", num(r.bs())});
      f.push_back({"colour", num(r.bs())});
      f.push_back({"unknown 3", num(r.bit())});
      f.push_back({"unknown 4", num(r.bit())});
      return {"annotation", "style"};
    }
    case 46:
      f.push_back({"unknown", num(r.bs())});
      f.push_back({"text height", num(r.bd())});
      f.push_back({"gap", num(r.bd())});
      f.push_back({"insertion", nums(r.bd3())});
      f.push_back({"x direction", nums(r.bd3())});
      f.push_back({"extrusion", nums(r.bd3())});
      f.push_back({"text", Value::text(r.tv())});
      return {"style"};
    case 47: {
      f.push_back({"scale", num(r.bd())});
      f.push_back({"justification", num(r.rc())});
      f.push_back({"base point", nums(r.bd3())});
      f.push_back({"extrusion", nums(r.bd3())});
      f.push_back({"open/closed", num(r.bs())});
      // The number of lines is given once for the whole entity and sets how many pairs of
      // parameter lists stand behind every vertex.
      int lines = r.rc();
      f.push_back({"lines", num(lines)});
      int n = r.bs();
      f.push_back({"vertices", num(n)});
      for (int i = 0; i < n && !r.over(); ++i) {
        // Three triples are joined, so each "vertex" field holds nine numbers.
        std::vector<double> v = r.bd3();
        for (double c : r.bd3()) v.push_back(c);
        for (double c : r.bd3()) v.push_back(c);
        f.push_back({"vertex", nums(v)});
        for (int l = 0; l < lines && !r.over(); ++l) {
          std::vector<double> seg, fill;
          // Each list has its own count in front, read once as the loop starts. An empty list
          // still takes its count from the stream and still gives a field, which keeps the fields
          // of a vertex at a fixed number of pairs.
          for (int k = r.bs(); k > 0 && !r.over(); --k) seg.push_back(r.bd());
          for (int k = r.bs(); k > 0 && !r.over(); --k) fill.push_back(r.bd());
          f.push_back({"segment parameters", nums(seg)});
          f.push_back({"fill parameters", nums(fill)});
        }
      }
      return {"style"};
    }
    // Nothing is read for an unlisted type. The cleared flag makes entity() report an error before
    // it looks at any handles.
    default:
      *known = false;
      return {};
  }
}

// A light polyline (a class entity in R14).
void light_polyline(BitReader& r, Fields& f) {
  // The flags say which optional values exist, but these are not stored in the order of their
  // bits: the tests run 4, 8, 2, 1. With flags 20 (16 + 4) the record holds a constant width, the
  // point count, the bulge count, the vertices and the bulges.
  int flags = r.bs();
  f.push_back({"flags", num(flags)});
  if (flags & 4) f.push_back({"constant width", num(r.bd())});
  if (flags & 8) f.push_back({"elevation", num(r.bd())});
  if (flags & 2) f.push_back({"thickness", num(r.bd())});
  if (flags & 1) f.push_back({"extrusion", nums(r.bd3())});
  int points = r.bl();
  f.push_back({"points", num(points)});
  int bulges = 0, widths = 0;
  // All the counts come before the first array, so they are saved here and the arrays are read
  // later, in the same order: vertices, bulges, widths.
  if (flags & 16) f.push_back({"bulges", num(bulges = r.bl())});
  if (flags & 32) f.push_back({"widths", num(widths = r.bl())});
  std::vector<double> v;
  for (int i = 0; i < points && !r.over(); ++i)
    for (double c : r.rd2()) v.push_back(c);
  f.push_back({"vertices", nums(v)});
  if (flags & 16) {
    std::vector<double> b;
    for (int i = 0; i < bulges && !r.over(); ++i) b.push_back(r.bd());
    f.push_back({"bulge values", nums(b)});
  }
  if (flags & 32) {
    std::vector<double> w;
    // The count is of pairs: a count of 3 reads six doubles.
    for (int i = 0; i < widths && !r.over(); ++i) {
      w.push_back(r.bd());
      w.push_back(r.bd());
    }
    f.push_back({"width values", nums(w)});
  }
}

// A hatch (a class entity in R14); the number of boundary objects, whose handles follow.
int hatch(BitReader& r, Fields& f) {
  f.push_back({"elevation", num(r.bd())});
  f.push_back({"extrusion", nums(r.bd3())});
  f.push_back({"pattern", Value::text(r.tv())});
  int solid = int(r.bit());
  f.push_back({"solid", num(solid)});
  f.push_back({"associative", num(r.bit())});
  int paths = r.bl();
  f.push_back({"paths", num(paths)});
  // Sum of the boundary objects over all paths. The paths hold only the counts; entity() uses the
  // sum to read that many handles at the end of the record.
  int objects = 0;
  bool pixel = false;
  for (int i = 0; i < paths && !r.over(); ++i) {
    int flags = r.bl();
    f.push_back({"path flags", num(flags)});
    // One path with bit 4 is enough: the pixel size is stored once, after the pattern data,
    // however many paths ask for it.
    pixel = pixel || (flags & 4);
    // With bit 2 the path is a single polyline; without it, the path is a list of typed edges.
    if (flags & 2) {
      int bulges = int(r.bit());
      f.push_back({"bulges", num(bulges)});
      f.push_back({"closed", num(r.bit())});
      int n = r.bl();
      std::vector<double> v;
      for (int k = 0; k < n && !r.over(); ++k) {
        for (double c : r.rd2()) v.push_back(c);
        // The bulge stands directly behind its vertex, so "vertices" holds three numbers per
        // vertex with bulges and two without.
        if (bulges) v.push_back(r.bd());
      }
      f.push_back({"vertices", nums(v)});
    } else {
      int edges = r.bl();
      f.push_back({"edges", num(edges)});
      for (int k = 0; k < edges && !r.over(); ++k) {
        int type = r.rc();
        std::vector<double> v;
        // The edge type fixes the length of the edge: four numbers for type 1, six for type 2 and
        // eight for type 3. The last number of types 2 and 3 is a single bit.
        if (type == 1) {
          v = r.rd2();
          for (double c : r.rd2()) v.push_back(c);
        } else if (type == 2) {
          v = r.rd2();
          v.push_back(r.bd()), v.push_back(r.bd()), v.push_back(r.bd()), v.push_back(r.bit());
        } else if (type == 3) {
          v = r.rd2();
          for (double c : r.rd2()) v.push_back(c);
          v.push_back(r.bd()), v.push_back(r.bd()), v.push_back(r.bd()), v.push_back(r.bit());
        } else {
          f.push_back({"edge type", num(type)});
          // The length of an unknown edge cannot be told, so the rest of the record stays unread.
          // In a well-formed record the reader then stands short of the data's end, and the
          // position check in entity() reports it.
          return 0;  // splines are not decoded here
        }
        f.push_back({"edge", nums(v)});
      }
    }
    int n = r.bl();
    f.push_back({"boundary objects", num(n)});
    objects += n;
  }
  f.push_back({"style", num(r.bs())});
  f.push_back({"pattern type", num(r.bs())});
  // A solid hatch stores none of the pattern values, and the reader goes straight on to the pixel
  // size or the seeds.
  if (!solid) {
    f.push_back({"angle", num(r.bd())});
    f.push_back({"scale", num(r.bd())});
    f.push_back({"double", num(r.bit())});
    int lines = r.bs();
    f.push_back({"definition lines", num(lines)});
    for (int i = 0; i < lines && !r.over(); ++i) {
      std::vector<double> v;
      // Five fixed doubles, then a count and that many more: a count of 2 gives a "line" field of
      // seven numbers.
      for (int k = 0; k < 5; ++k) v.push_back(r.bd());
      for (int k = r.bs(); k > 0 && !r.over(); --k) v.push_back(r.bd());
      f.push_back({"line", nums(v)});
    }
  }
  if (pixel) f.push_back({"pixel size", num(r.bd())});
  int seeds = r.bl();
  std::vector<double> s;
  for (int i = 0; i < seeds && !r.over(); ++i)
    for (double c : r.rd2()) s.push_back(c);
  f.push_back({"seeds", nums(s)});
  return objects;
}

}  // namespace

// Extended data: per application its handle and a byte run of items, each a type byte (the
// group code less 1000) and its value.
void DwgFile::eed_fields(BitReader& r, uint64_t own, Fields* f) const {
  // A size of zero ends the list. The size counts the item bytes alone; the application's handle
  // stands between the two and is not part of it.
  for (int size; (size = r.bs()) != 0 && !r.over();) {
    f->push_back({"xdata", Value::text(describe(r.h(own)))});
    // The run is copied out because it need not start on a byte boundary of the record. It also
    // means that an item which cannot be decoded costs only the rest of its own run, as the reader
    // has already moved past it.
    std::vector<uint8_t> b;
    for (int i = 0; i < size && !r.over(); ++i) b.push_back(r.rc());
    size_t p = 0;
    // Tells whether n bytes are left after p. The readers below do no checking of their own, so
    // each branch must ask for its full size first.
    auto need = [&](size_t n) { return p + n <= b.size(); };
    // Takes n bytes, lowest first, and moves p past them: 34 12 gives 0x1234.
    auto le = [&](size_t n) {
      uint64_t v = 0;
      for (size_t i = 0; i < n; ++i) v |= uint64_t(b[p + i]) << (8 * i);
      p += n;
      return v;
    };
    auto real = [&]() {
      uint64_t v = le(8);
      double d;
      std::memcpy(&d, &v, 8);
      return d;
    };
    while (p < b.size()) {
      // A type byte of 70 gives code 1070. From here p stands on the value, not on the type byte.
      int code = 1000 + b[p++];
      std::string name = std::to_string(code);
      if (code == 1000 && need(3)) {
        // A string of five characters takes nine bytes in all: the type, the length, two for the
        // code page and the characters.
        size_t n = b[p];
        p += 3;  // length, then the code page as two bytes
        if (!need(n)) break;
        f->push_back({name, Value::text(std::string(b.begin() + long(p), b.begin() + long(p + n)))});
        p += n;
      } else if (code == 1002 && need(1)) {
        // Zero opens a group, anything else closes it.
        f->push_back({name, Value::text(b[p++] ? "}" : "{")});
      } else if ((code == 1003 || code == 1005) && need(8)) {
        // The eight bytes are passed over and only their presence is recorded, so two different
        // handles give the same field.
        p += 8;
        f->push_back({name, Value::text("handle")});
      } else if (code >= 1010 && code <= 1013 && need(24)) {
        double x = real(), y = real(), z = real();
        f->push_back({name, Value::numbers({x, y, z})});
      } else if (code >= 1040 && code <= 1042 && need(8)) {
        f->push_back({name, Value::numbers({real()})});
      } else if (code == 1070 && need(2)) {
        // The narrow signed type restores the sign: FF FF is -1, where the raw value would be
        // 65535.
        f->push_back({name, Value::numbers({double(int16_t(le(2)))})});
      } else if (code == 1071 && need(4)) {
        f->push_back({name, Value::numbers({double(int32_t(le(4)))})});
      } else {
        // Reached for an unlisted code and for an item cut short by the end of the run. Its length
        // is not known, so the next item cannot be found and the run is left here.
        f->push_back({"xdata item " + name, Value::text("not decoded")});
        break;
      }
    }
  }
}

// Splits a record into its parts without decoding the body: the data bits as a string of '0' and
// '1', and the handles as a list. It therefore also serves types that body() does not know. On
// failure the error is set, and the parts found up to then stay in the result.
DwgFile::Object DwgFile::object(uint64_t handle) const {
  Object out;
  std::vector<uint8_t> data;
  if (!open(handle, &data)) {
    out.error = "not in the object map";
    return out;
  }
  BitReader r(data.data(), data.size());
  out.type = r.bs();
  uint32_t data_bits = 0;
  // From version 7 on the size stands right after the type; before that it follows the handle, the
  // extended data and the graphics. It has to be read at the right one of the two places or all
  // later bits are misread.
  if (version_ >= 7) data_bits = r.rl();
  uint64_t own = r.h(0);
  // Guards against a map entry that leads to some other record.
  if (own != handle) {
    out.error = "the object names another handle";
    return out;
  }
  skip_eed(r, own);
  // For older versions the graphics must be passed to reach the size. For version 7 and later they
  // are not skipped, so an entity's graphics become part of data_bits.
  if (version_ < 7 && is_entity(out.type)) {
    if (r.bit()) {  // graphics
      uint32_t n = r.rl();
      for (uint32_t i = 0; i < n && !r.over(); ++i) r.rc();
    }
  }
  if (version_ < 7) data_bits = r.rl();
  // The size counts from the first bit of the record, type included, so it can be neither smaller
  // than the current position nor larger than the data: a record of 40 bytes allows at most 320.
  // The loop below relies on this check.
  if (r.over() || data_bits < r.pos() || data_bits > data.size() * 8) {
    out.error = "its size in bits lies outside its data";
    return out;
  }
  while (r.pos() < data_bits) out.data_bits += char('0' + r.bit());
  // Handles fill the rest but for fewer than 8 bits of padding.
  while (!r.over() && data.size() * 8 - r.pos() >= 8) out.handles.push_back(r.h(own));
  if (r.over()) out.error = "a handle runs past the object's end";
  return out;
}

// Gives the class names by number and, although const, also adds the numbers of entity classes to
// entity_classes_. If the section is absent, too short or longer than the file, the map is empty.
std::map<int, std::string> DwgFile::classes() const {
  std::map<int, std::string> out;
  size_t at = 0, size = 0;
  if (!section(1, &at, &size) || size < 16 + 4) return out;
  // The length follows the first 16 bytes, lowest byte first. The top byte is widened to unsigned
  // before the shift, because a value of 0x80 or more would otherwise reach the sign bit of an
  // int.
  size_t bytes = size_t(b_[at + 16] | b_[at + 17] << 8 | b_[at + 18] << 16 |
                        uint32_t(b_[at + 19]) << 24);
  if (at + 20 + bytes > b_.size()) return out;
  BitReader r(b_.data() + at + 20, bytes);
  // Another class is tried only while more than 8 bits remain, so that the padding of the last
  // byte is not taken for one.
  while (!r.over() && r.pos() + 8 < bytes * 8) {
    int number = r.bs();
    // The values not wanted here still have to be read, since their lengths vary and the name can
    // only be reached through them.
    r.bs();  // version
    r.tv();  // application
    r.tv();  // C++ class
    std::string name = r.tv();
    r.bit();  // was a zombie
    int item = r.bs();
    // An entry that ran past the end is dropped rather than stored half read.
    if (!r.over()) out[number] = name;
    if (!r.over() && item == 0x1F2) entity_classes_.insert(number);
  }
  return out;
}

// Decodes a whole entity into named fields, in stream order: extended data, common values, body,
// handles. The size is read after the graphics, the order object() uses for versions below 7. When
// an error is set, the fields read before it remain in the record.
Record DwgFile::entity(uint64_t handle, const std::string& class_name) const {
  Record rec;
  std::vector<uint8_t> data;
  if (!open(handle, &data)) {
    rec.error = "not in the object map";
    return rec;
  }
  BitReader r(data.data(), data.size());
  rec.type = r.bs();
  uint64_t own = r.h(0);
  rec.handle = own;
  if (own != handle) {
    rec.error = "the record names another handle";
    return rec;
  }
  eed_fields(r, own, &rec.fields);
  if (r.bit()) {  // graphics
    uint32_t n = r.rl();
    for (uint32_t i = 0; i < n && !r.over(); ++i) r.rc();
  }
  const uint32_t data_bits = r.rl();
  Fields& f = rec.fields;
  // The mode, the reactor count and the two flags below are needed twice: they are data here, and
  // after the body they decide which handles are present.
  const int mode = int(r.bits(2));
  f.push_back({"mode", num(mode)});
  const int reactors = r.bl();
  f.push_back({"reactors", num(reactors)});
  const int bylayer = int(r.bit());
  f.push_back({"linetype by layer", num(bylayer)});
  const int nolinks = int(r.bit());
  f.push_back({"colour", num(r.bs())});
  f.push_back({"linetype scale", num(r.bd())});
  f.push_back({"invisible", num(r.bs())});
  bool known = false;
  std::vector<std::string> own_handles;
  // Types from 500 up have numbers given by the file's class list, so the name must come from the
  // caller. Any name but "HATCH" is read as a light polyline.
  if (rec.type >= 500 && class_name == "HATCH") {
    // One name per handle to come: three boundary objects give three fields with the same name.
    own_handles.assign(size_t(hatch(r, f)), "boundary object");
    known = true;
  } else if (rec.type >= 500) {
    light_polyline(r, f);
    known = true;
  } else {
    own_handles = body(rec.type, r, f, version_, &known);
  }
  if (!known) {
    rec.error = "a type this reader does not decode";
    return rec;
  }
  // The body must end exactly where the size says. A field too many, too few or of the wrong kind
  // nearly always shows up here, and the handles, which start at this bit, are not read from a
  // wrong place.
  if (r.over() || r.pos() != data_bits) {
    char why[96];
    std::snprintf(why, sizeof why, "the data ends at bit %zu, its size says %u", r.pos(),
                  unsigned(data_bits));
    rec.error = why;
    return rec;
  }
  // Reads one handle, relative to the entity's own where it is stored so, and records what it
  // refers to. Each call consumes a handle, so the calls below must keep the order of the stream.
  auto handle_field = [&](const std::string& name) {
    f.push_back({name, Value::text(describe(r.h(own)))});
  };
  // The owner is stored only in mode 0; in the other modes the first handle is already a reactor
  // or the dictionary.
  if (mode == 0) handle_field("owner");
  for (int i = 0; i < reactors && !r.over(); ++i) handle_field("reactor");
  // This handle is read in every case, but a null one gives no field.
  uint64_t dictionary = r.h(own);
  if (dictionary) f.push_back({"extension dictionary", Value::text(describe(dictionary))});
  handle_field("layer");
  if (!bylayer) handle_field("linetype");
  if (!nolinks) {
    // The neighbours are read only to get past them and leave no field; without these two reads
    // the entity's own handles would be named wrongly.
    r.h(own);  // previous entity
    r.h(own);  // next entity
  }
  for (const std::string& name : own_handles) handle_field(name);
  // Only the padding of the last byte may be left. With a record of 40 bytes, stopping at bit 317
  // leaves 3 bits and passes; stopping at 308 leaves 12, so at least one handle was not accounted
  // for.
  if (r.over() || data.size() * 8 - r.pos() >= 8) {
    char why[96];
    std::snprintf(why, sizeof why, "%zu bits stand after the handles",
                  data.size() * 8 - r.pos());
    rec.error = why;
  }
  return rec;
}

}  // namespace dwg_bits
