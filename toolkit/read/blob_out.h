// A blob written item by item for the object readers of both file kinds: made at its first item
// (or on demand, for lists that exist even when empty), and handed over only when every write
// succeeded. Not for blobs a reader writes in one go.
#pragma once

#include <cstddef>

#include "toolkit/core/blob.h"

struct BlobOut {
  TkBlob* blob = nullptr;
  TkBlob* writer = nullptr;
  bool failed = false;
  BlobOut() = default;
  BlobOut(const BlobOut&) = delete;
  BlobOut& operator=(const BlobOut&) = delete;
  ~BlobOut() {
    if (writer) blob_close_write(writer);
    blob_free(blob);
  }
  // Makes the blob without an item.
  bool open() {
    if (writer || failed) return !failed;
    blob = blob_alloc(TK_BLOB_CHUNK_SIZE);
    writer = blob ? blob_create(blob) : nullptr;
    if (!writer) failed = true;
    return !failed;
  }
  bool write(const void* bytes, size_t n) {
    if (!open()) return false;
    if (!blob_write(writer, bytes, n)) failed = true;
    return !failed;
  }
  // Hands the blob (null when nothing was opened) to `out`, freeing what `out` held; false when
  // a write failed, and `out` is then left as it was.
  bool close(TkBlob** out) {
    if (writer && !blob_close_write(writer)) failed = true;
    writer = nullptr;
    if (failed) {
      blob_free(blob);
      blob = nullptr;
      return false;
    }
    blob_free(*out);
    *out = blob;
    blob = nullptr;
    return true;
  }
};
