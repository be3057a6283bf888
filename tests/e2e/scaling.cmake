# The updater's windows at 100, 150 and 200 per cent, and laid out again when a window is told
# that its DPI has changed. The driver sets the scale in the prefix's registry for each updater
# it starts, and puts the value of before back.
add_executable(qm_e2e_scaling ${CMAKE_CURRENT_LIST_DIR}/scaling_test.cpp)
target_link_libraries(qm_e2e_scaling PRIVATE qm_win32_test_support GTest::gtest_main)
qm_warnings(qm_e2e_scaling)
qm_e2e_test(e2e.scaling qm_e2e_scaling)
