# The open-to-first-paint benchmark: a plain program of the Windows build, run by hand under
# Wine (not a test), with the program's resources and the imaging library beside it.
if(VV_BUILD_TESTS AND WIN32)
  add_executable(open_paint_bench OpenPaintBench.cpp LargeDxf.cpp
                 $<TARGET_OBJECTS:app_rc> $<TARGET_OBJECTS:app_toolkit_rc>)
  target_link_libraries(open_paint_bench PRIVATE app_win vv_test_support)
  add_custom_command(TARGET open_paint_bench POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:zeri8v98> $<TARGET_FILE_DIR:open_paint_bench>)
endif()

# "Edit/Copy vectors" of a 300,000-entity drawing: time and metafile size, run by hand under Wine.
if(VV_BUILD_TESTS AND WIN32)
  add_executable(copy_vectors_bench CopyVectorsBench.cpp $<TARGET_OBJECTS:app_rc> $<TARGET_OBJECTS:app_toolkit_rc>)
  target_link_libraries(copy_vectors_bench PRIVATE app_win vv_test_support)
  add_custom_command(TARGET copy_vectors_bench POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:zeri8v98> $<TARGET_FILE_DIR:copy_vectors_bench>)
endif()

# What Wine's GDI alone takes for lines like those of the large drawing's first paint, run by hand.
if(VV_BUILD_TESTS AND WIN32)
  add_executable(gdi_lines_bench GdiLinesBench.cpp)
  target_link_libraries(gdi_lines_bench PRIVATE gdi32)
endif()

# The small files that once held the program for seconds, each opened and drawn in a process of
# its own (processor time, peak memory, the program's messages), run by hand under Wine.
if(VV_BUILD_TESTS AND WIN32)
  add_executable(slow_inputs_bench SlowInputsBench.cpp $<TARGET_OBJECTS:app_rc> $<TARGET_OBJECTS:app_toolkit_rc>)
  target_link_libraries(slow_inputs_bench PRIVATE app_win vv_test_support vv_slow_inputs psapi)
  add_custom_command(TARGET slow_inputs_bench POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:zeri8v98> $<TARGET_FILE_DIR:slow_inputs_bench>)
endif()

# A shell list of 300 small pictures (or drawings, or names of no file) handed to the running
# program in one DDE command: the answer to the command, the time per document at the 1st, 100th
# and 250th and every 50 beside what the program holds, how the program answers meanwhile. Run by
# hand under Wine.
if(VV_BUILD_TESTS AND WIN32)
  add_executable(shell_list_bench ShellListBench.cpp "${CMAKE_SOURCE_DIR}/tests/imaging/img_fixture.cpp")
  target_link_libraries(shell_list_bench PRIVATE imaging_core vv_test_support GTest::gtest psapi)
  target_include_directories(shell_list_bench PRIVATE "${CMAKE_SOURCE_DIR}/tests/imaging" "${CMAKE_SOURCE_DIR}/tests/app")
  add_dependencies(shell_list_bench Vellview)
endif()

# What each open drawing holds of the process's limited resources (GDI and USER objects by the
# headroom left, windows, handles, memory), every few hundred drawings; run by hand under Wine.
if(VV_BUILD_TESTS AND WIN32)
  add_executable(many_drawings_bench ManyDrawingsBench.cpp $<TARGET_OBJECTS:app_rc> $<TARGET_OBJECTS:app_toolkit_rc>)
  target_link_libraries(many_drawings_bench PRIVATE app_win vv_test_support psapi)
  target_include_directories(many_drawings_bench PRIVATE "${CMAKE_SOURCE_DIR}/tests/app")
  add_custom_command(TARGET many_drawings_bench POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:zeri8v98> $<TARGET_FILE_DIR:many_drawings_bench>)
endif()
