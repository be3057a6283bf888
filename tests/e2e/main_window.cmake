# The main window and the whole run end to end: a driver that compares what the update writes
# with the files the updater carries (Original, tests/support/win32/updater.h).
add_executable(qm_e2e_main_window ${CMAKE_CURRENT_LIST_DIR}/main_window_test.cpp
                                  ${CMAKE_CURRENT_LIST_DIR}/banner_test.cpp)
target_link_libraries(qm_e2e_main_window PRIVATE qm_win32_test_support GTest::gtest_main)
qm_warnings(qm_e2e_main_window)

# The small-screen cases change how their driver process sees the screen: a run of their own.
qm_e2e_test(e2e.main_window qm_e2e_main_window ARGS --gtest_filter=-MainWindowSmallScreenTest.*)
qm_e2e_test(e2e.main_window.small_screen qm_e2e_main_window
            ARGS --gtest_filter=MainWindowSmallScreenTest.*)

# The driver of `make run`'s demo when there is no display (tools/run.sh).
add_executable(qm_demo ${CMAKE_CURRENT_LIST_DIR}/main_window_demo.cpp)
target_link_libraries(qm_demo PRIVATE qm_win32_test_support)
target_link_options(qm_demo PRIVATE -municode)
qm_warnings(qm_demo)
