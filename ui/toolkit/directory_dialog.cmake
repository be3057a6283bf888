# The directory-selection dialog, used by the folder-location dialog; it shares the window font.
add_library(qm_directory_dialog STATIC
  ${CMAKE_CURRENT_LIST_DIR}/directory_dialog.cpp ${CMAKE_CURRENT_LIST_DIR}/directory_dialog.h
  ${CMAKE_CURRENT_LIST_DIR}/directory_path.cpp ${CMAKE_CURRENT_LIST_DIR}/directory_path.h)
target_link_libraries(qm_directory_dialog PUBLIC qm_toolkit qm_win32 user32 gdi32)
qm_warnings(qm_directory_dialog)
