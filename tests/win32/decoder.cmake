# The decoder's own tests in the 32-bit build too: it moves and repeats bytes in machine words, so
# that build takes paths of its own through the group loop.
add_executable(decoder_test ${PROJECT_SOURCE_DIR}/tests/native/decoder_test.cpp)
target_link_libraries(decoder_test PRIVATE yp_decoder qm_test_support GTest::gtest_main)
qm_warnings(decoder_test)
gtest_discover_tests(decoder_test DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST
                     TEST_PREFIX "decoder_test.")
