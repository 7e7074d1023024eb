# The PostScript text of a printing pass's lines.
vv_add_test(vector_postscript_lines_test
  SOURCES PostScriptLinesTest.cpp
  LIBS vector_models)
