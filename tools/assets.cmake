# The archive's items and the executable's resources, generated from tools/assetgen.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(CRV44_ASSETS_DIR "${CMAKE_BINARY_DIR}/assets")
set(CRV44_ASSETS_QRC "${CRV44_ASSETS_DIR}/resources.qrc")
file(GLOB CRV44_ASSETGEN_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/assetgen/*.py")

add_custom_command(
  OUTPUT "${CRV44_ASSETS_DIR}/manifest.txt" "${CRV44_ASSETS_QRC}"
  COMMAND "${Python3_EXECUTABLE}" -B -m assetgen "${CRV44_ASSETS_DIR}"
  # The generator leaves unchanged files alone; the outputs are touched so that the
  # resource compiler, which reads the files the list names, runs again after it.
  COMMAND "${CMAKE_COMMAND}" -E touch "${CRV44_ASSETS_DIR}/manifest.txt" "${CRV44_ASSETS_QRC}"
  WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
  DEPENDS ${CRV44_ASSETGEN_SOURCES}
  COMMENT "Generating models, textures, gauges, sounds and pictures"
  VERBATIM)
add_custom_target(crv44_assets DEPENDS "${CRV44_ASSETS_DIR}/manifest.txt" "${CRV44_ASSETS_QRC}")

# archive.cmake packs the manifest into data/crv44.bin.
set(CRV44_ARCHIVE_MANIFEST "${CRV44_ASSETS_DIR}/manifest.txt")
set(CRV44_ARCHIVE_DEPENDS crv44_assets)

# Splash pictures, start-up and chatter sounds, icon and panel picture, by resource
# name. The resource compiler runs here rather than through AUTORCC because AUTORCC's
# own target cannot be made to wait for a .qrc that is generated in another folder.
set(CRV44_ASSETS_RCC_CPP "${CRV44_ASSETS_DIR}/qrc_crv44_assets.cpp")
add_custom_command(
  OUTPUT "${CRV44_ASSETS_RCC_CPP}"
  COMMAND Qt6::rcc --name crv44_assets --output "${CRV44_ASSETS_RCC_CPP}" "${CRV44_ASSETS_QRC}"
  DEPENDS "${CRV44_ASSETS_QRC}" "${CRV44_ASSETS_DIR}/manifest.txt"
  COMMENT "Compiling the executable's resources"
  VERBATIM)
add_library(crv44_resources OBJECT "${CRV44_ASSETS_RCC_CPP}")
set_target_properties(crv44_resources PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
target_link_libraries(crv44_resources PRIVATE Qt6::Core)
target_sources(crv44 PRIVATE $<TARGET_OBJECTS:crv44_resources>)
add_dependencies(crv44 crv44_resources)
