// The framework's printing steps for a view that shows a grid: the printer (the grid's own print
// device when it has one), pagination when the job begins, one page with its header and footer per
// print step, and the end of the job. The print loop and the preview window are the framework's
// (CView::PrintJob, CPreviewView); a view calls these from its own printing steps.
// Not for: pagination and page drawing themselves (GXGridPrintImp.h).
#ifndef GRID_FEATURES_GXGRIDPRINTWIN_H
#define GRID_FEATURES_GXGRIDPRINTWIN_H

#include "GXGridCore.h"

class CDC;
class CView;
struct CPrintInfo;

// The printer of the job: through the print-device feature with the grid's print device, else the
// view's own preparation.
BOOL GXGridPreparePrinting(CGXGridCore* pGrid, CView* pView, CPrintInfo* pInfo);
// Cuts the grid into the pages of the job's printer, less the properties' margins (in the library's
// base unit an inch) and the header and footer, and sets the job's page count; a grid that would
// need more pages than a job counts gets none. The job's record goes into the print info's
// user data until GXGridEndPrinting.
void GXGridBeginPrinting(CGXGridCore* pGrid, CView* pView, CDC* pDC, CPrintInfo* pInfo);
// Prints the print info's current page: the header and footer, then the grid's part of the page.
void GXGridPrint(CGXGridCore* pGrid, CView* pView, CDC* pDC, CPrintInfo* pInfo);
void GXGridEndPrinting(CGXGridCore* pGrid, CPrintInfo* pInfo);

#endif  // GRID_FEATURES_GXGRIDPRINTWIN_H
