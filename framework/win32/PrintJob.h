// Whether a view's print job runs: its print dialog and its page loop hand in what other
// programs post and send (a close, a shell request), and whoever would close a document or start
// another job must wait until the job is over. Not for: the job itself (CView::PrintJob).
#pragma once

#include <windows.h>

BOOL AfxPrintJobUnderWay();
// While a job's page is drawn: the printing box's own messages (a click on its Cancel, Esc typed
// in it, its paint) are handled, so that a page that takes long can be stopped as it is drawn and
// the box shows its page; TRUE once the user cancelled the job (also in the job's end step, the
// view's OnEndPrinting, after the box is gone). FALSE when no job runs.
BOOL AfxPrintJobCancelled();
// While a printed page, or a page the preview records, is drawn: the share of it drawn so far
// (percent), shown beside the page's number in the printing box or on the preview's page line,
// at once (nothing else of the program is painted while a page is drawn). FALSE when no page is
// being drawn, and nothing is shown.
BOOL AfxPrintPageProgress(int percent);
// While the preview records a page: the preview's window, where a key the user types (Esc) is
// meant for that page; null otherwise.
HWND AfxPreviewPageWindow();
