# The updater's windows on a player's desktop, each driver a run of its own.

# Exceptions of every kind stop at the window: the driver is also the probe it works.
add_executable(qm_e2e_exceptions ${CMAKE_CURRENT_LIST_DIR}/exceptions_test.cpp)
target_link_libraries(qm_e2e_exceptions PRIVATE qm_win32_test_support qm_folder_picker
                                                GTest::gtest)
qm_warnings(qm_e2e_exceptions)
add_test(NAME e2e.exceptions
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/run-driver.sh $<TARGET_FILE:quillmoor-update>
                 $<TARGET_FILE:qm_e2e_exceptions> ${CMAKE_BINARY_DIR}/../screenshots)
set_tests_properties(e2e.exceptions PROPERTIES TIMEOUT ${QM_E2E_TIMEOUT})
