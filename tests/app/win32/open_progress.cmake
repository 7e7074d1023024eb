# The status bar's progress while a drawing opens and paints.
vv_add_test(app_open_progress_test
  SOURCES OpenProgressTest.cpp $<TARGET_OBJECTS:app_rc> $<TARGET_OBJECTS:app_toolkit_rc>
  LIBS app_win
  WINDOWS_ONLY GUI)
if(TARGET app_open_progress_test)
  add_custom_command(TARGET app_open_progress_test POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:zeri8v98> $<TARGET_FILE_DIR:app_open_progress_test>)
endif()
# It does much (a drawing of 140,000 entities opened eight times): about 20 s of one processor on a
# quiet machine, but beside forty busy loops a test program gets about a twentieth of one, and it
# passed the 600 s time-out as it drew. It begins early and has half an hour.
if(TEST app_open_progress_test)
  set_tests_properties(app_open_progress_test PROPERTIES COST 200 TIMEOUT 1800)
endif()
