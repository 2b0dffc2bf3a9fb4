inarow_test(game_e2e_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_e2e_test.cpp ${CMAKE_CURRENT_LIST_DIR}/game_run.cpp
  LIBS inarow_simdev)
target_compile_definitions(game_e2e_test PRIVATE INAROW_GAME_EXECUTABLE="$<TARGET_FILE:inarow>")
add_dependencies(game_e2e_test inarow)
