// Fuzzing hatches on the program's own road: a HATCH whose boundary and pattern blobs are the
// input's bytes (in the layout the readers and the plot converters store) is drawn as the
// program draws it: fills on, a view fitted to what the first pass drew, the fill-polygon slot
// alone (so a solid hatch goes through the clipper to triangles, or row by row past the fill's
// bound), display lists recorded when the input asks, and a poll. Every pass must end, without a
// crash or an over-read, within what a user's machine gives one pass (the fuzzer's time and
// memory limits), whatever the boundary (a path crossing itself everywhere) or the pattern
// (dashes finer than their span, lines far from their base).
//   byte 0     bit 0 solid, bit 1 record display lists, bits 2-3 hatch style
//   byte 1     pattern line count (low 4 bits)
//   bytes 2-3  path count (16-bit, little-endian)
//   bytes 4-7  length of the path blob (32-bit, little-endian; cut to what follows)
//   then the path blob, and the pattern blob in the rest
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tests/toolkit/core/init_data_support.h"
#include "toolkit/core/blob.h"
#include "toolkit/core/class_list.h"
#include "tests/toolkit/display/fuzz_device.h"
#include "toolkit/core/display_block.h"
#include "toolkit/core/display_state.h"
#include "toolkit/core/drawing_life.h"
#include "toolkit/core/entity_list.h"
#include "toolkit/core/hdr.h"
#include "toolkit/core/load.h"
#include "toolkit/core/load_entities.h"
#include "toolkit/display/regen.h"

namespace {

uint64_t polls = 0;
void poll(TkUserData) { ++polls; }

bool start() {
  core_test::serve_init_data(core_test::builtin_init_data());
  uint16_t status = 0;
  if (tk_init_core(nullptr, 1, &status) != 1 || tk_init() != 1) return false;
  fuzz_device::install();
  tk_set_poll_callback(poll);
  // A pass may take the fill's whole bound and then rows of the view: the clipper's units are
  // far cheaper than a segment's, so a pass here may do 400,000 units in the fuzzer's 2 s.
  tk_set_regen_limits(400000, uint64_t(128) << 20);
  return true;
}

TkBlob* blob_of(const uint8_t* bytes, size_t n) {
  if (!n) return nullptr;
  TkBlob* blob = blob_alloc(TK_BLOB_CHUNK_SIZE);
  TkBlob* w = blob ? blob_create(blob) : nullptr;
  if (!w) {
    blob_free(blob);
    return nullptr;
  }
  blob_write(w, bytes, n);
  if (!blob_close_write(w)) {
    blob_free(blob);
    return nullptr;
  }
  return blob;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = start();
  if (!started) std::abort();
  if (size < 8) return 0;
  TkDrawing* d = tk_new_drawing(nullptr, nullptr, 0, TK_VERSION_AC1015);
  if (!d) return 0;
  d->header->fillmode = 1;
  uint32_t paths_size = 0;
  std::memcpy(&paths_size, data + 4, 4);
  const size_t rest = size - 8;
  if (paths_size > rest) paths_size = uint32_t(rest);

  TkEntityHeader eh{};
  TkEntityData ed;
  eh.kind = tk_class_hatch(d);
  tk_init_entity(d, &eh, &ed);
  tk_next_handle(d, nullptr, 0, &eh.handle);
  uint16_t path_count = 0;
  std::memcpy(&path_count, data + 2, 2);
  tk_data_put<int16_t>(&ed, TK_HATCH_SOLID, int16_t(data[0] & 1));
  tk_data_put<int16_t>(&ed, TK_HATCH_STYLE, int16_t((data[0] >> 2) & 3));
  tk_data_put<uint32_t>(&ed, TK_HATCH_PATH_COUNT, path_count);
  tk_data_put<TkBlob*>(&ed, TK_HATCH_PATHS, blob_of(data + 8, paths_size));
  tk_data_put<int16_t>(&ed, TK_HATCH_LINE_COUNT, int16_t(data[1] & 15));
  tk_data_put<TkBlob*>(&ed, TK_HATCH_LINES, blob_of(data + 8 + paths_size, rest - paths_size));
  if (!tk_add_entity(d, &d->model_entities, &eh, &ed)) tk_free_entity_blobs(d, &eh, &ed);

  if (tk_display_open(d, nullptr, 1000, 800, nullptr)) {
    tk_display_set_recording(d, (data[0] >> 1) & 1);
    // As the program does: a first pass over its guess of the view finds the extents, and the
    // drawing is drawn again in the view that shows it whole.
    regen_drawing(d);
    TkViewDesc full{};
    if (tk_display_full_view(d, &full)) {
      const int32_t rect[4] = {0, 0, 1000, 800};
      tk_display_set_view(d, &full, rect);
      regen_drawing(d);
    }
    tk_display_close(d);
  }
  tk_close_drawing(d);
  return 0;
}
