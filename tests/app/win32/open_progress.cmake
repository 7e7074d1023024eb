# The status bar's progress while a drawing opens and paints.
vv_add_test(app_open_progress_test
  SOURCES OpenProgressTest.cpp $<TARGET_OBJECTS:app_rc> $<TARGET_OBJECTS:app_toolkit_rc>
  LIBS app_win
  WINDOWS_ONLY GUI)
if(TARGET app_open_progress_test)
  add_custom_command(TARGET app_open_progress_test POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:zeri8v98> $<TARGET_FILE_DIR:app_open_progress_test>)
endif()
