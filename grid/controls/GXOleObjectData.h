// The bytes of an OLE object kept in a cell (the byte array of the cell's picture attribute): a
// 20-byte header (signature 0x1C15, header size, object type 2, the lengths and offsets of the user
// type name and of the ProgID), both names NUL-terminated, the object as an OLE 1 stream, and four
// zero bytes. Reading checks the signature and that the ProgID and the stream lie inside the bytes.
// Not for: loading the object into its server (that needs the server installed).
#ifndef GRID_CONTROLS_GXOLEOBJECTDATA_H
#define GRID_CONTROLS_GXOLEOBJECTDATA_H

#include "Framework.h"

#include <vector>

enum : WORD { GX_IDS_CTRL_OLEPREVIEW = 20132, GX_IDS_UA_OLEVIEWER = 52801 };

// The bytes of an object: its user type name, its ProgID and its OLE 1 stream.
std::vector<BYTE> GXMakeOleObjectData(const CString& sUserType, const CString& sProgId, const BYTE* pStream,
                                      size_t nStream);

// The ProgID and where the OLE 1 stream lies (offset and size) in the bytes of an object; FALSE when
// the signature is not there or the ProgID or the stream would reach past the bytes.
BOOL GXReadOleObjectData(const BYTE* pBytes, size_t nSize, CString& sProgId, size_t& nStreamOffset,
                         size_t& nStreamSize);

#endif  // GRID_CONTROLS_GXOLEOBJECTDATA_H
