# The view's zoom entire over vector drawings, with the toolkit's data for opening them.
vv_add_test(app_view_extents_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ViewExtentsTest.cpp $<TARGET_OBJECTS:app_rc> $<TARGET_OBJECTS:app_toolkit_rc>
  LIBS app_win
  WINDOWS_ONLY GUI)
if(TARGET app_view_extents_test)
  add_custom_command(TARGET app_view_extents_test POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:zeri8v98> $<TARGET_FILE_DIR:app_view_extents_test>)
endif()
# It does much (a drawing of 12 million lines and one of 7,000 fills opened and drawn whole): about
# 30 s of one processor on a quiet machine, but beside forty busy loops a test program gets about a
# twentieth of one, and it passed the 600 s time-out as it drew. It begins early and has half an
# hour.
if(TEST app_view_extents_test)
  set_tests_properties(app_view_extents_test PROPERTIES COST 200 TIMEOUT 1800)
endif()
