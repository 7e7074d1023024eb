// The size a cell needs for its text: one line, or the lines the text wraps into at the cell's
// width, over the whole area the cell spans; an empty cell needs one line of one character.
// Not for: drawing the text (GXTextLayout.h), or resizing rows and columns to fit (grid/features).
#ifndef GRID_CORE_GXCALCSIZEIMP_H
#define GRID_CORE_GXCALCSIZEIMP_H

#include "GXGridCore.h"

class CGXCalcSizeImp : public CGXAbstractCalcSizeImp {
 public:
  CSize CalcSize(CGXControl* pControl, CGXTextMeasurer& m, ROWCOL nRow, ROWCOL nCol, const CGXStyle& style,
                 const CGXStyle* pStandard, BOOL bVertical) override;
};

#endif  // GRID_CORE_GXCALCSIZEIMP_H
