# The print options' orientation pictures and the pen-width table's swatches, with the program's
# resources.
vv_add_test(app_print_options_test
  SOURCES PrintOptionsTest.cpp $<TARGET_OBJECTS:app_rc>
  LIBS app_win
  WINDOWS_ONLY GUI)
if(TARGET app_print_options_test)
  add_custom_command(TARGET app_print_options_test POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:zeri8v98> $<TARGET_FILE_DIR:app_print_options_test>)
endif()
