// What the two CALS dialogs and the build-time program that makes their grid layouts agree on:
// the columns of the specification grid, its size, the texts stored in the layouts and the names
// of the generated files. Texts are in the program's single-byte code page (Windows-1252).
// Not for: the layouts' contents beyond these (cals/tools/cals_layout_gen.cpp builds them).
#ifndef CALS_CALSLAYOUT_H
#define CALS_CALSLAYOUT_H

#include "CalsFieldSets.h"

// Resource numbers of the two layouts (type "GXLAYOUT").
const unsigned kCalsHeaderLayoutId = 325;
const unsigned kCalsSpecLayoutId = 326;
const char kCalsHeaderLayoutFile[] = "cals_header_layout.bin";
const char kCalsSpecLayoutFile[] = "cals_spec_layout.bin";

// The header grid: field names in the row headers, the texts in column 1.
const char kCalsLayoutFieldHeader[] = "F\xe4lt";
const char kCalsLayoutValueHeader[] = "V\xe4rde";
const long kCalsLayoutValueWidth = 30000;

// The specification grid.
const unsigned kCalsSpecRows = 20;
enum : unsigned {
  kCalsSpecColActive = 1,
  kCalsSpecColName,
  kCalsSpecColKind,
  kCalsSpecColStart,
  kCalsSpecColLength,
  kCalsSpecColEditable,
  kCalsSpecColDefault,
  kCalsSpecCols = kCalsSpecColDefault
};
const char kCalsSpecTitle[] = "Definiering av CALS Header";
const char kCalsSpecRangeWarning[] = "V\xe4rdet m\xe5ste vara mellan 1 och 512";

#endif  // CALS_CALSLAYOUT_H
