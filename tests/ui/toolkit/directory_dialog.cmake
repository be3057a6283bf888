# The folder picker, worked from a second thread as a person would, in a prefix of its own
# with a second drive (qm_prefix_fixture).
add_executable(directory_dialog_test ${CMAKE_CURRENT_LIST_DIR}/directory_dialog_test.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/directory_dialog_path_test.cpp)
target_link_libraries(directory_dialog_test PRIVATE qm_folder_picker qm_win32_test_support
                                                    GTest::gtest_main)
qm_warnings(directory_dialog_test)

qm_prefix_fixture(dirdlg_prefix directory_dialog_test q=hd/inner)
