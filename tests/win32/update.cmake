# The update job on real folders of the Wine prefix. The test exes carry small payloads of their
# own under the four names, the files they were packed from (to compare with) and payloads that
# must be refused.
include(${CMAKE_CURRENT_LIST_DIR}/update_data.cmake)
qm_embed_payloads(QM_UPDATE_TEST_RC ${QM_UPDATE_TEST_DATA})
qm_embed_originals(QM_UPDATE_ORIGINALS_RC ${QM_UPDATE_TEST_DATA})

add_library(update_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/update_support.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/update_support.h)
target_link_libraries(update_test_support PUBLIC qm_win32 qm_win32_test_support GTest::gtest)
qm_warnings(update_test_support)

add_executable(update_test ${CMAKE_CURRENT_LIST_DIR}/update_test.cpp ${QM_UPDATE_TEST_RC}
                           ${QM_UPDATE_ORIGINALS_RC} ${CMAKE_CURRENT_LIST_DIR}/update_damaged.rc)
target_link_libraries(update_test PRIVATE qm_update qm_win32_test_support update_test_support
                                          GTest::gtest_main)
qm_warnings(update_test)
# The full-disk case needs a small disk mounted as a drive of the prefix, the link cases links
# planted in it: each runs on its own, in a sandbox of its own.
gtest_discover_tests(update_test TEST_PREFIX "update_test."
                     TEST_FILTER "-*FullDisk*:*LinkAtItsNames*" DISCOVERY_TIMEOUT 120
                     DISCOVERY_MODE PRE_TEST)
add_test(NAME update_test.FullDisk
         COMMAND ${QM_WINE_SANDBOX} sh ${CMAKE_CURRENT_LIST_DIR}/update_full_disk.sh ${QM_WINE}
                 $<TARGET_FILE:update_test> "*FullDisk*")
set_tests_properties(update_test.FullDisk PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
add_test(NAME update_test.LinkAtItsNames
         COMMAND ${QM_WINE_SANDBOX} sh ${CMAKE_CURRENT_LIST_DIR}/update_links.sh ${QM_WINE}
                 $<TARGET_FILE:update_test> "*LinkAtItsNames*")

# The job built with its steps reported, held at chosen steps as a scanner would hold a file.
add_executable(update_steps_test ${CMAKE_CURRENT_LIST_DIR}/update_steps_test.cpp
                                 ${QM_UPDATE_TEST_RC} ${QM_UPDATE_ORIGINALS_RC})
target_link_libraries(update_steps_test PRIVATE qm_update_steps update_test_support
                                                GTest::gtest_main)
qm_warnings(update_steps_test)
gtest_discover_tests(update_steps_test DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST)
