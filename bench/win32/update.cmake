# The whole update of four files of the largest payload size, against plainly copying the same
# decoded files. The files are written at configure time (once; again when the script changes)
# and packed at build time like the updater's own.
set(QM_BENCH_UPDATE_DATA ${CMAKE_CURRENT_BINARY_DIR}/update_data)
set(bench_update_script ${CMAKE_CURRENT_LIST_DIR}/update_data.cmake)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${bench_update_script})
if(bench_update_script IS_NEWER_THAN ${QM_BENCH_UPDATE_DATA}/mg_ogg2.mbl)
  message(STATUS "Writing the update benchmark's files")
  execute_process(COMMAND ${CMAKE_COMMAND} -DQM_BENCH_UPDATE_DATA=${QM_BENCH_UPDATE_DATA}
                          -P ${bench_update_script} COMMAND_ERROR_IS_FATAL ANY)
endif()
qm_embed_payloads(QM_BENCH_UPDATE_RC ${QM_BENCH_UPDATE_DATA})

add_executable(bench_update ${CMAKE_CURRENT_LIST_DIR}/update_bench.cpp ${QM_BENCH_UPDATE_RC})
target_link_libraries(bench_update PRIVATE qm_update qm_bench_timing qm_win32_test_support)
qm_warnings(bench_update)
