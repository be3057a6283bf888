# The update job on real folders of the Wine prefix. The test exe carries small payloads of its
# own under the four names, the files they were packed from (to compare with) and a damaged one.
include(${CMAKE_CURRENT_LIST_DIR}/update_data.cmake)
qm_embed_payloads(QM_UPDATE_TEST_RC ${QM_UPDATE_TEST_DATA})
qm_embed_originals(QM_UPDATE_ORIGINALS_RC ${QM_UPDATE_TEST_DATA})

add_executable(update_test ${CMAKE_CURRENT_LIST_DIR}/update_test.cpp ${QM_UPDATE_TEST_RC}
                           ${QM_UPDATE_ORIGINALS_RC} ${CMAKE_CURRENT_LIST_DIR}/update_damaged.rc)
target_link_libraries(update_test PRIVATE qm_update qm_win32_test_support GTest::gtest_main)
qm_warnings(update_test)
# The full-disk case needs a small disk mounted as a drive of the prefix; it runs on its own.
gtest_discover_tests(update_test TEST_PREFIX "update_test." TEST_FILTER "-*FullDisk*" DISCOVERY_TIMEOUT 120
                     DISCOVERY_MODE PRE_TEST)
add_test(NAME update_test.FullDisk
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/update_full_disk.sh ${QM_WINE}
                 $<TARGET_FILE:update_test> "*FullDisk*")
set_tests_properties(update_test.FullDisk PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
