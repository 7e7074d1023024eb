// The HEADER section of a DXF file: the header variables in their one fixed
// order, each with its group code and value kind and only in the releases that
// hold it. Values come from the output copy of the header through the core's
// variable table (hdr_find), so the byte places of the variables are known in
// one place; names come from the records the header's handles name.
#include <cstdio>
#include <cstring>

#include "framework/KeyedHash.h"
#include "toolkit/core/codepage_names.h"
#include "toolkit/core/drawing.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/state.h"
#include "toolkit/write/dxf_write.h"

namespace {

// Picks the case in dxf_write_header_section that fetches a row's value and the group writer that
// takes it. A new kind needs its own case there: the switch's default writes nothing, so a row
// without a case would drop out of the file with no error.
enum Kind : uint8_t {
  STR,     // text variable, string group
  I16,     // 16-bit group
  I8,      // 8-bit group
  REAL,    // 6-decimal real
  ANGLE,   // radians written in degrees
  P2,      // 2D point
  P3,      // 3D point; Z from the release in `zfrom`
  P3_16,   // 3D point at 16 decimals
  DATE9,   // calendar date
  DATE10,  // duration
  NAME,    // record name of a name variable (`arg` = TK_HNV_*)
  PLAIN,   // name variable as a plain string
  EMPTY,   // always empty
  BLOCK,   // arrow block name (`arg` = TK_ARROW_*)
  ACADVER,
  MAINTVER,
  CODEPAGE,
  HANDSEED,
  USERI,
  USERR,
};

// One row of the section. Both ends of the release range are included. The name has no "$":
// hdr_find is given it as it stands and name9 adds the sign. A row with from and to at 8 lies past
// the last release, so it can get in through ext alone, as the second DWGCODEPAGE does.
struct Var {
  const char* name;
  uint8_t kind;
  int16_t code;
  int8_t from, to;
  int8_t arg;   // NAME, BLOCK: the slot; P3: first release with Z
  uint8_t ext;  // 1: also in AC1009 with the R12 header extension
};

// The order of the file. Releases: 0 AC1002, 1 AC1003, 2 AC1004, 3 AC1006, 4
// AC1009, 5 AC1012, 6 AC1014, 7 AC1015.
const Var kVars[] = {
    {"ACADVER", ACADVER, 1, 0, 7, 0, 0},
    {"ACADMAINTVER", MAINTVER, 70, 6, 7, 0, 0},
    {"DWGCODEPAGE", CODEPAGE, 3, 5, 7, 0, 0},
    {"INSBASE", P3, 10, 0, 7, 3, 0},
    {"EXTMIN", P3, 10, 0, 7, 4, 0},
    {"EXTMAX", P3, 10, 0, 7, 4, 0},
    {"LIMMIN", P2, 10, 0, 7, 0, 0},
    {"LIMMAX", P2, 10, 0, 7, 0, 0},
    {"VIEWCTR", P2, 10, 0, 3, 0, 0},
    {"VIEWSIZE", REAL, 40, 0, 3, 0, 0},
    {"SNAPMODE", I16, 70, 0, 3, 0, 0},
    {"SNAPUNIT", P2, 10, 0, 3, 0, 0},
    {"SNAPBASE", P2, 10, 0, 3, 0, 0},
    {"SNAPANG", ANGLE, 50, 0, 3, 0, 0},
    {"SNAPSTYLE", I16, 70, 0, 3, 0, 0},
    {"SNAPISOPAIR", I16, 70, 0, 3, 0, 0},
    {"GRIDMODE", I16, 70, 0, 3, 0, 0},
    {"GRIDUNIT", P2, 10, 0, 3, 0, 0},
    {"ORTHOMODE", I16, 70, 0, 7, 0, 0},
    {"REGENMODE", I16, 70, 0, 7, 0, 0},
    {"FILLMODE", I16, 70, 0, 7, 0, 0},
    {"QTEXTMODE", I16, 70, 0, 7, 0, 0},
    {"MIRRTEXT", I16, 70, 3, 7, 0, 0},
    {"DRAGMODE", I16, 70, 0, 6, 0, 0},
    {"LTSCALE", REAL, 40, 0, 7, 0, 0},
    {"OSMODE", I16, 70, 0, 6, 0, 0},
    {"ATTMODE", I16, 70, 0, 7, 0, 0},
    {"TEXTSIZE", REAL, 40, 0, 7, 0, 0},
    {"TRACEWID", REAL, 40, 0, 7, 0, 0},
    {"TEXTSTYLE", NAME, 7, 0, 7, TK_HNV_TEXTSTYLE, 0},
    {"CLAYER", NAME, 8, 0, 7, TK_HNV_CLAYER, 0},
    {"CELTYPE", NAME, 6, 0, 7, TK_HNV_CELTYPE, 0},
    {"CECOLOR", I16, 62, 0, 7, 0, 0},
    {"CELTSCALE", REAL, 40, 5, 7, 0, 0},
    {"DELOBJ", I16, 70, 5, 6, 0, 0},
    {"DISPSILH", I16, 70, 5, 7, 0, 0},
    {"DIMSCALE", REAL, 40, 0, 7, 0, 0},
    {"DIMASZ", REAL, 40, 0, 7, 0, 0},
    {"DIMEXO", REAL, 40, 0, 7, 0, 0},
    {"DIMDLI", REAL, 40, 0, 7, 0, 0},
    {"DIMRND", REAL, 40, 0, 7, 0, 0},
    {"DIMDLE", REAL, 40, 0, 7, 0, 0},
    {"DIMEXE", REAL, 40, 0, 7, 0, 0},
    {"DIMTP", REAL, 40, 0, 7, 0, 0},
    {"DIMTM", REAL, 40, 0, 7, 0, 0},
    {"DIMTXT", REAL, 40, 0, 7, 0, 0},
    {"DIMCEN", REAL, 40, 0, 7, 0, 0},
    {"DIMTSZ", REAL, 40, 0, 7, 0, 0},
    {"DIMTOL", I16, 70, 0, 7, 0, 0},
    {"DIMLIM", I16, 70, 0, 7, 0, 0},
    {"DIMTIH", I16, 70, 0, 7, 0, 0},
    {"DIMTOH", I16, 70, 0, 7, 0, 0},
    {"DIMSE1", I16, 70, 0, 7, 0, 0},
    {"DIMSE2", I16, 70, 0, 7, 0, 0},
    {"DIMTAD", I16, 70, 0, 7, 0, 0},
    {"DIMZIN", I16, 70, 0, 7, 0, 0},
    {"DIMBLK", BLOCK, 1, 0, 7, TK_ARROW_DIMBLK, 0},
    {"DIMASO", I16, 70, 1, 7, 0, 0},
    {"DIMSHO", I16, 70, 1, 7, 0, 0},
    {"DIMPOST", STR, 1, 1, 7, 0, 0},
    {"DIMAPOST", STR, 1, 1, 7, 0, 0},
    {"DIMALT", I16, 70, 1, 7, 0, 0},
    {"DIMALTD", I16, 70, 1, 7, 0, 0},
    {"DIMALTF", REAL, 40, 1, 7, 0, 0},
    {"DIMLFAC", REAL, 40, 1, 7, 0, 0},
    {"DIMTOFL", I16, 70, 3, 7, 0, 0},
    {"DIMTVP", REAL, 40, 3, 7, 0, 0},
    {"DIMTIX", I16, 70, 3, 7, 0, 0},
    {"DIMSOXD", I16, 70, 3, 7, 0, 0},
    {"DIMSAH", I16, 70, 3, 7, 0, 0},
    {"DIMBLK1", BLOCK, 1, 3, 7, TK_ARROW_DIMBLK1, 0},
    {"DIMBLK2", BLOCK, 1, 3, 7, TK_ARROW_DIMBLK2, 0},
    {"DIMSTYLE", NAME, 2, 4, 7, TK_HNV_DIMSTYLE, 0},
    {"DIMCLRD", I16, 70, 4, 7, 0, 0},
    {"DIMCLRE", I16, 70, 4, 7, 0, 0},
    {"DIMCLRT", I16, 70, 4, 7, 0, 0},
    {"DIMTFAC", REAL, 40, 4, 7, 0, 0},
    {"DIMGAP", REAL, 40, 4, 7, 0, 0},
    {"DIMJUST", I16, 70, 5, 7, 0, 0},
    {"DIMSD1", I16, 70, 5, 7, 0, 0},
    {"DIMSD2", I16, 70, 5, 7, 0, 0},
    {"DIMTOLJ", I16, 70, 5, 7, 0, 0},
    {"DIMTZIN", I16, 70, 5, 7, 0, 0},
    {"DIMALTZ", I16, 70, 5, 7, 0, 0},
    {"DIMALTTZ", I16, 70, 5, 7, 0, 0},
    {"DIMFIT", I16, 70, 5, 6, 0, 0},
    {"DIMUPT", I16, 70, 5, 7, 0, 0},
    {"DIMUNIT", I16, 70, 5, 6, 0, 0},
    {"DIMDEC", I16, 70, 5, 7, 0, 0},
    {"DIMTDEC", I16, 70, 5, 7, 0, 0},
    {"DIMALTU", I16, 70, 5, 7, 0, 0},
    {"DIMALTTD", I16, 70, 5, 7, 0, 0},
    {"DIMTXSTY", NAME, 7, 5, 7, TK_HNV_DIMTXSTY, 0},
    {"DIMAUNIT", I16, 70, 5, 7, 0, 0},
    {"DIMADEC", I16, 70, 7, 7, 0, 0},
    {"DIMALTRND", REAL, 40, 7, 7, 0, 0},
    {"DIMAZIN", I16, 70, 7, 7, 0, 0},
    {"DIMDSEP", I16, 70, 7, 7, 0, 0},
    {"DIMATFIT", I16, 70, 7, 7, 0, 0},
    {"DIMFRAC", I16, 70, 7, 7, 0, 0},
    {"DIMLDRBLK", BLOCK, 1, 7, 7, TK_ARROW_DIMLDRBLK, 0},
    {"DIMLUNIT", I16, 70, 7, 7, 0, 0},
    {"DIMLWD", I16, 70, 7, 7, 0, 0},
    {"DIMLWE", I16, 70, 7, 7, 0, 0},
    {"DIMTMOVE", I16, 70, 7, 7, 0, 0},
    {"LUNITS", I16, 70, 0, 7, 0, 0},
    {"LUPREC", I16, 70, 0, 7, 0, 0},
    {"AXISMODE", I16, 70, 0, 4, 0, 0},
    {"AXISUNIT", P2, 10, 0, 4, 0, 0},
    {"SKETCHINC", REAL, 40, 0, 7, 0, 0},
    {"FILLETRAD", REAL, 40, 0, 7, 0, 0},
    {"AUNITS", I16, 70, 0, 7, 0, 0},
    {"AUPREC", I16, 70, 0, 7, 0, 0},
    {"MENU", STR, 1, 0, 7, 0, 0},
    {"ELEVATION", REAL, 40, 0, 7, 0, 0},
    {"PELEVATION", REAL, 40, 4, 7, 0, 0},
    {"THICKNESS", REAL, 40, 0, 7, 0, 0},
    {"VIEWDIR", P3, 10, 0, 2, 0, 0},
    {"LIMCHECK", I16, 70, 0, 7, 0, 0},
    {"BLIPMODE", I16, 70, 0, 6, 0, 0},
    {"CHAMFERA", REAL, 40, 0, 7, 0, 0},
    {"CHAMFERB", REAL, 40, 0, 7, 0, 0},
    {"CHAMFERC", REAL, 40, 5, 7, 0, 0},
    {"CHAMFERD", REAL, 40, 5, 7, 0, 0},
    {"FASTZOOM", I16, 70, 0, 2, 0, 0},
    {"SKPOLY", I16, 70, 0, 7, 0, 0},
    {"TDCREATE", DATE9, 40, 0, 7, 0, 0},
    {"TDUCREATE", DATE9, 40, 7, 7, 0, 0},
    {"TDUPDATE", DATE9, 40, 0, 7, 0, 0},
    {"TDUUPDATE", DATE9, 40, 7, 7, 0, 0},
    {"TDINDWG", DATE10, 40, 0, 7, 0, 0},
    {"TDUSRTIMER", DATE10, 40, 0, 7, 0, 0},
    {"USRTIMER", I16, 70, 0, 7, 0, 0},
    {"ANGBASE", ANGLE, 50, 0, 7, 0, 0},
    {"ANGDIR", I16, 70, 0, 7, 0, 0},
    {"PDMODE", I16, 70, 0, 7, 0, 0},
    {"PDSIZE", REAL, 40, 0, 7, 0, 0},
    {"PLINEWID", REAL, 40, 0, 7, 0, 0},
    {"COORDS", I16, 70, 0, 6, 0, 0},
    {"SPLFRAME", I16, 70, 2, 7, 0, 0},
    {"SPLINETYPE", I16, 70, 3, 7, 0, 0},
    {"SPLINESEGS", I16, 70, 2, 7, 0, 0},
    {"ATTDIA", I16, 70, 2, 6, 0, 0},
    {"ATTREQ", I16, 70, 2, 6, 0, 0},
    {"HANDLING", I16, 70, 3, 6, 0, 0},
    {"HANDSEED", HANDSEED, 5, 3, 7, 0, 0},
    {"SURFTAB1", I16, 70, 3, 7, 0, 0},
    {"SURFTAB2", I16, 70, 3, 7, 0, 0},
    {"SURFTYPE", I16, 70, 3, 7, 0, 0},
    {"SURFU", I16, 70, 3, 7, 0, 0},
    {"SURFV", I16, 70, 3, 7, 0, 0},
    {"FLATLAND", I16, 70, 3, 3, 0, 0},
    {"UCSBASE", EMPTY, 2, 7, 7, 0, 0},
    {"UCSNAME", NAME, 2, 3, 7, TK_HNV_UCSNAME, 0},
    {"UCSORG", P3_16, 10, 3, 7, 0, 0},
    {"UCSXDIR", P3_16, 10, 3, 7, 0, 0},
    {"UCSYDIR", P3_16, 10, 3, 7, 0, 0},
    {"UCSORTHOREF", EMPTY, 2, 7, 7, 0, 0},
    {"UCSORTHOVIEW", I16, 70, 7, 7, 0, 0},
    {"UCSORGTOP", P3_16, 10, 7, 7, 0, 0},
    {"UCSORGBOTTOM", P3_16, 10, 7, 7, 0, 0},
    {"UCSORGLEFT", P3_16, 10, 7, 7, 0, 0},
    {"UCSORGRIGHT", P3_16, 10, 7, 7, 0, 0},
    {"UCSORGFRONT", P3_16, 10, 7, 7, 0, 0},
    {"UCSORGBACK", P3_16, 10, 7, 7, 0, 0},
    {"PUCSBASE", EMPTY, 2, 7, 7, 0, 0},
    {"PUCSNAME", PLAIN, 2, 4, 7, TK_HNV_PUCSNAME, 0},
    {"PUCSORG", P3_16, 10, 4, 7, 0, 0},
    {"PUCSXDIR", P3_16, 10, 4, 7, 0, 0},
    {"PUCSYDIR", P3_16, 10, 4, 7, 0, 0},
    {"PUCSORTHOREF", EMPTY, 2, 7, 7, 0, 0},
    {"PUCSORTHOVIEW", I16, 70, 7, 7, 0, 0},
    {"PUCSORGTOP", P3_16, 10, 7, 7, 0, 0},
    {"PUCSORGBOTTOM", P3_16, 10, 7, 7, 0, 0},
    {"PUCSORGLEFT", P3_16, 10, 7, 7, 0, 0},
    {"PUCSORGRIGHT", P3_16, 10, 7, 7, 0, 0},
    {"PUCSORGFRONT", P3_16, 10, 7, 7, 0, 0},
    {"PUCSORGBACK", P3_16, 10, 7, 7, 0, 0},
    {"USERI", USERI, 70, 0, 7, 0, 0},
    {"USERR", USERR, 40, 0, 7, 0, 0},
    {"WORLDVIEW", I16, 70, 3, 7, 0, 0},
    {"SHADEDGE", I16, 70, 4, 7, 0, 0},
    {"SHADEDIF", I16, 70, 4, 7, 0, 0},
    {"TILEMODE", I16, 70, 4, 7, 0, 0},
    {"MAXACTVP", I16, 70, 4, 7, 0, 0},
    {"PINSBASE", P3, 10, 4, 7, 0, 0},
    {"PLIMCHECK", I16, 70, 4, 7, 0, 0},
    {"PEXTMIN", P3, 10, 4, 7, 0, 0},
    {"PEXTMAX", P3, 10, 4, 7, 0, 0},
    {"PLIMMIN", P2, 10, 4, 7, 0, 0},
    {"PLIMMAX", P2, 10, 4, 7, 0, 0},
    {"UNITMODE", I16, 70, 4, 7, 0, 0},
    {"VISRETAIN", I16, 70, 4, 7, 0, 0},
    {"PLINEGEN", I16, 70, 5, 7, 0, 1},
    {"PSLTSCALE", I16, 70, 5, 7, 0, 1},
    {"TREEDEPTH", I16, 70, 5, 7, 0, 1},
    {"DWGCODEPAGE", CODEPAGE, 3, 8, 8, 0, 1},
    {"PICKSTYLE", I16, 70, 5, 6, 0, 0},
    {"CMLSTYLE", NAME, 2, 5, 7, TK_HNV_CMLSTYLE, 0},
    {"CMLJUST", I16, 70, 5, 7, 0, 0},
    {"CMLSCALE", REAL, 40, 5, 7, 0, 0},
    {"PROXYGRAPHICS", I16, 70, 6, 7, 0, 0},
    {"MEASUREMENT", I16, 70, 6, 7, 0, 0},
    {"CELWEIGHT", I16, 370, 7, 7, 0, 0},
    {"ENDCAPS", I16, 280, 7, 7, 0, 0},
    {"JOINSTYLE", I16, 280, 7, 7, 0, 0},
    {"LWDISPLAY", I8, 280, 7, 7, 0, 0},
    {"INSUNITS", I16, 70, 7, 7, 0, 0},
    {"HYPERLINKBASE", STR, 1, 7, 7, 0, 0},
    {"XEDIT", I8, 280, 7, 7, 0, 0},
    {"CEPSNTYPE", I16, 380, 7, 7, 0, 0},
    {"PSTYLEMODE", I8, 280, 7, 7, 0, 0},
    {"FINGERPRINTGUID", STR, 2, 7, 7, 0, 0},
    {"VERSIONGUID", STR, 2, 7, 7, 0, 0},
    {"EXTNAMES", I8, 280, 7, 7, 0, 0},
    {"PSVPSCALE", REAL, 40, 7, 7, 0, 0},
    {"SAVEIMAGES", I16, 70, 5, 5, 0, 0},
};

// Reads an integer variable of either width. A missing descriptor gives 0, so the caller still
// writes a complete name and value pair.
int32_t int_value(const TkHeader* h, const TkHeaderVarDesc* desc) {
  if (!desc) return 0;
  const void* p = hdr_value(h, desc);
  switch (desc->type) {
    // Bytes widen unsigned, so a stored 255 comes back as 255 here; the I8 case later narrows it
    // to int8_t, which makes it -1.
    case TK_HV_BYTE:
      return *static_cast<const uint8_t*>(p);
    case TK_HV_INT16:
    case TK_HV_CODEPAGE: {
      // Copied with memcpy because the value's place in the header need not be aligned for an
      // int16_t. The sign survives the widening: bytes FF FF give -1, not 65535.
      int16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    // A variable of a type that is no integer counts as 0 rather than having its bytes misread.
    default:
      return 0;
  }
}

// Serves scalars as well as points: REAL and ANGLE rows take their one double from v[0]. What the
// variable does not hold stays 0.0, so callers may read all three places.
void point_value(const TkHeader* h, const TkHeaderVarDesc* desc, double v[3]) {
  v[0] = v[1] = v[2] = 0.0;
  if (!desc) return;
  // The type in the descriptor, not the kind in the row, sets how much is copied: a 3D point
  // copies 24 bytes, a 2D point 16 and leaves Z at 0.0, a double 8. Other types copy nothing,
  // which keeps the read inside the variable.
  int n = desc->type == TK_HV_POINT3   ? 3
          : desc->type == TK_HV_POINT2 ? 2
          : desc->type == TK_HV_DOUBLE ? 1
                                       : 0;
  std::memcpy(v, hdr_value(h, desc), sizeof(double) * size_t(n));
}

// Writes the group 9 that introduces each variable, "$LTSCALE" for LTSCALE. It has to come
// straight before the value group, since the value's code alone (70 or 40 for dozens of rows) does
// not tell which variable it belongs to.
bool name9(DxfOut& o, const char* name) {
  char text[40];
  std::snprintf(text, sizeof text, "$%s", name);
  return dxf_write_string_group(o, 9, text);
}

// The record name a name variable stands for; false with the error number when
// its handle names no record. A null handle takes the name a new drawing gives.
bool resolve_name(DxfOut& o, const TkHeader* h, int slot, std::string* name, int32_t* index) {
  // The handle is taken before the switch looks at the slot, so the slot must be a valid index of
  // name_handles even when no case below handles it.
  const TkHandle& handle = h->name_handles[slot];
  *index = 0;
  // Cleared at the start so that the paths that set nothing return an empty name, not what the
  // caller had in the string.
  name->clear();
  // Stays null until a case sets it, and is dereferenced after the switch without a test. Each
  // case that leaves by break must therefore set it; the others return by themselves.
  const std::unordered_map<uint64_t, DxfName, CKeyedHasher>* table = nullptr;
  const char* fallback = "";
  TkError error = TK_ERR_NONE;
  switch (slot) {
    case TK_HNV_CLAYER:
      table = &o.layers, fallback = "0", error = TK_ERR_HEADER_LAYER;
      break;
    // The current linetype is looked up by dxf_ltype_name instead of a plain table, so this case
    // deals with the null handle itself and returns without reaching the shared lookup.
    case TK_HNV_CELTYPE: {
      if (tk_handle_is_null(&handle)) {
        *name = "BYLAYER";
        return true;
      }
      int32_t at = 0;
      const char* n = dxf_ltype_name(o, handle, &at);
      // The comma runs tk_fail to record the error and then returns false; the caller turns that
      // into o.ok = false.
      if (!n) return tk_fail(TK_ERR_HEADER_LTYPE), false;
      *name = n;
      *index = at;
      return true;
    }
    case TK_HNV_DIMSTYLE:
      table = &o.dimstyles, fallback = "STANDARD", error = TK_ERR_HEADER_DIMSTYLE;
      break;
    case TK_HNV_UCSNAME:
      // No fallback is set for the two UCS slots, so a null handle writes an empty name.
      table = &o.ucss, error = TK_ERR_HEADER_UCS;
      break;
    case TK_HNV_PUCSNAME:
      table = &o.ucss, error = TK_ERR_HEADER_PUCS;
      break;
    case TK_HNV_TEXTSTYLE:
      table = &o.styles, fallback = "STANDARD", error = TK_ERR_HEADER_STYLE;
      break;
    case TK_HNV_DIMTXSTY:
      table = &o.styles, fallback = "STANDARD", error = TK_ERR_HEADER_DIMTXSTY;
      break;
    case TK_HNV_CMLSTYLE:
      table = &o.mlinestyles, fallback = "STANDARD", error = TK_ERR_HEADER_MLSTYLE;
      break;
    // A slot without a case is no error: the name stays empty and the index 0.
    default:
      return true;
  }
  // Must precede the lookup: a null handle means "not set" and takes the fallback, while a handle
  // that is set but missing from the table fails the save.
  if (tk_handle_is_null(&handle)) {
    *name = fallback;
    return true;
  }
  // The index found with the name goes on to dxf_write_name_group, which hands it to name_shorten
  // for releases before 7. Multiline styles pass 0 in its place.
  const DxfName* found = dxf_name_of(*table, handle);
  if (!found) return tk_fail(error), false;
  *name = found->name;
  *index = slot == TK_HNV_CMLSTYLE ? 0 : found->index;
  return true;
}

// Joins whole days and milliseconds into one count of days. The factor is 1 / 86,400,000, so
// 43,200,000 ms adds 0.5. A missing descriptor or another type leaves the date zeroed and writes
// 0. The group code is fixed at 40, which the date rows of the table all carry.
void write_date(DxfOut& o, const TkHeader* h, const TkHeaderVarDesc* desc, bool duration) {
  TkDate date{};
  if (desc && desc->type == TK_HV_DATE) std::memcpy(&date, hdr_value(h, desc), sizeof date);
  double value = date.day + date.msec * 1.1574074074074074e-8;
  // Binary files take the double as it is. Text is formatted here because dxf_write_real_group
  // would round to the file's own decimals: at 6 decimals one step is 86.4 ms, while one
  // millisecond is about 0.0000000116 day and still shows at 9.
  if (o.binary) {
    dxf_write_real_group(o, 40, value);
    return;
  }
  char text[64];
  std::snprintf(text, sizeof text, duration ? "%.10f" : "%.9f", value);
  dxf_write_string_group(o, 40, text);
}

}  // namespace

void dxf_write_binary_sentinel(DxfOut& o) {
  // Spelled out byte by byte so that sizeof gives exactly 22, with the closing zero as part of the
  // mark and no further terminator added.
  static const uint8_t kSentinel[22] = {'A', 'u', 't',  'o',  'C',  'A', 'D', ' ',
                                        'B', 'i', 'n',  'a',  'r',  'y', ' ', 'D',
                                        'X', 'F', 0x0D, 0x0A, 0x1A, 0x00};
  // Raw bytes carry no group code and do not trigger a flush; they wait in the buffer until a
  // later group or dxf_flush sends them on.
  dxf_write_raw(o, kSentinel, sizeof kSentinel);
}

// Walks kVars once, dropping rows by release and then by save scope, and writes a name group and
// its value for each row left. o.version must lie in 0 to 7, since it indexes kVersions. In a
// binary file this has to be the first thing written, because the sentinel goes out from here.
bool dxf_write_header_section(DxfOut& o, const TkHeader* h, bool r12_extension) {
  if (o.binary) dxf_write_binary_sentinel(o);
  // Scopes 1 and 2 write the extents only, 1 with the release before them.
  uint16_t scope = tk_state ? tk_state->save_scope : 0;
  // The results of the group writers are ignored here and in the loop: a failure stays in o.ok,
  // later groups return at once when they see it, and the loop tests it at each row.
  dxf_write_string_group(o, 0, "SECTION");
  dxf_write_string_group(o, 2, "HEADER");
  // Indexed by release number, in the same numbering as the from and to of the rows; the two must
  // change together.
  static const char* const kVersions[8] = {"AC1002", "AC1003", "AC1004", "AC1006",
                                           "AC1009", "AC1012", "AC1014", "AC1015"};
  for (const Var& v : kVars) {
    if (!o.ok) return false;
    // The extension adds rows to release 4 without widening their range. PLINEGEN, 5 to 7 with ext
    // set, is written at release 4 when r12_extension is true and left out there otherwise.
    bool admitted =
        (o.version >= v.from && o.version <= v.to) || (v.ext && r12_extension && o.version == 4);
    if (!admitted) continue;
    // At release 7, scope 1 keeps ACADVER, ACADMAINTVER, EXTMIN and EXTMAX, and scope 2 just the
    // two extents. The section's own start and end groups are written in any scope.
    if (scope == 1 || scope == 2) {
      bool extents = std::strcmp(v.name, "EXTMIN") == 0 || std::strcmp(v.name, "EXTMAX") == 0;
      bool release = scope == 1 && (v.kind == ACADVER || v.kind == MAINTVER);
      if (!extents && !release) continue;
    }
    // May be null for a row whose value does not come from the variable table, such as USERI,
    // whose numbered names are made below. The helpers accept null and give zeros.
    const TkHeaderVarDesc* desc = hdr_find(v.name);
    double p[3];
    switch (v.kind) {
      case ACADVER:
        name9(o, v.name);
        dxf_write_string_group(o, v.code, kVersions[o.version]);
        break;
      case MAINTVER:
        name9(o, v.name);
        // Release 7 states a fixed 6 whatever the header holds; release 6, the other one this row
        // admits, passes on the header's value.
        dxf_write_short_group(o, v.code, o.version == 7 ? 6 : h->acadmaintver);
        break;
      case CODEPAGE: {
        int16_t page = h->dwgcodepage;
        char text[32];
        // A page outside 0 to 41 falls back to ansi_1252, which also keeps the index inside the
        // table. The name is copied because the loop below changes it in place.
        std::snprintf(text, sizeof text, "%s",
                      page >= 0 && page < 42 ? tk_codepage_names[page] : "ansi_1252");
        // From release 6 on the name is in capitals, "ansi_1252" becoming "ANSI_1252". Letters are
        // tested as plain ASCII, so the locale plays no part.
        if (o.version >= 6)
          for (char* c = text; *c; ++c)
            if (*c >= 'a' && *c <= 'z') *c = char(*c - 32);
        name9(o, v.name);
        dxf_write_string_group(o, v.code, text);
        break;
      }
      case STR:
        name9(o, v.name);
        dxf_write_string_group(
            o, v.code,
            desc && desc->type == TK_HV_TEXT ? static_cast<const char*>(hdr_value(h, desc)) : "");
        break;
      case I16: {
        int32_t value = int_value(h, desc);
        // With dimfrac 2, 4 becomes 6 and 5 becomes 7; a stored 6 becomes 8 whatever dimfrac is.
        // The else matters: as two separate tests, a 4 just raised to 6 would go on to 8.
        if (v.code == 70 && std::strcmp(v.name, "DIMUNIT") == 0) {
          // The older single unit setting carries the fraction format in its
          // upper values.
          if ((value == 4 || value == 5) && h->dimfrac == 2)
            value += 2;
          else if (value == 6)
            value = 8;
        }
        name9(o, v.name);
        dxf_write_short_group(o, v.code, int16_t(value));
        break;
      }
      // The rows of this kind have code 280, for which dxf_write_byte_group writes two bytes in
      // binary files, not one.
      case I8:
        name9(o, v.name);
        dxf_write_byte_group(o, v.code, int8_t(int_value(h, desc)));
        break;
      case REAL:
        point_value(h, desc, p);
        name9(o, v.name);
        dxf_write_real_group(o, v.code, p[0]);
        break;
      // Stored in radians; dxf_write_angle_group converts, so 1.5707963 goes out as about 90.
      case ANGLE:
        point_value(h, desc, p);
        name9(o, v.name);
        dxf_write_angle_group(o, v.code, p[0]);
        break;
      case P2:
        point_value(h, desc, p);
        name9(o, v.name);
        dxf_write_point2(o, v.code, p);
        break;
      case P3:
        point_value(h, desc, p);
        name9(o, v.name);
        // EXTMIN has arg 4: release 3 gets groups 10 and 20, release 4 also 30. When Z is admitted
        // it is written even if it is 0, unlike in dxf_write_point.
        if (o.version >= v.arg)
          dxf_write_point3(o, v.code, p);
        else
          dxf_write_point2(o, v.code, p);
        break;
      // The 16-decimal writer has no tolerance test, so small components of origins and axis
      // directions are not flattened to "0.0" as the ordinary real format would do.
      case P3_16:
        point_value(h, desc, p);
        name9(o, v.name);
        dxf_write_point3_16(o, v.code, p);
        break;
      case DATE9:
      case DATE10:
        name9(o, v.name);
        write_date(o, h, desc, v.kind == DATE10);
        break;
      case NAME:
      case PLAIN: {
        std::string name;
        int32_t index = 0;
        // Resolved before name9, so that a handle naming no record stops the file without leaving
        // a variable name that has no value.
        if (!resolve_name(o, h, v.arg, &name, &index)) {
          o.ok = false;
          return false;
        }
        name9(o, v.name);
        // Before release 7 a NAME goes through name_shorten, with the index as one of its inputs.
        // A PLAIN name is written as resolved and its index goes unused.
        if (v.kind == NAME)
          dxf_write_name_group(o, v.code, name.c_str(), index);
        else
          dxf_write_string_group(o, v.code, name.c_str());
        break;
      }
      case EMPTY:
        name9(o, v.name);
        dxf_write_string_group(o, v.code, "");
        break;
      case BLOCK: {
        // The block handle takes precedence; the name text kept in the header is used just when
        // the handle is null.
        const TkHandle& handle = h->arrow_blocks[v.arg];
        std::string name;
        int32_t index = 0;
        if (!tk_handle_is_null(&handle)) {
          // Unlike in resolve_name, a handle that names no block is no error: the name stays empty
          // and the save goes on.
          const DxfName* found = dxf_name_of(o.blocks, handle);
          if (found) name = found->name, index = found->index;
        } else if (desc && desc->type == TK_HV_TEXT) {
          name = static_cast<const char*>(hdr_value(h, desc));
        }
        name9(o, v.name);
        dxf_write_name_group(o, v.code, name.c_str(), index);
        break;
      }
      case HANDSEED:
        name9(o, v.name);
        dxf_write_handle_group(o, v.code, h->handseed);
        break;
      // One row stands for five variables. USERI gives $USERI1 to $USERI5, each with its own group
      // 9, read straight from the header's arrays and not through desc.
      case USERI:
      case USERR:
        for (int i = 0; i < 5; ++i) {
          char name[16];
          std::snprintf(name, sizeof name, "%s%d", v.name, i + 1);
          name9(o, name);
          if (v.kind == USERI)
            dxf_write_short_group(o, v.code, h->useri[i]);
          else
            dxf_write_real_group(o, v.code, h->userr[i]);
        }
        break;
      default:
        break;
    }
  }
  // Returns false if any group before it failed. True does not mean that the bytes have left the
  // buffer: less than 65,536 of them stay there until a later group or dxf_flush.
  return dxf_write_string_group(o, 0, "ENDSEC");
}
