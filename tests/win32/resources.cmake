# The payloads the updater carries are found by name and decode to the very files they came
# from. The test exe embeds them as the updater does, and the originals beside them.
qm_embed_payloads(QM_TEST_PAYLOAD_RC ${QM_PAYLOAD_DIR})
set(raw_rc ${CMAKE_CURRENT_BINARY_DIR}/originals.rc)
set(raw_lines "")
foreach(pair IN LISTS QM_PAYLOADS)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 res)
  list(GET pair 1 file)
  string(APPEND raw_lines "${res}_ORIGINAL RCDATA \"${QM_PAYLOAD_DIR}/${file}\"\n")
endforeach()
file(CONFIGURE OUTPUT ${raw_rc} CONTENT "${raw_lines}")

add_executable(resources_test ${CMAKE_CURRENT_LIST_DIR}/resources_test.cpp ${QM_TEST_PAYLOAD_RC} ${raw_rc})
target_link_libraries(resources_test PRIVATE yp_decoder qm_win32 GTest::gtest_main)
qm_warnings(resources_test)
gtest_discover_tests(resources_test DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST)
