// The window-system half of the grid library's start-up in the builds without a window system:
// there are no window classes, clipboard formats or installed fonts to look at.
#include "GXControlFactory.h"
#include "GXFont.h"
#include "GXGridState.h"
#include "GXTextLayout.h"

// A pattern's bitmap is its eight rows: a surface without a window system paints from them.
void GXInitWindowSystem(GX_GRID_STATE* pState) {
  pState->m_patternBitmaps.resize(GX_PATTERN_COUNT);
  for (int i = 0; i < GX_PATTERN_COUNT; ++i)
    pState->m_patternBitmaps[(size_t)i] = reinterpret_cast<UINT_PTR>(GXGetPatternRows(i));
}
void GXEnumSystemFaces(CGXFaceNameTable*) {}
void GXRegisterGridWindowClasses(void*) {}
void GXUnregisterGridWindowClasses(void*) {}
