// The locators a drawing pass answers the toolkit with (shape fonts, external references), the
// reference bookkeeping that carries the user's layer states into a reference, and the text hook
// that gathers snap geometry and mends MTEXT before it is drawn. Every path goes into the
// toolkit's fixed buffers through the bounded helpers of model/LocatorPaths.
#include <io.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "toolkit/core/display_block.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/load.h"
#include "toolkit/core/symtab.h"
#include "toolkit/display/text_box.h"
#include "toolkit/display/vec_output.h"
#include "toolkit/write/save.h"
#include "vector/Dwg.h"
#include "vector/DwgDrawContext.h"
#include "vector/ToolkitSession.h"
#include "vector/model/LocatorPaths.h"

namespace {

bool Exists(const char* path) { return path[0] && _access(path, 0) == 0; }

// Whether the substitution list (font asked for, file drawn, in turn) names the font yet: looked
// up in a keyed index of the names it holds, not by a walk of the list at every font a drawing
// asks for (a drawing may name thousands). The index follows the list as it grows, and is made
// again should the list have been emptied or cut.
bool SubstitutionListed(const CStringArray& list, const char* name) {
  static const CStringArray* indexed = nullptr;
  static int covered = 0;
  static CMapStringToPtr names;
  if (indexed != &list || list.GetSize() < covered) {
    names.RemoveAll();
    indexed = &list;
    covered = 0;
  }
  for (; covered + 1 < list.GetSize(); covered += 2) names.SetAt(list.GetData()[covered], nullptr);
  void* unused = nullptr;
  return names.Lookup(name, unused) != 0;
}

// Whether the layer is on and thawed, for the hook; each layer's answer is kept for the pass, asked
// only of the layers the pass meets (a drawing of tens of thousands of layers would otherwise
// have every one looked at before the pass's first look at the queue).
bool LayerVisible(TkDrawing* drawing, const TkHandle& handle) {
  DwgDrawContext& c = g_dwgContext;
  if (c.layer_answers_drawing != drawing) {
    c.layer_answers.clear();
    c.layer_answers_drawing = drawing;
  }
  uint64_t key = 0;
  for (uint8_t b : handle.bytes) key = key << 8 | b;
  const auto known = c.layer_answers.find(key);
  if (known != c.layer_answers.end()) return known->second;
  int16_t on = 0, frozen = 0, vpFrozen = 0, locked = 0;
  const bool visible = tk_layer_get_state(drawing, &handle, &on, &frozen, &vpFrozen, &locked) && on && !frozen;
  c.layer_answers.emplace(key, visible);
  return visible;
}

CPoint DevicePoint(double x, double y) {
  const DwgDrawContext& c = g_dwgContext;
  int32_t p[2];
  SnapDevicePoint(x, y, c.lower_left[0], c.lower_left[1], c.scale, c.device_height_f, p);
  return CPoint(p[0], p[1]);
}

// A fit TEXT gets the width factor that spans its two points, measured as the right-justified
// text it would be with its own width factor; a ratio outside 0.1 to 10 is taken for a damaged
// record and left alone, and so is a text that stands in a column.
void FitTextWidth(TkDrawing* drawing, TkEntityData* data) {
  const size_t attrs = TK_TEXT_ATTRS;
  if (tk_data_get<uint8_t>(data, attrs + 33) != 5) return;
  const char* text = tk_data_text(data, TK_TEXT_STRING);
  if (strnlen(text, TK_ENTITY_DATA_SIZE - TK_TEXT_STRING) == TK_ENTITY_DATA_SIZE - TK_TEXT_STRING) return;
  TkTextStyleRecord style;
  const TkHandle handle = tk_data_get<TkHandle>(data, attrs + 56);
  if (!tk_style_get(drawing, &handle, &style)) return;
  TkTextParams params{};
  params.height = tk_data_get<double>(data, attrs);
  params.rotation = tk_data_get<double>(data, attrs + 8);
  params.width_factor = tk_data_get<double>(data, attrs + 16);
  params.oblique = tk_data_get<double>(data, attrs + 24);
  params.generation = tk_data_get<uint8_t>(data, attrs + 32);
  params.halign = 2;
  params.valign = tk_data_get<uint8_t>(data, attrs + 34);
  const double first[2] = {tk_data_get<double>(data, 0), tk_data_get<double>(data, 8)};
  const double second[2] = {tk_data_get<double>(data, 64), tk_data_get<double>(data, 72)};
  TkTextBox box{};
  if (!tk_text_box(drawing, text, &style, &params, first, second, &box)) return;
  // A text in a column is fitted along it when it is drawn: its width across is not the span.
  if (box.column) return;
  const double spanned = std::hypot(first[0] - second[0], first[1] - second[1]);
  const double natural = std::hypot(box.insertion[0] - second[0], box.insertion[1] - second[1]);
  if (natural <= 0) return;
  const double ratio = spanned / natural;
  if (std::fabs(ratio) > 0.1 && std::fabs(ratio) < 10)
    tk_data_put<double>(data, attrs + 16, params.width_factor * ratio);
}

void Put(char* result, const char* path) { JoinPath(result, kXrefPathSize, {path}); }

}  // namespace

// The empty drawing put in place of a missing reference, made on first need. Should it not be
// made (a full or read-only temporary folder), the toolkit skips the reference, which draws the
// same nothing.
CString EmptySubstitute() {
  char dir[MAX_PATH];
  if (!::GetTempPathA(sizeof dir, dir)) return CString();
  const CString path = CString(dir) + "EMPTXREF.DWG";
  if (!Exists(path)) {
    if (TkDrawing* empty = tk_new_drawing(nullptr, nullptr, 0, TK_VERSION_AC1014)) {
      tk_save_drawing(empty, path, TK_FILE_DWG, TK_VERSION_AC1014, 0, 6, 1, 1);
      tk_close_drawing(empty);
    }
  }
  return path;
}

void DwgForgetCurrentXref() { g_dwgContext.current_xref.Empty(); }

void DwgFindShapeFontCallback(const char* name_in, char* result, TkUserData) {
  DwgDrawContext& c = g_dwgContext;
  char name[kShapeFontPathSize];
  if (!JoinPath(name, sizeof name, {name_in})) name[0] = 0;
  ToBackslashes(name);
  bool found = JoinPath(result, kShapeFontPathSize, {name}) && Exists(result);
  if (!found && !c.shx_dir.IsEmpty())
    found = JoinPath(result, kShapeFontPathSize, {c.shx_dir, FileNamePart(name)}) && Exists(result);
  if (!found) {
    const int16_t codepage = c.header ? c.header->dwgcodepage : 0;
    DwgHost* host = GetDwgHost();
    CString substitute = host ? host->ProgramFile(SubstituteShapeFont(codepage))
                              : CString(SubstituteShapeFont(codepage));
    // Without the substitute beside the program, the same font that the program carries (and
    // wrote to a temporary file at start-up) stands in: the text then still shows in a font
    // that has the code page's letters, not in the built-in one, which has ASCII only.
    if (!Exists(substitute)) {
      const CToolkitSession& session = GetToolkitSession();
      const CString& carried = codepage == 0 || codepage == 12 ? session.GetOemFontPath() : session.GetAnsiFontPath();
      if (!carried.IsEmpty() && Exists(carried)) substitute = carried;
    }
    JoinPath(result, kShapeFontPathSize, {substitute});
  }
  if (DwgHost* host = GetDwgHost()) {
    if (CStringArray* list = host->FontSubstitutions()) {
      if (SubstitutionListed(*list, name)) return;
      list->Add(name);
      list->Add(result);
    }
  }
}

void DwgFindXrefCallback(const char* name, char* result, TkUserData) {
  DwgDrawContext& c = g_dwgContext;
  char candidate[kXrefPathSize];
  if (Exists(name)) return Put(result, name);
  if (XrefBesideDrawing(c.drawing_path, name, candidate, sizeof candidate) && Exists(candidate))
    return Put(result, candidate);
  if (XrefRelativeToDrawing(c.drawing_path, name, candidate, sizeof candidate) && Exists(candidate))
    return Put(result, candidate);
  CString stored;
  if (c.xref_paths && c.xref_paths->Lookup(name, stored)) {
    if (stored.IsEmpty()) return;
    if (Exists(stored)) return Put(result, stored);
  }
  const CString substitute = EmptySubstitute();
  if (!c.thumbnail && c.xref_missing_warning) {
    CString text;
    text.Format("Can not find the X-Ref file '%s'!\nPlease locate its position.", name);
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    CFileDialog dialog(TRUE, "DWG", nullptr, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST,
                       "DWG - AutoCAD (*.dwg)|*.dwg|DXF - CAD (*.dxf)|*.dxf|All files (*.*)|*.*||");
    if (dialog.DoModal() == IDOK) {
      if (c.xref_paths) c.xref_paths->SetAt(name, dialog.GetPathName());
      return Put(result, dialog.GetPathName());
    }
    if (c.xref_show_text) {
      if (c.xref_paths) c.xref_paths->SetAt(name, "");
      return;
    }
    if (c.xref_paths) c.xref_paths->SetAt(name, substitute);
    return Put(result, substitute);
  }
  if (c.thumbnail || !c.xref_show_text) Put(result, substitute);
}

void DwgFindPlotStyleCallback(const char* name, char* result, TkUserData user) {
  DwgDrawContext& c = g_dwgContext;
  result[0] = 0;
  // The layout names the table as its author's program found it: as given, else beside the
  // drawing, beside this program or along the toolkit's support path. None found: no table,
  // and the drawing draws without plot styles.
  char candidate[kXrefPathSize];
  if (Exists(name)) return Put(result, name);
  if (XrefBesideDrawing(c.drawing_path, name, candidate, sizeof candidate) && Exists(candidate))
    return Put(result, candidate);
  if (DwgHost* host = GetDwgHost()) {
    const CString beside = host->ProgramFile(FileNamePart(name));
    if (Exists(beside)) return Put(result, beside);
  }
  char found[TK_PATH_MAX];
  tk_find_file(FileNamePart(name), found, user);
  if (Exists(found)) Put(result, found);
}

void DwgNoteXrefNameCallback(const char* path, const TkXrefOrigin*, TkUserData) {
  char title[kXrefPathSize];
  g_dwgContext.current_xref = FileTitle(path, title, sizeof title) ? title : "";
}

void DwgNoteXrefSeenCallback(const char*, const TkXrefOrigin*, TkUserData) {
  g_dwgContext.lists_unlike_paint = true;
}

void DwgBeginXrefCallback(TkDrawing* xref, TkUserData) {
  DwgDrawContext& c = g_dwgContext;
  if (c.current_xref.IsEmpty() || !xref) return;
  TkLayerRecord layer;
  tk_layer_list_rewind(xref);
  while (tk_layer_list_next(xref, &layer)) {
    CString value;
    if (!c.user_layer_states || !c.user_layer_states->Lookup(c.current_xref + "|" + layer.name, value)) continue;
    int16_t on = 0, frozen = 0, vpFrozen = 0, locked = 0;
    if (!tk_layer_get_state(xref, &layer.handle, &on, &frozen, &vpFrozen, &locked)) continue;
    tk_layer_set_state(xref, &layer.handle, value == "ON" ? 1 : 0, 0, vpFrozen, locked);
  }
  c.current_xref.Empty();
}

// Far more snap points than the largest real drawing has (600,000 lines give 1,200,000), and
// 32 MB at most.
constexpr size_t kSnapPointsMax = 4000000;
// A polyline's chain is gathered in pieces of so many points, each from the last point of the
// one before, which give the snap the same points and segments as the chain whole: grown whole,
// the chain of a polyline of millions of vertices was copied into ever larger blocks as it grew,
// and taken whole at its end, each copy tens of ms of the pass between two looks at the queue.
constexpr size_t kChainPiece = 65536;

void DwgTextEntityHook(TkEntityHeader* header, TkEntityData* data, TkUserData) {
  DwgDrawContext& c = g_dwgContext;
  if (!c.snap) return;
  if (c.snap_reset) {
    c.snap->Clear();
    c.chain.clear();
    c.snap_reset = false;
    c.snap_points = 0;
    // Room for the end points of as many lines as the drawing has entities, set aside at once:
    // grown by doubling, the points of a large drawing would be copied into ever larger blocks
    // whose every page the system must first supply. Room not written costs no memory.
    if (c.drawing) {
      const size_t entities = size_t(std::max(0, c.drawing->model_entities.count)) +
                              size_t(std::max(0, c.drawing->paper_entities.count));
      c.snap->points.reserve(std::min(kSnapPointsMax, 2 * entities));
    }
  }
  // An opening pass that gave its lists up (the drawing reached beyond them) is followed by a
  // pass that reads the drawing again and gathers the snap geometry afresh: what this one would
  // gather is never used.
  const bool room =
      c.snap_points < kSnapPointsMax && !(c.watch_only && vec_recording_overran(c.drawing));
  if (header->kind != TK_VERTEX) {
    if (c.chain.size() > 1) c.snap->polygons.push_back(c.chain);
    c.chain.clear();
  }
  switch (header->kind) {
    case TK_LINE:
      if (room && LayerVisible(c.drawing, header->layer)) {
        c.snap_points += 2;
        c.snap->points.push_back(DevicePoint(tk_data_get<double>(data, 0), tk_data_get<double>(data, 8)));
        c.snap->points.push_back(DevicePoint(tk_data_get<double>(data, 24), tk_data_get<double>(data, 32)));
      }
      break;
    case TK_VERTEX:
      if (room && LayerVisible(c.drawing, header->layer)) {
        ++c.snap_points;
        if (c.chain.size() == kChainPiece) {
          const CPoint last = c.chain.back();
          c.snap->polygons.push_back(std::move(c.chain));
          c.chain.clear();
          c.chain.push_back(last);
        }
        c.chain.push_back(DevicePoint(tk_data_get<double>(data, 0), tk_data_get<double>(data, 8)));
      }
      break;
    case TK_TEXT:
      if (c.watch_only) {
        if (tk_data_get<uint8_t>(data, TK_TEXT_ATTRS + 33) == 5) c.lists_unlike_paint = true;
        break;
      }
      FitTextWidth(c.drawing, data);
      break;
    case TK_MTEXT: {
      if (c.watch_only) {
        const char* text = tk_data_text(data, TK_MTEXT_STRING);
        const std::string s(text, strnlen(text, TK_ENTITY_DATA_SIZE - TK_MTEXT_STRING));
        if (s.find("{\\H") != std::string::npos)
          c.lists_unlike_paint = true;
        break;
      }
      // Its paragraph breaks are kept: each starts a line of the text as its author wrote it.
      RewriteMtextHeights(tk_data_text(data, TK_MTEXT_STRING), TK_ENTITY_DATA_SIZE - TK_MTEXT_STRING);
      break;
    }
    default:
      break;
  }
}
