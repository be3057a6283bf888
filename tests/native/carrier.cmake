# A small Windows program that carries four payloads and their digests exactly as the
# updater does (the same embedding, the same resource compiler and linker), built here so that
# the native tests can read a real PE file: carrier.exe, and the files it carries in
# carrier_files/.
find_program(QM_MINGW_WINDRES i686-w64-mingw32-windres REQUIRED)
find_program(QM_MINGW_LD i686-w64-mingw32-ld REQUIRED)

set(QM_CARRIER_FILES ${CMAKE_CURRENT_BINARY_DIR}/carrier_files)
set(QM_CARRIER_EXE ${CMAKE_CURRENT_BINARY_DIR}/carrier.exe)
foreach(pair IN LISTS QM_PAYLOADS)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 1 file)
  string(REPEAT "${file}: a line of the file the carrier holds\n" 40 content)
  file(CONFIGURE OUTPUT ${QM_CARRIER_FILES}/${file} CONTENT "${content}")
endforeach()

set(QM_YPPACK $<TARGET_FILE:yppack>)
qm_pack_payloads(carrier_payloads ${QM_CARRIER_FILES})
add_custom_command(
  OUTPUT ${QM_CARRIER_EXE}
  COMMAND ${QM_MINGW_WINDRES} -i payloads.rc -o carrier.o
  COMMAND ${QM_MINGW_LD} --subsystem windows -e 0 -s -o ${QM_CARRIER_EXE} carrier.o
  DEPENDS ${carrier_payloads}/payloads.rc ${carrier_payloads_FILES} ${carrier_payloads_TARGET}
  WORKING_DIRECTORY ${carrier_payloads}
  COMMENT "Building the payload carrier"
  VERBATIM)
add_custom_target(carrier DEPENDS ${QM_CARRIER_EXE})
