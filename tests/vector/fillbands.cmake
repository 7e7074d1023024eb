# Parity fills of many loops painted band by band of rows, against one GDI call.
vv_add_test(vector_fill_bands_test
  SOURCES DwgFillBandsTest.cpp
  LIBS vector_win
  WINDOWS_ONLY)
