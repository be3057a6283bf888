# Game folders named beyond ASCII, end to end; the driver compares what the update writes with
# the files the updater carries.
add_executable(qm_e2e_folder_names ${CMAKE_CURRENT_LIST_DIR}/folder_names_test.cpp)
target_link_libraries(qm_e2e_folder_names PRIVATE qm_win32_test_support GTest::gtest_main)
qm_warnings(qm_e2e_folder_names)
qm_e2e_test(e2e.folder_names qm_e2e_folder_names)
