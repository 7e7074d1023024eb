// The bitmap cell: a BMP file held somewhere inside a byte array (as a database's picture field keeps
// it), the OLE variant of the cell's picture attribute, drawn unscaled in the cell as its alignment
// places it. The bytes are checked before anything is drawn: the signature, a whole file header and
// information header, and the sizes the header claims against what the buffer holds. The drawing
// itself is the window system's, through a hook the Windows build installs.
// Not for: other picture formats.
#ifndef GRID_CONTROLS_GXDAOBITMAP_H
#define GRID_CONTROLS_GXDAOBITMAP_H

#include "GXStatic.h"

enum : WORD { GX_IDS_UA_DAOBITMAP = 52794 };

// The packed device-independent bitmap of a BMP file found in a byte array (from its first "BM" on;
// without bKeepFileHeader the 14-byte file header is left out). FALSE, with nothing in out, when there is
// no signature, when the file and information headers do not fit, or when the colour table or the bits
// that the header describes run past the end of the bytes.
BOOL GXCreateDIBFromBytes(const BYTE* pBytes, size_t nSize, BOOL bKeepFileHeader, CByteArray& out);

// Draws a packed DIB (from its information header on) unscaled into a rectangle of a surface, placed
// by the alignment flags (GX_DIB_HCENTER, GX_DIB_RIGHT, GX_DIB_VCENTER, GX_DIB_BOTTOM).
typedef void (*GX_DRAWDIBBYTES_PROC)(CGXGridSurface& surface, const CByteArray& dib, const CRect& rect,
                                     UINT nFlags);
void GXSetDrawDibBytesProc(GX_DRAWDIBBYTES_PROC pfn);

class CGXDaoBitmap : public CGXStatic {
 public:
  explicit CGXDaoBitmap(CGXGridCore* pGrid) : CGXStatic(pGrid) {}
  static const GXCONTROLCLASS classCGXDaoBitmap;
  const GXCONTROLCLASS* GetRuntimeClass() const override { return &classCGXDaoBitmap; }

  // A cell with a picture draws its background and the picture; one without draws as a text cell.
  void Draw(CGXGridSurface& surface, const CRect& rect, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style) override;
  static void AddUserAttributes(CGXStylesMap* pStylesMap);

  // The packed DIB of a variant's byte array (GXCreateDIBFromBytes); FALSE for any other variant.
  static BOOL CreateDIBFromVariant(const COleVariant& var, BOOL bKeepFileHeader, CByteArray& out);
  // The picture attribute's variant of a style, nullptr when it has none.
  static const COleVariant* GetPicture(const CGXStyle& style);
};

#endif  // GRID_CONTROLS_GXDAOBITMAP_H
