# Game folders named beyond ASCII, end to end; the driver carries the files the payloads were
# packed from, to compare what the update writes with them.
qm_embed_originals(QM_FOLDER_NAMES_ORIGINALS_RC ${QM_PAYLOAD_DIR})
add_executable(qm_e2e_folder_names ${CMAKE_CURRENT_LIST_DIR}/folder_names_test.cpp
                                   ${QM_FOLDER_NAMES_ORIGINALS_RC})
target_link_libraries(qm_e2e_folder_names PRIVATE qm_e2e_driver_support GTest::gtest_main)
qm_warnings(qm_e2e_folder_names)
qm_e2e_test(e2e.folder_names qm_e2e_folder_names)
