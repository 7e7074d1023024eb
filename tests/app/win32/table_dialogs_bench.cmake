# The dialogs that fill from a drawing's tables (the layer dialog, the SHX mapping) at n and 4n
# rows: processor time to show and of each step, a plain program run by hand under Wine.
if(VV_BUILD_TESTS AND WIN32)
  add_executable(table_dialogs_bench TableDialogsBench.cpp $<TARGET_OBJECTS:app_rc> $<TARGET_OBJECTS:app_toolkit_rc>)
  target_link_libraries(table_dialogs_bench PRIVATE app_win vv_test_support)
  add_custom_command(TARGET table_dialogs_bench POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:zeri8v98> $<TARGET_FILE_DIR:table_dialogs_bench>)
endif()
