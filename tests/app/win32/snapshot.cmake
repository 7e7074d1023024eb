# vv_snapshot.exe: a drawing as the program shows it, drawn through the document's open road and
# the vector drawing object into a PNG file (Snapshot.h), and the tests of what the program
# shows, made the same way. vv_snapshot.exe waits for Wine's desktop and runs
# vv_snapshot_draw.exe, which draws (SnapshotLauncher.cpp says why).
if(VV_BUILD_TESTS AND WIN32)
  find_package(PNG REQUIRED)
  add_library(app_snapshot STATIC ${CMAKE_CURRENT_LIST_DIR}/Snapshot.cpp)
  target_link_libraries(app_snapshot PUBLIC app_win PNG::PNG)
  add_executable(vv_snapshot_draw ${CMAKE_CURRENT_LIST_DIR}/SnapshotMain.cpp $<TARGET_OBJECTS:app_rc>
    $<TARGET_OBJECTS:app_toolkit_rc>)
  target_link_libraries(vv_snapshot_draw PRIVATE app_snapshot)
  add_custom_command(TARGET vv_snapshot_draw POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:zeri8v98> $<TARGET_FILE_DIR:vv_snapshot_draw>)
  add_executable(vv_snapshot ${CMAKE_CURRENT_LIST_DIR}/SnapshotLauncher.cpp)
  target_link_libraries(vv_snapshot PRIVATE vv_desktop_wait)
  add_dependencies(vv_snapshot vv_snapshot_draw)
endif()
vv_add_test(app_snapshot_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SnapshotTest.cpp $<TARGET_OBJECTS:app_rc> $<TARGET_OBJECTS:app_toolkit_rc>
  LIBS app_snapshot
  WINDOWS_ONLY GUI)
if(TARGET app_snapshot_test)
  # About 80 s of drawing; beside 40 busy loops it passed 900 s with 14 of its 15 tests drawn (every
  # shared drawing alone took 500 s). It begins early; the time-out is for a program that hangs.
  set_tests_properties(app_snapshot_test PROPERTIES COST 200 TIMEOUT 1800)
  add_custom_command(TARGET app_snapshot_test POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:zeri8v98> $<TARGET_FILE_DIR:app_snapshot_test>)
endif()
# Small drawings written by ezdxf (a Unix program the test starts through Wine) beside the
# pictures of ezdxf's drawing add-on.
vv_add_test(app_beside_ezdxf_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BesideEzdxfTest.cpp $<TARGET_OBJECTS:app_rc> $<TARGET_OBJECTS:app_toolkit_rc>
  LIBS app_snapshot
  WINDOWS_ONLY GUI)
if(TARGET app_beside_ezdxf_test)
  target_compile_definitions(app_beside_ezdxf_test PRIVATE VV_APP_WIN_TEST_DIR="${CMAKE_CURRENT_LIST_DIR}")
  add_custom_command(TARGET app_beside_ezdxf_test POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:zeri8v98> $<TARGET_FILE_DIR:app_beside_ezdxf_test>)
endif()
# The corpus of the fast roads drawn on both roads through the program's own device.
vv_add_test(app_fast_roads_program_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FastRoadsProgramTest.cpp $<TARGET_OBJECTS:app_rc> $<TARGET_OBJECTS:app_toolkit_rc>
  LIBS app_snapshot
  WINDOWS_ONLY GUI SHARDS 12 TIMEOUT 1800)
if(TARGET app_fast_roads_program_test)
  add_custom_command(TARGET app_fast_roads_program_test POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:zeri8v98> $<TARGET_FILE_DIR:app_fast_roads_program_test>)
endif()
# The ordinary drawings users saw drawn in part, at (or near) the sizes they open them, the same
# way: a program of its own, as the two together take longer than one test program may.
vv_add_test(app_ordinary_drawings_program_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FastRoadsProgramTest.cpp $<TARGET_OBJECTS:app_rc> $<TARGET_OBJECTS:app_toolkit_rc>
  LIBS app_snapshot
  WINDOWS_ONLY GUI SHARDS 23 TIMEOUT 1800)
if(TARGET app_ordinary_drawings_program_test)
  target_compile_definitions(app_ordinary_drawings_program_test PRIVATE VV_ORDINARY_DRAWINGS=1)
  add_custom_command(TARGET app_ordinary_drawings_program_test POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:zeri8v98> $<TARGET_FILE_DIR:app_ordinary_drawings_program_test>)
endif()
# The longest window tests, in shards of two classes or one ordinary drawing each: a program draws
# its corpus many times over (about 250 s on a quiet machine), and beside forty busy loops, where a
# test program gets about a twentieth of a processor, a whole program drew 5 of its 23 classes
# (250-520 s each), or 1 of its ordinary drawings (965 s), in half an hour. They begin first, so
# that no lane is left with one of them at the end.
foreach(program app_fast_roads_program_test:12 app_ordinary_drawings_program_test:21)
  string(REPLACE ":" ";" program "${program}")
  list(GET program 0 t)
  list(GET program 1 shards)
  foreach(i RANGE 1 ${shards})
    if(TEST ${t}_${i})
      set_tests_properties(${t}_${i} PROPERTIES COST 300)
    endif()
  endforeach()
endforeach()
