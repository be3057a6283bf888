# The main window and the whole run end to end: a driver that carries the files the updater's
# payloads were packed from, to compare what the update writes with them.
set(main_window_originals_rc ${CMAKE_CURRENT_BINARY_DIR}/main_window_originals.rc)
set(main_window_original_lines "")
foreach(pair IN LISTS QM_PAYLOADS)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 res)
  list(GET pair 1 file)
  string(APPEND main_window_original_lines "${res}_ORIGINAL RCDATA \"${QM_PAYLOAD_DIR}/${file}\"\n")
endforeach()
file(CONFIGURE OUTPUT ${main_window_originals_rc} CONTENT "${main_window_original_lines}")

add_executable(qm_e2e_main_window ${CMAKE_CURRENT_LIST_DIR}/main_window_test.cpp
                                  ${main_window_originals_rc})
target_link_libraries(qm_e2e_main_window PRIVATE qm_e2e_driver_support GTest::gtest_main)
qm_warnings(qm_e2e_main_window)

# The small-screen cases change how their driver process sees the screen: a run of their own.
add_test(NAME e2e.main_window
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/run-driver.sh $<TARGET_FILE:quillmoor-update>
                 $<TARGET_FILE:qm_e2e_main_window> ${CMAKE_BINARY_DIR}/../screenshots
                 --gtest_filter=-MainWindowSmallScreenTest.*)
add_test(NAME e2e.main_window.small_screen
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/run-driver.sh $<TARGET_FILE:quillmoor-update>
                 $<TARGET_FILE:qm_e2e_main_window> ${CMAKE_BINARY_DIR}/../screenshots
                 --gtest_filter=MainWindowSmallScreenTest.*)
set_tests_properties(e2e.main_window e2e.main_window.small_screen PROPERTIES RUN_SERIAL ON
                     TIMEOUT 1800)

# The driver of `make run`'s demo when there is no display (tools/run.sh).
add_executable(qm_demo ${CMAKE_CURRENT_LIST_DIR}/main_window_demo.cpp)
target_link_libraries(qm_demo PRIVATE qm_e2e_driver_support)
target_link_options(qm_demo PRIVATE -municode)
qm_warnings(qm_demo)
