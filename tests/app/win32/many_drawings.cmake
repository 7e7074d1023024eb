# What each open drawing holds of the process's GDI and USER objects and memory, through the
# program's own open, with the program's resources, the toolkit's resources and the imaging
# library beside the test program.
vv_add_test(app_many_drawings_test
  SOURCES ManyDrawingsTest.cpp $<TARGET_OBJECTS:app_rc> $<TARGET_OBJECTS:app_toolkit_rc>
  LIBS app_win psapi
  WINDOWS_ONLY GUI)
if(TARGET app_many_drawings_test)
  add_custom_command(TARGET app_many_drawings_test POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:zeri8v98> $<TARGET_FILE_DIR:app_many_drawings_test>)
endif()
