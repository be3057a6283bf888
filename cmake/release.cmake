# What makes the updater exe fit to ship: its own resources (manifest, version information,
# icon), hardened loading, and bytes that depend on nothing but the sources and the payloads.

# The one place the version is written; the version resource and the manifest take it from here.
set(QM_RELEASE_VERSION 1.0.0.0)

# Paths of the source and build trees must not reach the binary (__FILE__, assertion texts).
# Applied to the exe and to every library of this project that it links, at the end of the
# calling directory, so that libraries linked after qm_release_exe() are covered too.
function(qm_release_map_paths target)
  get_target_property(aliased ${target} ALIASED_TARGET)
  if(aliased)
    set(target ${aliased})
  endif()
  get_target_property(imported ${target} IMPORTED)
  get_target_property(source_dir ${target} SOURCE_DIR)
  string(FIND "${source_dir}/" "${PROJECT_SOURCE_DIR}/" in_project)
  if(imported OR NOT in_project EQUAL 0)
    return()
  endif()
  get_target_property(done ${target} QM_PATHS_MAPPED)
  if(done)
    return()
  endif()
  set_target_properties(${target} PROPERTIES QM_PATHS_MAPPED ON)
  # GCC takes the last matching map, so the build tree (which may lie inside the source tree)
  # comes last.
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>
    $<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=.>)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  get_target_property(libraries ${target} LINK_LIBRARIES)
  foreach(library IN LISTS libraries)
    if(TARGET ${library})
      qm_release_map_paths(${library})
    endif()
  endforeach()
endfunction()

# qm_release_exe(TARGET)
function(qm_release_exe target)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}-release)
  string(REPLACE "." "," numbers ${QM_RELEASE_VERSION})
  file(CONFIGURE OUTPUT ${generated}/qm_version.h CONTENT
       "#define QM_VERSION_NUMBERS ${numbers}\n#define QM_VERSION_TEXT \"${QM_RELEASE_VERSION}\"\n")
  set(resources ${PROJECT_SOURCE_DIR}/resources)
  configure_file(${resources}/quillmoor-update.manifest.in ${generated}/quillmoor-update.manifest
                 @ONLY)

  set(rc ${resources}/quillmoor-update.rc)
  target_sources(${target} PRIVATE ${rc})
  # windres reports no dependencies; these are the files the script reads.
  set_source_files_properties(${rc} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS
    "${generated}/qm_version.h;${generated}/quillmoor-update.manifest;${resources}/resource_ids.h;${resources}/quillmoor.ico")
  target_include_directories(${target} PRIVATE $<$<COMPILE_LANGUAGE:RC>:${generated}>
                                               $<$<COMPILE_LANGUAGE:RC>:${resources}>)

  target_link_libraries(${target} PRIVATE qm_dll_search)
  target_link_options(${target} PRIVATE
    # ASLR and DEP. ASLR needs the base relocations, which older binutils drop from exes.
    -Wl,--dynamicbase -Wl,--nxcompat -Wl,--enable-reloc-section
    # A zero link time instead of the clock; the header checksum then follows the content.
    -Wl,--no-insert-timestamp
    # The symbols and the MinGW start-up files' debug sections, which hold their build paths.
    -s)
  # A deferred call's arguments are read when it runs: bake the name in now.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL qm_release_map_paths [[${target}]])")
endfunction()
