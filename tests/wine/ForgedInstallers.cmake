# gwsvc.exe as it would be if its GlntWchA.exe carried a forged signature, one
# program per forgery, and two whose GlntWchA.exe is signed the way a real
# publisher's is (intermediate CA and SHA-1 time-stamping certificate; ECDSA
# time-stamping key), for tests/wine/test_authenticity.sh (target
# gw_forged_installers, not part of ALL). Each is the program's own link with one extra object: a PackServiceA
# made from a re-signed copy of the stand-in GlntWchA.exe, which the linker
# takes before the genuine one in gw_packs.
# Files: ${CMAKE_BINARY_DIR}/forged/<name>/gwsvc.exe, the copies themselves in
# ${CMAKE_BINARY_DIR}/forged/fixtures.
if(NOT TARGET gwsvc OR NOT TARGET gw_standin_files OR NOT GW_SIGNING_DIR)
  return()
endif()

set(_forged "${CMAKE_BINARY_DIR}/forged")
set(_fixtures "${_forged}/fixtures")
set(_names selfsigned selfmade rogueroot orphan leafissued tsbadsig tsotherdigest eviltwin intermediate tsecdsa)
list(TRANSFORM _names PREPEND "${_fixtures}/" OUTPUT_VARIABLE _fixture_files)
list(TRANSFORM _fixture_files APPEND ".exe")
add_custom_command(
  OUTPUT ${_fixture_files}
  COMMAND bash "${GW_SIGNING_DIR}/make-fixtures.sh" "${GW_STANDIN_DIR}/GlntWchA.exe" "${_fixtures}"
  DEPENDS gw_standin_files "${GW_STANDIN_DIR}/GlntWchA.exe" ${GW_SIGNING_PKI_FILES}
          "${CMAKE_SOURCE_DIR}/payloads/signing/make-fixtures.sh" ${GW_SIGNING_SCRIPTS}
  COMMENT "Forged copies of GlntWchA.exe"
  VERBATIM)
# Make runs a custom command once per target that needs its output, so the
# copies are made by one target first and the programs follow one another.
add_custom_target(gw_forged_fixtures DEPENDS ${_fixture_files})

# The program's own sources, libraries and options.
get_target_property(_dir gwsvc SOURCE_DIR)
get_target_property(_sources gwsvc SOURCES)
list(TRANSFORM _sources PREPEND "${_dir}/" REGEX "^[^/$]")
get_target_property(_libraries gwsvc LINK_LIBRARIES)
get_target_property(_link_options gwsvc LINK_OPTIONS)
get_target_property(_includes gwsvc INCLUDE_DIRECTORIES)
get_target_property(_definitions gwsvc COMPILE_DEFINITIONS)
get_target_property(_compile_options gwsvc COMPILE_OPTIONS)

set(_programs)
set(_previous gw_forged_fixtures)
foreach(_name IN LISTS _names)
  set(_gen "${_forged}/${_name}/PackServiceA.cpp")
  add_custom_command(
    OUTPUT "${_gen}"
    COMMAND "${CMAKE_BINARY_DIR}/payloads/tool/gwpack" PackServiceA "${_fixtures}/${_name}.exe" "${_gen}"
    DEPENDS gw_pack_tool "${_fixtures}/${_name}.exe"
    COMMENT "Packing the ${_name} copy of GlntWchA.exe"
    VERBATIM)
  set(_target gw_forged_${_name})
  add_executable(${_target} WIN32 EXCLUDE_FROM_ALL ${_sources} "${_gen}")
  target_link_libraries(${_target} PRIVATE ${_libraries})
  if(_link_options)
    target_link_options(${_target} PRIVATE ${_link_options})
  endif()
  if(_includes)
    target_include_directories(${_target} PRIVATE ${_includes})
  endif()
  if(_definitions)
    target_compile_definitions(${_target} PRIVATE ${_definitions})
  endif()
  if(_compile_options)
    target_compile_options(${_target} PRIVATE ${_compile_options})
  endif()
  set_target_properties(${_target} PROPERTIES OUTPUT_NAME gwsvc RUNTIME_OUTPUT_DIRECTORY "${_forged}/${_name}")
  add_dependencies(${_target} ${_previous})
  set(_previous ${_target})
  list(APPEND _programs ${_target})
endforeach()
add_custom_target(gw_forged_installers DEPENDS ${_programs})
