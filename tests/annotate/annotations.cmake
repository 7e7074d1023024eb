# Annotation objects, layers, the annotation set and its side file.
vv_add_test(annotate_models_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AnnObjTest.cpp ${CMAKE_CURRENT_LIST_DIR}/VlrTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AnnLayerListTest.cpp ${CMAKE_CURRENT_LIST_DIR}/AnnClipTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AnnDlgFieldsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/TextHeightTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/VlrIndexWritersTest.cpp
  LIBS annotate_models)
if(TARGET annotate_models_test)
  target_include_directories(annotate_models_test PRIVATE "${CMAKE_SOURCE_DIR}/tests/framework")
  # One copy of the program naming a side file, which the test starts many times at once; it
  # lies beside the test program.
  add_executable(annotate_index_writer ${CMAKE_CURRENT_LIST_DIR}/VlrIndexWriter.cpp)
  target_link_libraries(annotate_index_writer PRIVATE annotate_models)
  add_dependencies(annotate_models_test annotate_index_writer)
  # One copy of the program saving a drawing's annotations, started several at once the same way.
  add_executable(annotate_side_file_saver ${CMAKE_CURRENT_LIST_DIR}/VlrSideFileSaver.cpp)
  target_link_libraries(annotate_side_file_saver PRIVATE annotate_models)
  add_dependencies(annotate_models_test annotate_side_file_saver)
endif()

# Arbitrary bytes read as a side file and as an index file.
vv_add_fuzz_target(annotate_vlr_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/VlrFuzz.cpp
  LIBS annotate_models
  SEEDS repo:tests/annotate/fuzz-seeds/vlr)

# By hand: naming a side file in an annotation folder of thousands.
vv_add_benchmark(annotate_side_file_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/side_file_bench.cpp LIBS annotate_models)
if(TARGET annotate_side_file_bench)
  target_include_directories(annotate_side_file_bench PRIVATE "${CMAKE_SOURCE_DIR}/tests/framework")
endif()
