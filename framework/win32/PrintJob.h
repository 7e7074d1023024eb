// Whether a view's print job runs: its print dialog and its page loop hand in what other
// programs post and send (a close, a shell request), and whoever would close a document or start
// another job must wait until the job is over. Not for: the job itself (CView::PrintJob).
#pragma once

#include <windows.h>

BOOL AfxPrintJobUnderWay();
