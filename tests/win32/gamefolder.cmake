# game-folder tests: the registry record and the manual selection in the shared prefix, the
# drive pass in a prefix of its own with known drives (gamefolder_search_prefix.sh).
add_library(gamefolder_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/gamefolder_support.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/gamefolder_support.h)
target_link_libraries(gamefolder_test_support PUBLIC qm_win32 GTest::gtest)
qm_warnings(gamefolder_test_support)

foreach(area IN ITEMS setting manual search)
  add_executable(gamefolder_${area}_test ${CMAKE_CURRENT_LIST_DIR}/gamefolder_${area}_test.cpp)
  target_link_libraries(gamefolder_${area}_test PRIVATE qm_gamefolder gamefolder_test_support
                                                        GTest::gtest_main)
  qm_warnings(gamefolder_${area}_test)
endforeach()
gtest_discover_tests(gamefolder_setting_test DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST)
gtest_discover_tests(gamefolder_manual_test DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST)

set(qm_search_prefix_dir ${CMAKE_CURRENT_BINARY_DIR}/search-prefix)
set(qm_search_prefix_script ${CMAKE_CURRENT_LIST_DIR}/gamefolder_search_prefix.sh)
add_test(NAME gamefolder_search_prefix_setup
         COMMAND bash ${qm_search_prefix_script} setup ${qm_search_prefix_dir})
add_test(NAME gamefolder_search_prefix_cleanup
         COMMAND bash ${qm_search_prefix_script} cleanup ${qm_search_prefix_dir})
set_tests_properties(gamefolder_search_prefix_setup PROPERTIES FIXTURES_SETUP qm_search_prefix)
set_tests_properties(gamefolder_search_prefix_cleanup PROPERTIES FIXTURES_CLEANUP qm_search_prefix)
gtest_discover_tests(gamefolder_search_test DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST
                     PROPERTIES FIXTURES_REQUIRED qm_search_prefix
                                ENVIRONMENT WINEPREFIX=${qm_search_prefix_dir}/prefix)
