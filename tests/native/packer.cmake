# Tests of the packer: round trips through the shared decoder, optimality against an exhaustive
# reference, and the command line (also on the payload carrier of carrier.cmake).
add_executable(packer_test ${CMAKE_CURRENT_LIST_DIR}/packer_test.cpp)
target_link_libraries(packer_test PRIVATE yp_packer yp_decoder qm_test_support GTest::gtest_main)
qm_warnings(packer_test)
# A fault in the search's links shows as a walk that never ends: it should fail here, by name,
# well before ctest's own limit (the slowest case takes about a second).
gtest_discover_tests(packer_test PROPERTIES TIMEOUT 120)

add_executable(packer_cli_test ${CMAKE_CURRENT_LIST_DIR}/packer_cli_test.cpp)
target_link_libraries(packer_cli_test PRIVATE yp_digest GTest::gtest_main)
target_compile_definitions(packer_cli_test PRIVATE YPPACK_PATH="$<TARGET_FILE:yppack>"
                                                   QM_CARRIER_EXE="${QM_CARRIER_EXE}"
                                                   QM_CARRIER_FILES="${QM_CARRIER_FILES}")
add_dependencies(packer_cli_test yppack carrier)
qm_warnings(packer_cli_test)
gtest_discover_tests(packer_cli_test)

# yppack's check of what it packed, on payloads that differ from the file in every way.
add_executable(yppack_payload_test ${CMAKE_CURRENT_LIST_DIR}/yppack_payload_test.cpp
                                   ${PROJECT_SOURCE_DIR}/tools/yppack/payload.cpp)
target_include_directories(yppack_payload_test PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(yppack_payload_test PRIVATE yp_packer yp_decoder GTest::gtest_main)
qm_warnings(yppack_payload_test)
gtest_discover_tests(yppack_payload_test)
