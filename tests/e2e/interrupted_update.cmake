# An update cut off at each step of its job, then the real updater started again. cut_update is
# the job built with its steps reported (qm_update_steps), carrying the updater's payloads;
# cut_update_next is the same carrying other files (the update tests' small files), as the next
# release would. The driver carries both and the next release's files (test files of its own);
# it compares what it finds with the files the updater carries, or with those.
set(cut_update_dir ${CMAKE_CURRENT_BINARY_DIR}/cut_update)
set(cut_next_files ${PROJECT_BINARY_DIR}/tests/update/update_data)

# qm_cut_update(TARGET PAYLOAD_DIR)
function(qm_cut_update target payload_dir)
  qm_embed_payloads(${target}_rc ${payload_dir})
  add_executable(${target} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/cut_update.cpp
                           ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/cut_update.h ${${target}_rc})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${cut_update_dir})
  target_link_libraries(${target} PRIVATE qm_update_steps)
  target_link_options(${target} PRIVATE -municode)
  qm_warnings(${target})
endfunction()
qm_cut_update(cut_update ${QM_PAYLOAD_DIR})
qm_cut_update(cut_update_next ${cut_next_files})

set(cut_update_rc ${cut_update_dir}/cut_update.rc)
set(cut_rc_lines "CUT_UPDATE RCDATA \"${cut_update_dir}/cut_update.exe\"\n"
                 "CUT_UPDATE_NEXT RCDATA \"${cut_update_dir}/cut_update_next.exe\"\n")
foreach(pair IN LISTS QM_PAYLOADS)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 res)
  list(GET pair 1 file)
  list(APPEND cut_rc_lines "NEXT_${res}_ORIGINAL RCDATA \"${cut_next_files}/${file}\"\n")
endforeach()
list(JOIN cut_rc_lines "" cut_rc_lines)
file(CONFIGURE OUTPUT ${cut_update_rc} CONTENT "${cut_rc_lines}")
set_source_files_properties(${cut_update_rc} PROPERTIES OBJECT_DEPENDS
                            "${cut_update_dir}/cut_update.exe;${cut_update_dir}/cut_update_next.exe")
add_executable(qm_e2e_interrupted_update ${CMAKE_CURRENT_LIST_DIR}/interrupted_update_test.cpp
                                         ${cut_update_rc})
add_dependencies(qm_e2e_interrupted_update cut_update cut_update_next)
target_link_libraries(qm_e2e_interrupted_update PRIVATE qm_win32_test_support GTest::gtest_main)
qm_warnings(qm_e2e_interrupted_update)

add_test(NAME e2e.interrupted_update
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/run-driver.sh $<TARGET_FILE:quillmoor-update>
                 $<TARGET_FILE:qm_e2e_interrupted_update> ${CMAKE_BINARY_DIR}/../screenshots)
set_tests_properties(e2e.interrupted_update PROPERTIES TIMEOUT ${QM_E2E_TIMEOUT})
