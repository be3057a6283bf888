# The updater and the system around it: its error mode, a drive without media (an optical drive
# whose folder is missing), WoW64.
add_executable(qm_e2e_system ${CMAKE_CURRENT_LIST_DIR}/system_test.cpp)
target_link_libraries(qm_e2e_system PRIVATE qm_win32_test_support GTest::gtest_main)
qm_warnings(qm_e2e_system)
qm_e2e_test(e2e.system qm_e2e_system DRIVES e=cdrom!)
