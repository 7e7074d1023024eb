/*
 * Opens or creates a drawing through the toolkit, walks and changes its model space, and appends
 * new entities and layers to it. CTavelo owns the drawing, while the CTL objects keep a plain
 * pointer to it and a copy of one entity header or layer, so the owner must outlive them. Their
 * reading constructors move along the one model space list, whose position all of them share;
 * their building constructors go through CTLEntity::Add and then widen the extents.
 * ConvertHpglFile feeds a plot through TaveloHpglOutput, which builds a short-lived CTL object for
 * each call, and hands the finished drawing to its caller. Large records are static buffers, so
 * all this belongs on one thread.
 */
#include "vector/model/Tavelo.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "toolkit/core/blob.h"
#include "toolkit/core/class_list.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/entity.h"
#include "toolkit/core/entity_list.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/state.h"
#include "toolkit/core/load.h"
#include "toolkit/core/symtab.h"
#include "toolkit/core/object.h"
#include "vector/model/AciPalette.h"
#include "vector/model/LoadReport.h"
#include "vector/model/TaveloModel.h"

namespace {

// The first byte is the most significant: a handle ending in the bytes 01 2C gives 300. A word of
// 0 stands for "no handle" throughout the code below.
uint64_t ToWord(const TkHandle& h) {
  uint64_t v = 0;
  for (uint8_t b : h.bytes) v = v << 8 | b;
  return v;
}
// The inverse of ToWord, filled from the last byte back: 300 puts 2C in byte 7 and 01 in byte 6.
TkHandle FromWord(uint64_t v) {
  TkHandle h{};
  for (int i = 7; i >= 0; --i, v >>= 8) h.bytes[i] = uint8_t(v);
  return h;
}

}  // namespace

CTavelo::CTavelo() { Open(""); }

CTavelo::CTavelo(const std::string& path, const std::string& dir, int32_t originX,
                 int32_t originY)
    : m_strPath(path), m_strDir(dir), m_origin{originX, originY} {
  // An empty directory stays empty, since a lone backslash would name the root of the drive.
  if (!m_strDir.empty() && m_strDir.back() != '\\') m_strDir += '\\';
  Open(path);
}

// An empty path makes a new drawing. A drawing without a header or a model space is closed again,
// so whoever finds a Drawing() after opening can count on the other two pointers as well.
void CTavelo::Open(const std::string& path) {
  if (!tk_state) return;
  m_drawing = path.empty() ? tk_new_drawing(nullptr, nullptr, 0, 6)
                           : tk_open_drawing(path.c_str(), 1, 1);
  if (!m_drawing) return;
  m_header = tk_get_header(m_drawing);
  // Only a new drawing is given a code page; a loaded one keeps the one its file names.
  int16_t index = 0;
  if (path.empty() && m_header && tk_codepage_index("ansi_1252", &index))
    m_header->dwgcodepage = index;
  // A loaded drawing's extents are its own: entities added to it widen them.
  m_extentsSet = !path.empty();
  TkHandle block{};
  if (!m_header || !tk_find_record_by_name(m_drawing, "*MODEL_SPACE", &block) ||
      !(m_modelSpace = tk_block_entity_list(m_drawing, &block))) {
    CloseDrawing();
  }
}

// Tries the name as given, then the same file name beside the drawing, then the map. out is
// written only when the result is true.
bool CTavelo::LocateXref(const char* name, bool (*exists)(const char* path),
                         std::string* out) const {
  const std::string given = name ? name : "";
  if (!given.empty() && exists(given.c_str())) {
    *out = given;
    return true;
  }
  // For a drawing "C:\job\plan.dwg" the reference "D:\old\site.dwg" is tried here as
  // "C:\job\site.dwg". A drawing path without a directory, as a new drawing has, skips this step.
  const size_t nameAt = given.find_last_of("\\/:");
  const std::string file = nameAt == std::string::npos ? given : given.substr(nameAt + 1);
  const size_t dirEnd = m_strPath.find_last_of("\\/:");
  if (!file.empty() && dirEnd != std::string::npos) {
    const std::string beside = m_strPath.substr(0, dirEnd + 1) + file;
    if (exists(beside.c_str())) {
      *out = beside;
      return true;
    }
  }
  // The map is keyed by the whole name as given, not by its file part, and its path is returned
  // without asking exists.
  auto it = m_xrefMap.find(given);
  if (it != m_xrefMap.end() && !it->second.empty()) {
    *out = it->second;
    return true;
  }
  return false;
}

CTavelo::~CTavelo() { CloseDrawing(); }

// The pointers are cleared so that a second call, or the destructor after DetachDrawing, closes
// nothing.
void CTavelo::CloseDrawing() {
  if (m_drawing) tk_close_drawing(m_drawing);
  m_drawing = nullptr;
  m_header = nullptr;
  m_modelSpace = nullptr;
}

// The caller takes over the drawing and has to close it. CTL objects still pointing at this owner
// then find no Drawing() and do nothing.
TkDrawing* CTavelo::DetachDrawing() {
  TkDrawing* d = m_drawing;
  m_drawing = nullptr;
  m_header = nullptr;
  m_modelSpace = nullptr;
  return d;
}

// The two points may be any opposite corners; each axis is sorted on its own.
void CTavelo::UpdateExtents(const double p1[3], const double p2[3]) {
  if (!m_header) return;
  for (int i = 0; i < 3; ++i) {
    double lo = std::min(p1[i], p2[i]), hi = std::max(p1[i], p2[i]);
    // The first entity sets the extents: a new drawing's defaults would otherwise stay in them.
    if (!m_extentsSet || lo < m_header->extmin[i]) m_header->extmin[i] = lo;
    if (!m_extentsSet || hi > m_header->extmax[i]) m_header->extmax[i] = hi;
  }
  // Set only after the loop, so that the first entity sets all three axes and not just x.
  m_extentsSet = true;
}

// Reads the entity of the handle; when there is no handle, or nothing is found under it, the first
// entity of the kind stands in. If that fails too, the object is left invalid.
CTLEntity::CTLEntity(CTavelo* owner, const TkHandle* handle, uint16_t kind) {
  if (!owner || !owner->Drawing()) return;
  m_owner = owner;
  m_data.reset(new TkEntityData());
  // An entity found by its handle is taken whatever its kind, which is why the raster and hatch
  // constructors check the kind afterwards.
  if (handle && ToWord(*handle) != 0 &&
      tk_get_entity_by_handle(owner->Drawing(), owner->ModelSpace(), handle, &m_header,
                              m_data.get()))
    return;
  if (!ReadUntil(kind, true)) Clear();
}

CTLEntity::~CTLEntity() = default;

bool CTLEntity::IsValid() const { return ToWord(m_header.handle) != 0; }

// A zero handle alone marks the object invalid; the other header fields and the data keep their
// last values and mean nothing then.
void CTLEntity::Clear() { m_header.handle = TkHandle{}; }

// Reads on from where the list stands, or from its start with rewind; kind 0 accepts any entity.
// Each entity passed over is read into m_header too, so after a failure the header can hold one of
// the wrong kind, and the callers clear it.
bool CTLEntity::ReadUntil(uint16_t kind, bool rewind) {
  if (!m_owner || !m_owner->ModelSpace()) return false;
  if (!m_data) m_data.reset(new TkEntityData());
  TkList* list = m_owner->ModelSpace();
  if (rewind && !entity_list_rewind(list)) return false;
  while (entity_list_next(list, &m_header, m_data.get()))
    if (kind == 0 || m_header.kind == kind) return true;
  return false;
}

bool CTLEntity::FindNext(uint16_t kind) {
  if (!m_owner || !m_owner->Drawing() || !IsValid()) return false;
  // Reading the entity again puts the list just behind it.
  const TkHandle at = m_header.handle;
  // The list may have been moved by another object since this entity was read, so its position
  // cannot be relied on. The handle was copied first because the reads below overwrite m_header.
  if (!m_data) m_data.reset(new TkEntityData());
  if (tk_get_entity_by_handle(m_owner->Drawing(), m_owner->ModelSpace(), &at, &m_header,
                              m_data.get()) &&
      ReadUntil(kind, false))
    return true;
  Clear();
  return false;
}

// Unlike FindNext this needs no valid entity to start from, so it also revives an object that ran
// off the end of the list.
bool CTLEntity::First(uint16_t kind) {
  if (ReadUntil(kind, true)) return true;
  Clear();
  return false;
}

int16_t CTLEntity::Delete() {
  if (!m_owner || !m_owner->Drawing() || !IsValid()) return 0;
  // The handle is copied before Clear wipes it. The object ends up invalid even when the toolkit
  // refuses the deletion.
  const TkHandle at = m_header.handle;
  Clear();
  return tk_delete_entity(m_owner->Drawing(), m_owner->ModelSpace(), &at, 1);
}

// Writes the held header and data back over the entity of the same handle. Add fills in only the
// header, so an object fresh from a building constructor has no data to write and gets 0.
int16_t CTLEntity::Update() {
  if (!m_owner || !m_owner->Drawing() || !IsValid() || !m_data) return 0;
  return tk_replace_entity(m_owner->Drawing(), m_owner->ModelSpace(), &m_header.handle, &m_header,
                           m_data.get());
}

uint32_t CTLEntity::ColorRGB() const {
  // The colour is taken as signed and its sign dropped, so 65535 reads as -1 and gives entry 1.
  // The mask keeps the index within 0 to 255, which turns 256 into 0.
  return AciRgbPalette[std::abs(int(int16_t(m_header.colour))) & 0xff];
}

// Appends one entity: the toolkit's defaults first, then layer, colour and handle, then the fields
// that fill writes. fill must come after tk_init_entity, which would wipe them. On false nothing
// was added, and what context points to still belongs to the caller.
bool CTLEntity::Add(CTavelo* owner, uint16_t kind, const TkHandle* layer, int64_t rgb,
                    void (*fill)(void*, void*), void* context) {
  if (!owner || !owner->Drawing() || !owner->ModelSpace()) return false;
  TkEntityHeader header{};
  static TkEntityData data;  // large; the GUI thread is the only one that builds drawings
  header.kind = kind;  // tk_init_entity clears the rest of the header and all of the data
  tk_init_entity(owner->Drawing(), &header, &data);
  // Without a layer, or with a zero handle, the entity keeps the layer tk_init_entity gave it.
  if (layer && ToWord(*layer) != 0) header.layer = *layer;
  // An rgb of -1 means no colour of its own: the default from tk_init_entity stays. Any other
  // value becomes the index of the nearest palette colour.
  if (rgb != -1) header.colour = uint16_t(NearestColorIndex(rgb));
  TkHandle handle{};
  if (!tk_next_handle(owner->Drawing(), nullptr, 0, &handle)) return false;
  header.handle = handle;
  fill(context, &data);
  if (!tk_add_entity(owner->Drawing(), owner->ModelSpace(), &header, &data)) return false;
  // The object takes owner and header only now, so a failed build does not pass for an entity.
  m_owner = owner;
  m_header = header;
  return true;
}

CTLRaster::CTLRaster(CTavelo* owner, const TkHandle* handle)
    : CTLEntity(owner, handle, owner && owner->Drawing() ? tk_class_image(owner->Drawing()) : 0) {
  // Without an IMAGE class there is no image: the kind-0 walk must not stand for one.
  if (!owner || !owner->Drawing() || tk_class_image(owner->Drawing()) == 0 ||
      m_header.kind != tk_class_image(owner->Drawing()))
    Clear();
  // Runs after the check above, so an object just cleared ends with no file name and no
  // resolution.
  ReadDefinition();
}

// The kind argument is ignored, since an image's kind is a class number that differs from drawing
// to drawing and has to be asked for.
bool CTLRaster::FindNext(uint16_t) {
  const uint16_t image = m_owner && m_owner->Drawing() ? tk_class_image(m_owner->Drawing()) : 0;
  bool found = image != 0 && CTLEntity::FindNext(image);
  // Called on failure as well, so that the file name of the previous image does not stay behind.
  ReadDefinition();
  return found;
}

bool CTLRaster::First(uint16_t) {
  const uint16_t image = m_owner && m_owner->Drawing() ? tk_class_image(m_owner->Drawing()) : 0;
  bool found = image != 0 && CTLEntity::First(image);
  // Needed for a drawing without an image class, where CTLEntity::First was not called and the old
  // handle would remain.
  if (!found) Clear();
  ReadDefinition();
  return found;
}

// Follows the image's definition handle to the object that holds the file path. Both fields are
// reset first, so every early return leaves them empty.
void CTLRaster::ReadDefinition() {
  m_imageFile.clear();
  m_xResolution = 0;
  if (!IsValid() || !m_data) return;
  const TkHandle definition = tk_data_get<TkHandle>(m_data.get(), TK_IMAGE_DEFINITION);
  static TkObjectHeader header;
  static TkObjectData data;
  if (!tk_object_get(m_owner->Drawing(), &definition, &header, &data)) return;
  // The handle may lead to an object of another kind, for which the imagedef part of the data has
  // no meaning.
  if (tk_object_data_kind(m_owner->Drawing(), header.type) == TK_OBJDATA_IMAGEDEF) {
    // A path that fills its field need not end in a terminator, so its length is bounded by the
    // field.
    m_imageFile.assign(data.imagedef.path, strnlen(data.imagedef.path, sizeof data.imagedef.path));
    // The reciprocal of the pixel size: 0.02 units to a pixel gives 50 pixels to a unit. A size of
    // zero or less leaves 0, for unknown.
    if (data.imagedef.pixel_size[0] > 0) m_xResolution = 1.0 / data.imagedef.pixel_size[0];
  }
}

namespace {

// Carries a constructor's arguments through Add's context pointer: fill is a plain function
// pointer, so its lambda cannot capture them.
struct Geometry {
  double a[3], b[3];
  double r, s, e;
};

// The place is counted in bytes: the coordinates go to at, at + 8 and at + 16, so whatever follows
// a point starts 24 bytes on.
void PutPoint(TkEntityData* d, size_t at, const double p[3]) {
  for (int i = 0; i < 3; ++i) tk_data_put<double>(d, at + 8 * i, p[i]);
}

}  // namespace

CTLLine::CTLLine(CTavelo* owner, const double start[3], const double end[3],
                 const TkHandle* layer, int64_t rgb) {
  Geometry g{{start[0], start[1], start[2]}, {end[0], end[1], end[2]}, 0, 0, 0};
  if (Add(owner, TK_LINE, layer, rgb,
          [](void* c, void* d) {
            auto* geo = static_cast<Geometry*>(c);
            PutPoint(static_cast<TkEntityData*>(d), 0, geo->a);
            PutPoint(static_cast<TkEntityData*>(d), 24, geo->b);
          },
          &g))
    owner->UpdateExtents(start, end);
}

CTLArc::CTLArc(CTavelo* owner, const double centre[3], double startAngle, double endAngle,
               double radius, const TkHandle* layer, int64_t rgb) {
  Geometry g{{centre[0], centre[1], centre[2]}, {}, radius, startAngle, endAngle};
  // The data of an arc are the centre at 0, the radius at 24 and the two angles at 32 and 40, an
  // order that differs from the constructor's parameters.
  if (Add(owner, TK_ARC, layer, rgb,
          [](void* c, void* d) {
            auto* geo = static_cast<Geometry*>(c);
            auto* data = static_cast<TkEntityData*>(d);
            PutPoint(data, 0, geo->a);
            tk_data_put<double>(data, 24, geo->r);
            tk_data_put<double>(data, 32, geo->s);
            tk_data_put<double>(data, 40, geo->e);
          },
          &g)) {
    // The box of the whole circle is taken even for a short arc: radius 10 about the origin widens
    // the extents to -10 and 10 on both axes.
    double lo[3] = {centre[0] - radius, centre[1] - radius, centre[2]};
    double hi[3] = {centre[0] + radius, centre[1] + radius, centre[2]};
    owner->UpdateExtents(lo, hi);
  }
}

CTLCircle::CTLCircle(CTavelo* owner, const double centre[3], double radius,
                     const TkHandle* layer, int64_t rgb) {
  Geometry g{{centre[0], centre[1], centre[2]}, {}, radius, 0, 0};
  if (Add(owner, TK_CIRCLE, layer, rgb,
          [](void* c, void* d) {
            auto* geo = static_cast<Geometry*>(c);
            auto* data = static_cast<TkEntityData*>(d);
            PutPoint(data, 0, geo->a);
            tk_data_put<double>(data, 24, geo->r);
          },
          &g)) {
    double lo[3] = {centre[0] - radius, centre[1] - radius, centre[2]};
    double hi[3] = {centre[0] + radius, centre[1] + radius, centre[2]};
    owner->UpdateExtents(lo, hi);
  }
}

namespace {

// The byte place of a TEXT's style handle.
constexpr size_t kTextStyleHandle = TK_TEXT_ATTRS + 56;

// The extended data of a TrueType style: the registered application, the font name (1000) and
// the bold and italic flags (1071). Null when the blob cannot be written.
TkBlob* WriteStyleXdata(const TkHandle& application, const std::string& font, uint32_t flags) {
  // Every write hangs on ok, so the first failure skips the rest, yet the writer is still closed
  // before the blob is freed. On success the caller owns the blob.
  TkBlob* stored = blob_alloc(TK_BLOB_CHUNK_SIZE);
  TkBlob* w = stored ? blob_create(stored) : nullptr;
  bool ok = w != nullptr;
  TkXdataItem item{};
  // Extended data begin with the application they belong to, here by its 8-byte handle; the items
  // after it count as that application's.
  item.code = 1001;
  item.length = 8;
  std::memcpy(item.value, application.bytes, 8);
  ok = ok && xdata_append_item(w, &item) == 1;
  item = TkXdataItem{};
  item.code = 1000;
  // A long name is cut to leave room for the terminator, which the cleared item already holds and
  // the length includes: "Arial" is stored with length 6.
  const size_t n = std::min(font.size(), sizeof item.value - 1);
  std::memcpy(item.value, font.data(), n);
  item.length = uint16_t(n + 1);
  ok = ok && xdata_append_item(w, &item) == 1;
  item = TkXdataItem{};
  item.code = 1071;
  item.length = 4;
  std::memcpy(item.value, &flags, 4);
  ok = ok && xdata_append_item(w, &item) == 1;
  if (w && !blob_close_write(w)) ok = false;
  if (!ok) {
    blob_free(stored);
    return nullptr;
  }
  return stored;
}

// The text style a font name stands for: the last style of its record name, else a new one
// with the font's extended data (its flags those of the first text that asked). False when
// there is none and none could be added; the text then keeps the drawing's default style.
bool TextStyleOfFont(TkDrawing* d, const std::string& font, int weight, int italic,
                     TkHandle* style) {
  const std::string name = TaveloRecordName(font);
  static TkTextStyleRecord record;  // large; read and built on the GUI thread only
  bool found = false;
  if (tk_style_list_rewind(d)) {
    while (tk_style_list_next(d, &record)) {
      if (tk_name_compare(record.name, name.c_str()) != 0) continue;
      *style = record.handle;
      found = true;
    }
  }
  if (found) return true;
  // The extended data need a registered application to belong to, and the first in the drawing
  // serves. Without one no style can be made.
  static TkAppIdRecord application;
  if (!tk_appid_rewind(d) || !tk_appid_next(d, &application)) return false;
  // The search above left the last style it read in this same buffer, so it is reset before the
  // new one is built.
  tk_init_style_record(&record);
  std::snprintf(record.name, sizeof record.name, "%s", name.c_str());
  std::snprintf(record.font_file, sizeof record.font_file, "%s", "Arial.ttf");
  record.width_factor = 1.0;
  record.oblique_angle = 0;
  if (!tk_next_handle(d, nullptr, 0, &record.handle)) return false;
  // From here until tk_style_add succeeds the blob belongs to this function, which frees it if the
  // table refuses the record.
  record.xdata = WriteStyleXdata(application.handle, font, TaveloTextFlags(weight, italic));
  if (!record.xdata) return false;
  if (!tk_style_add(d, &record)) {
    blob_free(record.xdata);
    return false;
  }
  *style = record.handle;  // the table owns the extended data from here
  return true;
}

// The text and the style are only pointed to, which is enough because Add calls fill before it
// returns.
struct TextGeometry {
  double at[3];
  double height, rotation;
  const std::string* text;
  const TkHandle* style;  // null: the drawing's default
};

}  // namespace

CTLText::CTLText(CTavelo* owner, const double at[3], const std::string& text, double height,
                 const std::string& fontName, double rotation, int weight, int italic,
                 const TkHandle* layer, int64_t rgb) {
  TkHandle style{};
  // An empty font name, or a style that could not be made, does not stop the text: it is added
  // with the default style.
  const bool styled = owner && owner->Drawing() && !fontName.empty() &&
                      TextStyleOfFont(owner->Drawing(), fontName, weight, italic, &style);
  TextGeometry g{{at[0], at[1], at[2]}, height, rotation, &text, styled ? &style : nullptr};
  if (Add(owner, TK_TEXT, layer, rgb,
          [](void* c, void* d) {
            auto* geo = static_cast<TextGeometry*>(c);
            auto* data = static_cast<TkEntityData*>(d);
            PutPoint(data, 0, geo->at);
            tk_data_put<double>(data, TK_TEXT_ATTRS, geo->height);
            tk_data_put<double>(data, TK_TEXT_ATTRS + 8, geo->rotation);
            if (geo->style) tk_data_put(data, kTextStyleHandle, *geo->style);
            char* out = tk_data_text(data, TK_TEXT_STRING);
            size_t room = TK_ENTITY_DATA_SIZE - TK_TEXT_STRING - 1;
            // At most 255 bytes are copied, fewer if the entity data end sooner; the 1 taken off
            // room keeps a place for the terminator.
            size_t n = std::min(geo->text->size(), std::min<size_t>(room, 255));
            std::memcpy(out, geo->text->data(), n);
            out[n] = 0;
          },
          &g)) {
    // The width is an estimate of 0.8 of the height for each byte: 10 characters of height 2.5
    // count as 20 units wide.
    double hi[3] = {at[0] + double(text.size()) * height * 0.8, at[1] + height, at[2]};
    owner->UpdateExtents(at, hi);
  }
}

namespace {

// The entries [begin, end) of the buffer, in pairs, that make one boundary path.
struct HatchPath {
  size_t begin, end;
};

// Writes for each path a flag, the number of edges, the edges and a count of source objects. A
// line edge is type 1 with its two points; an arc edge is type 2 with centre, radius (in z of the
// first entry), two angles (x and y of the second) and a direction. The caller owns the result,
// which is null after any failure.
TkBlob* WriteHatchPaths(const std::vector<HpglPoint>& buffer, const std::vector<HatchPath>& paths) {
  TkBlob* stored = blob_alloc(TK_BLOB_CHUNK_SIZE);
  TkBlob* w = stored ? blob_create(stored) : nullptr;
  bool ok = w != nullptr;
  for (const HatchPath& p : paths) {
    ok = ok && blob_write_long_raw(w, 1);  // an outer boundary
    // An edge takes two entries, so a path of 6 entries has 3 edges. The count has to agree with
    // the loop below, since it tells a reader where the path ends.
    ok = ok && blob_write_long_raw(w, int32_t((p.end - p.begin) / 2));
    for (size_t i = p.begin; ok && i < p.end; i += 2) {
      const HpglPoint& a = buffer[i];
      const HpglPoint& b = buffer[i + 1];
      if (HpglIsArcCentre(a)) {
        ok = blob_write_short_raw(w, 2) && blob_write_double(w, a.x) && blob_write_double(w, a.y) &&
             blob_write_double(w, a.z) && blob_write_double(w, b.x) && blob_write_double(w, b.y) &&
             blob_write_short_raw(w, 1);
      } else {
        ok = blob_write_short_raw(w, 1) && blob_write_double(w, a.x) && blob_write_double(w, a.y) &&
             blob_write_double(w, b.x) && blob_write_double(w, b.y);
      }
    }
    ok = ok && blob_write_long_raw(w, 0);  // no source objects: plotted fills are not associative
  }
  if (w && !blob_close_write(w)) ok = false;
  if (!ok) {
    blob_free(stored);
    return nullptr;
  }
  return stored;
}

// One seed point at the origin, matching the seed count of 1 that the hatch is given.
TkBlob* WriteSeed() {
  TkBlob* stored = blob_alloc(TK_BLOB_CHUNK_SIZE);
  TkBlob* w = stored ? blob_create(stored) : nullptr;
  const double origin[2] = {0, 0};
  bool ok = w && blob_write_point2(w, origin);
  if (w && !blob_close_write(w)) ok = false;
  if (!ok) {
    blob_free(stored);
    return nullptr;
  }
  return stored;
}

}  // namespace

CTLHatch::CTLHatch(CTavelo* owner, const std::vector<HpglPoint>& buffer, const TkHandle* layer,
                   int64_t rgb) {
  if (!owner || !owner->Drawing()) return;
  uint16_t kind = tk_class_hatch(owner->Drawing());
  // A drawing without a hatch class has no kind to give the entity, so the fill is left out.
  if (kind == 0) return;
  // A marker pair ends a path; edges after the last marker make a path too.
  std::vector<HatchPath> paths;
  size_t begin = 0;
  // With 10 entries and a marker at entry 5, the pair at 4 closes the path 0 to 4 and the next
  // begins at 6; the end of the buffer then closes 6 to 10.
  for (size_t i = 0; i + 1 < buffer.size(); i += 2) {
    if (!HpglIsMarker(buffer[i + 1])) continue;
    // A marker at the very start, or straight after another, encloses no edges and makes no path.
    if (i > begin) paths.push_back({begin, i});
    begin = i + 2;
  }
  // An odd entry at the end has no partner and is dropped; otherwise an edge would be read past
  // the end of the buffer.
  size_t whole = buffer.size() & ~size_t(1);
  if (whole > begin) paths.push_back({begin, whole});
  if (paths.empty()) return;
  // Both blobs are written before the entity exists and stay this constructor's own until Add
  // succeeds.
  struct Fill {
    TkBlob* paths;
    TkBlob* seeds;
    uint32_t count;
  } fill{WriteHatchPaths(buffer, paths), WriteSeed(), uint32_t(paths.size())};
  if (fill.paths && fill.seeds &&
      Add(owner, kind, layer, rgb,
          [](void* c, void* d) {
            auto* f = static_cast<Fill*>(c);
            auto* data = static_cast<TkEntityData*>(d);
            std::memcpy(tk_data_text(data, TK_HATCH_PATTERN), "SOLID", 6);
            tk_data_put<int16_t>(data, TK_HATCH_SOLID, 1);
            tk_data_put<int16_t>(data, TK_HATCH_PATTERN_TYPE, 1);
            tk_data_put<double>(data, TK_HATCH_SCALE, 1.0);
            // Must equal the number of paths written into the blob, hence both come from the same
            // vector.
            tk_data_put<uint32_t>(data, TK_HATCH_PATH_COUNT, f->count);
            tk_data_put<uint32_t>(data, TK_HATCH_SEED_COUNT, 1);
            tk_data_put(data, TK_HATCH_PATHS, f->paths);
            tk_data_put(data, TK_HATCH_SEEDS, f->seeds);
          },
          &fill)) {
    for (const HatchPath& p : paths)
      for (size_t i = p.begin; i < p.end; i += 2) {
        const HpglPoint& a = buffer[i];
        const HpglPoint& b = buffer[i + 1];
        // An arc widens the extents by its whole circle, with z of the centre entry as the radius.
        if (HpglIsArcCentre(a)) {
          double lo[3] = {a.x - a.z, a.y - a.z, 0}, hi[3] = {a.x + a.z, a.y + a.z, 0};
          owner->UpdateExtents(lo, hi);
        } else {
          double p1[3] = {a.x, a.y, 0}, p2[3] = {b.x, b.y, 0};
          owner->UpdateExtents(p1, p2);
        }
      }
    // The entity now holds both blobs, so the freeing below must not be reached.
    return;
  }
  // The entity did not take the blobs.
  blob_free(fill.paths);
  blob_free(fill.seeds);
}

CTLHatch::CTLHatch(CTavelo* owner, const TkHandle* handle)
    : CTLEntity(owner, handle, owner && owner->Drawing() ? tk_class_hatch(owner->Drawing()) : 0) {
  // Without a hatch class the base constructor searched with kind 0 and took any entity, and a
  // handle can name an entity of another kind. Neither may pass for a hatch.
  if (!owner || !owner->Drawing() || tk_class_hatch(owner->Drawing()) == 0 ||
      m_header.kind != tk_class_hatch(owner->Drawing()))
    Clear();
}

bool CTLHatch::FindNext(uint16_t) {
  const uint16_t hatch = m_owner && m_owner->Drawing() ? tk_class_hatch(m_owner->Drawing()) : 0;
  return hatch != 0 && CTLEntity::FindNext(hatch);
}

bool CTLHatch::First(uint16_t) {
  const uint16_t hatch = m_owner && m_owner->Drawing() ? tk_class_hatch(m_owner->Drawing()) : 0;
  if (hatch != 0 && CTLEntity::First(hatch)) return true;
  // Also covers a drawing without a hatch class, where nothing was read and the old handle would
  // remain.
  Clear();
  return false;
}

// Reads the layer of the handle, or the first layer of the table when there is no handle or it
// finds nothing. Handle and colour are copied out because the static record is reused by the next
// layer read.
CTLLayer::CTLLayer(CTavelo* owner, const TkHandle* handle) {
  if (!owner || !owner->Drawing()) return;
  m_owner = owner;
  TkDrawing* d = owner->Drawing();
  static TkLayerRecord record;
  if ((handle && ToWord(*handle) != 0 && tk_layer_get(d, handle, &record)) ||
      (tk_layer_list_rewind(d) && tk_layer_list_next(d, &record))) {
    m_handle = record.handle;
    m_color = record.color;
  }
}

bool CTLLayer::IsValid() const { return ToWord(m_handle) != 0; }

// A layer that is off can carry its colour as a negative number; without the sign, -7 still gives
// the colour of index 7.
uint32_t CTLLayer::ColorRGB() const { return AciRgbPalette[std::abs(int(m_color)) & 0xff]; }

// Asks the drawing each time instead of keeping a copy, so a layer switched after this object was
// made is reported as it stands now.
bool CTLLayer::IsOn() const {
  if (!m_owner || !m_owner->Drawing() || ToWord(m_handle) == 0) return false;
  int16_t on = 0, frozen = 0, vpFrozen = 0, locked = 0;
  return tk_layer_get_state(m_owner->Drawing(), &m_handle, &on, &frozen, &vpFrozen, &locked) &&
         on != 0;
}

CTLLayer::CTLLayer(CTavelo* owner, const char* name, int64_t rgb) {
  if (!owner || !owner->Drawing()) return;
  TkDrawing* d = owner->Drawing();
  static TkLayerRecord record;
  std::memset(&record, 0, sizeof record);
  tk_init_layer_record(d, &record);
  std::string n = TaveloRecordName(name ? name : "");
  std::snprintf(record.name, sizeof record.name, "%s", n.c_str());
  record.color = int16_t(NearestColorIndex(rgb));
  static TkLinetypeRecord linetype;
  // The layer takes the first linetype of the table; if there is none it keeps what
  // tk_init_layer_record set.
  if (tk_ltype_rewind(d) && tk_ltype_next(d, &linetype)) record.linetype = linetype.handle;
  TkHandle handle{};
  if (!tk_next_handle(d, nullptr, 0, &handle)) return;
  record.handle = handle;
  if (tk_layer_add(d, &record)) {
    // The members are set only once the table has the layer, so its handle never names a record
    // that was not added.
    m_owner = owner;
    m_handle = handle;
    m_color = record.color;
  }
}

// The HPGL side knows a layer only as this number; the calls below turn it back into a handle with
// FromWord. A 0 makes Add keep the default layer.
uint64_t TaveloHpglOutput::AddLayer(const char* name, uint32_t rgb) {
  return ToWord(CTLLayer(m_drawing, name, rgb).Handle());
}

void TaveloHpglOutput::AddLine(const HpglPoint& s, const HpglPoint& e, uint64_t layer,
                               uint32_t rgb) {
  double a[3] = {s.x, s.y, 0}, b[3] = {e.x, e.y, 0};
  TkHandle h = FromWord(layer);
  // The temporary object goes at once while its entity stays in the drawing; one that could not be
  // added is left out without a word. The unsigned rgb widens to a positive number, so it can
  // never be the -1 that means no colour.
  CTLLine(m_drawing, a, b, &h, rgb);
}

void TaveloHpglOutput::AddArc(const HpglPoint& c, double s, double e, double r, uint64_t layer,
                              uint32_t rgb) {
  double p[3] = {c.x, c.y, 0};
  TkHandle h = FromWord(layer);
  CTLArc(m_drawing, p, s, e, r, &h, rgb);
}

void TaveloHpglOutput::AddCircle(const HpglPoint& c, double r, uint64_t layer, uint32_t rgb) {
  double p[3] = {c.x, c.y, 0};
  TkHandle h = FromWord(layer);
  CTLCircle(m_drawing, p, r, &h, rgb);
}

void TaveloHpglOutput::AddText(const HpglPoint& at, const std::string& text, double height,
                               const char* font, double rotation, int weight, int italic,
                               uint64_t layer, uint32_t rgb) {
  double p[3] = {at.x, at.y, 0};
  TkHandle h = FromWord(layer);
  // A missing font becomes an empty name, with which the text keeps the default style.
  CTLText(m_drawing, p, text, height, font ? font : "", rotation, weight, italic, &h, rgb);
}

void TaveloHpglOutput::AddHatch(const std::vector<HpglPoint>& buffer, uint64_t layer,
                                uint32_t rgb) {
  TkHandle h = FromWord(layer);
  CTLHatch(m_drawing, buffer, &h, rgb);
}

// The caller owns the drawing returned. A null result does not always come with a status, and a
// full success writes none, so the caller has to set status beforehand.
TkDrawing* ConvertHpglFile(const char* path, const HpglProgressFn& progress, int* status,
                           const HpglLookFn& look) {
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    if (status) *status = 12;
    return nullptr;
  }
  // The file is opened here only to see that it can be read and to learn its length for the
  // percentage below; ConvertHpglPath is given the path, not this handle.
  long length = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : 0;
  std::fclose(f);
  // Has to come before the conversion: it resets the percentage that DwgLoadReportPlotCutShort
  // sets further down.
  DwgLoadReportStart();
  // A local object, so each early return below closes the unfinished drawing through its
  // destructor.
  CTavelo drawing;
  if (!drawing.Drawing()) return nullptr;
  TaveloHpglOutput out(&drawing);
  HpglStats stats;
  HpglResult r = ConvertHpglPath(path, out, progress, &stats, look);
  if (r == kHpglCannotOpen && status) *status = 12;
  if (r == kHpglStopped && status) *status = kHpglStopped;
  if (r == kHpglCutShort) {
    // The drawing keeps what the plot drew up to there; the vector drawing object made from it
    // tells the user how much of the file that was.
    if (status) *status = kHpglCutShort;
    // Worked out in double because the product can pass 32 bits: 30,000,000 of 40,000,000 bytes
    // gives 75. An unknown length counts as 0 percent.
    DwgLoadReportPlotCutShort(length > 0 ? int(double(stats.cutAt) * 100.0 / double(length)) : 0);
  } else if (r != kHpglConverted) {
    return nullptr;
  }
  // Without detaching, the destructor would close the drawing just as it is returned.
  return drawing.DetachDrawing();
}
