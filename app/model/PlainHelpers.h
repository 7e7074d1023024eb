// Shared helpers of the application that need nothing of the window system: counting lines of a
// text and splitting the command line into file names, beside the plane geometry of integer points
// that the drawings' snapping shares (vector/model/PlaneGeometry.h). The ones that need the system
// (regions, windows, volumes, folders, open documents) are in app/Helpers.h.
#pragma once

#include <vector>

#include "Str.h"
#include "vector/model/PlaneGeometry.h"

// Line feeds + 1; 1 for an empty text.
int CountLines(const char* text);

// The pieces of the raw command line between ";" from left to right, untrimmed; empty pieces
// are kept (they name no file and are skipped by the caller like any other missing file).
std::vector<CString> SplitFileList(const char* commandLine);

// Whether a file dialog filter ("text|patterns|text|patterns|...|", patterns ";"-separated) names
// the extension of the path's file by a pattern "*.ext", without regard to case. "*.*" names no
// extension; a name without a dot in its last part has none.
bool FilterNamesExtension(const char* filter, const char* path);
