// The entity records of R13 and R14 DWG files, decoded bit by bit by a reader written here from
// the format's bit codes alone (not the toolkit's reader), and compared field by field with
// values written down by hand from the drawing the test makes. A field the writer puts in the
// wrong place, with the wrong code or not at all shows as a field that differs, or as a record
// whose data does not end where its size says.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/TestData.h"
#include "tests/toolkit/write/dwg_bits.h"
#include "tests/toolkit/write/save_fixture.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/load.h"
#include "toolkit/write/save.h"

namespace {

using dwg_bits::BitReader;
using dwg_bits::DwgFile;
using dwg_bits::Fields;
using dwg_bits::Value;

// An empty list is a value too: N({}) matches a decoded field that holds no numbers. Numbers are
// compared count first, then one by one within 1e-12 * (1 + |expected|), so 0.6 need not come back
// with the very same bits, while a missing coordinate still fails.
Value N(std::initializer_list<double> v) { return Value::numbers(v); }
Value T(const char* s) { return Value::text(s); }
// The code is the same as T's; the separate name tells a reader that the text is a resolved
// handle. An expected text that ends in "#*" matches by its beginning: "VERTEX_2D #*" compares the
// first 11 characters, so "VERTEX_2D #1A3" passes and "VERTEX_3D #1A3" does not.
Value H(const char* s) { return Value::text(s); }  // a handle: what it names

// What a record holds: its type number, the common entity fields and the body's fields, in file
// order, followed by the handles named by what they lead to.
struct Expect {
  // The handle the drawing gives in group 5, in hex there as here. The tests look records up by
  // it, so the save has to keep the drawing's own handles.
  uint64_t handle;
  // A negative number marks an entity of a class: its type number is given out by the file, so no
  // fixed number can be written here. It also picks the layout with which the record is decoded.
  int type;
  // Order matters as much as the values: the comparison walks both lists side by side and stops at
  // the first name that differs.
  Fields fields;
};

// Fixture for the tests below. They write their source and output files under dir, so nothing in
// them may run before SetUp has filled it.
class DwgRecords : public write_test::SaveFixture {
 protected:
  // The override does not call the base class's SetUp; whatever a test needs set up has to come
  // from this call.
  void SetUp() override { write_test::start_toolkit_in_folder("vv-dwgrecords", &dir); }
};

// The drawing: every kind the R13 and R14 writer writes that a DXF file can bring, with values
// that differ from each field's default, so that a field written from the wrong place shows.
const char kDrawing[] =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1014\n9\n$HANDSEED\n5\n200\n0\nENDSEC\n"
    "0\nSECTION\n2\nTABLES\n"
    "0\nTABLE\n2\nAPPID\n5\n9\n70\n1\n0\nAPPID\n5\n12\n2\nACAD\n70\n0\n0\nENDTAB\n"
    "0\nTABLE\n2\nLAYER\n5\n2\n70\n2\n"
    "0\nLAYER\n5\n10\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n"
    "0\nLAYER\n5\n11\n2\nWALLS\n70\n0\n62\n3\n6\nCONTINUOUS\n"
    "0\nENDTAB\n0\nENDSEC\n"
    "0\nSECTION\n2\nBLOCKS\n"
    "0\nBLOCK\n5\n20\n8\n0\n2\nBOX\n70\n2\n10\n0.0\n20\n0.0\n30\n0.0\n3\nBOX\n"
    "0\nLINE\n5\n21\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n11\n1.0\n21\n1.0\n31\n0.0\n"
    "0\nATTDEF\n5\n23\n8\n0\n10\n0.5\n20\n0.25\n30\n0.0\n40\n0.2\n1\nDEF\n3\nWhat?\n2\nTAG1\n"
    "70\n8\n"
    "0\nENDBLK\n5\n22\n8\n0\n"
    "0\nBLOCK\n5\n24\n8\n0\n2\n*D1\n70\n1\n10\n0.0\n20\n0.0\n30\n0.0\n3\n*D1\n"
    "0\nLINE\n5\n25\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n11\n2.0\n21\n0.0\n31\n0.0\n"
    "0\nENDBLK\n5\n26\n8\n0\n"
    "0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLINE\n5\n30\n8\nWALLS\n62\n5\n10\n1.0\n20\n2.0\n30\n3.0\n11\n4.0\n21\n5.0\n31\n6.0\n"
    "39\n0.5\n"
    "0\nPOINT\n5\n31\n8\n0\n10\n7.0\n20\n8.0\n30\n9.0\n39\n1.5\n50\n30.0\n"
    "0\nCIRCLE\n5\n32\n8\n0\n10\n1.0\n20\n1.0\n30\n0.0\n40\n2.5\n"
    "0\nARC\n5\n33\n8\n0\n10\n2.0\n20\n3.0\n30\n0.0\n40\n4.0\n50\n90.0\n51\n180.0\n"
    "0\nTEXT\n5\n34\n8\n0\n10\n1.0\n20\n1.5\n30\n0.0\n40\n2.5\n1\nHello\n50\n90.0\n41\n0.75\n"
    "0\nSOLID\n5\n35\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n11\n2.0\n21\n0.0\n31\n0.0\n"
    "12\n0.0\n22\n2.0\n32\n0.0\n13\n2.0\n23\n2.0\n33\n0.0\n"
    "0\nTRACE\n5\n36\n8\n0\n10\n1.0\n20\n0.0\n30\n0.0\n11\n3.0\n21\n0.0\n31\n0.0\n"
    "12\n1.0\n22\n1.0\n32\n0.0\n13\n3.0\n23\n1.0\n33\n0.0\n"
    "0\n3DFACE\n5\n37\n8\n0\n10\n0.0\n20\n0.0\n30\n1.0\n11\n5.0\n21\n0.0\n31\n2.0\n"
    "12\n5.0\n22\n5.0\n32\n3.0\n13\n0.0\n23\n5.0\n33\n4.0\n70\n5\n"
    "0\nINSERT\n5\n38\n8\n0\n66\n1\n2\nBOX\n10\n10.0\n20\n20.0\n30\n0.0\n41\n2.0\n42\n3.0\n"
    "43\n1.0\n50\n90.0\n"
    "0\nATTRIB\n5\n39\n8\n0\n10\n10.5\n20\n20.25\n30\n0.0\n40\n0.2\n1\nVALUE\n2\nTAG1\n70\n0\n"
    "0\nSEQEND\n5\n3A\n8\n0\n"
    "0\nINSERT\n5\n3B\n8\n0\n2\nBOX\n10\n1.0\n20\n2.0\n30\n0.0\n70\n3\n71\n2\n44\n5.0\n45\n6.0\n"
    "0\nELLIPSE\n5\n3C\n8\n0\n10\n5.0\n20\n6.0\n30\n0.0\n11\n3.0\n21\n0.0\n31\n0.0\n"
    "40\n0.5\n41\n0.0\n42\n3.0\n"
    "0\nRAY\n5\n3D\n8\n0\n10\n1.0\n20\n1.0\n30\n0.0\n11\n0.6\n21\n0.8\n31\n0.0\n"
    "0\nXLINE\n5\n3E\n8\n0\n10\n-2.0\n20\n3.0\n30\n0.0\n11\n0.0\n21\n1.0\n31\n0.0\n"
    "0\nMTEXT\n5\n3F\n8\n0\n10\n4.0\n20\n5.0\n30\n0.0\n40\n1.25\n41\n20.0\n71\n5\n72\n1\n42\n7.5\n43\n1.25\n"
    "1\nTwo words\n"
    "0\nPOLYLINE\n5\n40\n8\n0\n66\n1\n10\n0.0\n20\n0.0\n30\n0.5\n70\n1\n40\n0.25\n41\n0.25\n"
    "0\nVERTEX\n5\n41\n8\n0\n10\n1.0\n20\n2.0\n30\n0.5\n42\n0.5\n"
    "0\nVERTEX\n5\n42\n8\n0\n10\n3.0\n20\n4.0\n30\n0.5\n40\n0.1\n41\n0.2\n"
    "0\nSEQEND\n5\n43\n8\n0\n"
    "0\nPOLYLINE\n5\n44\n8\n0\n66\n1\n10\n0.0\n20\n0.0\n30\n0.0\n70\n8\n"
    "0\nVERTEX\n5\n45\n8\n0\n10\n1.0\n20\n2.0\n30\n3.0\n70\n32\n"
    "0\nVERTEX\n5\n46\n8\n0\n10\n4.0\n20\n5.0\n30\n6.0\n70\n32\n"
    "0\nSEQEND\n5\n47\n8\n0\n"
    "0\nPOLYLINE\n5\n48\n8\n0\n66\n1\n10\n0.0\n20\n0.0\n30\n0.0\n70\n16\n71\n2\n72\n1\n"
    "0\nVERTEX\n5\n49\n8\n0\n10\n0.0\n20\n0.0\n30\n1.0\n70\n64\n"
    "0\nVERTEX\n5\n4A\n8\n0\n10\n0.0\n20\n1.0\n30\n2.0\n70\n64\n"
    "0\nSEQEND\n5\n4B\n8\n0\n"
    "0\nPOLYLINE\n5\n4C\n8\n0\n66\n1\n10\n0.0\n20\n0.0\n30\n0.0\n70\n64\n71\n3\n72\n1\n"
    "0\nVERTEX\n5\n4D\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n70\n192\n"
    "0\nVERTEX\n5\n4E\n8\n0\n10\n1.0\n20\n0.0\n30\n0.0\n70\n192\n"
    "0\nVERTEX\n5\n4F\n8\n0\n10\n0.0\n20\n1.0\n30\n0.0\n70\n192\n"
    "0\nVERTEX\n5\n50\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n70\n128\n71\n1\n72\n2\n73\n-3\n"
    "0\nSEQEND\n5\n51\n8\n0\n"
    "0\nSPLINE\n5\n52\n8\n0\n70\n8\n71\n3\n72\n8\n73\n4\n74\n0\n42\n1e-9\n43\n1e-8\n"
    "40\n0.0\n40\n0.0\n40\n0.0\n40\n0.0\n40\n1.0\n40\n1.0\n40\n1.0\n40\n1.0\n"
    "10\n0.0\n20\n0.0\n30\n0.0\n10\n1.0\n20\n2.0\n30\n0.0\n10\n3.0\n20\n2.0\n30\n0.0\n"
    "10\n4.0\n20\n0.0\n30\n0.0\n"
    "0\nDIMENSION\n5\n53\n8\n0\n2\n*D1\n3\nSTANDARD\n10\n0.0\n20\n1.0\n30\n0.0\n"
    "11\n1.0\n21\n1.25\n31\n0.0\n70\n32\n1\n<>mm\n13\n0.0\n23\n0.0\n33\n0.0\n"
    "14\n2.0\n24\n0.0\n34\n0.0\n50\n0.0\n"
    "0\nLEADER\n5\n54\n8\n0\n3\nSTANDARD\n71\n1\n72\n0\n73\n3\n74\n0\n75\n0\n76\n2\n"
    "10\n0.0\n20\n0.0\n30\n0.0\n10\n2.0\n20\n1.0\n30\n0.0\n"
    "0\nTOLERANCE\n5\n55\n8\n0\n3\nSTANDARD\n10\n1.0\n20\n2.0\n30\n0.0\n"
    "1\n{\\Fgdt;j}%%v0.1\n11\n1.0\n21\n0.0\n31\n0.0\n"
    "0\nLWPOLYLINE\n5\n56\n8\n0\n90\n3\n70\n1\n10\n0.0\n20\n0.0\n42\n0.5\n10\n4.0\n20\n0.0\n"
    "10\n4.0\n20\n3.0\n"
    "0\nMLINE\n5\n57\n8\n0\n2\nSTANDARD\n40\n1.0\n70\n0\n71\n1\n72\n2\n73\n2\n"
    "10\n0.0\n20\n0.0\n30\n0.0\n"
    "11\n0.0\n21\n0.0\n31\n0.0\n12\n1.0\n22\n0.0\n32\n0.0\n13\n0.0\n23\n1.0\n33\n0.0\n"
    "74\n2\n41\n0.5\n41\n0.0\n75\n0\n74\n2\n41\n-0.5\n41\n0.0\n75\n0\n"
    "11\n4.0\n21\n0.0\n31\n0.0\n12\n1.0\n22\n0.0\n32\n0.0\n13\n0.0\n23\n1.0\n33\n0.0\n"
    "74\n2\n41\n0.5\n41\n4.0\n75\n0\n74\n2\n41\n-0.5\n41\n4.0\n75\n0\n"
    "0\nHATCH\n5\n58\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n210\n0.0\n220\n0.0\n230\n1.0\n"
    "2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n2\n72\n0\n73\n1\n93\n3\n"
    "10\n0.0\n20\n0.0\n10\n4.0\n20\n0.0\n10\n4.0\n20\n3.0\n97\n0\n"
    "75\n0\n76\n1\n98\n1\n10\n1.0\n20\n1.0\n"
    "0\nDIMENSION\n5\n59\n8\n0\n2\n*D1\n3\nSTANDARD\n10\n3.0\n20\n4.0\n30\n0.0\n"
    "11\n2.0\n21\n2.0\n31\n0.0\n70\n164\n1\n\n15\n1.0\n25\n1.0\n35\n0.0\n40\n0.5\n"
    "0\nDIMENSION\n5\n5A\n8\n0\n2\n*D1\n3\nSTANDARD\n10\n0.0\n20\n2.0\n30\n0.0\n"
    "11\n1.0\n21\n2.5\n31\n0.0\n70\n33\n13\n0.0\n23\n0.0\n33\n0.0\n14\n3.0\n24\n1.0\n34\n0.0\n"
    "0\nDIMENSION\n5\n5B\n8\n0\n2\n*D1\n3\nSTANDARD\n10\n0.0\n20\n0.0\n30\n0.0\n"
    "11\n1.0\n21\n3.0\n31\n0.0\n70\n102\n13\n1.0\n23\n1.0\n33\n0.0\n14\n2.0\n24\n3.0\n34\n0.0\n"
    "0\nDIMENSION\n5\n5C\n8\n0\n2\n*D1\n3\nSTANDARD\n10\n1.0\n20\n0.0\n30\n0.0\n"
    "11\n0.0\n21\n0.0\n31\n0.0\n70\n35\n15\n-1.0\n25\n0.0\n35\n0.0\n40\n0.25\n"
    "0\nDIMENSION\n5\n5D\n8\n0\n2\n*D1\n3\nSTANDARD\n10\n0.0\n20\n5.0\n30\n0.0\n"
    "11\n1.0\n21\n1.0\n31\n0.0\n70\n34\n13\n0.0\n23\n0.0\n33\n0.0\n14\n4.0\n24\n0.0\n34\n0.0\n"
    "15\n0.0\n25\n1.0\n35\n0.0\n16\n2.0\n26\n2.0\n36\n0.0\n"
    "0\nDIMENSION\n5\n5E\n8\n0\n2\n*D1\n3\nSTANDARD\n10\n2.0\n20\n2.0\n30\n0.0\n"
    "11\n1.0\n21\n1.0\n31\n0.0\n70\n37\n13\n3.0\n23\n0.0\n33\n0.0\n14\n0.0\n24\n3.0\n34\n0.0\n"
    "15\n0.0\n25\n0.0\n35\n0.0\n"
    "0\nREGION\n5\n5F\n8\n0\n70\n1\n1\nkoo o n o\n"
    "0\nVIEWPORT\n5\n70\n8\n0\n67\n1\n10\n5.0\n20\n4.0\n30\n0.0\n40\n10.0\n41\n8.0\n"
    "68\n2\n69\n2\n1001\nACAD\n1000\nMVIEW\n1002\n{\n1070\n16\n"
    "1010\n1.0\n1020\n2.0\n1030\n0.0\n1010\n0.0\n1020\n0.0\n1030\n1.0\n1040\n0.0\n"
    "1040\n6.0\n1040\n3.0\n1040\n2.0\n1040\n50.0\n1040\n0.0\n1040\n0.0\n1070\n0\n"
    "1070\n100\n1070\n1\n1070\n0\n1070\n0\n1070\n0\n1070\n0\n1070\n0\n"
    "1040\n0.0\n1040\n0.0\n1040\n0.0\n1040\n0.5\n1040\n0.5\n1040\n1.0\n1040\n1.0\n"
    "1070\n0\n1002\n{\n1002\n}\n1002\n}\n"
    "0\nENDSEC\n0\nEOF\n";

// A file that cannot be opened gives an empty vector instead of an error. DwgFile then reports
// "short file", so a test that asserts on error() still fails with a reason.
std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

// The common entity fields every record of a model-space entity on layer 0 carries here: mode 2
// (model space), no reactors, linetype by layer, colour by layer, scale 1, visible.
Fields common(int colour = 256) {
  // "mode" has to stay the first entry: owned() and the paper-space viewport replace it by
  // position, not by name. The colour goes through double() because a braced list of doubles does
  // not accept an int variable.
  return {{"mode", N({2})},       {"reactors", N({0})},       {"linetype by layer", N({1})},
          {"colour", N({double(colour)})}, {"linetype scale", N({1})}, {"invisible", N({0})}};
}

// The same for a record inside a polyline or an insert: mode 0, its owner follows in the handles.
Fields owned() {
  // Works on a copy of the common fields, so a change to their names or order carries over to the
  // owned records.
  Fields f = common();
  // Replaces the value and leaves the name "mode" in place.
  f[0].second = N({0});
  return f;
}

// Takes the first list by value, so a temporary can be extended and returned. Nested calls build a
// record from front to back: common fields, then the body, then the handles, which is the order
// the decoder gives them in.
Fields join(Fields a, const Fields& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// DXF angles are in degrees and the records hold radians: the POINT's group 50 of 30.0 is expected
// as kPi / 6, the ARC's 90.0 and 180.0 as kPi / 2 and kPi.
const double kPi = 3.14159265358979323846;

// Every R13 and R14 record the drawing gives, by the handle it keeps.
std::vector<Expect> expectations(bool r13) {
  // The list is built anew for each release, since R13 and R14 differ in one field of the LEADER
  // and in two whole rows. A record is compared only when it has a row here, so a new entity in
  // kDrawing needs a row of its own.
  const Value z3 = N({0, 0, 0}), up = N({0, 0, 1});
  // The body that TEXT, ATTRIB and ATTDEF records share; the two attribute kinds add their tag and
  // flags behind it. The rotation is in radians. A width factor that the drawing leaves out is
  // expected as 1, as for the ATTRIB, while the TEXT has 0.75 from group 41.
  auto text_body = [&](double x, double y, double height, const char* text, double rotation,
                       double width) {
    // The parameters are the fields the drawing sets. The rest are the values expected when it
    // gives no alignment point, extrusion, oblique angle or justification, which holds for the
    // three texts that use this body.
    return Fields{{"elevation", N({0})},  {"insertion", N({x, y})},
                  {"alignment", N({0, 0})}, {"extrusion", up},
                  {"thickness", N({0})},  {"oblique", N({0})},
                  {"rotation", N({rotation})}, {"height", N({height})},
                  {"width factor", N({width})}, {"text", T(text)},
                  {"generation", N({0})}, {"horizontal", N({0})},
                  {"vertical", N({0})}};
  };
  // Some DXF values move on their way into a record. The 2D vertices have z 0.5 in the drawing and
  // 0 here, because the polyline's own elevation field carries the 0.5. The polyline with DXF flag
  // 8 shows 0 in its flags: the type number 16 already says that it is three-dimensional. The
  // dimension's block is *D1 in the drawing, but its header's name is expected as *D, without the
  // number.
  std::vector<Expect> e = {
      {0x30, 19, join(common(5), {{"start", N({1, 2, 3})}, {"end", N({4, 5, 6})},
                                  {"thickness", N({0.5})}, {"extrusion", up},
                                  {"layer", H("LAYER WALLS")}})},
      {0x31, 27, join(common(), {{"point", N({7, 8, 9})}, {"thickness", N({1.5})},
                                 {"extrusion", up}, {"x-axis angle", N({kPi / 6})},
                                 {"layer", H("LAYER 0")}})},
      {0x32, 18, join(common(), {{"centre", N({1, 1, 0})}, {"radius", N({2.5})},
                                 {"thickness", N({0})}, {"extrusion", up},
                                 {"layer", H("LAYER 0")}})},
      {0x33, 17, join(common(), {{"centre", N({2, 3, 0})}, {"radius", N({4})},
                                 {"thickness", N({0})}, {"extrusion", up},
                                 {"start angle", N({kPi / 2})}, {"end angle", N({kPi})},
                                 {"layer", H("LAYER 0")}})},
      {0x34, 1, join(join(common(), text_body(1, 1.5, 2.5, "Hello", kPi / 2, 0.75)),
                     {{"layer", H("LAYER 0")}, {"style", H("STYLE STANDARD")}})},
      {0x35, 31, join(common(), {{"thickness", N({0})}, {"elevation", N({0})},
                                 {"corner 1", N({0, 0})}, {"corner 2", N({2, 0})},
                                 {"corner 3", N({0, 2})}, {"corner 4", N({2, 2})},
                                 {"extrusion", up}, {"layer", H("LAYER 0")}})},
      {0x36, 32, join(common(), {{"thickness", N({0})}, {"elevation", N({0})},
                                 {"corner 1", N({1, 0})}, {"corner 2", N({3, 0})},
                                 {"corner 3", N({1, 1})}, {"corner 4", N({3, 1})},
                                 {"extrusion", up}, {"layer", H("LAYER 0")}})},
      {0x37, 28, join(common(), {{"corner 1", N({0, 0, 1})}, {"corner 2", N({5, 0, 2})},
                                 {"corner 3", N({5, 5, 3})}, {"corner 4", N({0, 5, 4})},
                                 {"invisible edges", N({5})}, {"layer", H("LAYER 0")}})},
      {0x38, 7, join(common(), {{"insertion", N({10, 20, 0})}, {"scale", N({2, 3, 1})},
                                {"rotation", N({kPi / 2})}, {"extrusion", up},
                                {"attributes follow", N({1})}, {"layer", H("LAYER 0")},
                                {"block", H("BLOCK_HEADER BOX")},
                                {"first attribute", H("ATTRIB #39")},
                                {"last attribute", H("ATTRIB #39")},
                                {"seqend", H("SEQEND #3A")}})},
      {0x39, 2,
       join(join(owned(),
                 text_body(10.5, 20.25, 0.2, "VALUE", 0, 1)),
            {{"tag", T("TAG1")}, {"field length", N({0})}, {"flags", N({0})},
             {"owner", H("INSERT #38")}, {"layer", H("LAYER 0")},
             {"style", H("STYLE STANDARD")}})},
      {0x3B, 8, join(common(), {{"insertion", N({1, 2, 0})}, {"scale", N({1, 1, 1})},
                                {"rotation", N({0})}, {"extrusion", up},
                                {"attributes follow", N({0})}, {"columns", N({3})},
                                {"rows", N({2})}, {"column spacing", N({5})},
                                {"row spacing", N({6})}, {"layer", H("LAYER 0")},
                                {"block", H("BLOCK_HEADER BOX")}})},
      {0x3C, 35, join(common(), {{"centre", N({5, 6, 0})}, {"major axis", N({3, 0, 0})},
                                 {"extrusion", up}, {"ratio", N({0.5})},
                                 {"start parameter", N({0})}, {"end parameter", N({3})},
                                 {"layer", H("LAYER 0")}})},
      {0x3D, 40, join(common(), {{"point", N({1, 1, 0})}, {"direction", N({0.6, 0.8, 0})},
                                 {"layer", H("LAYER 0")}})},
      {0x3E, 41, join(common(), {{"point", N({-2, 3, 0})}, {"direction", N({0, 1, 0})},
                                 {"layer", H("LAYER 0")}})},
      {0x3F, 44, join(common(), {{"insertion", N({4, 5, 0})}, {"extrusion", up},
                                 {"x direction", N({1, 0, 0})}, {"width", N({20})},
                                 {"height", N({1.25})}, {"attachment", N({5})},
                                 {"direction", N({1})}, {"extents height", N({0})},
                                 {"extents width", N({0})}, {"text", T("Two words")},
                                 {"layer", H("LAYER 0")}, {"style", H("STYLE STANDARD")}})},
      {0x40, 15, join(common(), {{"flags", N({1})}, {"curve type", N({0})},
                                 {"start width", N({0.25})}, {"end width", N({0.25})},
                                 {"thickness", N({0})}, {"elevation", N({0.5})},
                                 {"extrusion", up}, {"layer", H("LAYER 0")},
                                 {"first vertex", H("VERTEX_2D #41")},
                                 {"last vertex", H("VERTEX_2D #42")},
                                 {"seqend", H("SEQEND #43")}})},
      // A vertex without widths of its own takes the polyline's.
      {0x41, 10, join(owned(),
                      {{"flags", N({0})}, {"x", N({1})}, {"y", N({2})}, {"z", N({0})},
                       {"widths", N({0.25, 0.25})}, {"bulge", N({0.5})},
                       {"tangent", N({0})}, {"owner", H("POLYLINE_2D #40")},
                       {"layer", H("LAYER 0")}})},
      {0x42, 10, join(owned(),
                      {{"flags", N({0})}, {"x", N({3})}, {"y", N({4})}, {"z", N({0})},
                       {"widths", N({0.1, 0.2})}, {"bulge", N({0})},
                       {"tangent", N({0})}, {"owner", H("POLYLINE_2D #40")},
                       {"layer", H("LAYER 0")}})},
      {0x43, 6, join(owned(),
                     {{"owner", H("POLYLINE_2D #40")}, {"layer", H("LAYER 0")}})},
      {0x44, 16, join(common(), {{"curve flags", N({0})}, {"flags", N({0})},
                                 {"layer", H("LAYER 0")},
                                 {"first vertex", H("VERTEX_3D #45")},
                                 {"last vertex", H("VERTEX_3D #46")},
                                 {"seqend", H("SEQEND #47")}})},
      {0x45, 11, join(owned(),
                      {{"flags", N({32})}, {"point", N({1, 2, 3})},
                       {"owner", H("POLYLINE_3D #44")}, {"layer", H("LAYER 0")}})},
      {0x48, 30, join(common(), {{"flags", N({16})}, {"curve type", N({0})},
                                 {"m", N({2})}, {"n", N({1})}, {"m density", N({0})},
                                 {"n density", N({0})}, {"layer", H("LAYER 0")},
                                 {"first vertex", H("VERTEX_MESH #49")},
                                 {"last vertex", H("VERTEX_MESH #4A")},
                                 {"seqend", H("SEQEND #4B")}})},
      {0x4A, 12, join(owned(),
                      {{"flags", N({64})}, {"point", N({0, 1, 2})},
                       {"owner", H("POLYLINE_MESH #48")}, {"layer", H("LAYER 0")}})},
      {0x4C, 29, join(common(), {{"vertices", N({3})}, {"faces", N({1})},
                                 {"layer", H("LAYER 0")},
                                 {"first vertex", H("VERTEX_PFACE #4D")},
                                 {"last vertex", H("VERTEX_PFACE_FACE #50")},
                                 {"seqend", H("SEQEND #51")}})},
      {0x4E, 13, join(owned(),
                      {{"flags", N({192})}, {"point", N({1, 0, 0})},
                       {"owner", H("POLYLINE_PFACE #4C")}, {"layer", H("LAYER 0")}})},
      {0x50, 14, join(owned(),
                      {{"indexes", N({1, 2, -3, 0})}, {"owner", H("POLYLINE_PFACE #4C")},
                       {"layer", H("LAYER 0")}})},
      {0x52, 36, join(common(), {{"scenario", N({1})}, {"degree", N({3})},
                                 {"rational", N({0})}, {"closed", N({0})},
                                 {"periodic", N({0})}, {"knot tolerance", N({1e-9})},
                                 {"control tolerance", N({1e-8})}, {"knots", N({8})},
                                 {"control points", N({4})}, {"weighted", N({0})},
                                 {"knot values", N({0, 0, 0, 0, 1, 1, 1, 1})},
                                 {"points", N({0, 0, 0, 1, 2, 0, 3, 2, 0, 4, 0, 0})},
                                 {"layer", H("LAYER 0")}})},
      // Text at its default place (flag 128 clear), written as the text flags value 3.
      {0x53, 21, join(common(), {{"extrusion", up}, {"text point", N({1, 1.25})},
                                 {"elevation", N({0})}, {"text flags", N({3})},
                                 {"text", T("<>mm")}, {"text rotation", N({0})},
                                 {"horizontal direction", N({0})},
                                 {"insertion scale", N({1, 1, 1})},
                                 {"insertion rotation", N({0})}, {"clone point", N({0, 0})},
                                 {"13", N({0, 0, 0})}, {"14", N({2, 0, 0})},
                                 {"10", N({0, 1, 0})}, {"extension rotation", N({0})},
                                 {"rotation", N({0})}, {"layer", H("LAYER 0")},
                                 {"style", H("DIMSTYLE STANDARD")},
                                 {"block", H("BLOCK_HEADER *D")}})},
      {0x55, 46, join(common(), {{"unknown", N({0})}, {"text height", N({0.18})},
                                 {"gap", N({0.09})}, {"insertion", N({1, 2, 0})},
                                 {"x direction", N({1, 0, 0})}, {"extrusion", up},
                                 {"text", T("{\\Fgdt;j}%%v0.1")}, {"layer", H("LAYER 0")},
                                 {"style", H("DIMSTYLE STANDARD")}})},
  };
  // Kept out of the list above because its layout depends on the release in the middle of the
  // record. The two points are one field of six numbers, (0, 0, 0) and (2, 1, 0) one after the
  // other.
  Fields leader = join(common(), {{"unknown", N({0})}, {"annotation type", N({3})},
                                  {"path type", N({0})}, {"points", N({0, 0, 0, 2, 1, 0})},
                                  {"origin", N({0, 0, 0})}, {"extrusion", up},
                                  {"x direction", N({1, 0, 0})},
                                  {"offset to block", N({0, 0, 0})}});
  // This has to be added between the block offset and the gap. At any later place the R14
  // comparison would stop with "end projection" decoded where "gap" was expected.
  if (!r13) leader.push_back({"end projection", N({0, 0, 0})});
  // The gap of 0.09 and the arrow size of 0.18 are not among the LEADER's groups in the drawing,
  // nor is an annotation object, so that handle is expected as null. The arrowhead flag 1 comes
  // from its group 71.
  leader = join(leader, {{"gap", N({0.09})}, {"box height", N({0})}, {"box width", N({0})},
                         {"hook line", N({0})}, {"arrowhead", N({1})},
                         {"arrow kind", N({0})}, {"arrow size", N({0.18})},
                         {"unknown 1", N({0})}, {"unknown 2", N({0})},
                         {"dimension colour", N({0})}, {"colour", N({256})},
                         {"unknown 3", N({0})}, {"unknown 4", N({0})},
                         {"layer", H("LAYER 0")}, {"annotation", H("null")},
                         {"style", H("DIMSTYLE STANDARD")}});
  // The place of a row in the list does not matter to the comparison, as the record is fetched by
  // its handle; it only sets which row is checked first.
  e.push_back({0x54, 45, leader});
  // The block's own records: inside a block definition, owned by its block header.
  e.push_back({0x20, 4, join(owned(), {{"name", T("BOX")}, {"owner", H("BLOCK_HEADER BOX")},
                                       {"layer", H("LAYER 0")}})});
  // The ATTDEF has the ATTRIB's fields with the prompt added after the flags. Its owner is the
  // block header, as it stands in the block's definition, whereas the ATTRIB belongs to its
  // INSERT. The flags value 8 is the drawing's group 70.
  e.push_back({0x23, 3, join(join(owned(), text_body(0.5, 0.25, 0.2, "DEF", 0, 1)),
                             {{"tag", T("TAG1")}, {"field length", N({0})}, {"flags", N({8})},
                              {"prompt", T("What?")}, {"owner", H("BLOCK_HEADER BOX")},
                              {"layer", H("LAYER 0")}, {"style", H("STYLE STANDARD")}})});
  // An ENDBLK has no body of its own: its handles follow directly on the common fields. A stray
  // field from the writer would therefore show up as a name that differs at "owner".
  e.push_back({0x22, 5, join(owned(), {{"owner", H("BLOCK_HEADER BOX")},
                                       {"layer", H("LAYER 0")}})});
  // Each vertex is one field of nine numbers, the point, the direction along the line and the
  // direction across it, as groups 11, 12 and 13 give them. Then come two fields for each of the
  // two lines of the style. At the second vertex the first line has {0.5, 4}: its offset and its
  // distance along the segment. The empty lists stand for the fill counts of 0 in group 75.
  e.push_back({0x57, 47, join(common(), {{"scale", N({1})}, {"justification", N({0})},
                                         {"base point", z3}, {"extrusion", up},
                                         {"open/closed", N({1})}, {"lines", N({2})},
                                         {"vertices", N({2})},
                                         {"vertex", N({0, 0, 0, 1, 0, 0, 0, 1, 0})},
                                         {"segment parameters", N({0.5, 0})},
                                         {"fill parameters", N({})},
                                         {"segment parameters", N({-0.5, 0})},
                                         {"fill parameters", N({})},
                                         {"vertex", N({4, 0, 0, 1, 0, 0, 0, 1, 0})},
                                         {"segment parameters", N({0.5, 4})},
                                         {"fill parameters", N({})},
                                         {"segment parameters", N({-0.5, 4})},
                                         {"fill parameters", N({})},
                                         {"layer", H("LAYER 0")},
                                         {"style", H("MLINESTYLE STANDARD")}})});
  // A radius dimension with its text moved by the user (flag 128).
  e.push_back({0x59, 25, join(common(), {{"extrusion", up}, {"text point", N({2, 2})},
                                         {"elevation", N({0})}, {"text flags", N({2})},
                                         {"text", T("")}, {"text rotation", N({0})},
                                         {"horizontal direction", N({0})},
                                         {"insertion scale", N({1, 1, 1})},
                                         {"insertion rotation", N({0})},
                                         {"clone point", N({0, 0})}, {"10", N({3, 4, 0})},
                                         {"15", N({1, 1, 0})}, {"leader length", N({0.5})},
                                         {"layer", H("LAYER 0")},
                                         {"style", H("DIMSTYLE STANDARD")},
                                         {"block", H("BLOCK_HEADER *D")}})});
  // The other dimension kinds: the common part as for the radius one, then each kind's points.
  auto dimension = [&](double tx, double ty, const Fields& own) {
    // The order is the common entity fields, the part shared by the dimension kinds, the points of
    // one kind, then the three handles. The text flags are 3 here and 2 in the radius record above
    // because none of the drawing's group 70 values for these kinds contains 128, while the radius
    // one is 164 = 128 + 32 + 4.
    return join(join(common(), {{"extrusion", up}, {"text point", N({tx, ty})},
                                {"elevation", N({0})}, {"text flags", N({3})},
                                {"text", T("")}, {"text rotation", N({0})},
                                {"horizontal direction", N({0})},
                                {"insertion scale", N({1, 1, 1})},
                                {"insertion rotation", N({0})}, {"clone point", N({0, 0})}}),
                join(own, {{"layer", H("LAYER 0")}, {"style", H("DIMSTYLE STANDARD")},
                           {"block", H("BLOCK_HEADER *D")}}));
  };
  // Aligned: group 70 is 33 = 32 + 1, and the 1 becomes type 22. The points are named by their DXF
  // group codes. The linear record 0x53 has the same fields followed by a rotation, which this
  // kind lacks.
  e.push_back({0x5A, 22, dimension(1, 2.5, {{"13", N({0, 0, 0})}, {"14", N({3, 1, 0})},
                                             {"10", N({0, 2, 0})},
                                             {"extension rotation", N({0})}})});
  // Ordinate: group 70 is 102 = 64 + 32 + 6. The 6 gives type 20, and the 64 is not kept as a flag
  // but becomes the "x type" field with the value 1.
  e.push_back({0x5B, 20, dimension(1, 3, {{"10", N({0, 0, 0})}, {"13", N({1, 1, 0})},
                                           {"14", N({2, 3, 0})}, {"x type", N({1})}})});
  // Diameter: group 70 is 35 = 32 + 3. Point 15 comes before point 10 here, the reverse of the
  // radius record, so the two kinds cannot share one list of points.
  e.push_back({0x5C, 26, dimension(0, 0, {{"15", N({-1, 0, 0})}, {"10", N({1, 0, 0})},
                                           {"leader length", N({0.25})}})});
  // Angle between two lines: group 70 is 34 = 32 + 2. Point 16 comes first and has two
  // coordinates, so the z that the drawing gives in group 36 has no place in the field; the other
  // four points have three.
  e.push_back({0x5D, 24, dimension(1, 1, {{"16", N({2, 2})}, {"13", N({0, 0, 0})},
                                           {"14", N({4, 0, 0})}, {"15", N({0, 1, 0})},
                                           {"10", N({0, 5, 0})}})});
  // Angle by three points: group 70 is 37 = 32 + 5. It has no point 16, and its point 10 comes
  // first instead of last.
  e.push_back({0x5E, 23, dimension(1, 1, {{"10", N({2, 2, 0})}, {"13", N({3, 0, 0})},
                                           {"14", N({0, 3, 0})}, {"15", N({0, 0, 0})}})});
  // Modeler data: the SAT text in blocks behind their sizes, printable characters mirrored
  // (shown here as the text they stand for), then no wireframe.
  e.push_back({0x5F, 37, join(common(), {{"empty", N({0})}, {"unknown", N({1})},
                                         {"version", N({1})}, {"block", T("400 0 1 0\n")},
                                         {"wireframe", N({0})}, {"layer", H("LAYER 0")}})});
  // A paper-space viewport of these releases keeps its view in "ACAD" "MVIEW" extended data,
  // item by item as the file gave it.
  Fields mview = {{"xdata", H("APPID ACAD")}, {"1000", T("MVIEW")}, {"1002", T("{")},
                  {"1070", N({16})},          {"1010", N({1, 2, 0})},  {"1010", N({0, 0, 1})}};
  // Each item of the extended data is a field of its own, so seven numbers make seven fields named
  // "1040". The values repeat those of kDrawing in the same order; a change there has to be made
  // here as well.
  for (double v : {0.0, 6.0, 3.0, 2.0, 50.0, 0.0, 0.0}) mview.push_back({"1040", N({v})});
  // Eight integers stand between the two runs of seven reals. As the names are compared in order,
  // an item written with the wrong group code ends the comparison at that item.
  for (double v : {0.0, 100.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0}) mview.push_back({"1070", N({v})});
  // The second run of reals, again with the drawing's values in the drawing's order.
  for (double v : {0.0, 0.0, 0.0, 0.5, 0.5, 1.0, 1.0}) mview.push_back({"1040", N({v})});
  // One more integer, then an empty pair of braces, then the brace that closes the one opened
  // after "MVIEW". The braces have to balance as they do in the drawing.
  mview = join(mview, {{"1070", N({0})}, {"1002", T("{")}, {"1002", T("}")}, {"1002", T("}")}});
  // A copy, so that the mode can be changed for this record without touching what common() gives
  // the others.
  Fields paper = common();
  // Mode 1 is paper space, which the drawing asks for with group 67 set to 1.
  paper[0].second = N({1});
  // The extended data stand ahead of the common fields in the record, which is why mview is the
  // first argument. The drawing names no handle for the viewport's header, so any VP_ENT_HDR is
  // accepted.
  e.push_back({0x70, 34, join(join(mview, paper),
                              {{"centre", N({5, 4, 0})}, {"width", N({10})}, {"height", N({8})},
                               {"layer", H("LAYER 0")}, {"header", H("VP_ENT_HDR #*")}})});
  // The hatch has a row for R14 only. Its type of -2 makes the test decode the record with the
  // "HATCH" layout. The three corners of the boundary path are one field of six numbers, x and y
  // in turn, and the path is closed by its flag and not by a repeated first corner.
  if (!r13)
    e.push_back({0x58, -2, join(common(), {{"elevation", N({0})}, {"extrusion", up},
                                           {"pattern", T("SOLID")}, {"solid", N({1})},
                                           {"associative", N({0})}, {"paths", N({1})},
                                           {"path flags", N({2})}, {"bulges", N({0})},
                                           {"closed", N({1})},
                                           {"vertices", N({0, 0, 4, 0, 4, 3})},
                                           {"boundary objects", N({0})},
                                           {"style", N({0})}, {"pattern type", N({1})},
                                           {"seeds", N({1, 1})}, {"layer", H("LAYER 0")}})});
  // R13 has no light polylines: there it is a POLYLINE with vertices, under new handles.
  if (!r13)
    e.push_back({0x56, -1, join(common(), {{"flags", N({512 + 16})}, {"points", N({3})},
                                           {"bulges", N({3})},
                                           {"vertices", N({0, 0, 4, 0, 4, 3})},
                                           {"bulge values", N({0.5, 0, 0})},
                                           {"layer", H("LAYER 0")}})});
  // For R13 the list is two rows shorter than for R14, and its LEADER row one field shorter.
  return e;
}

// Opens the drawing once and saves it in both releases from the same open copy, so the R14 pass
// also depends on the R13 save having left the drawing, its handles included, as it was.
TEST_F(DwgRecords, EveryEntityKindFieldByFieldInR13AndR14) {
  std::string source = dir + "/kinds.dxf";
  // The stream is a temporary that is closed at the end of this statement, so the file is complete
  // on disk before the toolkit opens it.
  std::ofstream(source, std::ios::binary) << kDrawing;
  TkDrawing* d = tk_open_drawing(source.c_str(), 1, 0);
  ASSERT_NE(d, nullptr) << tk_error_text(tk_get_last_error());
  for (TkVersion v : {TK_VERSION_AC1012, TK_VERSION_AC1014}) {
    // One flag picks the output name, the reader's version and the expected rows. These have to
    // agree: the reader cannot tell that it was given the wrong version and would look for fields
    // at the wrong bits.
    const bool r13 = v == TK_VERSION_AC1012;
    SCOPED_TRACE(r13 ? "R13" : "R14");
    std::string out = dir + (r13 ? "/kinds13.dwg" : "/kinds14.dwg");
    ASSERT_EQ(tk_save_drawing(d, out.c_str(), TK_FILE_DWG, v, 0, 16, 0, 1), 1)
        << tk_error_text(tk_get_last_error());
    // The constructor reads the object map at once. Without the map no handle could be found,
    // hence the assertion on error() before any record is asked for.
    DwgFile file(file_bytes(out), r13 ? 5 : 6);
    ASSERT_EQ(file.error(), "");
    for (const Expect& e : expectations(r13)) {
      char name[32];
      std::snprintf(name, sizeof name, "record #%llX", static_cast<unsigned long long>(e.handle));
      SCOPED_TRACE(name);
      // The class name is passed for each record but describes the layout of class entities:
      // "HATCH" for -2, "LWPOLYLINE" for the rest. The wrong name would read a hatch's bits as
      // polyline fields.
      dwg_bits::Record rec = file.entity(e.handle, e.type == -2 ? "HATCH" : "LWPOLYLINE");
      // A record that does not decode to its end stops the test here, since its fields would be
      // misread and their differences would say nothing. Wrong types and values below are only
      // noted, and the loop goes on.
      ASSERT_EQ(rec.error, "");
      if (e.type < 0)  // -1 a light polyline, -2 a hatch
        EXPECT_GE(rec.type, 500) << "a class entity's type is its class number";
      else
        EXPECT_EQ(rec.type, e.type);
      // The decoded list comes first and the expected one second. The order counts, because "#*"
      // is understood in the expected value alone.
      dwg_bits::expect_fields(rec.fields, e.fields);
    }
  }
  tk_close_drawing(d);
}

// R13 has no light polylines: the one of the drawing is written as a POLYLINE with a VERTEX per
// point (the bulge with its point) and a SEQEND, under handles of their own.
TEST_F(DwgRecords, AnR13FileHoldsALightPolylineAsAPolylineWithVertices) {
  std::string source = dir + "/kinds.dxf";
  std::ofstream(source, std::ios::binary) << kDrawing;
  TkDrawing* d = tk_open_drawing(source.c_str(), 1, 0);
  ASSERT_NE(d, nullptr) << tk_error_text(tk_get_last_error());
  std::string out = dir + "/light13.dwg";
  ASSERT_EQ(tk_save_drawing(d, out.c_str(), TK_FILE_DWG, TK_VERSION_AC1012, 0, 16, 0, 1), 1)
      << tk_error_text(tk_get_last_error());
  // The drawing is closed before the file is read, so what follows depends on the saved bytes
  // alone.
  tk_close_drawing(d);
  DwgFile file(file_bytes(out), 5);
  ASSERT_EQ(file.error(), "");
  // The handle of the new POLYLINE is chosen by the writer, so the test has to find it by going
  // through the object map.
  std::vector<uint64_t> polylines;
  for (const auto& [handle, offset] : file.offsets()) {
    (void)offset;
    // Type 15 is the 2D polyline. The drawing's 3D polyline, mesh and polyface have the types 16,
    // 30 and 29 and are not caught; its own 2D polyline is, and is left out by its handle 0x40.
    if (file.type_of(handle) == 15 && handle != 0x40) polylines.push_back(handle);
  }
  // This has to be an assertion that stops the test: the next line takes element 0, which does not
  // exist when nothing was found.
  ASSERT_EQ(polylines.size(), 1u) << "one POLYLINE besides the drawing's own";
  dwg_bits::Record p = file.entity(polylines[0]);
  ASSERT_EQ(p.error, "");
  // Its first, last and closing records, by handle.
  auto handle_of = [&](const std::string& field) -> uint64_t {
    // Takes the handle back out of the decoded text: "VERTEX_2D #1A3" gives 0x1A3. A field that is
    // absent, or whose value has no '#', gives 0. It reads p.fields, which therefore has to keep
    // the true handles.
    for (const auto& [name, value] : p.fields) {
      size_t hash = value.s.find('#');
      if (name == field && hash != std::string::npos)
        return std::strtoull(value.s.c_str() + hash + 1, nullptr, 16);
    }
    return 0;
  };
  const Value up = N({0, 0, 1});
  // A copy to put wildcards into; handle_of still needs the handles in p.fields afterwards.
  Fields fields = p.fields;
  // Turns "VERTEX_2D #1A3" into "VERTEX_2D #*", as the handles cannot be known beforehand while
  // the kinds can. A value without '#' becomes a bare "*", since npos + 1 wraps round to 0, and so
  // fails to match instead of passing unseen.
  for (auto& [name, value] : fields)
    if (name == "first vertex" || name == "last vertex" || name == "seqend")
      value.s = value.s.substr(0, value.s.find('#') + 1) + "*";
  // The flags value 1 is the closed flag from the light polyline's group 70. The drawing gives it
  // no widths and no elevation, so these are expected as 0.
  dwg_bits::expect_fields(
      fields, join(common(), {{"flags", N({1})}, {"curve type", N({0})},
                              {"start width", N({0})}, {"end width", N({0})},
                              {"thickness", N({0})}, {"elevation", N({0})}, {"extrusion", up},
                              {"layer", H("LAYER 0")}, {"first vertex", H("VERTEX_2D #*")},
                              {"last vertex", H("VERTEX_2D #*")}, {"seqend", H("SEQEND #*")}}));
  uint64_t first = handle_of("first vertex"), last = handle_of("last vertex");
  // Also keeps the loop below within the table of three points. The subtraction is unsigned, so a
  // last handle smaller than the first gives a huge number and fails here, as do two missing
  // fields, which give 0.
  ASSERT_EQ(last - first, 2u) << "three vertices, one after the other";
  // The drawing gives group 42 after the first of its three points, so the bulge of 0.5 belongs to
  // that vertex and the other two have 0.
  const double points[3][3] = {{0, 0, 0.5}, {4, 0, 0}, {4, 3, 0}};  // x, y, bulge
  // Both ends are included: the difference of 2 asserted above makes three passes, and h - first
  // runs from 0 to 2.
  for (uint64_t h = first; h <= last; ++h) {
    SCOPED_TRACE(h);
    dwg_bits::Record v = file.entity(h);
    ASSERT_EQ(v.error, "");
    const double* q = points[h - first];
    // The widths are 0 here and not those of the drawing's other polyline, as a vertex takes the
    // widths of its own polyline. The owner is matched by its kind, not by its handle.
    dwg_bits::expect_fields(v.fields, join(owned(), {{"flags", N({0})}, {"x", N({q[0]})},
                                                     {"y", N({q[1]})}, {"z", N({0})},
                                                     {"widths", N({0, 0})},
                                                     {"bulge", N({q[2]})}, {"tangent", N({0})},
                                                     {"owner", H("POLYLINE_2D #*")},
                                                     {"layer", H("LAYER 0")}}));
  }
  // type_of gives -1 for a handle that is not in the object map, so a SEQEND that is named but not
  // written fails here too.
  EXPECT_EQ(file.type_of(handle_of("seqend")), 6);
}

}  // namespace

namespace {

// Objects of classes the toolkit keeps only as the bits it read: written back as they came, they
// must be what the program that made the file wrote, bit for bit, with the same handles.
TEST_F(DwgRecords, ObjectsKeptAsReadAreWrittenAsTheyCame) {
  std::vector<std::string> files = vvtest::TestDataDrawings();
  if (files.empty()) GTEST_SKIP() << "no shared test data";
  std::map<std::string, int> compared;
  for (const std::string& name : files) {
    // rfind with position 0 looks at the start of the name only, so this keeps the names that
    // begin with "dwg/".
    if (name.rfind("dwg/", 0) != 0) continue;
    std::string source = vvtest::TestDataPath(name);
    std::vector<uint8_t> bytes = file_bytes(source);
    // The first six bytes of a DWG file name its version. Files of other versions are passed over
    // because the save below writes AC1015, and the bits can be compared only when the version
    // stays the same. The size is tested first, as the range of six bytes must exist.
    if (bytes.size() < 6 || std::string(bytes.begin(), bytes.begin() + 6) != "AC1015") continue;
    DwgFile before(bytes, 7);
    // Class numbers belong to one file: an object's type means nothing without the list of the
    // file it was read from, hence a second list for the written file below.
    std::map<int, std::string> classes = before.classes();
    TkDrawing* d = tk_open_drawing(source.c_str(), 1, 0);
    // A file the toolkit does not open is passed over, not counted as a failure; this test is
    // about what a save does to objects that were read.
    if (!d) continue;
    std::string out = dir + "/kept.dwg";
    ASSERT_EQ(tk_save_drawing(d, out.c_str(), TK_FILE_DWG, TK_VERSION_AC1015, 0, 16, 0, 1), 1)
        << name << ": " << tk_error_text(tk_get_last_error());
    tk_close_drawing(d);
    // kept.dwg is written over for each source file, so it has to be read before the next pass.
    DwgFile after(file_bytes(out), 7);
    // Not const, because the look-up with [] below needs to be able to insert: a type without a
    // class in the written file gives an empty name, which then fails the comparison.
    std::map<int, std::string> written_classes = after.classes();
    for (const auto& [handle, offset] : before.offsets()) {
      (void)offset;
      // The source file's object sets the standard. One that this reader cannot take apart is
      // skipped below, while its counterpart in the written file must decode.
      DwgFile::Object a = before.object(handle);
      auto c = classes.find(a.type);
      if (!a.error.empty() || c == classes.end()) continue;
      if (c->second != "MATERIAL" && c->second != "MLEADERSTYLE") continue;
      char what[64];
      std::snprintf(what, sizeof what, "%s #%llX", c->second.c_str(),
                    static_cast<unsigned long long>(handle));
      SCOPED_TRACE(name + " " + what);
      DwgFile::Object b = after.object(handle);
      ASSERT_EQ(b.error, "");
      // The names are compared and not the type numbers, as the written file may number its
      // classes differently.
      EXPECT_EQ(written_classes[b.type], c->second);
      // Compared ahead of the bits so that a difference in length is reported as two plain numbers
      // beside the long strings of 0 and 1.
      EXPECT_EQ(b.data_bits.size(), a.data_bits.size());
      EXPECT_EQ(b.data_bits, a.data_bits);
      // These are the handles the references lead to, in file order, so a reference stored
      // relative to the object in one file and in full in the other counts as equal.
      EXPECT_EQ(b.handles, a.handles);
      ++compared[c->second];
    }
  }
  // The counts are printed and not asserted, so the output tells how much was really compared; a
  // class that was not met has no line.
  for (const auto& [cls, n] : compared) std::printf("%s: %d objects compared\n", cls.c_str(), n);
}

}  // namespace
namespace {

// The records of a DXF file by name: how many there are of each of the names.
std::map<std::string, int> dxf_record_counts(const std::string& path,
                                             std::initializer_list<const char*> names) {
  // A name that does not occur has no entry; callers that look it up with [] get 0. A file that
  // cannot be opened gives an empty map.
  std::map<std::string, int> out;
  std::ifstream in(path, std::ios::binary);
  std::string code, value;
  // A DXF file is made of pairs of lines, a group code and its value. Reading two at a time keeps
  // them in step, so a text value that happens to be "0" is not taken for a code.
  while (std::getline(in, code) && std::getline(in, value)) {
    // The file is opened in binary mode, which leaves the carriage return of a CRLF line in the
    // value, and "MATERIAL\r" would not match.
    if (!value.empty() && value.back() == '\r') value.pop_back();
    // Group 0 starts a record. Other groups can hold the same words as plain values, such as a
    // class's name in group 1, and must not be counted. atoi skips leading blanks and stops at a
    // carriage return, so "  0" counts as 0.
    if (std::atoi(code.c_str()) != 0) continue;
    for (const char* n : names)
      if (value == n) ++out[n];
  }
  return out;
}

// An object a DXF file gave of a class whose DWG fields the toolkit does not know (materials and
// multileader styles of later programs) has only its DXF groups: a DWG file carries it as a
// proxy object (R13: of the zombie-object class) whose data are those groups, rather than hand
// other readers the groups as the class's fields. An R2000 proxy names the class and says its
// data are not in DWG form; the data begin with the class's proxy flags and number. Every
// object of the file decodes to its end, and none is left out.
TEST_F(DwgRecords, ObjectsOfUnknownFieldsFromDxfGoAsProxyObjects) {
  // The list serves to find out whether there is any test data; the two files the test needs are
  // named below.
  std::vector<std::string> files = vvtest::TestDataDrawings();
  if (files.empty()) GTEST_SKIP() << "no shared test data";
  int files_checked = 0;
  for (const char* name : {"dxf/2000_PolyLine3D.dxf", "dxf/example_2000.dxf"}) {
    SCOPED_TRACE(name);
    const std::string source = vvtest::TestDataPath(name);
    // The number to expect is counted in the DXF source itself, so it holds for whichever files
    // are listed above.
    std::map<std::string, int> want = dxf_record_counts(source, {"MATERIAL", "MLEADERSTYLE"});
    // Without such objects in the source the comparisons at the end would hold as 0 = 0 and show
    // nothing.
    ASSERT_GT(want["MATERIAL"] + want["MLEADERSTYLE"], 0);
    TkDrawing* d = tk_open_drawing(source.c_str(), 1, 0);
    ASSERT_NE(d, nullptr) << tk_error_text(tk_get_last_error());
    for (TkVersion v : {TK_VERSION_AC1012, TK_VERSION_AC1014, TK_VERSION_AC1015}) {
      SCOPED_TRACE(v);
      // The reader's numbers for the releases: 5 for R13, 6 for R14 and 7 for R2000. They also
      // choose below which proxy fields are read.
      const int release = v == TK_VERSION_AC1015 ? 7 : v == TK_VERSION_AC1014 ? 6 : 5;
      std::string out = dir + "/groups.dwg";
      ASSERT_EQ(tk_save_drawing(d, out.c_str(), TK_FILE_DWG, v, 0, 16, 0, 1), 1)
          << tk_error_text(tk_get_last_error());
      // Asked right after the save. The test demands that nothing was dropped for R2000; for the
      // older releases it relies on the counts at the end.
      if (release == 7) {
        EXPECT_EQ(tk_last_save_report()->objects_dropped, 0u);
      }
      DwgFile file(file_bytes(out), release);
      ASSERT_EQ(file.error(), "");
      std::map<int, std::string> classes = file.classes();
      // 499 is the fixed type number of a proxy object in R14 and R2000. In R13 the type is the
      // number of a class and is looked up by name; if the class is missing, 499 stays, no object
      // is counted and the comparison with the source fails.
      int proxy_type = 499;
      for (const auto& [number, dxf_name] : classes)
        if (release == 5 && dxf_name == "DxfZombieObject") proxy_type = number;
      std::map<std::string, int> got;
      int objects = 0;
      for (const auto& [handle, offset] : file.offsets()) {
        (void)offset;
        DwgFile::Object o = file.object(handle);
        // Not an assertion that stops the test, so one object that does not decode leaves the
        // others to be checked and named.
        EXPECT_EQ(o.error, "") << "object #" << std::hex << handle;
        ++objects;
        // Objects of built-in types have no class and are not found here. One found under either
        // of the two names would mean that the groups were written as if they were the class's own
        // fields.
        auto c = classes.find(o.type);
        if (c != classes.end()) {
          EXPECT_TRUE(c->second != "MATERIAL" && c->second != "MLEADERSTYLE")
              << c->second << " #" << std::hex << handle;
        }
        // An object with an error was reported above, and its bits may be incomplete, so its
        // fields are not read.
        if (o.type != proxy_type || !o.error.empty()) continue;
        std::vector<uint8_t> bytes;
        // Packs the text of '0' and '1' back into bytes, first character in the highest bit, as
        // BitReader expects it: "10100000" becomes 0xA0.
        for (size_t i = 0; i + 8 <= o.data_bits.size(); i += 8) {
          uint8_t x = 0;
          for (size_t k = 0; k < 8; ++k) x = uint8_t(x << 1 | (o.data_bits[i + k] - '0'));
          bytes.push_back(x);
        }
        // The rest of a byte, high bits first, so that a field across the end still reads.
        size_t whole = o.data_bits.size() / 8 * 8;
        // With 21 bits, whole is 16: the last five bits go into one more byte and three zeros fill
        // it up. Without that byte a field reaching into the last bits would run past the end.
        if (whole < o.data_bits.size()) {
          uint8_t x = 0;
          for (size_t k = whole; k < whole + 8; ++k)
            x = uint8_t(x << 1 | (k < o.data_bits.size() ? o.data_bits[k] - '0' : 0));
          bytes.push_back(x);
        }
        BitReader r(bytes.data(), bytes.size());
        // The data begin with the reactor count. Its value is not needed, but it has to be read to
        // get to the next field, as each read starts where the last one ended.
        r.bl();  // reactors
        int named = 0;
        // These three fields stand in the R2000 proxy only. Reading them from an R13 or R14 record
        // would take the flags and the class number for something else.
        if (release == 7) {
          named = r.bl();
          EXPECT_EQ(r.bl(), 0) << "object drawing format";
          EXPECT_EQ(r.bit(), 1u) << "#" << std::hex << handle << " says its data are DWG fields";
        }
        // Read to move on to the class number behind it; the value itself is not checked.
        r.bl();  // the class's proxy flags
        int number = r.bl();
        EXPECT_FALSE(r.over());
        // over() alone would not notice a read that ends in the zeros filled in above, so the
        // position is also held against the true number of bits.
        EXPECT_LE(r.pos(), o.data_bits.size());
        if (release == 7) {
          // The class is named twice in an R2000 proxy, in its own field and at the head of the
          // data, and both have to give the same number.
          EXPECT_EQ(named, number) << "#" << std::hex << handle;
        }
        // A proxy of another class is counted under its own name, which does no harm as two names
        // are compared below. A number missing from the class list is not counted, so an object
        // written with such a number shows as a shortfall.
        auto of = classes.find(number);
        if (of != classes.end()) ++got[of->second];
      }
      // A file with an empty object map would pass the checks in the loop without one being made.
      EXPECT_GT(objects, 0);
      // Equality catches an object written twice as well as one left out.
      EXPECT_EQ(got["MATERIAL"], want["MATERIAL"]);
      EXPECT_EQ(got["MLEADERSTYLE"], want["MLEADERSTYLE"]);
    }
    tk_close_drawing(d);
    ++files_checked;
  }
  // Shows that the loop went through both files to the end.
  EXPECT_EQ(files_checked, 2);
}

}  // namespace
