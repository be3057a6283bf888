# cmake -DINCLUDE=FILE -P discover-tests.cmake
# Runs FILE, the script by which gtest_discover_tests (PRE_TEST) lists a test program's cases
# when ctest starts, outside ctest: tools/run-tests.sh lists every program's cases this way, side
# by side, before ctest, which would list them one program after another. FILE lists them only
# when the program is newer than its list, as in ctest; the tests it then declares are ctest's.
function(add_test)
endfunction()
function(set_tests_properties)
endfunction()
# GoogleTestAddTests.cmake, included by FILE, runs itself when it finds itself in a script.
unset(CMAKE_SCRIPT_MODE_FILE)
include(${INCLUDE})
