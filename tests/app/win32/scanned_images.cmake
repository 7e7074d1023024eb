# Bitonal scans (TIFF G4 of 2,000 to 14,000 pixels a side, coded by libtiff's and ImageMagick's
# own programs) placed as IMAGE entities, drawn by the program's road and held against the pixels
# libtiff's tiffcp reads back from the same files.
vv_add_test(app_scanned_images_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScannedImagesTest.cpp $<TARGET_OBJECTS:app_rc> $<TARGET_OBJECTS:app_toolkit_rc>
  LIBS app_snapshot
  WINDOWS_ONLY GUI)
if(TARGET app_scanned_images_test)
  add_custom_command(TARGET app_scanned_images_test POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:zeri8v98> $<TARGET_FILE_DIR:app_scanned_images_test>)
endif()
