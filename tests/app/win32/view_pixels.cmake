# The view's pixels as the window shows them: scrolled, inverted and turned scans and a scrolled
# drawing, with the program's and the toolkit's resources.
vv_add_test(app_view_pixels_test
  SOURCES ViewPixelsTest.cpp $<TARGET_OBJECTS:app_rc> $<TARGET_OBJECTS:app_toolkit_rc>
  LIBS app_win
  WINDOWS_ONLY GUI)
if(TARGET app_view_pixels_test)
  add_custom_command(TARGET app_view_pixels_test POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:zeri8v98> $<TARGET_FILE_DIR:app_view_pixels_test>)
  # Alone: it reads the view's pixels from the screen, where no other window may cover them.
  set_tests_properties(app_view_pixels_test PROPERTIES RUN_SERIAL TRUE)
endif()
