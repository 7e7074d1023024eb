# A drawing of blocks nested in blocks opened and painted in the program: it draws whole however
# long that takes, and Esc stops a long redraw and says so; drawings holding blocks it cannot draw
# (nested too deep, cells at no place) say what was left out.
vv_add_test(app_nested_blocks_test
  SOURCES NestedBlocksTest.cpp $<TARGET_OBJECTS:app_rc> $<TARGET_OBJECTS:app_toolkit_rc>
  LIBS app_win
  WINDOWS_ONLY GUI)
if(TARGET app_nested_blocks_test)
  add_custom_command(TARGET app_nested_blocks_test POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:zeri8v98> $<TARGET_FILE_DIR:app_nested_blocks_test>)
endif()
# It does much (a million squares drawn whole three times, and once in part): 20-45 s of one processor
# on a quiet machine, but beside forty busy loops a test program gets about a twentieth of one,
# and it passed the 600 s time-out as it drew. It begins early and has half an hour.
if(TEST app_nested_blocks_test)
  set_tests_properties(app_nested_blocks_test PROPERTIES COST 200 TIMEOUT 1800)
endif()
