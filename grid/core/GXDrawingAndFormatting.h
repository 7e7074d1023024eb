// The grid library's one service object for turning a cell value into display text and putting text
// and frames onto a drawing surface, reached through GXGetDrawingAndFormatting and never constructed
// by its users, so that an application can replace a step by deriving from it. The text steps lay out
// through the surface's measurer (GXTextLayout.h); the number formatting and turned text are the
// application-wide features', absent ones answering plainly.
// Not for: the window-system drawing helpers (GXDrawingWin.h) or the engine's painting.
#ifndef GRID_CORE_GXDRAWINGANDFORMATTING_H
#define GRID_CORE_GXDRAWINGANDFORMATTING_H

#include "GXGridCore.h"

#include <vector>

class CGXDrawingAndFormatting {
 public:
  virtual ~CGXDrawingAndFormatting() = default;
  // The 8 rows of fill pattern nIndex; null outside 0 to 40.
  virtual const BYTE* GetPatternRows(int nIndex);
  // The lines of a text drawn in the rectangle; with an overflow mode a line that does not fit ends in
  // "..." (1) or a single-line number becomes "#" signs (2). pClip null: the rectangle.
  virtual int DrawTextFitted(CGXGridSurface& surface, LPCTSTR psz, int nLength, const CRect& rect, UINT nFormat,
                             const CRect* pClip, int nOverflowMode, DWORD rgb);
  virtual int DrawTextLines(CGXGridSurface& surface, LPCTSTR psz, int nLength, const CRect& rect, UINT nFormat,
                            const CRect* pClip, DWORD rgb);
  // Turned text through the rotated-text feature; 0 without it.
  virtual int DrawRotatedText(CGXGridSurface& surface, LPCTSTR psz, int nLength, const CRect& rect, UINT nFormat,
                              LONG nOrientation, const CRect* pClip, DWORD rgb);
  virtual int HitTestText(CGXTextMeasurer& m, LPCTSTR psz, int nLength, const CRect& rect, UINT nFormat, int x,
                          int y);
  virtual int CountTextLines(CGXTextMeasurer& m, LPCTSTR psz, int nLength, const CRect& rect, UINT nFormat);
  virtual int BreakTextLines(CGXTextMeasurer& m, LPCTSTR psz, int nLength, CRect& rect, UINT nFormat,
                             std::vector<GXTEXTLINE>& lines, int nMaxLines);
  // The display text of a value by the number-formatting feature; without it the value itself, else
  // the style's value, else nothing.
  virtual CString& FormatValue(CString& sResult, const CGXStyle& style, LPCTSTR pszValue, UINT nValueType = 0,
                               int nUnused1 = 0, int nUnused2 = 0);
  // A typed number read back by the number-formatting feature; FALSE without it.
  virtual BOOL ParseValue(LPCTSTR pszText, double& dValue);
  // A frame nWidth pixels thick drawn as one-pixel strips: top and left in one colour, bottom and right
  // in the other.
  virtual void DrawTwoColorFrame(CGXGridSurface& surface, int left, int top, int right, int bottom, int nWidth,
                                 DWORD rgbTopLeft, DWORD rgbBottomRight);
  // The text of a windowless cell drawn by the engine's cell drawing.
  virtual void DrawStaticCell(CGXGridCore& grid, CGXGridSurface& surface, const CRect& rect, const CString& sText,
                              const CGXStyle& style);
};

// The library's service object, made on first use and kept for the process.
CGXDrawingAndFormatting* GXGetDrawingAndFormatting();

#endif  // GRID_CORE_GXDRAWINGANDFORMATTING_H
