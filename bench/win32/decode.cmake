# The shared decoder alone in the 32-bit build, on the payloads the updater carries and, where
# Wine's large shell32.dll is at hand, on that too: the figures to set beside codec_bench's
# native decode/ lines.
qm_embed_payloads(QM_BENCH_DECODE_RC ${QM_PAYLOAD_DIR})
set(QM_BENCH_LARGE_DLL /usr/lib/i386-linux-gnu/wine/i386-windows/shell32.dll)
set(bench_decode_sources ${CMAKE_CURRENT_LIST_DIR}/decode_bench.cpp ${QM_BENCH_DECODE_RC})
if(EXISTS ${QM_BENCH_LARGE_DLL})
  get_filename_component(large_dir ${QM_BENCH_LARGE_DLL} DIRECTORY)
  qm_embed_payloads(QM_BENCH_DECODE_LARGE_RC ${large_dir} NAMES "LARGE=shell32.dll")
  list(APPEND bench_decode_sources ${QM_BENCH_DECODE_LARGE_RC})
endif()

add_executable(bench_decode ${bench_decode_sources})
target_link_libraries(bench_decode PRIVATE yp_decoder qm_win32 qm_bench_timing)
qm_warnings(bench_decode)
