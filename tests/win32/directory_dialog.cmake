# The directory dialog, worked from a second thread as a person would, in a prefix of its own
# with a second drive (directory_dialog_prefix.sh).
add_executable(directory_dialog_test ${CMAKE_CURRENT_LIST_DIR}/directory_dialog_test.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/directory_dialog_path_test.cpp)
target_link_libraries(directory_dialog_test PRIVATE qm_directory_dialog GTest::gtest_main)
qm_warnings(directory_dialog_test)

set(qm_dirdlg_prefix_dir ${CMAKE_CURRENT_BINARY_DIR}/dirdlg-prefix)
set(qm_dirdlg_prefix_script ${CMAKE_CURRENT_LIST_DIR}/directory_dialog_prefix.sh)
add_test(NAME directory_dialog_prefix_setup
         COMMAND bash ${qm_dirdlg_prefix_script} setup ${qm_dirdlg_prefix_dir})
add_test(NAME directory_dialog_prefix_cleanup
         COMMAND bash ${qm_dirdlg_prefix_script} cleanup ${qm_dirdlg_prefix_dir})
set_tests_properties(directory_dialog_prefix_setup PROPERTIES FIXTURES_SETUP qm_dirdlg_prefix)
set_tests_properties(directory_dialog_prefix_cleanup PROPERTIES FIXTURES_CLEANUP qm_dirdlg_prefix)
gtest_discover_tests(directory_dialog_test DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST
                     PROPERTIES FIXTURES_REQUIRED qm_dirdlg_prefix
                                ENVIRONMENT WINEPREFIX=${qm_dirdlg_prefix_dir}/prefix)
