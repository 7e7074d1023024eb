# Damaged drawings and files that are no drawings, opened in the program: what the user is told.
vv_add_test(app_damaged_drawing_test
  SOURCES DamagedDrawingTest.cpp $<TARGET_OBJECTS:app_rc> $<TARGET_OBJECTS:app_toolkit_rc>
  LIBS app_win
  WINDOWS_ONLY GUI)
if(TARGET app_damaged_drawing_test)
  add_custom_command(TARGET app_damaged_drawing_test POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:zeri8v98> $<TARGET_FILE_DIR:app_damaged_drawing_test>)
endif()
