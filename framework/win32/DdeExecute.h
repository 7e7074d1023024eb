// The server's side of a DDE execute: the command text copied out of the client's memory, and
// the answer that hands that memory back to the client, which frees it. Not for: what a command
// does (the application's OnDDECommand) or the conversation's start and end (CFrameWnd).
#pragma once

#include <windows.h>

#include "Str.h"

// The command of the execute whose lParam is given, into *command; FALSE when the client's
// memory cannot be read.
BOOL AfxReadDdeCommand(LPARAM lParam, CString* command);
// Answers the execute of lParam from hServer to hClient, accepted or not.
void AfxAckDdeExecute(HWND hServer, HWND hClient, LPARAM lParam, BOOL accepted);
