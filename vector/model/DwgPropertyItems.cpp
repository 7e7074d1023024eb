// The vector properties dialog's lines.
#include "vector/model/DwgPropertyItems.h"

namespace {

// The units pattern with its %1 replaced by the size.
CString WithSize(const CString& units, const CString& size) {
  // The pointer refers to the text inside size, which outlives the call. With "%1 drawing units"
  // and "210" the result is "210 drawing units".
  LPCSTR arg = size;
  CString out;
  AfxFormatStrings(out, units, &arg, 1);
  return out;
}

}  // namespace

std::vector<DwgPropertyItem> DwgPropertyItems(const DwgPropertyLabels& labels, const CString& fileName,
                                              const CString& annotations, const CString& fileType,
                                              const CString& widthText, const CString& heightText,
                                              const CString& loadNote) {
  // Depth-first order: the two level 2 lines must come directly after "Size", the line they belong
  // under.
  std::vector<DwgPropertyItem> items = {
      {0, 1, labels.root},
      {1, 2, labels.file_name + ": " + fileName},
      {1, 2, labels.annotations + ": " + annotations},
      {1, 2, labels.file_type + ": " + fileType},
      {1, 3, labels.size},
      {2, 2, labels.width + ": " + WithSize(labels.units, widthText)},
      {2, 2, labels.height + ": " + WithSize(labels.units, heightText)},
  };
  // Level 1 after the level 2 lines puts the note back under the root; an empty note adds no line.
  if (!loadNote.IsEmpty()) items.push_back({1, 2, loadNote});
  return items;
}
