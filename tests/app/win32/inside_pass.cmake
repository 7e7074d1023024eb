# What reaches the program inside a pass or a shell list of files: paints, shell requests and the
# messages of many opens, with the program's resources, the toolkit's resources and the imaging
# library beside the test program.
vv_add_test(app_inside_pass_test
  SOURCES InsidePassTest.cpp $<TARGET_OBJECTS:app_rc> $<TARGET_OBJECTS:app_toolkit_rc>
  LIBS app_win
  WINDOWS_ONLY GUI)
if(TARGET app_inside_pass_test)
  add_custom_command(TARGET app_inside_pass_test POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:zeri8v98> $<TARGET_FILE_DIR:app_inside_pass_test>)
endif()
# Eighteen redraws of a hundred thousand squares, each opened first: about 30 s on a quiet
# machine, many times that beside busy loops.
if(TEST app_inside_pass_test)
  set_tests_properties(app_inside_pass_test PROPERTIES TIMEOUT 1800)
endif()
