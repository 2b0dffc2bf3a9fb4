# The `bundle` target: the folder that goes onto the device's SD card, laid out in
# <build>/bundle/Tarnok/ with the stripped game, the default pictures and sample settings from
# assets/, the start script and the device README. Only a build of the device backend has one.
if(NOT INAROW_GAME_BACKEND STREQUAL "device")
  return()
endif()

set(bundleRoot ${PROJECT_BINARY_DIR}/bundle)
set(bundleDir ${bundleRoot}/Tarnok)
file(GLOB bundleAssets LIST_DIRECTORIES false CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*)
set(bundleFiles ${bundleAssets} ${PROJECT_SOURCE_DIR}/packaging/sdcard/inarow.sh
  ${PROJECT_SOURCE_DIR}/packaging/sdcard/README.txt)

# Laid out afresh each time, so a picture removed from assets/ leaves the card too.
add_custom_target(bundle
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${bundleDir}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${bundleDir}
  COMMAND ${CMAKE_STRIP} -o ${bundleDir}/inarow $<TARGET_FILE:inarow>
  COMMAND ${CMAKE_COMMAND} -E copy ${bundleFiles} ${bundleDir}
  COMMAND du -ah --apparent-size ${bundleDir}
  COMMENT "SD-card folder ${bundleDir}"
  VERBATIM)
add_dependencies(bundle inarow)
