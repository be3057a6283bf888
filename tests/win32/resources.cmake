# The payloads the updater carries are found by name and decode to the very files they came
# from, as the digests the build took of those files say. The test exe links the
# updater's own payload objects.
qm_embed_payloads(QM_TEST_PAYLOAD_RC ${QM_PAYLOAD_DIR})

add_executable(resources_test ${CMAKE_CURRENT_LIST_DIR}/resources_test.cpp ${QM_TEST_PAYLOAD_RC})
target_link_libraries(resources_test PRIVATE yp_decoder yp_digest qm_test_support qm_win32
                                             GTest::gtest_main)
qm_warnings(resources_test)
gtest_discover_tests(resources_test DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST)
