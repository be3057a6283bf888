# The folder picker, worked from a second thread as a person would, in a prefix of its own
# with a second drive (qm_prefix_fixture).
add_executable(folder_picker_test ${CMAKE_CURRENT_LIST_DIR}/folder_picker_test.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/folder_steps_test.cpp)
target_link_libraries(folder_picker_test PRIVATE qm_folder_picker qm_win32_test_support
                                                    GTest::gtest_main)
qm_warnings(folder_picker_test)

qm_prefix_fixture(folder_picker_prefix folder_picker_test q=hd/inner)
