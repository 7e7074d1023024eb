// The bitmap cell's reading of a BMP file out of a byte array.
#include "GXDaoBitmap.h"

#include "GXDrawDib.h"
#include "GXStylesMap.h"
#include "GXTextLayout.h"
#include "GXUserAttribute.h"

#include <cstdint>
#include <cstring>

// Draws a cell's picture from a BMP file held as a byte array in a style attribute. Draw fetches
// the variant, has the bytes checked and cut down to a device-independent bitmap, and hands that
// to a drawing hook that must be installed beforehand. Without a picture attribute the cell is
// drawn as a static text cell.
const GXCONTROLCLASS CGXDaoBitmap::classCGXDaoBitmap = {"CGXDaoBitmap", &CGXStatic::classCGXStatic};

namespace {

const size_t kFileHeaderSize = 14;
const size_t kInfoHeaderSize = 40;

GX_DRAWDIBBYTES_PROC g_pfnDrawDibBytes = nullptr;

}  // namespace

void GXSetDrawDibBytesProc(GX_DRAWDIBBYTES_PROC pfn) { g_pfnDrawDibBytes = pfn; }

// Skips whatever precedes the first "BM" pair; if the data there fails a check, no later pair is
// tried. The output is emptied at the start and filled only after the last check, so every failure
// leaves it empty.
BOOL GXCreateDIBFromBytes(const BYTE* pBytes, size_t nSize, BOOL bKeepFileHeader, CByteArray& out) {
  out.RemoveAll();
  if (pBytes == nullptr || nSize < 2)
    return FALSE;
  size_t nAt = 0;
  while (nAt + 1 < nSize && !(pBytes[nAt] == 'B' && pBytes[nAt + 1] == 'M'))
    ++nAt;
  if (nAt + 1 >= nSize)
    return FALSE;
  const size_t nLeft = nSize - nAt;
  if (nLeft < kFileHeaderSize + kInfoHeaderSize)
    return FALSE;
  const BYTE* pInfo = pBytes + nAt + kFileHeaderSize;
  const size_t nInfoLeft = nLeft - kFileHeaderSize;
  DWORD nHeaderSize = 0;
  // Copied with memcpy because the header can start at any byte address.
  std::memcpy(&nHeaderSize, pInfo, 4);
  // Info headers shorter than 40 bytes, such as the 12-byte core header, are refused, as the
  // compression field is read at offset 16.
  if (nHeaderSize < kInfoHeaderSize || nHeaderSize > nInfoLeft)
    return FALSE;
  GXDIBLAYOUT layout;
  if (nInfoLeft > 0xFFFFFFFFu || !GXGetDibLayout(pInfo, (DWORD)nInfoLeft, layout))
    return FALSE;
  DWORD nCompression = 0;
  std::memcpy(&nCompression, pInfo + 16, 4);
  if (layout.nBitCount == 0)
    return FALSE;
  if (nCompression == 0) {
    // Uncompressed bits: every row padded to four bytes, all rows inside the buffer.
    const uint64_t nStride = (((uint64_t)layout.nWidth * layout.nBitCount + 31) / 32) * 4;
    // A negative height marks rows stored top-down; widening before negating keeps the lowest
    // 32-bit value from overflowing.
    const uint64_t nRows = layout.nHeight < 0 ? (uint64_t)(-(int64_t)layout.nHeight) : (uint64_t)layout.nHeight;
    if (layout.nBitsOffset + nStride * nRows > nInfoLeft)
      return FALSE;
  }
  const BYTE* pFrom = bKeepFileHeader ? pBytes + nAt : pInfo;
  const size_t nCopy = bKeepFileHeader ? nLeft : nInfoLeft;
  out.SetSize((int)nCopy);
  std::memcpy(out.GetData(), pFrom, nCopy);
  return TRUE;
}

BOOL CGXDaoBitmap::CreateDIBFromVariant(const COleVariant& var, BOOL bKeepFileHeader, CByteArray& out) {
  out.RemoveAll();
  if (var.vt != (VT_ARRAY | VT_UI1))
    return FALSE;
  return GXCreateDIBFromBytes(var.bytes.data(), var.bytes.size(), bKeepFileHeader, out);
}

const COleVariant* CGXDaoBitmap::GetPicture(const CGXStyle& style) {
  if (!style.HasUserAttribute(GX_IDS_UA_DAOBITMAP))
    return nullptr;
  const auto* pAttr = dynamic_cast<const CGXOleVarUserAttribute*>(&style.GetCustomAttr(GX_IDS_UA_DAOBITMAP));
  return pAttr != nullptr ? pAttr->GetVariant() : nullptr;
}

// Background first, picture over it, base control drawing last. A picture that cannot be decoded
// leaves the background and the base drawing, not the text.
void CGXDaoBitmap::Draw(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) {
  const COleVariant* pPicture = GetPicture(style);
  if (pPicture == nullptr) {
    CGXStatic::Draw(surface, rect, nRow, nCol, style);
    return;
  }
  DrawBackground(surface, rect, style, TRUE);
  CByteArray dib;
  if (rect.Width() >= 2 && rect.Height() >= 2 && g_pfnDrawDibBytes != nullptr &&
      CreateDIBFromVariant(*pPicture, FALSE, dib)) {
    // Inside the cell's frame, without the text margins of a text cell.
    const CRect inner = CGXControl::GetCellRect(nRow, nCol, &rect, &style);
    UINT nFlags = 0;
    // The masks pass on only the alignment bits the hook knows; an alignment the style does not
    // set adds no flag.
    if (style.GetInclude(CGXStyle::gxHAlign))
      nFlags |= style.GetHAlign() & (GX_DIB_HCENTER | GX_DIB_RIGHT);
    if (style.GetInclude(CGXStyle::gxVAlign))
      nFlags |= style.GetVerticalAlignment() & (GX_DIB_VCENTER | GX_DIB_BOTTOM);
    g_pfnDrawDibBytes(surface, dib, inner, nFlags);
  }
  CGXControl::Draw(surface, rect, nRow, nCol, style);
}

void CGXDaoBitmap::AddUserAttributes(CGXStylesMap* pStylesMap) { pStylesMap->AddUserAttribute(GX_IDS_UA_DAOBITMAP); }
