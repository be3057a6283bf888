# DLLs loaded by name come from the system folder only, from the first static constructor on.
# The test writes a child exe and a probe DLL beside it into a folder of the prefix (the build
# folder is out of Wine's reach) and runs the child, built with and without the restriction.
set(dll_search_dir ${CMAKE_CURRENT_BINARY_DIR}/dll_search)
add_library(qm_dll_probe SHARED ${CMAKE_CURRENT_LIST_DIR}/dll_search_probe.c)
set_target_properties(qm_dll_probe PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${dll_search_dir})
target_link_options(qm_dll_probe PRIVATE -static)
qm_warnings(qm_dll_probe)

set(dll_search_rc_lines "")
foreach(variant restricted unrestricted)
  add_executable(dll_search_child_${variant} ${CMAKE_CURRENT_LIST_DIR}/dll_search_child.cpp)
  set_target_properties(dll_search_child_${variant} PROPERTIES
                        RUNTIME_OUTPUT_DIRECTORY ${dll_search_dir})
  target_link_libraries(dll_search_child_${variant} PRIVATE qm_win32)
  target_link_options(dll_search_child_${variant} PRIVATE -municode)
  qm_warnings(dll_search_child_${variant})
  string(TOUPPER ${variant} name)
  string(APPEND dll_search_rc_lines
         "CHILD_${name} RCDATA \"${dll_search_dir}/dll_search_child_${variant}.exe\"\n")
endforeach()
target_link_libraries(dll_search_child_restricted PRIVATE qm_dll_search)
string(APPEND dll_search_rc_lines "DLL_PROBE RCDATA \"${dll_search_dir}/qm_dll_probe.dll\"\n")
file(CONFIGURE OUTPUT ${dll_search_dir}/dll_search.rc CONTENT "${dll_search_rc_lines}")
set_source_files_properties(${dll_search_dir}/dll_search.rc PROPERTIES OBJECT_DEPENDS
  "${dll_search_dir}/dll_search_child_restricted.exe;${dll_search_dir}/dll_search_child_unrestricted.exe;${dll_search_dir}/qm_dll_probe.dll")

add_executable(dll_search_test ${CMAKE_CURRENT_LIST_DIR}/dll_search_test.cpp
                               ${dll_search_dir}/dll_search.rc)
target_link_libraries(dll_search_test PRIVATE qm_dll_search qm_win32 GTest::gtest_main)
add_dependencies(dll_search_test qm_dll_probe dll_search_child_restricted
                 dll_search_child_unrestricted)
qm_warnings(dll_search_test)
gtest_discover_tests(dll_search_test DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST)
