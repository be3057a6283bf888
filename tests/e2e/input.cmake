# The updater under a player's hands: keys as the windows open, input during the update, the
# progress line left on the screen.
add_executable(qm_e2e_input ${CMAKE_CURRENT_LIST_DIR}/input_test.cpp)
target_link_libraries(qm_e2e_input PRIVATE qm_win32_test_support GTest::gtest_main)
qm_warnings(qm_e2e_input)
qm_e2e_test(e2e.input qm_e2e_input)
