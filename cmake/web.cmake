# The web build (the `web` preset, emscripten's toolchain): the game as WebAssembly and the static
# site around it, laid out in <build>/site/ for any static web server.

# Emscripten has no kernel headers; the framebuffer's and the input's definitions come from the
# host's (Debian's linux-libc-dev), reached through a folder of links in the build tree that holds
# nothing else, so that no other host header can stand in for the C library's own.
set(INAROW_UAPI_INCLUDE "/usr/include" CACHE PATH "Folder holding the kernel's linux/ and asm-generic/ headers")
foreach(header linux asm-generic)
  if(NOT IS_DIRECTORY ${INAROW_UAPI_INCLUDE}/${header})
    message(FATAL_ERROR "web: no ${INAROW_UAPI_INCLUDE}/${header}/ (scripts/setup web installs linux-libc-dev)")
  endif()
endforeach()
set(uapiFolder ${PROJECT_BINARY_DIR}/uapi)
file(MAKE_DIRECTORY ${uapiFolder})
file(CREATE_LINK ${INAROW_UAPI_INCLUDE}/linux ${uapiFolder}/linux SYMBOLIC)
file(CREATE_LINK ${INAROW_UAPI_INCLUDE}/asm-generic ${uapiFolder}/asm-generic SYMBOLIC)
# The generic forms serve as the architecture's own: sizes follow the compiler's.
file(CREATE_LINK ${INAROW_UAPI_INCLUDE}/asm-generic ${uapiFolder}/asm SYMBOLIC)
include_directories(SYSTEM ${uapiFolder})

# inarow_web_game(TARGET): links the game as a module the page starts (createInarow), with the
# shipped data folder at the device's path in the in-memory file system. ASYNCIFY lets the main
# loop's sleep return to the browser; no emscripten port is used (they download at build time).
function(inarow_web_game target)
  target_link_options(${target} PRIVATE
    -sASYNCIFY -sEXIT_RUNTIME=1 -sINVOKE_RUN=0 -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1
    -sMODULARIZE=1 -sEXPORT_NAME=createInarow -sENVIRONMENT=web
    -sEXPORTED_RUNTIME_METHODS=FS,ccall,HEAPU8
    "SHELL:--embed-file ${PROJECT_SOURCE_DIR}/assets@/mnt/sdcard/Tarnok"
    "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/src/platform/web_settings.js")
  file(GLOB shippedFiles CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${shippedFiles}
    ${PROJECT_SOURCE_DIR}/src/platform/web_settings.js)

  # The site: the page, its script and styles, and the game. Laid out afresh each build, so a
  # file removed from web/ leaves the site too.
  set(siteFolder ${PROJECT_BINARY_DIR}/site)
  set(pageFiles ${PROJECT_SOURCE_DIR}/web/index.html ${PROJECT_SOURCE_DIR}/web/page.js
    ${PROJECT_SOURCE_DIR}/web/page.css)
  add_custom_target(site ALL
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${siteFolder}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${siteFolder}
    COMMAND ${CMAKE_COMMAND} -E copy ${pageFiles} $<TARGET_FILE:${target}>
      $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.wasm ${siteFolder}
    DEPENDS ${target} ${pageFiles}
    COMMENT "Laying out the web site in ${siteFolder}"
    VERBATIM)
endfunction()
