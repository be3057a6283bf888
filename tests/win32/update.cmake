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

# The job built with its steps reported, held at chosen steps as a scanner would hold a file, and
# cut at them, then started again by this release or by the next, which carries other files
# (update_next_data.cmake) under the same file names, as payloads "NEXT_<name>".
qm_pack_payloads(QM_UPDATE_NEXT MADE_BY ${CMAKE_CURRENT_LIST_DIR}/update_next_data.cmake)
set(next_rc_lines "")
foreach(pair IN LISTS QM_PAYLOADS)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 res)
  string(APPEND next_rc_lines "NEXT_${res} RCDATA \"${QM_UPDATE_NEXT}/${res}.yp\"\n"
                "NEXT_${res}_DIGEST RCDATA \"${QM_UPDATE_NEXT}/${res}.digest\"\n")
endforeach()
set(QM_UPDATE_NEXT_RELEASE_RC ${CMAKE_CURRENT_BINARY_DIR}/update_next_release.rc)
file(CONFIGURE OUTPUT ${QM_UPDATE_NEXT_RELEASE_RC} CONTENT "${next_rc_lines}")
set_source_files_properties(${QM_UPDATE_NEXT_RELEASE_RC} PROPERTIES OBJECT_DEPENDS
                            "${QM_UPDATE_NEXT_FILES}")
add_executable(update_steps_test ${CMAKE_CURRENT_LIST_DIR}/update_steps_test.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/update_recovery_test.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/update_steps.h ${QM_UPDATE_TEST_RC}
                                 ${QM_UPDATE_ORIGINALS_RC} ${QM_UPDATE_NEXT_RELEASE_RC})
target_link_libraries(update_steps_test PRIVATE qm_update_steps update_test_support
                                                GTest::gtest_main)
add_dependencies(update_steps_test ${QM_UPDATE_NEXT_TARGET})
qm_warnings(update_steps_test)
# The cases on a volume without hard links need a FAT drive of the prefix, the case of a disk
# that fills up during the update a small disk with room for the files: each runs on its own.
gtest_discover_tests(update_steps_test TEST_FILTER "-*WithoutHardLinks*:*DiskFillsUp*"
                     DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST)
add_test(NAME update_steps_test.DiskFillsUp
         COMMAND ${QM_WINE_SANDBOX} sh ${CMAKE_CURRENT_LIST_DIR}/update_full_disk.sh ${QM_WINE}
                 $<TARGET_FILE:update_steps_test> "*DiskFillsUp*" 1m r)
set_tests_properties(update_steps_test.DiskFillsUp PROPERTIES SKIP_REGULAR_EXPRESSION
                     "\\[  SKIPPED \\]")
add_test(NAME update_steps_test.WithoutHardLinks
         COMMAND ${QM_WINE_SANDBOX} sh ${CMAKE_CURRENT_LIST_DIR}/update_fat.sh ${QM_WINE}
                 $<TARGET_FILE:update_steps_test> "*WithoutHardLinks*")
set_tests_properties(update_steps_test.WithoutHardLinks PROPERTIES SKIP_REGULAR_EXPRESSION
                     "no FAT volume" TIMEOUT 900)
