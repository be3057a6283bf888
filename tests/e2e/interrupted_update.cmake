# An update cut off at each step of its job, then the real updater started again. cut_update is
# the job built with its steps reported (qm_update_steps), carrying the updater's payloads; the
# driver carries cut_update and compares what it finds with the files the updater carries.
set(cut_update_dir ${CMAKE_CURRENT_BINARY_DIR}/cut_update)
qm_embed_payloads(QM_CUT_UPDATE_RC ${QM_PAYLOAD_DIR})
add_executable(cut_update ${CMAKE_CURRENT_LIST_DIR}/cut_update.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/cut_update.h ${QM_CUT_UPDATE_RC})
set_target_properties(cut_update PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${cut_update_dir})
target_link_libraries(cut_update PRIVATE qm_update_steps)
target_link_options(cut_update PRIVATE -municode)
qm_warnings(cut_update)

set(cut_update_rc ${cut_update_dir}/cut_update.rc)
file(CONFIGURE OUTPUT ${cut_update_rc}
     CONTENT "CUT_UPDATE RCDATA \"${cut_update_dir}/cut_update.exe\"\n")
set_source_files_properties(${cut_update_rc} PROPERTIES OBJECT_DEPENDS
                            ${cut_update_dir}/cut_update.exe)
add_executable(qm_e2e_interrupted_update ${CMAKE_CURRENT_LIST_DIR}/interrupted_update_test.cpp
                                         ${cut_update_rc})
add_dependencies(qm_e2e_interrupted_update cut_update)
target_link_libraries(qm_e2e_interrupted_update PRIVATE qm_e2e_driver_support GTest::gtest_main)
qm_warnings(qm_e2e_interrupted_update)

add_test(NAME e2e.interrupted_update
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/run-driver.sh $<TARGET_FILE:quillmoor-update>
                 $<TARGET_FILE:qm_e2e_interrupted_update> ${CMAKE_BINARY_DIR}/../screenshots)
set_tests_properties(e2e.interrupted_update PROPERTIES TIMEOUT 1800)
