# Tests of the named layer lists, TrueType glyph outlines and the font and reference locators.
vv_add_test(vector_layerlist_test
  SOURCES LayerListTest.cpp
  LIBS vector_models)

vv_add_test(vector_truetype_test
  SOURCES TrueTypeTextTest.cpp
  LIBS vector_models)

vv_add_fuzz_target(vector_layerlist_fuzz
  SOURCES LayerListFuzz.cpp
  LIBS vector_models
  SEEDS repo:tests/vector/layerlist-seeds)

vv_add_test(vector_locator_test
  SOURCES LocatorPathsTest.cpp
  LIBS vector_models)

vv_add_test(vector_truetype_locator_test
  SOURCES TrueTypeLocatorTest.cpp
  LIBS vector_win
  WINDOWS_ONLY)

# Paragraph text in TrueType faces of the system, laid out by the program's glyphs and checked
# against FreeType's own metrics (native only: the faces are found in the system's font folder).
if(NOT WIN32)
  find_package(Freetype REQUIRED)
  vv_add_test(vector_mtext_truetype_test
    SOURCES MtextTrueTypeTest.cpp
    LIBS vector_models toolkit_display Freetype::Freetype)
endif()
