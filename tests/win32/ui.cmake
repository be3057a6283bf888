# The window layer's texts of the default exception display.
add_executable(ui_test ${CMAKE_CURRENT_LIST_DIR}/ui_test.cpp)
target_link_libraries(ui_test PRIVATE qm_toolkit GTest::gtest_main)
qm_warnings(ui_test)
gtest_discover_tests(ui_test DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST)

# The location dialog worked from a second thread, in a prefix of its own whose only fixed
# disk D: holds the game folder (qm_prefix_fixture).
add_executable(folder_dialog_test ${CMAKE_CURRENT_LIST_DIR}/folder_dialog_test.cpp)
target_link_libraries(folder_dialog_test PRIVATE qm_ui qm_win32_test_support GTest::gtest_main)
qm_warnings(folder_dialog_test)
qm_prefix_fixture(folder_dialog_prefix folder_dialog_test c=network d=hd)

# The message dialog and the folder picker told of a new display scale, in process.
add_executable(dialog_dpi_test ${CMAKE_CURRENT_LIST_DIR}/dialog_dpi_test.cpp)
target_link_libraries(dialog_dpi_test PRIVATE qm_folder_picker qm_win32_test_support
                                              GTest::gtest_main)
qm_warnings(dialog_dpi_test)
gtest_discover_tests(dialog_dpi_test DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST)

# Labels repainted with a shorter text, in process; the pictures are taken as the drivers take
# theirs.
add_executable(label_test ${CMAKE_CURRENT_LIST_DIR}/label_test.cpp)
target_link_libraries(label_test PRIVATE qm_toolkit qm_e2e_driver_support GTest::gtest_main)
qm_warnings(label_test)
gtest_discover_tests(label_test DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST)
