# cmake -DOUT=DIR -P update_next_data.cmake
# Writes the four files of the "next release" of the update tests into DIR: other contents than
# this release's (update_data.cmake) under the same names, so that a start of one release meets
# a job of the other.
file(MAKE_DIRECTORY ${OUT})
set(alphabet "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,:-_+*/=()<>!?")
set(seed 21)
foreach(pair IN ITEMS quillmoor.exe=30000 mg_data2.mbl=1000 mg_gra3.mbl=20000 mg_ogg2.mbl=5000)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 length)
  string(RANDOM LENGTH ${length} ALPHABET "${alphabet}" RANDOM_SEED ${seed} content)
  file(WRITE ${OUT}/${name} "next release: ${content}")
  math(EXPR seed "${seed} + 1")
endforeach()
