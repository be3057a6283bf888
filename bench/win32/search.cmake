# search benchmark: the drive pass's SearchFolder over a generated tree against a bare walk.
# qm_search_bench_tree holds the tree and the walk for timing the pass with other views too.
add_library(qm_search_bench_tree STATIC ${CMAKE_CURRENT_LIST_DIR}/search_tree.cpp
                                        ${CMAKE_CURRENT_LIST_DIR}/search_tree.h)
target_link_libraries(qm_search_bench_tree PUBLIC qm_win32)
qm_warnings(qm_search_bench_tree)

add_executable(bench_search ${CMAKE_CURRENT_LIST_DIR}/search_bench.cpp)
target_link_libraries(bench_search PRIVATE qm_gamefolder qm_search_bench_tree qm_bench_timing
                                           qm_win32_test_support)

# The same walk with the real location dialog as its view.
add_executable(bench_dialog_search ${CMAKE_CURRENT_LIST_DIR}/dialog_search_bench.cpp)
target_link_libraries(bench_dialog_search PRIVATE qm_ui qm_search_bench_tree qm_bench_timing
                                                  qm_win32_test_support)
qm_warnings(bench_dialog_search)
qm_warnings(bench_search)
