# The whole update of four files of the largest payload size, against plainly copying the same
# decoded files. The files are made and packed once per build folder (again when their script or
# the packer changes); only the payloads are kept.
qm_embed_payloads(QM_BENCH_UPDATE_RC MADE_BY ${CMAKE_CURRENT_LIST_DIR}/update_data.cmake)

add_executable(bench_update ${CMAKE_CURRENT_LIST_DIR}/update_bench.cpp ${QM_BENCH_UPDATE_RC})
target_link_libraries(bench_update PRIVATE qm_update qm_bench_timing qm_win32_test_support)
qm_warnings(bench_update)
