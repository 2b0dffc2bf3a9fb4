# Helpers shared by every CMakeLists of the project.

# Every module library links this interface target. It resolves, for each executable, to the
# platform backend named by that executable's INAROW_BACKEND property ("sim", "device" or "web"), so
# the modules are compiled once and the backend is chosen at link time.
add_library(inarow_platform INTERFACE)
target_include_directories(inarow_platform INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(inarow_platform INTERFACE "inarow_platform_$<TARGET_PROPERTY:INAROW_BACKEND>")

# inarow_module(NAME SOURCES... [DEPS libs...])
function(inarow_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC inarow_platform ${ARG_DEPS})
endfunction()

# inarow_executable(NAME BACKEND sim|device|web SOURCES... LIBS...)
function(inarow_executable name)
  cmake_parse_arguments(ARG "" "BACKEND" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES INAROW_BACKEND ${ARG_BACKEND})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# inarow_test(NAME SOURCES... LIBS...): one GoogleTest executable on the sim backend,
# registered with CTest, built into tests/ of the build tree whichever folder declares it. Tests
# run with a simulation root of their own (tests/support).
function(inarow_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  inarow_executable(${name} BACKEND sim SOURCES ${ARG_SOURCES}
    LIBS ${ARG_LIBS} inarow_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "INAROW_SOURCE_DIR=${PROJECT_SOURCE_DIR};INAROW_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
