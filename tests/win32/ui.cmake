# The window layer's texts of the default exception display.
add_executable(ui_test ${CMAKE_CURRENT_LIST_DIR}/ui_test.cpp)
target_link_libraries(ui_test PRIVATE qm_toolkit GTest::gtest_main)
qm_warnings(ui_test)
gtest_discover_tests(ui_test DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST)
