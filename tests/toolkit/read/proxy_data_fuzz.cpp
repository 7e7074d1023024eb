// Fuzz target of reading stored class data: any bytes as a blob, read as a walk of every field
// kind until the data runs out.
#include <cstddef>
#include <cstdint>

#include "tests/toolkit/core/init_data_support.h"
#include "toolkit/core/blob.h"
#include "toolkit/core/state.h"
#include "toolkit/read/bits_reader.h"
#include "toolkit/read/proxy_data.h"

// Copies the input into a blob, opens a bit reader over it and reads fields in a fixed rotation of
// six kinds, ignoring the values. The toolkit is started on the first call and kept for later
// ones, so a completed run frees only its own reader and blob.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!tk_state) {
    core_test::serve_init_data(core_test::builtin_init_data());
    uint16_t status = 0;
    if (!tk_init_core(nullptr, 1, &status)) return 0;
  }
  TkBlob* blob = blob_alloc(TK_BLOB_CHUNK_SIZE);
  TkBlob* w = blob ? blob_create(blob) : nullptr;
  if (!w) return 0;
  blob_write(w, data, size);
  blob_close_write(w);
  TkBitReader* r = bits_reader_create();
  if (r && xd_open_proxy_data(r, blob)) {
    static char text[TK_PROXY_TEXT_MAX + 1];
    // The fixed bound ends the walk even if reads stop advancing, since a refused text is not
    // consumed.
    for (int i = 0; i < 4096 && !r->past_end; ++i) {
      TkHandle h;
      int32_t l;
      int16_t s;
      double d, p[3];
      switch (i % 6) {
        case 0: xd_read_text(r, text, sizeof text); break;
        case 1: xd_read_handle(r, &h); break;
        case 2: xd_read_long(r, &l); break;
        case 3: xd_read_short(r, &s); break;
        case 4: xd_read_double(r, &d); break;
        default: xd_read_point(r, p); break;
      }
    }
    xd_close_proxy_data(r);
  }
  bits_reader_free(r);
  blob_free(blob);
  return 0;
}
