set(QM_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# QM_PAYLOADS: the files an updater carries, as "resource=file" in update order, read from their
# one list, yp::kPayloadList in codec/payload_list.h; the build configures itself again when that
# file changes. The same pairs, one "resource file" line each, go to payload_list.txt in the
# build folder for the scripts (tools/run.sh).
function(qm_read_payload_list)
  set(header ${PROJECT_SOURCE_DIR}/codec/payload_list.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(READ ${header} text)
  string(REGEX MATCH "kPayloadList\\[\\] = {([^;]*)};" matched "${text}")
  set(body "${CMAKE_MATCH_1}")
  string(REGEX MATCHALL "{[^}]*}" written "${body}")
  string(REGEX MATCHALL "{L\"[A-Z0-9_]+\", L\"[^\"]+\"}" entries "${body}")
  set(pairs "")
  set(lines "")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "{L\"([^\"]+)\", L\"([^\"]+)\"}" "\\1;\\2" names "${entry}")
    list(GET names 0 res)
    list(GET names 1 file)
    list(APPEND pairs "${res}=${file}")
    string(APPEND lines "${res} ${file}\n")
  endforeach()
  list(LENGTH written count)
  list(LENGTH entries understood)
  if(NOT pairs OR NOT count EQUAL understood)
    message(FATAL_ERROR "${header}: every entry of kPayloadList must have the form "
                        "{L\"RESOURCE\", L\"file\"}, and there must be one at least")
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/payload_list.txt CONTENT "${lines}")
  set(QM_PAYLOADS "${pairs}" PARENT_SCOPE)
endfunction()
qm_read_payload_list()

# qm_pack_payloads(NAME DIR [NAMES res=file ...])
# qm_pack_payloads(NAME MADE_BY SCRIPT)
# Packs the four files once for the whole build, however many programs carry them: into
# ${CMAKE_CURRENT_BINARY_DIR}/NAME of the first call for DIR (or SCRIPT) as <res>.yp, each with
# its digest (codec/digest.h) as <res>.digest, beside a resource script
# payloads.rc that embeds them as RCDATA "<res>" and "<res>_DIGEST". Sets NAME to that folder,
# NAME_FILES to the payloads and digests in it, and NAME_TARGET to the target that brings them
# up to date.
#
# DIR's files come from outside the build, often copied with their old time stamps kept, so the
# digests are taken again at every build and a file is packed again exactly when its digest
# changes. A folder that does not hold the four files is refused at build time, before
# anything is packed (`make` refuses it earlier still, with yppack check).
#
# With MADE_BY, `cmake -DOUT=<folder> -DFILES=<names> -P SCRIPT` writes the four files (FILES: their
# names, comma-separated, in update order) into a folder of its own,
# once per build folder (again only when SCRIPT or the packer changes); they are packed and their
# digests taken, and the written files removed.
#
# NAMES packs other files of DIR under other resource names in place of the four (a benchmark's
# large program, for one).
function(qm_pack_payloads name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "MADE_BY" "NAMES")
  set(pairs ${QM_PAYLOADS})
  if(arg_NAMES)
    set(pairs ${arg_NAMES})
  endif()
  if(arg_MADE_BY)
    set(source "${arg_MADE_BY}")
  else()
    list(GET arg_UNPARSED_ARGUMENTS 0 source)
  endif()
  if(NOT QM_YPPACK)
    message(FATAL_ERROR "QM_YPPACK is not set: configure with -DQM_YPPACK=<path to yppack>")
  endif()

  string(MD5 key "${source};${pairs}")
  get_property(known GLOBAL PROPERTY QM_PACKED_${key})
  if(known)
    list(POP_FRONT known folder target)
    set(${name} "${folder}" PARENT_SCOPE)
    set(${name}_FILES "${known}" PARENT_SCOPE)
    set(${name}_TARGET ${target} PARENT_SCOPE)
    return()
  endif()

  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set(target qm_packed_${name})
  set(rc_lines "")
  set(packed "")
  set(digests "")
  set(digest_commands "")
  set(made_commands "")
  set(made_files "")
  foreach(pair IN LISTS pairs)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 res)
    list(GET pair 1 file)
    list(APPEND made_files ${file})
    list(APPEND packed ${folder}/${res}.yp)
    list(APPEND digests ${folder}/${res}.digest)
    # Relative names keep build paths out of the binary.
    string(APPEND rc_lines "${res} RCDATA \"${res}.yp\"\n${res}_DIGEST RCDATA \"${res}.digest\"\n")
    if(arg_MADE_BY)
      list(APPEND made_commands
           COMMAND "${QM_YPPACK}" pack ${folder}/made/${file} ${folder}/${res}.yp
           COMMAND ${CMAKE_COMMAND} -DIN=${folder}/made/${file} -DOUT=${folder}/${res}.digest
                   -P ${QM_CMAKE_DIR}/write_digest.cmake)
    else()
      list(APPEND digest_commands
           COMMAND ${CMAKE_COMMAND} "-DIN=${source}/${file}" -DOUT=${folder}/${res}.digest
                   -P ${QM_CMAKE_DIR}/write_digest.cmake)
      add_custom_command(
        OUTPUT ${folder}/${res}.yp
        COMMAND "${QM_YPPACK}" pack "${source}/${file}" ${folder}/${res}.yp
        DEPENDS ${folder}/${res}.digest "${QM_YPPACK}"
        COMMENT "Packing ${file} as ${res}"
        VERBATIM)
    endif()
  endforeach()

  if(arg_MADE_BY)
    string(JOIN "," made_files_joined ${made_files})
    add_custom_command(
      OUTPUT ${packed} ${digests}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${folder}/made
      COMMAND ${CMAKE_COMMAND} -DOUT=${folder}/made "-DFILES=${made_files_joined}" -P "${source}"
      ${made_commands}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${folder}/made
      DEPENDS "${source}" "${QM_YPPACK}" ${QM_CMAKE_DIR}/write_digest.cmake
      COMMENT "Making and packing the files of ${source}"
      VERBATIM)
    add_custom_target(${target} DEPENDS ${packed} ${digests})
  else()
    # Runs at every build; a digest is rewritten only when it changes, so only then do the
    # payload and the programs that carry it follow.
    add_custom_target(${target}_digests ${digest_commands}
                      BYPRODUCTS ${digests}
                      COMMENT "Taking the digests of the payload files in ${source}"
                      VERBATIM)
    add_custom_target(${target} DEPENDS ${packed})
    add_dependencies(${target} ${target}_digests)
  endif()

  file(CONFIGURE OUTPUT ${folder}/payloads.rc CONTENT "${rc_lines}")
  set_property(GLOBAL PROPERTY QM_PACKED_${key} ${folder} ${target} ${packed} ${digests})
  set(${name} "${folder}" PARENT_SCOPE)
  set(${name}_FILES "${packed};${digests}" PARENT_SCOPE)
  set(${name}_TARGET ${target} PARENT_SCOPE)
endfunction()

# qm_embed_payloads(RC_VAR DIR [NAMES res=file ...])
# qm_embed_payloads(RC_VAR MADE_BY SCRIPT)
# The payloads of qm_pack_payloads, compiled once into an object library that every program
# carrying them links: sets RC_VAR to its objects, to list among a program's sources.
function(qm_embed_payloads rc_var)
  qm_pack_payloads(${rc_var} ${ARGN})
  set(objects ${${rc_var}_TARGET}_objects)
  if(NOT TARGET ${objects})
    add_library(${objects} OBJECT ${${rc_var}}/payloads.rc)
    # windres reports no dependencies; these are the files the script reads.
    set_source_files_properties(${${rc_var}}/payloads.rc PROPERTIES OBJECT_DEPENDS
                                "${${rc_var}_FILES}")
    add_dependencies(${objects} ${${rc_var}_TARGET})
  endif()
  set(${rc_var} $<TARGET_OBJECTS:${objects}> PARENT_SCOPE)
endfunction()

# qm_embed_originals(RC_VAR DIR)
# Writes a resource script that embeds the four files of DIR unpacked, as RCDATA named after
# their payloads with "_ORIGINAL" appended, so that a test can compare what the update writes
# with the files themselves. For a test's own small files, never for game files: a program
# that carries a payload has its digest to check against. Sets RC_VAR to that script.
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
