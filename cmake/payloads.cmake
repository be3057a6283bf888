# The four files an updater carries, as resource name and file name, in update order.
set(QM_PAYLOADS "EXE=quillmoor.exe" "DAT2=mg_data2.mbl" "GRA3=mg_gra3.mbl" "OGG2=mg_ogg2.mbl")

set(QM_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# qm_embed_payloads(RC_VAR DIR [NAMES res=file ...])
# Packs each file of DIR with yppack into the build folder at build time and writes a resource
# script that embeds the packed payloads as RCDATA under their resource names, each with its
# digest record (codec/digest_record.h) as RCDATA "<name>_DIGEST". Sets RC_VAR to that script.
# Fails at configure time, naming each file that DIR lacks.
function(qm_embed_payloads rc_var dir)
  cmake_parse_arguments(ARG "" "" "NAMES" ${ARGN})
  if(NOT ARG_NAMES)
    set(ARG_NAMES ${QM_PAYLOADS})
  endif()
  if(NOT QM_YPPACK)
    message(FATAL_ERROR "QM_YPPACK is not set: configure with -DQM_YPPACK=<path to yppack>")
  endif()

  set(missing "")
  set(rc_lines "")
  set(packed_files "")
  foreach(pair IN LISTS ARG_NAMES)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 res)
    list(GET pair 1 file)
    if(NOT EXISTS "${dir}/${file}")
      list(APPEND missing "${dir}/${file}")
      continue()
    endif()
    set(packed "${CMAKE_CURRENT_BINARY_DIR}/${rc_var}/${res}.yp")
    add_custom_command(
      OUTPUT "${packed}"
      COMMAND "${QM_YPPACK}" pack "${dir}/${file}" "${packed}"
      DEPENDS "${dir}/${file}" "${QM_YPPACK}"
      COMMENT "Packing ${file} as ${res}"
      VERBATIM)
    set(digest "${CMAKE_CURRENT_BINARY_DIR}/${rc_var}/${res}.digest")
    add_custom_command(
      OUTPUT "${digest}"
      COMMAND "${CMAKE_COMMAND}" "-DIN=${dir}/${file}" "-DOUT=${digest}"
              -P "${QM_CMAKE_DIR}/write_digest.cmake"
      DEPENDS "${dir}/${file}" "${QM_CMAKE_DIR}/write_digest.cmake"
      COMMENT "Recording the digest of ${file}"
      VERBATIM)
    list(APPEND packed_files "${packed}" "${digest}")
    # Relative names keep build paths out of the binary.
    string(APPEND rc_lines "${res} RCDATA \"${res}.yp\"\n")
    string(APPEND rc_lines "${res}_DIGEST RCDATA \"${res}.digest\"\n")
  endforeach()
  if(missing)
    list(JOIN missing "\n  " missing_text)
    message(FATAL_ERROR "payload files missing:\n  ${missing_text}")
  endif()

  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${rc_var}/payloads.rc")
  file(CONFIGURE OUTPUT "${rc}" CONTENT "${rc_lines}")
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${packed_files}")
  set(${rc_var} "${rc}" PARENT_SCOPE)
endfunction()

# qm_embed_originals(RC_VAR DIR)
# Writes a resource script that embeds the four files of DIR unpacked, as RCDATA named after
# their payloads with "_ORIGINAL" appended, so that a test can compare what it decodes or what
# the update writes with the files themselves. Sets RC_VAR to that script.
function(qm_embed_originals rc_var dir)
  set(rc_lines "")
  set(files "")
  foreach(pair IN LISTS QM_PAYLOADS)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 res)
    list(GET pair 1 file)
    string(APPEND rc_lines "${res}_ORIGINAL RCDATA \"${dir}/${file}\"\n")
    list(APPEND files "${dir}/${file}")
  endforeach()
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${rc_var}/originals.rc")
  file(CONFIGURE OUTPUT "${rc}" CONTENT "${rc_lines}")
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${files}")
  set(${rc_var} "${rc}" PARENT_SCOPE)
endfunction()
