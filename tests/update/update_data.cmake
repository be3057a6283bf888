# Small test files for the update job, written at configure time (kept when unchanged, so that
# they are not packed again): bytes of every kind the write path must keep (CR, LF, ^Z, bytes
# above 0x7F), an empty file, one with repeats for the packer's copies, and one of exactly two
# output blocks.
set(QM_UPDATE_TEST_DATA ${CMAKE_CURRENT_BINARY_DIR}/update_data)
file(MAKE_DIRECTORY ${QM_UPDATE_TEST_DATA})

string(ASCII 9 10 13 26 127 128 200 255 update_controls)
set(update_alphabet "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,:-_+*/=()<>!?#%&|~'${update_controls}")

function(update_test_file name content)
  file(WRITE ${QM_UPDATE_TEST_DATA}/${name}.tmp "${content}")
  file(COPY_FILE ${QM_UPDATE_TEST_DATA}/${name}.tmp ${QM_UPDATE_TEST_DATA}/${name} ONLY_IF_DIFFERENT)
  file(REMOVE ${QM_UPDATE_TEST_DATA}/${name}.tmp)
endfunction()

string(RANDOM LENGTH 40000 ALPHABET "${update_alphabet}" RANDOM_SEED 11 update_exe)
update_test_file(quillmoor.exe "${update_exe}")
update_test_file(mg_data2.mbl "")
string(RANDOM LENGTH 50000 ALPHABET "${update_alphabet}" RANDOM_SEED 12 update_gra3)
string(RANDOM LENGTH 3000 ALPHABET "${update_alphabet}" RANDOM_SEED 13 update_gra3_piece)
string(REPEAT "${update_gra3_piece}" 50 update_gra3_repeats)
update_test_file(mg_gra3.mbl "${update_gra3}${update_gra3_repeats}")
string(RANDOM LENGTH 32768 ALPHABET "${update_alphabet}" RANDOM_SEED 14 update_ogg2)
update_test_file(mg_ogg2.mbl "${update_ogg2}")
