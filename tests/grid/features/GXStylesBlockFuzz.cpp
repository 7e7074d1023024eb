// Arbitrary bytes as the grid's styles clipboard format, read as a paste reads it.
#include "GXControlFactory.h"
#include "GXGridState.h"
#include "GXStyleDataExchangeImp.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool s_bStarted = (InitGridLibrary(1536, 0, 0), true);
  (void)s_bStarted;
  CMemFile file(const_cast<BYTE*>(data), (UINT)size);
  try {
    CArchive ar(&file, CArchive::load);
    DWORD nRows = 0, nCols = 0;
    CObArray styles;
    if (GXReadStylesBlock(ar, nRows, nCols, styles))
      for (int i = 0; i < styles.GetSize(); ++i)
        delete styles[i];
  } catch (CException* e) {
    e->Delete();
  }
  return 0;
}
