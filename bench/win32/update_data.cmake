# cmake -DOUT=FOLDER -DFILES=NAME,NAME,... -P update_data.cmake
# Writes the benchmark's game files, the updater's four as FILES names them, into FOLDER, each of
# the largest size a payload can hold. Every 64 KiB holds 32 KiB of random text (mostly literals for a packer) and 32 KiB of one
# 2 KiB piece repeated (long copies), so that decoding meets both.
set(bench_chunks 256)
set(bench_last_chunk_size 65535)  # 256 * 64 KiB - 1 = 16,777,215 bytes
set(bench_alphabet "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,:-_+*/=()<>!?#%&|~'")
file(MAKE_DIRECTORY ${OUT})
set(bench_seed 1)
string(REPLACE "," ";" bench_files "${FILES}")
foreach(file IN LISTS bench_files)
  set(path ${OUT}/${file})
  file(WRITE ${path}.tmp "")
  foreach(chunk RANGE 1 ${bench_chunks})
    math(EXPR bench_seed "${bench_seed} + 1")
    string(RANDOM LENGTH 32768 ALPHABET "${bench_alphabet}" RANDOM_SEED ${bench_seed} text)
    string(RANDOM LENGTH 2048 ALPHABET "${bench_alphabet}" piece)
    string(REPEAT "${piece}" 16 repeats)
    set(content "${text}${repeats}")
    if(chunk EQUAL bench_chunks)
      string(SUBSTRING "${content}" 0 ${bench_last_chunk_size} content)
    endif()
    file(APPEND ${path}.tmp "${content}")
  endforeach()
  file(RENAME ${path}.tmp ${path})
endforeach()
