# kxpack, the archive writer, and the rule that writes data/crv44.bin beside
# the executable from the manifest in CRV44_ARCHIVE_MANIFEST (set by
# assets.cmake), or from the small manifest kept in assets/archive/.
set(CRV44_TOP_DIR "${CMAKE_CURRENT_LIST_DIR}/..")

file(GLOB kxpack_srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/kxpack/*.cpp" "${CMAKE_CURRENT_LIST_DIR}/kxpack/*.h")
add_executable(kxpack ${kxpack_srcs})
target_include_directories(kxpack PRIVATE "${CRV44_TOP_DIR}")
target_link_libraries(kxpack PRIVATE crv44_archive)
set_target_properties(kxpack PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools")

if(NOT CRV44_ARCHIVE_MANIFEST)
  set(CRV44_ARCHIVE_MANIFEST "${CRV44_TOP_DIR}/assets/archive/minimal.manifest")
endif()
set(CRV44_ARCHIVE_FILE "${CRV44_DATA_DIR}/crv44.bin")

# The manifest's own files come in through the dependency file kxpack writes;
# CRV44_ARCHIVE_DEPENDS names the targets (or files) that generate them.
set(crv44_archive_deps kxpack "${CRV44_ARCHIVE_MANIFEST}")
if(CRV44_ARCHIVE_DEPENDS)
  list(APPEND crv44_archive_deps ${CRV44_ARCHIVE_DEPENDS})
endif()
add_custom_command(
  OUTPUT "${CRV44_ARCHIVE_FILE}"
  COMMAND kxpack "${CRV44_ARCHIVE_MANIFEST}" "${CRV44_ARCHIVE_FILE}" --depfile "${CMAKE_CURRENT_BINARY_DIR}/crv44.bin.d"
  DEPENDS ${crv44_archive_deps}
  DEPFILE "${CMAKE_CURRENT_BINARY_DIR}/crv44.bin.d"
  COMMENT "Writing the data archive ${CRV44_ARCHIVE_FILE}"
  VERBATIM)
add_custom_target(crv44_archive_file ALL DEPENDS "${CRV44_ARCHIVE_FILE}")
foreach(dep ${CRV44_ARCHIVE_DEPENDS})
  if(TARGET ${dep})
    add_dependencies(crv44_archive_file ${dep})
  endif()
endforeach()
if(TARGET crv44)
  add_dependencies(crv44 crv44_archive_file)
endif()
