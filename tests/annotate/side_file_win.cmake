# Side files in the real program: one that did not load whole kept beside the new one on save, a
# read-only one left alone, the annotation folder's index damaged, lost or not writable, and two
# copies saving one sheet (at once, after a deletion, after a refused write, waiting for its lock).
if(WIN32 AND VV_BUILD_TESTS)
  vv_add_test(annotate_win_side_file_kept_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/win32/SideFileKeptShellTest.cpp
    WINDOWS_ONLY GUI)
  target_include_directories(annotate_win_side_file_kept_test PRIVATE "${CMAKE_SOURCE_DIR}/tests/app")
  add_dependencies(annotate_win_side_file_kept_test Vellview)
  # Alone: it writes the program's profile.
  set_tests_properties(annotate_win_side_file_kept_test PROPERTIES RUN_SERIAL TRUE)
endif()
